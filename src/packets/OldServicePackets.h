#pragma once
// Service with employers before 2002: the batch recalculation of its totals for the
// selected accounts ("Расчет старого стажа") and the СЗВ-К packet ("Сведения о трудовом
// стаже (СЗВ-К)", text format 4.0, document kind 10): per person a "КОНВ" record, per
// employer "ДЕЯТ", per period "ПСТЖ" with its preferential items "ПЛГТ", and the totals
// "ТЕРР", "ОСОБ", "ВЫСЛ"; each period and item also a row of rep_old.DBF.
//
// Both commands work in the old service mode of OrgForm (the service tables on the OLD
// tables of the year); they leave it whatever happens.
#include <string>

namespace core { class AccountList; }

namespace packets {

// Pages of a person's printed СЗВ-К form for `lines` employer and period lines (an
// employer counts two): 17.4 units a line, 146 on the first page, 225 and 185 more on the
// second, 263 on each further page.
int SzvkPageCount(int lines);

// Writes the СЗВ-К document of the current account (old service mode, its employers in
// OrgForm->PodrTable) into main.OutputFile with `formKind` in its "КОНВ" record, appends
// the print rows of its periods and items, stores the page count in PR_SUM1. Returns 1.
int WriteSzvkDocument(core::AccountList& main, const std::string& formKind);

// "Стаж за прошлые периоды (СЗВ-К)": the pre-2002 employers form for the current account.
void EditOldServiceOfAccount(core::AccountList& main);
// "Расчет старого стажа": the pre-2002 service totals of the selected accounts.
void CalculateOldService(core::AccountList& main);
// "Сведения о трудовом стаже (СЗВ-К)": the СЗВ-К packets of the selected accounts; none
// selected is refused before the dialog, and a pack with no document is not made.
void BuildSzvKPackets(core::AccountList& main);

}  // namespace packets
