#pragma once
// The printed statements and lists of the account list's "Отчеты" menu: the settlement
// statement by pack, the named list, the deviation list, the contribution check, the
// preferential service report, the list of retirees (with the text file for Верилон) and
// the list of persons without submitted information.
//
// The commands (ListCommands.cpp) ask their parameters, point the main window's IndsTable
// at a print table of the report folder and walk the selected accounts; the rows are made
// by the calls here, which read the current row of an account table (the sps_ls.dbf layout)
// and, where they need them, the account's service periods and a contribution rule. So a
// test can drive each of them with tables of its own.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dbf/table.h"
#include "platform/text/date.h"

namespace core { class AccountList; }

namespace reportout {

// --- sums and contributions ------------------------------------------------------------

// Earnings SUMMA<m> and their part excluded from the base SUM_B<m> of the current account,
// summed over the months from..to (an empty range gives zeros).
struct MonthTotals {
  double earnings = 0;
  double excluded = 0;
  double Net() const { return earnings - excluded; }
};
MonthTotals SumAccountMonths(dbf::Table& accounts, int from, int to);

// The contribution on `base` for the current account's own category; part 1 is the
// insurance part, 2 the funded part. `group` receives the birth-year group used.
using ContributionRule = std::function<double(double base, int part, int& group)>;
inline constexpr int kInsurancePart = 1;
inline constexpr int kFundedPart = 2;

// Categories whose insurance part is the amount kept in the account's SUM1 ("НРЕД", "ИПЕД",
// compared trimmed).
bool KeepsOwnInsurancePart(std::string_view category);

// The flat rates of the years before 2001: PROC1 (insurance) and PROC2 (funded), percent, of
// the payer-category row whose KOD equals the category; both 0 when there is none or no
// table. Moves `pay`.
struct FlatRates {
  double insurance = 0;
  double funded = 0;
};
FlatRates FlatRatesOf(dbf::Table* pay, std::string_view category);

// What the statements read besides the account row.
struct StatementSources {
  int reportYear = 0;
  int firstMonth = 1;   // of the chosen period
  int monthCount = 12;
  ContributionRule contribution;  // from 2001
  dbf::Table* pay = nullptr;      // flat rates before 2001
  int LastMonth() const { return firstMonth + monthCount - 1; }
};

// --- settlement statement ("Расчетная ведомость") ---------------------------------------

// The statement of the years from 2002: one rasch.DBF row per pack of the selected accounts,
// taken in pack order. Each account adds its sums from January to the period's last month.
// Fills the report totals: EarningsTotal and PayerCount over all, Contribution28Total and
// Contribution1Total over the packs; DocumentCounter and BenefitsTotal hold the last pack's
// count and excluded sum (the statement's row fields), as the templates read them.
class PackStatement {
 public:
  PackStatement(dbf::Table& print, StatementSources sources);
  // Resets the totals above.
  void Start();
  // Adds the current account of `accounts` (the caller skips unselected ones).
  void AddAccount(dbf::Table& accounts);
  // Writes the open pack; with no account at all, one empty row.
  void Finish();

 private:
  void WriteGroup();
  dbf::Table& print_;
  StatementSources src_;
  bool open_ = false;
  int pack_ = 0;
  double earnings_ = 0, insurance_ = 0, funded_ = 0;
};

// The statement of the years before 2002 (totals only, no rows): the current account's
// period sums go into EarningsTotal and BenefitsTotal, its contributions into
// Contribution28Total (insurance) and Contribution1Total (funded); DocumentCounter counts it.
// Before 2001 at the flat rates of its category; in 2001 by the contribution rule, with
// the SUM1 of the categories that keep their own insurance part (and PayerCount counts the
// accounts with sums).
void AddToTotalsStatement(dbf::Table& accounts, const StatementSources& src);

// The template of the statement of a reporting year: "\rash.frf" before 2001, "\rash21.frf"
// in 2001, "\rash22.frf" in 2002 and 2003, "\rash23.frf" from 2004.
std::string SettlementTemplate(int reportYear);

// --- lists of the period ----------------------------------------------------------------

// Appends the named-list row (sps_nm.DBF) of the current account: the period's earnings
// and excluded part, and its contributions (before 2001 at the flat rates; from 2001 the
// insurance part on the base from January, SUMM1 0). Returns the row's SUMM1 and SUMM28.
struct RowContributions {
  double funded = 0;     // SUMM1
  double insurance = 0;  // SUMM28
};
RowContributions AppendNamedListRow(dbf::Table& accounts, const StatementSources& src,
                                    dbf::Table& print);

// Appends the deviation-list row (otklon.DBF): name, short address (packets'
// FormatExportAddress, kind 2), insurance number and both contributions on the base from
// January to the period's end.
RowContributions AppendDeviationRow(dbf::Table& accounts, const StatementSources& src,
                                    dbf::Table& print);

// Appends the contribution-check row (prov_n.DBF) numbered `number`, with `servicePeriods`
// as the count of the account's service periods.
void AppendContributionCheckRow(dbf::Table& accounts, const StatementSources& src,
                                dbf::Table& print, int number, int servicePeriods);

// --- preferential service ----------------------------------------------------------------

// A service period with special conditions (trimmed OS_USL or OSN_VSL longer than one
// character) belongs to the quarter when it begins or ends within it; one that runs
// through the quarter does not. An empty end counts as no end date.
bool PreferentialPeriodInQuarter(dbf::Table& service, tx::Date start, tx::Date end);

// Appends a rep_lg.DBF row for every period of `service` (all of its rows in its order, the
// table being filtered to the current account) that belongs to the quarter. `department`
// goes to OTDEL. Returns the number of rows appended.
int AppendPreferentialRows(dbf::Table& accounts, dbf::Table& service, tx::Date start, tx::Date end,
                           const std::string& department, dbf::Table& print);

// --- personal data lists ---------------------------------------------------------------

// The enterprise card's parts of the registration number and its name, trimmed.
struct CardIdentity {
  std::string region, raion, nomer, name;
  std::string RegNumber() const { return region + "-" + raion + "-" + nomer; }
};

// Appends the retirees' row (sps_pns.DBF) of the current account.
void AppendRetireeRow(dbf::Table& accounts, dbf::Table& print);

// The line of the current account in the file for Верилон (without the line end):
// "%s;%s;%s;%s;%s;%s;%i,%s,%s,%s,%s,%s,%s;;%s;%s-%s-%s;%s;0".
std::string RetireeExportLine(dbf::Table& accounts, const CardIdentity& card);

// The name of the file for Верилон: Raion followed by Nomer; empty when that makes no plain
// file name (so nothing is ever written outside the str folder).
std::string RetireeExportFileName(const CardIdentity& card);

// Appends the row of the list of persons without submitted information (sps_ots.DBF); the
// first service period is the first row of `service` (filtered to the account), if any.
void AppendMissingInfoRow(dbf::Table& accounts, dbf::Table* service, const CardIdentity& card,
                          const std::string& shortName, int reportYear, dbf::Table& print);

// Starts Верилон (the program file given) with its folder as the current folder and waits
// for its end. Replaceable (tests).
extern std::function<void(const std::filesystem::path& program)> StartRetireeEditor;

// The list commands of the years before 2010, each over the selected accounts with its
// print table and template: "Расчетная ведомость", "Поименный список", "Отклонения (без
// страховых номеров)", "Проверка налогов", "Отчет по льготникам", "Список лиц на которых не
// представлены сведения" and "Список выходящих на пенсию" (with the file for Верилон).
void PrintPaymentStatement(core::AccountList& main);
void PrintNamedList(core::AccountList& main);
void PrintAccountsWithoutInsuranceNumber(core::AccountList& main);
void PrintContributionCheck(core::AccountList& main);
void PrintPreferentialServiceReport(core::AccountList& main);
void PrintPersonsWithoutSubmittedInformation(core::AccountList& main);
void PrintRetireesList(core::AccountList& main);

}  // namespace reportout
