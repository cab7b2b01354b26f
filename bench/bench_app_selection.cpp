// Selection commands over a year of 20 000 accounts: the selection by contribution base of
// a quarter (ledger rows, service periods and correction rows per account), the selection
// by income tax and the search for duplicated insurance numbers.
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

struct Filler {
  dbf::Table t{"fixture"};
  Filler(const fs::path& folder, const std::string& file) {
    const auto& layout = core::LayoutOf(file);
    dbf::Table::CreateFile(folder / file, layout.fields, layout.codePage);
    t.SetDatabaseName(folder);
    t.SetTableName(file);
    t.Open();
  }
  ~Filler() { t.Close(); }
};

fs::path MakeProgramFolder(int accounts) {
  fs::path dir = fs::temp_directory_path() / tx::Format("tolmarix-bench-selection-%i", accounts);
  fs::remove_all(dir);
  core::WriteTemplates(dir);
  fs::path year = dir / "2018";
  fs::create_directories(year);
  {
    Filler ls(year, "sps_ls.dbf"), bs(year, "bs2017.dbf"), kr(year, "kr2014.dbf"), stg(year, "sps_stg.dbf"),
        nal(year, "NAL_SUM.DBF");
    for (int i = 1; i <= accounts; ++i) {
      const double ident = i * 0.01;
      ls.t.Append();
      ls.t.FieldByName("FAM").SetAsString(tx::Format("ФАМИЛИЯ%05d", (i * 7919) % accounts));
      ls.t.FieldByName("TN").SetAsString(tx::Format("%7i", i));
      ls.t.FieldByName("IDENT").SetAsFloat(ident);
      ls.t.FieldByName("STR_NOM").SetAsString(tx::Format("%03d-%03d-%03d %02d", i % 1000, i % 997, i % 7, i % 97));
      ls.t.FieldByName("COUNT_STG").SetAsInteger(i % 3 == 0 ? 1 : 0);
      ls.t.Post();
      if (i % 2 == 0) {
        bs.t.Append();
        bs.t.FieldByName("IDENT").SetAsFloat(ident);
        bs.t.FieldByName(tx::Format("SUM%i", 1 + i % 12)).SetAsFloat(1000);
        bs.t.Post();
      }
      if (i % 3 == 0) {
        stg.t.Append();
        stg.t.FieldByName("IDENT").SetAsFloat(ident);
        stg.t.FieldByName("POZ").SetAsInteger(1);
        stg.t.FieldByName("DATA_N").SetAsDate(*tx::Date::FromYmd(2018, 1 + i % 12, 1));
        stg.t.FieldByName("DATA_E").SetAsDate(*tx::Date::FromYmd(2018, 12, 31));
        stg.t.Post();
      }
      if (i % 50 == 0) {
        kr.t.Append();
        kr.t.FieldByName("IDENT").SetAsFloat(ident);
        kr.t.FieldByName("KVART").SetAsInteger(9);
        kr.t.FieldByName("YEAR_KR").SetAsInteger(2017);
        kr.t.Post();
      }
      for (int m = 1; m <= 3; ++m) {
        nal.t.Append();
        nal.t.FieldByName("IDENT").SetAsFloat(ident);
        nal.t.FieldByName("MES").SetAsInteger(m);
        nal.t.FieldByName("PRZ").SetAsInteger(i % 5);
        nal.t.FieldByName("SUM_DOX").SetAsFloat(i % 7 == 0 ? 0 : 100);
        nal.t.Post();
      }
    }
  }
  return dir;
}

class OpenYear {
 public:
  explicit OpenYear(int accounts) : saved_(fs::current_path()), dir_(MakeProgramFolder(accounts)) {
    fs::current_path(dir_);
    vcl::App().UseHeadless();
    CreateStartForms();
    vcl::App().Run();
    Period->ComboBox1->SetText("2018");
    Period->Button1->UserClick();
  }
  ~OpenYear() {
    vcl::App().DestroyForms();
    fs::current_path(saved_);
    fs::remove_all(dir_);
  }

 private:
  fs::path saved_, dir_;
};

void BM_SelectByBaseOfAQuarter(benchmark::State& state) {
  OpenYear year(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Spisok_ls->TakeReportPeriod(5);  // third quarter
    Spisok_ls->RunSelection(Spisok_ls->BaseRuleOfYear(false));
    benchmark::DoNotOptimize(Spisok_ls->SelectedCount);
  }
}
BENCHMARK(BM_SelectByBaseOfAQuarter)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SelectByIncomeTax(benchmark::State& state) {
  OpenYear year(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Spisok_ls->N220Click();
    benchmark::DoNotOptimize(Spisok_ls->SelectedCount);
  }
}
BENCHMARK(BM_SelectByIncomeTax)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DuplicatedInsuranceNumbers(benchmark::State& state) {
  OpenYear year(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Spisok_ls->N133Click();
    benchmark::DoNotOptimize(Spisok_ls->SelectedCount);
  }
}
BENCHMARK(BM_DuplicatedInsuranceNumbers)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
