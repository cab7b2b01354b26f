#pragma once
// What the 2-НДФЛ file, the 6-НДФЛ appendix fragments and the profit-declaration appendix
// share: the dialog's answers, the certificate number, the recipient's attributes, the tax
// figures of a rate group and the walk over the selected accounts with the account list
// given back as it was at every ending.
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/date.h"
#include "tax/IncomeNetting.h"
#include "tax/IncomeTax.h"
#include "tax/NdflPrintRows.h"
#include "tax/Print.h"

#include "core/account_list.h"

class TFormNal;

#include "platform/vcl/application.h"

namespace dbf {
class Table;
}

namespace tax {

// The start of a run over the selected accounts: none selected says so; otherwise asks
// "Сброс НДФЛ" for PerOtch's mode 4. True when the user went on.
bool AskNdflRun(core::AccountList& main);

// The document date of the run: PerOtch's date as "Сброс НДФЛ" left it (today when empty).
tx::Date NdflDocumentDate();
// "Брать присвоенный номер справки".
bool TakeAssignedNumbers();

// The number of the current account's certificate, left in DocumentCounter: its stored
// PZ_NDFL when the dialog asks for assigned numbers (a 0 is reported and used as it is),
// else the next number, which is stored into PZ_NDFL when `store` (the account stays in
// edit until the walk moves on).
int TakeCertificateNumber(core::AccountList& main, bool store);

// Гражд: three digits; an empty code (below 1) is Russia, 643.
std::string CitizenshipCode(int gragd);
// " ИННФЛ="…"" of the current account, or "" when it has none or one the formats would
// refuse (core::PersonInnFault): the INN is optional in every certificate.
std::string PersonInnAttribute(dbf::Table& acc);
// "<ФИО Фамилия="…" Имя="…"[ Отчество="…"]" of the current account, without the closing;
// with `optionalName` an empty first name is left out, as the formats that do not require
// it want.
std::string PersonFioStart(dbf::Table& acc, bool optionalName = false);
// The registration-address attribute texts (" Район="…"" …) of ADR_REG, in file order.
std::string AddressAttributes(dbf::Table& acc);
// "<АдрМЖРФ …></АдрМЖРФ>\n" when KD_REG has at least two characters, else "".
std::string RussianAddressLine(dbf::Table& acc);
// "<АдрИНО …></АдрИНО>\n" for a non-resident with ADR_IN of 11 characters or more, else "".
std::string ForeignAddressLine(dbf::Table& acc);

// How the certificate files close an element without content: the 2-НДФЛ file pairs the
// tags ("<a ...></a>"), the 6-НДФЛ appendix closes them short ("<a .../>").
enum class EmptyElement { Paired, SelfClosing };
// The end of such an element `name`, with the line break.
std::string EmptyElementEnd(const std::string& name, EmptyElement style);

// ПолучДох of the current account: ИНН, `status`, birth date, citizenship, ФИО and the
// identity document; with `addresses` (the certificates before 2017) the address lines too.
void WriteIncomeRecipient(std::ostream& out, dbf::Table& acc, int status, EmptyElement style, bool addresses);
// СвСумДох of an income entry with a sum: month, code, sum and the allowance with its
// code. An entry without a sum writes nothing.
void WriteIncomeRow(std::ostream& out, const IncomeEntry& e, EmptyElement style);
// The entries a certificate lists for the filtered rate group: its income rows, then with
// `dividends` those of DivData, each list with its reversals netted (IncomeNetting.h).
std::vector<IncomeEntry> CertificateIncomeEntries(TFormNal& form, bool dividends);
// ДохВыч of the filtered rate group: the entries of CertificateIncomeEntries.
void WriteIncomeBlock(TFormNal& form, std::ostream& out, bool dividends, EmptyElement style);
// The same of entries taken from CertificateIncomeEntries before (the tables unmoved since).
void WriteIncomeBlock(const std::vector<IncomeEntry>& entries, std::ostream& out, EmptyElement style);
// The rows WriteIncomeBlock lists: those with a sum. A rate group without any (no rows, or
// only rows of 0 as an import leaves them, or reversals that take all back) gets no
// block: the formats want at least one СвСумДох in a ДохВыч.
int CountIncomeRowsToWrite(TFormNal& form, bool dividends);
int CountIncomeRowsToWrite(const std::vector<IncomeEntry>& entries);
// True when the account's deductions (ComputeDeductionTotals) have a sum.
bool HasDeductions(const TFormNal& form);
// ПредВычССИ of every deduction row of the account with a sum.
void WriteDeductionRows(TFormNal& form, std::ostream& out, EmptyElement style);
// НалВычССИ of a rate group in the formats from 2018: the deductions (group 0) and the
// notices that concern the group (property with a property deduction, social, fixed
// advance with an `advance`); nothing when there are neither.
void WriteDeductionsAndNotices(TFormNal& form, std::ostream& out, int group, double advance, EmptyElement style);

// The figures of one rate group of the current account. Needs CollectDividendTotals (or
// zero dividend members) and ComputeIncomeTotalsForRate of the group just before, and
// the deduction totals (zero outside group 0).
struct GroupFigures {
  double base = 0;       // taxable less deductions, never negative
  double computed = 0;   // НалИсчисл
  double withheld = 0, transferred = 0, overWithheld = 0, notWithheld = 0;
  double advance = 0;    // АвансПлатФикс
  double incomeTotal = 0, taxableTotal = 0;
  std::optional<double> offset;  // СумНалПрибЗач, where the file states it (6-НДФЛ)
};
// `groupZeroAdvance` is what group 0 took of the fixed advance payments (read by group 3,
// set by group 0); group 0 takes them up to the tax of its own income still due, never
// against the dividends its block reports (as the window and the register count them).
// Loads the side files of groups 3..5.
GroupFigures ComputeGroupFigures(core::AccountList& main, TFormNal& form, int group, double rate,
                                 double& groupZeroAdvance);
// The print rows (forma_3.DBF in IndsTable) of one rate block of a certificate as the file
// states it: the person, the file's requisites and signer, `number` (НомСпр) as both the
// certificate's and the block's number, the block's figures `f`, `kbk` when the file
// names one (else the group's print code), and the income rows the file lists (with
// `dividends` those of DivData after the group's own), two to a row; a further row repeats
// everything but the income. The registers and certificates printed with a file then show
// its numbers, statuses, codes and totals.
void AppendCertificateBlockRows(core::AccountList& main, TFormNal& form, const NdflRequisites& req, int group,
                                double rate, const GroupFigures& f, int number, bool dividends,
                                const std::string& kbk = "");
// The same with the group's entries taken from CertificateIncomeEntries before.
void AppendCertificateBlockRows(core::AccountList& main, TFormNal& form, const NdflRequisites& req, int group,
                                double rate, const GroupFigures& f, int number,
                                const std::vector<IncomeEntry>& entries, const std::string& kbk);

// The print row of a certificate without any rate block (a person with no income in the
// year): the person, the file's requisites and `number`, no rate (PROC 0) and no sums, so
// that the register and the certificates printed with the file list every certificate of
// it.
void AppendCertificateWithoutIncomeRow(core::AccountList& main, const NdflRequisites& req, int number);

// The account's PD_NAL.. field of a group 0..2, or the side value Withheld of 3..5 (after
// ComputeGroupFigures loaded it).
double StoredWithheld(core::AccountList& main, TFormNal& form, int group);

// The walk of a run: keeps the account list's position and index (set to `tag` for the
// walk), shows the splash, stops the grid and the service tables from following (the
// certificates read the account's own fields), reads the side files from one listing of the
// year folder and empties FormIns.InsTable. Release gives everything back; the destructor
// does it at the latest.
class NdflWalk {
 public:
  NdflWalk(core::AccountList& main, const std::string& tag, bool resetList);
  ~NdflWalk();
  NdflWalk(const NdflWalk&) = delete;
  NdflWalk& operator=(const NdflWalk&) = delete;
  // Moves to the first selected account from the first record; false when there is none.
  bool SeekFirstSelected();
  // The same; when there is none, gives everything back and says "Отсутствуют выделенные
  // ЛС!".
  bool SeekFirstSelectedOrSay();
  void Release();

 private:
  core::AccountList& main_;
  std::optional<core::AccountHooksHeld> quiet_;
  std::optional<AccountListHold> hold_;
  std::optional<vcl::Splash> splash_;
  std::optional<SideFileRun> sideFiles_;
};

// The trimmed OKATO code of the current account: the 2-НДФЛ file and the 6-НДФЛ fragments
// write one file per code.
std::string OkatoOf(dbf::Table& acc);
// Calls `write` for each selected account from the current one on while its OKATO is
// `code`, for `limit` accounts at most (0: no limit). True when the walk stopped at a
// selected account of another code, or past the limit at one more of any code (the first of
// the next file), false at the end of the list. Each selected account of the code walked
// (also one left out) is a step of `count` when one is given.
bool ForSelectedOfOkato(dbf::Table& acc, const std::string& code, const std::function<void()>& write,
                        std::size_t limit = 0, core::SelectedWalkCount* count = nullptr);

// One file per OKATO code of the selected accounts (more, when a file may hold only so many),
// from the current one on: `writeFile`
// writes the file of `code`, its accounts through ForSelectedOfOkato, whose answer it
// leaves in `more`, and gives false to stop at once (a fault every file would meet, such
// as the output folder). A file refused on its own (its signer, its schema check) is said
// and its accounts passed over with ForSelectedOfOkato; the next code still gets its
// file. Between files the saved list and `print` are emptied; after the last the saved
// list is emptied too.
void WriteFilePerOkato(dbf::Table& acc, dbf::Table& print,
                       const std::function<bool(const std::string& code, bool& more)>& writeFile);

// After the check before writing: the codes whose selected persons are all left out
// (SkippedPersons) get no file; one message ("Сообщение") names their ОКТМО and КПП.
void SayCodesWithoutPersons(core::AccountList& main, std::string_view formatName);

// Empties FormIns.InsTable (closes and opens it).
void ResetSavedList();
// Appends the current account's TN to FormIns.InsTable.
void AddToSavedList(dbf::Table& acc);

// Keeps a written 2-НДФЛ file (or 6-НДФЛ fragment) of `hold` in a new folder of the report
// archive ndfl2 named after the time and the requisites (the run's archive folder of
// `hold`): the register prepared from the print table as 1.frp, a copy of the file as
// <FileGuid>.xml and the list of its accounts as 1.amb. The register stays prepared in
// frReport1 (false when the template failed). Returns whether the register was prepared;
// throws when a part of the archive cannot be written (for OutputFileHold::Finish).
bool ArchiveNdflFile(core::AccountList& main, OutputFileHold& hold, const NdflRequisites& req,
                     const std::string& registerTemplate);

}  // namespace tax
