// The income-tax files over many accounts in ten territory codes: the 2-НДФЛ files of
// 2019, the 6-НДФЛ appendix fragments of 2024 and the РСВ section 3 fragment of the second
// quarter of 2019, each with its registers and prints. Every per-person lookup (income
// rows, deductions, notices, ledger rows) is answered from an index, so a run grows
// near-linearly with the accounts.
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

int kYear = 2019;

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
  fs::path dir = fs::temp_directory_path() / tx::Format("tolmarix-bench-taxfiles-%i-%i", accounts, kYear);
  fs::remove_all(dir);
  core::WriteTemplates(dir);
  for (const char* f : {"rs2011.frf", "frm2024.frf", "ind20172.frf", "sps2017.frf"})
    fs::copy_file(fs::path(__FILE__).parent_path().parent_path() / "install/report" / f, dir / "report" / f);
  fs::create_directories(dir / "out");
  const fs::path year = dir / std::to_string(kYear);
  Write(dir / "spr", "TUNING.DBF", [](dbf::Table& t) {
    t.Append();
    t.FieldByName("NAME").SetAsString("ООО Ромашка");
    t.FieldByName("INN").SetAsString("7701234567");
    t.FieldByName("KPP").SetAsString("770101001");
    t.FieldByName("N_NAL").SetAsString("7701");
    t.FieldByName("OKATO").SetAsString("45286575");
    t.FieldByName("OTHET").SetAsString("Петрова Анна Сергеевна");
    t.FieldByName("EXPORT").SetAsString((fs::temp_directory_path() / "tolmarix-bench-taxfiles-out").string());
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
      // Ten territory codes: ten files or fragments per run.
      t.FieldByName("OKATO").SetAsString(tx::Format("4528657%i", i % 10));
      t.FieldByName("TYPE_DOC").SetAsString("21");
      t.FieldByName("SEX").SetAsBoolean(true);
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
      for (int m = 4; m <= 6; ++m) {
        t.FieldByName(tx::Format("NS%i", m)).SetAsFloat(30000 + i);
        t.FieldByName(tx::Format("SUM%i", m)).SetAsFloat(30000 + i);
        t.FieldByName(tx::Format("TP%i", m)).SetAsString("НР");
      }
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

template <typename Run>
void RunCommand(benchmark::State& state, int year, Run run) {
  kYear = year;
  fs::path saved = fs::current_path();
  fs::path dir = MakeProgramFolder(static_cast<int>(state.range(0)));
  const fs::path out = fs::temp_directory_path() / "tolmarix-bench-taxfiles-out";
  fs::create_directories(out);
  OpenYear(dir);
  for (auto _ : state) run(out);
  vcl::App().DestroyForms();
  fs::current_path(saved);
  fs::remove_all(dir);
  fs::remove_all(out);
}

void BM_Ndfl2Files(benchmark::State& state) {
  RunCommand(state, 2019, [](const fs::path& out) {
    vcl::App().Headless()->QueueDialog(
        "PeriodOtchNdfl", vcl::DialogAnswer::Ok({{"DirectoryEdit1.Text", out.string()}, {"CheckBox2.Checked", "False"}}));
    Spisok_ls->N213Click();
  });
}
BENCHMARK(BM_Ndfl2Files)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Ndfl6Fragments(benchmark::State& state) {
  RunCommand(state, 2024, [](const fs::path&) {
    vcl::App().Headless()->QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok({{"CheckBox3.Checked", "True"}}));
    Spisok_ls->N161Click();
  });
}
BENCHMARK(BM_Ndfl6Fragments)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RsvSection3(benchmark::State& state) {
  RunCommand(state, 2019, [](const fs::path&) {
    vcl::App().Headless()->QueueDialog("FormSpkRsv", vcl::DialogAnswer::Ok({{"RadioGroup1.ItemIndex", "1"}}));
    vcl::App().Headless()->QueueDialog("FormSpkStr", vcl::DialogAnswer::Ok());
    Spisok_ls->WriteRsvSection3File(0);
  });
}
BENCHMARK(BM_RsvSection3)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
