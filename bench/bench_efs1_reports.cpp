// ЕФС-1 for 20 000 selected accounts, each run the whole menu command with its dialog
// answered: subsection 1.2 (check pass against the year's payments, two merged periods per
// person, print form and archive) and subsection 1.3 (two pay records per person with their
// payments and special hours, print form and archive). Both walk the accounts with a
// per-account filter on the service or budget table, so they must stay near-linear.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>

#include "app/Forms.h"
#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "app/core/layouts.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"
#include "platform/vcl/headless.h"

namespace {

namespace fs = std::filesystem;

constexpr int kYear = 2024;

void Write(const fs::path& folder, const char* file, const std::function<void(dbf::Table&)>& fill) {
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
}

tx::Date Day(int m, int d) { return *tx::Date::FromYmd(kYear, m, d); }

fs::path MakeProgramFolder(int accounts) {
  fs::path dir = fs::temp_directory_path() / tx::Format("tolmarix-bench-efs1-%i", accounts);
  fs::remove_all(dir);
  core::WriteTemplates(dir);
  for (const char* f : {"stg_err.frf", "stg2024.frf", "odv23.frf", "efs131.frf"})
    fs::copy_file(fs::path(__FILE__).parent_path().parent_path() / "install/report" / f, dir / "report" / f);
  fs::create_directories(dir / "out");
  const fs::path year = dir / std::to_string(kYear);
  Write(dir / "spr", "TUNING.DBF", [](dbf::Table& t) {
    t.Append();
    t.FieldByName("NAME").SetAsString("ГБУ Школа");
    t.FieldByName("REGION").SetAsString("087");
    t.FieldByName("RAION").SetAsString("001");
    t.FieldByName("NOMER").SetAsString("012345");
    t.FieldByName("INN").SetAsString("7701234567");
    t.FieldByName("KPP").SetAsString("770101001");
    t.Post();
  });
  Write(year, "sps_ls.dbf", [accounts](dbf::Table& t) {
    const char* names[] = {"ИВАНОВ", "ПЕТРОВ", "СИДОРОВА", "КУЗНЕЦОВ", "СМИРНОВА", "ЁЛКИН"};
    for (int i = 1; i <= accounts; ++i) {
      t.Append();
      t.FieldByName("FAM").SetAsString(tx::Format("%s%05d", names[i % 6], (i * 7919) % accounts));
      t.FieldByName("IMA").SetAsString("ИМЯ");
      t.FieldByName("OTCH").SetAsString(i % 5 ? "ОТЧЕСТВО" : "");
      t.FieldByName("TN").SetAsString(tx::Format("%7i", i));
      t.FieldByName("IDENT").SetAsFloat(i * 0.01);
      t.FieldByName("STR_NOM").SetAsString(tx::Format("%03d-%03d-%03d %02d", i % 1000, i % 997, i % 991, i % 97));
      t.FieldByName("PRIZ").SetAsBoolean(true);
      t.FieldByName("COUNT_STG").SetAsInteger(2);
      t.Post();
    }
  });
  Write(year, "SPS_STG.DBF", [accounts](dbf::Table& t) {
    for (int i = 1; i <= accounts; ++i)
      for (int half = 0; half < 2; ++half) {
        t.Append();
        t.FieldByName("IDENT").SetAsFloat(i * 0.01);
        t.FieldByName("POZ").SetAsInteger(half + 1);
        t.FieldByName("DATA_N").SetAsDate(half ? Day(7, 1) : Day(1, 1));
        t.FieldByName("DATA_E").SetAsDate(half ? Day(12, 31) : Day(6, 30));
        t.FieldByName("TERR_USL").SetAsString(i % 3 ? "" : "РКС");
        t.FieldByName("RK").SetAsFloat(i % 3 ? 0 : 1.4);
        t.Post();
      }
  });
  Write(year, "bs2017.dbf", [accounts](dbf::Table& t) {
    for (int i = 1; i <= accounts; ++i) {
      t.Append();
      t.FieldByName("IDENT").SetAsFloat(i * 0.01);
      for (int m = 1; m <= 12; ++m) t.FieldByName(tx::Format("NS%i", m)).SetAsFloat(30000);
      t.Post();
    }
  });
  Write(year, "sps_bud.dbf", [accounts](dbf::Table& t) {
    for (int i = 1; i <= accounts; ++i)
      for (int poz = 1; poz <= 2; ++poz) {
        t.Append();
        t.FieldByName("IDENT").SetAsFloat(i * 0.01);
        t.FieldByName("MONTH").SetAsInteger(3);
        t.FieldByName("POZ").SetAsInteger(poz);
        t.FieldByName("YEAR").SetAsInteger(kYear);
        t.FieldByName("DATA_N").SetAsDate(poz == 1 ? Day(3, 1) : Day(3, 16));
        t.FieldByName("DATA_F").SetAsDate(poz == 1 ? Day(3, 15) : Day(3, 31));
        t.FieldByName("OTDEL").SetAsString("Терапия");
        t.FieldByName("DOLG").SetAsString("В0101");
        t.FieldByName("KAT_P").SetAsString("101");
        t.FieldByName("KVAL").SetAsString("науч-305н");
        t.FieldByName("STVK").SetAsFloat(0.5);
        t.FieldByName("CHAS").SetAsFloat(84);
        t.Post();
      }
  });
  auto lines = [accounts](const char* code) {
    return [accounts, code](dbf::Table& t) {
      for (int i = 1; i <= accounts; ++i)
        for (int poz = 1; poz <= 2; ++poz) {
          t.Append();
          t.FieldByName("IDENT").SetAsFloat(i * 0.01);
          t.FieldByName("MONTH").SetAsInteger(3);
          t.FieldByName("POZ").SetAsInteger(poz);
          t.FieldByName("KOD").SetAsString(code);
          t.FieldByName("SUMMA").SetAsFloat(15000);
          t.Post();
        }
    };
  };
  Write(year, "sum_bud.dbf", lines("ОВ-01"));
  Write(year, "chs_bud.dbf", lines("КЧНВ"));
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

void BM_Efs1ServiceCommand(benchmark::State& state) {
  fs::path saved = fs::current_path();
  fs::path dir = MakeProgramFolder(static_cast<int>(state.range(0)));
  OpenYear(dir);
  for (auto _ : state) {
    vcl::App().Headless()->QueueDialog("FormSpkStag",
                                       vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "0"},
                                                              {"DirectoryEdit1.Text", (dir / "out").string()},
                                                              {"CheckBox1.Checked", "True"}}));
    Spisok_ls->N159Click();
  }
  vcl::App().DestroyForms();
  fs::current_path(saved);
  fs::remove_all(dir);
}
BENCHMARK(BM_Efs1ServiceCommand)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Efs1BudgetCommand(benchmark::State& state) {
  fs::path saved = fs::current_path();
  fs::path dir = MakeProgramFolder(static_cast<int>(state.range(0)));
  OpenYear(dir);
  for (auto _ : state) {
    vcl::App().Headless()->QueueDialog("FormSpkMonth",
                                       vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "2"},
                                                              {"DirectoryEdit1.Text", (dir / "out").string()},
                                                              {"CheckBox1.Checked", "True"}}));
    Spisok_ls->N1310Click();
  }
  vcl::App().DestroyForms();
  fs::current_path(saved);
  fs::remove_all(dir);
}
BENCHMARK(BM_Efs1BudgetCommand)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
