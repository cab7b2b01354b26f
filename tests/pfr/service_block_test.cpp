// The service periods of a person in the service reports: the element of special
// conditions, the merging of service rows into periods and the person's block.
#include <gtest/gtest.h>

#include <sstream>

#include "core/layouts.h"
#include "pfr/ServiceBlock.h"
#include "pfr_fixture.h"

namespace {

using namespace pfr;
using pfr_test::CrLfLines;

tx::Date D(int y, int m, int d) { return *tx::Date::FromYmd(y, m, d); }

std::string Element(const ServiceConditions& c, dbf::Table* columns = nullptr) {
  std::ostringstream out;
  WritePreferentialElement(out, c, columns);
  return out.str();
}

TEST(PreferentialElement, PartsAndTheirBlocks) {
  ServiceConditions c;
  c.territorialCode = "СЕЛ";
  EXPECT_EQ(Element(c), CrLfLines({"<ИС5:ЛьготныйСтаж>", "<ИС5:ТУ>", "<ИС5:Основание>СЕЛО</ИС5:Основание>",
                                   "</ИС5:ТУ>", "</ИС5:ЛьготныйСтаж>"}));
  struct Case {
    ServiceConditions c;
    std::string expected;  // the lines between the element's opening and closing
  };
  auto make = [](auto set) {
    ServiceConditions c;
    set(c);
    return c;
  };
  const Case cases[] = {
      {make([](auto& c) { c.territorialCode = "РКС", c.regionalCoefficient = 1.5; }),
       CrLfLines({"<ИС5:ТУ>", "<ИС5:Основание>РКС</ИС5:Основание>", "<ИС5:Коэффициент>1.50</ИС5:Коэффициент>",
                  "</ИС5:ТУ>"})},
      {make([](auto& c) { c.specialConditionsCode = "27-1"; }),
       CrLfLines({"<ИС5:ОУТ>", "<ИС5:Код>27-1</ИС5:Код>", "</ИС5:ОУТ>"})},
      {make([](auto& c) { c.specialConditionsCode = "27-1", c.listPosition = "1010100а"; }),
       CrLfLines({"<ИС5:ОУТ>", "<ИС5:Код>27-1</ИС5:Код>", "<ИС5:ПозицияСписка>1010100а</ИС5:ПозицияСписка>",
                  "</ИС5:ОУТ>"})},
      {make([](auto& c) { c.serviceBasis = "ВОДОЛАЗ"; }),
       CrLfLines({"<ИС5:ИС>", "<ИС5:Основание>ВОДОЛАЗ</ИС5:Основание>", "<ВС2:ВыработкаВчасах>",
                  "<ВС2:Часы>0</ВС2:Часы>", "<ВС2:Минуты>0</ВС2:Минуты>", "</ВС2:ВыработкаВчасах>", "</ИС5:ИС>"})},
      {make([](auto& c) { c.serviceBasis = "ДЕКРЕТ"; }),
       CrLfLines({"<ИС5:ИС>", "<ИС5:Основание>ДЕКРЕТ</ИС5:Основание>", "</ИС5:ИС>"})},
      {make([](auto& c) { c.serviceBasis = "СЕЗОН", c.serviceParam1 = 6, c.serviceParam2 = 0; }),
       CrLfLines({"<ИС5:ИС>", "<ИС5:Основание>СЕЗОН</ИС5:Основание>", "<ВС2:ВыработкаКалендарная>",
                  "<ВС2:ВсеМесяцы>6</ВС2:ВсеМесяцы>", "<ВС2:ВсеДни>0</ВС2:ВсеДни>", "</ВС2:ВыработкаКалендарная>",
                  "</ИС5:ИС>"})},
      {make([](auto& c) { c.additionalInfo = "ДЕТИ"; }), CrLfLines({"<ИС5:ДопСведенияИС>ДЕТИ</ИС5:ДопСведенияИС>"})},
      {make([](auto& c) { c.longServiceBasis = "27-ПД", c.longServiceParam1 = 120, c.longServiceParam2 = 30; }),
       CrLfLines({"<ИС5:ВЛ>", "<ИС5:Основание>27-ПД</ИС5:Основание>", "<ВС2:ВыработкаВчасах>",
                  "<ВС2:Часы>120</ВС2:Часы>", "<ВС2:Минуты>30</ВС2:Минуты>", "</ВС2:ВыработкаВчасах>", "</ИС5:ВЛ>"})},
      {make([](auto& c) { c.longServiceBasis = "27-ПД"; }),
       CrLfLines({"<ИС5:ВЛ>", "<ИС5:Основание>27-ПД</ИС5:Основание>", "</ИС5:ВЛ>"})},
      {make([](auto& c) { c.longServiceBasis = "27-ГД", c.longServiceParam1 = 5, c.longServiceParam2 = 10,
                          c.rateShare = 0.25; }),
       CrLfLines({"<ИС5:ВЛ>", "<ИС5:Основание>27-ГД</ИС5:Основание>", "<ВС2:ВыработкаКалендарная>",
                  "<ВС2:ВсеМесяцы>5</ВС2:ВсеМесяцы>", "<ВС2:ВсеДни>10</ВС2:ВсеДни>", "</ВС2:ВыработкаКалендарная>",
                  "<ИС5:ДоляСтавки>0.25</ИС5:ДоляСтавки>", "</ИС5:ВЛ>"})},
  };
  for (const Case& k : cases)
    EXPECT_EQ(Element(k.c), CrLfLines({"<ИС5:ЛьготныйСтаж>"}) + k.expected + CrLfLines({"</ИС5:ЛьготныйСтаж>"}));
}

TEST(PreferentialElement, CorrectionColumns) {
  dbf::Table stg("StgReport");
  stg.SetInMemory(core::LayoutOf("StgReport").fields);
  stg.Open();
  stg.Append();
  ServicePeriodGroup g;
  g.specialKind = 1;
  std::ostringstream none;
  WriteCorrectionPreferentialService(none, g, &stg);
  EXPECT_EQ(none.str(), "");

  g.conditions.territorialCode = "СЕЛ";
  g.conditions.serviceBasis = "СЕЗОН";
  g.conditions.serviceParam1 = 12;
  g.conditions.longServiceBasis = "27-ГД";
  g.conditions.rateShare = 0.5;
  std::ostringstream out;
  WriteCorrectionPreferentialService(out, g, &stg);
  stg.Post();
  EXPECT_NE(out.str().find("<ИС5:ДоляСтавки>0.50</ИС5:ДоляСтавки>"), std::string::npos);
  EXPECT_EQ(stg.FieldByName("TER_US").AsString(), "СЕЛ");
  EXPECT_EQ(stg.FieldByName("OSN_ST").AsString(), "СЕЗОН");
  EXPECT_EQ(stg.FieldByName("S_PAR1").AsRawString(), "   12");
  EXPECT_EQ(stg.FieldByName("S_PAR2").AsString(), "");
  EXPECT_EQ(stg.FieldByName("V_PAR3").AsRawString(), "   0.50   ");
  EXPECT_EQ(stg.FieldByName("WORK").AsString(), "");
}

// --- the person's block -------------------------------------------------------------------

class PersonBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    print.SetInMemory(core::LayoutOf("stg2017.DBF").fields);
    print.Open();
    person = {};
    person.tn = "      7";
    person.fam = "Петров";
    person.ima = "Пётр";
    person.otch = "Петрович";
    person.snils = "112-233-445 95";
    person.dismissal = D(2021, 6, 30);
    s.formType = 0;
    s.filingYear = 2023;
    s.reportYear = 2021;
    s.card = {"087", "001", "012345", "ООО Ромашка", "7701234567", "770101001", "Директор", "Иванов Иван"};
    s.shortName = "Ромашка";
    s.totals.tariff = 10;
  }
  ServiceRow Row(tx::Date from, tx::Date to, const std::string& terr = "", double rk = 0, int items = 0) {
    ServiceRow r;
    r.start = from;
    r.end = to;
    r.conditions.territorialCode = terr;
    r.conditions.regionalCoefficient = rk;
    r.itemCount = items;
    return r;
  }
  std::string Write(const std::vector<ServiceRow>& rows) {
    std::ostringstream out;
    WritePersonServiceBlock(out, person, rows, s, &print, counter,
                            [this](const std::string& text) { warnings.push_back(text); });
    return out.str();
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto i = text.find(what); i != std::string::npos; i = text.find(what, i + 1)) ++n;
    return n;
  }
  dbf::Table print{"print"};
  ServicePerson person;
  ServiceReportSettings s;
  int counter = 0;
  std::vector<std::string> warnings;
};

TEST_F(PersonBlock, AdjacentRowsWithEqualConditionsMerge) {
  const std::string text = Write({Row(D(2021, 1, 1), D(2021, 3, 31), "РКС", 1.0),
                                  Row(D(2021, 4, 1), D(2021, 6, 30), "РКС", 1.0),
                                  Row(D(2021, 7, 2), D(2021, 12, 31), "РКС", 1.0)});
  EXPECT_EQ(text, CrLfLines({"<ЗЛ>", "<ФИО>", "<УТ2:Фамилия>Петров</УТ2:Фамилия>", "<УТ2:Имя>Пётр</УТ2:Имя>",
                             "<УТ2:Отчество>Петрович</УТ2:Отчество>", "</ФИО>", "<СНИЛС>112-233-445 95</СНИЛС>",
                             "<СтажевыйПериод>", "<ИС5:Период>", "<УТ2:С>2021-01-01</УТ2:С>",
                             "<УТ2:По>2021-06-30</УТ2:По>", "</ИС5:Период>", "<ИС5:ЛьготныйСтаж>", "<ИС5:ТУ>",
                             "<ИС5:Основание>РКС</ИС5:Основание>", "<ИС5:Коэффициент>1.00</ИС5:Коэффициент>",
                             "</ИС5:ТУ>", "</ИС5:ЛьготныйСтаж>", "</СтажевыйПериод>", "<СтажевыйПериод>",
                             "<ИС5:Период>", "<УТ2:С>2021-07-02</УТ2:С>", "<УТ2:По>2021-12-31</УТ2:По>",
                             "</ИС5:Период>", "<ИС5:ЛьготныйСтаж>", "<ИС5:ТУ>",
                             "<ИС5:Основание>РКС</ИС5:Основание>", "<ИС5:Коэффициент>1.00</ИС5:Коэффициент>",
                             "</ИС5:ТУ>", "</ИС5:ЛьготныйСтаж>", "</СтажевыйПериод>", "</ЗЛ>"}));
  EXPECT_EQ(counter, 1);
  ASSERT_EQ(print.RecordCount(), 2);
  print.First();
  EXPECT_EQ(print.FieldByName("POZ").AsInteger(), 1);
  EXPECT_EQ(print.FieldByName("TN").AsRawString().substr(0, 7), "      7");
  EXPECT_EQ(print.FieldByName("FAM").AsString(), "ПЕТРОВ");
  EXPECT_EQ(print.FieldByName("DATA_E").AsDate(), D(2021, 6, 30));
  EXPECT_EQ(print.FieldByName("YEAR_KORR").AsInteger(), 2023);
  EXPECT_EQ(print.FieldByName("KOD_RBD").AsString(), "087-001-012345");
  EXPECT_TRUE(print.FieldByName("DP_VZ").AsBoolean());
  EXPECT_FALSE(print.FieldByName("NACH_VZ").AsBoolean());
  EXPECT_TRUE(print.FieldByName("DATE_UVOL").AsDate().IsEmpty());
  EXPECT_TRUE(warnings.empty());
}

TEST_F(PersonBlock, WhatKeepsRowsApart) {
  struct Case {
    std::vector<ServiceRow> rows;
    int periods;
  };
  const Case cases[] = {
      {{Row(D(2021, 1, 1), D(2021, 3, 31)), Row(D(2021, 4, 1), D(2021, 12, 31))}, 1},
      {{Row(D(2021, 1, 1), D(2021, 3, 31)), Row(D(2021, 4, 2), D(2021, 12, 31))}, 2},
      {{Row(D(2021, 1, 1), D(2021, 3, 31), "РКС", 0.15), Row(D(2021, 4, 1), D(2021, 12, 31), "РКС", 0.2)}, 2},
      {{Row(D(2021, 1, 1), D(2021, 3, 31), "РКС", 0.15), Row(D(2021, 4, 1), D(2021, 12, 31), "РКС", 0.15)}, 1},
      // A still open period runs to the end of the year and merges like a closed one.
      {{Row(D(2021, 1, 1), D(2021, 3, 31)), Row(D(2021, 4, 1), tx::Date())}, 1},
  };
  for (const Case& c : cases) {
    print.Zap();
    const std::string text = Write(c.rows);
    EXPECT_EQ(Count(text, "<СтажевыйПериод>"), c.periods) << text;
    EXPECT_EQ(print.RecordCount(), c.periods);
  }
  EXPECT_NE(Write({Row(D(2021, 4, 1), tx::Date())}).find("<УТ2:По>2021-12-31</УТ2:По>"), std::string::npos);
}

TEST_F(PersonBlock, RowWithItemsStandsAlone) {
  ServiceRow withItems = Row(D(2021, 4, 1), D(2021, 6, 30), "", 0, 2);
  ServiceConditions a, b;
  a.specialConditionsCode = "27-2";
  b.longServiceBasis = "27-ГД";
  withItems.items = {a, b};
  const std::string text = Write({Row(D(2021, 1, 1), D(2021, 3, 31)), withItems, Row(D(2021, 7, 1), D(2021, 12, 31))});
  EXPECT_EQ(Count(text, "<СтажевыйПериод>"), 3);
  // The row's own conditions are none: an empty element, then one per item.
  EXPECT_NE(text.find("<УТ2:По>2021-06-30</УТ2:По>\r\n</ИС5:Период>\r\n<ИС5:ЛьготныйСтаж>\r\n</ИС5:ЛьготныйСтаж>\r\n"
                      "<ИС5:ЛьготныйСтаж>\r\n<ИС5:ОУТ>\r\n<ИС5:Код>27-2</ИС5:Код>"),
            std::string::npos)
      << text;
  EXPECT_EQ(Count(text, "<ИС5:ЛьготныйСтаж>"), 3);
  // Print rows: the first period, the row with items, its two items, the last period.
  ASSERT_EQ(print.RecordCount(), 5);
  print.First();
  print.Next();
  print.Next();
  EXPECT_TRUE(print.FieldByName("DATA_N").AsDate().IsEmpty());
  EXPECT_EQ(print.FieldByName("OS_USL").AsString(), "27-2");
}

TEST_F(PersonBlock, PeriodsOutsideTheYearAreReportedButWritten) {
  Write({Row(D(2020, 12, 1), D(2021, 3, 31)), Row(D(2021, 5, 1), D(2021, 6, 30))});
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "ЛС ТН: 7 Петров Не верный стажевый период!");
  warnings.clear();
  const std::string last = Write({Row(D(2020, 12, 1), D(2021, 3, 31))});
  EXPECT_TRUE(warnings.empty());
  EXPECT_NE(last.find("<УТ2:С>2020-12-01</УТ2:С>"), std::string::npos);
  // A period ending before it starts (another tool's row) is said, the last one too.
  for (const auto& rows : {std::vector<ServiceRow>{Row(D(2021, 6, 30), D(2021, 5, 1))},
                           std::vector<ServiceRow>{Row(D(2021, 6, 30), D(2021, 5, 1)), Row(D(2021, 7, 1), D(2021, 9, 30))}}) {
    warnings.clear();
    Write(rows);
    EXPECT_EQ(warnings, std::vector<std::string>{"ЛС ТН: 7 Петров Не верный стажевый период!"});
  }
}

TEST_F(PersonBlock, CorrectingTypesAndTheDismissalDate) {
  person.dismissal = D(2021, 12, 31);
  person.otch = "";
  s.formType = 5;
  const std::string special = Write({Row(D(2021, 1, 1), D(2021, 12, 31))});
  EXPECT_EQ(special.substr(0, special.find("<ЗЛ>")),
            CrLfLines({"<СЗВ-КОРР>", "<Страхователь>", "<УТ2:РегНомер>087-001-012345</УТ2:РегНомер>",
                       "<УТ2:ИНН>7701234567</УТ2:ИНН>", "<УТ2:КПП>770101001</УТ2:КПП>",
                       "<ИС5:Наименование>ООО РОМАШКА</ИС5:Наименование>", "</Страхователь>", "<ОтчетныйПериод>",
                       "<Код>0</Код>", "<Год>2023</Год>", "</ОтчетныйПериод>", "<Тип>2</Тип>",
                       "<КорректируемыйПериод>", "<ОтчетныйПериод>", "<Код>0</Код>", "<Год>2021</Год>",
                       "</ОтчетныйПериод>", "<Страхователь>", "<УТ2:РегНомер>087-001-012345</УТ2:РегНомер>",
                       "<УТ2:ИНН>7701234567</УТ2:ИНН>", "<УТ2:КПП>770101001</УТ2:КПП>", "</Страхователь>",
                       "</КорректируемыйПериод>"}));
  EXPECT_EQ(special.find("Отчество"), std::string::npos);
  EXPECT_NE(special.find("<СНИЛС>112-233-445 95</СНИЛС>\r\n</ЗЛ>\r\n<СтажевыйПериод>"), std::string::npos);
  EXPECT_TRUE(tx::EndsWith(special, "</СтажевыйПериод>\r\n<ДатаУвольнения>2021-12-31</ДатаУвольнения>\r\n</СЗВ-КОРР>\r\n"));
  print.Last();
  EXPECT_EQ(print.FieldByName("DATE_UVOL").AsDate(), D(2021, 12, 31));

  s.formType = 3;
  EXPECT_NE(Write({Row(D(2021, 1, 1), D(2021, 12, 31))}).find("<Тип>0</Тип>"), std::string::npos);

  // Cancelling: headers and the person only, whatever the periods.
  s.formType = 4;
  const std::string cancel = Write({Row(D(2021, 1, 1), D(2021, 3, 31), "РКС"), Row(D(2021, 4, 1), D(2021, 12, 31))});
  EXPECT_NE(cancel.find("<Тип>1</Тип>"), std::string::npos);
  EXPECT_EQ(cancel.find("СтажевыйПериод"), std::string::npos);
  EXPECT_EQ(cancel.find("ДатаУвольнения"), std::string::npos);
  EXPECT_TRUE(tx::EndsWith(cancel, "</ЗЛ>\r\n</СЗВ-КОРР>\r\n"));

  // 30 December is no year-end dismissal; without rows there is no block at all.
  s.formType = 0;
  person.dismissal = D(2021, 12, 30);
  EXPECT_EQ(Write({Row(D(2021, 1, 1), D(2021, 12, 30))}).find("ДатаУвольнения"), std::string::npos);
  const int before = counter;
  EXPECT_EQ(Write({}), "");
  EXPECT_EQ(counter, before);
}

}  // namespace
