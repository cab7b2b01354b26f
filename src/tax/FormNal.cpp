// The form of a person's income-tax data: its tables (created with the year) and its
// window "Суммы для НДФЛ".
#include "tax/FormNal.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

#include "core/account_list.h"
#include "core/layouts.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "core/utils.h"
#include "platform/os/binary.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FormSprav.h"
#include "tax/FormOkat.h"
#include "tax/IncomeNetting.h"

TFormNal* FormNal = nullptr;

namespace {

// The account's field stems of the editable rows, in row order.
const char* const kRowFields[TFormNal::kTaxRows] = {"PD_NAL", "VZ_NAL", "ZCH_NAL", "OLDUNAL",
                                                    "OLDDNAL", "PEREDNAL", "IZLNAL"};
const char* const kRowTitles[TFormNal::kTaxRows] = {
    "Сумма налога удержанная",
    "Сумма налога перечисленная",
    "Сумма,зачтенная по перерасчету с доходов прошлых лет",
    "Сумма,удержанная по перерасчету с доходов прошлых лет",
    "Задолженность по налогу за налогоплательщиком",
    "Сумма налога, не удержанная  налоговым агентом",
    "Сумма налога,излишне удержанная налоговым агентом"};
// The side value of each row (-1: the row has none for groups 3..5).
constexpr int kRowSideValue[TFormNal::kTaxRows] = {0, 1, -1, -1, 4, 3, 2};
constexpr int kRowOffset = 2;     // ZCH_NAL
constexpr int kRowRecalc = 3;     // OLDUNAL
constexpr int kRowDebt = 4;       // OLDDNAL
constexpr int kRowNotWithheld = 5;
constexpr int kRowOverWithheld = 6;

constexpr int kColLeft = 410;
constexpr int kColWidth = 95;
constexpr int kRowHeight = 24;

dbf::Table* Accounts() { return Spisok_ls ? Spisok_ls->AdsSpsLs : nullptr; }

void Tell(const char* text) { vcl::MessageBox(text, "Подтверждение", vcl::MB_OK); }

bool Ask(const char* text) {
  return vcl::MessageBox(text, "Подтверждение", vcl::MB_OKCANCEL) == vcl::IDOK;
}

// Posts a row left in edit or insert state when it belongs to an account; a row whose
// owner was never set is dropped.
void SettleRow(dbf::Table& t) {
  if (!t.Active() || t.State() == dbf::TableState::Browse) return;
  if (t.FieldByName("IDENT").AsFloat() > 0) {
    t.Post();
  } else {
    t.Cancel();
  }
}

using RowCommands = std::tuple<vcl::Button*, vcl::Button*, vcl::PopupMenu*, vcl::MenuItem*, vcl::MenuItem*>;

// "Добавить" and "Удалить" on `panel` beside a grid, then the grid's popup menu with the
// same two items; the names are those of the two buttons, the menu and its two items.
RowCommands AddRowCommands(vcl::Form& form, vcl::Panel* panel, vcl::DBGrid* grid, const char* add, const char* del,
                           const char* menu, const char* addItem, const char* delItem) {
  vcl::Button* addButton = form.Add<vcl::Button>(panel, add, "Добавить");
  vcl::Button* delButton = form.Add<vcl::Button>(panel, del, "Удалить");
  vcl::PopupMenu* popup = form.Add<vcl::PopupMenu>(menu);
  vcl::MenuItem* addEntry = popup->Add(addItem, "Добавить");
  vcl::MenuItem* delEntry = popup->Add(delItem, "Удалить");
  grid->SetPopupMenu(popup);
  return {addButton, delButton, popup, addEntry, delEntry};
}

// The check of a code column: a typed code must be one of the list that F3 offers there
// (a list that is missing checks nothing; the picker says so).
std::function<std::optional<std::string>(const std::string&)> CodeOfList(const char* file, const char* caption) {
  return [file, caption](const std::string& text) -> std::optional<std::string> {
    if (records::CodeListHas(file, text).value_or(true)) return std::nullopt;
    return tx::Format("допустимы только коды справочника «%s» (выбор по F3)", caption);
  };
}

// A grid is read-only while it has no rows of the current choice: a key that would type
// into it, pick a code (F3) or go down to a new row then only tells how to add one. Esc,
// F1, Tab, Insert (which adds the row) and the other moving keys keep their work. True
// when the key was taken so.
bool HintWhenReadOnly(const vcl::DBGrid& grid, const char* hint, vcl::Word& key, vcl::ShiftState shift) {
  if (!grid.ReadOnly() || (!vcl::KeyTypes(key, shift) && key != vcl::VK_F3 && key != vcl::VK_DOWN)) return false;
  Tell(hint);
  key = 0;
  return true;
}

// Appends and posts a row of the current account; `kind` (a tab) goes into PRZ unless
// negative.
void AppendAccountRow(dbf::Table& t, dbf::Table& acc, int kind) {
  t.Append();
  t.FieldByName("IDENT").SetAsFloat(acc.FieldByName("IDENT").AsFloat());
  if (kind >= 0) t.FieldByName("PRZ").SetAsInteger(kind);
  t.Post();
}

}  // namespace

TFormNal::TFormNal() : AppForm("FormNal", "Суммы для НДФЛ") {
  SetHelpTopic(10);
  DoxTable = AddTable("DoxTable");
  VchTable = AddTable("VchTable");
  TableUved = AddTable("TableUved");
  DivData = AddMemoryTable("DivData", "DivData");
  SetKeepPlacement(true);

  DoxSource = Add<vcl::DataSource>("DoxSource", DoxTable);
  VchSource = Add<vcl::DataSource>("VchSource", VchTable);
  UvedSource = Add<vcl::DataSource>("UvedSource", TableUved);
  AccountSource = Add<vcl::DataSource>("AccountSource");

  // Income entries of the rate groups on the left, deductions and notices beside them (the
  // totals below must stay in sight on a laptop's screen).
  TopPanel = Add<vcl::Panel>("TopPanel");
  TopPanel->SetAlign(vcl::Align::Top);
  auto* incomePanel = Add<vcl::Panel>(TopPanel, "IncomePanel");
  incomePanel->SetAlign(vcl::Align::Left);
  incomePanel->SetWidth(520);
  auto* deductionPanel = Add<vcl::Panel>(TopPanel, "DeductionPanel");
  deductionPanel->SetAlign(vcl::Align::Client);
  DoxControl = Add<vcl::TabControl>(incomePanel, "DoxControl");
  std::vector<std::string> tabs;
  for (int g = 0; g < tax::kRateGroups; ++g) tabs.push_back(core::RateGroupOf(g)->tab);
  DoxControl->SetTabs(tabs);
  DoxControl->SetTabIndex(0);
  GridDoh = Add<vcl::DBGrid>(DoxControl, "GridDoh");
  GridDoh->SetDataSource(DoxSource);
  {
    vcl::GridColumn& month = GridDoh->AddColumn("MES", "М.", 30);
    month.minValue = 1;
    month.maxValue = 12;
  }
  GridDoh->AddColumn("DOXOD", "Код дохода(F3)", 100).check = CodeOfList("kod_dox.dbf", "Коды доходов");
  GridDoh->AddColumn("SUM_DOX", "Сумма дохода", 110);
  GridDoh->AddColumn("SKIDKA", "Код скидки(F3)", 100).check = CodeOfList("skid.dbf", "Скидки");
  GridDoh->AddColumn("SUM_SKD", "Сумма скидки", 110);
  std::tie(DohAdd, DohDel, DohMenu, N1, N2) =
      AddRowCommands(*this, incomePanel, GridDoh, "DohAdd", "DohDel", "DohMenu", "N1", "N2");

  // Standard deductions.
  VchLabel = Add<vcl::Label>(deductionPanel, "VchLabel", "Стандартные вычеты");
  GridVch = Add<vcl::DBGrid>(deductionPanel, "GridVch");
  GridVch->SetDataSource(VchSource);
  GridVch->AddColumn("KOD_VCH", "Код вычета(F3)", 100).check = CodeOfList("vcht.dbf", "Вычеты");
  GridVch->AddColumn("SUM_VCH", "Сумма вычета", 110);
  std::tie(VchAdd, VchDel, VchMenu, N3, N4) =
      AddRowCommands(*this, deductionPanel, GridVch, "VchAdd", "VchDel", "VchMenu", "N3", "N4");

  // Notices of deductions and advance payments (from 2015).
  UvedLabel = Add<vcl::Label>(deductionPanel, "UvedLabel", "Уведомления о вычетах(аванс.платежах)");
  UvedControl = Add<vcl::TabControl>(deductionPanel, "UvedControl");
  UvedControl->SetTabs({"Имущ.", "Соц.", "Аванс.платеж"});
  UvedControl->SetTabIndex(0);
  GridUved = Add<vcl::DBGrid>(UvedControl, "GridUved");
  GridUved->SetDataSource(UvedSource);
  GridUved->AddColumn("DATA_UV", "Дата", 80);
  GridUved->AddColumn("N_NAL", "ИФНС", 50);
  GridUved->AddColumn("N_UV", "Номер", 140);
  std::tie(UvedAdd, UvedDel, UvedMenu, N5, N6) =
      AddRowCommands(*this, deductionPanel, GridUved, "UvedAdd", "UvedDel", "UvedMenu", "N5", "N6");

  // Totals of the rate groups: a table of labels and edits.
  TotalsPanel = Add<vcl::Panel>("TotalsPanel");
  TotalsPanel->SetAlign(vcl::Align::Client);
  TotalsPanel->SetAutoLayout(false);
  auto place = [](vcl::Control* c, int col, int row) {
    if (col < 0) {
      c->SetBounds(4, 4 + row * kRowHeight, kColLeft - 8, kRowHeight - 2);
    } else {
      c->SetBounds(kColLeft + col * kColWidth, 4 + row * kRowHeight, kColWidth - 4, kRowHeight - 2);
    }
  };
  const char* const fixedRows[3] = {"Сумма дохода", "Облагаемая сумма дохода",
                                    "Сумма налога исчисленная"};
  for (int r = 0; r < 3; ++r)
    place(Add<vcl::Label>(TotalsPanel, tx::Format("FixedRow%i", r + 1), fixedRows[r]), -1, r + 1);
  for (int g = 0; g < tax::kRateGroups; ++g) {
    GroupTitle[g] = Add<vcl::Label>(TotalsPanel, tx::Format("GroupTitle%i", g), core::RateGroupOf(g, 0)->title);
    place(GroupTitle[g], g, 0);
    IncomeText[g] = Add<vcl::Label>(TotalsPanel, tx::Format("IncomeText%i", g));
    place(IncomeText[g], g, 1);
    TaxableText[g] = Add<vcl::Label>(TotalsPanel, tx::Format("TaxableText%i", g));
    place(TaxableText[g], g, 2);
    TaxText[g] = Add<vcl::Label>(TotalsPanel, tx::Format("TaxText%i", g));
    place(TaxText[g], g, 3);
  }
  for (int r = 0; r < kTaxRows; ++r) {
    RowTitle[r] = Add<vcl::Label>(TotalsPanel, tx::Format("RowTitle%i", r + 1), kRowTitles[r]);
    place(RowTitle[r], -1, 4 + r);
    for (int g = 0; g < tax::kRateGroups; ++g) {
      const core::RateGroup& group = *core::RateGroupOf(g);
      if (group.InAccountFields()) {
        const std::string field = tx::Format("%s%i", kRowFields[r], group.fieldNumber);
        vcl::DBCalcEdit*& e = AccountEdit[group.fieldNumber - 1][r];
        e = Add<vcl::DBCalcEdit>(TotalsPanel, "DB" + field);
        e->SetDataSource(AccountSource);
        e->SetDataField(field);
        place(e, g, 4 + r);
        continue;
      }
      vcl::CalcEdit*& e = SideEdit[core::SideFileSlot(g)][r];
      e = nullptr;
      if (kRowSideValue[r] < 0) continue;
      e = Add<vcl::CalcEdit>(TotalsPanel, tx::Format("Side%i_%i", g, r + 1));
      place(e, g, 4 + r);
    }
  }
  // The 15 % dividends' offset is a field of the account too.
  const core::RateGroup& dividends15 = *core::RateGroupOf(core::kGroupDividends15);
  DBZCH_NAL2D = Add<vcl::DBCalcEdit>(TotalsPanel, "DBZCH_NAL2D");
  DBZCH_NAL2D->SetDataSource(AccountSource);
  DBZCH_NAL2D->SetDataField(dividends15.offsetField);
  place(DBZCH_NAL2D, dividends15.group, 4 + kRowOffset);

  BottomPanel = Add<vcl::Panel>("BottomPanel");
  BottomPanel->SetAlign(vcl::Align::Bottom);
  AvansLabel = Add<vcl::Label>(BottomPanel, "AvansLabel", "Сумма авансовых платежей");
  DBAVANS_PL1 = Add<vcl::DBCalcEdit>(BottomPanel, "DBAVANS_PL1");
  DBAVANS_PL1->SetDataSource(AccountSource);
  DBAVANS_PL1->SetDataField("AVANS_PL1");
  PzLabel = Add<vcl::Label>(BottomPanel, "PzLabel", "Номер в пачке");
  DBPZ_NDFL = Add<vcl::DBEdit>(BottomPanel, "DBPZ_NDFL");
  DBPZ_NDFL->SetDataSource(AccountSource);
  DBPZ_NDFL->SetDataField("PZ_NDFL");
  KrLabel = Add<vcl::Label>(BottomPanel, "KrLabel", "N корр.");
  DBKR_NDFL = Add<vcl::DBEdit>(BottomPanel, "DBKR_NDFL");
  DBKR_NDFL->SetDataSource(AccountSource);
  DBKR_NDFL->SetDataField("KR_NDFL");
  CalcButton = Add<vcl::Button>(BottomPanel, "CalcButton", "Расчет");
  OkatoButton = Add<vcl::Button>(BottomPanel, "OkatoButton", "ОКАТО");
  OkatoButton->SetVisible(false);
  CloseButton = Add<vcl::Button>(BottomPanel, "CloseButton", "Продолжить");
  CloseButton->SetDefault(true);
  CloseButton->SetModalResult(vcl::mrOk);
  // One line under the totals: the fields and the buttons side by side.
  BottomPanel->SetAutoLayout(false);
  AvansLabel->SetBounds(6, 10, 196, 22);
  DBAVANS_PL1->SetBounds(206, 6, 110, 26);
  PzLabel->SetBounds(332, 10, 110, 22);
  DBPZ_NDFL->SetBounds(444, 6, 70, 26);
  KrLabel->SetBounds(530, 10, 60, 22);
  DBKR_NDFL->SetBounds(592, 6, 50, 26);
  CalcButton->SetBounds(664, 4, 110, 30);
  OkatoButton->SetBounds(780, 4, 80, 30);
  CloseButton->SetBounds(866, 4, 120, 30);

  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
  OnClose = [this](vcl::CloseAction& a) { FormClose(a); };
  DoxControl->OnChange = [this] { DoxControlChange(); };
  UvedControl->OnChange = [this] { UvedControlChange(); };
  DohAdd->OnClick = N1->OnClick = [this] { AppendIncomeRecord(); };
  DohDel->OnClick = N2->OnClick = [this] { DeleteIncomeRecord(); };
  VchAdd->OnClick = N3->OnClick = [this] { AppendDeductionRecord(); };
  VchDel->OnClick = N4->OnClick = [this] { DeleteDeductionRecord(); };
  UvedAdd->OnClick = N5->OnClick = [this] { AppendNotice(); };
  UvedDel->OnClick = N6->OnClick = [this] { DeleteNotice(); };
  CalcButton->OnClick = [this] { CalcButtonClick(); };
  OkatoButton->OnClick = [this] { OkatoButtonClick(); };
  GridDoh->OnKeyDown = [this](vcl::Word& k, vcl::ShiftState s) { GridDohKeyDown(k, s); };
  GridVch->OnKeyDown = [this](vcl::Word& k, vcl::ShiftState s) { GridVchKeyDown(k, s); };
  GridUved->OnKeyDown = [this](vcl::Word& k, vcl::ShiftState s) { GridUvedKeyDown(k, s); };
  // Insert, and Down on the last row, add a row as "Добавить" does.
  GridDoh->OnAddRow = [this] { AppendIncomeRecord(); };
  GridVch->OnAddRow = [this] { AppendDeductionRecord(); };
  GridUved->OnAddRow = [this] { AppendNotice(); };
}

void TFormNal::FormCreate() {
  core::OpenYearTable(*DoxTable, "NAL_SUM.DBF");
  core::OpenYearTable(*VchTable, "SPS_VCH.DBF");
  // Notices exist from 2015; an earlier year neither creates nor opens their table.
  if (core::State().ReportYear >= 2015) core::OpenYearTable(*TableUved, "doc_vch.DBF");
  if (Spisok_ls) AccountSource->SetDataSet(Spisok_ls->AdsSpsLs);
}

void TFormNal::ApplyYearLayout() {
  const int year = core::State().ReportYear;
  const bool notices = year >= 2015;
  for (vcl::Control* c : std::initializer_list<vcl::Control*>{UvedLabel, UvedControl, UvedAdd, UvedDel})
    c->SetVisible(notices);
  for (int g = 0; g < tax::kRateGroups; ++g) GroupTitle[g]->SetCaption(core::RateGroupOf(g, year)->title);

  // The offset row: hidden, from 2023 the profit tax to offset against the dividend tax.
  const bool offset = year >= 2023;
  RowTitle[kRowOffset]->SetVisible(offset);
  if (offset) RowTitle[kRowOffset]->SetCaption("Сумма налога на прибыль организаций, подлежащая зачету");
  for (int g = 0; g < tax::kRateGroups; ++g) {
    const core::RateGroup& group = *core::RateGroupOf(g);
    if (group.InAccountFields()) AccountEdit[group.fieldNumber - 1][kRowOffset]->SetVisible(offset && group.offsetField);
  }
  DBZCH_NAL2D->SetVisible(offset);

  RowTitle[kRowRecalc]->SetVisible(false);
  for (auto& edits : AccountEdit) edits[kRowRecalc]->SetVisible(false);

  // The debt row: from 2021 the income from which the tax was not withheld.
  const bool debt = year >= 2021;
  RowTitle[kRowDebt]->SetVisible(debt);
  if (debt) RowTitle[kRowDebt]->SetCaption("Сумма дохода, с которого не удержан налог налоговым агентом");
  for (auto& edits : AccountEdit) edits[kRowDebt]->SetVisible(debt);
  // Of the side-file groups only the 30 % one shows it.
  for (int g = 0; g < tax::kRateGroups; ++g)
    if (const int slot = core::SideFileSlot(g); slot >= 0) SideEdit[slot][kRowDebt]->SetVisible(debt && g == core::kGroup30);
}

void TFormNal::FormShow() {
  dbf::Table* acc = Accounts();
  if (!acc) return;
  ApplyYearLayout();
  LoadRate30SideFile(this);
  LoadRate15SideFiles(this);
  PutSideValuesIntoEdits();
  ComputeDeductionTotals(this);
  SetDeductionGridState();
  if (TableUved->Active()) {
    UvedControl->SetTabIndex(0);
    SetNoticeGridState();
  }
  ComputeAllGroups();
  DoxControl->SetTabIndex(0);
  ComputeIncomeTotalsForRate(this, 0);
  SetIncomeGridState();
  SetCaption("Суммы для НДФЛ: " + acc->FieldByName("FAM").AsString() + "  " +
             acc->FieldByName("IMA").AsString() + "  " + acc->FieldByName("OTCH").AsString());
  Spisok_ls->ApplyModernFont(this);
}

void TFormNal::ComputeAllGroups() {
  // A code whose reversals exceed its income of the year would lower the tax on the rest of
  // its group: the files refuse such a person, and no difference of that group is offered
  // for the positions here either (it would state a tax withheld in excess that was not).
  std::bitset<tax::kRateGroups> negative;
  // So does a deduction of an income code taken back beyond what was given.
  std::string lines, allowanceLines;
  if (Accounts() && DoxTable->Active()) {
    const int year = core::State().ReportYear;
    const bool resident = Accounts()->FieldByName("REZ").AsBoolean();
    FilterIncomeToAccount(this, -1);
    for (const tax::NegativeTotal& n : tax::NegativeIncomeTotals(*DoxTable)) {
      if (n.group < 0 || n.group >= tax::kRateGroups) continue;
      const std::string where = tx::Format("Доход с кодом %s (ставка %i%%)", n.code, tax::GroupRate(n.group, year, resident));
      if (n.amount < 0) lines += tx::Format("%s: %.2f\n", where, n.amount);
      if (n.allowance < 0) allowanceLines += tx::Format("%s: вычет %.2f\n", where, n.allowance);
      if (n.amount < 0 || n.allowance < 0) negative.set(static_cast<std::size_t>(n.group));
    }
  }
  for (int g = tax::kRateGroups - 1; g >= 0; --g) {
    ComputeIncomeTotalsForRate(this, g);
    ReconcileRateGroup(g, !negative[static_cast<std::size_t>(g)]);
  }
  if (!lines.empty() || !allowanceLines.empty())
    vcl::MessageBox((lines.empty() ? "" : "Сумма дохода за год меньше нуля, сторно больше начисленного:\n" + lines) +
                        (allowanceLines.empty() ? "" : "Сумма вычета за год меньше нуля:\n" + allowanceLines) +
                        "Налог по этой ставке не сверен с удержанным. Исправьте строки дохода.",
                    "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
}

int TFormNal::SettleUnfilledRows() {
  dbf::Table* acc = Accounts();
  if (!acc || !DoxTable->Active() || !VchTable->Active()) return 0;
  SettleRow(*DoxTable);
  SettleRow(*VchTable);
  auto blank = [](dbf::Table& t, const char* field) { return tx::Trim(t.FieldByName(field).AsString()).empty(); };
  int unfilled = 0;
  // A row is dropped when nothing but its owner and group was ever given; a row holding
  // an amount without a month or a code is counted for the question.
  auto sweep = [&](dbf::Table& t, const std::function<bool()>& empty, const std::function<bool()>& lacking) {
    std::vector<std::int64_t> drop;
    for (t.First(); !t.Eof(); t.Next()) {
      if (empty()) {
        drop.push_back(t.RecNo());
      } else if (lacking()) {
        ++unfilled;
      }
    }
    for (std::int64_t r : drop) {
      t.SetRecNo(r);
      t.Delete();
    }
  };
  FilterIncomeToAccount(this, -1);
  dbf::Table& dox = *DoxTable;
  sweep(
      dox,
      [&] {
        return dox.FieldByName("MES").AsInteger() == 0 && blank(dox, "DOXOD") && dox.FieldByName("SUM_DOX").AsFloat() == 0 &&
               blank(dox, "SKIDKA") && dox.FieldByName("SUM_SKD").AsFloat() == 0;
      },
      [&] {
        const int month = dox.FieldByName("MES").AsInteger();
        return month < 1 || month > 12 || blank(dox, "DOXOD");
      });
  FilterDeductionsToAccount(this);
  dbf::Table& vch = *VchTable;
  sweep(
      vch, [&] { return blank(vch, "KOD_VCH") && vch.FieldByName("SUM_VCH").AsFloat() == 0; },
      [&] { return blank(vch, "KOD_VCH"); });
  ComputeIncomeTotalsForRate(this, DoxControl->TabIndex());
  ComputeDeductionTotals(this);
  return unfilled;
}

void TFormNal::FormClose(vcl::CloseAction& action) {
  // Rows never filled in are not kept; rows lacking their month or code are kept only
  // when the user says so (the tax files need both).
  if (const int unfilled = SettleUnfilledRows(); unfilled > 0) {
    if (vcl::MessageBox(tx::Format("Не указан месяц или код дохода (вычета) в строках: %i! Вернуться к исправлению?",
                                   unfilled),
                        "Подтверждение", vcl::MB_YESNO | vcl::MB_ICONQUESTION) == vcl::IDYES) {
      SetIncomeGridState();
      SetDeductionGridState();
      action = vcl::CloseAction::caNone;
      return;
    }
  }
  SetIncomeGridState();
  SetDeductionGridState();
  TakeSideValuesFromEdits();
  const bool saved = SaveRateSideFiles(this);
  SettleRow(*DoxTable);
  SettleRow(*VchTable);
  SettleRow(*TableUved);
  if (dbf::Table* acc = Accounts(); acc && acc->State() != dbf::TableState::Browse && acc->Modified())
    acc->Post();
  // Said once everything is written: a row that cannot be written says so instead.
  if (saved) vcl::MessageBox("Данные сохранены!", "Подтверждение", vcl::MB_OK);
}

void TFormNal::SetIncomeGridState() { GridDoh->SetReadOnly(GroupRecordCount == 0); }

void TFormNal::SetDeductionGridState() { GridVch->SetReadOnly(DeductionRecordCount == 0); }

// Read-only without notices of the current kind, like the other two grids.
void TFormNal::SetNoticeGridState() { GridUved->SetReadOnly(CountNoticesOfCurrentTab() == 0); }

int TFormNal::CountNoticesOfCurrentTab() {
  const int n = CountNoticesOfKind(this, UvedControl->TabIndex());
  if (TableUved->Active()) TableUved->First();
  return n;
}

void TFormNal::DoxControlChange() {
  ComputeIncomeTotalsForRate(this, DoxControl->TabIndex());
  SetIncomeGridState();
}

void TFormNal::UvedControlChange() { SetNoticeGridState(); }

void TFormNal::AppendIncomeRecord() {
  dbf::Table* acc = Accounts();
  if (!acc) return;
  AppendAccountRow(*DoxTable, *acc, DoxControl->TabIndex());
  DoxControlChange();
  DoxTable->Last();
}

void TFormNal::DeleteIncomeRecord() {
  if (DoxTable->Active() && !DoxTable->IsEmpty()) DoxTable->Delete();
  DoxControlChange();
}

void TFormNal::AppendDeductionRecord() {
  dbf::Table* acc = Accounts();
  if (!acc) return;
  AppendAccountRow(*VchTable, *acc, -1);
  ComputeDeductionTotals(this);
  SetDeductionGridState();
  VchTable->Last();
}

void TFormNal::DeleteDeductionRecord() {
  if (VchTable->Active() && !VchTable->IsEmpty()) VchTable->Delete();
  ComputeDeductionTotals(this);
  SetDeductionGridState();
}

void TFormNal::AppendNotice() {
  dbf::Table* acc = Accounts();
  if (!acc || !TableUved->Active()) return;
  FilterNoticesToAccount(this, UvedControl->TabIndex());
  AppendAccountRow(*TableUved, *acc, UvedControl->TabIndex());
  GridUved->SetReadOnly(false);
}

void TFormNal::DeleteNotice() {
  if (!TableUved->Active()) return;
  if (!TableUved->IsEmpty()) TableUved->Delete();
  SetNoticeGridState();
}

void TFormNal::CalcButtonClick() {
  // The tax of groups 3..5 as typed into the window, then the deductions, so that the main
  // group's base takes the deductions as they stand.
  TakeSideValuesFromEdits();
  SayAllowanceCuts();
  SayNonResidentDeductions();
  ComputeDeductionTotals(this);
  ComputeAllGroups();
  ComputeIncomeTotalsForRate(this, DoxControl->TabIndex());
  SetIncomeGridState();
}

void TFormNal::SayAllowanceCuts() {
  dbf::Table* acc = Accounts();
  if (!acc) return;
  const std::vector<tax::AllowanceCut> cuts = AllowanceCutsOfAccount(this, std::bitset<tax::kRateGroups>().set());
  if (cuts.empty()) return;
  const int year = core::State().ReportYear;
  const bool resident = acc->FieldByName("REZ").AsBoolean();
  std::string text = "Вычет больше дохода, из которого он предоставлен, учтен в сумме этого дохода за месяц:\n";
  for (const tax::AllowanceCut& c : cuts)
    text += tax::AllowanceCutPlace(c, tax::GroupRate(c.group, year, resident)) + ": " + tax::AllowanceCutText(c) + "\n";
  vcl::MessageBox(text + "Исправьте сумму вычета в строке дохода.", "Сообщение", vcl::MB_OK | vcl::MB_ICONINFORMATION);
}

void TFormNal::SayNonResidentDeductions() {
  const double sum = NonResidentDeductionSum(this);
  if (sum == 0) return;
  vcl::MessageBox(tax::NonResidentDeductionText(sum), "Сообщение", vcl::MB_OK | vcl::MB_ICONINFORMATION);
}

void TFormNal::OkatoButtonClick() {
  if (FormOkat) FormOkat->ShowModal();
}

void TFormNal::ReconcileRateGroup(int group, bool offer) {
  dbf::Table* acc = Accounts();
  if (!acc || group < 0 || group >= tax::kRateGroups) return;
  const tax::GroupTaxBalance b = tax::RateGroupBalance(this, group);
  const std::string incomeText = tx::Format("%-12.2f", GroupIncomeTotal);
  const std::string baseText = tx::Format("%-12.2f", b.base);
  const std::string taxText = tx::Format("%-12.0f", b.computed);

  tax::RateSideValues* side = SideValues(group);
  auto set = [&](double notWithheld, double overWithheld) {
    if (side) {
      side->NotWithheld = notWithheld;
      side->OverWithheld = overWithheld;
      SideEdit[core::SideFileSlot(group)][kRowNotWithheld]->SetValue(notWithheld);
      SideEdit[core::SideFileSlot(group)][kRowOverWithheld]->SetValue(overWithheld);
      return;
    }
    const int number = core::RateGroupOf(group)->fieldNumber;
    if (acc->State() == dbf::TableState::Browse) acc->Edit();
    acc->FieldByName(tx::Format("PEREDNAL%i", number)).SetAsFloat(notWithheld);
    acc->FieldByName(tx::Format("IZLNAL%i", number)).SetAsFloat(overWithheld);
    acc->Post();
  };

  const double covered = b.Covered();
  if (!offer) {
    // A group the window refuses to reconcile keeps its positions as they are.
  } else if (SameAmount(covered, b.computed)) {
    // Paid as computed: nothing is left not withheld or withheld in excess, whatever an
    // earlier "Расчет" put there (a certificate would contradict itself otherwise). Equality
    // asks nothing.
    if (b.notWithheld != 0 || b.overWithheld != 0) set(0, 0);
  } else if (covered < b.computed) {
    if (Ask("Начисленный налог больше уплаченного!Разница будет установлена в позицию "
            "<<Сумма налога, не удержанная  налоговым агентом>>!"))
      set(b.computed - covered, 0);
  } else {
    if (Ask("Начисленный налог меньше уплаченного!Разница будет установлена в позицию "
            "<<Сумма налога,излишне удержанная налоговым агентом>>!"))
      set(0, covered - b.computed);
  }

  IncomeText[group]->SetCaption(incomeText);
  TaxableText[group]->SetCaption(baseText);
  TaxText[group]->SetCaption(taxText);
}

void TFormNal::PutSideValuesIntoEdits() {
  for (int g = 0; g < tax::kRateGroups; ++g) {
    tax::RateSideValues* v = SideValues(g);
    if (!v) continue;
    for (int r = 0; r < kTaxRows; ++r)
      if (vcl::CalcEdit* e = SideEdit[core::SideFileSlot(g)][r]) e->SetValue(v->At(kRowSideValue[r]));
  }
}

void TFormNal::TakeSideValuesFromEdits() {
  for (int g = 0; g < tax::kRateGroups; ++g) {
    tax::RateSideValues* v = SideValues(g);
    if (!v) continue;
    for (int r = 0; r < kTaxRows; ++r)
      if (vcl::CalcEdit* e = SideEdit[core::SideFileSlot(g)][r]) v->At(kRowSideValue[r]) = e->Value();
  }
}

void TFormNal::GridDohKeyDown(vcl::Word& key, vcl::ShiftState shift) {
  if (HintWhenReadOnly(*GridDoh, "Добавьте доход!Правая клавиша мыши!", key, shift)) return;
  if (key != vcl::VK_F3) return;
  key = 0;
  const auto shown = GridDoh->ShownColumns();
  const int i = GridDoh->SelectedIndex();
  if (i < 0 || i >= static_cast<int>(shown.size())) return;
  if (tx::EqualsNoCase(shown[i].fieldName, "DOXOD")) {
    PickCode(*DoxTable, "kod_dox.dbf", "Коды доходов", "DOXOD");
  } else if (tx::EqualsNoCase(shown[i].fieldName, "SKIDKA")) {
    PickCode(*DoxTable, "skid.dbf", "Скидки", "SKIDKA");
  }
}

void TFormNal::GridVchKeyDown(vcl::Word& key, vcl::ShiftState shift) {
  if (HintWhenReadOnly(*GridVch, "Добавьте вычет!Правая клавиша мыши!", key, shift)) return;
  if (key != vcl::VK_F3) return;
  key = 0;
  const auto shown = GridVch->ShownColumns();
  const int i = GridVch->SelectedIndex();
  if (i >= 0 && i < static_cast<int>(shown.size()) && tx::EqualsNoCase(shown[i].fieldName, "KOD_VCH"))
    PickCode(*VchTable, "vcht.dbf", "Вычеты", "KOD_VCH");
}

void TFormNal::GridUvedKeyDown(vcl::Word& key, vcl::ShiftState shift) {
  HintWhenReadOnly(*GridUved, "Добавьте уведомление!", key, shift);
}

void TFormNal::PickCode(dbf::Table& target, const char* table, const char* caption, const char* field) {
  if (!FormSprav) return;
  // The year's own list (spr\<year>) is taken when there is one; an empty list is said.
  const std::optional<std::string> code = FormSprav->PickCode(caption, table);
  if (!code) return;
  if (target.State() == dbf::TableState::Browse) target.Edit();
  target.FieldByName(field).SetAsString(*code);
}

// --- filters, totals and side files of a person's data ------------------------------------------

namespace {

// The account list's table when both the form and the list exist and the list is open.
dbf::Table* Account(TFormNal* form) {
  if (!form || !Spisok_ls || !Spisok_ls->AdsSpsLs->Active()) return nullptr;
  return Spisok_ls->AdsSpsLs;
}

double IdentOf(dbf::Table& acc) { return acc.FieldByName("IDENT").AsFloat(); }

void ApplyFilter(dbf::Table& t, const std::string& filter) {
  if (!t.Active()) return;
  t.SetFilter(filter);
  t.SetFiltered(true);
}

std::int32_t Whole(double v) {
  // Truncated toward zero, as a whole-number member holds a double.
  if (!(std::fabs(v) < 2147483647.0)) return v < 0 ? INT32_MIN : INT32_MAX;
  return static_cast<std::int32_t>(v);
}

void EmptyMemory(dbf::Table& t) {
  t.Close();
  t.Open();
}

std::string TnOf(dbf::Table& acc) { return acc.FieldByName("TN").AsString(); }

// The dividend totals both dividend walks start from (the computed tax is the first walk's).
void ClearDividendTotals(TFormNal& form) {
  form.DividendIncomeTotal = 0;
  form.DividendTaxableTotal = 0;
  form.DividendAllowanceTotal = 0;
  form.DividendRecordCount = 0;
  form.DividendWithheld = 0;
  form.DividendTransferred = 0;
  form.DividendOverWithheld = 0;
  form.DividendNotWithheld = 0;
}

}  // namespace

void FilterIncomeToAccount(TFormNal* form, int group) {
  dbf::Table* acc = Account(form);
  if (!acc) return;
  ApplyFilter(*form->DoxTable, tax::PersonFilter(IdentOf(*acc), group));
}

void FilterDeductionsToAccount(TFormNal* form) {
  dbf::Table* acc = Account(form);
  if (!acc) return;
  ApplyFilter(*form->VchTable, tax::PersonFilter(IdentOf(*acc), -1));
}

void FilterNoticesToAccount(TFormNal* form, int kind) {
  dbf::Table* acc = Account(form);
  if (!acc) return;
  ApplyFilter(*form->TableUved, tax::PersonFilter(IdentOf(*acc), kind));
}

std::vector<DeductionCodeTotal> DeductionCodeTotals(TFormNal* form) {
  std::vector<DeductionCodeTotal> out;
  if (!form || !Account(form)) return out;
  FilterDeductionsToAccount(form);
  dbf::Table& t = *form->VchTable;
  if (!t.Active()) return out;
  dbf::Field& code = t.FieldByName("KOD_VCH");
  dbf::Field& sum = t.FieldByName("SUM_VCH");
  std::vector<std::int64_t> cents;
  for (t.First(); !t.Eof(); t.Next()) {
    const std::string c = code.AsString();
    auto it = std::find_if(out.begin(), out.end(),
                           [&](const DeductionCodeTotal& x) { return tx::Trim(x.code) == tx::Trim(c); });
    if (it == out.end()) {
      it = out.insert(out.end(), DeductionCodeTotal{c, 0});
      cents.push_back(0);
    }
    cents[static_cast<std::size_t>(it - out.begin())] += std::llround(sum.AsFloat() * 100.0);
  }
  for (std::size_t i = 0; i < out.size(); ++i) out[i].sum = static_cast<double>(cents[i]) / 100.0;
  return out;
}

void ComputeDeductionTotals(TFormNal* form) {
  if (!form) return;
  form->StdDeductionTotal = 0;
  form->PropertyDeductionTotal = 0;
  form->DeductionRecordCount = 0;
  if (!Account(form)) return;
  FilterDeductionsToAccount(form);
  dbf::Table& t = *form->VchTable;
  if (!t.Active()) return;
  for (t.First(); !t.Eof(); t.Next()) ++form->DeductionRecordCount;
  // These deductions lower only a resident's income: a non-resident's rows stay in the
  // window and count nothing (NonResidentDeductionSum says what they state).
  if (!Account(form)->FieldByName("REZ").AsBoolean()) return;
  for (const DeductionCodeTotal& d : DeductionCodeTotals(form)) {
    // A code taken back beyond what was given would add to the base.
    if (d.sum <= 0) continue;
    if (tax::IsPropertyDeductionCode(d.code)) {
      form->PropertyDeductionTotal += d.sum;
    } else {
      form->StdDeductionTotal += d.sum;
    }
  }
}

double NonResidentDeductionSum(TFormNal* form) {
  dbf::Table* acc = Account(form);
  if (!acc || acc->FieldByName("REZ").AsBoolean() || !form->VchTable->Active()) return 0;
  FilterDeductionsToAccount(form);
  dbf::Table& t = *form->VchTable;
  dbf::Field& sum = t.FieldByName("SUM_VCH");
  double total = 0;
  for (t.First(); !t.Eof(); t.Next()) total += sum.AsFloat();
  return total;
}

void ComputeIncomeTotalsForRate(TFormNal* form, int group) {
  if (!form) return;
  form->GroupIncomeTotal = 0;
  form->GroupTaxableTotal = 0;
  form->GroupAllowanceTotal = 0;
  form->GroupComputedTax = 0;
  form->GroupRecordCount = 0;
  dbf::Table* acc = Account(form);
  if (!acc) return;
  const int rate = tax::GroupRate(group, core::State().ReportYear, acc->FieldByName("REZ").AsBoolean());
  FilterIncomeToAccount(form, group);
  dbf::Table& t = *form->DoxTable;
  if (!t.Active()) return;
  dbf::Field& dox = t.FieldByName("SUM_DOX");
  dbf::Field& skd = t.FieldByName("SUM_SKD");
  // A deduction counts up to its income, as the certificates state it.
  const std::vector<double> counted = tax::CountedAllowances(t);
  std::int32_t tax = 0;
  std::size_t row = 0;
  for (t.First(); !t.Eof(); t.Next(), ++row) {
    const double d = dox.AsFloat(), s = counted.empty() ? skd.AsFloat() : counted[row];
    form->GroupIncomeTotal += d;
    form->GroupTaxableTotal += d - s;
    form->GroupAllowanceTotal += s;
    tax = Whole(tax + tax::TaxOf(d - s, rate));
    ++form->GroupRecordCount;
  }
  form->GroupComputedTax = tax;
}

std::bitset<tax::kRateGroups> IncomeGroupsOfAccount(TFormNal* form) {
  std::bitset<tax::kRateGroups> groups;
  if (!Account(form)) return groups;
  FilterIncomeToAccount(form, -1);
  dbf::Table& t = *form->DoxTable;
  if (!t.Active()) return groups;
  dbf::Field& prz = t.FieldByName("PRZ");
  for (t.First(); !t.Eof(); t.Next()) {
    // As the group filter compares it: the stored number equal to the group.
    const double g = prz.AsFloat();
    for (int i = 0; i < tax::kRateGroups; ++i)
      if (g == i) groups.set(static_cast<std::size_t>(i));
  }
  return groups;
}

void CollectDividendTotals(TFormNal* form, int group) {
  if (!form) return;
  ClearDividendTotals(*form);
  form->DividendComputedTax = 0;
  dbf::Table* acc = Account(form);
  if (!acc) return;
  const int year = core::State().ReportYear;
  // For the main group, or for every group (-1).
  if (year < 2015 || (group >= 0 && group != core::kGroupMain)) return;
  if (Spisok_ls->SeparateDividends) return;
  const core::RateGroup& dividends = *core::RateGroupOf(core::kGroupDividends, year);
  FilterIncomeToAccount(form, dividends.group);
  dbf::Table& div = *form->DivData;
  EmptyMemory(div);
  dbf::Table& t = *form->DoxTable;
  // DivData keeps the rows as they are (the certificates limit them again); the totals count
  // a deduction up to its income.
  const std::vector<double> counted = tax::CountedAllowances(t);
  std::size_t row = 0;
  for (t.First(); !t.Eof(); t.Next(), ++row) {
    const double d = t.FieldByName("SUM_DOX").AsFloat(), stated = t.FieldByName("SUM_SKD").AsFloat();
    const double s = counted.empty() ? stated : counted[row];
    div.Append();
    div.FieldByName("SUM_DOX").SetAsFloat(d);
    div.FieldByName("DOXOD").SetAsString(t.FieldByName("DOXOD").AsString());
    div.FieldByName("SKIDKA").SetAsString(t.FieldByName("SKIDKA").AsString());
    div.FieldByName("SUM_SKD").SetAsFloat(stated);
    div.FieldByName("MES").SetAsInteger(t.FieldByName("MES").AsInteger());
    div.Post();
    form->DividendIncomeTotal += d;
    form->DividendComputedTax = Whole(form->DividendComputedTax + tax::TaxOf(d - s, dividends.rate));
    form->DividendTaxableTotal += d - s;
    form->DividendAllowanceTotal += s;
    ++form->DividendRecordCount;
  }
  auto field = [&](const char* stem) { return acc->FieldByName(tx::Format("%s%i", stem, dividends.fieldNumber)).AsFloat(); };
  // Whole roubles half up, as the certificates state the group's own stored tax.
  form->DividendWithheld = Whole(RoundHalfUp(field("PD_NAL")));
  form->DividendTransferred = Whole(RoundHalfUp(field("VZ_NAL")));
  form->DividendOverWithheld = Whole(RoundHalfUp(field("IZLNAL")));
  form->DividendNotWithheld = Whole(RoundHalfUp(field("PEREDNAL")));
}

void GroupDividendsByIncomeCode(TFormNal* form, int group) {
  if (!form) return;
  ClearDividendTotals(*form);
  if (!Account(form)) return;
  if (core::State().ReportYear < 2015 || (group >= 0 && group != core::kGroupMain)) return;
  GroupDividendRowsByIncomeCode(form);
}

void GroupDividendRowsByIncomeCode(TFormNal* form) {
  if (!form) return;
  ClearDividendTotals(*form);
  if (!Account(form)) return;
  FilterIncomeToAccount(form, core::kGroupDividends);
  dbf::Table& div = *form->DivData;
  EmptyMemory(div);
  dbf::Table& t = *form->DoxTable;
  // A code's deduction counts up to its income in each month, as the totals count it.
  const std::vector<double> counted = tax::CountedAllowances(t);
  std::size_t row = 0;
  for (t.First(); !t.Eof(); t.Next(), ++row) {
    const std::string code = t.FieldByName("DOXOD").AsString();
    if (div.Locate("DOXOD", {dbf::Value(code)})) {
      div.Edit();
    } else {
      div.Append();
      div.FieldByName("DOXOD").SetAsString(code);
    }
    div.FieldByName("SUM_DOX").SetAsFloat(div.FieldByName("SUM_DOX").AsFloat() +
                                          t.FieldByName("SUM_DOX").AsFloat());
    div.FieldByName("SUM_SKD").SetAsFloat(div.FieldByName("SUM_SKD").AsFloat() +
                                          (counted.empty() ? t.FieldByName("SUM_SKD").AsFloat() : counted[row]));
    const std::string allowance = tx::Trim(t.FieldByName("SKIDKA").AsString());
    if (!allowance.empty()) div.FieldByName("SKIDKA").SetAsString(allowance);
    div.Post();
  }
}

std::vector<tax::AllowanceCut> AllowanceCutsOfAccount(TFormNal* form, std::bitset<tax::kRateGroups> groups) {
  std::vector<tax::AllowanceCut> out;
  if (!Account(form) || !form->DoxTable->Active()) return out;
  // One pass over the person's rows finds the groups with a deduction in an income row.
  std::bitset<tax::kRateGroups> withAllowance;
  FilterIncomeToAccount(form, -1);
  dbf::Table& t = *form->DoxTable;
  dbf::Field& prz = t.FieldByName("PRZ");
  dbf::Field& allowance = t.FieldByName("SUM_SKD");
  for (t.First(); !t.Eof(); t.Next()) {
    const int g = prz.AsInteger();
    if (g >= 0 && g < tax::kRateGroups && allowance.AsFloat() > 0) withAllowance.set(static_cast<std::size_t>(g));
  }
  withAllowance &= groups;
  for (int g = 0; g < tax::kRateGroups; ++g) {
    if (!withAllowance[static_cast<std::size_t>(g)]) continue;
    FilterIncomeToAccount(form, g);
    std::vector<tax::AllowanceCut> cuts;
    tax::CountedAllowances(t, &cuts);
    for (tax::AllowanceCut& c : cuts) {
      c.group = g;
      out.push_back(std::move(c));
    }
  }
  return out;
}

int CountNoticesOfKind(TFormNal* form, int kind) {
  if (!Account(form) || !form->TableUved->Active()) return 0;
  FilterNoticesToAccount(form, kind);
  dbf::Table& t = *form->TableUved;
  int n = 0;
  for (t.First(); !t.Eof(); t.Next()) ++n;
  return n;
}

namespace tax {

bool GroupTaxBalance::Contradicts() const {
  return std::fabs(computed - (Covered() + notWithheld - overWithheld)) >= 1;
}

GroupTaxBalance RateGroupBalance(TFormNal* form, int group) {
  GroupTaxBalance b;
  dbf::Table* acc = Account(form);
  if (!acc || group < 0 || group >= kRateGroups) return b;
  const core::RateGroup& g = *core::RateGroupOf(group, core::State().ReportYear);
  const double rate = g.Rate(acc->FieldByName("REZ").AsBoolean());
  b.base = form->GroupTaxableTotal;
  if (group == core::kGroupMain) b.base -= form->StdDeductionTotal + form->PropertyDeductionTotal;
  if (b.base < 0) b.base = 0;
  b.computed = TaxOf(b.base, rate);
  auto field = [&](const char* stem) { return acc->FieldByName(tx::Format("%s%i", stem, g.fieldNumber)).AsFloat(); };
  if (const RateSideValues* side = form->SideValues(group)) {
    b.paid = side->Withheld;
    b.notWithheld = side->NotWithheld;
    b.overWithheld = side->OverWithheld;
  } else {
    b.paid = field("PD_NAL");
    b.notWithheld = field("PEREDNAL");
    b.overWithheld = field("IZLNAL");
  }
  if (g.offsetField) b.offset = acc->FieldByName(g.offsetField).AsFloat();
  if (Spisok_ls && Spisok_ls->MonthlyNdfl && rate != 13) b.computed = b.paid != 0 ? b.paid : form->GroupComputedTax;
  if (g.advance == core::AdvancePayments::First) {
    b.advance = acc->FieldByName("AVANS_PL1").AsFloat();
    if (b.advance > 0 && b.advance > b.computed - b.paid) b.advance = b.computed - b.paid;
    if (b.advance < 0) b.advance = 0;
  }
  return b;
}

}  // namespace tax

void LoadRateSideFile(TFormNal* form, int group) {
  if (!form || !form->SideValues(group)) return;
  *form->SideValues(group) = {};
  if (dbf::Table* acc = Account(form))
    *form->SideValues(group) = tax::ReadSideFile(core::State().YearDir, TnOf(*acc), group);
}

void LoadRate30SideFile(TFormNal* form) { LoadRateSideFile(form, core::kGroup30); }

void LoadRate15SideFiles(TFormNal* form) {
  LoadRateSideFile(form, core::kGroup15);
  LoadRateSideFile(form, core::kGroupDividends15);
}

namespace {

bool SaveSide(TFormNal* form, int group) {
  dbf::Table* acc = Account(form);
  if (!acc || !form->SideValues(group)) return false;
  return tax::WriteSideFile(core::State().YearDir, TnOf(*acc), group, *form->SideValues(group));
}

}  // namespace

void SaveRateSideFile(TFormNal* form, int group) { SaveSide(form, group); }
void SaveRate30SideFile(TFormNal* form) { SaveSide(form, core::kGroup30); }
void SaveRate15SideFile(TFormNal* form) { SaveSide(form, core::kGroup15); }
void SaveRate15DividendSideFile(TFormNal* form) { SaveSide(form, core::kGroupDividends15); }

void DeleteRateSideFiles(TFormNal* form) {
  if (dbf::Table* acc = Account(form)) tax::DeleteSideFiles(core::State().YearDir, TnOf(*acc));
}

bool SaveRateSideFiles(TFormNal* form) {
  dbf::Table* acc = Account(form);
  if (!acc) return false;
  DeleteRateSideFiles(form);
  bool refused = false;
  for (int group = 0; group < tax::kRateGroups; ++group) {
    // The debt counts too: a group holding only its fifth value keeps its file.
    if (!form->SideValues(group) || form->SideValues(group)->AllZero()) continue;
    if (!SaveSide(form, group)) refused = true;
  }
  if (refused) {
    vcl::MessageBox(tx::Format("Табельный номер \"%s\" не годится для имени файла: суммы налога "
                               "по ставкам 30%% и 15%% не сохранены!",
                               tx::Trim(TnOf(*acc))),
                    "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
    return false;
  }
  return true;
}
