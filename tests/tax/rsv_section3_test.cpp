// РСВ section 3 fragments for the payroll program: person blocks of 2017-2019 and from
// 2020, annulment blocks, the count file, pens3 rows and the print forms. The fragments
// are put into a calculation and checked against the published schema of their layout.
#include "ledgers/Pens2017.h"
#include "platform/report/prepared.h"
#include "reportout/FormSpkRsv.h"
#include "scenarios/staff_numbers.h"
#include "support/env.h"
#include "support/file_limit.h"
#include "support/xsd.h"
#include "tax/RsvSection3.h"
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
using testsupport::Row;
using Table = std::vector<std::vector<std::string>>;
namespace fs = std::filesystem;
using Sets = std::vector<std::pair<std::string, std::string>>;

class Rsv3 : public TaxFixture {
 protected:
  void Open(int year, std::vector<Row> accounts, std::vector<Row> bs, std::vector<Row> pn, std::vector<Row> lg14,
            std::vector<Row> lg17, std::vector<Row> ml = {}) {
    WriteCard();
    InstallTemplates();
    WriteTable(YearFolder(year), "sps_ls.dbf", accounts);
    WriteTable(YearFolder(year), "bs2017.dbf", bs);
    WriteTable(YearFolder(year), "pn2012.dbf", pn);
    WriteTable(YearFolder(year), "lg2014.dbf", lg14);
    WriteTable(YearFolder(year), "lg2017.dbf", lg17);
    if (year >= 2020) WriteTable(YearFolder(year), "ml2020.dbf", ml);
    StartYear(year);
    Spisok_ls->ShortName = "Ромашка";
  }
  // Runs the menu command; returns the pens3 rows as they stood when the register was shown.
  Table Run(Sets rsv, const std::vector<std::string>& fields, Sets page = {{"RxSpinEdit1.Value", "5"}}) {
    Table rows;
    report::SetPreviewHandler([&](const report::PreparedReport&) {
      if (Previews().size() >= 1 && Previews().back().templateName.rfind("sps", 0) == 0)
        rows = Rows(*Spisok_ls->IndsTable, fields);
    });
    H().QueueDialog("FormSpkRsv", vcl::DialogAnswer::Ok(std::move(rsv)));
    H().QueueDialog("FormSpkStr", vcl::DialogAnswer::Ok(std::move(page)));
    MainWindow->MainMenu1->FindItem("Отчеты/Сопровождаемые сбросом в файл/Раздел 3 (ИФНС)")->UserClick();
    report::SetPreviewHandler(nullptr);
    return rows;
  }
  static Row Person(const std::string& fam, const std::string& tn, double ident, Row more = {}) {
    Row r = Account(fam, tn, ident,
                    {{"PRIZ", true}, {"IMA", std::string("Иван")}, {"OTCH", std::string("Иванович")},
                     {"DAT_BORN", D(1980, 5, 17)}, {"GRAGD", 643.0}, {"TYPE_DOC", std::string("21")},
                     {"SERIA", std::string("45 01")}, {"NOMER", std::string("123456")}, {"SEX", true},
                     {"STR_NOM", std::string("112-233-445 95")}});
    for (auto& [k, v] : more) r[k] = v;
    return r;
  }
  static dbf::Table& Pens2017Rows() { return *Pens2017->Pn2010; }
  // Runs a large year's section once on one thread and once on several (see the tests).
  void CheckLargeRun(bool tariffLines);
  // The fragment inside a calculation as the payroll program makes it.
  testsupport::XsdResult ValidateInCalculation(const fs::path& fragment, int year) {
    const bool v508 = year >= 2020;
    const std::string head =
        std::string("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n") +
        "<Файл ИдФайл=\"NO_RASCHSV_X\" ВерсПрог=\"ЗП\" ВерсФорм=\"" + (v508 ? "5.08" : "5.01") + "\">\r\n" +
        "<Документ КНД=\"1151111\" ДатаДок=\"10.07." + std::to_string(year) + "\" НомКорр=\"0\" Период=\"31\" ОтчетГод=\"" +
        std::to_string(year) + "\" КодНО=\"7701\" ПоМесту=\"214\">\r\n" +
        "<СвНП" + (v508 ? std::string() : " ОКВЭД=\"85.11\"") + "><НПЮЛ НаимОрг=\"Ромашка\" ИННЮЛ=\"7701234567\" КПП=\"770101001\"/></СвНП>\r\n"
        "<Подписант ПрПодп=\"1\"><ФИО Фамилия=\"Петрова\" Имя=\"Анна\"/></Подписант>\r\n<РасчетСВ>\r\n";
    const std::string tail = "</РасчетСВ>\r\n</Документ>\r\n</Файл>\r\n";
    const fs::path whole = Dir() / "calc.xml";
    os::WriteFile(whole, tx::ToCp1251(head) + os::ReadFile(fragment) + tx::ToCp1251(tail));
    return testsupport::ValidateAgainstSchema(whole, v508 ? "fns/NO_RASCHSV_1_162_00_05_08_02.xsd"
                                                          : "fns/NO_RASCHSV_1_162_00_05_01_01.xsd");
  }
};

TEST_F(Rsv3, Year2019BlocksCountFileRowsAndInterleavedSheets) {
  Open(2019,
       {Person("БОРИСОВ", "      2", 0.02, {{"INN", std::string("771234567859")}, {"OTCH", std::string("")}, {"GRAGD", 0.0}}),
        Person("АНДРЕЕВ", "      1", 0.01, {{"SEX", false}}), Person("ВЛАСОВ", "      3", 0.03),
        Person("ГРОМОВ", "      4", 0.04, {{"PRIZ", false}})},
       {{{"IDENT", 0.01}, {"TP4", std::string("НР")}, {"TP5", std::string("")}, {"TP6", std::string("НР")}, {"NS4", 1000.0},
         {"NS5", 200.0}, {"NS6", 1000.5}, {"SUM4", 1000.0}, {"SUM6", 1000.5}, {"NSS4", 300.0}},
        {{"IDENT", 0.02}, {"TP4", std::string("НР")}, {"NS4", 50.0}, {"SUM4", 50.0}}},
       {{{"IDENT", 0.01}, {"NLS4", 220.0}, {"NLS5", 44.0}, {"NLS6", 220.11}}, {{"IDENT", 0.02}, {"NLS4", 11.0}}},
       {{{"IDENT", 0.01}, {"S3414", 500.0}, {"S3424", 100.0}}},
       {{{"IDENT", 0.01}, {"PR_PENS2", true}, {"PR_BOLN2", true}, {"NSS4", 27.0}, {"S3414", 20.0}}});
  const std::string index = Acc().IndexName();
  H().QueueReply(vcl::IDYES);
  Table rows = Run({{"RadioGroup1.ItemIndex", "1"}, {"DateEdit1.Text", "10.07.2019"}},
                   {"POZ", "POZ1", "POZ2", "FAM", "SEX", "GRAGD", "PR_PENS", "PR_SOC", "MONTH1", "MONTH2", "MONTH3",
                    "NS1", "TP1", "NSS1", "NNS1", "KAT1", "NLS3"});

  const fs::path fragment = Dir() / "exp_rsv" / "02-2019.tmp";
  // The month of pay without a category is named before writing ("Да" writes without it); a
  // person without sums is said; the end names the fragment and its count file, then the
  // year's archive.
  const std::vector<std::string> boxes = ShownTexts();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0], "В данных есть ошибки: часть сведений не войдет в файл РСВ (раздел 3)!\n"
                      "ТН 1 АНДРЕЕВ: Май - нет категории плательщика: выплаты 200.00, база 0.00, взносы 44.00 не войдут в "
                      "файл\n"
                      "Да - сформировать файл без этих месяцев, Нет - отказаться от формирования файла!");
  EXPECT_EQ(boxes[1], "Суммы по ТН       3  отсутсвуют!");
  EXPECT_EQ(boxes[2], FileNotice({fragment, Dir() / "exp_rsv" / "02-2019.inf"}));
  EXPECT_EQ(boxes[3], "Архив данных года сохранен:\n" + (Dir() / "arc" / "19250301.zip").string());
  bool crlf = false;
  EXPECT_EQ(ReadCp1251(fragment, &crlf),
            "<ПерсСвСтрахЛиц НомКорр=\"0\" Период=\"31\" ОтчетГод=\"2019\" Номер=\"1\" Дата=\"10.07.2019\">\n"
            "<ДанФЛПолуч СНИЛС=\"112-233-445-95\" ДатаРожд=\"17.05.1980\" Гражд=\"643\" Пол=\"2\" КодВидДок=\"21\" "
            "СерНомДок=\"45 01 123456\" ПризОПС=\"1\" ПризОМС=\"1\" ПризОСС=\"2\">\n"
            "<ФИО Фамилия=\"АНДРЕЕВ\" Имя=\"Иван\" Отчество=\"Иванович\"/>\n"
            "</ДанФЛПолуч>\n"
            "<СвВыплСВОПС>\n"
            "<СвВыпл СумВыплВс3=\"2000.50\" ВыплОПСВс3=\"2000.50\" ВыплОПСДогВс3=\"0.00\" НачислСВВс3=\"440.11\">\n"
            "<СвВыплМК Месяц=\"04\" КодКатЛиц=\"НР\" СумВыпл=\"1000.00\" ВыплОПС=\"1000.00\" ВыплОПСДог=\"0.00\" НачислСВ=\"220.00\"/>\n"
            "<СвВыплМК Месяц=\"06\" КодКатЛиц=\"НР\" СумВыпл=\"1000.50\" ВыплОПС=\"1000.50\" ВыплОПСДог=\"0.00\" НачислСВ=\"220.11\"/>\n"
            "</СвВыпл>\n"
            "<ВыплСВДоп ВыплСВВс3=\"900.00\" НачислСВВс3=\"47.00\">\n"
            "<ВыплСВДопМТ Месяц=\"04\" Тариф=\"21\" ВыплСВ=\"300.00\" НачислСВ=\"27.00\"/>\n"
            "<ВыплСВДопМТ Месяц=\"04\" Тариф=\"24\" ВыплСВ=\"600.00\" НачислСВ=\"20.00\"/>\n"
            "</ВыплСВДоп>\n"
            "</СвВыплСВОПС>\n"
            "</ПерсСвСтрахЛиц>\n"
            "<ПерсСвСтрахЛиц НомКорр=\"0\" Период=\"31\" ОтчетГод=\"2019\" Номер=\"2\" Дата=\"10.07.2019\">\n"
            "<ДанФЛПолуч ИННФЛ=\"771234567859\" СНИЛС=\"112-233-445-95\" ДатаРожд=\"17.05.1980\" Гражд=\"643\" Пол=\"1\" "
            "КодВидДок=\"21\" СерНомДок=\"45 01 123456\" ПризОПС=\"2\" ПризОМС=\"2\" ПризОСС=\"2\">\n"
            "<ФИО Фамилия=\"БОРИСОВ\" Имя=\"Иван\"/>\n"
            "</ДанФЛПолуч>\n"
            "<СвВыплСВОПС>\n"
            "<СвВыпл СумВыплВс3=\"50.00\" ВыплОПСВс3=\"50.00\" ВыплОПСДогВс3=\"0.00\" НачислСВВс3=\"11.00\">\n"
            "<СвВыплМК Месяц=\"04\" КодКатЛиц=\"НР\" СумВыпл=\"50.00\" ВыплОПС=\"50.00\" ВыплОПСДог=\"0.00\" НачислСВ=\"11.00\"/>\n"
            "</СвВыпл>\n"
            "</СвВыплСВОПС>\n"
            "</ПерсСвСтрахЛиц>\n");
  EXPECT_TRUE(crlf);
  auto v = ValidateInCalculation(fragment, 2019);
  EXPECT_TRUE(v.valid) << v.errors;
  EXPECT_EQ(os::ReadFile(Dir() / "exp_rsv" / "02-2019.inf"), "43656\r\n2\r\n");

  EXPECT_EQ(rows, (Table{{"1", "5", "6", "АНДРЕЕВ", "2", "643", "1", "2", "4", "", "6", "1000.00", "НР", "600.00", "20.00",
                          "24", "220.11"},
                         {"2", "7", "8", "БОРИСОВ", "1", "643", "2", "2", "4", "", "", "50.00", "НР", "", "", "", ""}}));
  ASSERT_EQ(Previews().size(), 2u);
  EXPECT_EQ(Previews()[0].templateName, "ind20172.frf");
  EXPECT_EQ(Previews()[0].pageCount, 4);
  EXPECT_EQ(Previews()[1].templateName, "sps2017.frf");
  // The sheets of a person follow each other in the saved form: page numbers 5 6 7 8.
  auto saved = report::PreparedReport::Load(YearFolder(2019) / "otch" / "02-2019" / "1.frp");
  ASSERT_EQ(saved.PageCount(), 4);
  std::vector<std::string> pages;
  for (const auto& p : saved.Pages())
    for (const auto& item : p.items)
      if (item.text.rfind("Стр. ", 0) == 0) pages.push_back(item.text);
  EXPECT_EQ(pages, (std::vector<std::string>{"Стр. 5", "Стр. 6", "Стр. 7", "Стр. 8"}));
  // The sheets show every line of the file: the quarter's totals, those of the months written
  // (May, left out, counts nowhere), and each additional-tariff line of April with their totals.
  std::string sheets;
  for (const auto& p : saved.Pages())
    for (const auto& item : p.items) sheets += item.text + "|";
  for (const char* line : {"Итого за квартал|2000.50|2000.50|0.00|440.11|", "Итого||900.00|47.00|", "04|21|300.00|27.00|",
                           "04|24|600.00|20.00|", "Итого за квартал|50.00|50.00|0.00|11.00|"})
    EXPECT_NE(sheets.find(line), std::string::npos) << line << "\n" << sheets;
  // May has no line: no month and no amounts of it on the sheet.
  EXPECT_EQ(sheets.find("200.00"), std::string::npos) << sheets;
  EXPECT_TRUE(fs::exists(YearFolder(2019) / "otch" / "02-2019" / "2.frp"));
  EXPECT_EQ(Acc().IndexName(), index);
}

TEST_F(Rsv3, From2020ReducedTariffCodesAndAnnulment) {
  Open(2021, {Person("АНДРЕЕВ", "      1", 0.01), Person("БОРИСОВ", "      2", 0.02)},
       {{{"IDENT", 0.01}, {"TP1", std::string("НР")}, {"NS1", 1000.0}, {"SUM1", 1000.0}},
        {{"IDENT", 0.02}, {"TP2", std::string("НР")}, {"NS2", 10.0}, {"SUM2", 10.0}}},
       {{{"IDENT", 0.01}, {"NLS1", 220.0}}, {{"IDENT", 0.02}}},
       {{{"IDENT", 0.01}, {"S411", 100.0}, {"S421", 50.0}}},
       {{{"IDENT", 0.01}, {"S411", 8.0}}, {{"IDENT", 0.02}}},
       {{{"IDENT", 0.01}, {"TP1", std::string("ОВЭД")}, {"NS1", 500.0}, {"SUM1", 500.0}, {"NLS1", 75.0}}});
  H().QueueDialog("FormKorrLs", vcl::DialogAnswer::Ok({{"Edit1.Text", "СТАРОВ"}, {"Edit5.Text", "771234567859"}}));
  H().QueueDialog("FormKorrLs", vcl::DialogAnswer::Cancel());
  Run({{"RadioGroup1.ItemIndex", "0"}, {"DateEdit1.Text", "10.04.2024"}, {"CSpinEdit2.Value", "1"},
       {"CheckBox3.Checked", "True"}},
      {});
  const fs::path fragment = Dir() / "exp_rsv" / "01-2021-1.tmp";
  const std::string text = ReadCp1251(fragment);
  EXPECT_EQ(text.substr(0, text.find("<ПерсСвСтрахЛиц>\n<ДанФЛПолуч СНИЛС")),
            "<ПерсСвСтрахЛиц ПрАннулир=\"1\">\n"
            "<ДанФЛПолуч ИННФЛ=\"771234567859\" СНИЛС=\"112-233-445 95\" ДатаРожд=\"17.05.1980\" Гражд=\"643\" Пол=\"1\" "
            "КодВидДок=\"21\" СерНомДок=\"45 01 123456\">\n"
            "<ФИО Фамилия=\"СТАРОВ\" Имя=\"Иван\" Отчество=\"Иванович\"/>\n"
            "</ДанФЛПолуч>\n"
            "</ПерсСвСтрахЛиц>\n");
  EXPECT_NE(text.find("<СвВыпл>\n"
                      "<СвВыплМК Месяц=\"1\" КодКатЛиц=\"НР\" СумВыпл=\"1000.00\" ВыплОПС=\"1000.00\" ВыплОПСДог=\"0.00\" НачислСВ=\"220.00\"/>\n"
                      "<СвВыплМК Месяц=\"1\" КодКатЛиц=\"ОВЭД\" СумВыпл=\"500.00\" ВыплОПС=\"500.00\" ВыплОПСДог=\"0.00\" НачислСВ=\"75.00\"/>\n"
                      "</СвВыпл>\n"
                      "<ВыплСВДоп>\n"
                      "<ВыплСВДопМТ Месяц=\"1\" КодСтрахЛиц=\"140\" ВыплСВ=\"100.00\" НачислСВ=\"8.00\"/>\n"
                      "<ВыплСВДопМТ Месяц=\"1\" КодСтрахЛиц=\"240\" ВыплСВ=\"50.00\" НачислСВ=\"0.00\"/>\n"
                      "</ВыплСВДоп>\n"),
            std::string::npos)
      << text;
  // The second person: the correction dialog left with "Отказаться" writes no annulment.
  EXPECT_EQ(text.find("ПрАннулир", 40), std::string::npos);
  EXPECT_NE(text.find("<СвВыплМК Месяц=\"2\" КодКатЛиц=\"НР\" СумВыпл=\"10.00\""), std::string::npos);
  auto v = ValidateInCalculation(fragment, 2021);
  EXPECT_TRUE(v.valid) << v.errors;
  EXPECT_EQ(os::ReadFile(Dir() / "exp_rsv" / "01-2021-1.inf"), "45392\r\n3\r\n");
  // Corrections keep their forms beside the initial report's.
  EXPECT_TRUE(fs::exists(YearFolder(2021) / "otch" / "01-2021" / "3.frp"));
  EXPECT_TRUE(fs::exists(YearFolder(2021) / "otch" / "01-2021" / "4.frp"));
  EXPECT_EQ(Previews().front().templateName, "ind2020.frf");
  EXPECT_EQ(Previews().back().templateName, "sps2020.frf");
}

// A month of pay whose payer category is missing (a person added by hand) or, from 2020, not
// one the program knows for the year gets no line: every such person and month is named in
// the question before writing, and "Да" writes the file without those months.
TEST_F(Rsv3, MonthsOfPayWithoutAKnownCategoryAreNamedBeforeWriting) {
  UseShippedSpr();
  Open(2021, {Person("АНДРЕЕВ", "      1", 0.01), Person("БОРИСОВ", "      2", 0.02)},
       {{{"IDENT", 0.01}, {"NS1", 1000.0}, {"SUM1", 1000.0}, {"NS2", 1800.5}, {"SUM2", 1800.5}},
        {{"IDENT", 0.02}, {"TP1", std::string("ZZ")}, {"NS1", 500.0}, {"SUM1", 500.0}, {"TP2", std::string("НР")},
         {"NS2", 600.0}, {"SUM2", 600.0}}},
       {{{"IDENT", 0.01}, {"NLS1", 220.0}, {"NLS2", 396.11}}, {{"IDENT", 0.02}, {"NLS1", 110.0}, {"NLS2", 132.0}}},
       {}, {}, {{{"IDENT", 0.02}, {"TP2", std::string("QQ")}, {"NS2", 300.0}, {"SUM2", 300.0}, {"NLS2", 45.0}}});
  const std::string question =
      "В данных есть ошибки: часть сведений не войдет в файл РСВ (раздел 3)!\n"
      "ТН 1 АНДРЕЕВ: Январь - нет категории плательщика: выплаты 1000.00, база 1000.00, взносы 220.00 не войдут "
      "в файл\n"
      "ТН 1 АНДРЕЕВ: Февраль - нет категории плательщика: выплаты 1800.50, база 1800.50, взносы 396.11 не войдут "
      "в файл\n"
      "ТН 2 БОРИСОВ: Январь - код категории плательщика \"ZZ\" не входит в перечень кодов 2021 года: выплаты "
      "500.00, база 500.00, взносы 110.00 не войдут в файл\n"
      "ТН 2 БОРИСОВ: Февраль - код категории пониженного тарифа \"QQ\" не входит в перечень кодов 2021 года: "
      "выплаты 300.00, база 300.00, взносы 45.00 по пониженному тарифу не войдут в файл\n"
      "Да - сформировать файл без этих месяцев и выплат по пониженному тарифу, Нет - отказаться от формирования "
      "файла!";
  const Sets dialog{{"RadioGroup1.ItemIndex", "0"}, {"DateEdit1.Text", "10.04.2021"}};
  // "Нет": nothing is written.
  H().QueueReply(vcl::IDNO);
  Run(dialog, {});
  ASSERT_FALSE(H().Boxes().empty());
  EXPECT_EQ(H().Boxes()[0].text, question);
  EXPECT_EQ(H().Boxes()[0].caption, "Подтверждение");
  EXPECT_FALSE(fs::exists(Dir() / "exp_rsv" / "01-2021.tmp"));

  // "Да": both persons written, without those months.
  H().ClearBoxes();
  H().QueueReply(vcl::IDYES);
  Run(dialog, {});
  EXPECT_EQ(H().Boxes()[0].text, question);
  const std::string text = ReadCp1251(Dir() / "exp_rsv" / "01-2021.tmp");
  EXPECT_EQ(text.find("ZZ"), std::string::npos) << text;
  EXPECT_EQ(text.find("QQ"), std::string::npos) << text;
  EXPECT_EQ(text.find("Месяц=\"1\" КодКатЛиц"), std::string::npos) << text;
  EXPECT_NE(text.find("<ФИО Фамилия=\"АНДРЕЕВ\" Имя=\"Иван\" Отчество=\"Иванович\"/>\n</ДанФЛПолуч>\n"
                      "</ПерсСвСтрахЛиц>\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<СвВыпл>\n<СвВыплМК Месяц=\"2\" КодКатЛиц=\"НР\" СумВыпл=\"600.00\" ВыплОПС=\"600.00\" "
                      "ВыплОПСДог=\"0.00\" НачислСВ=\"132.00\"/>\n</СвВыпл>\n"),
            std::string::npos)
      << text;
  auto v = ValidateInCalculation(Dir() / "exp_rsv" / "01-2021.tmp", 2021);
  EXPECT_TRUE(v.valid) << v.errors;
}

// From 2025 the layout no longer takes the small business's category МС, which the year's
// list of codes still offers: the reduced-tariff lines under it are named and left out, and
// the person is written with the rest of the pay. The schema's refusal dropped the person
// whole.
TEST_F(Rsv3, AReducedCategoryTheYearsLayoutDoesNotTakeLeavesOnlyItsLinesOut) {
  UseShippedSpr();
  Open(2025, {Person("БОРИСОВ", "      2", 0.02)},
       {{{"IDENT", 0.02}, {"TP1", std::string("НР")}, {"NS1", 16242.0}, {"SUM1", 16242.0}}},
       {{{"IDENT", 0.02}, {"NLS1", 4872.60}}}, {}, {},
       {{{"IDENT", 0.02}, {"TP1", std::string("МС")}, {"NS1", 33758.0}, {"SUM1", 33758.0}, {"NLS1", 5063.70}}});
  H().QueueReply(vcl::IDYES);
  Run({{"RadioGroup1.ItemIndex", "0"}, {"DateEdit1.Text", "10.04.2025"}}, {});
  ASSERT_FALSE(H().Boxes().empty());
  EXPECT_EQ(H().Boxes()[0].text,
            "В данных есть ошибки: часть сведений не войдет в файл РСВ (раздел 3)!\n"
            "ТН 2 БОРИСОВ: Январь - код категории пониженного тарифа \"МС\" не входит в перечень кодов 2025 года: "
            "выплаты 33758.00, база 33758.00, взносы 5063.70 по пониженному тарифу не войдут в файл\n"
            "Да - сформировать файл без этих выплат по пониженному тарифу, Нет - отказаться от формирования файла!");
  const fs::path fragment = Dir() / "exp_rsv" / "01-2025.tmp";
  const std::string text = ReadCp1251(fragment);
  EXPECT_EQ(text.find("\"МС\""), std::string::npos) << text;
  EXPECT_NE(text.find("<СвВыплМК Месяц=\"1\" КодКатЛиц=\"НР\" СумВыпл=\"16242.00\""), std::string::npos) << text;
  auto v = ValidateInCalculation(fragment, 2025);
  EXPECT_TRUE(v.valid) << v.errors;
  for (const auto& box : H().Boxes()) EXPECT_EQ(box.text.find("Да - сформировать файл без этих лиц"), std::string::npos) << box.text;
}

// A person none of whose months has a payer category gets a block without month lines, and
// so without its additional-tariff lines: those are named with the months before writing, and
// "Да" writes the file without them; a person with a category keeps them.
TEST_F(Rsv3, AdditionalTariffsOfAPersonWithoutAnyMonthLineAreNamedBeforeWriting) {
  Open(2019,
       {Person("Ёлкина", "      1", 0.01), Person("Петров-Водкин", "      2", 0.02)},
       {{{"IDENT", 0.01}, {"TP4", std::string("НР")}, {"NS4", 1000.0}, {"SUM4", 1000.0}, {"NSS4", 300.0}},
        {{"IDENT", 0.02}, {"NS4", 800.0}, {"SUM4", 800.0}, {"NSS4", 200.0}}},
       {{{"IDENT", 0.01}, {"NLS4", 220.0}}, {{"IDENT", 0.02}, {"NLS4", 176.0}}}, {},
       {{{"IDENT", 0.01}, {"NSS4", 27.0}}, {{"IDENT", 0.02}, {"NSS4", 18.0}}});
  H().QueueReply(vcl::IDYES);
  Run({{"RadioGroup1.ItemIndex", "1"}, {"DateEdit1.Text", "10.07.2019"}}, {});
  ASSERT_FALSE(H().Boxes().empty());
  EXPECT_EQ(H().Boxes()[0].text,
            "В данных есть ошибки: часть сведений не войдет в файл РСВ (раздел 3)!\n"
            "ТН 2 Петров-Водкин: Апрель - нет категории плательщика: выплаты 800.00, база 800.00, взносы 176.00 не войдут в "
            "файл\n"
            "ТН 2 Петров-Водкин: Дополнительный тариф - нет месяца с категорией плательщика: выплаты 200.00, взносы 18.00 по "
            "дополнительному тарифу не войдут в файл\n"
            "Да - сформировать файл без этих месяцев и выплат по дополнительному тарифу, Нет - отказаться от "
            "формирования файла!");
  const fs::path fragment = Dir() / "exp_rsv" / "02-2019.tmp";
  ASSERT_TRUE(fs::exists(fragment));
  const std::string text = ReadCp1251(fragment);
  EXPECT_NE(text.find("<ВыплСВДопМТ Месяц=\"04\" Тариф=\"21\" ВыплСВ=\"300.00\" НачислСВ=\"27.00\"/>"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("ВыплСВ=\"200.00\""), std::string::npos) << text;
  // The person is written, without month lines.
  EXPECT_NE(text.find("Петров-Водкин"), std::string::npos) << text;
  auto v = ValidateInCalculation(fragment, 2019);
  EXPECT_TRUE(v.valid) << v.errors;
}

TEST_F(Rsv3, ARunWithoutBlocksLeavesTheEarlierFragment) {
  Open(2019, {Person("АНДРЕЕВ", "      1", 0.01)}, {{{"IDENT", 0.01}, {"TP4", std::string("НР")}, {"NS4", 1.0}}}, {}, {}, {});
  Run({{"RadioGroup1.ItemIndex", "1"}, {"DateEdit1.Text", "10.07.2019"}}, {});
  const std::string before = os::ReadFile(Dir() / "exp_rsv" / "02-2019.tmp");
  const std::string count = os::ReadFile(Dir() / "exp_rsv" / "02-2019.inf");
  EXPECT_NE(before.find(tx::ToCp1251("АНДРЕЕВ")), std::string::npos);
  // The ledger row is gone: no block, and the earlier fragment and count stay.
  Pens2017Rows().Locate("IDENT", {dbf::Value(0.01)});
  Pens2017Rows().Delete();
  const std::size_t shown = Previews().size();
  H().ClearBoxes();
  Run({{"RadioGroup1.ItemIndex", "1"}, {"DateEdit1.Text", "11.07.2019"}}, {});
  // Nothing made: no notice of a file, only the archive's.
  ASSERT_EQ(ShownTexts().size(), 2u);
  EXPECT_EQ(ShownTexts()[0], "Суммы по ТН       1  отсутсвуют!");
  EXPECT_EQ(ShownTexts()[1].rfind("Архив данных года сохранен:\n", 0), 0u);
  EXPECT_EQ(os::ReadFile(Dir() / "exp_rsv" / "02-2019.tmp"), before);
  EXPECT_EQ(os::ReadFile(Dir() / "exp_rsv" / "02-2019.inf"), count);
  EXPECT_EQ(Previews().size(), shown);
  EXPECT_TRUE(FilesMatching(Dir() / "exp_rsv", ".*\\.part").empty());
}

// The year's report folder, or the folder of this run's print forms in it, planted as a link
// to a folder elsewhere: nothing there is emptied or written. Through the report folder the
// print forms cannot be kept, the box says why and the fragment is not made; the run's own
// folder planted as a link is only the link, which goes.
TEST_F(Rsv3, APrintFormFolderPlantedAsALinkOutEmptiesNothingThere) {
  for (const char* planted : {"otch", "otch/02-2019"}) {
    SCOPED_TRACE(planted);
    const fs::path outside = Dir() / ".." / (Dir().filename().string() + "-outside");
    fs::create_directories(outside / "02-2019" / "sub");
    testsupport::WriteFileBytes(outside / "02-2019" / "1.frp", "someone else's");
    testsupport::WriteFileBytes(outside / "02-2019" / "sub" / "deep.txt", "deep");
    Open(2019, {Person("АНДРЕЕВ", "      1", 0.01)}, {{{"IDENT", 0.01}, {"TP4", std::string("НР")}, {"NS4", 1.0}}}, {}, {},
         {});
    const fs::path link = YearFolder(2019) / planted;
    if (fs::is_symlink(YearFolder(2019) / "otch")) fs::remove(YearFolder(2019) / "otch");
    fs::create_directories(link.parent_path());
    fs::remove_all(link);
    fs::create_directory_symlink(std::string(planted) == "otch" ? outside : outside / "02-2019", link);
    Run({{"RadioGroup1.ItemIndex", "1"}, {"DateEdit1.Text", "10.07.2019"}}, {});
    EXPECT_EQ(testsupport::ReadFileBytes(outside / "02-2019" / "1.frp"), "someone else's");
    EXPECT_EQ(testsupport::ReadFileBytes(outside / "02-2019" / "sub" / "deep.txt"), "deep");
    std::size_t entries = 0;
    for (auto it = fs::recursive_directory_iterator(outside); it != fs::recursive_directory_iterator(); ++it) ++entries;
    EXPECT_EQ(entries, 4u);
    const std::vector<std::string> shown = ShownTexts();
    if (std::string(planted) == "otch") {
      EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const std::string& t) {
        return t.find("символическую ссылку") != std::string::npos;
      })) << testing::PrintToString(shown);
      EXPECT_FALSE(fs::exists(Dir() / "exp_rsv" / "02-2019.tmp"));
    } else {
      // The run's own folder emptied is the link itself: it goes, a folder of the year's
      // takes its place.
      EXPECT_FALSE(fs::is_symlink(link));
      EXPECT_TRUE(fs::exists(link / "1.frp"));
      EXPECT_TRUE(fs::exists(Dir() / "exp_rsv" / "02-2019.tmp"));
    }
    fs::remove_all(outside);
    CloseProgram();
  }
}

// The program's report folder (templates and the print tables the commands empty) planted as
// a link to a folder elsewhere: the print table there is not emptied nor written.
TEST_F(Rsv3, AReportFolderPlantedAsALinkOutIsNotWritten) {
  Open(2019, {Person("АНДРЕЕВ", "      1", 0.01)}, {{{"IDENT", 0.01}, {"TP4", std::string("НР")}, {"NS4", 1.0}}}, {}, {}, {});
  CloseProgram();
  const fs::path outside = Dir() / ".." / (Dir().filename().string() + "-report");
  fs::rename(Dir() / "report", outside);
  fs::create_directory_symlink(outside, Dir() / "report");
  const std::string table = testsupport::ReadFileBytes(outside / "pens3.DBF");
  StartYear(2019);
  Run({{"RadioGroup1.ItemIndex", "1"}, {"DateEdit1.Text", "10.07.2019"}}, {});
  EXPECT_EQ(testsupport::ReadFileBytes(outside / "pens3.DBF"), table);
  const std::vector<std::string> shown = ShownTexts();
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const std::string& t) {
    return t.find("символическую ссылку") != std::string::npos;
  })) << testing::PrintToString(shown);
  EXPECT_FALSE(fs::exists(Dir() / "exp_rsv" / "02-2019.tmp"));
  fs::remove(Dir() / "report");
  fs::rename(outside, Dir() / "report");
}

// A run that fails at its own fragment (its count file cannot take its place) says so once,
// puts its print table back as the run before left it, keeps the earlier fragment, and
// writes no year archive after it.
TEST_F(Rsv3, ARunFailingAtItsFragmentLeavesThePrintTableAndWritesNoArchive) {
  Open(2019, {Person("АНДРЕЕВ", "      1", 0.01), Person("Ёлкина-О'Нил", "      2", 0.02, {{"STR_NOM", Snils(2)}})},
       {{{"IDENT", 0.01}, {"TP4", std::string("НР")}, {"NS4", 1000.0}},
        {{"IDENT", 0.02}, {"TP4", std::string("НР")}, {"NS4", 2000.0}}},
       {}, {}, {});
  Run({{"RadioGroup1.ItemIndex", "1"}, {"DateEdit1.Text", "10.07.2019"}}, {});
  const fs::path print = os::ResolveName(Dir() / "report", "pens3.DBF");
  const std::string rows = os::ReadFile(print), fragment = os::ReadFile(Dir() / "exp_rsv" / "02-2019.tmp");
  ASSERT_NE(rows.size(), 0u);
  const fs::path forms = YearFolder(2019) / "otch" / "02-2019";
  const std::string form1 = os::ReadFile(forms / "1.frp"), form2 = os::ReadFile(forms / "2.frp");
  ASSERT_NE(form1.size(), 0u);
  // The count file's place is taken by a folder.
  fs::remove(Dir() / "exp_rsv" / "02-2019.inf");
  fs::create_directories(Dir() / "exp_rsv" / "02-2019.inf" / "занято");
  Pens2017Rows().Locate("IDENT", {dbf::Value(0.02)});
  Pens2017Rows().Delete();
  H().ClearBoxes();
  Run({{"RadioGroup1.ItemIndex", "1"}, {"DateEdit1.Text", "11.07.2019"}}, {});
  const std::vector<std::string> shown = ShownTexts();
  EXPECT_EQ(shown.size(), 2u) << (shown.empty() ? "" : shown.back());
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0], "Суммы по ТН       2  отсутсвуют!");
  EXPECT_NE(shown[1].find("02-2019.tmp"), std::string::npos) << shown[1];
  EXPECT_EQ(os::ReadFile(print), rows) << "the print table as the run before left it";
  EXPECT_EQ(os::ReadFile(Dir() / "exp_rsv" / "02-2019.tmp"), fragment);
  // The earlier run's print forms stay, and nothing is left beside them.
  EXPECT_EQ(os::ReadFile(forms / "1.frp"), form1);
  EXPECT_EQ(os::ReadFile(forms / "2.frp"), form2);
  std::vector<std::string> otch;
  for (const auto& e : fs::directory_iterator(forms.parent_path())) otch.push_back(e.path().filename().string());
  EXPECT_EQ(otch, std::vector<std::string>{"02-2019"});
}

// On a disk that fills up (files may not grow past a limit, from a few kilobytes to more
// than the run writes) a run either makes its fragment and archive, or fails with one box
// and leaves the print table, the earlier fragment and its print forms as they were.
TEST_F(Rsv3, ARunOnAFullDiskFailsWithOneBoxAndLeavesTheEarlierRun) {
  Open(2019, {Person("АНДРЕЕВ", "      1", 0.01), Person("Ёлкина-О'Нил", "      2", 0.02, {{"STR_NOM", Snils(2)}})},
       {{{"IDENT", 0.01}, {"TP4", std::string("НР")}, {"NS4", 1000.0}},
        {{"IDENT", 0.02}, {"TP4", std::string("НР")}, {"NS4", 2000.0}}},
       {}, {}, {});
  Run({{"RadioGroup1.ItemIndex", "1"}, {"DateEdit1.Text", "10.07.2019"}}, {});
  const fs::path print = os::ResolveName(Dir() / "report", "pens3.DBF");
  const fs::path forms = YearFolder(2019) / "otch" / "02-2019";
  auto earlier = [&] {
    return os::ReadFile(print) + os::ReadFile(Dir() / "exp_rsv" / "02-2019.tmp") +
           os::ReadFile(Dir() / "exp_rsv" / "02-2019.inf") + os::ReadFile(forms / "1.frp") + os::ReadFile(forms / "2.frp");
  };
  const std::string before = earlier();
  std::uintmax_t top = 0;
  for (const auto& e : fs::recursive_directory_iterator(Dir()))
    if (e.is_regular_file()) top = std::max(top, e.file_size());
  int failed = 0, made = 0;
  for (std::uintmax_t limit = 1024; limit <= top + 4096; limit += std::max<std::uintmax_t>(top / 10, 1024)) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    const testsupport::LimitedRun run = testsupport::InChildWithFileLimit(static_cast<rlim_t>(limit), [&] {
      H().ClearBoxes();
      Run({{"RadioGroup1.ItemIndex", "1"}, {"DateEdit1.Text", "11.07.2019"}}, {});
      int errors = 0;
      std::string archived = "-";
      for (const auto& b : H().Boxes()) {
        errors += b.IsError();
        if (b.text.rfind("Архив данных года сохранен", 0) == 0) archived = "archived";
      }
      // A failed run shows its one box and no other (a warning beside it is a second box).
      if (errors > 0) errors = static_cast<int>(H().Boxes().size());
      return std::to_string(errors) + "|" + archived + "|" + (earlier() == before ? "earlier" : "new") + "|" +
             testsupport::LeftBehind(Dir());
    });
    ASSERT_TRUE(run.exited);
    if (run.output == "0|archived|new|") {
      ++made;
      continue;
    }
    ++failed;
    EXPECT_EQ(run.output, "1|-|earlier|") << "one box, no archive, the earlier run as it was, nothing left behind";
  }
  EXPECT_GT(failed, 0);
  EXPECT_GT(made, 0);
}

// The walks over the persons (the check of their data, then the file) run under the wait
// panel, which counts the persons up to all of the selected ones.
TEST_F(Rsv3, TheWorkShowsTheCountOfPersons) {
  std::vector<Row> persons, bases;
  for (int i = 1; i <= 4; ++i) {
    persons.push_back(Person("АНДРЕЕВ", tx::Format("%7i", i), i / 100.0, {{"STR_NOM", Snils(i)}}));
    bases.push_back({{"IDENT", i / 100.0}, {"TP4", std::string("НР")}, {"NS4", 1000.0}});
  }
  persons.push_back(Person("БОРИСОВ", "      9", 0.09, {{"PRIZ", false}}));
  Open(2019, persons, bases, {}, {}, {});
  Run({{"RadioGroup1.ItemIndex", "1"}, {"DateEdit1.Text", "10.07.2019"}}, {});
  const std::string wait = "Подождите!Идет обработка Лицевых счетов!";
  EXPECT_EQ(H().SplashTexts().front(), wait);
  // (Before them the selection is counted over all five accounts.)
  std::vector<std::string> counts;
  for (const auto& p : H().Progress())
    if (p.splash == wait && p.total == 4) counts.push_back(std::to_string(p.done) + "/" + std::to_string(p.total));
  // The panel shows the first person at once, and each walk its last one; those between as
  // time goes.
  ASSERT_GE(counts.size(), 3u);
  EXPECT_EQ(counts.front(), "1/4");
  EXPECT_EQ(counts.back(), "4/4");
  for (const auto& p : H().Progress()) {
    if (p.total > 0) {
      EXPECT_LE(p.done, p.total) << p.splash;
    }
  }
}

// A large run's sheets (a person a page) and register (many persons a page, their count at
// the end) are laid out on several threads, page for page as on one. A run with lines of
// additional tariffs filters those lines person by person while its sheets are made, and
// makes them on one thread: the same pages again.
void Rsv3::CheckLargeRun(bool tariffLines) {
  const char* kNames[] = {"Ёлкина", "О'Нил", "Петров-Водкин", "Ли"};
  // A surname of its own for each person, in letters as the schema wants them.
  auto surname = [&](int i) {
    static const char* const letters[] = {"а", "б", "в", "г", "д", "е", "ж", "з", "и", "к"};
    std::string out = std::string(kNames[i % 4]) + "-";
    for (int div = 1000; div > 0; div /= 10) out += letters[(i / div) % 10];
    return out;
  };
  std::vector<Row> persons, bases, accrued, tariffs, flags;
  for (int i = 1; i <= 2200; ++i) {
    const double ident = i / 100.0;
    persons.push_back(Person(surname(i), tx::Format("%7i", i), ident, {{"STR_NOM", scenariotest::InsuranceNumberOf(i)}}));
    bases.push_back({{"IDENT", ident}, {"TP1", std::string("НР")}, {"NS1", 1000.0 + i}, {"SUM1", 1000.0 + i},
                     {"TP2", std::string("НР")}, {"NS2", 50.25}, {"SUM2", 50.25}});
    accrued.push_back({{"IDENT", ident}, {"NLS1", 220.0}});
    if (tariffLines && i % 50 == 0) {
      tariffs.push_back({{"IDENT", ident}, {"S411", 100.0 + i}});
      flags.push_back({{"IDENT", ident}, {"S411", 8.0}});
    }
  }
  Open(2023, persons, bases, accrued, tariffs, flags);
  const fs::path forms = YearFolder(2023) / "otch" / "01-2023";
  auto run = [&](const char* threads) {
    testsupport::ScopedEnv env("TX_PRINT_THREADS", threads);
    testsupport::ScopedEnv log("TX_PRINT_LOG", "1");
    ::testing::internal::CaptureStderr();
    Run({{"RadioGroup1.ItemIndex", "0"}, {"DateEdit1.Text", "10.04.2024"}}, {});
    const std::string said = ::testing::internal::GetCapturedStderr();
    for (const auto& box : H().Boxes()) EXPECT_FALSE(box.IsError()) << box.text;
    return std::vector<std::string>{said, os::ReadFile(forms / "1.frp"), os::ReadFile(forms / "2.frp"),
                                    os::ReadFile(Dir() / "exp_rsv" / "01-2023.tmp")};
  };
  const auto one = run("1");
  const auto many = run("3");
  EXPECT_EQ(one[0], "печать ind2023.frf: один поток: так задано в TX_PRINT_THREADS\n"
                    "печать sps2020.frf: один поток: так задано в TX_PRINT_THREADS\n");
  if (tariffLines) {
    EXPECT_NE(many[0].find("печать ind2023.frf: один поток: набор данных не отдает строк другим потокам: у таблицы "),
              std::string::npos)
        << many[0];
    EXPECT_NE(many[0].find(" есть AfterScroll\n"), std::string::npos) << many[0];
  } else {
    EXPECT_EQ(many[0].rfind("печать ind2023.frf: 3 потока, ", 0), 0u) << many[0];
  }
  EXPECT_NE(many[0].find("печать sps2020.frf: 3 потока, "), std::string::npos) << many[0];
  for (std::size_t i = 1; i < one.size(); ++i) EXPECT_TRUE(many[i] == one[i]) << "output " << i << " differs";
  EXPECT_EQ(ReadCp1251(Dir() / "exp_rsv" / "01-2023.tmp").find("<ВыплСВДопМТ ") != std::string::npos, tariffLines);
}

TEST_F(Rsv3, ALargeRunsFormsAreLaidOutOnThreadsAsOnOne) { CheckLargeRun(false); }
TEST_F(Rsv3, ALargeRunWithTariffLinesMakesItsSheetsOnOneThread) { CheckLargeRun(true); }

TEST(RsvValues, AmountsNamesAndCountFile) {
  EXPECT_EQ(tax::RsvAmount(0), "0.00");
  EXPECT_EQ(tax::RsvAmount(1234.5), "1234.50");
  EXPECT_EQ(tax::RsvAmount(-12), "-12.00");
  tax::RsvRequest r;
  r.year = 2019;
  r.quarter = 2;
  EXPECT_EQ(tax::RsvFragmentName(r, ".tmp"), "02-2019.tmp");
  r.correction = 1;
  EXPECT_EQ(tax::RsvFragmentName(r, ".inf"), "02-2019-1.inf");
  EXPECT_EQ(tax::RsvFragmentName(r, ".tmp", false), "02-2019.tmp");
  EXPECT_EQ(tax::RsvCountFileText(*tx::Date::FromYmd(2024, 4, 10), 3), "45392\r\n3\r\n");
}

}  // namespace
