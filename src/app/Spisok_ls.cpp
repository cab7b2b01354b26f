#include "app/Spisok_ls.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "app/Period.h"
#include "core/layouts.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "core/utils.h"
#include "ledgers/FormSpsBudg.h"
#include "platform/dbf/sharing.h"
#include "platform/os/binary.h"
#include "platform/os/files.h"
#include "platform/os/process.h"
#include "platform/report/table_dataset.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FrmStg.h"
#include "records/KadrPn.h"
#include "records/LgotStg.h"
#include "records/OrgForm.h"
#include "tax/FormNal.h"
#include "tax/FormOkat.h"

TSpisok_ls* MainWindow = nullptr;

namespace {

// Index tags of the account table, created at the first activation in this order.
struct TagDef {
  const char* name;
  const char* expression;
  bool descending;
};
constexpr std::array<TagDef, 12> kAccountTags = {{
    {"tag_TN", "TN", false},
    {"tag_sps_ls", "Ident", false},
    {"tag_fam", "FAM", false},
    {"tag_ima", "IMA", false},
    {"tag_otch", "OTCH", false},
    {"tag_otdel", "OTDEL", false},
    {"tag_insert", "Priz", true},
    {"tag_pay", "Kat_pay+FAM", false},
    {"tag_okat", "OKATO+FAM", false},
    {"tag_str_nm", "STR_NOM", false},
    {"tag_inn_nm", "inn", false},
    // The packet builders order by pack number as well.
    {"tag_pchk", "PCHK", false},
}};

const char* const kNotDeleted = "Deleted()!=true";

void AddTag(dbf::Table& t, const char* name, const char* expr, bool descending = false) {
  t.AddIndex(dbf::IndexDef{name, expr, kNotDeleted, descending});
}

// The fields the calculated totals of the account list read, for one opening of it.
struct MonthTotalFields {
  std::uint64_t stamp = 0;
  std::array<dbf::Field*, 12> sums{}, bases{};
  dbf::Field* itog1 = nullptr;
  dbf::Field* itog2 = nullptr;
};

}  // namespace

TSpisok_ls::TSpisok_ls() : AccountList("Spisok_ls", "Список лицевых счетов") {
  SetHelpTopic(10);
  AdsSpsLs = AddTable("AdsSpsLs");
  ConvTable = AddTable("ConvTable");
  ConvTable2 = AddTable("ConvTable2");
  ConvTable3 = AddTable("ConvTable3");
  ImpTable = AddTable("ImpTable");
  IndsTable = AddTable("IndsTable");
  KorrTable = AddTable("KorrTable");
  KorrTable2017 = AddTable("KorrTable2017");
  KorrDopTable = AddTable("KorrDopTable");
  SumVznData = AddMemoryTable("SumVznData", "SumVznData");
  KorrData = AddMemoryTable("KorrData", "KorrData");
  DopVznData = AddMemoryTable("DopVznData", "DopVznData");
  StgReport = AddMemoryTable("StgReport", "StgReport");
  StagGos = AddMemoryTable("StagGos", "StagGos");

  AdsSpsLs->AddCalcField(dbf::FieldDef{"itog1", dbf::FieldType::Numeric, 15, 2});
  AdsSpsLs->AddCalcField(dbf::FieldDef{"itog2", dbf::FieldType::Numeric, 15, 2});
  AdsSpsLs->BeforeOpen = [this](dbf::Table&) { AdsSpsLsBeforeOpen(); };
  AdsSpsLs->AfterOpen = [this](dbf::Table&) { AdsSpsLsAfterOpen(); };
  AdsSpsLs->AfterScroll = [this](dbf::Table&) { AdsSpsLsAfterScroll(); };
  AdsSpsLs->OnCalcFields = [this](dbf::Table&) { AdsSpsLsCalcFields(); };

  DataSource1 = Add<vcl::DataSource>("DataSource1", AdsSpsLs);
  IndsSource = Add<vcl::DataSource>("IndsSource", IndsTable);

  for (report::Report* r : {&frReport1, &frReport2}) {
    report::BindTable(*r, "IndsTable", *IndsTable);
    report::BindTable(*r, "AdsSpsLs", *AdsSpsLs);
    report::BindTable(*r, "SumVznData", *SumVznData);
    report::BindTable(*r, "KorrData", *KorrData);
    report::BindTable(*r, "DopVznData", *DopVznData);
    report::BindTable(*r, "StgReport", *StgReport);
  }

  SetBounds(0, 0, 1200, 600);
  SetKeepPlacement(true);
  BuildMenus();
  BuildToolBar();

  Panel1 = Add<vcl::Panel>("Panel1");
  Label2 = Add<vcl::Label>(Panel1, "Label2", "");
  Button1 = Add<vcl::Button>(Panel1, "Button1", "Принять");
  Panel2 = Add<vcl::Panel>("Panel2");
  Label3 = Add<vcl::Label>(Panel2, "Label3", "Сброшены данные для НДФЛ!");
  Button2 = Add<vcl::Button>(Panel2, "Button2", "Принять");
  Panel5 = Add<vcl::Panel>("Panel5");
  Label1 = Add<vcl::Label>(Panel5, "Label1", "Сброшены данные для индивидуальных форм ПФ СЗВ-СТАЖ!");
  Button5 = Add<vcl::Button>(Panel5, "Button5", "Принять");
  Panel4 = Add<vcl::Panel>("Panel4");
  Button3 = Add<vcl::Button>(Panel4, "Button3", "Принять");
  Button4 = Add<vcl::Button>(Panel4, "Button4", "Сформировать отчет");
  Label6 = Add<vcl::Label>(Panel4, "Label6", "");
  Label6->SetVisible(false);
  for (vcl::Panel* p : {Panel1, Panel2, Panel5, Panel4}) p->SetVisible(false);

  DBGridEh1 = Add<vcl::DBGrid>("DBGridEh1");
  DBGridEh1->SetDataSource(DataSource1);
  DBGridEh1->SetReadOnly(true);
  DBGridEh1->SetRowSelect(true);
  for (auto [field, title] : {std::pair{"TN", "ТН"}, {"OTDEL", "ОТДЕЛ"}, {"FAM", "ФАМИЛИЯ"},
                              {"IMA", "ИМЯ"}, {"OTCH", "ОТЧЕСТВО"}, {"POZ", "Пз."},
                              {"PCHK", "ПЧ."}, {"PRZ", "Пенс"}, {"PZ_NDFL", "НДФЛ"}})
    DBGridEh1->AddColumn(field, title);
  DBGridEh1->SetPopupMenu(PopupMenu1);
  DBGridEh1->OnGetCellParams = [this](const vcl::GridRow& r, const vcl::GridColumn& c,
                                      vcl::CellParams& p) { DBGridEh1GetCellParams(r, c, p); };
  DBGridEh1->OnDblClick = [this] { DBGridEh1DblClick(); };
  DBGridEh1->OnMouseDown = [this](vcl::MouseButton b, vcl::ShiftState s) { DBGridEh1MouseDown(b, s); };
  DBGridEh1->OnKeyDown = [this](vcl::Word& k, vcl::ShiftState s) { DBGridEh1KeyDown(k, s); };
  DBGridEh1->OnTitleClick = [this](vcl::GridColumn& c) { DBGridEh1TitleClick(c); };

  Panel3 = Add<vcl::Panel>("Panel3");
  Label5 = Add<vcl::Label>(Panel3, "Label5", "");
  Label4 = Add<vcl::Label>(Panel3, "Label4", "");
  StatusBar1 = Add<vcl::StatusBar>("StatusBar1");
  StatusBar1->AddPanel(300);
  StatusBar1->AddPanel();

  Button1->OnClick = [this] { Button1Click(); };
  Button2->OnClick = [this] { Button2Click(); };
  Button3->OnClick = [this] { Button3Click(); };
  Button4->OnClick = [this] { Button4Click(); };
  Button5->OnClick = [this] { Button5Click(); };

  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
  OnActivate = [this] { FormActivate(); };
  OnClose = [this](vcl::CloseAction& a) { FormClose(a); };

  // A command put back leaves the selection's count as it was, and the status bar counts
  // the accounts the table holds then. The file it was writing is thrown away with it: left
  // open, its hidden part would lie in the output folder (and keep that folder) until the
  // next file.
  vcl::App().SetCommandHooks({[this] { selectedAtCommand_.push_back(SelectedCount); },
                              [this](const dbf::TakenBack* back) {
                                if (selectedAtCommand_.empty()) return;
                                const int saved = selectedAtCommand_.back();
                                selectedAtCommand_.pop_back();
                                if (!back) return;
                                if (selectedAtCommand_.empty()) OutputFile.discard();
                                if (back->whole) SelectedCount = saved;
                                if (AdsSpsLs && StatusBar1) ShowAccountCount();
                              }});
}

TSpisok_ls::~TSpisok_ls() { vcl::App().SetCommandHooks({}); }

void TSpisok_ls::FormCreate() {
  auto& st = core::State();
  OldServiceMode = 0;
  // An account table of an older layout is converted before the table is opened. Its
  // header alone tells the layout.
  RecoverAccountListConversion(st.YearDir);
  core::PointAt(*ConvTable, st.YearDir, "SPS_LS.dbf");
  PackNumber = 1;
  const auto defs = dbf::Table::ReadFieldDefs(ConvTable->FilePath());
  int fields = static_cast<int>(defs.size());
  if (defs.size() < core::TodaysFieldCount("sps_ls.dbf")) {
    // Only a layout the program once wrote is converted; a damaged table is refused as it is.
    core::CheckTableLayout(ConvTable->FilePath(), defs);
    ConvertAccountList(fields);
  }

  StatusBar1->SetPanelText(0, tx::Format("Текущий период : %i  г.", st.ReportYear));
  vcl::Font f = StatusBar1->GetFont();
  f.color = vcl::clRed;
  f.size = 10;
  StatusBar1->SetFont(f);

  SelectedCount = 0;
  std::filesystem::path sost = st.YearDir / "sps_sost.amb";
  if (os::FileExists(os::ResolveName(st.YearDir, "sps_sost.amb"))) {
    std::string bytes = os::ReadFile(os::ResolveName(st.YearDir, "sps_sost.amb"));
    if (bytes.size() >= 4) SelectedCount = os::LoadInt32(bytes.data());
  }

  ApplyYearRules(st.ReportYear);

  if (st.ReportYear >= 2010) core::OpenYearTable(*KorrTable, "sps_kr.dbf");
  core::OpenYearTable(*KorrTable2017, "SPS_kor.DBF");
  core::OpenYearTable(*KorrDopTable, "SPS_ko_dp.DBF");

  st.IniPath = st.ProgramDir / "Tolmarix.ini";
  vcl::App().SetPlacementFile(st.IniPath);
}

void TSpisok_ls::FormShow() { DetectWindowsVersion(); }

void TSpisok_ls::DetectWindowsVersion() {
  // Neither the Windows font list nor its version exist here: the modern-font switch, which
  // depends on both, stays off.
  SegoeUiInstalled = 0;
  WindowsVersionIndex = 0;
}

void TSpisok_ls::FormActivate() {
  if (activated_) return;
  activated_ = true;
  PayFilterGroup = 3;
  // The tags live in this program's memory, so making them needs no exclusive open: another
  // program working on the year keeps it. The carry-over alone needs the table to itself.
  // They are declared on the closed tables: tags of the account list for the whole run, made
  // again at every opening (a tag added to an open table would go when it closes).
  const bool carryOver = core::State().CarryOverPending == 1;
  AdsSpsLs->Close();
  for (const TagDef& t : kAccountTags) AddTag(*AdsSpsLs, t.name, t.expression, t.descending);
  AdsSpsLs->SetExclusive(carryOver);
  AdsSpsLs->Open();
  if (carryOver) {
    // Carried over in AfterOpen: the other programs may have the table again.
    AdsSpsLs->Close();
    AdsSpsLs->SetExclusive(false);
    AdsSpsLs->Open();
  }
  AdsSpsLs->SetIndexName("tag_sps_ls");

  for (auto [table, tag] : {std::pair{KorrTable2017, "tg_kr_sum"}, {KorrDopTable, "tg_kr_dp"}}) {
    table->Close();
    AddTag(*table, tag, "STR(MONTH)");
    table->Open();
    table->SetIndexName(tag);
  }
  RecountSelection();
  ShowAccountCount();
}

void TSpisok_ls::AdsSpsLsBeforeOpen() {
  AdsSpsLs->SetDatabaseName(core::State().YearDir);
  AdsSpsLs->SetTableName("sps_ls.dbf");
}

void TSpisok_ls::AdsSpsLsAfterOpen() {
  auto& st = core::State();
  if (st.CarryOverPending != 1) return;
  AdsSpsLs->First();
  vcl::Splash splash("Подождите!Идет перенос Лицевых счетов!");
  // The accounts walked, the dismissed ones dropped included, of all of them.
  const std::int64_t total = AdsSpsLs->ViewCount();
  std::int64_t walked = 0;
  while (!AdsSpsLs->Eof()) {
    ++walked;
    vcl::ShowProgress(walked, walked <= total ? total : 0);
    tx::Date dismissed = AdsSpsLs->FieldByName("DATE_UVOL").AsDate();
    if (!dismissed.IsEmpty() && dismissed.Year() < st.ReportYear) {
      AdsSpsLs->Delete();  // moves on to the next row
      continue;
    }
    AdsSpsLs->Edit();
    for (const char* f : {"COUNT_STG", "POZ", "PCHK", "SX_D", "SX_M", "BL_M"}) AdsSpsLs->FieldByName(f).SetAsInteger(0);
    // From 2017 the field holds the kind of state or municipal service, the person's own and
    // not a count of the year: it stays.
    if (st.ReportYear - 1 < 2017) AdsSpsLs->FieldByName("BL_D").SetAsInteger(0);
    for (int m = 1; m <= 12; ++m) {
      AdsSpsLs->FieldByName("SUMMA" + std::to_string(m)).SetAsFloat(0.0);
      AdsSpsLs->FieldByName("SUM_B" + std::to_string(m)).SetAsFloat(0.0);
    }
    AdsSpsLs->Next();
  }
  if (AdsSpsLs->State() != dbf::TableState::Browse) AdsSpsLs->Post();
  st.CarryOverPending = 0;
  // The carried-over rows are on disk before the mark goes, and stay whatever the rest of
  // the opening does.
  dbf::KeepCommandWrites();
  EndCarryOver(st.YearDir);
}

void TSpisok_ls::AdsSpsLsAfterScroll() {
  if (OldServiceMode == 1 && OrgForm) OrgForm->FilterOldServiceTables();
  FilterServiceToAccount(0);
}

void TSpisok_ls::AdsSpsLsCalcFields() {
  // Runs for every row read: the fields are looked up once per opening of the table.
  static MonthTotalFields f;
  if (f.stamp != AdsSpsLs->FieldsStamp()) {
    for (int m = 1; m <= 12; ++m) {
      f.sums[m - 1] = &AdsSpsLs->FieldByName("SUMMA" + std::to_string(m));
      f.bases[m - 1] = &AdsSpsLs->FieldByName("SUM_B" + std::to_string(m));
    }
    f.itog1 = &AdsSpsLs->FieldByName("itog1");
    f.itog2 = &AdsSpsLs->FieldByName("itog2");
    f.stamp = AdsSpsLs->FieldsStamp();
  }
  double s1 = 0, s2 = 0;
  for (int m = 0; m < 12; ++m) {
    s1 += f.sums[m]->AsFloat();
    s2 += f.bases[m]->AsFloat();
  }
  f.itog1->SetAsFloat(s1);
  f.itog2->SetAsFloat(s2);
}

void TSpisok_ls::FormClose(vcl::CloseAction& action) {
  auto& st = core::State();
  std::string count(4, '\0');
  os::StoreInt32(count.data(), SelectedCount);
  os::WriteFile(os::ResolveName(st.YearDir, "sps_sost.amb"), count);

  if (FrmStg) core::PackTable(*FrmStg->AdsStag);
  if (LgotStg) core::PackTable(*LgotStg->LgotTable);
  if (FormNal) {
    core::PackTable(*FormNal->DoxTable);
    core::PackTable(*FormNal->VchTable);
  }
  if (FormOkat) core::PackTable(*FormOkat->OkatTable);
  if (st.ReportYear > 2014 && FormNal) core::PackTable(*FormNal->TableUved);
  if (st.ReportYear > 2022 && FormSpsBudg) {
    core::PackTable(*FormSpsBudg->Budg);
    core::PackTable(*FormSpsBudg->SumBud);
    core::PackTable(*FormSpsBudg->ChsBud);
  }
  PackAccountTable();
  if (Period) Period->Close();
}

void TSpisok_ls::PackAccountTable() { core::PackTable(*AdsSpsLs); }

std::vector<dbf::Table*> TSpisok_ls::TablesFollowingAccount() {
  return {FrmStg ? FrmStg->AdsStag : nullptr, LgotStg ? LgotStg->LgotTable : nullptr};
}

void TSpisok_ls::EditAccountInCard() {
  if (!KadrPn) return;
  if (KadrPn->ShowModal() == vcl::mrOk) {
    if (AdsSpsLs->State() == dbf::TableState::Insert) {
      // Another program on the year may have added an account while the card was open: the
      // new one takes the next Ident after the rows as they are now, under the write lock,
      // and above any row a deleted account left in another table.
      dbf::WriteLock lock(*AdsSpsLs);
      AdsSpsLs->FieldByName("IDENT").SetAsFloat(Round2(core::LargestIdentInUse(*AdsSpsLs) + 0.01));
      AdsSpsLs->Post();
    }
    if (AdsSpsLs->State() != dbf::TableState::Browse) {
      const std::string surname = tx::Trim(AdsSpsLs->FieldByName("FAM").AsString());
      if (!AdsSpsLs->Post()) {
        vcl::MessageBox(tx::Format("Пока была открыта карточка, лицевой счет %s удален другой программой. "
                                   "Изменения карточки не записаны.",
                                   surname),
                        "Ошибка", vcl::MB_OK);
        FollowDeletedAccount();
      }
    }
  } else if (AdsSpsLs->State() != dbf::TableState::Browse) {
    AdsSpsLs->Cancel();
  }
}

// --- grid ---------------------------------------------------------------------------------

void TSpisok_ls::DBGridEh1GetCellParams(const vcl::GridRow& row, const vcl::GridColumn&,
                                        vcl::CellParams& params) {
  if (row.AsBoolean("PRIZ")) {
    params.bold = true;
    if (!BoldSelectionOnly) params.background = vcl::RGB(128, 128, 128);
  }
}

void TSpisok_ls::DBGridEh1DblClick() {
  if (DblClickSelects == 1) ToggleSelection();
}

void TSpisok_ls::DBGridEh1MouseDown(vcl::MouseButton, vcl::ShiftState shift) {
  if (shift & vcl::ssCtrl) ToggleSelection();
}

void TSpisok_ls::DBGridEh1KeyDown(vcl::Word& key, vcl::ShiftState shift) {
  if (key == vcl::VK_INSERT) {
    ToggleSelection();
    AdsSpsLs->Next();
    key = 0;
  } else if (key == vcl::VK_ADD || key == vcl::VK_SUBTRACT) {
    SelectionArgument = key == vcl::VK_ADD ? "" : "-1";
    ForEachSelectedAccount(nullptr, [this] { return SelectByCriterion(); }, 1, 0);
    SelectedCount = key == vcl::VK_ADD ? static_cast<int>(AdsSpsLs->RecordCount()) : 0;
    ShowAccountCount();
    key = 0;
  }
}

void TSpisok_ls::DBGridEh1TitleClick(vcl::GridColumn& column) {
  // The first five columns sort by their field's tag.
  for (const char* f : {"TN", "OTDEL", "FAM", "IMA", "OTCH"})
    if (tx::EqualsNoCase(column.fieldName, f)) {
      AdsSpsLs->SetIndexName(std::string("tag_") + f);
      return;
    }
}
