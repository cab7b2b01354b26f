// The income-tax walks over many accounts: the 2-НДФЛ print rows of 20 000 selected
// accounts with three income rows and a deduction each, and the ПСВ file of the same
// accounts (per-person lookups in two ledgers). Both must stay near-linear in the number
// of accounts: every per-person filter and locate is answered from an index.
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
#include "tax/NdflPrintRows.h"
#include "tax/Print.h"

namespace {

namespace fs = std::filesystem;

constexpr int kYear = 2023;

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

fs::path MakeProgramFolder(int accounts) {
  fs::path dir = fs::temp_directory_path() / tx::Format("tolmarix-bench-tax-%i", accounts);
  fs::remove_all(dir);
  core::WriteTemplates(dir);
  for (const char* f : {"forma_3.frf", "psv.frf"})
    fs::copy_file(fs::path(__FILE__).parent_path().parent_path() / "install/report" / f, dir / "report" / f);
  fs::create_directories(dir / "out");
  const fs::path year = dir / std::to_string(kYear);
  Write(dir / "spr", "TUNING.DBF", [](dbf::Table& t) {
    t.Append();
    t.FieldByName("NAME").SetAsString("ООО Ромашка");
    t.FieldByName("INN").SetAsString("7701234567");
    t.FieldByName("KPP").SetAsString("770101001");
    t.FieldByName("N_NAL").SetAsString("7701");
    t.Post();
  });
  Write(year, "sps_ls.dbf", [accounts](dbf::Table& t) {
    for (int i = 1; i <= accounts; ++i) {
      t.Append();
      t.FieldByName("FAM").SetAsString(tx::Format("ФАМИЛИЯ%05d", (i * 7919) % accounts));
      t.FieldByName("IMA").SetAsString("ИМЯ");
      t.FieldByName("TN").SetAsString(tx::Format("%7i", i));
      t.FieldByName("IDENT").SetAsFloat(i * 0.01);
      t.FieldByName("STR_NOM").SetAsString(tx::Format("%03d-%03d-%03d %02d", i % 1000, i % 997, i % 991, i % 97));
      t.FieldByName("REZ").SetAsBoolean(true);
      t.FieldByName("PRIZ").SetAsBoolean(true);
      t.Post();
    }
  });
  Write(year, "NAL_SUM.DBF", [accounts](dbf::Table& t) {
    for (int i = 1; i <= accounts; ++i)
      for (int m = 1; m <= 3; ++m) {
        t.Append();
        t.FieldByName("IDENT").SetAsFloat(i * 0.01);
        t.FieldByName("MES").SetAsInteger(m);
        t.FieldByName("DOXOD").SetAsString("2000");
        t.FieldByName("SUM_DOX").SetAsFloat(30000 + i);
        t.FieldByName("PRZ").SetAsInteger(i % 7 == 0 ? 3 : 0);
        t.Post();
      }
  });
  Write(year, "SPS_VCH.DBF", [accounts](dbf::Table& t) {
    for (int i = 1; i <= accounts; i += 2) {
      t.Append();
      t.FieldByName("IDENT").SetAsFloat(i * 0.01);
      t.FieldByName("KOD_VCH").SetAsString("126");
      t.FieldByName("SUM_VCH").SetAsFloat(1400);
      t.Post();
    }
  });
  Write(year, "bs2017.dbf", [accounts](dbf::Table& t) {
    for (int i = 1; i <= accounts; ++i) {
      t.Append();
      t.FieldByName("IDENT").SetAsFloat(i * 0.01);
      t.FieldByName("NS3").SetAsFloat(30000 + i);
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

void BM_NdflPrintRows(benchmark::State& state) {
  fs::path saved = fs::current_path();
  fs::path dir = MakeProgramFolder(static_cast<int>(state.range(0)));
  OpenYear(dir);
  TSpisok_ls& main = *Spisok_ls;
  main.AdsSpsLs->SetIndexName("tag_fam");
  for (auto _ : state) {
    tax::OpenPrintTable(*main.IndsTable, "forma_3.DBF");
    DocumentCounter = PrintCertificateNumber = 0;
    main.ForEachSelectedAccount(nullptr, [&main] { return tax::FillNdflPrintRows(main); }, 0, 1);
    main.IndsTable->Post();
    benchmark::DoNotOptimize(main.IndsTable->RecordCount());
    tax::ClosePrintTable(*main.IndsTable);
  }
  vcl::App().DestroyForms();
  fs::current_path(saved);
  fs::remove_all(dir);
}
BENCHMARK(BM_NdflPrintRows)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PsvCommand(benchmark::State& state) {
  fs::path saved = fs::current_path();
  fs::path dir = MakeProgramFolder(static_cast<int>(state.range(0)));
  OpenYear(dir);
  for (auto _ : state) {
    vcl::App().Headless()->QueueDialog(
        "FormSpkMonth", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "2"},
                                                {"DirectoryEdit1.Text", (dir / "out").string()},
                                                {"CheckBox1.Checked", "False"}}));
    Spisok_ls->N150Click();
  }
  vcl::App().DestroyForms();
  fs::current_path(saved);
  fs::remove_all(dir);
}
BENCHMARK(BM_PsvCommand)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
