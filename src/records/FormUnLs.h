#pragma once
// Merging duplicate accounts ("Слияние сумм ЛС для ПФ"): the accounts that carry the
// current account's insurance number are listed, the user picks the base account, and the
// amounts of all of them are gathered into it: the pension ledgers of one quarter (kind 0),
// the income-tax data of the year (kind 1) or the budget-sphere pay records of one month
// (kind 2). The other accounts are deleted ("Удалить ЛС" = "Да") or stay as they were,
// their amounts included ("Нет"); the budget-sphere records of the month move to the base
// account either way. With "Да" a duplicate that holds sums of other months than those
// merged stays, without the merged ones, and the user is told.
#include <functional>
#include <string>
#include <vector>

#include "core/appform.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/data.h"
#include "platform/vcl/grid.h"

namespace records {

// The tables of the open year a merge writes besides the account list. The windows that own
// them (the ledger editors, the income-tax data, the budget-sphere records) stand above the
// records, so the main window names them through MergeTablesOfYear. A null table takes no
// part in a merge.
struct MergeTables {
  // The pension ledgers from 2017; `ledger` is null in the years before.
  dbf::Table* ledger = nullptr;               // bs2017.dbf
  dbf::Table* contributions = nullptr;        // pn2012.dbf
  dbf::Table* reduced = nullptr;              // ml2020.dbf (from 2020)
  dbf::Table* tariffContributions = nullptr;  // lg2017.dbf
  dbf::Table* tariffs = nullptr;              // lg2014.dbf
  dbf::Table* income = nullptr;               // NAL_SUM.DBF
  dbf::Table* budget = nullptr;               // sps_bud.dbf
  dbf::Table* budgetSums = nullptr;           // sum_bud.dbf
  dbf::Table* budgetHours = nullptr;          // chs_bud.dbf
};

// The tables of the open year, set by the main window; while unset every merge refuses.
extern std::function<MergeTables()> MergeTablesOfYear;

// One merge: the accounts by Ident in list order (the base among them) and the choices.
struct MergeRequest {
  std::vector<double> accounts;
  double base = 0;
  bool deleteDuplicates = true;
  int quarter = 0;  // 0..3 (pension ledgers)
  int month = 1;    // 1..12 (budget-sphere records)
  MergeTables tables;
};

// The merges. Each reads everything it needs before it writes, so a refusal or a read
// fault changes nothing; it ends with the base account current. The pension merge works
// on the ledgers from 2017 (and the reduced tariffs from 2020) and refuses (false) without
// them. The income merge refuses when a personnel number cannot name the rate side files.
// The pension and budget merges keep a duplicate the user asked to delete when it holds
// sums of months outside the merged quarter or month (the pension ledgers' merged columns,
// the budget-sphere records): its merged months go to the base and leave it, the others
// stay. Its personnel number is added to `kept`.
bool MergePensionLedgers(const MergeRequest& r, std::vector<std::string>* kept = nullptr);
bool MergeIncomeTax(const MergeRequest& r);
bool MergeBudgetData(const MergeRequest& r, std::vector<std::string>* kept = nullptr);

// What the user is told of the duplicates a merge kept (their personnel numbers); empty
// when none.
std::string KeptDuplicatesText(const std::vector<std::string>& tns);

}  // namespace records

class TFormUnLs : public core::AppForm {
 public:
  TFormUnLs();

  dbf::Table* UnitTable;  // memory: TN, FAM, IMA, OTCH of the listed accounts
  vcl::DataSource* UnitSource;
  vcl::DBGrid* DBGridEh1;
  vcl::Label* Label1;         // Базовый Тн
  vcl::ComboBox* ComboBox1;   // personnel numbers of the listed accounts
  vcl::RadioGroup* RadioGroup1;  // quarter (kind 0)
  vcl::ComboBox* ComboBox2;      // month (kind 2)
  vcl::RadioGroup* RadioGroup2;  // Удалить ЛС: Да / Нет
  vcl::Panel* StPan;
  vcl::Button* Button1;  // Сохранить
  vcl::Button* Button2;  // Отказаться

  int MergeKind = 0;
  // Ident of each listed account, in the order of UnitTable and ComboBox1.
  std::vector<double> ListedIdents;

  void FormShow();
  // Lists the duplicates of the current account, shows the dialog and runs the merge of
  // the kind (0 pension, 1 income tax, 2 budget sphere). 1 when a merge was carried out,
  // 0 when refused or cancelled.
  int MergeDuplicateAccounts(int kind);
  bool MergeIncomeTax();
  bool MergeBudgetData();

 private:
  records::MergeRequest Request() const;
  // The personnel numbers of the duplicates the running merge kept.
  std::vector<std::string> kept_;
};

extern TFormUnLs* FormUnLs;
