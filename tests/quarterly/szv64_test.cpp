// СЗВ-6-4 packs of 2013 by category and contract type, their print rows and description, and the
// СПВ-1 packs of 2013 that a "ПЕНС" run writes instead.
#include <algorithm>

#include "packets/PacketState.h"
#include "quarterly/Szv64Packets.h"
#include "quarterly_fixture.h"

namespace {

using namespace quarterlytest;
using quarterly::kCivilContract;
using quarterly::kLabourContract;

// Builds one ledger row from column stems: the i-th value goes to the stem plus i, so {"NSS", {0,
// 500, 0}} sets NSS1, NSS2 and NSS3, and {"NSD", {1000}} sets NSD1 alone. The category goes to TP1
// to TP3 whether or not the month has amounts. An empty category writes no TP column at all, as
// the stored accruals need.
Row Months(double ident, std::initializer_list<std::pair<const char*, std::vector<double>>> columns,
           const std::string& category = "НР") {
  Row r{{"IDENT", ident}};
  if (!category.empty())
    for (int m = 1; m <= 3; ++m) r["TP" + std::to_string(m)] = category;
  for (const auto& [stem, values] : columns)
    for (std::size_t i = 0; i < values.size(); ++i) r[stem + std::to_string(i + 1)] = values[i];
  return r;
}

// Tests of the СЗВ-6-4 packs load their data through OpenQuarter, while the СПВ-1 test builds a
// larger ledger of its own. OpenQuarter must run before the dialogs are answered and the menu item
// clicked.
class Szv64 : public QuarterlyFixture {
 protected:
  // АНДРЕЕВ: labour and civil-law payments, an additional-tariff base, a period with
  // conditions; БОРИСОВ: civil-law payments only and one plain period; ВАСИЛЬЕВ: months of the
  // category without amounts.
  void OpenQuarter() {
    // Each month's 12000 splits into 10000 under the limit and 2000 over it, giving 36000, 30000
    // and 6000 for the quarter. Contributions add up to 4200 and 1800. The civil-law payment of
    // 1000 is in month 1 with 140 and 60 charged, and the additional-tariff base is 500 in month
    // 2.
    const Row andreev = Months(0.01, {{"NS", {12000, 12000, 12000}},
                                      {"SUM", {10000, 10000, 10000}},
                                      {"NN", {2000, 2000, 2000}},
                                      {"NLS", {1400, 1400, 1400}},
                                      {"NLN", {600, 600, 600}},
                                      {"NSS", {0, 500, 0}},
                                      {"NSD", {1000}},
                                      {"SUMP", {1000}},
                                      {"NLSP", {140}},
                                      {"NLNP", {60}}});
    // The stored accruals hold the civil-law share too, one kopeck over.
    const Row stored = Months(0.01, {{"NLS", {1540.01, 1400, 1400}}, {"NLN", {660, 600, 600}}}, "");
    const Row boris = Months(0.02, {{"NSD", {3000}}, {"SUMP", {3000}}, {"NLSP", {420}}, {"NLNP", {180}}});
    // Just the category in TP1 to TP3, which is enough to get a document.
    const Row vasil = Months(0.03, {});
    // The period of БОРИСОВ runs to 30.06.2013, past the quarter, to check that it is cut at the
    // quarter's end. Only АНДРЕЕВ has stored accruals, so the others keep their computed ones.
    OpenWith(2013, {Person("АНДРЕЕВ", 1), Person("БОРИСОВ", 2), Person("ВАСИЛЬЕВ", 3)},
             {Period(0.01, 1, D(2013, 1, 1), D(2013, 3, 31), {{"TERR_USL", std::string("РКС")}}),
              Period(0.02, 1, D(2013, 2, 15), D(2013, 6, 30))},
             {{"bs2013.dbf", {andreev, boris, vasil}}, {"pn2012.dbf", {stored}}, {"PAY.dbf", PayOf({"НР"})}});
  }
};

TEST_F(Szv64, LabourAndCivilLawSeries) {
  OpenQuarter();
  // The second argument is the first pack number and the fourth the type of information, 0 for an
  // initial run and 2 for a cancelling one.
  QueuePerOtch(3, 3, 0, 0, "10.04.2013");
  MainWindow->N6411Click();
  const auto files = OutFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{FileNotice(files)});
  EXPECT_EQ(files[0].filename(), PackName(2013, 3));

  const auto labour = XmlLines(files[0]);
  EXPECT_EQ(labour[13], "<ВХОДЯЩАЯ_ОПИСЬ_ПО_СУММАМ_ВЫПЛАТ_И_ПО_СТРАХОВЫМ_ВЗНОСАМ>");
  // АНДРЕЕВ and ВАСИЛЬЕВ; БОРИСОВ has civil-law payments alone and appears in the second pack.
  EXPECT_EQ(labour[34], "<Количество>2</Количество>");
  EXPECT_EQ(labour[45], "<ТипДоговора>ТРУДОВОЙ</ТипДоговора>");
  EXPECT_EQ(std::vector<std::string>(labour.begin() + 48, labour.begin() + 51),
            (std::vector<std::string>{
                "<СуммаВыплатВсего>36000.00</СуммаВыплатВсего>",
                "<СуммаВыплатНачисленыСтраховыеВзносыНеПревышающие>30000.00</СуммаВыплатНачисленыСтраховыеВзносыНеПревышающие>",
                "<СуммаВыплатНачисленыСтраховыеВзносыПревышающие>6000.00</СуммаВыплатНачисленыСтраховыеВзносыПревышающие>"}));
  // Stored accruals add up to 1540.01 + 1400 + 1400 = 4340.01; less the civil-law 140 that leaves
  // 4200.01, one kopeck above the computed 4200.00. The paid line below stays at 4200.00.
  EXPECT_EQ(labour[53], "<Начислено>4200.01</Начислено>");
  EXPECT_EQ(labour[54], "<Уплачено>4200.00</Уплачено>");

  const auto a = Doc(labour, "СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_О_СТРАХОВЫХ_ВЗНОСАХ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ");
  EXPECT_EQ(a[1], "<НомерВпачке>2</НомерВпачке>");
  EXPECT_TRUE(Has(a, "<ТипДоговора>ТРУДОВОЙ</ТипДоговора>"));
  EXPECT_EQ(Count(a, "<ТипСтроки>МЕСЦ</ТипСтроки>"), 6);  // three payment months, three tariff months
  // Index 3 is the fourth block: three months come first, then the total.
  const auto tariff = Doc(a, "СуммаВыплатИвознагражденийПоДопТарифу", 3);
  EXPECT_EQ(tariff, (std::vector<std::string>{"<СуммаВыплатИвознагражденийПоДопТарифу>", "<ТипСтроки>ИТОГ</ТипСтроки>",
                                              "<СуммаВыплатПоДопТарифу27-1>500.00</СуммаВыплатПоДопТарифу27-1>",
                                              "<СуммаВыплатПоДопТарифу27-2-18>0</СуммаВыплатПоДопТарифу27-2-18>",
                                              "</СуммаВыплатИвознагражденийПоДопТарифу>"}));
  // The stored accrual less the civil-law share, which it also holds.
  EXPECT_TRUE(Has(a, "<Начислено>4200.01</Начислено>"));
  // The stored 660 + 600 + 600 = 1860 less the civil-law 60.
  EXPECT_TRUE(Has(a, "<Начислено>1800.00</Начислено>"));
  EXPECT_EQ(Count(a, "<СтажевыйПериод>"), 1);
  EXPECT_EQ(a[a.size() - 2], "<ДатаЗаполнения>10.04.2013</ДатаЗаполнения>");
  // ВАСИЛЬЕВ's months are the category's without amounts: a document of zeros.
  const auto v = Doc(labour, "СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_О_СТРАХОВЫХ_ВЗНОСАХ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ", 1);
  EXPECT_EQ(v[1], "<НомерВпачке>3</НомерВпачке>");
  EXPECT_TRUE(Has(v, "<СуммаВыплатВсего>0</СуммаВыплатВсего>"));
  EXPECT_FALSE(Has(v, "<СуммаВыплатИвознагражденийПоДопТарифу>"));

  const auto civil = XmlLines(files[1]);
  EXPECT_EQ(civil[45], "<ТипДоговора>ГРАЖДАНСКО-ПРАВОВОЙ</ТипДоговора>");
  const auto ac = Doc(civil, "СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_О_СТРАХОВЫХ_ВЗНОСАХ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ");
  // Half the count of the labour document, since the additional-tariff months are reported there
  // and not repeated here.
  EXPECT_EQ(Count(ac, "<ТипСтроки>МЕСЦ</ТипСтроки>"), 3);
  EXPECT_TRUE(Has(ac, "<СуммаВыплатВсего>1000.00</СуммаВыплатВсего>"));
  EXPECT_TRUE(Has(ac, "<Начислено>140.00</Начислено>"));
  // His service periods go with his labour document.
  EXPECT_FALSE(Has(ac, "<СтажевыйПериод>"));
  const auto b = Doc(civil, "СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_О_СТРАХОВЫХ_ВЗНОСАХ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ", 1);
  // The ledger period ends on 30.06.2013, and the file gives the last day of the quarter instead.
  EXPECT_EQ(Block(b, "<СтажевыйПериод>", "</СтажевыйПериод>"),
            (std::vector<std::string>{"<СтажевыйПериод>", "<НомерСтроки>1</НомерСтроки>",
                                      "<ДатаНачалаПериода>15.02.2013</ДатаНачалаПериода>",
                                      "<ДатаКонцаПериода>31.03.2013</ДатаКонцаПериода>", "</СтажевыйПериод>"}));

  // The table holds the last pack made, the civil-law one. The dates of АНДРЕЕВ are blank because
  // his period went into the labour document.
  EXPECT_EQ(PrintRows("PENS2.DBF", {"FAM", "DOG", "KAT_P", "NAIM_P", "NS1", "SUM1", "DATE_N", "DATE_E", "SUMM_R", "T_FRM"}),
            (std::vector<std::vector<std::string>>{
                {"АНДРЕЕВ", "2", "НР", "НР категория", "1000.00", "1000.00", "", "", "140.00", "0"},
                {"БОРИСОВ", "2", "НР", "НР категория", "3000.00", "3000.00", "15.02.2013", "31.03.2013", "420.00", "0"}}));
  // Totals of the civil-law pack: 1000 + 3000 = 4000 paid and 140 + 420 = 560 charged. MAX is zero
  // as neither person has a civil-law amount over the limit.
  EXPECT_EQ(PrintRows("DESCR.DBF", {"NUM", "COUNT", "CZV4", "SUM", "SUM2", "MAX", "STR", "UP_STR", "DOG", "KAT", "TYP_SV"}),
            (std::vector<std::vector<std::string>>{
                {"4", "2", "2", "4000.00", "4000.00", "0.00", "560.00", "560.00", "2", "НР", "ИСХД"}}));
  // One row per pack. STR of pack 3 is the reconciled 4200.01, so the register agrees with the
  // file.
  EXPECT_EQ(Register(2013, {"PCHK", "KVART", "TP_FORM", "TYPE", "STR", "CNT"}),
            (std::vector<std::vector<std::string>>{{"3", "5", "ИСХД", "НР", "4200.01", "2"},
                                                   {"4", "5", "ИСХД", "НР", "560.00", "2"}}));
  EXPECT_EQ(PreviewNames(), (std::vector<std::string>{"inds64.frf", "sps2010.frf", "dsc2013.frf", "inds64.frf",
                                                      "sps2010.frf", "dsc2013.frf"}));
  EXPECT_EQ(PrintProblems(), std::vector<std::string>{});
  // АНДРЕЕВ is in both packs and keeps the number of the later one, 4. POZ counts persons from 1,
  // whereas the number in the file starts from 2 after the inventory.
  EXPECT_EQ(AccountRows(2013, {"POZ", "PCHK"}),
            (std::vector<std::vector<std::string>>{{"1", "4"}, {"2", "4"}, {"2", "3"}}));
  EXPECT_TRUE(fs::exists(Dir() / "save" / "01-2013" / files[1].filename()));
}

// The print of a document lists the months of the report period only, by name, and then the
// period's total, which is the file's ИТОГ line; a year lists all twelve months.
TEST_F(Szv64, PrintListsThePeriodsMonthsAndTheFilesTotals) {
  OpenQuarter();
  struct Case {
    int period;
    int months;
  };
  const char* const names[] = {"Январь", "Февраль", "Март",    "Апрель",  "Май",    "Июнь",
                               "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
  // Each run makes two packs, so the next one starts two numbers higher and the file names do not
  // collide.
  int pack = 3;
  for (const Case c : {Case{3, 3}, Case{2, 12}}) {
    SCOPED_TRACE(c.period);
    std::vector<std::string> first;  // the texts of the first person's page of the labour pack
    // The handler must be set before the click. Both packs print with inds64.frf; the check that
    // first is still empty keeps the labour pack's page, which comes first, and drops the
    // civil-law one.
    report::SetPreviewHandler([&](const report::PreparedReport& r) {
      if (r.templateName != "inds64.frf" || !first.empty()) return;
      for (const report::PageItem& i : r.pages.at(0).items)
        if (i.kind == report::PageItem::Kind::Text) first.push_back(i.text);
    });
    QueuePerOtch(c.period, pack, 0, 0, "10.04.2013");
    pack += 2;
    MainWindow->N6411Click();
    // The handler holds a reference to first, which dies at the end of this pass. It is removed
    // before the assertions, because a failed ASSERT leaves the test at once.
    report::SetPreviewHandler(nullptr);
    // Only the notice naming the two files made.
    ASSERT_EQ(H().Boxes().size(), 1u) << LastBox();
    EXPECT_EQ(H().Boxes()[0].text.rfind("Сформированы файлы:\n", 0), 0u) << LastBox();
    // Without this the second pass would find two boxes and fail the size check.
    H().ClearBoxes();
    ASSERT_FALSE(first.empty());
    for (int m = 0; m < 12; ++m)
      EXPECT_EQ(std::count(first.begin(), first.end(), names[m]), m < c.months ? 1 : 0) << names[m];
    auto total = std::find(first.begin(), first.end(), "Итого за отчетный период");
    // If the caption is missing, total equals end and the distance is 0, so the test stops before
    // total + 6 steps outside the vector.
    ASSERT_GE(std::distance(total, first.end()), 6);
    EXPECT_EQ(std::vector<std::string>(total + 1, total + 6),
              (std::vector<std::string>{"36000.00", "30000.00", "6000.00", "500.00", "0.00"}));
    // Each month row: its name and the month's amounts.
    auto feb = std::find(first.begin(), first.end(), "Февраль");
    ASSERT_GE(std::distance(feb, first.end()), 6);
    // An empty additional-tariff amount prints as blank in a month row but as 0.00 in the total.
    EXPECT_EQ(std::vector<std::string>(feb + 1, feb + 6),
              (std::vector<std::string>{"12000.00", "10000.00", "2000.00", "500.00", ""}));
  }
  EXPECT_EQ(PrintProblems(), std::vector<std::string>{});
}

TEST_F(Szv64, CancellingRunWritesHeadsOnly) {
  // The pack is made for 2014, so that year's folder has to exist before the run.
  fs::create_directories(YearFolder(2014));
  OpenQuarter();
  QueuePerOtch(3, 3, 0, 2, "10.04.2013");
  // Answers the second dialog. Its year, 2014, goes into the file name and YEAR, while the
  // cancelled year, 2013, goes into YEAR_KOR.
  QueueCorrectionPeriod("2014", 3);
  MainWindow->N6411Click();
  const auto files = OutFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].filename(), PackName(2014, 3));
  const auto pack = XmlLines(files[0]);
  // The contract type stands five lines lower than in an initial pack, at 50 instead of 45.
  EXPECT_EQ(pack[50], "<ТипДоговора>ТРУДОВОЙ</ТипДоговора>");
  const auto a = Doc(pack, "СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_О_СТРАХОВЫХ_ВЗНОСАХ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ");
  EXPECT_FALSE(Has(a, "<СуммаВыплатИвознагражденийВпользуЗЛ>"));
  EXPECT_FALSE(Has(a, "<СуммаВзносовНаСтраховую>"));
  EXPECT_FALSE(Has(a, "<СтажевыйПериод>"));
  EXPECT_TRUE(Has(a, "<ТипСведений>ОТМЕНЯЮЩАЯ</ТипСведений>"));
  // Sums are zero throughout, though the ledger has amounts for the same persons.
  EXPECT_EQ(PrintRows("DESCR.DBF", {"STR", "NKP", "SUM", "MAX", "TYP_KOR", "PERIOD", "YEAR", "PER_KOR", "YEAR_KOR"}),
            (std::vector<std::vector<std::string>>{{"0.00", "0.00", "0.00", "0.00", "ОТМН", "5", "2014", "5", "2013"}}));
  // Persons and the category name are still listed, but the amount column stays blank.
  EXPECT_EQ(PrintRows("PENS2.DBF", {"FAM", "T_FRM", "NAIM_P", "ADRR", "NS1"}),
            (std::vector<std::vector<std::string>>{{"АНДРЕЕВ", "2", "НР категория", "", ""},
                                                   {"БОРИСОВ", "2", "НР категория", "", ""}}));
}

TEST(Szv64Documents, WhoGetsWhichDocument) {
  // The scans are filled by position, so the order of the fields in Szv64Scan matters. A first
  // value of 0 means no month of the category and gives no document. With months but no sums, the
  // labour document alone is written, so the person is reported once and not in both packs.
  struct Case {
    quarterly::Szv64Scan scan;
    bool labour, civil;
  } cases[] = {
      {{3, true, false, false, true}, true, false},   // labour sums only
      {{3, false, false, true, false}, false, true},  // civil-law sums only
      {{3, true, false, true, true}, true, true},     // both
      {{3, false, false, false, false}, true, false}, // months of the category without amounts
      {{0, false, false, false, false}, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(quarterly::WritesSzv64Document(c.scan, kLabourContract), c.labour);
    EXPECT_EQ(quarterly::WritesSzv64Document(c.scan, kCivilContract), c.civil);
  }
}

TEST(Szv64Documents, LabourContributionReconciledWithoutTheCivilLawShare) {
  // The stored accrual less the share wins when it is within one kopeck of the rounded computed
  // sum. 4340.01 - 140 = 4200.01 and 4339.99 - 140 = 4199.99 are taken; 4340.02 - 140 = 4200.02 is
  // two kopecks off, so 4200.004 rounds to 4200.00. Without a stored accrual the rounded sum is
  // used as well.
  struct Case {
    double computed, share, stored;
    bool have;
    double result;
  } cases[] = {{4200.004, 140, 4340.01, true, 4200.01}, {4200.004, 140, 4340.02, true, 4200.00},
               {4200.004, 140, 4339.99, true, 4199.99}, {4200.004, 140, 0, false, 4200.00}};
  for (const Case& c : cases)
    EXPECT_NEAR(quarterly::ReconcileLabourContribution(c.computed, c.share, c.stored, c.have), c.result, 1e-9)
        << c.stored;
}

// With 201 persons, one more than a pack holds, the run has to start a second pack for the last
// one.
TEST_F(Szv64, RetireesOf2013GoToSpv1PacksOfAtMost200) {
  std::vector<Row> accounts, ledger;
  for (int i = 1; i <= 201; ++i) {
    // The number is padded to three digits so that sorting by name gives the same order as sorting
    // by number.
    accounts.push_back(Person(tx::Format("ЛИЦО%03i", i), i));
    // i / 100.0 yields the IDENT of the same person, 2.01 for the last, which ties the sums to the
    // account.
    ledger.push_back(Months(i / 100.0, {{"SUM", {1000}}, {"NLS", {140}}}));
  }
  OpenWith(2013, accounts, {}, {{"bs2013.dbf", ledger}, {"PAY.dbf", PayOf({"НР"})}});
  // The third argument, 1, selects the "ПЕНС" run, which asks one more dialog, queued next.
  QueuePerOtch(3, 20, 1, 0, "10.04.2013");
  H().QueueDialog("FormSpkPens", DialogAnswer::Ok({{"RadioGroup1.ItemIndex", "0"}}));
  MainWindow->N6411Click();
  const auto files = OutFiles();
  ASSERT_EQ(files.size(), 2u);
  const auto first = XmlLines(files[0]), second = XmlLines(files[1]);
  EXPECT_EQ(first[34], "<Количество>200</Количество>");
  EXPECT_EQ(second[34], "<Количество>1</Количество>");
  EXPECT_EQ(files[1].filename(), PackName(2013, 21));
  const auto doc = Doc(second, "СВЕДЕНИЯ_О_СТРАХОВЫХ_ВЗНОСАХ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ");
  // Numbering starts again in each pack: person 201 is number 2, right after the inventory.
  EXPECT_EQ(doc[1], "<НомерВпачке>2</НомерВпачке>");
  EXPECT_EQ(doc[2], "<ВидФормы>СПВ-1</ВидФормы>");
  EXPECT_FALSE(Has(doc, "<АдресЗЛ>"));
  EXPECT_TRUE(Has(doc, "<ДатаСоставленияНа>30.12.1899</ДатаСоставленияНа>"));
  EXPECT_EQ(Register(2013, {"PCHK", "TP_FORM", "CNT"}),
            (std::vector<std::vector<std::string>>{{"20", "ПЕНС", "200"}, {"21", "ПЕНС", "1"}}));
  // Two previews per pack, with no separate list between the forms and the description.
  EXPECT_EQ(PreviewNames(), (std::vector<std::string>{"spv1.frf", "dsc2010.frf", "spv1.frf", "dsc2010.frf"}));
  // 20 plus the two packs written.
  EXPECT_EQ(Spisok_ls->PackNumber, 22);
}

}  // namespace
