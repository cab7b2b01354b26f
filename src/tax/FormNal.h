#pragma once
// The income-tax data of a person: the form instance FormNal owns the year's income
// entries (NAL_SUM.DBF), deductions (SPS_VCH.DBF) and, from 2015, the deduction notices
// (doc_vch.DBF), and holds the figures the totals below compute. Every part of the program
// that reads or writes income-tax data goes through this instance, whether its window
// ("Суммы для НДФЛ") is shown or not: position the account list (Spisok_ls->AdsSpsLs) on
// the person, call the filters and totals, read the members.
//
//   FilterIncomeToAccount(FormNal, 2);          // the person's dividend rows
//   ComputeIncomeTotalsForRate(FormNal, 0);     // GroupIncomeTotal ... of the 13 % group
//   LoadRate30SideFile(FormNal);                // Rate30Values of the person
//
// Rate groups 0..5 (the PRZ of an income row), as the rate groups table has them
// (core/rate_groups.h): 0 "13%(30%)", 1 35 %, 2 dividends, 3 30 %, 4 15 %, 5 15 % dividends.
// The tax figures of groups 0..2 live in the account's fields with the suffix 1..3
// (PD_NAL1 ...), those of groups 3..5 in the person's side files <year folder>\<TN>.rez, .15
// and .15d (RateSideValues).
//
// Every call taking a form does nothing (or gives zeros) while the form or the account
// list does not exist. Errors of the tables throw dbf::Error (the command's guard shows it).
#include <bitset>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/appform.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/data.h"
#include "platform/vcl/grid.h"
#include "platform/vcl/menus.h"
#include "tax/IncomeNetting.h"
#include "tax/IncomeTax.h"

class TFormNal : public core::AppForm {
 public:
  TFormNal();

  // --- tables -------------------------------------------------------------------------
  dbf::Table* DoxTable;   // NAL_SUM.DBF
  dbf::Table* VchTable;   // SPS_VCH.DBF
  dbf::Table* TableUved;  // doc_vch.DBF (from 2015; closed before)
  dbf::Table* DivData;    // memory: dividend entries collected for the main group

  // --- figures of the totals ------------------------------------------------------------
  double StdDeductionTotal = 0;
  double PropertyDeductionTotal = 0;
  double GroupIncomeTotal = 0;
  double GroupTaxableTotal = 0;
  double GroupAllowanceTotal = 0;
  std::int32_t GroupComputedTax = 0;
  double DividendIncomeTotal = 0;
  double DividendTaxableTotal = 0;
  double DividendAllowanceTotal = 0;
  std::int32_t DividendRecordCount = 0;
  std::int32_t DividendWithheld = 0;
  std::int32_t DividendTransferred = 0;
  std::int32_t DividendOverWithheld = 0;
  std::int32_t DividendNotWithheld = 0;
  std::int32_t DividendComputedTax = 0;
  std::int32_t GroupRecordCount = 0;
  std::int32_t DeductionRecordCount = 0;
  tax::RateSideValues Rate30Values;          // group 3, <TN>.rez
  tax::RateSideValues Rate15Values;          // group 4, <TN>.15
  tax::RateSideValues Rate15DividendValues;  // group 5, <TN>.15d

  // The side values of a group with a side file, in the order of the side-file groups (null
  // for another group).
  tax::RateSideValues* SideValues(int group) {
    tax::RateSideValues* const bySlot[core::kSideFileGroups] = {&Rate30Values, &Rate15Values, &Rate15DividendValues};
    const int slot = core::SideFileSlot(group);
    return slot < 0 ? nullptr : bySlot[slot];
  }

  // --- the window "Суммы для НДФЛ" ------------------------------------------------------------
  vcl::DataSource* DoxSource;
  vcl::DataSource* VchSource;
  vcl::DataSource* UvedSource;
  vcl::DataSource* AccountSource;  // the account list's current account

  vcl::Panel* TopPanel;
  vcl::TabControl* DoxControl;  // rate groups 0..5
  vcl::DBGrid* GridDoh;
  vcl::Button* DohAdd;
  vcl::Button* DohDel;
  vcl::PopupMenu* DohMenu;
  vcl::MenuItem* N1;  // Добавить
  vcl::MenuItem* N2;  // Удалить

  vcl::Label* VchLabel;  // "Стандартные вычеты"
  vcl::DBGrid* GridVch;
  vcl::Button* VchAdd;
  vcl::Button* VchDel;
  vcl::PopupMenu* VchMenu;
  vcl::MenuItem* N3;
  vcl::MenuItem* N4;

  vcl::Label* UvedLabel;  // "Уведомления о вычетах(аванс.платежах)"
  vcl::TabControl* UvedControl;
  vcl::DBGrid* GridUved;
  vcl::Button* UvedAdd;
  vcl::Button* UvedDel;
  vcl::PopupMenu* UvedMenu;
  vcl::MenuItem* N5;
  vcl::MenuItem* N6;

  // Totals block: one column per rate group.
  vcl::Panel* TotalsPanel;
  vcl::Label* GroupTitle[tax::kRateGroups];
  vcl::Label* IncomeText[tax::kRateGroups];   // "Сумма дохода"
  vcl::Label* TaxableText[tax::kRateGroups];  // "Облагаемая сумма дохода"
  vcl::Label* TaxText[tax::kRateGroups];      // "Сумма налога исчисленная"
  // Row titles of the editable rows, in row order: withheld, transferred, offset, withheld
  // on recalculation, debt, not withheld, over-withheld.
  static constexpr int kTaxRows = 7;
  vcl::Label* RowTitle[kTaxRows];
  // The groups with account fields, by field number less one: the account's fields PD_NAL,
  // VZ_NAL, ZCH_NAL, OLDUNAL, OLDDNAL, PEREDNAL, IZLNAL with the group's number, in the row
  // order above.
  vcl::DBCalcEdit* AccountEdit[core::kAccountFieldGroups][kTaxRows];
  // From 2023 the offset row shows ZCH_NAL2 in the "15% (Див)" column.
  vcl::DBCalcEdit* DBZCH_NAL2D;
  // The side-file groups, by their slot (core::SideFileSlot): the side values, by row
  // (withheld, transferred, -, -, debt, not withheld, over-withheld; the offset rows have
  // none).
  vcl::CalcEdit* SideEdit[core::kSideFileGroups][kTaxRows];

  vcl::Label* AvansLabel;
  vcl::DBCalcEdit* DBAVANS_PL1;
  vcl::Label* PzLabel;
  vcl::DBEdit* DBPZ_NDFL;
  vcl::Label* KrLabel;
  vcl::DBEdit* DBKR_NDFL;
  vcl::Panel* BottomPanel;
  vcl::Button* CalcButton;   // "Расчет"
  vcl::Button* OkatoButton;  // "ОКАТО", kept hidden
  vcl::Button* CloseButton;  // "Продолжить"

  // --- events ---------------------------------------------------------------------------------
  void FormCreate();
  void FormShow();
  void FormClose(vcl::CloseAction& action);
  void DoxControlChange();
  void UvedControlChange();
  void AppendIncomeRecord();
  void DeleteIncomeRecord();
  void AppendDeductionRecord();
  void DeleteDeductionRecord();
  void AppendNotice();
  void DeleteNotice();
  void CalcButtonClick();
  void OkatoButtonClick();
  void GridDohKeyDown(vcl::Word& key, vcl::ShiftState shift);
  void GridVchKeyDown(vcl::Word& key, vcl::ShiftState shift);
  void GridUvedKeyDown(vcl::Word& key, vcl::ShiftState shift);

  // The number of the account's notices of the notice tab's kind; the notice table is left
  // on its first row.
  int CountNoticesOfCurrentTab();
  // The check of computed against paid tax of one group: fills the group's three texts and
  // offers to put a difference into "not withheld" or "over-withheld" (not when `offer` is
  // false). Needs ComputeIncomeTotalsForRate of the group just before (and the deduction
  // totals).
  void ReconcileRateGroup(int group, bool offer = true);
  // At close: posts the rows being edited, deletes the account's income and deduction rows
  // that hold nothing but their owner (added and never filled in) and returns the number
  // of rows that hold an amount but lack their month or code.
  int SettleUnfilledRows();
  // The side values of the window's edits into the three members, and back.
  void TakeSideValuesFromEdits();
  void PutSideValuesIntoEdits();
  // "Расчет" counts a deduction at most up to the income it is taken from
  // (AllowanceCutsOfAccount): says so, one line a deduction, when the rows state more.
  void SayAllowanceCuts();
  // "Расчет" counts no deduction of a non-resident's: says so when the rows state any.
  void SayNonResidentDeductions();

 private:
  void ComputeAllGroups();
  void SetIncomeGridState();
  void SetDeductionGridState();
  void SetNoticeGridState();
  void PickCode(dbf::Table& target, const char* table, const char* caption, const char* field);
  void ApplyYearLayout();
};

extern TFormNal* FormNal;

// --- filters -----------------------------------------------------------------------------------
// The current account's income rows (group < 0: all of them, else those of the group),
// deductions and notices (kind < 0: all). The filter stays on.
void FilterIncomeToAccount(TFormNal* form, int group);
void FilterDeductionsToAccount(TFormNal* form);
void FilterNoticesToAccount(TFormNal* form, int kind);

// --- totals ------------------------------------------------------------------------------------
// StdDeductionTotal, PropertyDeductionTotal, DeductionRecordCount of the current account;
// the deduction table stays filtered to it. A non-resident's rows are counted in
// DeductionRecordCount only: the standard, social and property deductions lower a
// resident's income alone, so the totals stay 0.
// A code whose rows add up to less than 0 (a deduction taken back with none given) counts 0:
// it never raises the base; the checks before the files name it (NegativeDeductionProblems).
void ComputeDeductionTotals(TFormNal* form);
// The current account's deduction rows added up by code, in the order the codes first occur:
// the files and prints state one row a code, a reversal typed as a row of its own netted in.
// The table stays filtered to the account.
struct DeductionCodeTotal {
  std::string code;
  double sum = 0;
};
std::vector<DeductionCodeTotal> DeductionCodeTotals(TFormNal* form);
// What the deduction rows of the current account state when it is a non-resident's (and
// ComputeDeductionTotals counts none of it); 0 for a resident. The table stays filtered.
double NonResidentDeductionSum(TFormNal* form);
// The five Group* members of a group 0..5; DoxTable stays filtered to the account and group.
void ComputeIncomeTotalsForRate(TFormNal* form, int group);
// The rate groups 0..5 the current account has income rows of, read in one pass (a group
// absent here has every Group* total 0); DoxTable stays filtered to the account.
std::bitset<tax::kRateGroups> IncomeGroupsOfAccount(TFormNal* form);
// Dividends (group 2) reported within the main group from 2015: fills DivData row by row
// and the nine Dividend* members (all zero when it does not apply).
void CollectDividendTotals(TFormNal* form, int group);
// DivData with one row per dividend income code (from 2015, main group only).
void GroupDividendsByIncomeCode(TFormNal* form, int group);
// The same in every year: DivData with one row per income code of the account's dividend
// rows (the profit declaration's certificates, which state the dividends of any year).
void GroupDividendRowsByIncomeCode(TFormNal* form);
// What the current account's income rows of `groups` state of a deduction above its income
// (tax::LimitAllowancesToIncome: 503 of 4 000 in the row of material aid of 3 000), by group, in
// group order; empty for most persons. DoxTable stays filtered to the account.
std::vector<tax::AllowanceCut> AllowanceCutsOfAccount(TFormNal* form, std::bitset<tax::kRateGroups> groups);
// The number of the account's notices of a kind (0 property, 1 social, 2 advance
// payments, -1 all); the notice table stays filtered, at its end. 0 before 2015.
int CountNoticesOfKind(TFormNal* form, int kind);

namespace tax {

// The tax of a rate group of the current account as the window reconciles it
// (ReconcileRateGroup) and as a certificate states it: computed T, paid H (withheld), the
// fixed advance payments Q the group takes, the profit tax S offset against it, and the two
// positions stored, not withheld N and over-withheld O.
struct GroupTaxBalance {
  double base = 0;      // taxable income, for group 0 less the deductions; never negative
  double computed = 0;  // T: the rate on the base; with monthly income tax at a rate other
                        // than 13 % the withheld tax, or the rows' tax when none is withheld
  double paid = 0;      // H: PD_NAL of groups 0..2, the side value Withheld of 3..5
  double advance = 0;   // Q: group 0 only, AVANS_PL1 up to T - H
  double offset = 0;    // S: ZCH_NAL3 of group 2, ZCH_NAL2 of group 5
  double notWithheld = 0, overWithheld = 0;  // N, O as stored (PEREDNAL, IZLNAL or side values)
  // H + Q + S: what covers the tax besides the two positions.
  double Covered() const { return paid + advance + offset; }
  // A certificate of the group would contradict itself: T is not H + Q + S + N - O, by a
  // rouble or more (the certificates state whole roubles), whether or not it states N or O.
  // The checks before a file ask it of a person who states N or O in some group
  // (CertificateTaxProblems); one who states neither shows T and H as they are.
  bool Contradicts() const;
};
// Needs the deduction totals (group 0) and ComputeIncomeTotalsForRate of the group just
// before; groups 3..5 read the form's side values as they stand.
GroupTaxBalance RateGroupBalance(TFormNal* form, int group);

}  // namespace tax

// --- side files ----------------------------------------------------------------------------------
void LoadRate30SideFile(TFormNal* form);
void LoadRate15SideFiles(TFormNal* form);
void SaveRate30SideFile(TFormNal* form);
void SaveRate15SideFile(TFormNal* form);
void SaveRate15DividendSideFile(TFormNal* form);
// The same for the side file of `group` (nothing for a group with account fields).
void LoadRateSideFile(TFormNal* form, int group);
void SaveRateSideFile(TFormNal* form, int group);
void DeleteRateSideFiles(TFormNal* form);
// The window's saving at close: the three side files anew from the form's values (a group
// whose five values are all 0 has no file). False when a file could not be named (said in a
// box); the window says "Данные сохранены!" once its rows are written too.
bool SaveRateSideFiles(TFormNal* form);
