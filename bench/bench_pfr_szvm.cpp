// СЗВ-М for 50 000 selected accounts: the document alone (the walk in surname order, the
// lines, the print rows), and the whole menu command (dialog answered, file, print table,
// print form prepared and kept, archive copy and account list).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "app/Forms.h"
#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "app/core/layouts.h"
#include "pfr/Szvm.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"
#include "platform/vcl/headless.h"

namespace {

namespace fs = std::filesystem;

constexpr int kYear = 2021;

fs::path MakeProgramFolder(int accounts) {
  fs::path dir = fs::temp_directory_path() / tx::Format("tolmarix-bench-szvm-%i", accounts);
  fs::remove_all(dir);
  core::WriteTemplates(dir);
  fs::copy_file(fs::path(__FILE__).parent_path().parent_path() / "install/report/szv_m.frf",
                dir / "report/szv_m.frf");
  fs::create_directories(dir / "out");

  auto write = [](const fs::path& folder, const char* file, const std::function<void(dbf::Table&)>& fill) {
    const auto& layout = core::LayoutOf(file);
    fs::create_directories(folder);
    dbf::Table::CreateFile(folder / file, layout.fields, layout.codePage);
    dbf::Table t("fixture");
    t.SetDatabaseName(folder);
    t.SetTableName(file);
    t.SetCodePage(layout.codePage);
    t.Open();
    fill(t);
    t.Close();
  };
  write(dir / "spr", "TUNING.DBF", [](dbf::Table& t) {
    t.Append();
    t.FieldByName("NAME").SetAsString("ООО Ромашка");
    t.FieldByName("REGION").SetAsString("087");
    t.FieldByName("RAION").SetAsString("001");
    t.FieldByName("NOMER").SetAsString("012345");
    t.FieldByName("INN").SetAsString("7701234567");
    t.FieldByName("KPP").SetAsString("770101001");
    t.Post();
  });
  write(dir / std::to_string(kYear), "sps_ls.dbf", [accounts](dbf::Table& t) {
    const char* names[] = {"ИВАНОВ", "ПЕТРОВ", "СИДОРОВА", "КУЗНЕЦОВ", "СМИРНОВА", "ЁЛКИН"};
    for (int i = 1; i <= accounts; ++i) {
      t.Append();
      t.FieldByName("FAM").SetAsString(tx::Format("%s%05d", names[i % 6], (i * 7919) % accounts));
      t.FieldByName("IMA").SetAsString("ИМЯ");
      t.FieldByName("OTCH").SetAsString(i % 5 ? "ОТЧЕСТВО" : "");
      t.FieldByName("TN").SetAsString(tx::Format("%7i", i));
      t.FieldByName("IDENT").SetAsFloat(i * 0.01);
      t.FieldByName("STR_NOM").SetAsString(
          tx::Format("%03d-%03d-%03d %02d", i % 1000, i % 997, i % 991, i % 97));
      t.FieldByName("INN").SetAsString(i % 2 ? tx::Format("77%010d", i) : "");
      t.FieldByName("PRIZ").SetAsBoolean(true);
      t.Post();
    }
  });
  return dir;
}

void OpenYear(const fs::path& dir) {
  fs::current_path(dir);
  vcl::App().UseHeadless();
  CreateStartForms();
  vcl::App().Run();
  Period->ComboBox1->SetText(std::to_string(kYear));
  Period->Button1->UserClick();
}

void BM_SzvmDocument(benchmark::State& state) {
  fs::path saved = fs::current_path();
  fs::path dir = MakeProgramFolder(static_cast<int>(state.range(0)));
  OpenYear(dir);
  dbf::Table& accounts = *Spisok_ls->AdsSpsLs;
  accounts.SetIndexName("tag_fam");
  dbf::Table print("print");
  print.SetInMemory(core::LayoutOf("szv_m.DBF").fields);
  pfr::SzvmRequest request;
  request.month = 3;
  request.year = kYear;
  request.documentDate = *tx::Date::FromYmd(kYear, 4, 5);
  const pfr::EnterpriseCard card = pfr::ReadEnterpriseCard();
  for (auto _ : state) {
    print.Close();
    print.Open();
    std::ofstream out(dir / "out/bench.xml", std::ios::binary | std::ios::trunc);
    int counter = 1;
    int n = pfr::WriteSzvmDocument(out, accounts, &print, request, card, pfr::NewFileGuid(),
                                   pfr::ClockNow(), pfr::kDefaultNamespaceBase, "12.16.8.2", counter);
    benchmark::DoNotOptimize(n);
  }
  vcl::App().DestroyForms();
  fs::current_path(saved);
  fs::remove_all(dir);
}
BENCHMARK(BM_SzvmDocument)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SzvmCommand(benchmark::State& state) {
  fs::path saved = fs::current_path();
  fs::path dir = MakeProgramFolder(static_cast<int>(state.range(0)));
  OpenYear(dir);
  for (auto _ : state) {
    vcl::App().Headless()->QueueDialog(
        "FormSpkMonth", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "2"},
                                                {"DirectoryEdit1.Text", (dir / "out").string()},
                                                {"CheckBox1.Checked", "True"}}));
    Spisok_ls->N120Click();
  }
  vcl::App().DestroyForms();
  fs::current_path(saved);
  fs::remove_all(dir);
}
BENCHMARK(BM_SzvmCommand)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
