// The statements of "Отчеты/Без сброса в файл" run from the menu over a year folder: the
// settlement statement, the named list, the deviation list and the contribution check.
#include <gtest/gtest.h>

#include "lists_fixture.h"
#include "reportout/Printing.h"

namespace {

using namespace lists_test;

constexpr const char* kStatement = "Отчеты/Без сброса в файл/Расчетная ведомость";
constexpr const char* kNamedList = "Отчеты/Без сброса в файл/Поименный список";
constexpr const char* kDeviations = "Отчеты/Без сброса в файл/Отклонения (без страховых номеров)";
constexpr const char* kCheck = "Отчеты/Без сброса в файл/Проверка налогов";

class Statements : public ListsFixture {};

TEST_F(Statements, SettlementStatementByPack) {
  Open(2005, {Person("ИВАНОВ", 0.01, true, 1000, {{"PCHK", 5.0}, {"SUM_B2", 100.0}}),
              Person("ПЕТРОВ", 0.02, true, 500, {{"PCHK", 7.0}, {"KAT_PAY", "ИПЕД"}, {"SUM1", 77.0}}),
              Person("СИДОРОВ", 0.03, false, 9999, {{"PCHK", 5.0}}),
              Person("АНДРЕЕВ", 0.04, true, 0, {{"PCHK", 5.0}}),
              Person("БОРИСОВ", 0.05, true, 200, {{"PCHK", 0.0}})});
  dbf::Table& accounts = *Spisok_ls->AdsSpsLs;
  accounts.SetIndexName("tag_fam");
  accounts.Locate("FAM", {dbf::Value("ПЕТРОВ")});
  QueuePeriod(4, 9);  // the second quarter: sums of January to June
  Menu(kStatement);

  EXPECT_EQ(Previewed(), std::vector<std::string>{"rash23.frf"});
  EXPECT_EQ(PrintRows("rasch.DBF", {"PCHK", "KAT_PAY", "COUNT", "SUM_SV", "BOL_SV", "SUM28", "SUM1"}),
            (std::vector<std::string>{
                "PCHK=0 KAT_PAY=НР COUNT=1 SUM_SV=1200.00 BOL_SV=0.00 SUM28=168.00 SUM1=72.00",
                "PCHK=5 KAT_PAY=НР COUNT=2 SUM_SV=6000.00 BOL_SV=100.00 SUM28=826.00 SUM1=354.00",
                "PCHK=7 KAT_PAY=ИПЕД COUNT=1 SUM_SV=3000.00 BOL_SV=0.00 SUM28=77.00 SUM1=0.00"}));
  EXPECT_EQ(Spisok_ls->PackNumber, 9);
  EXPECT_DOUBLE_EQ(EarningsTotal, 10200);
  EXPECT_EQ(PayerCount, 3);
  EXPECT_NEAR(Contribution28Total, 168 + 826 + 77, 1e-9);
  EXPECT_NEAR(Contribution1Total, 72 + 354, 1e-9);  // ИПЕД has no rates of its own here
  // The account list keeps its order and current account; the print table is closed.
  EXPECT_EQ(accounts.IndexName(), "tag_fam");
  EXPECT_EQ(accounts.FieldByName("FAM").AsString(), "ПЕТРОВ");
  EXPECT_FALSE(Spisok_ls->IndsTable->Active());
  EXPECT_TRUE(H().Boxes().empty()) << BoxTexts()[0];

  // The paper form: requisites, one line per pack and the totals.
  const std::string pdf = PdfText("rash23");
  for (const char* shown : {"РАСЧЕТНАЯ ВЕДОМОСТЬ", "за II квартал 2005 года, нарастающим итогом", "ООО Ромашка",
                            "087-001-012345", "7701234567", "ИПЕД", "6000.00", "826.00", "10200.00",
                            "1071.00", "Из них лиц, имеющих выплаты: 3", "Иванов И.И.", "Петрова П.П."})
    EXPECT_NE(pdf.find(shown), std::string::npos) << shown << "\n" << pdf;
}

// Before 2002 the statement has no rows: its totals are printed over the empty table.
TEST_F(Statements, SettlementStatementTotalsOfTheEarlyYears) {
  struct Case {
    int year;
    const char* templateName;
    double insurance, funded;
  } cases[] = {{2000, "rash.frf", 2900 * 0.14, 2900 * 0.01}, {2001, "rash21.frf", 2900 * 0.14, 2900 * 0.06}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    Open(c.year, {Person("ИВАНОВ", 0.01, true, 1000, {{"SUM_B1", 100.0}}), Person("ПЕТРОВ", 0.02, false, 50)});
    QueuePeriod(3);  // the first quarter
    Menu(kStatement);
    EXPECT_EQ(Previewed(), std::vector<std::string>{c.templateName});
    EXPECT_TRUE(PrintRows("rasch.DBF", {"PCHK"}).empty());
    EXPECT_EQ(DocumentCounter, 1);
    EXPECT_DOUBLE_EQ(EarningsTotal, 3000);
    EXPECT_DOUBLE_EQ(BenefitsTotal, 100);
    EXPECT_NEAR(Contribution28Total, c.insurance, 1e-9);
    EXPECT_NEAR(Contribution1Total, c.funded, 1e-9);
    const std::string printed = PrintedText();
    for (std::string shown : {std::string("за I квартал ") + std::to_string(c.year) + " года",
                              std::string("3000.00"), std::string("2900.00"), std::string("100.00")})
      EXPECT_NE(printed.find(shown), std::string::npos) << shown << "\n" << printed;
    vcl::App().DestroyForms();
    std::filesystem::current_path(Dir());
  }
}

// Third quarter: the list shows July to September but takes the insurance part on the base
// from January; the category ИПЕД keeps its own SUM1. The list is printed in POZ order and
// emptied afterwards.
TEST_F(Statements, NamedListOfTheThirdQuarter) {
  Open(2005, {Person("ИВАНОВ", 0.01, true, 1000, {{"SUM_B8", 100.0}, {"POZ", 2.0}, {"IMA", "ИВАН"},
                                                   {"STR_NOM", "123-456-789-64"}}),
              Person("ПЕТРОВ", 0.02, true, 500, {{"KAT_PAY", "ИПЕД"}, {"SUM1", 77.0}, {"POZ", 1.0}}),
              Person("СИДОРОВ", 0.03, false, 700, {{"POZ", 3.0}})});
  QueuePeriod(5, 4);
  Menu(kNamedList);
  EXPECT_EQ(Previewed(), std::vector<std::string>{"sps_nm.frf"});
  EXPECT_EQ(Spisok_ls->PackNumber, 4);
  EXPECT_EQ(DocumentCounter, 2);
  EXPECT_NEAR(Contribution28Total, 8900 * 0.14 + 77, 1e-9);
  const std::string printed = PrintedText();
  EXPECT_LT(printed.find("ПЕТРОВ"), printed.find("ИВАНОВ ИВАН"));  // POZ order
  for (const char* shown : {"123-456-789 64", "3000.00", "1246.00", "77.00", "1500.00", "Итого по списку: 2",
                            "за III квартал 2005 года"})
    EXPECT_NE(printed.find(shown), std::string::npos) << shown << "\n" << printed;
  EXPECT_EQ(printed.find("СИДОРОВ"), std::string::npos);
  const std::string pdf = PdfText("sps_nm");
  for (const char* shown : {"ПОИМЕННЫЙ СПИСОК", "087-001-012345", "Пачка № 4", "123-456-789 64", "1246.00",
                            "1323.00", "4500.00"})
    EXPECT_NE(pdf.find(shown), std::string::npos) << shown << "\n" << pdf;
  EXPECT_TRUE(PrintRows("sps_nm.DBF", {"FAM"}).empty());
  EXPECT_FALSE(Spisok_ls->IndsTable->Active());
}

TEST_F(Statements, NothingSelectedPrintsNoList) {
  Open(2005, {Person("ИВАНОВ", 0.01, false, 1000)});
  QueuePeriod(3);
  Menu(kNamedList);
  QueuePeriod(3);
  Menu(kDeviations);
  EXPECT_TRUE(Previewed().empty());
  EXPECT_TRUE(H().Boxes().empty());
}

// The deviation list keeps its rows after printing; a cancelled dialog touches nothing.
TEST_F(Statements, DeviationListAndCancel) {
  Open(2005, {Person("ИВАНОВ", 0.01, true, 1000, {{"ADR_REG", "643,Тула г,,,,Ленина ул,1,,"}, {"IND_REG", 300000.0}}),
              Person("ПЕТРОВ", 0.02, true, 100, {{"ADR_PRG", "643,Москва г,,,,Тверская ул,1,,5"},
                                                 {"IND_PRG", 125009.0}})});
  QueuePeriod(3);
  Menu(kDeviations);
  EXPECT_EQ(Previewed(), std::vector<std::string>{"otklon.frf"});
  const std::vector<std::string> rows = {"FAM=ИВАНОВ ADRR=643,300000,Тула г,,,,Ленина ул,1,, SUMM28=420.00 SUMM1=180.00",
                                         "FAM=ПЕТРОВ ADRR=643,125009,Москва г,,,,Тверская ул,1,,5 SUMM28=42.00 SUMM1=18.00"};
  EXPECT_EQ(PrintRows("otklon.DBF", {"FAM", "ADRR", "SUMM28", "SUMM1"}), rows);
  EXPECT_NEAR(Contribution28Total, 462, 1e-9);

  H().QueueDialog("PerOtch", vcl::DialogAnswer::Cancel());
  Menu(kDeviations);
  EXPECT_EQ(PrintRows("otklon.DBF", {"FAM", "ADRR", "SUMM28", "SUMM1"}), rows);
  EXPECT_EQ(Previewed().size(), 1u);
}

// The check is printed even with nobody selected; rows come by birth-year group and sex, with
// the count of each person's service periods.
TEST_F(Statements, ContributionCheck) {
  Open(2005,
       {Person("ИВАНОВ", 0.01, true, 1000, {{"NAL_STR", 420.0}, {"NAL_NAK", 100.0}}),
        Person("ПЕТРОВА", 0.02, true, 100, {{"SEX", false}, {"DAT_BORN", D(1950, 2, 3)}}),
        Person("СИДОРОВ", 0.03, true, 200, {{"DAT_BORN", D(1960, 2, 3)}})},
       {{{"IDENT", 0.01}, {"POZ", 1.0}, {"DATA_N", D(2005, 1, 1)}, {"DATA_E", D(2005, 3, 31)}},
        {{"IDENT", 0.01}, {"POZ", 2.0}, {"DATA_N", D(2005, 4, 1)}, {"DATA_E", D(2005, 12, 31)}},
        {{"IDENT", 0.03}, {"POZ", 1.0}, {"DATA_N", D(2005, 1, 1)}, {"DATA_E", D(2005, 12, 31)}}});
  QueuePeriod(3);
  Menu(kCheck);
  EXPECT_EQ(Previewed(), std::vector<std::string>{"prov_n.frf"});
  EXPECT_EQ(PrintRows("prov_n.DBF", {"POZ", "FAM", "PR", "SEX", "SUMM", "SUM_S", "SUM_N", "NAL_STR", "CNT_ST"},
                      "order", "PR+SEX"),
            (std::vector<std::string>{
                "POZ=2 FAM=ПЕТРОВА PR=0 SEX=Ж SUMM=300.00 SUM_S=42.00 SUM_N=18.00 NAL_STR=0.00 CNT_ST=0",
                "POZ=3 FAM=СИДОРОВ PR=1 SEX=М SUMM=600.00 SUM_S=84.00 SUM_N=36.00 NAL_STR=0.00 CNT_ST=1",
                "POZ=1 FAM=ИВАНОВ PR=2 SEX=М SUMM=3000.00 SUM_S=420.00 SUM_N=180.00 NAL_STR=420.00 CNT_ST=2"}));
  const std::string printed = PrintedText();
  EXPECT_LT(printed.find("ПЕТРОВА"), printed.find("ИВАНОВ"));
  EXPECT_NE(printed.find("Группа года рождения 0, пол Ж"), std::string::npos) << printed;
  const std::string pdf = PdfText("prov_n");
  for (const char* shown : {"Проверка взносов за I квартал 2005 года", "ИВАНОВ", "420.00", "Всего (3):", "3900.00"})
    EXPECT_NE(pdf.find(shown), std::string::npos) << shown << "\n" << pdf;

  // Nobody selected: the empty form is shown all the same.
  UnselectAll();
  QueuePeriod(3);
  Menu(kCheck);
  EXPECT_EQ(Previewed().size(), 2u);
  EXPECT_TRUE(PrintRows("prov_n.DBF", {"FAM"}).empty());
  EXPECT_NE(PrintedText().find("Всего (0):"), std::string::npos) << PrintedText();
}

}  // namespace
