#pragma once
// Takeover of the payroll program's export tables (the folder named by the enterprise
// card's Import field) into the open year: personal accounts, contribution ledgers of the
// year's era, service periods, labour-book events, income tax and budget-sphere records.
//
// Every import works on the running program's windows: the main window's account list
// (Spisok_ls->AdsSpsLs) and its spare table ImpTable, the service table of FrmStg, the
// ledger tables of the era's editor window, the income-tax tables of FormNal. The export
// table is taken once: whatever the run ends with after it was opened (done, or refused
// for its year, quarter, version or employer), the export file and its index file are
// deleted from the import folder, so the payroll program has to export again. A damaged
// export (a column the import reads missing or of another kind, see ExportFields.h) is
// refused before anything is written and before the user is asked to take it, with the
// file and the column named, and stays in the folder; so does an export that is no whole
// table (a damaged header, rows past its count: OpenExport in ImportSteps.h), and one without
// YEAR (of a payroll version before 4.4), refused with the payroll program's advice.
//
// Messages go through the application's message box with the texts of the payroll
// program's users (captions "Предупреждение", "Сообщение", "Ошибка", "Подтверждение").
#include <filesystem>
#include <string>

#include "payroll/PayrollFolder.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"

namespace payroll {

// What one run of an import keeps.
struct ImportRunState {
  int ImportMode = 6;           // 6: personal data of every person; 7: of new accounts only
  bool ReplaceSums = true;      // false adds the export's sums to the stored ones
  bool RebuildPeriods = false;  // the answer to "Все записи стажа будут удалены ..."
  double LastIdent = 0;         // the largest Ident; each new account takes it + 0.01
  bool IdentRechecked = false;  // LastIdent read again under the account table's write lock
  std::string SavedIndexName;   // the account list's tag before the run
  bool SavedFiltered = false;   // the account list showed only the selected accounts
  std::string CurrentTn;        // personnel number of the person being taken
  int Quarter = 0;              // quarter of the chosen reporting period
};

// What one person of a pension-fund or service export keeps while its rows are taken.
struct ImportPersonState {
  bool NewAccount = false;     // the account was made for this person in this run
  bool ContractOnly = false;   // PR_DOG: only the rows' own periods, no plain ones
  int CivilServiceType = 0;    // GOS_SL of the row (or of the person), 0 when none
  bool InWindow = false;       // worked at some time inside the reporting period
  tx::Date WindowStart, WindowEnd;
  tx::Date Cursor;             // first day not yet covered by a period of this run
  tx::Date LastEnd;            // end of the last period appended
  int Position = 1;            // Poz of the next period
  int PeriodCount = 0;         // the account's number of periods (COUNT_STG)
};

// Why the export `file` ("pf.dbf", "pf_stg.dbf", "fr01.dbf", ...), open in `imp`, cannot be
// taken in `reportYear`, in the words the banners show ("в нем нет поля SUM5"); "" when
// nothing is wrong. The monthly columns are wanted for every month the export carries and
// for the months of its own period (the half-year or quarter of KVRT) when it has one; a
// pf.dbf whose KVRT names no period is damaged for that ("в нем не указан квартал (поле KVRT)").
std::string ExportDamage(dbf::Table& imp, const std::string& file, int reportYear);

// Before the user is asked to take the open export `imp`: when ExportDamage finds it
// damaged, closes it, says why (the file kept) and returns true.
bool RefusedAsDamaged(dbf::Table& imp, const std::string& file, int reportYear);

// The card's Import folder through FindPayrollFolder; empty when the card or the field is
// empty, or the folder is on an unmapped drive.
std::filesystem::path ImportFolder();
// The field's text as the user typed it, for messages.
std::string ImportFolderText();

// --- service periods ------------------------------------------------------------------
// Appends one period to the current account (FrmStg->AdsStag filtered to it): POZ, IDENT,
// COUNT_LG 0, the dates, STAG3 (the code of three characters or more, first 9; else the
// civil-servant code of the type 1..5; else the trimmed code) and, with copyFlag 1, the
// condition codes of ImpTable's current row. Both dates must lie in the reporting year,
// else "Ошибка при добавлении стажа ЛС !Еще раз сбросьте данные из Тескарон!" and nothing
// is appended. A position above 99 first renumbers the account's periods 1..n and takes
// n + 1. The new row is left unposted. Returns whether a period was appended.
bool AppendServicePeriodFromImport(tx::Date start, tx::Date end, int position, const std::string& code,
                                   int copyFlag, int civilServiceType);

// --- the pension-fund export pf.dbf -----------------------------------------------------
// Each takes pf.dbf that ImpTable already names (folder and file checked by the caller),
// with PerOtch's period list and sums choice set. importMode: 6 or 7.
void ImportPensionFundData2017(int importMode);   // reporting years from 2017
void ImportPensionFundData2013(int importMode);   // 2013 to 2016
void ImportPensionFundData2010(int importMode);   // 2010 to 2012
void ImportPensionFundDataBefore2010(int importMode);
// The quarterly acceptance (panel "Принять", menu from 2014): confirms the export's quarter
// and runs the importer of its era in replace mode with personal data. True when an import
// was run.
bool AcceptPensionFundExport();

// --- the other exports --------------------------------------------------------------------
// pf63.dbf (СЗВ-6-3 sums, 2011-2012): asks the sums mode itself.
void ImportSzv63Data();
// fr01.dbf (income tax). takeAll non-zero skips the dialog (personal data of everyone, sums
// as PerOtch.RadioGroup2 holds). 1 when the export was opened and processed (also when
// refused), 0 when cancelled or missing.
int ImportIncomeTaxData(int takeAll);
// pf_stg.dbf (service periods of the whole year) that ImpTable names.
void ImportServicePeriodData(int importMode);
// trd.dbf (labour-book events).
void ImportLabourBookData();
// budg.dbf (budget-sphere pay data of a month): AcceptBudgetExport asks and runs
// ImportBudgetData; 1 when the import ran.
int AcceptBudgetExport();
void ImportBudgetData();
// A sum_bud.dbf row of the current account, unposted; nothing for a zero amount.
void AddBudgetSum(const std::string& code, double amount, int position, int month);

}  // namespace payroll
