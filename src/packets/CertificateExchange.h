#pragma once
// Applications concerning the insurance certificate: its exchange after a change of personal
// data (АДВ-2, kind 3; also the address update) and the issue of a duplicate (АДВ-3,
// kind 4). Every selected person's changed data is confirmed in Chang_date, written as one
// application into a ФайлПФР 07.00 pack, listed in CHECK.DBF and stored in the account.
//
// A command (RunApplicationPack) sets ApplicationPacketKind, main.AddressUpdateMode and
// PeriodCode, walks the selected accounts with OpenApplicationPack as prologue and
// WriteChangeApplication as the step, and ends with FinishApplicationPack.
#include <string>
#include <string_view>

namespace core { class AccountList; }

namespace packets {

// The prologue: asks the pack number and date (PerOtchDataPchk, preset with the card's next
// pack number), opens the pack of ApplicationPacketKind. 1, or -1 when the user cancelled
// or the file was refused.
int OpenApplicationPack(core::AccountList& main);

// The step for the current account: shows Chang_date (not in the address update), writes
// the application and its CHECK.DBF row and stores the confirmed data in the account. A
// person the user skips gets nothing, and the account stays as it was (the page "Паспорт"
// included). Always 1.
int WriteChangeApplication(core::AccountList& main);

// Closes the pack: the two closing lines, the inventory count set to the documents really
// written, the print `templateName` of CHECK.DBF, the description of `descriptionType`, and
// the card's next pack number after the one used. A pack with no document (every person
// skipped) is dropped instead (DropEmptyPack): no file, and the number stays free.
void FinishApplicationPack(core::AccountList& main, const std::string& templateName, int descriptionType);

// A whole command: the pack of `kind` over the selected accounts (`addressUpdate` 1: the
// stored addresses, no dialog per person), closed with the print `templateName` and the
// description `descriptionType` unless the walk was cancelled. With no account selected it
// refuses before any dialog. AddressUpdateMode is 0 afterwards, also after a cancel.
void RunApplicationPack(core::AccountList& main, int kind, int addressUpdate, const std::string& templateName,
                        int descriptionType);

// Decimal text of a number, no padding.
std::string IntToText(int value);
// The number an index edit holds: leading blanks and a sign allowed, digits up to the first
// other character; 0 when no digit follows.
int LeadingInt(std::string_view text);
// The nine-part address text of the dialog's eight parts (country code empty).
std::string BuildAddressText(const std::string (&parts)[8]);

}  // namespace packets
