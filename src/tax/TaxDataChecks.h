#pragma once
// The checks of the tax-office files before and after writing (see core/statutory_check.h).
//
// Before: the tax office's schemas require a surname and a first name of every person and
// of the signer; the representative signing needs the name of the document that
// authorises him; an income code whose year total is below 0 cannot be written. CheckTaxData
// walks the selected accounts, asks once about everything wrong and, when the user writes
// without those persons, leaves their Idents in SkippedPersons for the file's walk to pass
// over. A person's INN is optional in every certificate: one the office would refuse (not
// 12 digits, wrong check digits) is left out of the file and the person kept, which a
// notice lists by person after the question.
//
//   SkippedPersonsScope skip;
//   if (!CheckTaxData(main, "2-НДФЛ", {SignerOf(req)})) return;
//   for each selected account: if (IsSkippedPerson(acc)) continue; ...
//
// After: the writer writes the file through WriteTaxFileOfPersons, noting each person's
// block (BeginPersonMark); a person the schema refuses is asked about and left out on "Да".
#include <bitset>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/statutory_check.h"
#include "core/statutory_formats.h"
#include "tax/IncomeTax.h"
#include "tax/TaxFiles.h"

namespace core { class AccountList; }
namespace dbf { class Table; }

namespace tax {

// The Idents the running command leaves out.
extern std::set<double> SkippedPersons;
bool IsSkippedPerson(dbf::Table& acc);

// Empties SkippedPersons when the command ends.
class SkippedPersonsScope {
 public:
  SkippedPersonsScope() { SkippedPersons.clear(); }
  ~SkippedPersonsScope() { SkippedPersons.clear(); }
  SkippedPersonsScope(const SkippedPersonsScope&) = delete;
  SkippedPersonsScope& operator=(const SkippedPersonsScope&) = delete;
};

// The current account's INN as the files write it (core::WrittenInn).
std::string WrittenPersonInn(dbf::Table& acc);

// The parts of a person's name a file requires.
enum class RequiredNames {
  None,            // every part optional (ПСВ): a part there is held to the schema's pattern
  Surname,         // the first name optional (РСВ from 2021)
  SurnameAndName,  // the certificates
};

// What the schemas of the tax office cannot take in the current account's surname and
// first name (the first name only when `names` requires it).
std::vector<core::DataProblem> PersonDataProblems(dbf::Table& acc,
                                                  RequiredNames names = RequiredNames::SurnameAndName);
// The INN of the current account that the files leave out, as a notice ("ИНН не будет
// указан"); empty when there is none.
std::vector<core::DataProblem> PersonInnNotices(dbf::Table& acc);

// Which income rows a file's check looks at for codes whose year total is below 0.
enum class IncomeCheck {
  None,       // the file has no income rows (РСВ)
  AllGroups,  // every rate group (2-НДФЛ, 6-НДФЛ)
  Dividends,  // the dividends (profit declaration appendix)
};
// The income codes of the current account whose year total (amount or allowance) is
// below 0, one problem a code and rate group; with AllGroups also a resident's deduction
// codes (SPS_VCH) whose year total is below 0.
std::vector<core::DataProblem> NegativeIncomeProblems(dbf::Table& acc, IncomeCheck which);
// The rate groups a certificate states: every group, the dividends (group 2) only when
// `dividends` (the certificate states them on their own or within the main group).
std::bitset<kRateGroups> CertificateGroups(bool dividends);
// The rate groups of `groups` in which the current account has income and whose tax
// contradicts itself (GroupTaxBalance::Contradicts: a not withheld or over-withheld tax
// stated, and computed is not withheld + advance payments + offset + not withheld -
// over-withheld): a certificate would state sums that do not add up. One problem a group,
// naming the sums and what to do ("Расчет" in "Суммы для НДФЛ"); the person is left out on
// "Да".
std::vector<core::DataProblem> CertificateTaxProblems(dbf::Table& acc, std::bitset<kRateGroups> groups);
// The deductions of the current account's income rows of `groups` that state more than the
// income they are taken from (AllowanceCutsOfAccount: 503 of 4 000 beside material aid of
// 3 000), one problem a month, income code and deduction code, naming the sums. The
// certificates count such a deduction up to its income: the problem costs the person only
// the part above it ("вычетов сверх дохода"), the person stays.
std::vector<core::DataProblem> AllowanceCutProblems(dbf::Table& acc, std::bitset<kRateGroups> groups);
// The deductions (SPS_VCH) of the current account when it is a non-resident's: the files
// and prints count none of them (ComputeDeductionTotals). One problem naming their sum; it
// costs the person only those deductions ("вычетов нерезидентов").
std::vector<core::DataProblem> NonResidentDeductionProblems(dbf::Table& acc);
// Before the certificates are printed without a file: the selected persons of
// CertificateTaxProblems and AllowanceCutProblems (all groups) in one question, "Да" prints
// without the persons whose tax does not add up (their Idents in SkippedPersons) and the
// others with their deductions up to their income, "Нет" prints nothing; when every
// selected person would be left out, nothing is printed and the box says so. False: print
// nothing. Without `certificates` (the register, the check list, page 2 of 6-НДФЛ, which
// keep every person) only the deductions above their income are asked about.
bool CheckCertificatesToPrint(core::AccountList& main, bool certificates = true);

// What they cannot take in a signer: a name without a first name, a representative
// without the authorising document. `field` names where the name comes from;
// `subdivision` the separate subdivision whose row holds the signer ("" = the enterprise
// card and settings), which is where the message says to correct it.
std::vector<core::DataProblem> SignerProblems(const TaxSigner& signer,
                                              std::string_view field = "ФИО ответственного лица",
                                              std::string_view subdivision = "");

// The check before writing: the problems of `card` and of every selected account (the
// account list's position is kept), one message, and the persons to leave out in
// SkippedPersons. False: write nothing. `inn`: whether the file writes the person's INN
// (its notices are then shown, "Сообщение", for the persons written); `income`: the
// income rows whose negative year totals are problems, and whose deductions above their
// income (AllowanceCutProblems) are named.
bool CheckTaxData(core::AccountList& main, std::string_view formatName, std::vector<core::DataProblem> card = {},
                  bool inn = true, IncomeCheck income = IncomeCheck::None);
// The same, with what the schema of `form` refuses in each person too (PersonFormProblems);
// `names`: the parts of the name required; `more`: the file's own problems of the current
// account (listed in the same question; those that cost a part of the person only, such as
// a month, leave the person in).
using PersonProblems = std::function<std::vector<core::DataProblem>(dbf::Table& acc)>;
bool CheckTaxData(core::AccountList& main, std::string_view formatName, std::vector<core::DataProblem> card, bool inn,
                  IncomeCheck income, const core::StatutoryFormat* form, bool snils,
                  RequiredNames names = RequiredNames::SurnameAndName, const PersonProblems& more = {});

// What the schema of `form` refuses in the current account, said in plain words: the
// insurance number (with `snils`: the formats that require it, core::SnilsProblem) and the
// characters of the names its patterns do not take (core::NamePatterns).
std::vector<core::DataProblem> PersonFormProblems(dbf::Table& acc, const core::StatutoryFormat* form, bool snils);

// Writes the tax file of `id` for the report year with the persons the schema refuses left
// out when the user agrees (core::WriteStatutoryFileOfPersons): `write(marks)` writes the
// whole file from its start (the walk's position, the print rows, the numbers made afresh)
// passing over IsSkippedPerson, and may be called again; the persons left out join
// SkippedPersons. `reopen` as there. False: nothing made (said), and what the command wrote
// to the tables since it began or since its last file was kept is put back
// (dbf::TakeBackCommand; call it outside any transaction or append batch).
bool WriteTaxFileOfPersons(os::AtomicOutputFile& out, core::StatutoryFormatId id,
                           const std::function<void(core::PersonMarks&)>& write,
                           std::ios::openmode reopen = std::ios::binary | std::ios::trunc);

// Notes the current account's block (TN, surname and Ident) from the stream's position.
void BeginPersonMark(core::PersonMarks& marks, std::ostream& out, dbf::Table& acc);
// A certificate of the current account without any income block: the office's format check
// refuses it (a certificate that is no correction must state income), so the person is
// named and left out of the file on "Да".
core::DataProblem CertificateWithoutIncomeProblem(dbf::Table& acc);


}  // namespace tax
