// Opening a year of 20 000 accounts: the main window opens sps_ls.dbf, builds its index
// tags, counts the selection and shows the first page of the grid.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/Forms.h"
#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "app/core/layouts.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"
#include "platform/vcl/headless.h"

namespace {

namespace fs = std::filesystem;

fs::path MakeProgramFolder(int accounts) {
  fs::path dir = fs::temp_directory_path() / tx::Format("tolmarix-bench-open-%i", accounts);
  fs::remove_all(dir);
  core::WriteTemplates(dir);
  fs::create_directories(dir / "2024");
  const auto& layout = core::LayoutOf("sps_ls.dbf");
  dbf::Table::CreateFile(dir / "2024" / "sps_ls.dbf", layout.fields);
  dbf::Table t("fixture");
  t.SetDatabaseName(dir / "2024");
  t.SetTableName("sps_ls.dbf");
  t.Open();
  const char* names[] = {"ИВАНОВ", "ПЕТРОВ", "СИДОРОВА", "КУЗНЕЦОВ", "СМИРНОВА", "ЁЛКИН"};
  for (int i = 1; i <= accounts; ++i) {
    t.Append();
    t.FieldByName("FAM").SetAsString(tx::Format("%s%05d", names[i % 6], (i * 7919) % accounts));
    t.FieldByName("IMA").SetAsString("ИМЯ");
    t.FieldByName("TN").SetAsString(tx::Format("%7i", i));
    t.FieldByName("IDENT").SetAsFloat(i * 0.01);
    t.FieldByName("STR_NOM").SetAsString(tx::Format("%03d-%03d-%03d %02d", i % 1000, i % 997, i % 991, i % 97));
    t.FieldByName("KAT_PAY").SetAsString("НР");
    t.FieldByName("PRIZ").SetAsBoolean(i % 10 == 0);
    t.Post();
  }
  t.Close();
  return dir;
}

void BM_OpenYearOf20000Accounts(benchmark::State& state) {
  fs::path saved = fs::current_path();
  fs::path dir = MakeProgramFolder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    fs::current_path(dir);
    vcl::App().UseHeadless();
    CreateStartForms();
    vcl::App().Run();
    Period->ComboBox1->SetText("2024");
    Period->Button1->UserClick();
    std::string page;
    for (int r = 0; r < 20; ++r) page += Spisok_ls->DBGridEh1->CellText(r, 2);
    benchmark::DoNotOptimize(page);
    state.PauseTiming();
    vcl::App().DestroyForms();
    state.ResumeTiming();
  }
  fs::current_path(saved);
  fs::remove_all(dir);
}
BENCHMARK(BM_OpenYearOf20000Accounts)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
