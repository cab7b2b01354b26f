// Appendix 2 of the profit-tax declaration (NO_PRIB 5.07) and the checking program of the
// income-tax files.
#include <sys/stat.h>

#include "core/program_state.h"
#include "tax/Checker.h"
#include "tax/ProfitAppendix.h"
#include "support/xsd.h"
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
using testsupport::Row;
namespace fs = std::filesystem;
using Sets = std::vector<std::pair<std::string, std::string>>;

class ProfitAppendix : public TaxFixture {
 protected:
  void Open(int year, std::vector<Row> accounts, std::vector<Row> income) {
    WriteCard();
    InstallTemplates();
    WriteTable(YearFolder(year), "sps_ls.dbf", accounts);
    WriteTable(YearFolder(year), "NAL_SUM.DBF", income);
    StartYear(year);
    Spisok_ls->SeparateDividends = 1;
    Spisok_ls->Okved = "85.11";
    fs::create_directories(Dir() / "out");
    year_ = year;
  }
  std::string Run(Sets sets = {}) {
    Sets all{{"DirectoryEdit1.Text", (Dir() / "out").string()}, {"CSpinEdit1.Value", "5"},
             {"DateEdit1.Text", "20.03." + std::to_string(year_ + 1)}, {"CheckBox2.Checked", "False"}};
    for (auto& s : sets) all.push_back(s);
    H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok(all));
    MainWindow->N221Click();
    auto files = FilesMatching(Dir() / "out", "NO_PRIB_7701_7701_7701234567770101001_\\d{8}_.*\\.XML");
    return files.size() == 1 ? ReadCp1251(files[0]) : "";
  }
  static Row Person(const std::string& fam, const std::string& tn, double ident, Row more = {}) {
    Row r = Account(fam, tn, ident,
                    {{"PRIZ", true}, {"REZ", true}, {"IMA", std::string("Иван")}, {"OTCH", std::string("Иванович")},
                     {"DAT_BORN", D(1980, 5, 17)}, {"GRAGD", 643.0}, {"TYPE_DOC", std::string("21")},
                     {"SERIA", std::string("45 01")}, {"NOMER", std::string("123456")}, {"TP_NDFL", 1.0}});
    for (auto& [k, v] : more) r[k] = v;
    return r;
  }
  int year_ = 0;
};

TEST_F(ProfitAppendix, OneCertificatePerPersonWithDividendsByIncomeCode) {
  Open(2018,
       {Person("ВЛАСОВ", "      3", 0.03), Person("АНДРЕЕВ", "      1", 0.01, {{"KR_NDFL", 2.0}}),
        Person("БОРИСОВ", "      2", 0.02,
               {{"KR_NDFL", 7.0}, {"TP_NDFL", 0.0}, {"INN", std::string("771234567859")}, {"OTCH", std::string("")},
                {"KD_REG", std::string("77")}, {"IND_REG", 101000.0},
                {"ADR_REG", std::string("643,77,,МОСКВА Г,,ТВЕРСКАЯ УЛ,7,,15")}, {"PD_NAL3", 260.0}, {"VZ_NAL3", 260.0},
                {"REZ", false}, {"ADR_IN", std::string("Minsk, Lenina")}})},
       {Income(0.02, 2, 3, "1010", 1000), Income(0.02, 2, 6, "1011", 500, 100, "601"), Income(0.02, 2, 9, "1010", 1000),
        Income(0.01, 0, 1, "2000", 100)});
  Spisok_ls->Okved = "85.11";
  const std::string text = Run({{"NDFLGroup.ItemIndex", "1"}});
  ASSERT_FALSE(text.empty());
  const std::string id = text.substr(text.find("ИдФайл=\"") + 14, text.find("\" ВерсПрог") - text.find("ИдФайл=\"") - 14);
  EXPECT_EQ(text,
            "<?xml version = \"1.0\" encoding = \"windows-1251\"?>\n"
            "<Файл xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" ИдФайл=\"" + id +
                "\" ВерсПрог=\"ПФ " + std::string(core::kVersion) + "\" ВерсФорм=\"5.07\">\n"
            // НомКорр of the first selected account in surname order.
            "<Документ КНД=\"1151006\" ДатаДок=\"20.03.2019\" Период=\"34\" ОтчетГод=\"2018\" Признак=\"2\" НомКорр=\"02\" "
            "КодНО=\"7701\" ПоМесту=\"214\">\n"
            "<СвНП ОКВЭД=\"85.11\">\n"
            "<НПЮЛ НаимОрг=\"ООО Ромашка\" ИННЮЛ=\"7701234567\" КПП=\"770101001\"/>\n"
            "</СвНП>\n"
            "<Подписант ПрПодп=\"1\" >\n"
            "<ФИО Фамилия=\"Петрова\" Имя=\"Анна\" Отчество=\"Сергеевна\"/>\n"
            "</Подписант>\n"
            "<Прибыль>\n"
            "<СведДохФЛ ДатаСправ=\"20.03.2019\" НомерСправ=\"5\" Тип=\"00\">\n"
            "<ФЛПолучДох ИННФЛ=\"771234567859\" СтатусНП=\"2\" ДатаРожд=\"17.05.1980\" Гражд=\"643\" КодВидДок=\"21\" "
            "СерНомДок=\"45 01 123456\">\n"
            "<ФИО Фамилия=\"БОРИСОВ\" Имя=\"Иван\"></ФИО>\n"
            "<АдрМЖРФ Индекс=\"101000\" КодРегион=\"77\" Город=\"МОСКВА Г\" Улица=\"ТВЕРСКАЯ УЛ\" Дом=\"7\" Кварт=\"15\">"
            "</АдрМЖРФ>\n"
            "<АдрИНО КодСтр=\"643\" АдрТекст=\"Minsk, Lenina\"></АдрИНО>\n"
            "</ФЛПолучДох>\n"
            "<ДохНалПер Ставка=\"13\" СумДохОбщ=\"2500.00\" НалБаза=\"2400.00\" НалИсчисл=\"312\" НалУдерж=\"260\" "
            "НалУплач=\"260\" НалУдержЛиш=\"0\" НалНеУдерж=\"0\"/>\n"
            "<СпрДохФЛ>\n"
            "<СумДох КодДоход=\"1010\" СумДоход=\"2000.00\"/>\n"
            "<СумДох КодДоход=\"1011\" СумДоход=\"500.00\">\n"
            "<СумВыч КодВычет=\"601\" СумВычет=\"100.00\"/>\n"
            "</СумДох>\n"
            "</СпрДохФЛ>\n"
            "</СведДохФЛ>\n"
            "</Прибыль>\n"
            "</Документ>\n"
            "</Файл>\n");
  // The number is not kept in the account.
  GoTo(0.02);
  EXPECT_EQ(Field("PZ_NDFL"), 0);
}

// The dividends of every year are stated at the rate of their year: 10 000.00 of 2014 at 9 %
// (900, as the window computes it), of 2015 on at 13 %. A selected person the file states
// nothing of is named in the notice that ends the command, never left out in silence.
TEST_F(ProfitAppendix, EveryYearsDividendsAtTheirRateAndWhoIsLeftOutIsNamed) {
  struct Case {
    int year;
    const char* line;
  };
  for (const Case& c : {Case{2014, "<ДохНалПер Ставка=\"9\" СумДохОбщ=\"10000.00\" НалБаза=\"10000.00\" "
                                   "НалИсчисл=\"900\" НалУдерж=\"900\""},
                        Case{2015, "<ДохНалПер Ставка=\"13\" СумДохОбщ=\"10000.00\" НалБаза=\"10000.00\" "
                                   "НалИсчисл=\"1300\" НалУдерж=\"1300\""}}) {
    SCOPED_TRACE(c.year);
    const double tax = c.year < 2015 ? 900 : 1300;
    Open(c.year,
         {Person("АНДРЕЕВ", "      1", 0.01, {{"PD_NAL3", tax}, {"VZ_NAL3", tax}}), Person("БОРИСОВ", "      2", 0.02),
          Person("ВЛАСОВ", "      3", 0.03)},
         {Income(0.01, 2, 6, "1010", 10000), Income(0.02, 0, 1, "2000", 5000), Income(0.03, 2, 6, "1010", 0)});
    const std::string text = Run();
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    EXPECT_NE(text.find("<СумДох КодДоход=\"1010\" СумДоход=\"10000.00\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("НомерСправ=\"5\""), std::string::npos) << text;
    EXPECT_EQ(text.find("БОРИСОВ"), std::string::npos);
    ASSERT_FALSE(H().Boxes().empty());
    const std::string notice = H().Boxes().back().text;
    EXPECT_EQ(H().Boxes().back().caption, "Сообщение");
    EXPECT_EQ(notice.rfind("Сформирован файл:\n", 0), 0u) << notice;
    EXPECT_NE(notice.find("\n\nСправки не составлены, в файл не вошли:\n"
                          "ТН 2 БОРИСОВ: Дивиденды - нет доходов в виде дивидендов за год\n"
                          "ТН 3 ВЛАСОВ: Дивиденды - суммы за год равны нулю\n"),
              std::string::npos)
        << notice;
    for (const auto& b : H().Boxes()) {
      EXPECT_FALSE(b.IsError()) << b.text;
    }
    CloseProgram();
    fs::remove_all(Dir() / "out");
  }
}

TEST_F(ProfitAppendix, ReorganisationAttributeSignerAndSubfolder) {
  Open(2016, {Person("АНДРЕЕВ", "      1", 0.01)}, {Income(0.01, 2, 3, "1010", 1000)});
  Spisok_ls->ReorganisationCode = 3;
  Spisok_ls->ReorgInn = "7709876543";
  Spisok_ls->ReorgKpp = "770901001";
  Sets sets{{"NDFLGroup.ItemIndex", "1"}, {"RadioGroup1.ItemIndex", "1"}, {"CheckBox2.Checked", "True"}};
  Run(sets);
  auto files = FilesMatching(Dir() / "out" / "ndfl2016", "NO_PRIB_.*\\.XML");
  ASSERT_EQ(files.size(), 1u);
  const std::string text = ReadCp1251(files[0]);
  // The attribute counts the reorganisation in every year; the line itself only after 2016.
  EXPECT_NE(text.find("Признак=\"3\""), std::string::npos);
  EXPECT_EQ(text.find("СвРеоргЮЛ"), std::string::npos);
  EXPECT_NE(text.find("</СвНП>\n<Подписант ПрПодп=\"1\" >"), std::string::npos);
}

// Every published version of the profit declaration requires its signer between СвНП and the
// sections (the 5.05 schema of 2014 as the 5.06 ones): a file of 2016 without Подписант would
// be refused. The schema check here is about that element only; the appendix alone is not a
// whole declaration.
TEST_F(ProfitAppendix, SignerIsWrittenIn2016AsEverySchemaRequires) {
  Open(2016, {Person("АНДРЕЕВ", "      1", 0.01)}, {Income(0.01, 2, 3, "1010", 1000)});
  ASSERT_FALSE(Run().empty());
  auto files = FilesMatching(Dir() / "out", "NO_PRIB_.*\\.XML");
  ASSERT_EQ(files.size(), 1u);
  const std::string bytes = os::ReadFile(files[0]);
  const std::string start = tx::ToCp1251("<Подписант"), end = tx::ToCp1251("</Подписант>\r\n");
  const auto from = bytes.find(start), to = bytes.find(end);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  const fs::path without = Dir() / "without-signer.xml";
  os::WriteFile(without, bytes.substr(0, from) + bytes.substr(to + end.size()));
  const std::string missing = "Expected is ( Подписант )";
  for (const char* schema : {"fns/NO_PRIB_1_002_00_05_05_02.xsd", "fns/NO_PRIB_1_002_00_05_06_04.xsd"}) {
    SCOPED_TRACE(schema);
    EXPECT_EQ(testsupport::ValidateAgainstSchema(files[0], schema).errors.find(missing), std::string::npos);
    EXPECT_NE(testsupport::ValidateAgainstSchema(without, schema).errors.find(missing), std::string::npos);
  }
}

TEST_F(ProfitAppendix, AssignedNumberAndAFileWithoutCertificates) {
  Open(2018, {Person("АНДРЕЕВ", "      1", 0.01), Person("БОРИСОВ", "      2", 0.02, {{"PZ_NDFL", 17.0}})},
       {Income(0.01, 2, 3, "1010", 1000), Income(0.02, 2, 3, "1010", 1000)});
  std::string text = Run({{"CheckBox1.Checked", "True"}});
  EXPECT_NE(text.find("НомерСправ=\"0\""), std::string::npos);
  EXPECT_NE(text.find("НомерСправ=\"17\""), std::string::npos);
  EXPECT_EQ(LastCaption(), "Сообщение");
  CloseProgram();
  fs::remove_all(Dir() / "out");
  // No one with dividends: the file still has its frame.
  Open(2018, {Person("АНДРЕЕВ", "      1", 0.01)}, {Income(0.01, 0, 3, "2000", 1000)});
  text = Run();
  EXPECT_NE(text.find("<Прибыль>\n</Прибыль>\n</Документ>\n</Файл>\n"), std::string::npos);
}

TEST_F(ProfitAppendix, AnEmptyOkvedOrAPersonWithoutAFirstNameIsSaidBeforeWriting) {
  Open(2018, {Person("АНДРЕЕВ", "      1", 0.01), Person("ЛИ", "      2", 0.02, {{"IMA", std::string("")}})},
       {Income(0.01, 2, 3, "1010", 1000), Income(0.02, 2, 3, "1010", 500)});
  Spisok_ls->Okved = "";
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(LastCaption(), "Ошибка");
  EXPECT_EQ(LastBox(), "В данных есть ошибки, с ними файл декларации по налогу на прибыль (приложение 2) не будет принят!\n"
                       "Данные предприятия: Код ОКВЭД - не заполнено\n"
                       "ТН 2 ЛИ: Имя - не заполнено\n"
                       "Исправьте данные предприятия, файл не сформирован!");
  EXPECT_TRUE(FilesMatching(Dir() / "out", ".*").empty());
  // With the code: the file without the person.
  Spisok_ls->Okved = "85.11";
  H().QueueReply(vcl::IDYES);
  const std::string text = Run();
  EXPECT_NE(text.find("АНДРЕЕВ"), std::string::npos);
  EXPECT_EQ(text.find("ЛИ"), std::string::npos);
  EXPECT_EQ(text.find("Имя=\"\""), std::string::npos);
}

TEST_F(ProfitAppendix, RefusalsWriteNothing) {
  Open(2018, {Person("АНДРЕЕВ", "      1", 0.01)}, {Income(0.01, 2, 3, "1010", 1000)});
  const std::string index = Acc().IndexName();
  H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok({{"DirectoryEdit1.Text", (Dir() / "нет").string()}}));
  MainWindow->N221Click();
  EXPECT_EQ(LastBox(), "Неверный путь к файлу сброса!!\nПапка: " + (Dir() / "нет").string());
  EXPECT_EQ(Acc().IndexName(), index);
  Spisok_ls->SelectedCount = 0;
  MainWindow->N221Click();
  EXPECT_EQ(LastBox(), "Не выделен ни один Лицевой счет!");
  EXPECT_TRUE(FilesMatching(Dir() / "out", ".*").empty());
}

class Checker : public TaxFixture {};

TEST_F(Checker, StartsTheCardsProgramInItsFolderAndWaits) {
  const fs::path folder = Dir() / "проверка с пробелом";
  fs::create_directories(folder);
  const fs::path program = folder / "check.sh";
  os::WriteFile(program, "#!/bin/sh\npwd > ran.txt\necho \"$#\" >> ran.txt\n");
  ::chmod(program.c_str(), 0755);
  WriteCard({{"PATH_NL", program.string()}});
  StartYear(2024);
  MainWindow->MainMenu1->FindItem("Отчеты/НДФЛ/Сброс в файл/Проверка НДФЛ")->UserClick();
  // Waited for: the file is there when the command returns, written in the program's folder.
  ASSERT_TRUE(fs::exists(folder / "ran.txt"));
  EXPECT_EQ(os::ReadFile(folder / "ran.txt"), fs::canonical(folder).string() + "\n0\n");
  EXPECT_TRUE(H().Boxes().empty());
}

TEST_F(Checker, AMissingProgramOrAFolderIsNotStarted) {
  WriteCard({{"PATH_NL", std::string("")}});
  StartYear(2024);
  for (const std::string& path : {std::string(""), (Dir() / "нет.exe").string(), Dir().string(), std::string("ls; rm -rf x")}) {
    H().ClearBoxes();
    EXPECT_FALSE(tax::RunExternalChecker(path)) << path;
    ASSERT_EQ(H().Boxes().size(), 1u) << path;
    EXPECT_EQ(H().Boxes()[0].caption, "Предупреждение");
    EXPECT_EQ(H().Boxes()[0].text.rfind("Программа проверки не найдена: ", 0), 0u);
  }
}

}  // namespace
