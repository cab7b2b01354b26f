#include "records/Otdel.h"

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/layouts.h"
#include "core/tables.h"
#include "core/upgrade.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"

TOtdel* Otdel = nullptr;

namespace fs = std::filesystem;

TOtdel::TOtdel() : AppForm("Otdel", "Список отделов") {
  Adsotdel = AddTable("Adsotdel");
  AdsDocs = AddTable("AdsDocs");
  AdsForm = AddTable("AdsForm");
  CntrTable = AddTable("CntrTable");
  ProfTable = AddTable("ProfTable");
  TerTable = AddTable("TerTable");
  WorkTable = AddTable("WorkTable");
  StgTable = AddTable("StgTable");
  DpStgTable = AddTable("DpStgTable");
  VslTable = AddTable("VslTable");
  AdsPlat = AddTable("AdsPlat");

  OtdSource1 = Add<vcl::DataSource>("OtdSource1", Adsotdel);
  OtdSource1->SetAutoEdit(false);  // departments are typed only right after "Добавить"
  DocsSource = Add<vcl::DataSource>("DocsSource", AdsDocs);
  FormSource = Add<vcl::DataSource>("FormSource", AdsForm);
  CntrSource = Add<vcl::DataSource>("CntrSource", CntrTable);
  ProfSource = Add<vcl::DataSource>("ProfSource", ProfTable);
  TerSource = Add<vcl::DataSource>("TerSource", TerTable);
  WorkSource = Add<vcl::DataSource>("WorkSource", WorkTable);
  StgSource = Add<vcl::DataSource>("StgSource", StgTable);
  DpStgSource = Add<vcl::DataSource>("DpStgSource", DpStgTable);
  VslSource = Add<vcl::DataSource>("VslSource", VslTable);
  PlatSource = Add<vcl::DataSource>("PlatSource", AdsPlat);

  MainMenu1 = Add<vcl::MainMenu>("MainMenu1");
  N1 = MainMenu1->Add("N1", "Добавить");
  N2 = MainMenu1->Add("N2", "Удалить");
  N3 = MainMenu1->Add("N3", "Импорт");
  N4 = MainMenu1->Add("N4", "Выход");
  OtdelMenu = Add<vcl::PopupMenu>("OtdelMenu");
  N5 = OtdelMenu->Add("N5", "Добавить");
  N6 = OtdelMenu->Add("N6", "Удалить");
  N1->OnClick = N5->OnClick = [this] { N1Click(); };
  N2->OnClick = N6->OnClick = [this] { N2Click(); };
  N3->OnClick = [this] { N3Click(); };
  N4->OnClick = [this] { N4Click(); };

  Gridotdels = Add<vcl::DBGrid>("Gridotdels");
  Gridotdels->SetDataSource(OtdSource1);
  Gridotdels->AddColumn("NOMER", "Номер", 80);
  Gridotdels->AddColumn("NAME", "Название", 400);
  Gridotdels->SetPopupMenu(OtdelMenu);
  Gridotdels->OnAddRow = [this] { N1Click(); };  // Insert, and Down on the last row
  Gridotdels->SetAlign(vcl::Align::Client);
  Gridotdels->SetVisible(false);

  GridPlat = Add<vcl::DBGrid>("GridPlat");
  GridPlat->SetDataSource(PlatSource);
  for (auto [field, title] :
       {std::pair{"KOD", "Код"}, {"NAME", "Название"}, {"PROC2", "Проц2"},
        {"PRC1", "<100000|Проц.накоп."}, {"PROC1", "<100000|Проц.стрх."},
        {"BS2", "100000-300000|Сумма страх."}, {"PROC12", "100000-300000|Проц.страх."},
        {"B2", "100000-300000|Сумма накоп."}, {"PRC12", "100000-300000|Проц.накоп."},
        {"BS3", "300000-600000|Сумма страх."}, {"PROC13", "300000-600000|Проц.страх."},
        {"B3", "300000-600000|Сумма накоп."}, {"PRC13", "300000-600000|Проц. накоп."},
        {"BS4", ">600000|Сумма страх."}, {"PROC14", ">600000|Проц.страх."},
        {"B4", ">600000|Сумма накоп."}, {"PRC14", ">600000|Проц.накоп."}})
    GridPlat->AddColumn(field, title);
  GridPlat->SetAllowInsert(true);
  GridPlat->SetAllowDelete(true);
  GridPlat->SetAlign(vcl::Align::Client);
  GridPlat->SetVisible(false);

  SetBounds(0, 0, 700, 450);

  AdsPlat->BeforeOpen = [this](dbf::Table&) { AdsPlatBeforeOpen(); };
  AdsPlat->AfterInsert = [this](dbf::Table&) { AdsPlatAfterInsert(); };
  AdsPlat->OnFieldChange = [this](dbf::Table&, dbf::Field& f) { AdsPlatFieldChange(f); };

  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
  OnClose = [this](vcl::CloseAction& a) { FormClose(a); };
}

void TOtdel::FormCreate() {
  auto& st = core::State();
  for (auto [table, file] : {std::pair{AdsDocs, "DOCS.dbf"}, {AdsForm, "Form.dbf"},
                             {CntrTable, "State.dbf"}, {ProfTable, "PROF.dbf"}}) {
    core::PointAt(*table, st.SprDir, file);
    table->Open();
  }
  for (auto [table, file] : {std::pair{TerTable, "TERRIT.dbf"}, {WorkTable, "WORKS.dbf"},
                             {StgTable, "STAG.dbf"}, {DpStgTable, "DOP_ST.dbf"},
                             {VslTable, "WSLG.dbf"}}) {
    core::PointAt(*table, records::YearCodeListFolder(st.ProgramDir, st.ReportYear, file), file);
    table->Open();
  }
  // The year opening then opens the year's payer categories and the departments.
  AdsPlat->Open();
  core::PointAt(*Adsotdel, st.SprDir, "OTDEL.dbf");
  Adsotdel->Open();
}

void TOtdel::FormShow() {
  bool departments = Gridotdels->Visible();
  N1->SetVisible(departments);
  N2->SetVisible(departments);
  N3->SetVisible(departments);
  if (Spisok_ls) Spisok_ls->ApplyModernFont(this);
}

void TOtdel::FormClose(vcl::CloseAction&) {
  // A department row begun and left untouched is dropped, a typed one is kept.
  if (Adsotdel->Active() && Adsotdel->State() != dbf::TableState::Browse) {
    if (Adsotdel->Modified())
      Adsotdel->Post();
    else
      Adsotdel->Cancel();
  }
}

void TOtdel::AdsPlatBeforeOpen() {
  auto& st = core::State();
  if (!os::FileExists(os::ResolveName(st.YearDir, "pay.dbf")))
    records::RebuildPayTable(st.ProgramDir, st.YearDir, st.ReportYear);
  // An older layout keeps its rows in the current one.
  records::UpgradePayTable(st.ProgramDir, st.YearDir);
  AdsPlat->SetDatabaseName(st.YearDir);
  AdsPlat->SetTableName("PAY.dbf");
  if (st.ReportYear <= 2016) {
    AdsPlat->SetFilter("Pr==\"0\"");
    AdsPlat->SetFiltered(true);
  }
}

void TOtdel::AdsPlatAfterInsert() {
  int group = Spisok_ls ? Spisok_ls->PayFilterGroup : 3;
  AdsPlat->FieldByName("PR").SetAsString(tx::Format("%1i", group));
}

void TOtdel::AdsPlatFieldChange(dbf::Field& field) {
  records::RecalcPaySum(*AdsPlat, field.Name(), core::State().ReportYear);
}

void TOtdel::N1Click() {
  if (!Adsotdel->Active()) return;
  Adsotdel->Append();
  Gridotdels->SetFocus();
}

void TOtdel::N2Click() { core::DeleteCurrentRow(*Adsotdel); }

void TOtdel::N3Click() { ImportDepartments(); }

void TOtdel::N4Click() { Close(); }

void TOtdel::ImportDepartments() {
  auto& st = core::State();
  fs::path file = os::ResolveName(st.ProgramDir, "cp_otd.dbf");
  if (!os::FileExists(file)) {
    vcl::MessageBox(
        "Данные из программы Тескарон отсутствуют,запустите Tolmarix из программы Тескарон!",
        "Подтверждение", vcl::MB_OK);
    return;
  }
  dbf::Table local("ImpTable");
  dbf::Table& imp = Spisok_ls ? *Spisok_ls->ImpTable : local;
  core::PointAt(imp, st.ProgramDir, "cp_otd.dbf");
  imp.SetIndexName("");
  imp.SetFilter("");
  imp.SetFiltered(false);
  // The payroll program's list is taken whole or not at all.
  if (const std::string fault = core::OpenWholeTable(imp); !fault.empty()) {
    vcl::MessageBox("Файл " + file.string() + " поврежден: " + fault +
                        ". Отделы не приняты, файл оставлен как был. Повторите выгрузку из программы Тескарон!",
                    "Предупреждение", vcl::MB_OK);
    return;
  }
  try {
    if (Adsotdel->State() != dbf::TableState::Browse) Adsotdel->Post();
    for (imp.First(); !imp.Eof(); imp.Next()) {
      std::string kod = imp.FieldByName("KOD").AsString();
      if (Adsotdel->Locate("NOMER", {kod})) continue;
      Adsotdel->Append();
      Adsotdel->FieldByName("NOMER").SetAsString(kod);
      Adsotdel->FieldByName("NAME").SetAsString(imp.FieldByName("NAME").AsString());
      Adsotdel->Post();
    }
  } catch (...) {
    imp.Close();
    throw;
  }
  imp.Close();
}

std::string FindDepartmentName(std::string_view number) {
  std::string wanted = tx::Trim(number);
  if (wanted.empty() || !Otdel || !Otdel->Adsotdel->Active()) return "";
  dbf::Table& t = *Otdel->Adsotdel;
  for (t.First(); !t.Eof(); t.Next()) {
    if (tx::Trim(t.FieldByName("NOMER").AsString()) == wanted) return t.FieldByName("NAME").AsString();
  }
  return "";
}

namespace records {

fs::path YearCodeListFolder(const fs::path& programDir, int year, const std::string& fileName) {
  fs::path yearSpr = os::Join(programDir, "spr\\" + std::to_string(year));
  if (os::FolderExists(yearSpr) && os::FileExists(os::ResolveName(yearSpr, tx::Trim(fileName))))
    return yearSpr;
  return os::Join(programDir, "spr");
}

void RebuildPayTable(const fs::path& programDir, const fs::path& yearDir, int year) {
  fs::path target = os::ResolveName(yearDir, "pay.dbf");
  fs::path yearSpr = os::Join(programDir, "spr\\" + std::to_string(year));
  fs::path yearCopy = os::ResolveName(yearSpr, "pay.dbf");
  if (os::FolderExists(yearSpr) && os::FileExists(yearCopy)) {
    core::CopyTableFile(yearCopy, target);  // a damaged list is refused by its own name, not copied
    return;
  }
  // The general list is opened first: one refused as damaged leaves no empty copy behind,
  // which the next opening would take for the year's list.
  dbf::Table general("ConvTable2");
  core::PointAt(general, os::Join(programDir, "spr"), "PAY.DBF");
  general.Open();
  core::CopyTableFile(os::ResolveName(programDir, "pay.dbf"), target);
  dbf::Table out("ConvTable");
  core::PointAt(out, yearDir, "pay.dbf");
  out.Open();
  for (general.First(); !general.Eof(); general.Next()) {
    out.Append();
    for (const char* f : {"KOD", "NAME"})
      out.FieldByName(f).SetAsString(general.FieldByName(f).AsString());
    for (const char* f : {"PROC1", "PROC2", "PROC12", "PROC13", "PROC14", "BS2", "BS3", "BS4"})
      out.FieldByName(f).SetAsFloat(general.FieldByName(f).AsFloat());
    out.FieldByName("PR").SetAsString("0");
    out.Post();
  }
  out.Close();
  general.Close();
}

bool UpgradePayTable(const fs::path& programDir, const fs::path& yearDir) {
  fs::path file = os::ResolveName(yearDir, "pay.dbf");
  if (!os::FileExists(file)) return false;
  const auto defs = dbf::Table::ReadFieldDefs(file);
  if (!core::LooksOlder("pay.dbf", defs)) return false;
  // Only a layout the program once wrote is converted; a damaged table is refused untouched.
  core::CheckTableLayout(file, defs);
  const core::OlderLayout* older = core::FindOlderLayout("pay.dbf", defs);
  if (!older) return false;
  dbf::Table from("ConvTable"), to("ConvTable2");
  core::UpgradeTable(file, *older, programDir, yearDir, from, to);
  return true;
}

void RecalcPaySum(dbf::Table& pay, std::string_view field, int reportYear) {
  const bool early = reportYear <= 2004;
  const double t1 = early ? 100000.0 : 280000.0;
  auto v = [&](const char* f) { return pay.FieldByName(f).AsFloat(); };
  auto set = [&](const char* f, double x) { pay.FieldByName(f).SetAsFloat(x); };
  if (tx::EqualsNoCase(field, "PROC1")) {
    set("BS2", v("PROC1") * t1 * 0.01);
  } else if (tx::EqualsNoCase(field, "PRC1")) {
    set("B2", v("PRC1") * t1 * 0.01);
  } else if (tx::EqualsNoCase(field, "PROC12")) {
    if (early)
      set("BS3", v("BS2") + v("PROC12") * 200000.0 * 0.01);
    else
      set("BS4", v("BS2") + v("PROC12") * 320000.0 * 0.01);
  } else if (tx::EqualsNoCase(field, "PRC12")) {
    if (early)
      set("B3", v("B2") + v("PRC12") * 200000.0 * 0.01);
    else
      set("B4", v("B2") + v("PRC12") * 320000.0 * 0.01);
  } else if (tx::EqualsNoCase(field, "PROC13")) {
    set("BS4", v("BS3") + v("PROC13") * 300000.0 * 0.01);
  } else if (tx::EqualsNoCase(field, "PRC13")) {
    set("B4", v("B3") + v("PRC13") * 300000.0 * 0.01);
  }
}

}  // namespace records
