#pragma once
// Subsection 1.3 of ЕФС-1, "1.3 (Бюджет)/Создать отчет": for one month, the pay data and
// working conditions of every marked account of a state or municipal institution (one
// СЗПГос per person, one УЗиЗП per budget-sphere record of the month); the print table
// efs13.DBF printed through efs13.frf (to 2023) or efs131.frf (from 2024), and
// efs13\MM\<stamp> of the year folder with the print form, a copy of the file and the
// account list. Also "Выборка ЛС" of the same menu: marks the accounts with records of a
// month.
#include <ostream>
#include <set>
#include <string>

#include "efs1/EfsFile.h"
#include "platform/dbf/table.h"

namespace core { class AccountList; }

namespace efs1 {

struct BudgetSettings {
  int month = 1;        // the reporting month 1..12
  int formType = 1;     // Тип: 1 original, 2 correcting, 3 cancelling
  int reportYear = 0;
  std::string orgType;  // ЕФС:КодКТО (the setting BudgetOrgType)
};

// The budget-sphere tables of the year: the records (sps_bud.dbf) and their payments
// (sum_bud.dbf) and special hours (chs_bud.dbf). Their filters are set by the writer.
struct BudgetTables {
  dbf::Table* records = nullptr;
  dbf::Table* sums = nullptr;
  dbf::Table* hours = nullptr;
};

// Texts of the numbers of a record: "%5.3f", "%15.2f", "%f", each trimmed.
std::string StaffUnitsText(double v);
std::string MoneyText(double v);
std::string HoursText(double v);
// Аттестация: the qualification category with 1 and 2 exchanged (the form counts the
// second category as 1).
int AssessmentOfCategory(int kvalk);

// Writes the person's ЗЛ with its СЗПГос: one УЗиЗП per record of the month (the records
// table filtered to the person, in its order), and print rows into `print` (when given).
// Raises `documentCounter`. The dates written empty go to `emptyDates` (EfsDate).
void WriteEfsBudgetPerson(std::ostream& out, const EfsPerson& person, const BudgetTables& tables,
                          const BudgetSettings& s, dbf::Table* print, int& documentCounter,
                          std::vector<std::string>* emptyDates = nullptr);

// The template of the print form, the row's of the year: efs13.frf to 2023, efs131.frf
// from 2024.
std::string BudgetTemplate(int reportYear);

// The command (menu item N153).
void WriteEfsBudgetReport(core::AccountList& main);

// The accounts (IDENT) that have a record of `month` in `records` (its rows, whatever its
// filter).
std::set<long long> AccountsWithBudgetMonth(dbf::Table& records, int month);
// "Выборка ЛС" (menu items N1311 and N164): marks exactly the accounts with a record of the
// month chosen in the month dialog.
void SelectBudgetAccounts(core::AccountList& main);

}  // namespace efs1
