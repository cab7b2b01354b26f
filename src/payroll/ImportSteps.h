#pragma once
// The steps the imports share: the export table on ImpTable, the account of a person, the
// names and personal data, add-or-replace of sums, and the rebuild of a person's service
// periods inside the reporting period. Internal to the payroll subsystem.
#include <filesystem>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "payroll/Import.h"
#include "platform/dbf/table.h"

namespace payroll {

// --- texts -------------------------------------------------------------------------------
inline constexpr const char* kWarning = "Предупреждение";
inline constexpr const char* kMessage = "Сообщение";
inline constexpr const char* kError = "Ошибка";
inline constexpr const char* kConfirm = "Подтверждение";
inline constexpr const char* kSplashAccounts = "Подождите!Идет обработка Лицевых счетов!";
inline constexpr const char* kNoExportFile =
    "Файл приема отсутствует!!Повторите экспорт из программы Тескарон!";
inline constexpr const char* kBadImportPath = "Неверный путь к файлу приема!!";
// An export of no row (the file name in place of %s).
inline constexpr const char* kEmptyExport =
    "Файл приема %s не содержит ни одной записи!!Повторите экспорт из программы Тескарон!";
inline constexpr const char* kQuarterOnly = "С 2011 г. данные по перс.учету подаются за квартал!";
inline constexpr const char* kOldVersion = "Обновите версию программы <<Тескарон>>!! ";
// An export without YEAR: the payroll program's versions before 4.4 wrote none (before 4.0,
// as the import of 2010-2012 tells it).
inline constexpr const char* kBefore44 = "Обновите версию программы <<Тескарон>> до версии 4.4!! ";
inline constexpr const char* kBefore40 = "Обновите версию программы <<Тескарон>> до версии 4.0!! ";
// The text of an export without YEAR for the import of the reporting year `year`.
inline const char* NoYearText(int year) { return year >= 2010 && year <= 2012 ? kBefore40 : kBefore44; }
inline constexpr const char* kWrongPeriod =
    "Период пенсионного фонда не соответствует периоду <<Тескарон>>!! ";
inline constexpr const char* kWrongEmployer =
    "Программа <<Тескарон>> не соответствует Пенсионному фонду!! ";
inline constexpr const char* kRebuildQuestion =
    "Все записи стажа будут удалены и установлены по данным программы Тескарон?";
inline constexpr const char* kNotDeleted = "Deleted()!=true";

// "Неверный путь " + folder + " к файлу приема!!"
std::string BadFolderText(const std::string& folder);

// --- columns -------------------------------------------------------------------------------
// The fields of an open table by name, without regard to case, looked up once: exports carry
// hundreds of monthly columns and every person reads most of them.
class Columns {
 public:
  explicit Columns(dbf::Table& t);
  // An export as its import reads it: only the `declared` names (upper case) may be asked
  // for; asking for another is a fault of the program and throws std::logic_error naming it
  // (see ExportFields.h).
  Columns(dbf::Table& t, const std::vector<std::string>& declared);
  dbf::Field* Find(std::string_view name) const;  // null when the table lacks it
  dbf::Field& Get(std::string_view name) const;   // throws dbf::Error naming it
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
  int Count() const { return count_; }
  dbf::Table& Table() const { return *table_; }

  // Values of the current row; a missing field reads as empty.
  std::string Text(std::string_view name) const;     // trailing blanks cut
  double Number(std::string_view name) const;
  int Integer(std::string_view name) const;
  tx::Date Date(std::string_view name) const;
  bool Logical(std::string_view name) const;

 private:
  dbf::Table* table_;
  int count_ = 0;
  std::unordered_map<std::string, dbf::Field*> byName_;
  std::shared_ptr<const std::unordered_set<std::string>> declared_;  // null: any name
};

namespace testing {
// While set, every name asked of a Columns bound to a declaration is added to `names`
// (upper case), so that a test can see which columns an import reads.
void RecordExportReads(std::unordered_set<std::string>* names);
}  // namespace testing

// Names of `wanted` that the table lacks.
std::vector<std::string> MissingFields(const Columns& c, std::initializer_list<const char*> wanted);
std::vector<std::string> MissingFields(const Columns& c, const std::vector<std::string>& wanted);

// target := value (replace) or target + value (add).
void PutSum(dbf::Field& target, double value, bool replace);
// Adds or replaces the export's column `from` into the target's `to` when both exist;
// `plus` (when the export has it) is added to the value first. Returns whether written.
bool PutSumColumn(const Columns& exp, const std::string& from, const Columns& target,
                  const std::string& to, bool replace, const std::string& plus = "");
// Copies a text column when both exist.
bool PutTextColumn(const Columns& exp, const std::string& from, const Columns& target,
                   const std::string& to);

// "Sum" + month.
std::string Col(std::string_view stem, int month);

// Money with four decimals (amount x 10000), converted by rounding to the nearest
// ten-thousandth: the contribution splits compare differences of exactly one kopeck.
std::int64_t Fixed(double amount);
inline double FromFixed(std::int64_t v) { return static_cast<double>(v) / 10000.0; }

// Positions a ledger table on the account's row (appended with its Ident when missing) and
// puts it into edit state.
void EditLedgerRow(dbf::Table& t, double ident);
// Posts a ledger row in edit state (with `onlyModified`, only when it holds a change; an
// unchanged row is left as stored).
void PostLedgerRow(dbf::Table& t, bool onlyModified);
// The current account's Ident.
double CurrentIdent();
// DATE_POST and DATE_UVOL from the export's DATA_POST and DATA_UVOL; the account is posted.
void TakeDatesAndPost(const Columns& row);

// --- the export table ----------------------------------------------------------------------
// Closes ImpTable and points it at `file` of `folder`, without tag or filter.
void PointImport(dbf::Table& imp, const std::filesystem::path& folder, const std::string& file);
// Opens the export ImpTable names (exclusively when asked), or leaves it closed and says
// why it cannot be taken as a table, in the words of the refusal: a header the table engine
// refuses as damaged (its fault: a header length that is not the field list's, a count past
// the rows ...), or rows past the rows its header counts (an export written only in part).
// An export is taken whole or not at all: never read on a shifted grid, never cut short.
std::string TryOpenExport(dbf::Table& imp, bool exclusive = false);
// The refusal of a damaged export: names the file and the fault and says the file is kept.
std::string DamagedExportMessage(const std::string& file, const std::string& fault);
// TryOpenExport; when the export cannot be taken, the refusal is told (DamagedExportMessage:
// the export is kept in the import folder, to be exported again) and false is returned. An
// export without a row is refused so too (kEmptyExport).
[[nodiscard]] bool OpenExport(dbf::Table& imp, bool exclusive = false);
// Opens the export exclusively, makes the tag `tag` on `expression` for the rows not deleted,
// reopens it shared in that order and goes to its first row. False, the export closed and
// kept, when OpenExport refuses it.
[[nodiscard]] bool BuildImportTag(dbf::Table& imp, const std::string& tag, const std::string& expression);
// Closes ImpTable and deletes <folder>\<file> and <folder>\<cdx>.
void DeleteExport(dbf::Table& imp, const std::filesystem::path& folder, const std::string& file,
                  const std::string& cdx);

// The folder and file checks of a command: false (after the message) when the folder or
// the file is missing; the folder's message names the folder or not.
enum class MissingFolderText { Named, Plain };
bool CheckImportFile(const std::string& file, MissingFolderText folderText, bool* fileMissing = nullptr);

// While it lives, the windows bound to the tables an import writes (the account grid, the
// service and ledger editors, the income-tax and budget windows) are not told of every
// change; they read their tables once again at its end.
// The wait panel counts the rows of the export the walk has come to: "Обработано 1 200 из
// 20 000" (vcl::ShowProgress). Called at each row.
void CountImportRow(const dbf::Table& imp);

class QuietWindows {
 public:
  QuietWindows();
  ~QuietWindows();
  QuietWindows(const QuietWindows&) = delete;
  QuietWindows& operator=(const QuietWindows&) = delete;

 private:
  std::vector<dbf::Table*> tables_;
};

// --- the account list ------------------------------------------------------------------------
// Saves the account list's tag into the run state, takes LastIdent from the last account in
// Ident order, goes to the first account and selects tag_TN. The list's filter of selected
// accounts is switched off for the run: a person must find its account, and a new account
// its Ident, among all accounts.
void PrepareAccountList(ImportRunState& run);
// Posts the account list, goes to its first account, gives back its tag and filter, shows
// the count.
void FinishAccountList(const ImportRunState& run);
// The same after a fault: the list's order and filter only.
void RestoreAccountList(const ImportRunState& run);
// Runs `walk` with the windows quiet and the account splash shown, then finishes the
// account list. When `walk` throws, `imp` is closed (the export stays for another try), the
// list gets its order and filter back and the exception goes on.
void WalkOnAccountList(dbf::Table& imp, const ImportRunState& run, const std::function<void()>& walk);

// Employer of a row: the card's INN and the row's INNO, both trimmed, are equal.
bool SameEmployer(const Columns& row);
// The card's field, trimmed.
std::string CardText(const char* field);

enum class AccountMatch { Found, Created, Conflict };
struct AccountOptions {
  bool reconcile = true;        // refuse a person whose insurance number conflicts
  bool missingNotice = true;    // tell when the export has no insurance number
};
// Finds the account of the personnel number on tag_TN (edit state) or appends one with the
// next Ident (new accounts are found again by later rows). `snils` is the export's
// insurance number.
AccountMatch FindOrCreateAccount(ImportRunState& run, const std::string& tn, const std::string& snils,
                                 AccountOptions opt);

// The name rules: OTCH (taken silently while the surname is empty), FAM, IMA (each taken
// silently while empty), upper-cased; a difference asks, any answer but Cancel takes the
// export's value.
enum class NameField { Otch, Fam, Ima };
void TakeName(NameField which, const std::string& exportValue);
void TakeNamesAsked(const std::string& otch, const std::string& fam, const std::string& ima);

// The personal data of a pension-fund style export (pf.dbf, pf_stg.dbf) into the account in
// edit state, after the names: OTDEL ... DOLG in the order of the exports from 2013.
struct PersonalDataOptions {
  bool blFromGosSl = false;   // BL_D := GOS_SL when the export has it
  bool inn = true;            // INN when the export has it
  bool cutSeries = true;      // SERIA before the first blank when NOMER is 0
  bool dolg = true;           // DOLG (pf63.dbf has none)
};
void TakePensionPersonalData(const Columns& row, const PersonalDataOptions& opt);
// The series rule: upper-cased; with `cut` and a number 0 only the part before the first blank.
std::string SeriesOf(const std::string& series, bool cut, double number);
std::string MoneyOf(const std::string& text);      // 3 characters or more, else "РУБ"
std::string CategoryOf(const std::string& text);   // 2 characters or more, else "НР"
bool IsMale(const std::string& text);              // "м" or "М"

// --- service periods -----------------------------------------------------------------------
// AppendServicePeriodFromImport (Import.h) with the condition codes copied from the export
// row `conditions` (none when null).
bool AppendServicePeriodWith(const Columns* conditions, tx::Date start, tx::Date end, int position,
                             const std::string& code, int civilServiceType);

struct RebuildRules {
  bool deleteAll = false;       // the whole window is the year: every period goes first
  bool overflowNotice = true;   // "1  " + TN when the position passes 99
};

// The rebuild of one person's service periods inside the window [S, E] (see Import.h):
// cut the stored periods, then each row of the person adds its plain gap and its own
// period, and the closing fills the window after the last one.
class ServiceRebuild {
 public:
  ServiceRebuild(const Columns& row, RebuildRules rules) : row_(row), rules_(rules) {}

  // At the person's first row, the account current: cut (or delete) the stored periods and
  // set the window from the account's hiring and dismissal dates.
  void OpenWindow(ImportPersonState& p, tx::Date s, tx::Date e);
  // The periods of the current export row.
  void RowPeriods(ImportPersonState& p, const std::string& tn);
  // The plain period after the last one, up to the window's end.
  void CloseWindow(ImportPersonState& p, const std::string& tn);

 private:
  bool Append(ImportPersonState& p, tx::Date from, tx::Date to, const std::string& code, int copy);
  void Store(ImportPersonState& p, const std::string& tn);
  void CutStoredPeriods(ImportPersonState& p, tx::Date s, tx::Date e);
  const Columns& row_;
  RebuildRules rules_;
};

// The period of PerOtch's period list: SetReportPeriod and GetPeriodBounds.
void ChosenPeriodBounds(tx::Date& s, tx::Date& e);
int ChosenPeriodIndex();

}  // namespace payroll
