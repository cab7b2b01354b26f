// One service period appended by an import: the additional code, the year guard, the
// renumbering past position 99 and the conditions copied from the export's row.
#include <gtest/gtest.h>

#include "app/Spisok_ls.h"
#include "payroll/Import.h"
#include "payroll/ImportSteps.h"
#include "payroll/payroll_fixture.h"
#include "records/FrmStg.h"

namespace payrolltest {
namespace {

class ServicePeriodFromImport : public PayrollFixture {
 protected:
  void Open(std::vector<Row> periods = {}) {
    Card();
    Accounts(2024, {Account("ИВАНОВ", "      1", 0.01, {{"COUNT_STG", double(periods.size())}})});
    if (!periods.empty()) Table(2024, "SPS_STG.DBF", periods);
    StartYear(2024);
    Spisok_ls->AdsSpsLs->First();
  }
  bool Append(tx::Date s, tx::Date e, int poz, const std::string& code, int copy, int type) {
    bool done = payroll::AppendServicePeriodFromImport(s, e, poz, code, copy, type);
    FrmStg->AdsStag->Post();
    return done;
  }
};

TEST_F(ServicePeriodFromImport, AdditionalCodeByCodeAndCivilServiceType) {
  struct Case {
    const char* code;
    int type;
    const char* stag3;
  };
  const Case cases[] = {
      {"", 2, "ЗГД"},        {"ДЛ", 1, "ЗГДС"},       {"ДЛ", 0, "ДЛ"},   {"", 5, "ЗМД"},
      {"", 0, ""},           {"", 7, ""},             {"  ДЕТИ ", 3, "ДЕТИ"},
      {"ДЕКРЕТ1234567", 0, "ДЕКРЕТ123"},
  };
  Open();
  int poz = 1;
  for (const Case& c : cases) EXPECT_TRUE(Append(D(2024, 1, poz), D(2024, 1, poz), poz, c.code, 0, c.type)), ++poz;
  auto periods = Periods(2024, 0.01);
  ASSERT_EQ(periods.size(), std::size(cases));
  for (std::size_t i = 0; i < periods.size(); ++i) EXPECT_EQ(periods[i].stag3, cases[i].stag3) << cases[i].code;
}

TEST_F(ServicePeriodFromImport, ADateOutsideTheReportingYearIsRefused) {
  Open();
  EXPECT_FALSE(Append(D(2023, 12, 31), D(2024, 1, 10), 1, "", 0, 0));
  EXPECT_FALSE(Append(D(2024, 12, 1), D(2025, 1, 10), 1, "", 0, 0));
  EXPECT_FALSE(Append(D(2024, 3, 1), tx::Date(), 1, "", 0, 0));
  EXPECT_TRUE(Periods(2024, 0.01).empty());
  ASSERT_EQ(H().Boxes().size(), 3u);
  EXPECT_EQ(H().Boxes()[0].text, "Ошибка при добавлении стажа ЛС !Еще раз сбросьте данные из Тескарон!");
  EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
}

TEST_F(ServicePeriodFromImport, PositionPast99RenumbersTheAccountFirst) {
  std::vector<Row> periods;
  for (int i = 0; i < 37; ++i)
    periods.push_back({{"IDENT", 0.01}, {"POZ", double(60 + i)}, {"DATA_N", D(2024, 1, 1).AddDays(i)}, {"DATA_E", D(2024, 1, 1).AddDays(i)}});
  Open(periods);
  EXPECT_TRUE(Append(D(2024, 3, 1), D(2024, 3, 31), 100, "", 0, 0));
  auto stored = Periods(2024, 0.01);
  ASSERT_EQ(stored.size(), 38u);
  for (int i = 0; i < 37; ++i) EXPECT_EQ(stored[i].poz, i + 1);
  EXPECT_EQ(stored.back().poz, 38);
  EXPECT_EQ(stored.back().start, D(2024, 3, 1));
}

TEST_F(ServicePeriodFromImport, ConditionsComeFromTheExportRowOnlyWithTheCopyFlag) {
  Open();
  Export("pf.dbf", 2024,
         {PfRow(2024, 1, "      1", "ИВАНОВ",
                {{"TER_COD", std::string(" РКС12")}, {"WORK", std::string("27-1")}, {"COD_STAG", std::string("ДЕТИ")},
                 {"KOD_VUS", std::string("ВЫСЛ")}, {"VUS3", 0.25}, {"POZICIA", std::string("23200000-1754a")},
                 {"VUS1", 12.0}, {"VUS2", 3.0}, {"PAR1", 7.0}, {"PAR2", 5.0}})});
  payroll::PointImport(*Spisok_ls->ImpTable, Import(), "pf.dbf");
  Spisok_ls->ImpTable->Open();
  ASSERT_TRUE(Append(D(2024, 1, 1), D(2024, 1, 31), 1, "", 0, 0));
  ASSERT_TRUE(Append(D(2024, 2, 1), D(2024, 2, 28), 2, "КОД", 1, 0));
  Spisok_ls->ImpTable->Close();
  auto rows = Rows(2024, "SPS_STG.DBF");
  ASSERT_EQ(rows.size(), 2u);
  const Row& plain = rows[0];
  EXPECT_EQ(Text(plain.at("TERR_USL")), "");
  EXPECT_EQ(Text(plain.at("OS_USL")), "");
  EXPECT_EQ(Num(plain.at("VSL3")), 0);
  EXPECT_EQ(Num(plain.at("STAG1")), 0);
  const Row& special = rows[1];
  EXPECT_EQ(Text(special.at("TERR_USL")), "РКС");
  EXPECT_EQ(Text(special.at("OS_USL")), "27-1");
  EXPECT_EQ(Text(special.at("OSN_STAG")), "ДЕТИ");
  EXPECT_EQ(Text(special.at("OSN_VSL")), "ВЫСЛ");
  EXPECT_DOUBLE_EQ(Num(special.at("VSL3")), 0.25);
  EXPECT_EQ(Text(special.at("POZ_SPS")), "23200000-1754a");
  EXPECT_EQ(Num(special.at("VSL1")), 12);
  EXPECT_EQ(Num(special.at("VSL2")), 3);
  EXPECT_EQ(Num(special.at("STAG1")), 7);
  EXPECT_EQ(Num(special.at("STAG2")), 5);
  EXPECT_EQ(Num(special.at("COUNT_LG")), 0);
  EXPECT_EQ(Text(special.at("STAG3")), "КОД");
}

}  // namespace
}  // namespace payrolltest
