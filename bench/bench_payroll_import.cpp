// The quarterly pension-fund export of a few thousand persons taken by the panel's
// "Принять" (ledgers of 2017 on, service periods rebuilt, all accounts renumbered), and the
// income-tax export of as many persons added into stored lines.
//
// BM_PensionFundQuarterMemory takes the quarter's export of 20 000 and 100 000 persons once
// and gives the memory the import adds at its peak (peak_MB) beside what its tables grow by,
// the export file included (tables_MB): kib_per_account_over_tables is the rest per person,
// goal at most 2 (the import holds its tables and a little per person, not copies of its
// rows).
#include <benchmark/benchmark.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <string>

#include "core/layouts.h"
#include "payroll/Import.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"
#include "platform/vcl/headless.h"
#include "reportout/PerOtch.h"
#include "support/fixture.h"
#include "support/peak_memory.h"

namespace {

namespace fs = std::filesystem;
using benchfixture::kInn;
using benchfixture::Tn;
using benchfixture::Write;

constexpr int kYear = 2024;

// Half the persons have accounts already, each with a period over the year.
fs::path MakeProgramFolder(int persons) {
  fs::path dir = benchfixture::NewProgramFolder(tx::Format("payroll-%i", persons));
  benchfixture::WriteEnterpriseCard(
      dir, {{"IMPORT", (dir / "import").string()}, {"NOMER", "012345"}, {"INN", kInn}});
  const fs::path year = dir / std::to_string(kYear);
  Write(year, "sps_ls.dbf", [persons](dbf::Table& t) {
    for (int i = 1; i <= persons / 2; ++i) {
      t.Append();
      t.FieldByName("FAM").SetAsString(tx::Format("ФАМИЛИЯ%05d", i));
      t.FieldByName("IMA").SetAsString("ИМЯ");
      t.FieldByName("OTCH").SetAsString("ОТЧЕСТВО");
      t.FieldByName("TN").SetAsString(Tn(i));
      t.FieldByName("IDENT").SetAsFloat(i * 0.01);
      t.FieldByName("COUNT_STG").SetAsInteger(1);
      t.Post();
    }
  });
  Write(year, "SPS_STG.DBF", [persons](dbf::Table& t) {
    for (int i = 1; i <= persons / 2; ++i) {
      t.Append();
      t.FieldByName("IDENT").SetAsFloat(i * 0.01);
      t.FieldByName("POZ").SetAsInteger(1);
      t.FieldByName("DATA_N").SetAsDate(*tx::Date::FromYmd(kYear, 1, 1));
      t.FieldByName("DATA_E").SetAsDate(*tx::Date::FromYmd(kYear, 12, 31));
      t.Post();
    }
  });
  return dir;
}

// The second quarter of every person; every fifth has a special period of its own.
void WritePensionExport(const fs::path& dir, int persons) {
  Write(dir / "import", "pf.dbf", core::FindLayout("pf.dbf", kYear)->fields, tx::CodePage::Cp866, [persons](dbf::Table& t) {
    for (int i = 1; i <= persons; ++i) {
      for (int row = 0; row < (i % 5 == 0 ? 2 : 1); ++row) {
        t.Append();
        t.FieldByName("YEAR").SetAsInteger(kYear);
        t.FieldByName("KVRT").SetAsInteger(2);
        t.FieldByName("INNO").SetAsString(kInn);
        t.FieldByName("TN").SetAsString(Tn(i));
        t.FieldByName("STR_NOM").SetAsString(benchfixture::InsuranceNumber(i));
        t.FieldByName("FAM").SetAsString(tx::Format("ФАМИЛИЯ%05d", i));
        t.FieldByName("IMA").SetAsString("ИМЯ");
        t.FieldByName("OTCH").SetAsString("ОТЧЕСТВО");
        t.FieldByName("MON").SetAsString("РУБ");
        t.FieldByName("KAT_PAY").SetAsString("НР");
        for (int m = 4; m <= 6; ++m) {
          t.FieldByName(tx::Format("SUM%i", m)).SetAsFloat(30000 + i);
          t.FieldByName(tx::Format("NS%i", m)).SetAsFloat(30000 + i);
          t.FieldByName(tx::Format("TP%i", m)).SetAsString("НР");
          t.FieldByName(tx::Format("NLS%i", m)).SetAsFloat(6600);
        }
        if (row == 1) {
          t.FieldByName("DATA_N").SetAsDate(*tx::Date::FromYmd(kYear, 5, 10));
          t.FieldByName("DATA_F").SetAsDate(*tx::Date::FromYmd(kYear, 5, 20));
          t.FieldByName("TP_BL").SetAsString("ДЕТИ");
        }
        t.Post();
      }
    }
  });
}

void WriteIncomeExport(const fs::path& dir, int persons) {
  std::vector<dbf::FieldDef> fields = core::LayoutOf("fr01.dbf").fields;
  while (fields.size() < 146) fields.push_back({tx::Format("RES%i", int(fields.size())), dbf::FieldType::Character, 1, 0});
  Write(dir / "import", "fr01.dbf", fields, tx::CodePage::Cp866, [persons](dbf::Table& t) {
    for (int i = 1; i <= persons; ++i) {
      for (int month = 1; month <= 3; ++month) {
        t.Append();
        t.FieldByName("INNO").SetAsString(kInn);
        t.FieldByName("TN").SetAsString(Tn(i));
        t.FieldByName("PR").SetAsInteger(0);
        t.FieldByName("FAM").SetAsString(tx::Format("ФАМИЛИЯ%05d", i));
        t.FieldByName("NAME").SetAsString("ИМЯ");
        t.FieldByName("OTCH").SetAsString("ОТЧЕСТВО");
        t.FieldByName("INN").SetAsString(tx::Format("77%010d", i));
        t.FieldByName("KOD_DOX1").SetAsString("2000");
        t.FieldByName("MES1").SetAsInteger(month);
        t.FieldByName("SUM_DOX1").SetAsFloat(30000);
        t.FieldByName("KOD_DOX2").SetAsString("2012");
        t.FieldByName("MES2").SetAsInteger(month);
        t.FieldByName("SUM_DOX2").SetAsFloat(month < 3 ? 1000 : 0);
        t.FieldByName("S_V1").SetAsFloat(1400);
        t.FieldByName("KOD1").SetAsString("126");
        t.FieldByName("NALOG").SetAsFloat(3900);
        t.Post();
      }
    }
  });
}

// The quarter's pension-fund export of `persons` in the import folder, and the answers to
// the import's two boxes.
void LayOutQuarterExport(const fs::path& programDir, int persons) {
  WritePensionExport(programDir, persons);
  vcl::App().Headless()->ClearBoxes();
  vcl::App().Headless()->QueueReply(vcl::IDOK);
  vcl::App().Headless()->QueueReply(vcl::IDOK);
}

void BM_PensionFundQuarter(benchmark::State& state) {
  const int persons = static_cast<int>(state.range(0));
  benchfixture::OpenedYear year(MakeProgramFolder(persons), kYear);
  for (auto _ : state) {
    state.PauseTiming();
    LayOutQuarterExport(year.Dir(), persons);
    state.ResumeTiming();
    payroll::AcceptPensionFundExport();
  }
  state.counters["persons"] = persons;
}
BENCHMARK(BM_PensionFundQuarter)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The bytes of the DBF files of `folder` (not below it).
double TablesMB(const fs::path& folder) {
  std::uintmax_t bytes = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (e.is_regular_file() && ext == ".dbf") bytes += e.file_size();
  }
  return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void BM_PensionFundQuarterMemory(benchmark::State& state) {
  const int persons = static_cast<int>(state.range(0));
  benchfixture::OpenedYear year(MakeProgramFolder(persons), kYear);
  const fs::path yearDir = year.Dir() / std::to_string(kYear);
  double peak = 0, grown = 0;
  for (auto _ : state) {
    state.PauseTiming();
    LayOutQuarterExport(year.Dir(), persons);
    const double before = TablesMB(yearDir), exportMB = TablesMB(year.Dir() / "import");
    benchmem::PeakMemory mem;
    state.ResumeTiming();
    payroll::AcceptPensionFundExport();
    state.PauseTiming();
    peak = mem.GrowthMB();
    // What the year's tables grew by, and the export read in.
    grown = TablesMB(yearDir) - before + exportMB;
    state.ResumeTiming();
  }
  state.counters["persons"] = persons;
  state.counters["peak_MB"] = peak;
  state.counters["tables_MB"] = grown;
  state.counters["kib_per_account_over_tables"] = (peak - grown) * 1024.0 / persons;
}
BENCHMARK(BM_PensionFundQuarterMemory)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_IncomeTaxAdded(benchmark::State& state) {
  const int persons = static_cast<int>(state.range(0));
  benchfixture::OpenedYear year(MakeProgramFolder(persons), kYear);
  for (auto _ : state) {
    state.PauseTiming();
    WriteIncomeExport(year.Dir(), persons);
    PerOtch->RadioGroup2->SetItemIndex(0);
    vcl::App().Headless()->QueueReply(vcl::IDOK);
    state.ResumeTiming();
    payroll::ImportIncomeTaxData(1);
  }
  state.counters["persons"] = persons;
}
BENCHMARK(BM_IncomeTaxAdded)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
