// "СЗВ-КОРР": the person block of a corrected period and the command, each file validated
// against the published schema.
#include <gtest/gtest.h>

#include <sstream>

#include "core/layouts.h"
#include "pfr/Szv_korr.h"
#include "pfr_fixture.h"
#include "platform/report/preview.h"
#include "reportout/PerOtch.h"

namespace {

using namespace pfr;
using pfr_test::PfrFixture;
using pfr_test::ValidatePublished;
using testsupport::Row;
namespace fs = std::filesystem;

tx::Date D(int y, int m, int d) { return *tx::Date::FromYmd(y, m, d); }

class KorrBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    sums.SetInMemory(core::LayoutOf("SPS_kor.DBF").fields);
    sums.Open();
    tariffs.SetInMemory(core::LayoutOf("SPS_ko_dp.DBF").fields);
    tariffs.Open();
    memory.SetInMemory(core::LayoutOf("SumVznData").fields);
    memory.Open();
    service.SetInMemory(core::LayoutOf("StgReport").fields);
    service.Open();
    s.card = {"087", "001", "012345", "ООО Ромашка", "7701234567", "770101001", "Директор", "Иванов Иван"};
    s.filingYear = 2021;
    s.dataYear = 2016;
    s.firstMonth = 1;
    s.monthCount = 3;
    s.periodCode = 3;
    s.periodStart = D(2016, 1, 1);
    s.periodEnd = D(2016, 3, 31);
    person = {};
    person.fam = "Петров";
    person.ima = "Пётр";
    person.snils = "112-233-445 95";
    person.katPay = "НР";
  }
  void Month(int m, std::initializer_list<double> v) {
    sums.Append();
    sums.FieldByName("MONTH").SetAsInteger(m);
    int k = 1;
    for (double x : v) sums.FieldByName(tx::Format("SUMMA%i", k++)).SetAsFloat(x);
    sums.Post();
  }
  std::string Write(const std::vector<ServiceRow>& rows = {}) {
    std::ostringstream out;
    WriteCorrectionPersonBlock(out, person, s, sums, tariffs, rows, {nullptr, &memory, nullptr, &service}, counter);
    return out.str();
  }
  dbf::Table sums{"sums"}, tariffs{"tariffs"}, memory{"memory"}, service{"service"};
  KorrSettings s;
  KorrPerson person;
  int counter = 0;
};

TEST_F(KorrBlock, MonthsOfThePeriodByEra) {
  Month(1, {100, 90, 10, 0, 0, 5, 0});
  Month(3, {300, 250, 0, 50, 5, 0, 7});
  Month(4, {400, 400, 0, 0, 0, 0, 0});
  const std::string y2016 = Write();
  EXPECT_NE(y2016.find("<Месяц>Янв</Месяц>\r\n<Выплаты>\r\n<СуммаВыплат>100.00</СуммаВыплат><НеПревышающие>\r\n"
                       "<Всего>90.00</Всего><ПоГПД>10.00</ПоГПД></НеПревышающие>\r\n</Выплаты>\r\n"
                       "<ДоначисленоСВ>\r\n<СВпоТарифу>5.00</СВпоТарифу></ДоначисленоСВ>\r\n</Суммы>"),
            std::string::npos)
      << y2016;
  // From 2014 the second extra-charge amount only opens the block.
  EXPECT_NE(y2016.find("<Месяц>Мрт</Месяц>"), std::string::npos);
  EXPECT_NE(y2016.find("<Превышающие>\r\n<Всего>50.00</Всего><ПоГПД>5.00</ПоГПД></Превышающие>"), std::string::npos);
  EXPECT_NE(y2016.find("<СВпоТарифу>0.00</СВпоТарифу>"), std::string::npos);
  EXPECT_EQ(y2016.find("Апр"), std::string::npos);
  EXPECT_NE(y2016.find("<ДанныеЗЛ>\r\n<Категория>НР</Категория>\r\n</ДанныеЗЛ>"), std::string::npos);
  EXPECT_EQ(y2016.find("Отчество"), std::string::npos);
  EXPECT_EQ(memory.RecordCount(), 2);
  memory.First();
  EXPECT_EQ(memory.FieldByName("KAT").AsString(), "Янв");
  EXPECT_EQ(memory.FieldByName("SUM2").AsFloat(), 5.0);
  EXPECT_EQ(memory.FieldByName("POZ").AsInteger(), 1);

  s.dataYear = 2005;
  const std::string y2005 = Write();
  EXPECT_EQ(y2005.find("Выплаты"), std::string::npos);
  EXPECT_NE(y2005.find("<Страховая>5.00</Страховая><Накопительная>0.00</Накопительная></ДоначисленоСВ>"),
            std::string::npos);
  s.dataYear = 2001;
  EXPECT_NE(Write().find("<СВстрахователя>0.00</СВстрахователя><СВизЗаработка>7.00</СВизЗаработка>"),
            std::string::npos);
  EXPECT_EQ(counter, 3);
}

TEST_F(KorrBlock, ServiceClippedToThePeriodAndTheTypes) {
  s.dataYear = 2021;
  s.firstMonth = 4;
  s.periodCode = 6;
  s.periodStart = D(2021, 4, 1);
  s.periodEnd = D(2021, 6, 30);
  ServiceRow inside, outside, around;
  inside.start = D(2021, 3, 15);
  inside.end = D(2021, 10, 20);
  inside.conditions.territorialCode = "РКС";
  outside.start = D(2021, 7, 1);
  outside.end = D(2021, 12, 31);
  outside.conditions.specialConditionsCode = "27-1";
  const std::string text = Write({inside, outside});
  EXPECT_NE(text.find("<УТ2:С>2021-04-01</УТ2:С>\r\n<УТ2:По>2021-06-30</УТ2:По>"), std::string::npos);
  EXPECT_EQ(text.find("27-1"), std::string::npos);
  EXPECT_EQ(text.find("ДанныеЗЛ"), std::string::npos);
  EXPECT_EQ(service.RecordCount(), 1);
  service.First();
  EXPECT_EQ(service.FieldByName("DATE_N").AsString(), "01.04.2021");
  EXPECT_EQ(service.FieldByName("TER_US").AsString(), "РКС");

  struct Case {
    int formType, code;
  };
  for (Case c : {Case{0, 0}, {3, 0}, {4, 1}, {5, 2}}) {
    s.formType = c.formType;
    const std::string t = Write({inside});
    EXPECT_NE(t.find(tx::Format("<Тип>%i</Тип>", c.code)), std::string::npos) << c.formType;
    // A cancelling form carries no service.
    EXPECT_EQ(t.find("СтажевыйПериод") == std::string::npos, c.code == 1) << c.formType;
  }
  s.oldInn = "7709999999";
  s.oldKpp = "77090100";
  s.oldRegNumber = "087-001-000001";
  s.formType = 0;
  EXPECT_NE(Write().find("<Страхователь>\r\n<УТ2:РегНомер>087-001-000001</УТ2:РегНомер>\r\n"
                         "<УТ2:ИНН>7709999999</УТ2:ИНН>\r\n</Страхователь>\r\n</КорректируемыйПериод>"),
            std::string::npos);
}

class SzvKorrCommand : public PfrFixture {
 protected:
  void SetUp() override {
    PfrFixture::SetUp();
    tx::Date::SetToday(D(2022, 2, 10));
    out = Dir() / "out";
    fs::create_directories(out);
  }
  fs::path out;
};

TEST_F(SzvKorrCommand, SpecialFormOfAnEarlierYearWithDebtBlocks) {
  WriteCard();
  InstallTemplates({"szv_korr.frf", "odv1.frf"});
  WriteTable(YearFolder(2016), "sps_ls.dbf",
             {Account("Яковлев", Tn(1), 0.01, {{"PRIZ", true}, {"IMA", "Яков"}, {"STR_NOM", "112-233-445 95"}, {"KAT_PAY", "НР"}}),
              Account("Андреев", Tn(2), 0.02, {{"PRIZ", true}, {"IMA", "Андрей"}, {"OTCH", "Ильич"},
                                               {"STR_NOM", "123-456-789 64"}, {"KAT_PAY", "НР"}}),
              Account("Борисов", Tn(3), 0.03, {{"IMA", "Борис"}, {"STR_NOM", "112-233-446 96"}})});
  WriteTable(YearFolder(2016), "SPS_kor.DBF",
             {{{"IDENT", 0.02}, {"MONTH", 11.0}, {"SUMMA1", 1000.0}, {"SUMMA2", 1000.0}},
              {{"IDENT", 0.02}, {"MONTH", 2.0}, {"SUMMA1", 200.0}, {"SUMMA2", 200.0}, {"SUMMA6", 44.0}},
              {{"IDENT", 0.03}, {"MONTH", 1.0}, {"SUMMA1", 5.0}}});
  WriteTable(YearFolder(2016), "SPS_ko_dp.DBF",
             {{{"IDENT", 0.02}, {"MONTH", 3.0}, {"TYP", "О4"}, {"SUMMA1", 10.0}, {"SUMMA2", 0.0}},
              {{"IDENT", 0.02}, {"MONTH", 0.0}, {"TYP", "О4"}, {"SUMMA1", 99.0}}});
  WriteTable(YearFolder(2016), "SPS_STG.DBF",
             {{{"IDENT", 0.02}, {"POZ", 1.0}, {"DATA_N", D(2016, 2, 10)}, {"DATA_E", D(2016, 12, 31)}}});
  WriteTable(YearFolder(2016), "dolg.dbf", {{{"YEAR", 2015.0}, {"SUM_STR", 100.0}, {"SUM_NAK", 20.0}}});
  WriteTable(YearFolder(2016), "uplat.dbf", {{{"YEAR", 2016.0}, {"SUM_STR", 70.0}}});
  StartYear(2016);

  H().QueueDialog("FormSpkKorr", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "4"},
                                                        {"ComboBox2.ItemIndex", "5"},
                                                        {"DirectoryEdit1.Text", out.string()},
                                                        {"CheckBox1.Checked", "True"}}));
  H().QueueDialog("FormKorPer", vcl::DialogAnswer::Ok({{"ComboBox1.Text", "2021"}}));
  H().QueueDialog("PrchSum", vcl::DialogAnswer::Ok({{"StrEdit.Value", "300"}, {"DobEdit.Value", "5"}}));
  MainWindow->N132Click();

  auto files = FilesMatching(out / "korr-2016", "ПФР_087-001-012345_087001_СЗВ-КОРР_20220210_.*\\.XML");
  ASSERT_EQ(files.size(), 1u) << (H().Boxes().empty() ? "" : H().Boxes()[0].text);
  const std::string bytes = os::ReadFile(files[0]);
  EXPECT_NE(bytes.find("<КоличествоЗЛ>2</КоличествоЗЛ>\r\n<Страховая>\r\n<ИС5:ЗадолженностьНаНачало>100.00</ИС5:"
                       "ЗадолженностьНаНачало>\r\n<ИС5:Начислено>300.00</ИС5:Начислено>\r\n<ИС5:Уплачено>70.00</ИС5:"
                       "Уплачено>\r\n<ИС5:ЗадолженностьНаКонец>330.00</ИС5:ЗадолженностьНаКонец>\r\n</Страховая>"),
            std::string::npos)
      << bytes;
  EXPECT_NE(bytes.find("<ИС5:ЗадолженностьНаКонец>5.00</ИС5:ЗадолженностьНаКонец>\r\n</ТарифСВ>\r\n<Руководитель>"),
            std::string::npos);
  // One block per selected account, in surname order; the period is the whole year.
  EXPECT_LT(bytes.find("Андреев"), bytes.find("Яковлев"));
  EXPECT_EQ(bytes.find("Борисов"), std::string::npos);
  EXPECT_NE(bytes.find("<Месяц>Фев</Месяц>"), std::string::npos);
  EXPECT_LT(bytes.find("<Месяц>Фев</Месяц>"), bytes.find("<Месяц>Нбр</Месяц>"));
  EXPECT_NE(bytes.find("<ВыплатыДТ>\r\n<Месяц>Мрт</Месяц>\r\n<КодСОУТ>О4</КодСОУТ>"), std::string::npos);
  EXPECT_EQ(bytes.find("99.00"), std::string::npos);
  EXPECT_NE(bytes.find("<УТ2:С>2016-02-10</УТ2:С>\r\n<УТ2:По>2016-12-31</УТ2:По>"), std::string::npos);
  EXPECT_NE(bytes.find("<Тип>2</Тип>"), std::string::npos);
  auto v = ValidatePublished(files[0], "СЗВ-КОРР");
  EXPECT_TRUE(v.valid) << v.errors << bytes;

  ASSERT_EQ(report::PreviewLog().size(), 2u);
  EXPECT_EQ(report::PreviewLog()[0].templateName, "szv_korr.frf");
  EXPECT_EQ(report::PreviewLog()[1].templateName, "odv1.frf");
  EXPECT_EQ(Spisok_ls->StgReport->RecordCount(), 1);
  EXPECT_EQ(Spisok_ls->SumVznData->RecordCount(), 2);
  EXPECT_FALSE(Spisok_ls->IndsTable->Active());
  EXPECT_FALSE(fs::exists(YearFolder(2016) / "korr"));
}

}  // namespace

namespace {

// The staff an ordinary employer has, each through the command for a corrected year before
// 2017, 2017 and a later one: the file is made and the schema takes it, and the person,
// their months and amounts and the count are in it.
TEST_F(SzvKorrCommand, EveryKindOfStaffDataGivesAValidFile) {
  struct Case {
    const char* what;
    std::string fam;
    Row account;
    const char* expected;  // in the file; nullptr: the person is refused,
    const char* listed = nullptr;  // and the message names them and this
  };
  const std::string forty = "Константинопольская-Кржижановская-Ивано";  // 40 letters
  const Case cases[] = {
      {"one-word name", "Ли", {{"IMA", ""}, {"OTCH", ""}}, "<УТ2:Фамилия>Ли</УТ2:Фамилия>\r\n</ФИО>"},
      {"ё", "Сёмина", {{"IMA", "Алёна"}, {"OTCH", "Пётровна"}}, "<УТ2:Отчество>Пётровна</УТ2:Отчество>"},
      {"hyphen", "Римская-Корсакова", {{"IMA", "Анна-Мария"}}, "<УТ2:Имя>Анна-Мария</УТ2:Имя>"},
      {"quote, apostrophe", "О'Нил \"Младший\"", {}, "<УТ2:Фамилия>О'Нил \"Младший\"</УТ2:Фамилия>"},
      {"& and <", "Смит & <Ко>", {{"IMA", "Джон<"}}, "<УТ2:Фамилия>Смит &amp; &lt;Ко&gt;</УТ2:Фамилия>"},
      {"40 characters", forty, {}, "<УТ2:Фамилия>Константинопольская-Кржижановская-Ивано</УТ2:Фамилия>"},
      {"dismissed 31 December", "Уволенный", {{"DATE_UVOL", "12.31"}}, "<УТ2:Фамилия>Уволенный</УТ2:Фамилия>"},
      {"7-digit INN", "Коротков", {{"INN", "1234567"}}, "<УТ2:Фамилия>Коротков</УТ2:Фамилия>"},
      {"foreign, Latin letters, no INN", "Smith", {{"IMA", "John"}, {"GRAGD", 826.0}},
       "<УТ2:Фамилия>Smith</УТ2:Фамилия>\r\n<УТ2:Имя>John</УТ2:Имя>"},
      {"eleven digits", "Цой", {{"STR_NOM", "11223344595"}}, "<УТ2:Фамилия>Цой</УТ2:Фамилия>"},
      {"hired and dismissed in one month", "Временный", {{"DATE_POST", "03.01"}, {"DATE_UVOL", "03.31"}},
       "<УТ2:Фамилия>Временный</УТ2:Фамилия>"},
      {"born 29 February", "Високосный", {{"DAT_BORN", D(1984, 2, 29)}}, "<УТ2:Фамилия>Високосный</УТ2:Фамилия>"},
      {"foreign without an insurance number", "Brown", {{"IMA", "Ann"}, {"STR_NOM", " "}}, nullptr,
       "ТН 1 Brown: СНИЛС - не заполнено"},
      {"mistyped insurance number", "Опечаткин", {{"STR_NOM", "112-233-445 96"}}, nullptr,
       "ТН 1 Опечаткин: СНИЛС - \"112-233-445 96\" - неверное контрольное число"},
      {"all-zero insurance number", "Нулёв", {{"STR_NOM", "000-000-000 00"}}, nullptr,
       "ТН 1 Нулёв: СНИЛС - \"000-000-000 00\" - состоит из одних нулей"},
  };
  for (int year : {2017, 2021, 2016}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(year));
      TearDown();
      fs::remove_all(YearFolder(year));
      SetUp();
      WriteCard();
      InstallTemplates({"szv_korr.frf", "odv1.frf"});
      Row account = c.account;
      // Dates given as "MM.DD" fall in the corrected year.
      for (const char* field : {"DATE_POST", "DATE_UVOL"})
        if (account.count(field)) {
          const std::string md = std::get<std::string>(account[field]);
          account[field] = D(year, std::stoi(md.substr(0, 2)), std::stoi(md.substr(3, 2)));
        }
      account.emplace("PRIZ", true);
      account.emplace("IMA", std::string("Иван"));
      account.emplace("STR_NOM", std::string("112-233-445 95"));
      account.emplace("KAT_PAY", std::string("НР"));
      WriteTable(YearFolder(year), "sps_ls.dbf",
                 {Account(c.fam, Tn(1), 0.01, account),
                  Account("Андреев", Tn(2), 0.02, {{"IMA", "Андрей"}, {"STR_NOM", "123-456-789 64"}})});
      WriteTable(YearFolder(year), "SPS_kor.DBF",
                 {{{"IDENT", 0.01}, {"MONTH", 2.0}, {"SUMMA1", 1234.56}, {"SUMMA2", 1234.56}, {"SUMMA6", 271.6}},
                  {{"IDENT", 0.02}, {"MONTH", 2.0}, {"SUMMA1", 999.0}, {"SUMMA2", 999.0}}});
      WriteTable(YearFolder(year), "SPS_STG.DBF",
                 {{{"IDENT", 0.01}, {"POZ", 1.0}, {"DATA_N", D(year, 1, 1)}, {"DATA_E", D(year, 12, 31)}}});
      StartYear(year);
      H().QueueDialog("FormSpkKorr", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", year < 2017 ? "4" : "0"},
                                                            {"ComboBox2.ItemIndex", "0"},
                                                            {"DirectoryEdit1.Text", out.string()},
                                                            {"CheckBox1.Checked", "False"}}));
      H().QueueDialog("FormKorPer", vcl::DialogAnswer::Ok({{"ComboBox1.Text", "2022"}}));
      MainWindow->N132Click();
      if (!c.expected) {
        // The only person is refused: no choice, no file, the person and the reason named.
        ASSERT_EQ(H().Boxes().size(), 1u);
        EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
        EXPECT_NE(H().Boxes()[0].text.find(c.listed), std::string::npos) << H().Boxes()[0].text;
        EXPECT_TRUE(fs::is_empty(out));
        continue;
      }
      auto files = FilesMatching(out, ".*СЗВ-КОРР.*\\.XML");
      ASSERT_EQ(files.size(), 1u);
      EXPECT_EQ(ShownTexts(), std::vector<std::string>{FileNotice(files)});
      const std::string bytes = os::ReadFile(files[0]);
      auto v = ValidatePublished(files[0], "СЗВ-КОРР");
      EXPECT_TRUE(v.valid) << v.errors << bytes;
      EXPECT_NE(bytes.find(c.expected), std::string::npos) << bytes;
      EXPECT_EQ(bytes.find("<УТ2:Имя></УТ2:Имя>"), std::string::npos);
      EXPECT_EQ(bytes.find(">1234567<"), std::string::npos);
      EXPECT_EQ(bytes.find("Андреев"), std::string::npos);
      EXPECT_EQ(bytes.find("999.00"), std::string::npos);
      EXPECT_NE(bytes.find("<КоличествоЗЛ>1</КоличествоЗЛ>"), std::string::npos) << bytes;
      EXPECT_NE(bytes.find("<СуммаВыплат>1234.56</СуммаВыплат>"), std::string::npos) << bytes;
      EXPECT_NE(bytes.find("271.60"), std::string::npos) << bytes;
      EXPECT_NE(bytes.find("<СНИЛС>112-233-445 95</СНИЛС>"), std::string::npos) << bytes;
      EXPECT_NE(bytes.find(tx::Format("<УТ2:С>%i-01-01</УТ2:С>\r\n<УТ2:По>%i-12-31</УТ2:По>", year, year)),
                std::string::npos)
          << bytes;
      std::size_t persons = 0;
      for (auto at = bytes.find("<СЗВ-КОРР>"); at != std::string::npos; at = bytes.find("<СЗВ-КОРР>", at + 1)) ++persons;
      EXPECT_EQ(persons, 1u);
      fs::remove_all(out);
      fs::create_directories(out);
    }
  }
}

// An insurance number the schema cannot take, and before 2017 an empty category of payer:
// the command names the person and the reasons; "Нет" makes nothing, "Да" makes the file
// without that person, counted out of КоличествоЗЛ.
TEST_F(SzvKorrCommand, APersonTheFundRefusesIsListedAndLeftOutOnYes) {
  // A corrected year before 2017 as well: the same schema carries it.
  for (int y : {2021, 2016}) {
    SCOPED_TRACE(y);
    if (y != 2021) {
      TearDown();
      fs::remove_all(out);
      SetUp();
    }
    WriteCard();
    InstallTemplates({"szv_korr.frf", "odv1.frf"});
    WriteTable(YearFolder(y), "sps_ls.dbf",
               {Account("Андреев", Tn(1), 0.01,
                        {{"PRIZ", true}, {"IMA", "Андрей"}, {"STR_NOM", "123-456-789 64"}, {"KAT_PAY", "НР"}}),
                Account("Борисов", Tn(2), 0.02, {{"PRIZ", true}, {"IMA", "Борис"}, {"STR_NOM", "112-233-4"}})});
    StartYear(y);
    for (int answer : {vcl::IDNO, vcl::IDYES}) {
      H().QueueDialog("FormSpkKorr", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", y < 2017 ? "4" : "0"},
                                                            {"ComboBox2.ItemIndex", "0"},
                                                            {"DirectoryEdit1.Text", out.string()},
                                                            {"CheckBox1.Checked", "True"}}));
      H().QueueDialog("FormKorPer", vcl::DialogAnswer::Ok({{"ComboBox1.Text", "2022"}}));
      H().QueueReply(answer);
      MainWindow->N132Click();
      // The question, and after "Да" the notice of the file made.
      const auto& boxes = H().Boxes();
      ASSERT_EQ(boxes.size(), answer == vcl::IDNO ? 1u : 3u);
      const std::string text = boxes[answer == vcl::IDNO ? 0 : 1].text;
      EXPECT_EQ(boxes[answer == vcl::IDNO ? 0 : 1].caption, "Подтверждение");
      EXPECT_NE(text.find("ТН 2 Борисов: СНИЛС - \"112-233-4\" - неверный формат\n"), std::string::npos) << text;
      // Before 2017 the person's category of payer is required as well.
      EXPECT_EQ(text.find("ТН 2 Борисов: Категория - пустое значение") != std::string::npos, y < 2017) << text;
      EXPECT_EQ(text.find("Андреев"), std::string::npos) << text;
      EXPECT_TRUE(FilesMatching(out, ".*\\.ошибка").empty());
      if (answer == vcl::IDNO) {
        EXPECT_TRUE(fs::is_empty(out));
        EXPECT_TRUE(report::PreviewLog().empty());
      }
    }
    const auto files = FilesMatching(out / tx::Format("korr-%i", y), ".*СЗВ-КОРР.*\\.XML");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(H().Boxes().back().text, FileNotice(files));
    const std::string bytes = os::ReadFile(files[0]);
    auto v = ValidatePublished(files[0], "СЗВ-КОРР");
    EXPECT_TRUE(v.valid) << v.errors;
    EXPECT_EQ(bytes.find("Борисов"), std::string::npos);
    EXPECT_NE(bytes.find("<КоличествоЗЛ>1</КоличествоЗЛ>"), std::string::npos) << bytes;
  }
}

// The print and its ОДВ-1 carry the date of the file, whatever date an earlier report left
// in the period dialog.
TEST_F(SzvKorrCommand, ThePrintsAreDatedAsTheFile) {
  WriteCard();
  InstallTemplates({"szv_korr.frf", "odv1.frf"});
  WriteTable(YearFolder(2021), "sps_ls.dbf",
             {Account("Андреев", Tn(1), 0.01,
                      {{"PRIZ", true}, {"IMA", "Андрей"}, {"STR_NOM", "123-456-789 64"}, {"KAT_PAY", "НР"}})});
  StartYear(2021);
  std::vector<std::string> prints;
  report::SetPreviewHandler([&](const report::PreparedReport& r) { prints.push_back(r.ToText()); });
  for (const char* earlier : {"", "01.03.2021"}) {
    SCOPED_TRACE(earlier);
    prints.clear();
    PerOtch->DateEdit1->SetDate(tx::Date::ParseDmy(earlier).value_or(tx::Date()));
    H().QueueDialog("FormSpkKorr", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "0"},
                                                          {"ComboBox2.ItemIndex", "0"},
                                                          {"DateEdit1.Text", "07.02.2022"},
                                                          {"DirectoryEdit1.Text", out.string()},
                                                          {"CheckBox1.Checked", "False"}}));
    H().QueueDialog("FormKorPer", vcl::DialogAnswer::Ok({{"ComboBox1.Text", "2022"}}));
    MainWindow->N132Click();
    ASSERT_EQ(prints.size(), 2u);
    for (const std::string& p : prints) EXPECT_NE(p.find("\"Дата «07» февраля 2022 г.\""), std::string::npos) << p;
  }
  report::SetPreviewHandler(nullptr);
}

// From 2023 the corrections of a year go into ЕФС-1: the command says so and makes nothing.
TEST_F(SzvKorrCommand, AYearCorrectedInEfsIsRefusedBeforeAnyWork) {
  WriteCard();
  WriteTable(YearFolder(2023), "sps_ls.dbf", {Account("Андреев", Tn(1), 0.01, {{"PRIZ", true}})});
  StartYear(2023);
  MainWindow->N132Click();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text,
            "Форма СЗВ-КОРР за 2023 год не представляется: сведения о стаже с 2023 года корректируются в форме "
            "ЕФС-1, подраздел 1.2!");
  EXPECT_TRUE(H().PendingAnswers().empty());
  EXPECT_TRUE(fs::is_empty(out));
}

}  // namespace
