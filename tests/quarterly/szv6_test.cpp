// СЗВ-6-1 and СЗВ-6-2 packs of 2010-2012 and the СПВ-1 packs of a "ПЕНС" run: the packs of each
// category and series, the documents, the totals in the inventory, the register, the save
// copy, the prints, and the refusals of the correction period.
#include <sstream>

#include "core/layouts.h"
#include "core/program_state.h"
#include "packets/FormSpsPchk.h"
#include "packets/PacketRegister.h"
#include "packets/PacketState.h"
#include "quarterly/QuarterlyRun.h"
#include "quarterly/QuarterlyState.h"
#include "quarterly/Szv6Packets.h"
#include "quarterly_fixture.h"

namespace {

using namespace quarterlytest;

// Months 1 to 3 of category НР with the base 10000 and what was paid on it.
Row QuarterOfEarnings(double ident) {
  // The result is one ledger row keyed by IDENT. Callers pass fractional keys, such as 0.01 for
  // the first account.
  Row r{{"IDENT", ident}};
  // Three equal months make the expected totals easy to check: 3 x 1400 = 4200 for the insurance
  // part and 3 x 600 = 1800 for the funded part. The amounts are 14 and 6 per cent of the base of
  // 10000.
  for (int m = 1; m <= 3; ++m) {
    r["TP" + std::to_string(m)] = std::string("НР");
    r["SUM" + std::to_string(m)] = 10000.0;
    r["NLS" + std::to_string(m)] = 1400.0;
    r["NLN" + std::to_string(m)] = 600.0;
  }
  return r;
}

// Fixture for the pack runs. OpenQuarter prepares the accounts and tables, then each test queues
// its dialog answers and clicks N621, because the click runs the whole command and takes the
// answers as it goes.
class Szv6 : public QuarterlyFixture {
 protected:
  // АНДРЕЕВ: a period with territorial conditions (СЗВ-6-1) from December of the year before;
  // БОРИСОВ: one plain period (СЗВ-6-2), category НР at both tariffs, then НРИВ;
  // ВАСИЛЬЕВ: no ledger row; ГРИГОРЬЕВ: not selected.
  void OpenQuarter(int year = 2011, std::vector<Row> pay = {}) {
    // Each month exercises a different column set. Month 1 uses the standard columns and month 2
    // the reduced-tariff ones (names with P), so НР gets 700 + 140 = 840 and 300 + 60 = 360. Month
    // 3 belongs to НРИВ and has no NLS3 or NLN3, so nothing is paid in it.
    Row boris{{"IDENT", 0.02},           {"TP1", std::string("НР")},   {"SUM1", 5000.0},
              {"NLS1", 700.0},           {"NLN1", 300.0},              {"TPN2", std::string("НР")},
              {"SUMP2", 1000.0},         {"NLSP2", 140.0},             {"NLNP2", 60.0},
              {"TP3", std::string("НРИВ")}, {"SUM3", 2000.0}};
    // A second ledger row for the first account only. Its months repeat the 1400 and 600 of
    // QuarterOfEarnings, so the two ledgers agree and the expected totals do not depend on which
    // one supplies a month.
    Row stored{{"IDENT", 0.01}};
    for (int m = 1; m <= 3; ++m) {
      stored["NLS" + std::to_string(m)] = 1400.0;
      stored["NLN" + std::to_string(m)] = 600.0;
    }
    // Both periods cross a border of the quarter, one at its start and one at its end, so both
    // cuts are exercised. PAY.dbf is written only when the caller passes rows for it; an empty
    // list means a run without that table, not one with an empty table.
    OpenWith(year,
             {Person("АНДРЕЕВ", 1, {{"ADR_REG", std::string("643,Москва г,,,,Тверская ул,1,,5")}, {"IND_REG", 125009.0}}),
              Person("БОРИСОВ", 2), Person("ВАСИЛЬЕВ", 3), Person("ГРИГОРЬЕВ", 4, {{"PRIZ", false}})},
             {Period(0.01, 1, D(year - 1, 12, 1), D(year, 3, 31),
                     {{"TERR_USL", std::string("РКС")}, {"RK", 1.15}, {"COUNT_LG", 1.0}}),
              Period(0.02, 1, D(year, 2, 15), D(year, 6, 30))},
             pay.empty() ? std::vector<std::pair<std::string, std::vector<Row>>>{
                               {"pn_sum.dbf", {QuarterOfEarnings(0.01), boris}}, {"pn2012.dbf", {stored}}}
                         : std::vector<std::pair<std::string, std::vector<Row>>>{
                               {"pn_sum.dbf", {QuarterOfEarnings(0.01), boris}},
                               {"pn2012.dbf", {stored}},
                               {"PAY.dbf", pay}},
             {{{"IDENT", 0.01}, {"IDENT_STG", 1.0}, {"POZ", 1.0}, {"USL_WORK", std::string("27-1")},
               {"POZ_SPS", std::string("1010100а")}}});
    // The count is set by hand and has to agree with the accounts above: four people, of whom one
    // has PRIZ false.
    Spisok_ls->SelectedCount = 3;
  }
};

// Three packs come out of two people with data: АНДРЕЕВ in НР on СЗВ-6-1, БОРИСОВ in НР on
// СЗВ-6-2, and БОРИСОВ again in НРИВ. They take the numbers 5, 6 and 7 in that order, and 8 is
// left as the next number.
TEST_F(Szv6, PacksPerCategoryAndSeries) {
  OpenQuarter();
  // Remembered before the run so that the last assertion can show that the account table gets its
  // sort order back.
  const std::string index = Acc().IndexName();
  // The second argument is the number of the first pack; the later ones count up from it.
  QueuePerOtch(3, 5);
  MainWindow->N621Click();

  // The account without sums is named once, not once per pack series; the end names the packs.
  const auto files = OutFiles();
  // This has to stop the test on failure, because files[0] to files[2] are indexed below.
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Суммы по ТН       3 отсутсвуют!", FileNotice(files)}));
  EXPECT_EQ(files[0].filename(), PackName(2011, 5));
  EXPECT_EQ(files[2].filename(), PackName(2011, 7));
  EXPECT_EQ(Spisok_ls->PackNumber, 8);

  bool crlf = false;
  const auto pack = XmlLines(files[0], &crlf);
  EXPECT_TRUE(crlf);
  // The raw bytes are read here, so the encoding declaration and its line end are checked exactly:
  // 46 characters and the two of CR LF make 48.
  EXPECT_EQ(os::ReadFile(files[0]).substr(0, 48), "<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\r\n");
  // The head of a pack has a fixed layout, so its lines are addressed by index. A line added to or
  // removed from the head shifts every later index in these tests.
  EXPECT_EQ(pack[34], "<Количество>1</Количество>");
  EXPECT_EQ(pack[39], "<КодКатегории>НР</КодКатегории>");
  EXPECT_EQ(std::vector<std::string>(pack.begin() + 45, pack.begin() + 53),
            (std::vector<std::string>{"<СуммаВзносовНаСтраховую>", "<Начислено>4200.00</Начислено>",
                                      "<Уплачено>4200.00</Уплачено>", "</СуммаВзносовНаСтраховую>",
                                      "<СуммаВзносовНаНакопительную>", "<Начислено>1800.00</Начислено>",
                                      "<Уплачено>1800.00</Уплачено>", "</СуммаВзносовНаНакопительную>"}));
  EXPECT_EQ(pack[pack.size() - 2], "</ПачкаВходящихДокументов>");
  EXPECT_EQ(pack.back(), "</ФайлПФР>");

  const auto doc = Doc(pack, "СВЕДЕНИЯ_О_СТРАХОВЫХ_ВЗНОСАХ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ");
  ASSERT_FALSE(doc.empty());
  // The first document carries number 2 although the inventory counts one document, so the
  // numbering in a pack does not start at the first person. The employer's name also shows that an
  // ampersand is escaped while quotation marks stay as they are.
  EXPECT_EQ(std::vector<std::string>(doc.begin() + 1, doc.begin() + 17),
            (std::vector<std::string>{"<НомерВпачке>2</НомерВпачке>", "<ВидФормы>СЗВ-6-1</ВидФормы>",
                                      "<ТипСведений>ИСХОДНАЯ</ТипСведений>",
                                      "<РегистрационныйНомер>087-001-012345</РегистрационныйНомер>",
                                      "<НаименованиеКраткое>ООО \"РОМАШКА &amp; КО\"</НаименованиеКраткое>",
                                      "<НалоговыйНомер>",
                                      "<ИНН>7701234567</ИНН>", "<КПП>770101001</КПП>", "</НалоговыйНомер>",
                                      "<КодКатегории>НР</КодКатегории>", "<ОтчетныйПериод>", "<Квартал>1</Квартал>",
                                      "<Год>2011</Год>", "<Название>С 01.01.2011 ПО 31.03.2011</Название>",
                                      "</ОтчетныйПериод>", "<СтраховойНомер>112-233-445 95</СтраховойНомер>"}));
  EXPECT_TRUE(Has(doc, "<АдресЗЛ>"));
  EXPECT_TRUE(Has(doc, "<Индекс>125009</Индекс>"));
  // The address is also checked against the schema type, which catches a wrong order or form of
  // elements that the single-line checks would miss.
  EXPECT_TRUE(ValidateBlock(Block(doc, "<АдресЗЛ>", "</АдресЗЛ>"), "АдресЗЛ", "ТипАдресОбщий").valid);
  // The period of December to March is in the quarter from January: its months are compared
  // with their years.
  const auto period = Block(doc, "<СтажевыйПериод>", "</СтажевыйПериод>");
  // The stored start of 01.12.2010 is cut to the first day of the quarter, while the end already
  // falls on its last day. The count of 2 is the period's own condition plus the one item row
  // given for it.
  EXPECT_EQ(std::vector<std::string>(period.begin(), period.begin() + 5),
            (std::vector<std::string>{"<СтажевыйПериод>", "<НомерСтроки>1</НомерСтроки>",
                                      "<ДатаНачалаПериода>01.01.2011</ДатаНачалаПериода>",
                                      "<ДатаКонцаПериода>31.03.2011</ДатаКонцаПериода>",
                                      "<КоличествоЛьготныхСоставляющих>2</КоличествоЛьготныхСоставляющих>"}));
  EXPECT_TRUE(Has(period, "<Коэффициент>1.15</Коэффициент>"));
  // The period's own condition is component 1, its item component 2.
  EXPECT_EQ(Block(period, "<ЛьготныйСтаж>", "<ОсобенностиУчета>", 10)[1], "<НомерСтроки>2</НомерСтроки>");
  // This value comes from the separate item row, which is tied to the period by IDENT and
  // IDENT_STG.
  EXPECT_TRUE(Has(period, "<ОснованиеОУТ>27-1</ОснованиеОУТ>"));
  // The last period closes directly before the document's end tag, so nothing may be written after
  // the periods.
  EXPECT_EQ(doc[doc.size() - 2], "</СтажевыйПериод>");
  EXPECT_TRUE(Has(doc, "<ДатаЗаполнения>05.04.2011</ДатаЗаполнения>"));
  // The values the Fund's common types describe.
  EXPECT_TRUE(ValidateValue("ИмяФайла", "ТипИмяФайла", files[0].filename().string()).valid);
  EXPECT_TRUE(ValidateValue("РегистрационныйНомер", "ТипРегНомер", "087-001-012345").valid);
  EXPECT_TRUE(ValidateValue("СтраховойНомер", "ТипСтраховойНомер", "112-233-445 95").valid);
  EXPECT_TRUE(ValidateValue("ДатаЗаполнения", "ТипДата", "05.04.2011").valid);
  // An amount of nothing is written as a bare 0 in these files, without decimals, so that form is
  // checked beside the two-decimal one.
  for (const char* amount : {"4200.00", "0", "840.00"}) EXPECT_TRUE(ValidateValue("Сумма", "ТипДеньги", amount).valid);
  EXPECT_TRUE(ValidateBlock(Block(doc, "<ФИО>", "</ФИО>"), "ФИО", "ТипФИО").valid);

  // БОРИСОВ: the standard month and the reduced-tariff month of НР; his one period cut to the
  // quarter and closed at once.
  const auto second = XmlLines(files[1]);
  const auto plain = Doc(second, "СВЕДЕНИЯ_О_СТРАХОВЫХ_ВЗНОСАХ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ");
  // БОРИСОВ's period has no special conditions, and that puts him on the short form in a pack
  // separate from АНДРЕЕВ's, although both are in category НР.
  EXPECT_EQ(plain[2], "<ВидФормы>СЗВ-6-2</ВидФормы>");
  // 700 from month 1 at the standard tariff plus 140 from month 2 at the reduced one. Reading only
  // the standard columns would give 700.
  EXPECT_EQ(Block(plain, "<СуммаВзносовНаСтраховую>", "</СуммаВзносовНаСтраховую>"),
            (std::vector<std::string>{"<СуммаВзносовНаСтраховую>", "<Начислено>840.00</Начислено>",
                                      "<Уплачено>840.00</Уплачено>", "</СуммаВзносовНаСтраховую>"}));
  // The whole block is compared, so it also shows that a period without conditions has no
  // component count. Its start of 15.02 lies inside the quarter and stays; its end of 30.06 is cut
  // to 31.03.
  EXPECT_EQ(Block(plain, "<СтажевыйПериод>", "</СтажевыйПериод>"),
            (std::vector<std::string>{"<СтажевыйПериод>", "<НомерСтроки>1</НомерСтроки>",
                                      "<ДатаНачалаПериода>15.02.2011</ДатаНачалаПериода>",
                                      "<ДатаКонцаПериода>31.03.2011</ДатаКонцаПериода>", "</СтажевыйПериод>"}));
  // In НРИВ his base is reduced by 100000: nothing accrued, the paid amounts as stored.
  const auto third = XmlLines(files[2]);
  EXPECT_EQ(third[39], "<КодКатегории>НРИВ</КодКатегории>");
  // The base of 2000 is far below the reduction, and the result is held at 0 instead of going
  // negative.
  EXPECT_EQ(third[46], "<Начислено>0</Начислено>");

  // The save folder holds the final files.
  EXPECT_EQ(os::ReadFile(Dir() / "save" / "01-2011" / files[0].filename()), os::ReadFile(files[0]));
  // One register row per pack. The quarter that the XML calls 1 is stored here as KVART 5, and a
  // zero amount reads 0.00 where the file has 0. STR and NKP are the accrued parts and U_STR is
  // the paid insurance part.
  EXPECT_EQ(Register(2011, {"PCHK", "YEAR", "KVART", "PR_OTM", "TP_FORM", "TYPE", "STR", "NKP", "U_STR", "CNT", "IMA"}),
            (std::vector<std::vector<std::string>>{
                {"5", "2011", "5", "False", "ИСХД", "НР", "4200.00", "1800.00", "4200.00", "1", PackName(2011, 5)},
                {"6", "2011", "5", "False", "ИСХД", "НР", "840.00", "360.00", "840.00", "1", PackName(2011, 6)},
                {"7", "2011", "5", "False", "ИСХД", "НРИВ", "0.00", "0.00", "0.00", "1", PackName(2011, 7)}}));
  // An account keeps the place and number of the last pack it went into: БОРИСОВ is in packs 6 and
  // 7 and ends with 7. Accounts without a document keep both fields empty.
  EXPECT_EQ(AccountRows(2011, {"FAM", "POZ", "PCHK"}),
            (std::vector<std::vector<std::string>>{
                {"АНДРЕЕВ", "1", "5"}, {"БОРИСОВ", "1", "7"}, {"ВАСИЛЬЕВ", "", ""}, {"ГРИГОРЬЕВ", "", ""}}));
  // Each pack previews three forms in pack order, and only the first of them depends on the
  // series: inds61 for СЗВ-6-1, inds62 for СЗВ-6-2.
  EXPECT_EQ(PreviewNames(), (std::vector<std::string>{"inds61.frf", "sps2010.frf", "dsc2010.frf", "inds62.frf",
                                                      "sps2010.frf", "dsc2010.frf", "inds62.frf", "sps2010.frf",
                                                      "dsc2010.frf"}));
  EXPECT_EQ(PrintProblems(), std::vector<std::string>{});
  // The account list is given back as the run found it.
  EXPECT_FALSE(Acc().Filtered());
  EXPECT_EQ(Acc().IndexName(), index);
}

TEST_F(Szv6, CorrectionFiledInALaterYearGoesIntoThatYearsRegister) {
  // The folder of the later year has to exist before the run; without it the command refuses the
  // period, as CorrectionPeriodRefusals shows for 2013.
  fs::create_directories(YearFolder(2014));
  OpenQuarter(2012);
  // The fourth argument chooses the kind of information: 1 gives a correcting pack here, and 2
  // gives a cancelling one in the tests below.
  QueuePerOtch(3, 9, 0, 1);
  QueueCorrectionPeriod("2014", 3);
  MainWindow->N621Click();
  const auto files = OutFiles();
  ASSERT_FALSE(files.empty());
  // The file is named after the year it is filed in, 2014, not after the open year 2012 whose data
  // it corrects.
  EXPECT_EQ(files[0].filename(), PackName(2014, 9));
  const auto pack = XmlLines(files[0]);
  EXPECT_EQ(pack[38], "<ТипСведений>КОРРЕКТИРУЮЩАЯ</ТипСведений>");
  EXPECT_EQ(pack[41], "<Квартал>3</Квартал>");
  EXPECT_EQ(pack[42], "<Год>2014</Год>");
  EXPECT_EQ(pack[45], "<КорректируемыйОтчетныйПериод>");
  // A correcting pack's amounts stand five lines further down.
  EXPECT_EQ(pack[51], "<Начислено>4200.00</Начислено>");
  EXPECT_EQ(pack[56], "<Уплачено>1800.00</Уплачено>");
  const auto doc = Doc(pack, "СВЕДЕНИЯ_О_СТРАХОВЫХ_ВЗНОСАХ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ");
  EXPECT_TRUE(Has(doc, "<КорректируемыйОтчетныйПериод>"));
  // YEAR and KVART hold the period of filing, YEAR_KR and KV_KR the period corrected. Both
  // quarters are the first, stored as 5, so only the years tell the two pairs apart here.
  EXPECT_EQ(Register(2014, {"PCHK", "YEAR", "KVART", "YEAR_KR", "KV_KR", "PR_OTM", "TP_FORM"}, "pch2014.dbf")[0],
            (std::vector<std::string>{"9", "2014", "5", "2012", "5", "True", "КОРР"}));
  // The row must go to one register only: the open year's register stays empty.
  EXPECT_TRUE(Register(2012, {"PCHK"}).empty());
  // The program must still be in the open year after writing into another year's folder, or the
  // next command would work on the wrong tables.
  EXPECT_EQ(core::State().YearDir, YearFolder(2012));
  ExpectOnlyNoSumsSaidFor(3);
}

// Each case has a different reason: 2011 is earlier than the open year, 20l3 contains a letter and
// is no number, and 2013 is late enough but has no folder. The first two share one message.
TEST_F(Szv6, CorrectionPeriodRefusals) {
  struct Case {
    std::string year;
    std::string message;
  } cases[] = {
      {"2011", "Указан неверный отчетный период!Год должен быть больше или равен периоду за который подается отчет!"},
      {"20l3", "Указан неверный отчетный период!Год должен быть больше или равен периоду за который подается отчет!"},
      {"2013", "Указанный отчетный период отсутствует.Откройте программу указав этот год.Потом попробуйте пересоздать "
               "отчет."},
  };
  OpenQuarter(2012);
  for (const Case& c : cases) {
    // Boxes add up over the runs, so they are cleared to let the count of 1 below speak for this
    // case alone.
    H().ClearBoxes();
    QueuePerOtch(3, 9, 0, 2);
    QueueCorrectionPeriod(c.year, 3);
    MainWindow->N621Click();
    // Exactly one box means that the refusal comes before the accounts are gone through; otherwise
    // the notice about ВАСИЛЬЕВ's missing sums would be there too.
    ASSERT_EQ(H().Boxes().size(), 1u) << c.year;
    EXPECT_EQ(H().Boxes()[0].text, c.message) << c.year;
    EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
    EXPECT_TRUE(OutFiles().empty());
  }
  // Declining the period writes nothing either.
  QueuePerOtch(3, 9, 0, 1);
  // Cancelling FormKorPer gives up the whole command, although the first dialog was accepted.
  H().QueueDialog("FormKorPer", DialogAnswer::Cancel());
  MainWindow->N621Click();
  EXPECT_TRUE(OutFiles().empty());
  // An empty queue shows that both dialogs were really asked. Without this check, a command that
  // stopped before the period dialog would pass as well.
  EXPECT_TRUE(H().PendingAnswers().empty());
}

// A cancelling document states no sums, and its pack adds none up: the register row has
// nothing accrued or paid, for the insurance part nor for the funded part.
TEST_F(Szv6, CancellingPackCarriesNoSumsAndAddsNone) {
  fs::create_directories(YearFolder(2012));
  // With PAY rows for НР alone the run gives two packs instead of the usual three: БОРИСОВ gets no
  // НРИВ pack.
  OpenQuarter(2011, PayOf({"НР"}));
  QueuePerOtch(3, 5, 0, 2);
  QueueCorrectionPeriod("2012", 3);
  MainWindow->N621Click();
  const auto files = OutFiles();
  ASSERT_EQ(files.size(), 2u);
  const auto pack = XmlLines(files[0]);
  // The inventory leaves the sum block out altogether; it does not state zeros.
  EXPECT_FALSE(Has(pack, "<СуммаВзносовНаСтраховую>"));
  const auto doc = Doc(pack, "СВЕДЕНИЯ_О_СТРАХОВЫХ_ВЗНОСАХ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ");
  EXPECT_EQ(doc[3], "<ТипСведений>ОТМЕНЯЮЩАЯ</ТипСведений>");
  // This is АНДРЕЕВ's document, which has both an address and a period in an original pack, so
  // their absence comes from the cancelling kind and not from missing data.
  EXPECT_FALSE(Has(doc, "<АдресЗЛ>"));
  EXPECT_FALSE(Has(doc, "<СтажевыйПериод>"));
  EXPECT_EQ(Register(2012, {"PCHK", "TP_FORM", "STR", "NKP", "U_STR", "U_NKP"})[0],
            (std::vector<std::string>{"5", "ОТМН", "0.00", "0.00", "0.00", "0.00"}));
  // The print table follows the file: the address and the sum are empty, not zero.
  EXPECT_EQ(PrintRows("PENS2.DBF", {"FAM", "T_FRM", "ADRR", "SUMM_Z"}),
            (std::vector<std::vector<std::string>>{{"БОРИСОВ", "2", "", ""}}));
  ExpectOnlyNoSumsSaidFor(3);
}

// The АДВ-6-2 of cancelling packs filed in the open year states nothing added or paid on
// either part, in the pack, category and employer lines alike.
TEST_F(Szv6, InventoryOfCancellingPacksHasNoSums) {
  fs::create_directories(Dir() / "arc");
  OpenQuarter(2011, PayOf({"НР"}));
  QueuePerOtch(3, 5, 0, 2);
  // The period is filed in the open year but later than the one cancelled, so the rows land in the
  // 2011 register with KVART 8, where month 3 gives 5.
  QueueCorrectionPeriod("2011", 6);
  MainWindow->N621Click();
  ExpectOnlyNoSumsSaidFor(3);
  // The table is only borrowed through the returned pointer. The loop marks PRZ in every pack row
  // before the inventory is made, and each change is wrapped in Edit and Post.
  dbf::Table& reg = *packets::OpenYearRegister();
  for (reg.First(); !reg.Eof(); reg.Next()) {
    reg.Edit();
    reg.FieldByName("PRZ").SetAsBoolean(true);
    reg.Post();
  }
  EXPECT_EQ(Register(2011, {"PCHK", "KVART", "TP_FORM", "STR", "NKP", "U_STR", "U_NKP"}),
            (std::vector<std::vector<std::string>>{{"5", "8", "ОТМН", "0.00", "0.00", "0.00", "0.00"},
                                                   {"6", "8", "ОТМН", "0.00", "0.00", "0.00", "0.00"}}));
  PerOtch->DateEdit1->SetDate(D(2012, 1, 20));
  // The inventory has a pack number of its own, 20, which appears as 00020 in the file name
  // searched for below.
  FormSpsPchk->CSpinEdit1->SetValue(20);
  FormSpsPchk->Button1Click();
  const auto files = OutFiles("PFR-700-Y-2011-.*-DCK-00020-.*");
  ASSERT_EQ(files.size(), 1u);
  const auto doc = Block(XmlLines(files[0]), "<ОПИСЬ_СВЕДЕНИЙ_ПЕРЕДАВАЕМЫХ_СТРАХОВАТЕЛЕМ>",
                         "</ОПИСЬ_СВЕДЕНИЙ_ПЕРЕДАВАЕМЫХ_СТРАХОВАТЕЛЕМ>");
  ASSERT_FALSE(doc.empty());
  for (const char* element : {"ДоначисленоНаСтраховую", "ДоуплаченоНаСтраховую", "ДоначисленоНаНакопительную",
                              "ДоуплаченоНаНакопительную"}) {
    std::vector<std::string> values;
    // The closing bracket is part of the search text, so that an element whose name merely begins
    // the same way is not counted.
    const std::string open = std::string("<") + element + ">";
    for (const std::string& l : doc)
      if (l.rfind(open, 0) == 0) values.push_back(l);
    // The count is needed beside the values: if an element were missing, the loop below would have
    // nothing to check and would pass.
    EXPECT_EQ(values.size(), 4u) << element;  // two packs, their category, the employer
    for (const std::string& v : values) EXPECT_EQ(v, open + "0</" + element + ">");
  }
}

TEST_F(Szv6, RetireeDocumentsStopAtThePensionDate) {
  // PR_SUM4 carries the pension date as a day serial in a numeric field. The date, 15.02.2011,
  // falls inside the first period and before the start of the second.
  OpenWith(2011,
           {Person("АНДРЕЕВ", 1, {{"PR_SUM4", double(D(2011, 2, 15).Serial())}})},
           {Period(0.01, 1, D(2011, 1, 1), D(2011, 3, 31), {{"TERR_USL", std::string("РКС")}}),
            Period(0.01, 2, D(2011, 2, 20), D(2011, 3, 31), {{"OS_USL", std::string("27-1")}})},
           {{"pn_sum.dbf", {QuarterOfEarnings(0.01)}}});
  // The third argument, 1, turns the run into one for retirees.
  QueuePerOtch(3, 5, 1);
  // Item 1 is mode 1 of MonthsOfRetiree: with a pension date in February, only January counts for
  // the sums. That gives 1400 instead of the 4200 of the whole quarter.
  H().QueueDialog("FormSpkPens", DialogAnswer::Ok({{"RadioGroup1.ItemIndex", "1"}}));
  MainWindow->N621Click();
  const auto files = OutFiles();
  ASSERT_EQ(files.size(), 1u);
  const auto doc = Doc(XmlLines(files[0]), "СВЕДЕНИЯ_О_СТРАХОВЫХ_ВЗНОСАХ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ");
  EXPECT_EQ(doc[2], "<ВидФормы>СПВ-1</ВидФормы>");
  EXPECT_FALSE(Has(doc, "<АдресЗЛ>"));
  // Full months before the pension: January only.
  EXPECT_TRUE(Has(doc, "<Начислено>1400.00</Начислено>"));
  EXPECT_TRUE(Has(doc, "<ДатаСоставленияНа>15.02.2011</ДатаСоставленияНа>"));
  // The first period ends on the pension date; the one that starts after it is left out.
  EXPECT_EQ(Count(doc, "<СтажевыйПериод>"), 1);
  EXPECT_TRUE(Has(doc, "<ДатаКонцаПериода>15.02.2011</ДатаКонцаПериода>"));
  // A retiree pack previews two forms, without the sps2010 list that the other packs have.
  EXPECT_EQ(PreviewNames(), (std::vector<std::string>{"spv1.frf", "dsc2010.frf"}));
  EXPECT_EQ(PrintProblems(), std::vector<std::string>{});
  EXPECT_EQ(Register(2011, {"TP_FORM"})[0][0], "ПЕНС");
}

// For January to March and a pension on 15 February, service runs through the pension month in
// every mode and gives 2. The sums depend on the mode: 0 takes all 3 months, 1 only the full month
// before, 2 also the pension month. Without a pension date nothing is cut.
TEST(RetireeMonths, ByModeAndPensionDate) {
  const tx::Date inPeriod = *tx::Date::FromYmd(2011, 2, 15), otherYear = *tx::Date::FromYmd(2010, 2, 15);
  struct Case {
    tx::Date pension;
    int mode, service, sums;
  } cases[] = {{inPeriod, 0, 2, 3}, {inPeriod, 1, 2, 1}, {inPeriod, 2, 2, 2},
               {otherYear, 0, 3, 3}, {otherYear, 1, 3, 2}, {otherYear, 2, 3, 3}, {tx::Date(), 2, 3, 3}};
  for (const Case& c : cases) {
    const quarterly::RetireeMonths r = quarterly::MonthsOfRetiree(1, 3, c.pension, 2011, c.mode);
    EXPECT_EQ(r.service, c.service) << c.pension.ToDmy() << " " << c.mode;
    EXPECT_EQ(r.sums, c.sums) << c.pension.ToDmy() << " " << c.mode;
  }
}

TEST(Szv6Rounding, StoredAccrualWithinAKopeckWins) {
  struct Case {
    double computed, stored;
    bool have;
    double result;
  } cases[] = {{1000.006, 0, false, 1000.01},
               {1000.006, 1000.00, true, 1000.00},
               {1000.006, 999.98, true, 1000.01},
               {1000.006, 1000.02, true, 1000.02},
               {1000.006, 1000.03, true, 1000.01}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(quarterly::ReconcileWithStored(c.computed, c.stored, c.have), c.result) << c.stored;
}

TEST(Szv6Sums, MonthsOfTheCategoryAtEitherTariff) {
  dbf::Table t("pn_sum");
  // The table takes its fields from the program's own layout of the ledger but lives in memory, so
  // the test needs no folder or year.
  t.SetInMemory(core::LayoutOf("pn_sum.dbf").fields);
  t.Open();
  t.Append();
  auto set = [&](const char* f, const dbf::Value& v) { t.FieldByName(f).SetValue(v); };
  // Month 1 names НР at both tariffs: the standard columns only; month 2 at the reduced tariff;
  // month 3 another category.
  set("TP1", std::string("НР")), set("TPN1", std::string("НР")), set("SUM1", 1000.0), set("NLS1", 140.0);
  set("SUMP1", 999.0), set("NLSP1", 99.0);
  set("TPN2", std::string("НР")), set("SUMP2", 500.0), set("NLSP2", 70.0), set("NLNP2", 30.0);
  set("TP3", std::string("НРИВ")), set("SUM3", 7000.0), set("NLS3", 980.0);
  t.Post();
  // MonthHasService is global and may hold months from an earlier test, so all twelve are cleared
  // first.
  for (int m = 1; m <= 12; ++m) MonthHasService[m] = 0;
  const auto flat = [](double base, int part) { return base * (part == 1 ? 0.14 : 0.06); };
  // Accrued insurance is 1000 x 0.14 + 500 x 0.14 = 210 and accrued funded 60 + 30 = 90. The 999
  // and 99 in month 1's reduced columns must not be added, nor the 7000 of month 3.
  const quarterly::Szv6PersonSums s = quarterly::ComputeSzv6Sums(t, nullptr, true, "НР", 1, 3, flat);
  EXPECT_DOUBLE_EQ(s.accruedInsurance, 210.00);
  EXPECT_DOUBLE_EQ(s.accruedFunded, 90.00);
  EXPECT_DOUBLE_EQ(s.paidInsurance, 210.00);
  // Paid amounts are taken from the ledger and not worked out from the base: month 1 has no NLN1,
  // so only the 30 of month 2 is left.
  EXPECT_DOUBLE_EQ(s.paidFunded, 30.00);
  EXPECT_EQ(s.monthsWithData, 2);
  // The ledger of 2013 has no reduced tariff: month 2 is no month of the category there.
  EXPECT_DOUBLE_EQ(quarterly::ComputeSzv6Sums(t, nullptr, false, "НР", 1, 3, flat).accruedInsurance, 140.00);
}

// An ИНН of 12 digits marks an entrepreneur, while the employer of the pack tests has 10. The
// filled КПП and short name are passed over; the owner's name is trimmed, put in capitals with Ё
// kept, and has no trailing space when the patronymic is empty.
TEST(EmployerHead, EntrepreneurHasNoKppAndIsNamedByTheOwner) {
  packets::InsurerCard card;
  card.Inn = "123456789012";
  card.Kpp = "770101001";
  card.Region = "087", card.Raion = "001", card.Nomer = "012345";
  card.Famf = "Петров ", card.Imaf = "Пётр", card.Otchf = "";
  card.ShortName = "Ромашка";
  std::ostringstream out;
  quarterly::WriteEmployerHead(out, card);
  // The head is written in Windows-1251, so it is converted before it is compared with the
  // literals of this source.
  EXPECT_EQ(tx::FromCp1251(out.str()),
            "<РегистрационныйНомер>087-001-012345</РегистрационныйНомер>\r\n"
            "<НаименованиеКраткое>ПЕТРОВ ПЁТР</НаименованиеКраткое>\r\n"
            "<НалоговыйНомер>\r\n<ИНН>123456789012</ИНН>\r\n</НалоговыйНомер>\r\n");
}

// The cases defeat a comparison of month numbers alone. December 2010 to January 2011 covers
// January 2011 although 12 is greater than 1, and January to March 2010 does not cover February
// 2011 although 2 lies between 1 and 3. One day in the month is enough, as 28 February shows.
TEST(CoversMonth, ComparesWholeDates) {
  auto d = [](int y, int m, int day) { return *tx::Date::FromYmd(y, m, day); };
  struct Case {
    tx::Date start, end;
    int month;
    bool covers;
  } cases[] = {{d(2010, 12, 1), d(2011, 1, 31), 1, true},   {d(2010, 12, 1), d(2011, 1, 31), 2, false},
               {d(2010, 1, 15), d(2011, 3, 31), 3, true},   {d(2010, 1, 15), d(2010, 3, 31), 2, false},
               {d(2011, 2, 28), d(2011, 6, 30), 2, true},   {d(2011, 3, 1), d(2011, 3, 1), 3, true},
               {d(2011, 4, 1), d(2011, 4, 30), 3, false}};
  for (const Case& c : cases)
    EXPECT_EQ(quarterly::CoversMonth(c.start, c.end, 2011, c.month), c.covers)
        << c.start.ToDmy() << "-" << c.end.ToDmy() << " " << c.month;
}

}  // namespace
