#pragma once
// The pieces the ledger editors of 2014-2016, from 2017 and of the reduced tariffs share:
// the month grid of "Трудовой договор (основ)", the additional-tariff columns, the grid of
// kr2014.dbf, and the labels that show the quarter totals.
//
// Controls are named so that scripts and tests reach them: ComboTp<m>, EditNs<m>, EditNn<m>,
// EditSum<m>, EditSump<m>, EditNls<m> on the first page; Edit<STEM>_<m> (payments) and
// EditLg<STEM>_<m> (contributions of lg2017.dbf) on the tariff pages; the total labels by
// the numbers of the label map below ("Label133").
#include <array>
#include <string>

#include "ledgers/LedgerTotals.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/data.h"
#include "platform/vcl/form.h"
#include "platform/vcl/grid.h"
#include "platform/vcl/menus.h"

namespace ledgers {

// Month names of the editors, index 0 = January.
extern const char* const kMonthNames[12];

// Headings of the pages of subpoint 1 and of subpoints 2-18 of article 27.
extern const char* const kArticleHeading1;
extern const char* const kArticleHeading2;

// The label numbers of the quarter totals (quarters 1..4).
struct LabelMap {
  std::array<int, 4> ns{75, 76, 77, 78};
  std::array<int, 4> nn{79, 80, 82, 83};
  std::array<int, 4> sum{44, 47, 51, 55};
  std::array<int, 4> sump{2, 46, 50, 54};
  std::array<int, 4> computed{133, 135, 137, 139};
  std::array<int, 4> nls{45, 49, 53, 57};
  std::array<int, 4> nss{105, 106, 107, 108};
  std::array<int, 4> nns{66, 73, 86, 92};
  // By kTariffFamilies: S41 S341 S331 S321 S311 S42 S342 S332 S322 S312.
  std::array<std::array<int, 4>, 10> tariff{{{67, 68, 69, 70},
                                             {74, 81, 84, 85},
                                             {88, 89, 90, 91},
                                             {93, 94, 95, 96},
                                             {98, 99, 100, 101},
                                             {103, 104, 123, 124},
                                             {127, 128, 129, 130},
                                             {132, 141, 142, 143},
                                             {145, 146, 147, 148},
                                             {150, 151, 152, 153}}};
};
// The map of the 2017 editor; the 2014 editor has NNS on 109..112.
LabelMap LabelMap2017();
LabelMap LabelMap2014();

// "%12.2f" into the label named "Label<number>" of the form; nothing when there is none.
void SetTotalLabel(vcl::Form& form, int number, double value);
// Every quarter total of `t` the map names and the form has, the computed contribution
// included.
void ShowLedgerTotals(vcl::Form& form, const LabelMap& map, const LedgerTotals& t);

// Where the first page's columns come from.
struct LabourPageSources {
  vcl::DataSource* main = nullptr;   // TP, NS, NN, SUM, SUMP
  vcl::DataSource* nls = nullptr;    // NLS ("Взносы ОПС")
  vcl::DataSource* flags = nullptr;  // lg2017.dbf: PR_PENS, PR_BOLN, PR_SOC per quarter; null = none
};

// Builds the month grid of "Трудовой договор (основ)" into `page`: per quarter (optional
// flag row), three months and a row "Итого" with the total labels of `map` and the button
// RxSpeedButton<q> "Пересчет взноса ОПС". The lookups' list is set by the caller
// (SetCategoryList). Returns the bottom of the grid in pixels.
int BuildLabourPage(vcl::Form& form, vcl::Container* page, const LabourPageSources& src,
                    const LabelMap& map);

// Under the month grid, from `top`: Button1 "Расчет итогов" and Button4 "Корректируемые
// суммы"; with the grid's four RxSpeedButton<q>.
struct LabourCommands {
  vcl::Button* calc = nullptr;
  vcl::Button* corrections = nullptr;
  std::array<vcl::SpeedButton*, 4> respread{};
};
LabourCommands BuildLabourCommands(vcl::Form& form, vcl::Container* page, int top);

// StPan at the bottom of the form with Button5 "Сохранить" (OK, default) and Button6
// "Отказаться" (Cancel).
struct SavePanel {
  vcl::Panel* panel = nullptr;
  vcl::Button* save = nullptr;
  vcl::Button* cancel = nullptr;
};
SavePanel BuildSavePanel(vcl::Form& form);

// Points the twelve ComboTp<m> lookups of the form at the payer-category list.
void SetCategoryList(vcl::Form& form, vcl::DataSource* list);

// A column of twelve month edits bound to `stem`<m> of `source`, named <prefix><stem>_<m>,
// at x; with `totals` the four quarter-total labels under it. Rows start at `top`.
void BuildMonthColumn(vcl::Form& form, vcl::Container* parent, vcl::DataSource* source,
                      const std::string& stem, const std::string& prefix, int x, int top,
                      const std::array<int, 4>* totals);
// Month names down the side of such columns.
void BuildMonthNames(vcl::Form& form, vcl::Container* parent, const std::string& prefix, int x,
                     int top, bool quarterRows);

// The grid of kr2014.dbf with its titles and the pop-up menu N1 "Добавить", N2 "Удалить".
struct CorrectionGrid {
  vcl::DBGrid* grid = nullptr;
  vcl::PopupMenu* menu = nullptr;
  vcl::MenuItem* add = nullptr;
  vcl::MenuItem* remove = nullptr;
};
CorrectionGrid BuildCorrectionGrid(vcl::Form& form, vcl::Container* page, vcl::DataSource* source);

// "Корректируемые суммы": FormKorr modally over the main window's sps_kr.dbf row; on OK a
// changed row is posted, otherwise its pending edit is cancelled. Returns true on OK.
bool ShowCorrectionDialog();
// "Добавить" of the kr2014.dbf grid: a new row holding the current account's Ident, left
// open for typing. "Удалить": the current row goes without a question (a new row that was
// never posted is only dropped).
void AppendCorrectionRow(dbf::Table& kr2014);
void DeleteCorrectionRow(dbf::Table& kr2014);

// "Суммы ПФ: " + FAM + two blanks + IMA + two blanks + OTCH of the current account.
std::string LedgerCaption();

// The contribution by category of the running program (the current account's rates).
CategoryContributionFn EditorContribution();

// Whether quarter q (1..4) of NLS stored in `t` exceeds the shown total of `totals` by the
// rounding a payroll import leaves (NeedsRespread).
bool QuarterNeedsRespread(dbf::Table& t, int quarter, const LedgerTotals& totals);

// "Ident==%15.2f" of the current account on `t`, filtering on; nothing without an account.
void FilterToCurrentAccount(dbf::Table& t);

}  // namespace ledgers
