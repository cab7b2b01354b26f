// Subsection 1.2: merging the periods of a person, the preferential-service element, the
// print rows, the grounds block, and the command with its check pass, file (validated
// against the published schema), print forms and archive.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "core/layouts.h"
#include "efs1/ServiceReport.h"
#include "efs1_fixture.h"
#include "pfr/FormProvStag.h"
#include "reportout/FormKorPer.h"

namespace {

using namespace efs1;
using efs1_test::D;
using efs1_test::Efs1Fixture;
using efs1_test::Lines;
using testsupport::Row;
namespace fs = std::filesystem;

// Builds one row of service as the writer takes it. The conditions and both СОУТ fields default to
// empty, which makes a plain period with no ЛьготныйСтаж block. Items are not a parameter: a test
// that needs them fills row.items and row.itemCount afterwards. An empty tx::Date as the end makes
// an open period.
EfsServiceRow Period(tx::Date from, tx::Date to, pfr::ServiceConditions c = {}, std::string sout = "",
                     std::string soutNumber = "") {
  EfsServiceRow r;
  r.row.start = from;
  r.row.end = to;
  r.row.conditions = std::move(c);
  r.soutCode = std::move(sout);
  r.soutNumber = std::move(soutNumber);
  return r;
}

// Conditions with a territory only. A coefficient left at 0 counts as not given; a share of the
// rate or a special code has to be set on the result.
pfr::ServiceConditions Code(const std::string& territorial, double rk = 0) {
  pfr::ServiceConditions c;
  c.territorialCode = territorial;
  c.regionalCoefficient = rk;
  return c;
}

// The person shared by the writer tests. The number is padded to seven characters, yet the
// warnings show it as "ТН: 7". Patronymic and dismissal stay empty, so a test that checks them
// sets them on its own copy.
EfsPerson Person() {
  EfsPerson p;
  p.tn = "      7";
  p.fam = "Петров";
  p.ima = "Пётр";
  p.snils = "112-233-445 95";
  p.born = D(1980, 5, 6);
  return p;
}

// Both years are filled for every type, so a test shows which of them the writer picks: an
// original form reports for 2024, a correcting one reports for 2025 and names 2024 as the
// corrected year.
EfsServiceSettings Settings(int type = kTypeOriginal) {
  EfsServiceSettings s;
  s.type = type;
  s.reportYear = 2024;
  s.correctionYear = 2025;
  s.regNumber = "087-001-012345";
  s.shortName = "Школа";
  return s;
}

// Runs the writer for one person and returns its text. The counter starts from 0 on each call, so
// a single call numbers the person 1. Without a print table only the text is made.
std::string Write(const std::vector<EfsServiceRow>& rows, const EfsServiceSettings& s = Settings(),
                  std::vector<std::string>* warnings = nullptr, dbf::Table* print = nullptr,
                  const EfsPerson& p = Person()) {
  std::ostringstream out;
  int counter = 0;
  // The callback is handed over even when the caller wants no warnings; it then drops them, so a
  // test that ignores warnings still takes the same path through the writer.
  WriteEfsServicePerson(out, p, rows, s, print, counter, [&](const std::string& w) {
    if (warnings) warnings->push_back(w);
  });
  return out.str();
}

// "from..to" of each СтажевыйПериод, with "+k" for k ЛьготныйСтаж blocks inside it.
std::vector<std::string> Periods(const std::string& text) {
  std::vector<std::string> out;
  // The pattern holds the exact order of the elements and the CRLF line ends. A period written
  // differently is not matched at all, so it shows up as a missing entry in the list rather than
  // as a wrong one.
  std::regex period("<СтажевыйПериод>\r\n<Период>\r\n<УТ2:С>([0-9-]+)</УТ2:С>\r\n<УТ2:По>([0-9-]+)</УТ2:По>");
  for (std::sregex_iterator it(text.begin(), text.end(), period), end; it != end; ++it) {
    // The closing tag is searched from the start of this match, so the body ends with its own
    // period and the blocks of the next one are not counted here.
    const auto close = text.find("</СтажевыйПериод>", it->position());
    const std::string body = text.substr(it->position(), close - it->position());
    int blocks = 0;
    for (auto p = body.find("<ЛьготныйСтаж>"); p != std::string::npos; p = body.find("<ЛьготныйСтаж>", p + 1)) ++blocks;
    // A period with no blocks gets no suffix at all, never "+0"; the expected lists depend on
    // that.
    out.push_back((*it)[1].str() + ".." + (*it)[2].str() + (blocks ? "+" + std::to_string(blocks) : ""));
  }
  return out;
}

// Runs sets of rows through Write and compares the short form that Periods gives. Rows merge when
// the next one starts on the day after the previous end and has the same conditions: 31 March and
// 1 April join, 31 March and 2 April do not.
TEST(EfsServicePeriods, Merging) {
  pfr::ServiceConditions item;
  item.specialConditionsCode = "27-1";
  struct Case {
    const char* what;
    std::vector<EfsServiceRow> rows;
    std::vector<std::string> periods;
  };
  // itemCount and items are separate fields and have to be set together. This period has no codes
  // of its own, so its two items give three blocks, the bare one and one for each item, shown as
  // "+3".
  EfsServiceRow withItems = Period(D(2024, 7, 1), D(2024, 9, 30));
  withItems.row.itemCount = 2;
  withItems.row.items = {item, item};
  // The period has a territory of its own, so its first block carries the codes instead of
  // standing bare; with the one item that makes two blocks, "+2".
  EfsServiceRow codedWithItem = Period(D(2024, 7, 1), D(2024, 9, 30), Code("РКС", 1.4));
  codedWithItem.row.itemCount = 1;
  codedWithItem.row.items = {item};
  // The СОУТ case is taken again below as cases[4], so a new case belongs after it or the index
  // has to move too.
  const Case cases[] = {
      {"adjacent equal periods", {Period(D(2024, 1, 1), D(2024, 3, 31)), Period(D(2024, 4, 1), D(2024, 6, 30))},
       {"2024-01-01..2024-06-30"}},
      {"a gap of a day", {Period(D(2024, 1, 1), D(2024, 3, 31)), Period(D(2024, 4, 2), D(2024, 6, 30))},
       {"2024-01-01..2024-03-31", "2024-04-02..2024-06-30"}},
      {"other conditions", {Period(D(2024, 1, 1), D(2024, 3, 31)), Period(D(2024, 4, 1), D(2024, 6, 30), Code("МКС"))},
       {"2024-01-01..2024-03-31", "2024-04-01..2024-06-30+1"}},
      {"a coefficient single precision does not hold",
       {Period(D(2024, 1, 1), D(2024, 3, 31), Code("РКС", 1.2)), Period(D(2024, 4, 1), D(2024, 6, 30), Code("РКС", 1.2))},
       {"2024-01-01..2024-06-30+1"}},
      {"periods differing in СОУТ only",
       {Period(D(2024, 1, 1), D(2024, 3, 31), {}, "3.1", "12"), Period(D(2024, 4, 1), D(2024, 6, 30), {}, "3.2", "13")},
       {"2024-01-01..2024-06-30+1"}},
      {"items after a mergeable group",
       {Period(D(2024, 1, 1), D(2024, 3, 31)), Period(D(2024, 4, 1), D(2024, 6, 30)), withItems},
       {"2024-01-01..2024-06-30", "2024-07-01..2024-09-30+3"}},
      {"items of a coded period", {codedWithItem, Period(D(2024, 10, 1), D(2024, 12, 31))},
       {"2024-07-01..2024-09-30+2", "2024-10-01..2024-12-31"}},
      {"no end: the end of the year", {Period(D(2024, 11, 1), tx::Date())}, {"2024-11-01..2024-12-31"}},
  };
  // The second Write call only builds the failure message: gtest evaluates what is streamed after
  // an expectation only when that expectation fails.
  for (const Case& c : cases) EXPECT_EQ(Periods(Write(c.rows)), c.periods) << c.what << "\n" << Write(c.rows);

  // The СОУТ of a merged group is the first period's.
  const std::string merged = Write(cases[4].rows);
  // The list from Periods shows only dates and the number of blocks, so the contents of the block
  // are looked up in the text. The pair 12 and 3.1 comes from the January row; 13 and 3.2 of the
  // April row are dropped by the merge.
  EXPECT_NE(merged.find(Lines({"<ЛьготныйСтаж>", "<ЕФС:СОУТ>", "<ЕФС:Номер>12</ЕФС:Номер>", "<ЕФС:Код>3.1</ЕФС:Код>",
                               "</ЕФС:СОУТ>", "</ЛьготныйСтаж>"})),
            std::string::npos)
      << merged;
  // A period with items but without codes of its own: a bare block, then one per item.
  const std::string items = Write({withItems});
  // The expected run begins with the closing Период tag, so it fails if anything stands between
  // the dates and the bare block, or between that block and the first item.
  EXPECT_NE(items.find(Lines({"</Период>", "<ЛьготныйСтаж>", "</ЛьготныйСтаж>", "<ЛьготныйСтаж>", "<ЕФС:ОУТ>",
                              "<ЕФС:Код>27-1</ЕФС:Код>", "</ЕФС:ОУТ>", "</ЛьготныйСтаж>"})),
            std::string::npos)
      << items;
}

// Calls the element writer directly, without a person or periods. The outer ЛьготныйСтаж pair is
// written whatever the conditions are; the cases settle what goes inside it and in which order.
TEST(EfsServicePeriods, PreferentialElement) {
  struct Case {
    const char* what;
    pfr::ServiceConditions c;
    std::string sout, soutNumber;
    std::string lines;
  };
  // The stored code and the one in the file differ: СЕЛ is written as СЕЛО. The coefficient and
  // the share of the rate both come out with two decimals, 1.5 as 1.50 and 0.5 as 0.50.
  pfr::ServiceConditions village = Code("СЕЛ", 1.5);
  village.rateShare = 0.5;
  // ВОДОЛАЗ and СЕЗОН are handled differently when nothing is counted: the first still writes
  // hours and minutes, both as 0, the second writes only its basis. The additional information
  // follows the closed ИС element rather than sitting inside it.
  pfr::ServiceConditions diver;
  diver.serviceBasis = "ВОДОЛАЗ";
  pfr::ServiceConditions season;
  season.serviceBasis = "СЕЗОН";
  season.additionalInfo = "ДЕТИ";
  pfr::ServiceConditions hours;
  hours.longServiceBasis = "28-ПД";
  pfr::ServiceConditions flights;
  // The same two parameters mean different things by basis. For 27-ПД they are hours and minutes,
  // here 10 and 30; for 27-СМ they are months and days, and a second parameter left unset is
  // written as 0 days.
  flights.longServiceBasis = "27-ПД";
  flights.longServiceParam1 = 10;
  flights.longServiceParam2 = 30;
  pfr::ServiceConditions months;
  months.longServiceBasis = "27-СМ";
  months.longServiceParam1 = 3;
  // Only the СОУТ code goes with this one, without a number. The Номер element is then left out
  // altogether, not written empty.
  pfr::ServiceConditions work;
  work.specialConditionsCode = "27-1";
  work.listPosition = "1010100а";
  // The share of the rate is part of the territory element, so with no territory there is no place
  // for it and the block stays bare.
  pfr::ServiceConditions share;
  share.rateShare = 0.75;
  const Case cases[] = {
      {"village", village, "", "",
       Lines({"<ЕФС:ТУ>", "<ЕФС:Основание>СЕЛО</ЕФС:Основание>", "<ЕФС:Коэффициент>1.50</ЕФС:Коэффициент>",
              "<ЕФС:ДоляСтавки>0.50</ЕФС:ДоляСтавки>", "</ЕФС:ТУ>"})},
      {"diver with nothing counted", diver, "", "",
       Lines({"<ЕФС:ИС>", "<ЕФС:Основание>ВОДОЛАЗ</ЕФС:Основание>", "<ВС2:ВыработкаВчасах>", "<ВС2:Часы>0</ВС2:Часы>",
              "<ВС2:Минуты>0</ВС2:Минуты>", "</ВС2:ВыработкаВчасах>", "</ЕФС:ИС>"})},
      {"season with nothing counted", season, "", "",
       Lines({"<ЕФС:ИС>", "<ЕФС:Основание>СЕЗОН</ЕФС:Основание>", "</ЕФС:ИС>",
              "<ЕФС:ДопСведенияИС>ДЕТИ</ЕФС:ДопСведенияИС>"})},
      {"hours code without hours", hours, "", "", Lines({"<ЕФС:ВЛ>", "<ЕФС:Основание>28-ПД</ЕФС:Основание>", "</ЕФС:ВЛ>"})},
      {"hours code", flights, "", "",
       Lines({"<ЕФС:ВЛ>", "<ЕФС:Основание>27-ПД</ЕФС:Основание>", "<ВС2:ВыработкаВчасах>", "<ВС2:Часы>10</ВС2:Часы>",
              "<ВС2:Минуты>30</ВС2:Минуты>", "</ВС2:ВыработкаВчасах>", "</ЕФС:ВЛ>"})},
      {"calendar", months, "", "",
       Lines({"<ЕФС:ВЛ>", "<ЕФС:Основание>27-СМ</ЕФС:Основание>", "<ВС2:ВыработкаКалендарная>",
              "<ВС2:ВсеМесяцы>3</ВС2:ВсеМесяцы>", "<ВС2:ВсеДни>0</ВС2:ВсеДни>", "</ВС2:ВыработкаКалендарная>",
              "</ЕФС:ВЛ>"})},
      {"special conditions and СОУТ", work, "3.2", "",
       Lines({"<ЕФС:ОУТ>", "<ЕФС:Код>27-1</ЕФС:Код>", "<ЕФС:ПозицияСписка>1010100а</ЕФС:ПозицияСписка>",
              "</ЕФС:ОУТ>", "<ЕФС:СОУТ>", "<ЕФС:Код>3.2</ЕФС:Код>", "</ЕФС:СОУТ>"})},
      {"a rate share without a territory writes nothing", share, "", "", ""},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    WriteEfsPreferentialElement(out, c.c, c.sout, c.soutNumber);
    // The whole output is compared, not searched, so an extra or repeated element fails the case
    // as surely as a missing one.
    EXPECT_EQ(out.str(), "<ЛьготныйСтаж>\r\n" + c.lines + "</ЛьготныйСтаж>\r\n") << c.what;
  }
}

TEST(EfsServicePeriods, PersonByTypeDismissalAndYear) {
  // One full year serves the three types below; what differs between the outputs comes from the
  // settings and not from the service.
  const std::vector<EfsServiceRow> year = {Period(D(2024, 1, 1), D(2024, 12, 31))};
  EfsPerson dismissed = Person();
  dismissed.dismissal = D(2024, 12, 31);
  const std::string original = Write(year, Settings(), nullptr, nullptr, dismissed);
  EXPECT_NE(original.find(Lines({"<СЗВ-СТАЖ>", "<ОтчетныйПериод>2024</ОтчетныйПериод>", "<Тип>1</Тип>",
                                 "<СтажевыйПериод>"})),
            std::string::npos);
  // The form of 2024-01-01 has no dismissal element here: a dismissal on 31 December is
  // told by the period's end alone.
  EXPECT_NE(original.find("<УТ2:По>2024-12-31</УТ2:По>"), std::string::npos);
  EXPECT_EQ(original.find("ДатаУвольнения"), std::string::npos);
  EXPECT_NE(original.find("</СтажевыйПериод>\r\n</СЗВ-СТАЖ>\r\n</ЗЛ>"), std::string::npos);

  // A correcting form swaps the years: the reporting period is the year of filing, 2025, and the
  // year being corrected, 2024, moves to КоррОтмПериод after the type.
  EXPECT_NE(Write(year, Settings(kTypeCorrecting))
                .find(Lines({"<ОтчетныйПериод>2025</ОтчетныйПериод>", "<Тип>3</Тип>", "<КоррОтмПериод>2024</КоррОтмПериод>"})),
            std::string::npos);
  // A cancelling form identifies the person and says nothing of the service: ЗЛ closes straight
  // after the citizenship, although a period was passed in.
  const std::string cancelling = Write(year, Settings(kTypeCancelling));
  EXPECT_NE(cancelling.find("<Гражданство>643</Гражданство>\r\n</ЗЛ>\r\n"), std::string::npos);
  EXPECT_EQ(cancelling.find("СЗВ-СТАЖ"), std::string::npos);

  // A period outside the year is said and written; so is the group still open at the end.
  std::vector<std::string> warnings;
  // The first period starts before 2024 and the second ends after it. They are neither adjacent
  // nor alike in conditions, so they form two groups and give two warnings, one on closing the
  // first group and one at the end of the rows.
  const std::string outside =
      Write({Period(D(2023, 12, 1), D(2024, 1, 31)), Period(D(2024, 3, 1), D(2025, 1, 31), Code("МКС"))}, Settings(),
            &warnings);
  EXPECT_EQ(Periods(outside), (std::vector<std::string>{"2023-12-01..2024-01-31", "2024-03-01..2025-01-31+1"}));
  EXPECT_EQ(warnings, (std::vector<std::string>(2, "ЛС ТН: 7 Петров Не верный стажевый период!")));
  warnings.clear();
  // Both dates lie inside 2024, but the start, 30 June, comes after the end, 1 May. That order
  // alone is enough for the warning.
  Write({Period(D(2024, 6, 30), D(2024, 5, 1))}, Settings(), &warnings);
  EXPECT_EQ(warnings, (std::vector<std::string>(1, "ЛС ТН: 7 Петров Не верный стажевый период!")));

  // Without periods: nothing, and the person is not counted.
  std::ostringstream none;
  // Starting from 5 instead of 0 tells "left alone" from "reset". The false result lets a caller
  // know that this person has added nothing to the file.
  int counter = 5;
  EXPECT_FALSE(WriteEfsServicePerson(none, Person(), {}, Settings(), nullptr, counter, nullptr));
  EXPECT_EQ(counter, 5);
  EXPECT_EQ(none.str(), "");
}

TEST(EfsServicePeriods, PrintRows) {
  // The folder is declared before the table and is therefore destroyed after it, so the table is
  // closed before its file goes away. The empty file must exist, made from the layout, before
  // Open.
  testsupport::TempDir dir;
  const auto& layout = core::LayoutOf("stg2017.DBF");
  dbf::Table::CreateFile(dir.path() / "stg2017.DBF", layout.fields, layout.codePage);
  dbf::Table print("print");
  print.SetDatabaseName(dir.path());
  print.SetTableName("stg2017.DBF");
  print.Open();

  pfr::ServiceConditions item;
  item.specialConditionsCode = "27-1";
  // This period brings its own row and one for its item, and the plain period after it brings the
  // third. The item repeats the СОУТ of the period but not its dates.
  EfsServiceRow coded = Period(D(2024, 1, 1), D(2024, 6, 30), Code("СЕЛ", 1.25), "3.1", "7");
  coded.row.itemCount = 1;
  coded.row.items = {item};
  EfsServiceSettings s = Settings();
  // Only the additional tariff gets a sum. That is why DP_VZ is expected to be true and NACH_VZ
  // false in the rows, which tells the two flags apart.
  s.totals.tariff = 10;
  EfsPerson p = Person();
  p.otch = "Петрович";
  p.dismissal = D(2024, 12, 31);
  Write({coded, Period(D(2024, 7, 1), D(2024, 12, 31))}, s, nullptr, &print, p);

  // Stops the test on a wrong count, since the steps through the records below rely on there being
  // exactly three.
  ASSERT_EQ(print.RecordCount(), 3);
  print.First();
  EXPECT_EQ(print.FieldByName("POZ").AsInteger(), 1);
  // The print row holds the name in capitals, while the file keeps it as entered.
  EXPECT_EQ(print.FieldByName("FAM").AsString(), "ПЕТРОВ");
  EXPECT_EQ(print.FieldByName("OTCH").AsString(), "ПЕТРОВИЧ");
  EXPECT_EQ(print.FieldByName("TERR_USL").AsString(), "СЕЛО");
  EXPECT_DOUBLE_EQ(print.FieldByName("RK").AsFloat(), 1.25);
  EXPECT_EQ(print.FieldByName("KD_STV").AsString(), "3.1");
  EXPECT_EQ(print.FieldByName("DATA_N").AsDate(), D(2024, 1, 1));
  // The print row carries the dismissal date, although the file itself has no element for it.
  EXPECT_EQ(print.FieldByName("DATE_UVOL").AsDate(), D(2024, 12, 31));
  EXPECT_EQ(print.FieldByName("KOD_RBD").AsString(), "087-001-012345");
  EXPECT_TRUE(print.FieldByName("DP_VZ").AsBoolean());
  EXPECT_FALSE(print.FieldByName("NACH_VZ").AsBoolean());
  print.Next();  // the item: no dates, the СОУТ of its period
  EXPECT_TRUE(print.FieldByName("DATA_N").AsDate().IsEmpty());
  EXPECT_EQ(print.FieldByName("OS_USL").AsString(), "27-1");
  EXPECT_EQ(print.FieldByName("KD_STV").AsString(), "3.1");
  EXPECT_TRUE(print.FieldByName("DP_VZ").AsBoolean());
  print.Next();
  EXPECT_EQ(print.FieldByName("DATA_E").AsDate(), D(2024, 12, 31));
  // The period after the coded one has no territory, so an empty field here shows that values of
  // the previous record are not carried over.
  EXPECT_EQ(print.FieldByName("TERR_USL").AsString(), "");
}

// One ground for the ДНП block, with fixed texts and a workshop named after its number. The staff
// by schedule may be fractional, the actual count is whole. An empty list of codes is allowed.
pfr::PreferentialGround Ground(int poz, double shtat, int fact, std::vector<pfr::GroundCode> codes) {
  pfr::PreferentialGround g;
  g.poz = poz;
  g.podr = "Цех № " + std::to_string(poz);
  g.prof = "Сварщик";
  g.shtat = shtat;
  g.fact = fact;
  g.name = "Сварка";
  g.doc = "Штатное расписание";
  g.codes = std::move(codes);
  return g;
}

// Checks the type numbers of the ДНП block, which are not those of the service form: correcting is
// 2 here but 3 in СЗВ-СТАЖ, and cancelling is 3. The original, pension and social payment types
// are all written as 1.
TEST(EfsGrounds, BlockByType) {
  struct Case {
    int type;
    int groundsType;
    bool correction;
  };
  for (const Case& c : {Case{kTypeOriginal, 1, false}, Case{kTypePension, 1, false}, Case{kTypeCorrecting, 2, true},
                        Case{kTypeCancelling, 3, true}, Case{kTypeSocialPayment, 1, false}}) {
    EXPECT_EQ(GroundsFormType(c.type), c.groundsType);
    std::ostringstream out;
    // The correction year is passed for all the types, so the cases with type 1 also show that it
    // is ignored there: they report for 2024 and have no КоррОтмПериод.
    WriteGroundsBlock(out, {Ground(1, 1, 1, {{"27-1", "", ""}})}, c.type, 2024, 2025);
    const std::string head =
        c.correction ? Lines({"<ДНП>", "<ОтчетныйПериод>2025</ОтчетныйПериод>",
                              tx::Format("<Тип>%i</Тип>", c.groundsType), "<КоррОтмПериод>2024</КоррОтмПериод>"})
                     : Lines({"<ДНП>", "<ОтчетныйПериод>2024</ОтчетныйПериод>", "<Тип>1</Тип>", "<ОснованиеДНП>"});
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(out.str().rfind(head, 0), 0u) << out.str();
  }
  std::ostringstream none;
  WriteGroundsBlock(none, {}, kTypeOriginal, 2024, 0);
  EXPECT_EQ(none.str(), "");

  std::ostringstream out;
  // The first ground has three codes: a full one, one with the special conditions only, and an
  // empty one that must write no ОУТ element. In the initialiser the list position comes second,
  // but in the file it is written last.
  WriteGroundsBlock(out,
                    {Ground(1, 2.5, 2, {{"27-СМ", "1010100а", "27-1"}, {"", "", "27-2"}, {"", "", ""}}),
                     Ground(2, 1, 1, {})},
                    kTypeOriginal, 2024, 0);
  EXPECT_NE(out.str().find(Lines({"<ОснованиеДНП>", "<ЕФС:Подразделение>Цех № 1</ЕФС:Подразделение>",
                                  "<ЕФС:Профессия>Сварщик</ЕФС:Профессия>",
                                  "<ЕФС:КоличествоШтат>2.50</ЕФС:КоличествоШтат>",
                                  "<ЕФС:КоличествоФакт>2</ЕФС:КоличествоФакт>", "<ЕФС:Описание>Сварка</ЕФС:Описание>",
                                  "<ЕФС:Документы>Штатное расписание</ЕФС:Документы>", "<ЕФС:ОУТ>",
                                  "<ЕФС:КодОснованиеВЛ>27-СМ</ЕФС:КодОснованиеВЛ>", "<ЕФС:КодОУТ>27-1</ЕФС:КодОУТ>",
                                  "<ЕФС:ПозицияСписка>1010100а</ЕФС:ПозицияСписка>", "</ЕФС:ОУТ>", "<ЕФС:ОУТ>",
                                  "<ЕФС:КодОУТ>27-2</ЕФС:КодОУТ>", "</ЕФС:ОУТ>", "</ОснованиеДНП>"})),
            std::string::npos)
      << out.str();
  // A ground without codes closes right after its documents. The totals are summed over both
  // grounds: 2.5 + 1 gives 3.50 by schedule, 2 + 1 gives 3 in fact.
  EXPECT_NE(out.str().find(Lines({"<ЕФС:Документы>Штатное расписание</ЕФС:Документы>", "</ОснованиеДНП>",
                                  "<ЕФС:ВсегоШтат>3.50</ЕФС:ВсегоШтат>", "<ЕФС:ВсегоФакт>3</ЕФС:ВсегоФакт>", "</ДНП>"})),
            std::string::npos)
      << out.str();
}

// Runs the whole command against a program folder made for the test. The usual order is Open, then
// Grounds if needed, then Queue and the answers to further dialogs, then N159Click. Answers have
// to be queued before the click, because the command asks for them while it runs.
class EfsServiceReport : public Efs1Fixture {
 protected:
  // Inside the fixture and its tests this name hides the function Person() above, so there it
  // means one account with its service and its sums.
  struct Person {
    std::string fam;
    std::vector<Row> periods;  // without IDENT and POZ
    std::vector<double> ns;    // bs2017 NS1.., empty: no row
    bool selected = true;
    Row account = {};          // fields of the account over the defaults
  };
  // Writes the tables for the given people and then starts the year on them, so the data has to be
  // complete when this is called. In "more", the FILE key of a row names its table and the other
  // keys are columns.
  void Open(const std::vector<Person>& people, std::vector<Row> more = {}) {
    WriteCard();
    InstallTemplates({"stg_err.frf", "stg2024.frf", "odv23.frf"});
    std::vector<Row> accounts, service, ledger;
    for (std::size_t i = 0; i < people.size(); ++i) {
      const Person& p = people[i];
      // The key that joins the tables: the first person has 0.01, the second 0.02. Rows passed in
      // "more" use the same values to reach their person.
      const double ident = (i + 1) * 0.01;
      Row fields = {{"PRIZ", p.selected},
                    {"IMA", "Имя"},
                    {"STR_NOM", Snils(int(i) + 1)},
                    {"DAT_BORN", D(1980, 1, 2)},
                    {"COUNT_STG", double(p.periods.size())}};
      // Applied after the defaults, so a test can replace any of them, such as the insurance
      // number or the birth date, as well as add new fields.
      for (const auto& [k, v] : p.account) fields[k] = v;
      accounts.push_back(Account(p.fam, Tn(int(i) + 1), ident, fields));
      // The numbering of the periods starts again from 1 for each person.
      int poz = 0;
      for (Row r : p.periods) {
        r["IDENT"] = ident;
        r["POZ"] = double(++poz);
        service.push_back(r);
      }
      if (!p.ns.empty()) {
        Row r{{"IDENT", ident}};
        // The columns are numbered from 1 and the vector from 0: the third sum goes to NS3, which
        // is March.
        for (std::size_t m = 0; m < p.ns.size(); ++m) r[tx::Format("NS%i", int(m) + 1)] = p.ns[m];
        ledger.push_back(r);
      }
    }
    WriteTable(YearFolder(year), "sps_ls.dbf", accounts);
    WriteTable(YearFolder(year), "SPS_STG.DBF", service);
    WriteTable(YearFolder(year), "bs2017.dbf", ledger);
    for (Row r : more) {
      // std::get throws unless the value is held as std::string, which is why the tests wrap the
      // file name in std::string instead of passing a bare literal.
      const std::string file = std::get<std::string>(r.at("FILE"));
      r.erase("FILE");
      WriteTable(YearFolder(year), file, {r});
    }
    StartYear(year);
    // Fixes the day that the names of the files and archives are made from. Files and Archives
    // look for this same date, so the three have to change together.
    tx::Date::SetToday(D(2025, 2, 10));
  }
  // Despite the name the dates can be any; the defaults cover 2024 only, so a test for another
  // year has to pass its own.
  static Row Year(tx::Date from = D(2024, 1, 1), tx::Date to = D(2024, 12, 31)) {
    return {{"DATA_N", from}, {"DATA_E", to}};
  }
  void Queue(int type, const std::string& folder = "") {
    // The type is used as the position in the combo box, so the constants and the order of the
    // list have to agree. Without a folder the file goes to the output folder of the fixture.
    H().QueueDialog("FormSpkStag", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", std::to_string(type)},
                                                          {"DateEdit1.Date", "10.02.2025"},
                                                          {"DirectoryEdit1.Text", folder.empty() ? out.string() : folder},
                                                          {"CheckBox1.Checked", "False"}}));
  }
  std::vector<fs::path> Files() { return EfsFiles(out, "20250210"); }
  // The archives are kept under the folder of the year and not beside the file, so clearing the
  // output folder leaves them in place.
  std::vector<fs::path> Archives() { return FilesMatching(YearFolder(year) / "stag", "2025-02-10-.*"); }
  // Stores the grounds and their codes as two separate texts in code page 1251. The tests start
  // the lines of both with the number of the ground, 1.
  void Grounds(const std::string& grounds, const std::string& codes) {
    os::WriteFile(YearFolder(year) / "sps_odv.amb", tx::ToCp1251(grounds));
    os::WriteFile(YearFolder(year) / "sps_odv1.amb", tx::ToCp1251(codes));
  }
  const std::vector<double> every = std::vector<double>(12, 1000.0);
  // Open, Archives and Grounds take the folder from it, so a test for another year sets it before
  // calling them.
  int year = 2024;  // of the report
};

TEST_F(EfsServiceReport, AccountsWithoutServiceLeaveTheReport) {
  // Four different situations: service with sums, neither of them, sums without service, and an
  // account that is not selected. Only the first reaches the file. The last is not named in the
  // notice either, since it was never asked for.
  Open({{"Яковлев", {Year()}, every}, {"Андреев", {}, {}}, {"Борисов", {}, every}, {"Волков", {Year()}, every, false}});
  Queue(kTypeOriginal);
  MainWindow->N159Click();

  auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  // Who is left out is said with the reason, also a person without sums; the end names the file.
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{
                "Сообщение: ЛС ТН: 3 Борисов есть суммы но нет стажа для ПФ!ЛС не будет выбран!",
                "Сообщение: В ЕФС-1 (подраздел 1.2) не включены ЛС:\nТН 2 Андреев - нет периодов стажа\n"
                "ТН 3 Борисов - нет периодов стажа, а суммы начислены",
                "Сообщение: Сформирован файл:\n" + files[0].lexically_normal().string()}));
  EXPECT_EQ(Spisok_ls->SelectedCount, 1);
  std::vector<Row> findings;
  // Only Борисов is a finding, because sums without service contradict each other. Андреев has
  // neither, so he is named in the notice but not in the table.
  ASSERT_EQ(ReportRows("stg_err.DBF", &findings), 1);
  EXPECT_EQ(S(findings[0], "FAM"), "БОРИСОВ");
  EXPECT_EQ(S(findings[0], "STR2"), "1,");

  const std::string bytes = os::ReadFile(files[0]);
  EXPECT_NE(bytes.find("<УТ2:Фамилия>Яковлев</УТ2:Фамилия>"), std::string::npos);
  EXPECT_EQ(bytes.find("Волков"), std::string::npos);
  EXPECT_EQ(bytes.find("<ДНП>"), std::string::npos);
  EXPECT_NE(bytes.find("<УТ2:С>2024-01-01</УТ2:С>\r\n<УТ2:По>2024-12-31</УТ2:По>"), std::string::npos);
  auto v = efs1_test::ValidateEfs(files[0]);
  EXPECT_TRUE(v.valid) << v.errors << bytes;

  // The order matters: the findings are shown before the form, as the check comes before the file.
  EXPECT_EQ(Previewed(), (std::vector<std::string>{"stg_err.frf", "stg2024.frf"}));
  auto archives = Archives();
  ASSERT_EQ(archives.size(), 1u);
  // The archived copy has to equal the file byte for byte. The second form and 1.amb belong to the
  // grounds and are absent here, as there are none.
  EXPECT_EQ(os::ReadFile(archives[0] / files[0].filename()), bytes);
  EXPECT_NE(os::ReadFile(archives[0] / "1.frp").find("ЯКОВЛЕВ"), std::string::npos);
  EXPECT_FALSE(fs::exists(archives[0] / "2.frp"));
  EXPECT_FALSE(fs::exists(archives[0] / "1.amb"));
  EXPECT_EQ(ReportRows("stg2017.DBF"), 0);
  std::vector<Row> odv;
  // Even without grounds the table keeps one row, with 0 as its number; a real ground is numbered
  // from 1.
  ASSERT_EQ(ReportRows("odv.DBF", &odv), 1);
  EXPECT_EQ(N(odv[0], "POZ"), 0.0);
  EXPECT_EQ(DocumentCounter, 1);
}

// However many accounts are left out, each is named: 27 of them, the notice lists every one.
TEST_F(EfsServiceReport, EveryAccountLeftOutIsNamedHoweverMany) {
  // One person with service comes first so that a file is still made. This shifts the numbers:
  // Безстажев-01 is ТН 2 and Безстажев-27 is ТН 28, hence i + 1 in the expected text.
  std::vector<Person> people = {{"Яковлев", {Year()}, every}};
  for (int i = 1; i <= 27; ++i) people.push_back({tx::Format("Безстажев-%02i", i), {}, {}});
  Open(people);
  Queue(kTypeOriginal);
  MainWindow->N159Click();
  ASSERT_EQ(Files().size(), 1u);
  std::string expected = "Сообщение: В ЕФС-1 (подраздел 1.2) не включены ЛС:";
  for (int i = 1; i <= 27; ++i) expected += tx::Format("\nТН %i Безстажев-%02i - нет периодов стажа", i + 1, i);
  const std::vector<std::string> boxes = BoxTexts();
  // They have no sums, so there is no separate message for each of them: one notice names all and
  // a second one names the file.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], expected);
  EXPECT_EQ(boxes[1].rfind("Сообщение: Сформирован файл:\n", 0), 0u) << boxes[1];
}

TEST_F(EfsServiceReport, GroundsWithCodesAfterTheDialog) {
  // Both extra rows have IDENT 0.01 and so belong to Андреев. The sum in lg2017.dbf is what sets
  // this case apart from the next test, where the grounds are reported with no dialog.
  Open({{"Андреев",
         {{{"DATA_N", D(2024, 1, 1)}, {"DATA_E", D(2024, 12, 31)}, {"OS_USL", "27-1"}, {"POZ_SPS", "1010100а"},
           {"KD_STV", "3.1"}, {"NM_RB", "12"}}},
         every}},
       {{{"FILE", std::string("pn2012.dbf")}, {"IDENT", 0.01}, {"NLS1", 220.0}},
        {{"FILE", std::string("lg2017.dbf")}, {"IDENT", 0.01}, {"S3111", 90.0}}});
  Grounds("1;Цех № 1;Сварщик;2.50        ;2;Сварка;Штатное расписание\r\n",
          "1;27-СМ;1010100а;27-1\r\n");
  Queue(kTypeOriginal);
  H().QueueDialog("FormOdv", vcl::DialogAnswer::Ok());
  MainWindow->N159Click();

  // Proves that the dialog did open, and only once; a queued answer alone would not show that.
  EXPECT_EQ(std::count(H().ModalForms().begin(), H().ModalForms().end(), "FormOdv"), 1);
  auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{FileNotice(files)});
  // The grounds block has to follow the last ЗЛ directly, because it describes the employer and
  // not one person.
  const std::string bytes = os::ReadFile(files[0]);
  EXPECT_NE(bytes.find("</ЗЛ>\r\n<ДНП>\r\n<ОтчетныйПериод>2024</ОтчетныйПериод>\r\n<Тип>1</Тип>\r\n<ОснованиеДНП>"),
            std::string::npos);
  EXPECT_NE(bytes.find("<ЕФС:СОУТ>\r\n<ЕФС:Номер>12</ЕФС:Номер>\r\n<ЕФС:Код>3.1</ЕФС:Код>"), std::string::npos);
  auto v = efs1_test::ValidateEfs(files[0]);
  EXPECT_TRUE(v.valid) << v.errors << bytes;

  auto archives = Archives();
  ASSERT_EQ(archives.size(), 1u);
  for (const char* f : {"1.frp", "2.frp"}) EXPECT_TRUE(fs::exists(archives[0] / f)) << f;
  EXPECT_EQ(os::ReadFile(archives[0] / "1.amb"), "      1\r\n");
  EXPECT_EQ(Previewed(), (std::vector<std::string>{"stg2024.frf", "odv23.frf"}));
  std::vector<Row> odv;
  ASSERT_EQ(ReportRows("odv.DBF", &odv), 1);
  EXPECT_EQ(N(odv[0], "POZ"), 1.0);
  EXPECT_EQ(S(odv[0], "KOD"), "27-СМ");
  // The print rows are gone once the command has ended, although the forms were made from them.
  EXPECT_EQ(ReportRows("stg2017.DBF"), 0);
}

TEST_F(EfsServiceReport, SavedGroundsAreReportedWithoutTheDialog) {
  Open({{"Андреев", {Year()}, every}});
  // Only the basis of the code is filled, the list position and the special conditions are empty.
  // One of the three is enough for the code to be written.
  Grounds("1;Цех № 1;Сварщик;1.00;1;Сварка;Приказ\r\n", "1;27-СМ;;\r\n");
  Queue(kTypeOriginal);
  MainWindow->N159Click();
  EXPECT_EQ(std::count(H().ModalForms().begin(), H().ModalForms().end(), "FormOdv"), 0);
  auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  const std::string bytes = os::ReadFile(files[0]);
  EXPECT_NE(bytes.find("<ЕФС:КодОснованиеВЛ>27-СМ</ЕФС:КодОснованиеВЛ>"), std::string::npos) << bytes;
  EXPECT_TRUE(efs1_test::ValidateEfs(files[0]).valid);
}

TEST_F(EfsServiceReport, CancellingFormOfALaterYear) {
  Open({{"Андреев", {Year()}, every}});
  Grounds("1;Цех № 1;Сварщик;1.00;1;Сварка;Приказ\r\n", "1;27-СМ;;\r\n");
  Queue(kTypeCancelling);
  // The answer gives the year of filing. It is asked for besides the main dialog for the types
  // that refer to an earlier report.
  H().QueueDialog("FormKorPer", vcl::DialogAnswer::Ok({{"ComboBox1.Text", "2025"}}));
  MainWindow->N159Click();
  EXPECT_EQ(FormKorPer->YearOnlyMode, 0);
  auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  const std::string bytes = os::ReadFile(files[0]);
  // A cancelling file has no service, but the ДНП block is still written, with the filing year as
  // the reporting period and 2024 as the year cancelled.
  EXPECT_NE(bytes.find("<Гражданство>643</Гражданство>\r\n</ЗЛ>\r\n<ДНП>\r\n<ОтчетныйПериод>2025</ОтчетныйПериод>\r\n"
                       "<Тип>3</Тип>\r\n<КоррОтмПериод>2024</КоррОтмПериод>"),
            std::string::npos)
      << bytes;
  EXPECT_EQ(bytes.find("СЗВ-СТАЖ"), std::string::npos);
  auto v = efs1_test::ValidateEfs(files[0]);
  EXPECT_TRUE(v.valid) << v.errors << bytes;
  EXPECT_EQ(ReportRows("stg2017.DBF"), 0);

  // A year below the reporting year is refused.
  Queue(kTypeCorrecting);
  // 2023 is less than the reporting year 2024, so the command stops. Equal years would pass, as
  // the message says "больше или равен".
  H().QueueDialog("FormKorPer", vcl::DialogAnswer::Ok({{"ComboBox1.Text", "2023"}}));
  MainWindow->N159Click();
  EXPECT_EQ(BoxTexts().back(),
            "Ошибка: Указан неверный отчетный период!Год должен быть больше или равен периоду за который подается отчет!");
  // The one file is that of the run before; the refused run has added nothing.
  EXPECT_EQ(Files().size(), 1u);
}

// The heading of the forms says what the file says: a correction or a cancellation filed in
// 2025 for 2024 reports in 2025 and names 2024 as the corrected year; a cancelling file has
// no print rows, and its type, name and accruals are still printed.
TEST_F(EfsServiceReport, HeadingOfTheFormsAsTheFileGivesIt) {
  struct Case {
    int type;
    std::vector<std::string> file, form, grounds;
  };
  // The number 3 appears in two cases with different meanings: in СЗВ-СТАЖ it is a correction, in
  // ДНП a cancellation. The expected form texts include their quotation marks, so a heading with
  // anything added at its end would not match.
  const Case cases[] = {
      {kTypeOriginal,
       {"<ОтчетныйПериод>2024</ОтчетныйПериод>\r\n<Тип>1</Тип>\r\n<СтажевыйПериод>"},
       {"\"Отчетный период (год): 2024\"", "\"Тип сведений: Исходная\""},
       {"\"Отчетный период (год): 2024    Тип сведений: Исходная\""}},
      {kTypeCorrecting,
       {"<ОтчетныйПериод>2025</ОтчетныйПериод>\r\n<Тип>3</Тип>\r\n<КоррОтмПериод>2024</КоррОтмПериод>"},
       {"\"Отчетный период (год): 2025   Корректируемый период: 2024\"", "\"Тип сведений: Корректирующая\""},
       {"\"Отчетный период (год): 2025    Тип сведений: Корректирующая    Корректируемый период: 2024\""}},
      {kTypeCancelling,
       {"<ДНП>\r\n<ОтчетныйПериод>2025</ОтчетныйПериод>\r\n<Тип>3</Тип>\r\n<КоррОтмПериод>2024</КоррОтмПериод>"},
       {"\"Отчетный период (год): 2025   Корректируемый период: 2024\"", "\"Тип сведений: Отменяющая\""},
       {"\"Отчетный период (год): 2025    Тип сведений: Отменяющая    Корректируемый период: 2024\""}},
  };
  // The sum in pn2012.dbf makes the form say "да" for the pension contributions. There is no row
  // of the additional tariff, so that part reads "нет".
  Open({{"Андреев", {Year()}, every}}, {{{"FILE", std::string("pn2012.dbf")}, {"IDENT", 0.01}, {"NLS1", 220.0}}});
  // Set after Open, on the list already loaded, so the forms have to take the name from there. It
  // must appear with all three types, including the one that has no print rows.
  Spisok_ls->ShortName = "Школа и сад";
  Grounds("1;Цех № 1;Сварщик;1.00;1;Сварка;Приказ\r\n", "1;27-СМ;;\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Queue(c.type);
    if (c.type != kTypeOriginal) H().QueueDialog("FormKorPer", vcl::DialogAnswer::Ok({{"ComboBox1.Text", "2025"}}));
    MainWindow->N159Click();
    auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    const std::string bytes = os::ReadFile(files[0]);
    for (const std::string& text : c.file) EXPECT_NE(bytes.find(text), std::string::npos) << text << "\n" << bytes;
    auto archives = Archives();
    ASSERT_EQ(archives.size(), 1u);
    const std::string form = os::ReadFile(archives[0] / "1.frp");
    std::vector<std::string> texts = c.form;
    texts.insert(texts.end(), {"\"Школа и сад\"", "\"Начислены взносы на ОПС: да   Начислены взносы по дополнительному тарифу: нет\"",
                               "\"Всего застрахованных лиц: 1\""});
    for (const std::string& text : texts) EXPECT_NE(form.find(text), std::string::npos) << text << "\n" << form;
    const std::string grounds = os::ReadFile(archives[0] / "2.frp");
    for (const std::string& text : c.grounds) EXPECT_NE(grounds.find(text), std::string::npos) << text << "\n" << grounds;
    // Clears the results so that the next type again finds exactly one file and one archive; the
    // date in their names is the same for all three.
    fs::remove(files[0]);
    fs::remove_all(archives[0]);
  }
}

TEST_F(EfsServiceReport, RefusalsAndDroppedAccounts) {
  // Sums for January to June against service for the whole year: the months 7 to 12 have service
  // and no accruals, which gives ",7,8,9,10,11,12" in the finding.
  const std::vector<double> half = {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
  Open({{"Андреев", {Year()}, half}, {"Борисов", {}, {}}},
       {{{"FILE", std::string("lg2017.dbf")}, {"IDENT", 0.01}, {"NSS1", 10.0}}});
  // The finding is shown; the user drops the account, none is left.
  Queue(kTypeOriginal);
  // Cancel here means that the account is dropped, not that the command is broken off. Борисов is
  // already out for lack of service, so nobody remains.
  H().QueueDialog("FormProvStag", vcl::DialogAnswer::Cancel());
  MainWindow->N159Click();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            "Сообщение: В ЕФС-1 (подраздел 1.2) не включены ЛС:\n"
                            "ТН 1 Андреев - месяцы стажа и начислений не совпадают\nТН 2 Борисов - нет периодов стажа",
                            "Подтверждение: Отсутствуют выделенные ЛС!"}));
  EXPECT_EQ(Spisok_ls->SelectedCount, 0);
  std::vector<Row> findings;
  ASSERT_EQ(ReportRows("stg_err.DBF", &findings), 1);
  EXPECT_EQ(S(findings[0], "STR1"), ",7,8,9,10,11,12");
  EXPECT_FALSE(std::get<bool>(findings[0]["PRZ"]));
  EXPECT_TRUE(Files().empty());

  // No dialog answer is queued for this click: with nothing selected the command stops before it
  // asks anything.
  MainWindow->N159Click();
  EXPECT_EQ(BoxTexts().back(), "Ошибка: Не выделен ни один Лицевой счет!");

  // Kept, but the grounds dialog (asked for by the additional-tariff contributions) refused.
  Spisok_ls->AdsSpsLs->First();
  // The earlier run took the mark off Андреев, so he is selected again by hand before the next
  // attempts.
  Spisok_ls->ToggleSelection();
  FormProvStag->CheckBox1->SetChecked(true);
  Queue(kTypeOriginal);
  H().QueueDialog("FormOdv", vcl::DialogAnswer::Cancel());
  MainWindow->N159Click();
  EXPECT_TRUE(Files().empty());
  // Refusing the grounds stops the file but leaves the selection as it was, unlike the refusal in
  // the findings dialog above.
  EXPECT_EQ(Spisok_ls->SelectedCount, 1);

  // Kept, the dialog confirmed, the folder missing.
  Queue(kTypeOriginal, (out / "missing").string());
  // The missing folder is reported, not created: the output folder stays empty, and no archive is
  // left for a file that was not made.
  H().QueueDialog("FormOdv", vcl::DialogAnswer::Ok());
  MainWindow->N159Click();
  EXPECT_EQ(BoxTexts().back(), "Предупреждение: Неверный путь к файлу сброса!!\nПапка: " + (out / "missing").string());
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_FALSE(fs::exists(YearFolder(2024) / "stag"));
}

}  // namespace

// The staff an ordinary employer has, each through the command: the file is made, the schema
// takes it, and the person, the period and the count are in it.
TEST_F(EfsServiceReport, EveryKindOfStaffDataGivesAValidFile) {
  struct Case {
    const char* what;
    std::string fam;
    Row account;
    const char* expected;          // in the file, YYYY the year; nullptr: the person is refused,
    const char* listed = nullptr;  // and the message names them and this
    bool march = false;            // in service (and hired and dismissed) in March only
    const char* notice = nullptr;  // what the file leaves out of the person, said before it
  };
  const std::string forty = "Константинопольская-Кржижановская-Ивано";  // 40 letters
  // The insurance numbers follow the usual check: the first nine digits are multiplied by 9 down
  // to 1 and added up. For 112-233-445 this is 9+8+14+12+15+12+12+8+5 = 95, so the ending 95 is
  // accepted, also when typed without separators, and 96 is refused.
  const Case cases[] = {
      {"one-word name", "Ли", {{"IMA", ""}, {"OTCH", ""}}, "<УТ2:Фамилия>Ли</УТ2:Фамилия>\r\n</УТ2:ФИО>"},
      {"ё", "Сёмина", {{"IMA", "Алёна"}, {"OTCH", "Пётровна"}}, "<УТ2:Имя>Алёна</УТ2:Имя>"},
      {"hyphen", "Римская-Корсакова", {{"IMA", "Анна-Мария"}}, "<УТ2:Фамилия>Римская-Корсакова</УТ2:Фамилия>"},
      {"quote, apostrophe", "О'Нил \"Младший\"", {}, "<УТ2:Фамилия>О'Нил \"Младший\"</УТ2:Фамилия>"},
      {"& and <", "Смит & <Ко>", {}, "<УТ2:Фамилия>Смит &amp; &lt;Ко&gt;</УТ2:Фамилия>"},
      {"40 characters", forty, {}, "<УТ2:Фамилия>Константинопольская-Кржижановская-Ивано</УТ2:Фамилия>"},
      {"dismissed 31 December", "Уволенный", {{"DATE_UVOL", "31.12"}}, "<УТ2:По>YYYY-12-31</УТ2:По>"},
      {"7-digit INN", "Коротков", {{"INN", "1234567"}}, "<УТ2:Фамилия>Коротков</УТ2:Фамилия>", nullptr, false,
       "ТН 1 Коротков: ИНН - \"1234567\" должен состоять из 12 цифр, ИНН не будет указан"},
      {"INN with wrong check digits", "Опискин", {{"INN", "500100732258"}}, "<УТ2:Фамилия>Опискин</УТ2:Фамилия>",
       nullptr, false, "ТН 1 Опискин: ИНН - \"500100732258\" неверные контрольные цифры, ИНН не будет указан"},
      {"foreign, Latin letters, no INN", "Smith", {{"IMA", "John"}, {"OTCH", ""}, {"GRAGD", 826.0}},
       "<УТ2:Фамилия>Smith</УТ2:Фамилия>\r\n<УТ2:Имя>John</УТ2:Имя>"},
      {"eleven digits", "Цой", {{"STR_NOM", "11223344595"}}, "<УТ2:СНИЛС>112-233-445 95</УТ2:СНИЛС>"},
      {"born 29 February", "Високосный", {{"DAT_BORN", D(1984, 2, 29)}}, "<УТ2:ДатаРождения>1984-02-29<"},
      {"hired and dismissed in one month", "Временный", {}, "<УТ2:С>YYYY-03-01</УТ2:С>\r\n<УТ2:По>YYYY-03-31</УТ2:По>",
       nullptr, true},
      {"foreign without an insurance number", "Brown", {{"IMA", "Ann"}, {"STR_NOM", " "}}, nullptr,
       "ТН 1 Brown: СНИЛС - не заполнено"},
      {"mistyped insurance number", "Опечаткин", {{"STR_NOM", "112-233-445 96"}}, nullptr,
       "ТН 1 Опечаткин: СНИЛС - \"112-233-445 96\" - неверное контрольное число"},
      {"all-zero insurance number", "Нулёв", {{"STR_NOM", "000-000-000 00"}}, nullptr,
       "ТН 1 Нулёв: СНИЛС - \"000-000-000 00\" - состоит из одних нулей"},
      // No birth date is no date: never written as 1899-12-30.
      {"no birth date", "Безродный", {{"DAT_BORN", tx::Date()}}, nullptr, "ТН 1 Безродный: Дата рождения - не заполнено"},
  };
  // The framework has already called SetUp for the first case. The later ones call TearDown and
  // SetUp themselves, and the framework's own TearDown then matches the last SetUp.
  bool first = true;
  // Every year the format covers.
  for (int y : {2024, 2023}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(y));
      if (!first) {
        // A fresh program folder's year and output for each case.
        TearDown();
        // Removed between TearDown and SetUp, so the new start finds neither the tables nor the
        // results of an earlier case. An old file would break the count of one below.
        fs::remove_all(YearFolder(y));
        fs::remove_all(out);
        SetUp();
      }
      first = false;
      year = y;
      Row account = c.account;
      // The "31.12" in the table of cases is only a mark that the field is wanted; the real date
      // needs the year of the loop. It is set on a copy, because the cases are constant and are
      // used again for the other year.
      if (account.count("DATE_UVOL")) account["DATE_UVOL"] = D(y, 12, 31);
      if (c.march) {
        account["DATE_POST"] = D(y, 3, 1);
        account["DATE_UVOL"] = D(y, 3, 31);
      }
      // For the March case the service and the sums are both cut to that month, so the check finds
      // no mismatch and no findings dialog has to be answered.
      Open({{c.fam,
             {c.march ? Year(D(y, 3, 1), D(y, 3, 31)) : Year(D(y, 1, 1), D(y, 12, 31))},
             c.march ? std::vector<double>{0, 0, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0} : every,
             true,
             account}});
      Queue(kTypeOriginal);
      MainWindow->N159Click();
      if (!c.expected) {
        // The only person is refused: no choice, no file, the person and the reason named.
        ASSERT_EQ(H().Boxes().size(), 1u);
        // With nobody left to write, the box is a plain error and asks no question, so the test
        // queues no reply for it.
        EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
        EXPECT_NE(H().Boxes()[0].text.find(c.listed), std::string::npos) << H().Boxes()[0].text;
        EXPECT_TRUE(Files().empty());
        EXPECT_TRUE(Archives().empty());
        continue;
      }
      auto files = Files();
      ASSERT_EQ(files.size(), 1u);
      EXPECT_EQ(ShownTexts(), ShownWithFiles(c.notice, files));
      // The number with wrong check digits must not appear in any element of the file. The check
      // runs for all the cases but matters for the one that has this number.
      EXPECT_EQ(os::ReadFile(files[0]).find("500100732258"), std::string::npos);
      const std::string bytes = os::ReadFile(files[0]);
      auto v = efs1_test::ValidateEfs(files[0]);
      EXPECT_TRUE(v.valid) << v.errors << bytes;
      EXPECT_NE(bytes.find(tx::ReplaceAll(c.expected, "YYYY", std::to_string(y))), std::string::npos) << bytes;
      EXPECT_NE(bytes.find(tx::Format(c.march ? "<УТ2:С>%i-03-01</УТ2:С>" : "<УТ2:С>%i-01-01</УТ2:С>", y)),
                std::string::npos)
          << bytes;
      // A person with one name must have no empty Имя element; the element has to be left out.
      EXPECT_EQ(bytes.find("<УТ2:Имя></УТ2:Имя>"), std::string::npos);
      EXPECT_EQ(bytes.find("ДатаУвольнения"), std::string::npos);
      EXPECT_EQ(bytes.find("<ИНН>1234567</ИНН>"), std::string::npos);
      // Counts the opening tags to show that the one person is written exactly once.
      std::size_t persons = 0;
      for (std::size_t at = bytes.find("<ЗЛ>"); at != std::string::npos; at = bytes.find("<ЗЛ>", at + 1)) ++persons;
      EXPECT_EQ(persons, 1u);
      EXPECT_EQ(Archives().size(), 1u);
    }
  }
}

// An insurance number the schema cannot take: named with the person before writing; "No"
// writes nothing, "Yes" writes the file without that person.
TEST_F(EfsServiceReport, APersonTheSchemaCannotTakeIsNamedBeforeWriting) {
  // The second number is cut short, so it cannot pass; the first person is valid and is there to
  // show that others are not blamed and still get into the file.
  Open({{"Андреев", {Year()}, every}, {"Борисов", {Year()}, every, true, {{"STR_NOM", "112-233-4"}}}});
  Queue(kTypeOriginal);
  H().QueueReply(vcl::IDNO);
  MainWindow->N159Click();
  EXPECT_TRUE(Files().empty());
  EXPECT_TRUE(Archives().empty());
  ASSERT_FALSE(H().Boxes().empty());
  const std::string text = H().Boxes().back().text;
  EXPECT_NE(text.find("ТН 2 Борисов: СНИЛС"), std::string::npos) << text;
  EXPECT_EQ(text.find("Андреев"), std::string::npos) << text;

  // The same accounts are run again with no new selection, so this also shows that "No" has left
  // them as they were.
  Queue(kTypeOriginal);
  H().QueueReply(vcl::IDYES);
  MainWindow->N159Click();
  auto files = Files();
  ASSERT_EQ(files.size(), 1u) << H().Boxes().back().text;
  const std::string bytes = os::ReadFile(files[0]);
  EXPECT_NE(bytes.find("Андреев"), std::string::npos);
  EXPECT_EQ(bytes.find("Борисов"), std::string::npos);
  auto v = efs1_test::ValidateEfs(files[0]);
  EXPECT_TRUE(v.valid) << v.errors << bytes;
  EXPECT_EQ(Archives().size(), 1u);
}

// A person without a birth date: never written as 1899-12-30, but named with the person
// before writing; "Да" writes the file without that person, and the schema takes it.
TEST_F(EfsServiceReport, APersonWithoutABirthDateIsNamedAndLeftOutOnYes) {
  Open({{"Андреев", {Year()}, every}, {"Безродный", {Year()}, every, true, {{"DAT_BORN", tx::Date()}}}});
  Queue(kTypeOriginal);
  H().QueueReply(vcl::IDYES);
  MainWindow->N159Click();
  ASSERT_FALSE(H().Boxes().empty());
  // A question and not an error, because one valid person is left and there is something to
  // choose.
  EXPECT_EQ(H().Boxes()[0].caption, "Подтверждение");
  EXPECT_NE(H().Boxes()[0].text.find("ТН 2 Безродный: Дата рождения - не заполнено\n"), std::string::npos)
      << H().Boxes()[0].text;
  auto files = Files();
  ASSERT_EQ(files.size(), 1u) << H().Boxes().back().text;
  const std::string bytes = os::ReadFile(files[0]);
  EXPECT_NE(bytes.find("Андреев"), std::string::npos);
  EXPECT_EQ(bytes.find("Безродный"), std::string::npos);
  // This date is day zero of VCL date values, which is what an empty date would turn into if it
  // were written as a number.
  EXPECT_EQ(bytes.find("1899-12-30"), std::string::npos);
  auto v = efs1_test::ValidateEfs(files[0]);
  EXPECT_TRUE(v.valid) << v.errors << bytes;
}

// A value only the schema knows to be wrong (a code of conditions not in the Fund's list):
// the written file is checked and the command names the person and element; "Нет" makes
// nothing, "Да" makes the file without that person.
TEST_F(EfsServiceReport, APersonTheSchemaRefusesIsListedAndLeftOutOnYes) {
  Row wrong = Year();
  // The code is stored like any other text and passes the check of the service; it is the list of
  // allowed values in the schema that rejects it.
  wrong["OS_USL"] = std::string("НЕТ-ТАКОГО");
  Open({{"Андреев", {Year()}, every}, {"Борисов", {wrong}, every}});
  // "No" is tried first, since it must leave nothing behind; the second pass then starts from the
  // same accounts and may expect exactly one file.
  for (int answer : {vcl::IDNO, vcl::IDYES}) {
    Queue(kTypeOriginal);
    H().QueueReply(answer);
    MainWindow->N159Click();
    // The question, and after "Да" the notice of the file made.
    const auto& boxes = H().Boxes();
    // The boxes add up over both passes: one after "No", three after "Yes". In the second pass the
    // question is therefore at index 1 and the notice of the file at index 2.
    ASSERT_EQ(boxes.size(), answer == vcl::IDNO ? 1u : 3u);
    const std::string text = boxes[answer == vcl::IDNO ? 0 : 1].text;
    EXPECT_EQ(boxes[answer == vcl::IDNO ? 0 : 1].caption, "Подтверждение");
    // The message shows the first eight characters of the ten stored.
    EXPECT_NE(text.find("ТН 2 Борисов: Код - значение \"НЕТ-ТАКО\" не из списка допустимых\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("Андреев"), std::string::npos) << text;
    // After either answer no file with the ending for a failed check may remain in the output
    // folder.
    EXPECT_TRUE(FilesMatching(out, ".*\\.ошибка").empty());
    if (answer == vcl::IDNO) {
      EXPECT_TRUE(Files().empty());
      EXPECT_TRUE(Archives().empty());
      EXPECT_EQ(ReportRows("stg2017.DBF"), 0);
    }
  }
  const auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  const std::string bytes = os::ReadFile(files[0]);
  EXPECT_EQ(H().Boxes().back().text, FileNotice(files));
  EXPECT_NE(bytes.find("Андреев"), std::string::npos);
  EXPECT_EQ(bytes.find("Борисов"), std::string::npos);
  auto v = efs1_test::ValidateEfs(files[0]);
  EXPECT_TRUE(v.valid) << v.errors;
}

// The card before the work: a zero ОГРН refuses every file, so it is named before the check
// of the service and its print (no wait panel, no findings, nothing written); with the card
// right, grounds the schema cannot take are named before writing and nothing is written.
TEST_F(EfsServiceReport, CardProblemsAreNamedBeforeTheWork) {
  // The number of the employer is put in place before Open, so the program starts with the zeros
  // already there.
  fs::create_directories(Dir() / "spr");
  os::WriteFile(Dir() / "spr" / "tuning.amb", "0000000000000\r\n");
  // A person whose service the check refuses: its findings would be printed.
  Open({{"Андреев", {Year()}, every}, {"Борисов", {Year(D(2024, 1, 1), D(2024, 6, 30))}, every}});
  // The profession is empty and no codes are given. These two gaps must stay unmentioned in the
  // first run and be named together in the second.
  Grounds("1;Цех № 1;;2.50        ;2;Сварка;Штатное расписание\r\n", "");
  // Taken after the start, so that only wait panels of the command itself would change the count.
  // The boxes are cleared for the same reason.
  const std::size_t splashes = H().SplashTexts().size();
  H().ClearBoxes();
  Queue(kTypeOriginal);
  MainWindow->N159Click();
  EXPECT_TRUE(Files().empty());
  EXPECT_TRUE(Archives().empty());
  ASSERT_EQ(H().Boxes().size(), 1u) << ::testing::PrintToString(BoxTexts());
  std::string text = H().Boxes().back().text;
  EXPECT_NE(text.find("Данные предприятия: ОГРН - состоит из одних нулей"), std::string::npos) << text;
  EXPECT_EQ(H().SplashTexts().size(), splashes) << "the work began";
  EXPECT_EQ(ReportRows("stg_err.DBF"), 0) << "the service was checked";
  // Both accounts are still selected, which the second run needs.
  EXPECT_EQ(Spisok_ls->SelectedCount, 2);

  // The number is replaced in the file and in the list already loaded, as the program is not
  // restarted. Its last digit fits the usual rule: 102770013219 divided by 11 leaves 5.
  os::WriteFile(Dir() / "spr" / "tuning.amb", "1027700132195\r\n");
  Spisok_ls->Ogrn = "1027700132195";
  Queue(kTypeOriginal);
  // Ok keeps the accounts despite the finding, where Cancel would drop them. Борисов has service
  // to June and sums for twelve months, so the dialog is sure to come.
  H().QueueDialog("FormProvStag", vcl::DialogAnswer::Ok());  // the findings: the accounts are kept
  MainWindow->N159Click();
  EXPECT_TRUE(Files().empty());
  EXPECT_TRUE(Archives().empty());
  ASSERT_FALSE(H().Boxes().empty());
  text = H().Boxes().back().text;
  // With the number corrected the message must no longer name it; what remains are the two gaps in
  // ground 1, listed in one box together with its workshop.
  EXPECT_EQ(text.find("ОГРН"), std::string::npos) << text;
  EXPECT_NE(text.find("Основание ДНП 1 (Цех № 1): Профессия (должность) - не заполнено"), std::string::npos) << text;
  EXPECT_NE(text.find("Основание ДНП 1 (Цех № 1): Код условий - не указан"), std::string::npos) << text;
}
