// The income-tax register by separate subdivision (frm4pdr.DBF).
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
using testsupport::Row;
using Table = std::vector<std::vector<std::string>>;
namespace fs = std::filesystem;

class SubdivisionRegister : public TaxFixture {
 protected:
  void Open(int year, std::vector<Row> accounts, std::vector<Row> income, std::vector<Row> deductions = {}) {
    WriteCard();
    InstallTemplates();
    WriteTable(YearFolder(year), "sps_ls.dbf", accounts);
    WriteTable(YearFolder(year), "NAL_SUM.DBF", income);
    WriteTable(YearFolder(year), "SPS_VCH.DBF", deductions);
    WriteTable(YearFolder(year), "pdr2015.dbf",
               {{{"NM_PDR", 3.0}, {"OKATO", std::string("45286580")}, {"KPP", std::string("770102001")},
                 {"N_NAL", std::string("7702")}, {"PODR", std::string("Филиал на Тверской")}}});
    StartYear(year);
  }
  Table Run(const std::vector<std::string>& fields) {
    Table rows;
    report::SetPreviewHandler([&](const report::PreparedReport&) { rows = Rows(*Spisok_ls->IndsTable, fields); });
    H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok());
    MainWindow->MainMenu1->FindItem("Отчеты/НДФЛ/Реестр (по подразделениям)")->UserClick();
    report::SetPreviewHandler(nullptr);
    return rows;
  }
  static Row Person(const std::string& fam, double ident, Row more = {}) {
    Row r = Account(fam, tx::Format("%7i", static_cast<int>(ident * 100)), ident, {{"PRIZ", true}, {"REZ", true}});
    for (auto& [k, v] : more) r[k] = v;
    return r;
  }
};

TEST_F(SubdivisionRegister, RowsBySubdivisionAndRateGroup) {
  Open(2024,
       {Person("АНДРЕЕВ", 0.01, {{"OKATO", std::string("3")}, {"PD_NAL1", 100.0}}),
        Person("БОРИСОВ", 0.02, {{"OKATO", std::string("3")}, {"PD_NAL1", 30.0}}),
        Person("ВАСИЛЬЕВ", 0.03, {{"OKATO", std::string("99")}}), Person("ГРИГОРЬЕВ", 0.04)},
       {Income(0.01, 0, 1, "2000", 1000), Income(0.02, 0, 1, "2000", 2000, 100, "503"),
        Income(0.03, 1, 1, "2000", 100), Income(0.04, 0, 1, "2000", 50)},
       {Deduction(0.02, "126", 400)});
  Table rows = Run({"OKATO1", "PR", "OKATO", "KPPO", "N_NALO", "PROC", "NAME", "SUM_VAL", "SUM_VCH", "SUM_OB", "RAS_NAL",
                    "SUM_NAL"});
  EXPECT_EQ(Previews().back().templateName, "frm4pdr.frf");
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"3", "0", "45286580", "770102001", "7702", "13.00", "Филиал на Тверской",
                                               "3000.00", "500.00", "2500.00", "325.00", "130.00"}));
  EXPECT_EQ(rows[1][1], "1");
  EXPECT_EQ(rows[5][1], "5");
  // An unknown subdivision and no subdivision share the enterprise's rows; the first of
  // them names the OKATO it was made with.
  EXPECT_EQ(rows[6], (std::vector<std::string>{"", "0", "99", "770101001", "7701", "13.00", "", "50.00", "0.00", "50.00",
                                               "7.00", "0.00"}));
  EXPECT_EQ(rows[7][0], "");
  EXPECT_EQ(rows[7][7], "100.00");  // 35 % of ВАСИЛЬЕВ
  EXPECT_EQ(rows[7][10], "35.00");
}

// A deduction above the income left is counted only as far as the income takes it, as the
// certificates count it: the register's income less its deductions is its base.
TEST_F(SubdivisionRegister, DeductionsCountUpToTheIncome) {
  Open(2024,
       {Person("ВОЛКОВА", 0.01, {{"OKATO", std::string("3")}}),
        Person("ПАВЛОВА", 0.02, {{"OKATO", std::string("3")}, {"PD_NAL1", 44616.0}}),
        Person("ЁЛКИН", 0.03, {{"OKATO", std::string("3")}})},
       {Income(0.01, 0, 1, "2000", 1000), Income(0.02, 0, 1, "2000", 360000), Income(0.03, 0, 1, "2000", 50000)},
       {Deduction(0.01, "126", 16800), Deduction(0.02, "126", 16800), Deduction(0.03, "126", 1400),
        Deduction(0.03, "311", 100000)});
  Table rows = Run({"PROC", "SUM_VAL", "SUM_VCH", "SUM_OB", "RAS_NAL"});
  ASSERT_FALSE(rows.empty());
  // 1 000 + 16 800 + (1 400 + 48 600 of the property deduction).
  EXPECT_EQ(rows[0], (std::vector<std::string>{"13.00", "411000.00", "67800.00", "343200.00", "44616.00"}));
}

TEST_F(SubdivisionRegister, NonResidentBefore2011GoesToTheThirtyPercentRow) {
  for (int year : {2010, 2011}) {
    SCOPED_TRACE(year);
    Open(year, {Person("АНДРЕЕВ", 0.01, {{"REZ", false}})}, {Income(0.01, 0, 1, "2000", 1000)});
    Table rows = Run({"PR", "PROC", "SUM_VAL", "RAS_NAL"});
    if (year == 2010) {
      EXPECT_EQ(rows, (Table{{"3", "30.00", "1000.00", "300.00"}}));
    } else {
      ASSERT_EQ(rows.size(), 6u);
      EXPECT_EQ(rows[0], (std::vector<std::string>{"0", "13.00", "1000.00", "130.00"}));
    }
    CloseProgram();
  }
}

// The fixed advance payments of a foreign worker reduce the tax of group 0 and, for what is
// left, of group 3, as the person's 2-НДФЛ certificate credits them. Crediting every group 0-2
// up to the whole advance and limiting group 3 only by the credit of group 2 would credit the
// advance twice (1000 paid, 800 in group 0 and 300 in group 3) and would let a group whose
// tax was over-withheld take credits back (a negative advance in the register).
TEST_F(SubdivisionRegister, AdvancePaymentsCreditedOnceAndNeverNegative) {
  struct Case {
    double advance, withheld, side30Withheld;
    const char* main;
    const char* thirty;
  } cases[] = {
      {1000, 500, 0, "800.00", "200.00"},  // 1300 computed in the main group; the rest to 30 %
      {2000, 500, 0, "800.00", "300.00"},  // the 30 % tax limits its share
      {2000, 500, 100, "800.00", "200.00"},
      {1000, 1500, 0, "0.00", "300.00"},   // more withheld than computed: no credit, not a negative one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.advance << " " << c.withheld << " " << c.side30Withheld);
    Open(2024, {Person("АНДРЕЕВ", 0.01, {{"AVANS_PL1", c.advance}, {"PD_NAL1", c.withheld}, {"PD_NAL2", 999.0}})},
         {Income(0.01, 0, 1, "2000", 10000), Income(0.01, 1, 1, "2000", 100), Income(0.01, 3, 1, "2000", 1000)});
    tax::WriteSideFile(YearFolder(2024), "1", 3, {c.side30Withheld, 0, 0, 0, 0});
    Table rows = Run({"PR", "AVANS", "SUM_NAL"});
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0][1], std::string(c.main));
    EXPECT_EQ(rows[1][1], "0.00");
    EXPECT_EQ(rows[1][2], "999.00");
    EXPECT_EQ(rows[3][1], std::string(c.thirty));
    double credited = 0;
    for (const auto& r : rows) {
      EXPECT_GE(std::stod(r[1]), 0.0) << "group " << r[0];
      credited += std::stod(r[1]);
    }
    EXPECT_LE(credited, c.advance);
    EXPECT_EQ(rows[2][1], "0.00");
    CloseProgram();
  }
}

}  // namespace
