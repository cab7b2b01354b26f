// The ledger tables of the years from 2013: column names, the tables the era's editor
// window opens (made from the templates when the year folder lacks them), and their rows.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Spisok_ls.h"
#include "ledgers/LedgerTables.h"
#include "ledgers/Pens2013.h"
#include "ledgers/Pens2014.h"
#include "ledgers/Pens2017.h"
#include "ledgers/Pens2020.h"
#include "support_app/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace ledgers;

// Months are joined without padding. In TariffColumn the first number picks the group, the second
// the part and the last the month; group 0 gives S4 instead of S3 with a digit, so 0, 2, 12 makes
// S4212.
TEST(LedgerColumns, MonthAndTariffColumnNames) {
  EXPECT_EQ(MonthColumn("SUM", 1), "SUM1");
  EXPECT_EQ(MonthColumn("SUM", 10), "SUM10");
  EXPECT_EQ(TariffColumn(4, 1, 1), "S3411");
  EXPECT_EQ(TariffColumn(1, 1, 10), "S31110");
  EXPECT_EQ(TariffColumn(1, 2, 10), "S31210");
  EXPECT_EQ(TariffColumn(0, 2, 12), "S4212");
  // The five columns of part 1 come before those of part 2, with group 0 last in each half.
  EXPECT_EQ(TariffColumnsOfMonth(3),
            (std::vector<std::string>{"S3113", "S3213", "S3313", "S3413", "S413", "S3123", "S3223",
                                      "S3323", "S3423", "S423"}));
  EXPECT_EQ(FirstMonthOfQuarter(1), 1);
  EXPECT_EQ(FirstMonthOfQuarter(4), 10);
}

class LedgerTables : public testsupport::ProgramFixture {
 protected:
  void OpenYearWithAccount(int year) {
    WriteTable(YearFolder(year), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01)});
    StartYear(year);
  }
  // A closed table gives an empty name, so a table that failed to open shows as a mismatch.
  static std::string FileOf(const dbf::Table* t) { return t->Active() ? t->FilePath().filename().string() : ""; }
};

TEST_F(LedgerTables, EachEraOpensItsTablesFromTheTemplates) {
  // A table already in the year folder keeps its rows; the missing ones come from the templates.
  WriteTable(YearFolder(2021), "bs2017.dbf", {{{"IDENT", 0.01}, {"SUM10", 123.45}}});
  OpenYearWithAccount(2021);
  ASSERT_NE(Pens2017, nullptr);
  ASSERT_NE(Pens2020, nullptr);
  EXPECT_EQ(FileOf(Pens2017->Pn2010), "bs2017.dbf");
  EXPECT_EQ(FileOf(Pens2017->Dop_pn), "pn2012.dbf");
  EXPECT_EQ(FileOf(Pens2017->LgVzn), "lg2014.dbf");
  EXPECT_EQ(FileOf(Pens2017->Lgot2017), "lg2017.dbf");
  EXPECT_EQ(FileOf(Pens2017->KorrTable), "kr2014.dbf");
  EXPECT_EQ(FileOf(Pens2020->Pn2010), "ml2020.dbf");
  // bs2017.dbf is left out because the test wrote it itself.
  for (const char* f : {"pn2012.dbf", "lg2014.dbf", "lg2017.dbf", "kr2014.dbf", "ml2020.dbf"})
    EXPECT_TRUE(fs::exists(YearFolder(2021) / f)) << f;
  // The field below is read from the current row, so the account has to be found first.
  ASSERT_TRUE(LocateLedgerRow(*Pens2017->Pn2010, 0.01));
  EXPECT_EQ(Pens2017->Pn2010->FieldByName(MonthColumn("SUM", 10)).AsFloat(), 123.45);
  EXPECT_EQ(Pens2013, nullptr);
  EXPECT_EQ(Pens2014, nullptr);

  YearLedgers l = LedgersOfYear(2021);
  EXPECT_EQ(l.main, Pens2017->Pn2010);
  EXPECT_EQ(l.reduced, Pens2020->Pn2010);
  // With 2021 open, asking for 2016 gives a null main table, which callers have to expect.
  EXPECT_EQ(LedgersOfYear(2016).main, nullptr);
}

TEST_F(LedgerTables, EarlierEras) {
  OpenYearWithAccount(2015);
  ASSERT_NE(Pens2014, nullptr);
  EXPECT_EQ(FileOf(Pens2014->Pn2010), "bs2013.dbf");
  EXPECT_EQ(FileOf(Pens2014->LgVzn), "lg2014.dbf");
  EXPECT_EQ(FileOf(Pens2014->KorrTable), "kr2014.dbf");
  EXPECT_EQ(LedgersOfYear(2015).tariffs, Pens2014->LgVzn);
  EXPECT_EQ(Pens2017, nullptr);

  // A second year starts in the same process, so the windows of the first are destroyed and the
  // current folder is put back before it.
  vcl::App().DestroyForms();
  fs::current_path(Dir());
  OpenYearWithAccount(2013);
  ASSERT_NE(Pens2013, nullptr);
  EXPECT_EQ(FileOf(Pens2013->Pn2010), "bs2013.dbf");
  EXPECT_EQ(FileOf(Pens2013->Dop_pn), "pn2012.dbf");
  // 2013 has no separate table of tariff payments.
  EXPECT_EQ(LedgersOfYear(2013).tariffs, nullptr);
}

// Without the file and its template the year still opens; the fault is said once and the
// table stays closed.
TEST_F(LedgerTables, AMissingTemplateIsSaidAndTheYearOpens) {
  // The template has to go before the year is opened, since that is when the missing tables are
  // made.
  fs::remove(Dir() / "lg2017.dbf");
  OpenYearWithAccount(2018);
  ASSERT_NE(Spisok_ls, nullptr);
  ASSERT_NE(Pens2017, nullptr);
  EXPECT_FALSE(Pens2017->Lgot2017->Active());
  EXPECT_TRUE(Pens2017->Pn2010->Active());
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_NE(H().Boxes()[0].text.find("lg2017.dbf"), std::string::npos) << H().Boxes()[0].text;
  EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
}

TEST_F(LedgerTables, RowsByIdent) {
  OpenYearWithAccount(2021);
  dbf::Table& main = *Pens2017->Pn2010;
  // Finding a row never adds one. EnsureLedgerRow returns true when it had to add the row and
  // false when it was there, so calling it twice leaves one.
  EXPECT_FALSE(LocateLedgerRow(main, 0.01));
  EXPECT_TRUE(EnsureLedgerRow(main, 0.01));
  EXPECT_FALSE(EnsureLedgerRow(main, 0.01));
  EXPECT_EQ(main.RecordCount(), 1);
  EXPECT_EQ(main.FieldByName("IDENT").AsFloat(), 0.01);

  // Corrections: any number of rows per account.
  dbf::Table& korr = *Pens2017->KorrTable;
  for (int kv : {3, 6, 9}) {
    korr.Append();
    korr.FieldByName("IDENT").SetAsFloat(0.01);
    korr.FieldByName("KVART").SetAsInteger(kv);
    korr.Post();
  }
  // The filter has to be set and then switched on; after that RecordCount counts the matching
  // rows.
  korr.SetFilter(core::IdentFilter(0.01));
  korr.SetFiltered(true);
  EXPECT_EQ(korr.RecordCount(), 3);
  korr.SetFiltered(false);
}

}  // namespace
