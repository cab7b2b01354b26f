// The rows of the statements and lists, made from account tables of the test's own, and the
// list of year archives read from a folder.
#include <gtest/gtest.h>

#include <fstream>

#include "app/Spisok_ls.h"
#include "core/layouts.h"
#include "reportout/FormArx.h"
#include "reportout/Lists.h"
#include "reportout/Printing.h"
#include "support/tempdir.h"

namespace {

using namespace reportout;
namespace fs = std::filesystem;

// The row-making functions are called directly, without menu or forms: accounts, service periods
// and print rows live in memory tables built from the program's own layouts. StatementSources
// carries the year, the months and the contribution rule into each call, and the sums are checked
// in the print row and in the returned values. The statement totals are globals: a PackStatement
// begins them anew, while AddToTotalsStatement only adds to them. The archive list at the end
// reads a real temporary folder instead.
tx::Date D(int y, int m, int d) { return *tx::Date::FromYmd(y, m, d); }

// Starts each test with empty accounts and service tables. The print table is opened by the test
// through Print, since its layout depends on the function being tested.
class ListRows : public ::testing::Test {
 protected:
  void SetUp() override {
    accounts.SetInMemory(core::LayoutOf("sps_ls.dbf").fields);
    accounts.Open();
    service.SetInMemory(core::LayoutOf("SPS_STG.DBF").fields);
    service.Open();
    src.reportYear = 2005;
    // 14 % to the insurance part, 6 % to the funded part, birth-year group 2.
    src.contribution = [](double base, int part, int& group) {
      // The group is handed back through the reference; the contribution check writes it to PR, so
      // the fixed 2 can be recognised there.
      group = 2;
      return base * (part == kInsurancePart ? 0.14 : 0.06);
    };
  }
  // Can be called again within a test: closing drops the rows of an in-memory table, so the next
  // statement starts with an empty one, in another layout if needed.
  void Print(const char* layout) {
    print.Close();
    print.SetInMemory(core::LayoutOf(layout).fields);
    print.Open();
  }
  // An account with the same earnings in every month and the given fields.
  void Account(double monthly, std::map<std::string, dbf::Value> fields = {}) {
    accounts.Append();
    for (int m = 1; m <= 12; ++m) accounts.FieldByName("SUMMA" + std::to_string(m)).SetAsFloat(monthly);
    // Set after the months, so that a given field can replace one of them: {"SUMMA12", 5.5} leaves
    // January to November at the monthly sum.
    for (auto& [k, v] : fields) accounts.FieldByName(k).SetValue(v);
    accounts.Post();
  }
  // The tests hold the periods of one person at a time, so IDENT is left unset.
  void Period(tx::Date from, tx::Date to, const char* conditions, const char* longService = "") {
    service.Append();
    service.FieldByName("DATA_N").SetAsDate(from);
    service.FieldByName("DATA_E").SetAsDate(to);
    service.FieldByName("OS_USL").SetAsString(conditions);
    service.FieldByName("OSN_VSL").SetAsString(longService);
    service.FieldByName("POZ_SPS").SetAsString("23200000-17541");
    service.Post();
  }
  // F and S read the current row. After an Append function that is the row just added; after a
  // statement the test has to move to the row it wants.
  double F(const char* field) { return print.FieldByName(field).AsFloat(); }
  std::string S(const char* field) { return print.FieldByName(field).AsString(); }

  dbf::Table accounts{"accounts"};
  dbf::Table service{"service"};
  dbf::Table print{"print"};
  StatementSources src;
};

TEST_F(ListRows, MonthSumsCoverTheRangeOnly) {
  Account(1000, {{"SUM_B2", 300.0}, {"SUMMA12", 5.5}});
  auto q1 = SumAccountMonths(accounts, 1, 3);
  EXPECT_DOUBLE_EQ(q1.earnings, 3000);
  EXPECT_DOUBLE_EQ(q1.excluded, 300);
  EXPECT_DOUBLE_EQ(q1.Net(), 2700);
  EXPECT_DOUBLE_EQ(SumAccountMonths(accounts, 1, 0).earnings, 0);  // months before January
  // October and November at 1000 each and the replaced December: 2000 + 5.5.
  EXPECT_DOUBLE_EQ(SumAccountMonths(accounts, 10, 12).earnings, 2005.5);
}

// Two accounts of pack 5 and one of pack 7: two rows, the first counting two persons. The sums
// run from January to the period's last month (the first quarter here: May is left out).
TEST_F(ListRows, PackStatementHasOneRowPerPack) {
  Print("rasch.DBF");
  src.firstMonth = 1;
  src.monthCount = 3;
  Account(1000, {{"PCHK", 5.0}, {"KAT_PAY", "НР"}, {"SUM_B1", 100.0}});
  Account(500, {{"PCHK", 5.0}, {"KAT_PAY", "НР"}});
  // An account of category ИПЕД has its insurance part in its own field SUM1. The print table has
  // a SUM1 too, but there it is the funded part.
  Account(0, {{"PCHK", 7.0}, {"KAT_PAY", "ИПЕД"}, {"SUMMA2", 200.0}, {"SUM1", 77.0}});
  Account(0, {{"PCHK", 7.0}, {"KAT_PAY", "ИПЕД"}});  // no sums: counted, not a payer
  PackStatement st(print, src);
  st.Start();
  for (accounts.First(); !accounts.Eof(); accounts.Next()) st.AddAccount(accounts);
  st.Finish();

  ASSERT_EQ(print.RecordCount(), 2);
  print.First();
  EXPECT_EQ(print.FieldByName("PCHK").AsInteger(), 5);
  EXPECT_EQ(S("KAT_PAY"), "НР");
  EXPECT_EQ(print.FieldByName("COUNT").AsInteger(), 2);
  // Three months of 1000 and of 500 make 4500. SUM_B1 takes off 100, so both contributions are
  // figured on 4400: 616 and 264.
  EXPECT_DOUBLE_EQ(F("SUM_SV"), 4500);
  EXPECT_DOUBLE_EQ(F("BOL_SV"), 100);
  EXPECT_DOUBLE_EQ(F("SUM28"), 4400 * 0.14);
  EXPECT_DOUBLE_EQ(F("SUM1"), 4400 * 0.06);
  print.Next();
  EXPECT_EQ(print.FieldByName("PCHK").AsInteger(), 7);
  EXPECT_EQ(print.FieldByName("COUNT").AsInteger(), 2);
  EXPECT_DOUBLE_EQ(F("SUM_SV"), 200);
  // The 77 is taken as it stands, not 200 * 0.14 = 28. The funded part still follows the general
  // rule.
  EXPECT_DOUBLE_EQ(F("SUM28"), 77);  // the category keeps its own insurance part
  EXPECT_DOUBLE_EQ(F("SUM1"), 200 * 0.06);

  EXPECT_DOUBLE_EQ(EarningsTotal, 4700);
  // Four accounts are counted in the rows, but the one without any sums is not a payer.
  EXPECT_EQ(PayerCount, 3);
  EXPECT_DOUBLE_EQ(Contribution28Total, 4400 * 0.14 + 77);
  // The base is 4400 of pack 5 and 200 of pack 7; the fixed insurance part of ИПЕД does not change
  // it.
  EXPECT_DOUBLE_EQ(Contribution1Total, 4600 * 0.06);
  // The last pack's count and excluded sum, as its row holds them.
  EXPECT_EQ(DocumentCounter, 2);
  // Pack 5 had 100 excluded, but this variable is not a total over the packs here: pack 7 has
  // nothing excluded, so it ends at zero.
  EXPECT_DOUBLE_EQ(BenefitsTotal, 0);
}

// Accounts without a pack number come first in pack order; they keep a row of their own, so
// the rows add up to the totals.
TEST_F(ListRows, PackStatementKeepsAccountsWithoutPack) {
  Print("rasch.DBF");
  src.firstMonth = 1;
  src.monthCount = 12;
  Account(100, {{"PCHK", 0.0}});
  Account(200, {{"PCHK", 3.0}});
  PackStatement st(print, src);
  st.Start();
  for (accounts.First(); !accounts.Eof(); accounts.Next()) st.AddAccount(accounts);
  st.Finish();
  ASSERT_EQ(print.RecordCount(), 2);
  double rows = 0;
  // The row of pack 0 gives 12 * 100 = 1200 and that of pack 3 gives 12 * 200 = 2400, together the
  // 3600 of the total.
  for (print.First(); !print.Eof(); print.Next()) rows += F("SUM_SV");
  EXPECT_DOUBLE_EQ(rows, EarningsTotal);
  print.First();
  EXPECT_EQ(print.FieldByName("PCHK").AsInteger(), 0);
  EXPECT_DOUBLE_EQ(F("SUM_SV"), 1200);
  EXPECT_DOUBLE_EQ(Contribution28Total, 3600 * 0.14);

  // No account at all: one empty row.
  Print("rasch.DBF");
  PackStatement none(print, src);
  none.Start();
  none.Finish();
  ASSERT_EQ(print.RecordCount(), 1);
  EXPECT_EQ(print.FieldByName("COUNT").AsInteger(), 0);
  // The statement before left 3600 here, so this also shows that a new statement does not carry on
  // from old totals.
  EXPECT_DOUBLE_EQ(EarningsTotal, 0);
}

TEST_F(ListRows, TotalsStatementBefore2001AndIn2001) {
  dbf::Table pay("pay");
  pay.SetInMemory(core::LayoutOf("PAY.DBF").fields);
  pay.Open();
  pay.Append();
  pay.FieldByName("KOD").SetAsString("НР");
  pay.FieldByName("PROC1").SetAsFloat(28);
  pay.FieldByName("PROC2").SetAsFloat(1);
  pay.Post();
  // Only the address is kept, so the table must stay open and alive as long as src is used with
  // it.
  src.pay = &pay;
  src.firstMonth = 4;
  src.monthCount = 3;
  Account(1000, {{"KAT_PAY", "НР"}, {"SUM_B4", 100.0}});
  Account(1000, {{"KAT_PAY", "ХХ"}});  // no rates: no contributions
  // AddToTotalsStatement is called once per account and cannot know which is the first, so the
  // caller clears the totals before each pass.
  EarningsTotal = BenefitsTotal = Contribution1Total = Contribution28Total = 0;
  PayerCount = DocumentCounter = 0;

  src.reportYear = 2000;
  for (accounts.First(); !accounts.Eof(); accounts.Next()) AddToTotalsStatement(accounts, src);
  EXPECT_EQ(DocumentCounter, 2);
  EXPECT_DOUBLE_EQ(EarningsTotal, 6000);
  EXPECT_DOUBLE_EQ(BenefitsTotal, 100);
  // Only the НР account has rates: 3000 less the 100 of SUM_B4 is 2900, giving 812 and 29. The
  // earnings of the other account still count in the total above.
  EXPECT_DOUBLE_EQ(Contribution28Total, 2900 * 0.28);
  EXPECT_DOUBLE_EQ(Contribution1Total, 2900 * 0.01);
  // Payers are not counted for years before 2001, which is why the second pass need not clear this
  // counter.
  EXPECT_EQ(PayerCount, 0);

  EarningsTotal = BenefitsTotal = Contribution1Total = Contribution28Total = 0;
  DocumentCounter = 0;
  src.reportYear = 2001;
  for (accounts.First(); !accounts.Eof(); accounts.Next()) AddToTotalsStatement(accounts, src);
  // From 2001 the contribution rule replaces the category's rates, so the ХХ account pays as well:
  // 6000 - 100 = 5900. The base is April to June only, not from January.
  EXPECT_DOUBLE_EQ(Contribution28Total, 5900 * 0.14);
  EXPECT_DOUBLE_EQ(Contribution1Total, 5900 * 0.06);
  EXPECT_EQ(PayerCount, 2);

  // The form changes with the year: one before 2001, one for 2001, one shared by 2002 and 2003,
  // and another in 2004.
  EXPECT_EQ(SettlementTemplate(2000), "\\rash.frf");
  EXPECT_EQ(SettlementTemplate(2001), "\\rash21.frf");
  EXPECT_EQ(SettlementTemplate(2002), "\\rash22.frf");
  EXPECT_EQ(SettlementTemplate(2003), "\\rash22.frf");
  EXPECT_EQ(SettlementTemplate(2004), "\\rash23.frf");
}

// The named list shows the period's earnings but takes the insurance part on the base from
// January: in the first quarter both are January to March.
TEST_F(ListRows, NamedListTakesTheBaseFromJanuary) {
  Print("sps_nm.DBF");
  Account(1000, {{"FAM", "Иванов"}, {"IMA", "Иван"}, {"STR_NOM", "123-456-789-64"}, {"POZ", 4.0},
                 {"SUM_B8", 100.0}, {"KAT_PAY", "НР"}});
  Account(1000, {{"FAM", "Петров"}, {"KAT_PAY", "ИПЕД"}, {"SUM1", 55.5}});
  struct Case {
    int first;
    double shown, excluded, insurance;
  } cases[] = {{1, 3000, 0, 3000 * 0.14}, {7, 3000, 100, 8900 * 0.14}};
  // For the third quarter the row shows July to September, 3000, but the insurance part is on nine
  // months: 9000 less the 100 of August is 8900, giving 1246. SUM_B8 lies outside the first
  // quarter and changes nothing there.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    src.firstMonth = c.first;
    src.monthCount = 3;
    accounts.First();
    RowContributions rc = AppendNamedListRow(accounts, src, print);
    EXPECT_DOUBLE_EQ(rc.insurance, c.insurance);
    EXPECT_DOUBLE_EQ(rc.funded, 0);
    // Each case adds a row to the same table, so the one to check is the last.
    print.Last();
    EXPECT_EQ(S("FAM"), "Иванов");
    // The account holds a dash before the last two digits; the row has a blank there.
    EXPECT_EQ(S("STR_NOM"), "123-456-789 64");
    EXPECT_EQ(print.FieldByName("POZ").AsInteger(), 4);
    EXPECT_DOUBLE_EQ(F("SUMM_O"), c.shown);
    EXPECT_DOUBLE_EQ(F("SUMM_BL"), c.excluded);
    EXPECT_DOUBLE_EQ(F("SUMM28"), c.insurance);
    EXPECT_DOUBLE_EQ(F("SUMM1"), 0);
  }
  accounts.Last();
  // The category ИПЕД again brings its own SUM1, whatever the earnings are.
  EXPECT_DOUBLE_EQ(AppendNamedListRow(accounts, src, print).insurance, 55.5);

  // Before 2001 the flat rates of the category, on the period's base only.
  dbf::Table pay("pay");
  pay.SetInMemory(core::LayoutOf("PAY.DBF").fields);
  pay.Open();
  pay.Append();
  pay.FieldByName("KOD").SetAsString("НР");
  pay.FieldByName("PROC1").SetAsFloat(28);
  pay.FieldByName("PROC2").SetAsFloat(1);
  pay.Post();
  src.pay = &pay;
  src.reportYear = 2000;
  accounts.First();
  RowContributions old = AppendNamedListRow(accounts, src, print);
  // The months are still July to September from the last case: 3000 - 100 = 2900. A base from
  // January would be 8900.
  EXPECT_DOUBLE_EQ(old.insurance, 2900 * 0.28);
  EXPECT_DOUBLE_EQ(old.funded, 2900 * 0.01);
  // A category that is not in the table, or no table at all, gives zero rates and no error.
  EXPECT_EQ(FlatRatesOf(&pay, "ЧУЖ").insurance, 0);
  EXPECT_EQ(FlatRatesOf(nullptr, "НР").funded, 0);
}

TEST_F(ListRows, DeviationAndCheckRows) {
  src.firstMonth = 4;
  src.monthCount = 3;
  Account(1000, {{"FAM", "Сидоров"}, {"IMA", "Петр"}, {"TN", "   12a"}, {"SEX", true},
                 {"DAT_BORN", D(1970, 5, 6)}, {"ADR_REG", "643,Тула г"}, {"IND_REG", 300000.0},
                 {"SUM_B5", 50.0}, {"NAL_STR", 11.0}, {"NAL_NAK", 22.0}, {"DATE_POST", D(2001, 2, 3)},
                 {"POZ", 9.0}});
  Print("otklon.DBF");
  RowContributions d = AppendDeviationRow(accounts, src, print);
  // Six months of 1000 less the 50 of May are 5950, giving 833 to the insurance part, although the
  // period itself begins in April.
  EXPECT_DOUBLE_EQ(d.insurance, 5950 * 0.14);  // January to June
  EXPECT_DOUBLE_EQ(d.funded, 5950 * 0.06);
  // The postal code is held apart from the address and goes in after the country code.
  EXPECT_EQ(S("ADRR"), "643,300000,Тула г");
  EXPECT_DOUBLE_EQ(F("SUMM28"), d.insurance);
  EXPECT_EQ(print.FieldByName("POZ").AsInteger(), 9);

  Print("prov_n.DBF");
  // The last two arguments are the row's number and the count of service periods. POZ therefore
  // becomes 3 here, while the deviation row above takes the account's own 9.
  AppendContributionCheckRow(accounts, src, print, 3, 2);
  EXPECT_EQ(S("FAM"), "СИДОРОВ");
  EXPECT_EQ(S("TN"), "   12A");  // as held, in capitals
  EXPECT_EQ(print.FieldByName("POZ").AsInteger(), 3);
  EXPECT_EQ(S("SEX"), "М");
  EXPECT_EQ(S("PR"), "2");
  EXPECT_EQ(print.FieldByName("DAT_BORN").AsDate(), D(1970, 5, 6));
  EXPECT_DOUBLE_EQ(F("SUMM"), 3000);
  EXPECT_DOUBLE_EQ(F("SUMM_B"), 50);
  // Unlike the deviation row, the base does not start in January: 3000 - 50 = 2950, giving 413.
  EXPECT_DOUBLE_EQ(F("SUM_S"), 2950 * 0.14);  // the period only
  EXPECT_DOUBLE_EQ(F("SUM_N"), 2950 * 0.06);
  EXPECT_DOUBLE_EQ(F("NAL_STR"), 11);
  EXPECT_DOUBLE_EQ(F("NAL_NAK"), 22);
  EXPECT_EQ(print.FieldByName("DATE_POST").AsDate(), D(2001, 2, 3));
  // A date the account does not have must stay empty in the row.
  EXPECT_TRUE(print.FieldByName("DATE_UVOL").AsDate().IsEmpty());
  EXPECT_EQ(print.FieldByName("CNT_ST").AsInteger(), 2);
}

// Which service periods the preferential report lists for a quarter of 2024.
TEST_F(ListRows, PreferentialPeriodsOfAQuarter) {
  struct Case {
    tx::Date from, to;
    const char *conditions, *longService;
    // What is expected for each quarter in turn. The period from 31 March to 1 July is not listed
    // for the second quarter although it covers all of it, and the row with "Х" and " Y " shows
    // that these texts do not count as conditions.
    bool q[4];
  } cases[] = {
      {D(2024, 2, 1), D(2024, 6, 30), "27-1", "", {true, true, false, false}},
      // Only a quarter that holds the start or the end date: a whole year is listed for the
      // first and the fourth quarter, a period running over the year for none.
      {D(2024, 1, 1), D(2024, 12, 31), "27-1", "", {true, false, false, true}},
      {D(2023, 6, 1), D(2025, 1, 31), "27-1", "", {false, false, false, false}},
      {D(2024, 4, 1), D(2024, 4, 1), "", "ГДЛОТ", {false, true, false, false}},
      {D(2024, 3, 31), D(2024, 7, 1), "27-1", "", {true, false, true, false}},
      {D(2024, 1, 1), D(2024, 12, 31), "", "", {false, false, false, false}},
      {D(2024, 1, 1), D(2024, 12, 31), "Х", " Y ", {false, false, false, false}},
      // No end date: only the quarter it starts in.
      {D(2024, 5, 1), tx::Date(), "27-1", "", {false, true, false, false}},
  };
  for (const Case& c : cases) {
    // Reopening empties the table, so that each case is judged on its single period.
    service.Close();
    service.Open();
    Period(c.from, c.to, c.conditions, c.longService);
    // q counts from zero: for q = 1 the limits are the first of April and the last of June. The
    // function reads the current row of service, the one Period has just added.
    for (int q = 0; q < 4; ++q)
      EXPECT_EQ(PreferentialPeriodInQuarter(service, tx::FirstDayOfMonth(2024, 3 * q + 1),
                                            tx::LastDayOfMonth(2024, 3 * q + 3)),
                c.q[q])
          << c.from.ToDmy() << "-" << c.to.ToDmy() << " '" << c.conditions << "' quarter " << q + 1;
  }
}

TEST_F(ListRows, PreferentialRowsOfAnAccount) {
  Print("rep_lg.DBF");
  Account(0, {{"FAM", "Иванова"}, {"IMA", "Анна"}, {"OTCH", "Петровна"}, {"DOLG", "сварщик"},
              {"STR_NOM", "112-233-445 95"}, {"POZ", 7.0}});
  Period(D(2024, 1, 10), D(2024, 2, 20), "27-ГР", "");
  Period(D(2024, 5, 1), D(2024, 5, 31), "27-ГР", "");  // another quarter
  Period(D(2024, 3, 1), D(2024, 3, 31), "", "");      // no special conditions
  // The result is the number of rows added. Of the three periods only the first has conditions and
  // also touches the first quarter.
  int n = AppendPreferentialRows(accounts, service, D(2024, 1, 1), D(2024, 3, 31),
                                 "Цех № 1 очень длинного названия подразделения предприятия", print);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(S("WORK"), "27-ГР");
  EXPECT_EQ(S("POZ_SPS"), "23200000-17541");
  EXPECT_EQ(S("FAM"), "ИВАНОВА");
  EXPECT_EQ(S("OTCH"), "ПЕТРОВНА");
  EXPECT_EQ(S("DOLG"), "СВАРЩИК");
  EXPECT_EQ(S("STR_NOM"), "112-233-445 95");
  EXPECT_EQ(print.FieldByName("POZ").AsInteger(), 7);
  EXPECT_EQ(print.FieldByName("DATA_N").AsDate(), D(2024, 1, 10));
  EXPECT_EQ(print.FieldByName("DATA_E").AsDate(), D(2024, 2, 20));
  // The department's name has to fit the field uncut, and unlike the person's names it is not put
  // in capitals.
  EXPECT_EQ(S("OTDEL"), "Цех № 1 очень длинного названия подразделения предприятия");
}

// Adds one account with both addresses filled, so that each function shows which it prefers. The
// registered address has an empty town, and the surname a trailing blank that must not reach the
// output.
class PersonalRows : public ListRows {
 protected:
  void SetUp() override {
    ListRows::SetUp();
    // The order is region, district, number and name; the first three joined with dashes make the
    // code 087-001-012345.
    card = {"087", "001", "012345", "ООО Ромашка"};
    Account(0, {{"FAM", "Иванов "}, {"IMA", "Иван"}, {"OTCH", "Иванович"}, {"SEX", true},
                {"STR_NOM", "123-456-789 64"}, {"DAT_BORN", D(1964, 3, 5)}, {"IND_REG", 142700.0},
                {"ADR_REG", "643,Московская обл,Ленинский р-н,,пос. Дрожжино,Новая ул,7,2,15"},
                {"ADR_PRG", "643,Москва г,,,,Тверская ул,1,,5"}, {"IND_PRG", 125009.0}});
  }
  CardIdentity card;
};

TEST_F(PersonalRows, RetireeRowAndFileLine) {
  Print("sps_pns.DBF");
  AppendRetireeRow(accounts, print);
  EXPECT_EQ(S("A"), "123-456-789 64");
  EXPECT_EQ(S("B"), "ИВАНОВ");
  EXPECT_EQ(S("E"), "05/03/1964");
  // The print row takes the address as held, without the postal code; only the export line puts
  // the code in, in place of the country.
  EXPECT_EQ(S("G"), "643,Московская обл,Ленинский р-н,,пос. Дрожжино,Новая ул,7,2,15");
  EXPECT_EQ(S("I"), "М");
  EXPECT_EQ(S("F"), "По старости");
  EXPECT_EQ(S("H"), "Ленинский р-н");
  // The town is empty, so the settlement stands in its place.
  EXPECT_EQ(RetireeExportLine(accounts, card),
            "123-456-789 64;Иванов;Иван;Иванович;05.03.1964;М;142700,Московская обл,пос. Дрожжино,"
            "Новая ул,7,2,15;;Ленинский р-н;087-001-012345;ООО Ромашка;0");

  // The opposite case: a town but no settlement, no district, a woman and no birth date. Missing
  // values leave their field empty and keep its semicolon, so the later fields do not shift.
  accounts.Edit();
  accounts.FieldByName("ADR_REG").SetAsString("643,Тульская обл,,Тула г,,Ленина ул,1,,");
  accounts.FieldByName("SEX").SetAsBoolean(false);
  accounts.FieldByName("DAT_BORN").Clear();
  accounts.Post();
  EXPECT_EQ(RetireeExportLine(accounts, card),
            "123-456-789 64;Иванов;Иван;Иванович;;Ж;142700,Тульская обл,Тула г,Ленина ул,1,,;;;"
            "087-001-012345;ООО Ромашка;0");
}

TEST_F(PersonalRows, ExportFileNameStaysInItsFolder) {
  // The name is the district and the number joined; the region is not part of it.
  EXPECT_EQ(RetireeExportFileName(card), "001012345");
  // Parent folder, separators of both kinds, an empty name and a drive letter: each would lead
  // somewhere other than a file in the folder. The empty result stands for "no usable name", and
  // the retirees command then reports that the file cannot be made.
  for (auto [raion, nomer] : {std::pair{"..", ""}, {"../", "x"}, {"0\\1", "2"}, {"", ""}, {"a:", "b"}})
    EXPECT_EQ(RetireeExportFileName({"087", raion, nomer, ""}), "") << raion << nomer;
}

TEST_F(PersonalRows, MissingInfoRowTakesTheFirstServicePeriod) {
  Print("sps_ots.DBF");
  Period(D(2003, 2, 1), D(2003, 6, 30), "");
  Period(D(2003, 8, 1), D(2003, 12, 31), "");
  AppendMissingInfoRow(accounts, &service, card, "Ромашка", 2003, print);
  EXPECT_EQ(S("A"), "123-456-789 64");
  EXPECT_EQ(S("D"), "ИВАНОВИЧ");
  EXPECT_EQ(S("E"), "05/03/1964");
  // ADR_PRG with its own postal code wins over ADR_REG here, the other way round from the retirees
  // list. ADR_REG is used when ADR_PRG is empty, as the menu test shows for Иванов.
  EXPECT_EQ(S("G"), "643,125009,Москва г,,,,Тверская ул,1,,5");
  // The dates of service are written with dots, the birth date above with slashes.
  EXPECT_EQ(S("H"), "01.02.2003");
  EXPECT_EQ(S("I"), "30.06.2003");
  EXPECT_EQ(S("NM_RBD"), "Ромашка");
  EXPECT_EQ(S("KOD_RBD"), "087-001-012345");
  EXPECT_EQ(print.FieldByName("YEAR").AsInteger(), 2003);

  // Without any period the dates stay empty.
  service.Close();
  service.Open();
  // Adds a second row to the same table, and S then reads that one.
  AppendMissingInfoRow(accounts, &service, card, "Ромашка", 2003, print);
  EXPECT_EQ(S("H"), "");
  EXPECT_EQ(S("I"), "");
}

// --- list of year archives --------------------------------------------------------------

TEST(YearArchives, DatesOfTheYearsArchivesNewestFirst) {
  testsupport::TempDir dir;
  fs::create_directories(dir.path() / "arc" / "24250101");  // a folder, not an archive
  // A name is two digits for the archive's year and six for the date it was made, as year, month,
  // day: 24250301 belongs to 2024 and dates from 1 March 2025. Too few digits, letters, a month
  // 13, a 30 February and a leading dot all drop the name.
  for (const char* name : {"24240105.zip", "24250301.zip", "24241231.ZIP", "2424.zip", "24ab0101.zip",
                           "24241332.zip", "24240230.zip", "25240105.zip", "99991231.zip", "05060708.zip",
                           ".24240106.zip", "24240107.bak"})
    std::ofstream(dir.path() / "arc" / name) << "x";
  auto dates = ListYearArchives(dir.path(), 2024);
  // The extension is not looked at: 24240107.bak gives 7 January 2024, and .ZIP in capitals counts
  // as well.
  std::vector<tx::Date> expected = {D(2025, 3, 1), D(2024, 12, 31), D(2024, 1, 7), D(2024, 1, 5)};
  EXPECT_EQ(dates, expected);
  // The two-digit years of the date are placed in their century: 99 is 1999, while 06 in the next
  // check is 2006.
  EXPECT_EQ(ListYearArchives(dir.path(), 1999), std::vector<tx::Date>{D(1999, 12, 31)});
  EXPECT_EQ(ListYearArchives(dir.path(), 2005), std::vector<tx::Date>{D(2006, 7, 8)});
  EXPECT_TRUE(ListYearArchives(dir.path(), 2023).empty());
  // A folder that does not exist gives an empty list and does not throw.
  EXPECT_TRUE(ListYearArchives(dir.path() / "none", 2024).empty());
  EXPECT_EQ(ArchiveYearCode(1999), 99);
  // The code is a number without the leading zero, while the file name has "05".
  EXPECT_EQ(ArchiveYearCode(2005), 5);
}

}  // namespace
