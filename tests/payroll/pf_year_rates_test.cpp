// Each reporting year from 2017 with the payer-category table shipped for it: the payroll
// import takes the above-limit part off the month's contribution at the year's rate, and the
// ledger totals compute the quarter from the category's rate within the limit. A person of
// each category the year's table gives a published reduced rate; the expected figures are
// worked out by hand from those rates.
#include <gtest/gtest.h>

#include "app/Spisok_ls.h"
#include "ledgers/LedgerTables.h"
#include "ledgers/Pens2017.h"
#include "ledgers/Pens2020.h"
#include "payroll/Import.h"
#include "payroll/ImportSteps.h"
#include "payroll/payroll_fixture.h"
#include "platform/os/files.h"
#include "platform/vcl/application.h"
#include "reportout/PerOtch.h"

namespace payrolltest {
namespace {

// Bases of the first quarter, the same for every person: the months' bases within the limit
// and a March part above it.
constexpr double kBase[3] = {123456.78, 98765.43, 111111.11};
constexpr double kAbove = 5432.10;
constexpr double kReducedBase[3] = {23456.78, 34567.89, 45678.90};
constexpr double kReducedAbove = 1234.56;

// The month's contributions and the quarter as the ledger totals give them: each month the
// difference of the rounded contributions on the year-to-date base.
struct Figures {
  double rate = 0;       // within the limit, percent
  double month[3] = {};  // contributions within the limit
  double split = 0;      // March: the part of the above-limit base the import takes off
  double quarter = 0;
};

// Within the limit on 123456.78, 98765.43, 111111.11 (year to date 222222.21, 333333.32);
// above it on 5432.10.
//   22 %:  27160.4916 -> 27160.49; 48888.8862 -> 48888.89; 73333.3304 -> 73333.33; 10 %: 543.21
//   30 %:  37037.034 -> 37037.03;  66666.663 -> 66666.66;  99999.996 -> 100000.00; 15.1 %: 820.2471 -> 820.25
//    8 %:  9876.5424 -> 9876.54;   17777.7768 -> 17777.78; 26666.6656 -> 26666.67
//    6 %:  7407.4068 -> 7407.41;   13333.3326 -> 13333.33; 19999.9992 -> 20000.00
//  7.6 %:  9382.71528 -> 9382.72;  16888.88796 -> 16888.89; 25333.33232 -> 25333.33
//   14 %:  17283.9492 -> 17283.95; 31111.1094 -> 31111.11;  46666.6648 -> 46666.66
//   20 %:  24691.356 -> 24691.36;  44444.442 -> 44444.44;   66666.664 -> 66666.66
//   15 %:  18518.517 -> 18518.52;  33333.3315 -> 33333.33;  49999.998 -> 50000.00
const Figures kMain22{22, {27160.49, 21728.40, 24444.44}, 543.21, 73333.33};
const Figures kMain30{30, {37037.03, 29629.63, 33333.34}, 820.25, 100000.00};
const Figures kIt8{8, {9876.54, 7901.24, 8888.89}, 0, 26666.67};
const Figures kIt6{6, {7407.41, 5925.92, 6666.67}, 0, 20000.00};
const Figures kIt76{7.6, {9382.72, 7506.17, 8444.44}, 0, 25333.33};
const Figures kIt15{15, {18518.52, 14814.81, 16666.67}, 0, 50000.00};
const Figures kSkolkovo14{14, {17283.95, 13827.16, 15555.55}, 0, 46666.66};
const Figures kSimplified20{20, {24691.36, 19753.08, 22222.22}, 0, 66666.66};
// Small and medium businesses above the minimum wage, on 23456.78, 34567.89, 45678.90 (year to
// date 58024.67, 103703.57), above the limit 1234.56:
//   10 %: 2345.678 -> 2345.68; 5802.467 -> 5802.47; 10370.357 -> 10370.36; 123.456 -> 123.46
//   15 %: 3518.517 -> 3518.52; 8703.7005 -> 8703.70; 15555.5355 -> 15555.54; 185.184 -> 185.18
const Figures kSme10{10, {2345.68, 3456.79, 4567.89}, 123.46, 10370.36};
const Figures kSme15{15, {3518.52, 5185.18, 6851.84}, 185.18, 15555.54};

// The figures of each person's category in one year; nullptr where the year's table gives the
// category no published rate (the person is left out of that year).
struct YearCase {
  int year;
  const Figures* main;        // НР, ВЖНР and ВПНР
  const Figures* it;          // ОДИТ
  const Figures* sme;         // МС in the reduced-tariff ledger, from 2020
  const Figures* zone;        // ВПТР: staying temporarily, employer a resident of a ТОР
  const Figures* skolkovo;    // ИЦС, up to 2022
  const Figures* simplified;  // ПНЭД: УСН with a listed main activity, 2017-2018
};
void PrintTo(const YearCase& c, std::ostream* os) { *os << c.year; }

struct Person {
  const char* tn;
  double ident;
  const char* fam;
  const char* category;
  const Figures* YearCase::*figures;
};
const Person kPersons[] = {{"      1", 0.01, "ИВАНОВ", "НР", &YearCase::main},
                           {"      2", 0.02, "О'КОННОР", "ВЖНР", &YearCase::main},
                           {"      3", 0.03, "ЁЛКИНА-ПЕТРОВА", "ВПНР", &YearCase::main},
                           {"      4", 0.04, "ПЕТРОВ", "ОДИТ", &YearCase::it},
                           {"      5", 0.05, "СИДОРОВ", "МС", &YearCase::sme},
                           {"      6", 0.06, "НУРМАТОВА", "ВПТР", &YearCase::zone},
                           {"      7", 0.07, "ЩЕРБАКОВ", "ИЦС", &YearCase::skolkovo},
                           {"      8", 0.08, "ГАЙ-ГАЙ", "ПНЭД", &YearCase::simplified}};

class YearRates : public PayrollFixture, public ::testing::WithParamInterface<YearCase> {
 protected:
  // The person's row of pf.dbf: the first quarter, the payroll program's contributions being
  // the rounded figures within the limit plus the part above it in March.
  static Row ExportRow(int year, const Person& p, const Figures& f) {
    Row r = PfRow(year, 1, p.tn, p.fam, {{"KAT_PAY", std::string(p.category)}});
    if (std::string(p.category) == "МС") {
      for (int m = 1; m <= 3; ++m) {
        const std::string n = std::to_string(m);
        r["TPM" + n] = std::string("МС");
        r["SUMM" + n] = kReducedBase[m - 1];
        r["NLSM" + n] = f.month[m - 1] + (m == 3 ? f.split : 0.0);
      }
      r["NNM3"] = kReducedAbove;
      return r;
    }
    for (int m = 1; m <= 3; ++m) {
      const std::string n = std::to_string(m);
      r["TP" + n] = std::string(p.category);
      r["SUM" + n] = kBase[m - 1];
      r["NS" + n] = kBase[m - 1] + (m == 3 ? kAbove : 0.0);
      r["NLS" + n] = f.month[m - 1] + (m == 3 ? f.split : 0.0);
    }
    r["NN3"] = kAbove;
    return r;
  }

  void RunImport(const YearCase& c) {
    Card();
    UseShippedSpr();
    std::vector<Row> accounts, rows;
    for (const Person& p : kPersons) {
      const Figures* f = c.*p.figures;
      if (!f) continue;
      accounts.push_back(Account(p.fam, p.tn, p.ident,
                                 {{"IMA", std::string("ИВАН")},
                                  {"OTCH", std::string("ИВАНОВИЧ")},
                                  {"KAT_PAY", std::string(p.category)}}));
      rows.push_back(ExportRow(c.year, p, *f));
    }
    Accounts(c.year, accounts);
    Export("pf.dbf", c.year, rows);
    StartYear(c.year);
    PerOtch->ListBox1->SetItemIndex(3);
    PerOtch->RadioGroup2->SetItemIndex(1);
    H().QueueReply(vcl::IDCANCEL);  // no service periods
    payroll::PointImport(*Spisok_ls->ImpTable, Import(), "pf.dbf");
    payroll::ImportPensionFundData2017(6);
  }

  double Stored(int year, const char* file, double ident, const std::string& field) {
    Row r = RowOf(year, file, ident);
    return r.empty() || !r.count(field) ? -1 : Num(r.at(field));
  }

  // The ledger totals of one person as the editor computes them.
  double Quarter(double ident, bool reduced) {
    EXPECT_TRUE(Spisok_ls->AdsSpsLs->Locate("IDENT", {ident}));
    if (reduced) {
      EXPECT_TRUE(ledgers::LocateLedgerRow(*Pens2020->Pn2010, ident));
      Pens2020->CalcTotals2020();
      return Pens2020->Totals.computed[0];
    }
    for (dbf::Table* t : {Pens2017->Pn2010, Pens2017->Dop_pn, Pens2017->LgVzn})
      EXPECT_TRUE(ledgers::LocateLedgerRow(*t, ident));
    Pens2017->CalcTotals2017();
    return Pens2017->Totals.computed[0];
  }
};

TEST_P(YearRates, ImportAndLedgerTotalsByTheYearsRates) {
  const YearCase& c = GetParam();
  RunImport(c);
  // The one question is the service-period rebuild, answered "no".
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "Все записи стажа будут удалены и установлены по данным программы Тескарон?"}));

  for (const Person& p : kPersons) {
    SCOPED_TRACE(p.category);
    const Figures* figures = c.*p.figures;
    if (!figures) continue;
    const Figures& f = *figures;
    if (std::string(p.category) == "МС") {
      for (int m = 1; m <= 3; ++m)
        EXPECT_NEAR(Stored(c.year, "ml2020.dbf", p.ident, "NLS" + std::to_string(m)), f.month[m - 1], 0.001)
            << "month " << m;
      EXPECT_NEAR(Quarter(p.ident, true), f.quarter, 0.001);
      continue;
    }
    for (int m = 1; m <= 3; ++m)
      EXPECT_NEAR(Stored(c.year, "pn2012.dbf", p.ident, "NLS" + std::to_string(m)), f.month[m - 1], 0.001)
          << "month " << m;
    EXPECT_NEAR(Quarter(p.ident, false), f.quarter, 0.001);
  }
}

INSTANTIATE_TEST_SUITE_P(
    From2017, YearRates,
    ::testing::Values(YearCase{2017, &kMain22, &kIt8, nullptr, &kIt6, &kSkolkovo14, &kSimplified20},
                      YearCase{2018, &kMain22, &kIt8, nullptr, &kIt6, &kSkolkovo14, &kSimplified20},
                      YearCase{2019, &kMain22, &kIt8, nullptr, &kIt6, &kSkolkovo14, nullptr},
                      YearCase{2020, &kMain22, &kIt8, &kSme10, &kIt6, &kSkolkovo14, nullptr},
                      YearCase{2021, &kMain22, &kIt6, &kSme10, &kIt6, &kSkolkovo14, nullptr},
                      YearCase{2022, &kMain22, &kIt6, &kSme10, &kIt6, &kSkolkovo14, nullptr},
                      YearCase{2023, &kMain30, &kIt76, &kSme15, &kIt76, nullptr, nullptr},
                      YearCase{2024, &kMain30, &kIt76, &kSme15, &kIt76, nullptr, nullptr},
                      YearCase{2025, &kMain30, &kIt76, &kSme15, nullptr, nullptr, nullptr},
                      YearCase{2026, &kMain30, &kIt15, &kSme15, nullptr, nullptr, nullptr}),
    [](const auto& info) { return std::to_string(info.param.year); });

}  // namespace
}  // namespace payrolltest
