// The 2-НДФЛ file: one file per territory code, its lines by format version, the archive
// and register of every file; each file is checked against the published schema.
#include <set>

#include "core/program_state.h"
#include "core/statutory_check.h"
#include "core/statutory_formats.h"
#include "platform/text/format.h"
#include "reportout/PerOtch.h"
#include "support/xsd.h"
#include "tax/Ndfl2File.h"
#include "tax/NdflCommon.h"
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
using testsupport::Row;
using Table = std::vector<std::vector<std::string>>;
namespace fs = std::filesystem;
using Sets = std::vector<std::pair<std::string, std::string>>;

std::string SchemaOf(int year) {
  if (year <= 2016) return "fns/NO_NDFL2_1_399_00_05_04_02.xsd";
  if (year == 2017) return "fns/NO_NDFL2_1_399_00_05_05_01.xsd";
  return "fns/NO_NDFL2_1_399_00_05_06_01.xsd";
}

class Ndfl2File : public TaxFixture {
 protected:
  void Open(int year, std::vector<Row> accounts, std::vector<Row> income, std::vector<Row> deductions = {},
            std::vector<Row> notices = {}, Row card = {}) {
    WriteCard(card);
    InstallTemplates();
    WriteTable(YearFolder(year), "sps_ls.dbf", accounts);
    WriteTable(YearFolder(year), "NAL_SUM.DBF", income);
    WriteTable(YearFolder(year), "SPS_VCH.DBF", deductions);
    if (year >= 2015) WriteTable(YearFolder(year), "doc_vch.DBF", notices);
    WriteTable(YearFolder(year), "pdr2015.dbf",
               {{{"NM_PDR", 9.0}, {"OKATO", std::string("46000000")}, {"KPP", std::string("500101001")},
                 {"N_NAL", std::string("5001")}, {"FIO", std::string("")}, {"PR", 2.0}},
                {{"NM_PDR", 4.0}, {"OKATO", std::string("47000000")}, {"KPP", std::string("470101001")},
                 {"N_NAL", std::string("4701")}, {"FIO", std::string("Сидоров Петр")}, {"PR", 0.0}}});
    StartYear(year);
    fs::create_directories(Dir() / "out");
    year_ = year;
  }
  // Runs the command with the dialog's answers (folder, first number 5 unless given).
  void Run(Sets sets = {}) {
    Sets all{{"DirectoryEdit1.Text", (Dir() / "out").string()}, {"CSpinEdit1.Value", "5"},
             {"DateEdit1.Text", "20.01." + std::to_string(year_ + 1)}, {"CheckBox2.Checked", "False"}};
    for (auto& s : sets) all.push_back(s);
    H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok(all));
    MainWindow->MainMenu1->FindItem("Отчеты/НДФЛ/Сброс в файл/Подготовка файла")->UserClick();
  }
  std::vector<fs::path> Files(const fs::path& folder) { return FilesMatching(folder, "NO_NDFL2_.*\\.XML"); }
  void ExpectValid(const fs::path& file) {
    auto v = testsupport::ValidateAgainstSchema(file, SchemaOf(year_));
    EXPECT_TRUE(v.valid) << file << "\n" << v.errors;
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

TEST_F(Ndfl2File, OneFilePerTerritoryCodeWithArchiveAndRunningNumbers) {
  Open(2019,
       // The numbers as the payroll import (right in all eight) and another tool (left) leave them.
       {Person("БОРИСОВ", "       2", 0.02, {{"OKATO", std::string("45286575")}, {"INN", std::string("771234567859")}}),
        Person("АНДРЕЕВ", "      1", 0.01, {{"OKATO", std::string("45286575")}, {"OTCH", std::string("")}}),
        Person("ВЛАСОВ", "3", 0.03, {{"OKATO", std::string("9")}, {"GRAGD", 0.0}}),
        // Not selected, another code, between the two of one code: no split.
        Person("ААНЕВЫБРАН", "      4", 0.04, {{"OKATO", std::string("45286576")}, {"PRIZ", false}})},
       {Income(0.01, 0, 1, "2000", 10000), Income(0.01, 0, 2, "2000", 10000, 400, "503"),
        Income(0.02, 0, 3, "2000", 5000), Income(0.03, 1, 1, "2610", 100)},
       {Deduction(0.01, "126", 1400)});
  Spisok_ls->SignerKind = 2;
  Spisok_ls->RepresentativeDocument = "Доверенность N 5";
  Acc().Last();
  const double current = Field("IDENT");
  const std::string index = Acc().IndexName();
  Run();

  auto files = Files(Dir() / "out");
  ASSERT_EQ(files.size(), 2u);
  // The card's own code: its KPP and tax office; the file name always carries the card's.
  fs::path own = files[0].filename().string().find("_7701_7701_") != std::string::npos ? files[0] : files[1];
  fs::path sub = own == files[0] ? files[1] : files[0];
  EXPECT_NE(own.filename().string().find("NO_NDFL2_7701_7701_7701234567770101001_20200120_"), std::string::npos);
  EXPECT_NE(sub.filename().string().find("NO_NDFL2_5001_5001_7701234567770101001_20200120_"), std::string::npos);
  const std::string id = own.stem().string();
  bool crlf = false;
  EXPECT_EQ(ReadCp1251(own, &crlf),
            "<?xml version = \"1.0\" encoding = \"windows-1251\"?>\n"
            "<Файл xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"  ИдФайл=\"" + id +
                "\" ВерсПрог=\"ПФ " + std::string(core::kVersion) + "\" ВерсФорм=\"5.06\">\n"
            "<Документ КНД=\"1151078\" ДатаДок=\"20.01.2020\" ОтчетГод=\"2019\" Признак=\"1\" КодНО=\"7701\">\n"
            "<СвНА ОКТМО=\"45286575\" Тлф=\"4951234567\">\n"
            "<СвНАЮЛ НаимОрг=\"ООО Ромашка\" ИННЮЛ=\"7701234567\" КПП=\"770101001\"></СвНАЮЛ>\n"
            "</СвНА>\n"
            "<Подписант ПрПодп=\"2\" >\n"
            "<ФИО Фамилия=\"Петрова\" Имя=\"Анна\" Отчество=\"Сергеевна\"/>\n"
            "<СвПред НаимДок=\"Доверенность N 5\"/>\n"
            "</Подписант>\n"
            "<НДФЛ-2 НомСпр=\"5\" НомКорр=\"00\">\n"
            "<ПолучДох Статус=\"1\" ДатаРожд=\"17.05.1980\" Гражд=\"643\">\n"
            "<ФИО Фамилия=\"АНДРЕЕВ\" Имя=\"Иван\"></ФИО>\n"
            "<УдЛичнФЛ КодУдЛичн=\"21\" СерНомДок=\"45 01 123456\"></УдЛичнФЛ>\n"
            "</ПолучДох>\n"
            "<СведДох Ставка=\"13\">\n"
            "<СумИтНалПер СумДохОбщ=\"20000.00\" НалБаза=\"18200.00\" НалИсчисл=\"2366\" АвансПлатФикс=\"0\" "
            "НалУдерж=\"0\" НалПеречисл=\"0\" НалУдержЛиш=\"0\" НалНеУдерж=\"0\"></СумИтНалПер>\n"
            "<НалВычССИ>\n"
            "<ПредВычССИ КодВычет=\"126\" СумВычет=\"1400.00\"></ПредВычССИ>\n"
            "</НалВычССИ>\n"
            "<ДохВыч>\n"
            "<СвСумДох Месяц=\"01\" КодДоход=\"2000\" СумДоход=\"10000.00\"></СвСумДох>\n"
            "<СвСумДох Месяц=\"02\" КодДоход=\"2000\" СумДоход=\"10000.00\">\n"
            "<СвСумВыч КодВычет=\"503\" СумВычет=\"400.00\"></СвСумВыч>\n"
            "</СвСумДох>\n"
            "</ДохВыч>\n"
            "</СведДох>\n"
            "</НДФЛ-2>\n"
            "<НДФЛ-2 НомСпр=\"6\" НомКорр=\"00\">\n"
            "<ПолучДох ИННФЛ=\"771234567859\" Статус=\"1\" ДатаРожд=\"17.05.1980\" Гражд=\"643\">\n"
            "<ФИО Фамилия=\"БОРИСОВ\" Имя=\"Иван\" Отчество=\"Иванович\"></ФИО>\n"
            "<УдЛичнФЛ КодУдЛичн=\"21\" СерНомДок=\"45 01 123456\"></УдЛичнФЛ>\n"
            "</ПолучДох>\n"
            "<СведДох Ставка=\"13\">\n"
            "<СумИтНалПер СумДохОбщ=\"5000.00\" НалБаза=\"5000.00\" НалИсчисл=\"650\" АвансПлатФикс=\"0\" "
            "НалУдерж=\"0\" НалПеречисл=\"0\" НалУдержЛиш=\"0\" НалНеУдерж=\"0\"></СумИтНалПер>\n"
            "<ДохВыч>\n"
            "<СвСумДох Месяц=\"03\" КодДоход=\"2000\" СумДоход=\"5000.00\"></СвСумДох>\n"
            "</ДохВыч>\n"
            "</СведДох>\n"
            "</НДФЛ-2>\n"
            "</Документ>\n"
            "</Файл>\n");
  EXPECT_TRUE(crlf);
  ExpectValid(own);

  // The subdivision with running number 9: its OKATO, KPP and tax office; its FIO is empty,
  // so the card's signer signs with the settings' kind.
  const std::string text = ReadCp1251(sub);
  EXPECT_NE(text.find("КодНО=\"5001\""), std::string::npos);
  EXPECT_NE(text.find("<СвНА ОКТМО=\"46000000\" Тлф=\"4951234567\">\n<СвНАЮЛ НаимОрг=\"ООО Ромашка\" ИННЮЛ=\"7701234567\" "
                      "КПП=\"500101001\"></СвНАЮЛ>"),
            std::string::npos);
  EXPECT_NE(text.find("<Подписант ПрПодп=\"2\" >\n<ФИО Фамилия=\"Петрова\""), std::string::npos);
  EXPECT_NE(text.find("<НДФЛ-2 НомСпр=\"7\" НомКорр=\"00\">\n<ПолучДох Статус=\"1\" ДатаРожд=\"17.05.1980\" Гражд=\"643\">"),
            std::string::npos);
  EXPECT_NE(text.find("<СведДох Ставка=\"35\">"), std::string::npos);
  ExpectValid(sub);

  // Certificate numbers are kept in the accounts.
  for (auto [ident, n] : {std::pair{0.01, 5}, {0.02, 6}, {0.03, 7}, {0.04, 0}}) {
    GoTo(ident);
    EXPECT_EQ(Field("PZ_NDFL"), n) << ident;
  }
  // Each file has its archive folder with the register, the copy and the list.
  auto archives = FilesMatching(YearFolder(2019) / "ndfl2", "2025-03-01-\\d\\d-\\d\\d-.*");
  ASSERT_EQ(archives.size(), 2u);
  for (const fs::path& a : archives) {
    const bool isOwn = a.filename().string().find("-45286575-770101001-7701") != std::string::npos;
    EXPECT_TRUE(isOwn || a.filename().string().find("-46000000-500101001-5001") != std::string::npos) << a;
    const fs::path& file = isOwn ? own : sub;
    EXPECT_TRUE(fs::exists(a / "1.frp"));
    EXPECT_EQ(os::ReadFile(a / (file.stem().string() + ".xml")), os::ReadFile(file));
    // The list holds each whole number in the form of earlier lists, whatever its padding.
    EXPECT_EQ(os::ReadFile(a / "1.amb"), isOwn ? "      1\r\n      2\r\n" : "      3\r\n");
  }
  ASSERT_EQ(Previews().size(), 2u);
  EXPECT_EQ(Previews()[0].templateName, "rs2011.frf");
  EXPECT_TRUE(FileRows(Dir() / "report", "forma_3.DBF", {"FAM"}).empty());
  EXPECT_EQ(Acc().IndexName(), index);
  EXPECT_EQ(Field("IDENT"), current);
}

TEST_F(Ndfl2File, Year2016DeductionsNoticesAndAdvancePayments) {
  Open(2016,
       {Person("ИВАНОВ", "      1", 0.01,
               {{"AVANS_PL1", 500.0}, {"PD_NAL1", 100.0}, {"OKATO", std::string("")}, {"TP_NDFL", 3.0},
                {"KD_REG", std::string("77")}, {"IND_REG", 101000.0},
                {"ADR_REG", std::string("643,77,,МОСКВА Г,,ТВЕРСКАЯ УЛ,7,2,15")}}),
        Person("ПЕТРОВ", "      2", 0.02, {{"TP_NDFL", 0.0}, {"KD_REG", std::string("7")}})},
       {Income(0.01, 0, 1, "2000", 4000), Income(0.01, 0, 2, "2000", 4000), Income(0.01, 2, 3, "1010", 1000),
        Income(0.02, 4, 1, "1010", 1000)},
       {Deduction(0.01, "126", 1400), Deduction(0.01, "311", 4000)},
       {Notice(0.01, 0, "11", D(2016, 2, 1), "7701"), Notice(0.01, 1, "12", D(2016, 3, 1), "7702"),
        Notice(0.01, 2, "13", D(2016, 1, 15), "7703")});
  Run();
  auto files = Files(Dir() / "out");
  ASSERT_EQ(files.size(), 1u);
  const std::string text = ReadCp1251(files[0]);
  ExpectValid(files[0]);
  // The dividends are inside the 13 % block after its own income; computed: 13 % of 2600
  // plus 13 % of 1000 = 338 + 130; the advance lowers the pay's tax alone: min(500, 338 - 100)
  // = 238.
  EXPECT_NE(text.find("<СвСумДох Месяц=\"02\" КодДоход=\"2000\" СумДоход=\"4000.00\"></СвСумДох>\n"
                      "<СвСумДох Месяц=\"03\" КодДоход=\"1010\" СумДоход=\"1000.00\"></СвСумДох>\n</ДохВыч>\n"
                      "<НалВычССИ>\n<ПредВычССИ КодВычет=\"126\" СумВычет=\"1400.00\"></ПредВычССИ>\n"
                      "<ПредВычССИ КодВычет=\"311\" СумВычет=\"4000.00\"></ПредВычССИ>\n"
                      "<УведСоцВыч НомерУвед=\"12\" ДатаУвед=\"01.03.2016\" ИФНСУвед=\"7702\"></УведСоцВыч>\n"
                      "<УведИмущВыч НомерУвед=\"11\" ДатаУвед=\"01.02.2016\" ИФНСУвед=\"7701\"></УведИмущВыч>\n"
                      "</НалВычССИ>\n"
                      "<СумИтНалПер СумДохОбщ=\"9000.00\" НалБаза=\"3600.00\" НалИсчисл=\"468\" АвансПлатФикс=\"238\" "
                      "НалУдерж=\"100\" НалПеречисл=\"0\" НалУдержЛиш=\"0\" НалНеУдерж=\"0\">\n"
                      "<УведФиксПлат НомерУвед=\"13\" ДатаУвед=\"15.01.2016\" ИФНСУвед=\"7703\"></УведФиксПлат>\n"
                      "</СумИтНалПер>\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<ПолучДох Статус=\"4\" ДатаРожд=\"17.05.1980\" Гражд=\"643\">"), std::string::npos);
  EXPECT_NE(text.find("<АдрМЖРФ Индекс=\"101000\" КодРегион=\"77\" Город=\"МОСКВА Г\" Улица=\"ТВЕРСКАЯ УЛ\" Дом=\"7\" "
                      "Корпус=\"2\" Кварт=\"15\"></АдрМЖРФ>"),
            std::string::npos);
  EXPECT_EQ(text.find("<СведДох Ставка=\"9\">"), std::string::npos);
  // The second person: status 2 from TP_NDFL 0, no address for a one-character region,
  // income only at 15 %.
  EXPECT_NE(text.find("<ПолучДох Статус=\"2\" ДатаРожд=\"17.05.1980\" Гражд=\"643\">\n<ФИО Фамилия=\"ПЕТРОВ\" "
                      "Имя=\"Иван\" Отчество=\"Иванович\"></ФИО>\n<УдЛичнФЛ КодУдЛичн=\"21\" СерНомДок=\"45 01 123456\">"
                      "</УдЛичнФЛ>\n</ПолучДох>\n<СведДох Ставка=\"15\">"),
            std::string::npos);
  EXPECT_NE(text.find("АвансПлатФикс=\"0\" НалУдерж=\"0\" НалПеречисл=\"0\" НалУдержЛиш=\"0\" НалНеУдерж=\"0\"></СумИтНалПер>\n"
                      "</СведДох>\n</Документ>\n</Файл>\n"),
            std::string::npos);
}

TEST_F(Ndfl2File, DividendsLeftOutWhenReportedSeparately) {
  Open(2016, {Person("ИВАНОВ", "      1", 0.01)}, {Income(0.01, 0, 1, "2000", 100), Income(0.01, 2, 3, "1010", 1000)});
  Spisok_ls->SeparateDividends = 1;
  Run();
  auto files = Files(Dir() / "out");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ReadCp1251(files[0]).find("КодДоход=\"1010\""), std::string::npos);
  ExpectValid(files[0]);
}

TEST_F(Ndfl2File, AttributeWithReorganisationIn2017And2018) {
  for (int year : {2017, 2018}) {
    SCOPED_TRACE(year);
    Open(year, {Person("ИВАНОВ", "      1", 0.01)}, {Income(0.01, 0, 1, "2000", 100)});
    Spisok_ls->ReorganisationCode = 3;
    Spisok_ls->ReorgInn = "7709876543";
    Spisok_ls->ReorgKpp = "770901001";
    Run({{"NDFLGroup.ItemIndex", "1"}, {"RadioGroup1.ItemIndex", "1"}, {"CheckBox2.Checked", "True"}});
    auto files = Files(Dir() / "out" / ("ndfl" + std::to_string(year)));
    ASSERT_EQ(files.size(), 1u);
    const std::string text = ReadCp1251(files[0]);
    const std::string reorg = "<СвРеоргЮЛ ФормРеорг=\"2\" ИННЮЛ=\"7709876543\" КПП=\"770901001\"></СвРеоргЮЛ>\n";
    if (year == 2017) {
      EXPECT_NE(text.find("<СвРекв ОКТМО=\"45286575\" ОтчетГод=\"2017\" ПризнакФ=\"3\">\n"
                          "<СвЮЛ ИННЮЛ=\"7701234567\" КПП=\"770101001\">\n" + reorg + "</СвЮЛ>\n<Подписант ПрПодп=\"1\" >"),
                std::string::npos)
          << text;
      EXPECT_NE(text.find("НомСпр=\"5\" ОтчетГод=\"2017\" Признак=\"3\" НомКорр=\"00\" КодНО=\"7701\">"), std::string::npos);
    } else {
      EXPECT_NE(text.find("Признак=\"2\" КодНО=\"7701\">"), std::string::npos) << text;
      EXPECT_NE(text.find("КПП=\"770101001\">\n" + reorg + "</СвНАЮЛ>\n"), std::string::npos);
    }
    ExpectValid(files[0]);
    CloseProgram();
    fs::remove_all(Dir() / "out");
  }
}

TEST_F(Ndfl2File, OlderFormatsTotalsLine) {
  struct Case {
    int year;
    const char* version;
    const char* requisites;
    const char* totals;
  } cases[] = {
      {2010, "5.01", "<СвРекв ОКАТО=\"45286575\" ОтчетГод=\"2010\">",
       "<СГДНалПер СумДохОбщ=\"100.00\" НалБаза=\"100.00\" НалИсчисл=\"13\" НалУдерж=\"0\" НалУдержЛиш=\"0\" НалНеУдерж=\"0\"></СГДНалПер>"},
      {2012, "5.02", "<СвРекв ОКАТО=\"45286575\" ОтчетГод=\"2012\" ПризнакФ=\"1\">",
       "<СГДНалПер СумДохОбщ=\"100.00\" НалБаза=\"100.00\" НалИсчисл=\"13\" НалУдерж=\"0\" НалПеречисл=\"0\" НалУдержЛиш=\"0\" НалНеУдерж=\"0\"></СГДНалПер>"},
      {2014, "5.03", "<СвРекв ОКТМО=\"45286575\" ОтчетГод=\"2014\" ПризнакФ=\"1\">",
       "<СГДНалПер СумДохОбщ=\"100.00\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    Open(c.year, {Person("ИВАНОВ", "      1", 0.01)}, {Income(0.01, 0, 1, "2000", 100), Income(0.01, 4, 1, "2000", 100)});
    Run();
    auto files = Files(Dir() / "out");
    ASSERT_EQ(files.size(), 1u);
    const std::string text = ReadCp1251(files[0]);
    EXPECT_NE(text.find(std::string("ВерсФорм=\"") + c.version + "\">\n" + c.requisites), std::string::npos) << text;
    EXPECT_NE(text.find(c.totals), std::string::npos) << text;
    // Every rate of these formats has the totals line of its time, the 15 % one too.
    EXPECT_EQ(text.find("СумИтНалПер"), std::string::npos);
    EXPECT_EQ(Previews().back().templateName, c.year == 2010 ? "rs2010.frf" : "rs2011.frf");
    CloseProgram();
    fs::remove_all(Dir() / "out");
    fs::create_directories(Dir() / "out");
  }
}

// The files of 2010-2014 require a birth date as the later ones do, though no schema checks
// them as they are written: a person without one is named before the file, "Нет" writes
// nothing and "Да" writes the file without him.
TEST_F(Ndfl2File, BeforeTwoThousandFifteenAPersonWithoutABirthDateIsNamed) {
  for (const int year : {2010, 2012, 2014}) {
    SCOPED_TRACE(year);
    Open(year, {Person("ИВАНОВ", "      1", 0.01), Person("БЕЗДАТОВ", "      2", 0.02, {{"DAT_BORN", tx::Date()}})},
         {Income(0.01, 0, 1, "2000", 100), Income(0.02, 0, 1, "2000", 200)});
    H().QueueReply(vcl::IDNO);
    Run();
    ASSERT_FALSE(H().Boxes().empty());
    const auto& question = H().Boxes()[0];
    EXPECT_EQ(question.caption, "Подтверждение");
    EXPECT_NE(question.text.find("ТН 2 БЕЗДАТОВ: Дата рождения - не заполнено"), std::string::npos) << question.text;
    EXPECT_EQ(question.text.find("ИВАНОВ"), std::string::npos) << question.text;
    EXPECT_NE(question.text.find("Да - сформировать файл без этих лиц"), std::string::npos) << question.text;
    EXPECT_TRUE(Files(Dir() / "out").empty());

    H().ClearBoxes();
    H().QueueReply(vcl::IDYES);
    Run();
    auto files = Files(Dir() / "out");
    ASSERT_EQ(files.size(), 1u);
    const std::string text = ReadCp1251(files[0]);
    EXPECT_NE(text.find("Фамилия=\"ИВАНОВ\""), std::string::npos) << text;
    EXPECT_EQ(text.find("БЕЗДАТОВ"), std::string::npos) << text;
    EXPECT_EQ(text.find("ДатаРожд=\"\""), std::string::npos) << text;
    CloseProgram();
    fs::remove_all(Dir() / "out");
  }
}

TEST_F(Ndfl2File, AssignedNumbersAndTheMissingOne) {
  Open(2019, {Person("АНДРЕЕВ", "      1", 0.01, {{"PZ_NDFL", 17.0}}), Person("БОРИСОВ", "     22", 0.02)},
       {Income(0.01, 0, 1, "2000", 100), Income(0.02, 0, 1, "2000", 100)});
  Run({{"CheckBox1.Checked", "True"}});
  auto files = Files(Dir() / "out");
  ASSERT_EQ(files.size(), 1u);
  const std::string text = ReadCp1251(files[0]);
  EXPECT_NE(text.find("<НДФЛ-2 НомСпр=\"17\""), std::string::npos);
  EXPECT_NE(text.find("<НДФЛ-2 НомСпр=\"0\""), std::string::npos);
  EXPECT_EQ(ShownTexts(),
            (std::vector<std::string>{"Номер справки ТН: 22 отсутствует и будет равен 0!!Проверьте номер в данных для "
                                      "НДФЛ или сбросьте без признака <<Брать просвоенный номер>> тогда номер справки "
                                      "будет присвоен автоматически!!!",
                                      FileNotice(files)}));
  EXPECT_EQ(LastCaption(), "Сообщение");
  GoTo(0.02);
  EXPECT_EQ(Field("PZ_NDFL"), 0);
}

TEST_F(Ndfl2File, RefusalsLeaveNothingAndTheListAsItWas) {
  Open(2019, {Person("АНДРЕЕВ", "      1", 0.01), Person("БОРИСОВ", "      2", 0.02)}, {Income(0.01, 0, 1, "2000", 100)},
       {}, {}, {{"OTHET", std::string("")}});
  Acc().Last();
  const double current = Field("IDENT");
  const std::string index = Acc().IndexName();
  // No responsible person in the card: nothing asked.
  MainWindow->N213Click();
  EXPECT_EQ(LastBox(), "Не заполенено поле \n Справочники->Карточка предприятия->Подписи-> ФИО ответственного лица!");
  EXPECT_EQ(LastCaption(), "Подтверждение");
  EXPECT_TRUE(H().ModalForms().empty());
  CloseProgram();

  Open(2019, {Person("АНДРЕЕВ", "      1", 0.01), Person("БОРИСОВ", "      2", 0.02)}, {Income(0.01, 0, 1, "2000", 100)});
  Acc().Last();
  // A folder that is not there.
  H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok({{"DirectoryEdit1.Text", (Dir() / "нет").string()}}));
  MainWindow->N213Click();
  EXPECT_EQ(LastBox(), "Неверный путь к файлу сброса!!\nПапка: " + (Dir() / "нет").string());
  EXPECT_EQ(LastCaption(), "Предупреждение");
  EXPECT_EQ(Acc().IndexName(), index);
  EXPECT_EQ(Field("IDENT"), current);
  EXPECT_TRUE(Previews().empty());
  EXPECT_FALSE(fs::exists(YearFolder(2019) / "ndfl2"));
  // Cancelled.
  H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Cancel());
  MainWindow->N213Click();
  EXPECT_TRUE(Files(Dir() / "out").empty());
  // Nothing selected.
  Spisok_ls->SelectedCount = 0;
  MainWindow->N213Click();
  EXPECT_EQ(LastBox(), "Не выделен ни один Лицевой счет!");
  EXPECT_EQ(LastCaption(), "Ошибка");
  // A stale count: the marks say otherwise.
  dbf::Table& t = Acc();
  for (t.First(); !t.Eof(); t.Next()) {
    t.Edit();
    t.FieldByName("PRIZ").SetAsBoolean(false);
    t.Post();
  }
  Spisok_ls->SelectedCount = 2;
  Run();
  EXPECT_EQ(LastBox(), "Отсутствуют выделенные ЛС!");
  EXPECT_TRUE(Files(Dir() / "out").empty());
  EXPECT_EQ(Acc().IndexName(), index);
}

TEST_F(Ndfl2File, BeforeTwoThousandTenTheOlderFileIsWritten) {
  Open(2009, {Person("ИВАНОВ", "      1", 0.01)}, {Income(0.01, 0, 1, "2000", 100)}, {}, {},
       {{"EXPORT", (Dir() / "out").string()}});
  H().QueueDialog("PerOtch", vcl::DialogAnswer::Ok({{"CSpinEdit1.Value", "1"}}));
  MainWindow->N213Click();
  EXPECT_EQ(FilesMatching(Dir() / "out", "ДОХОД_2НДФЛ_.*\\.XML").size(), 1u);
  EXPECT_TRUE(Files(Dir() / "out").empty());
}

// From 2021 the certificates go to the tax office inside 6-НДФЛ only: the file is refused
// before anything is asked, as the other forms of years they are not filed for; 2020 is
// the last year written.
TEST_F(Ndfl2File, FromTwentyTwentyOneTheFileIsRefusedBeforeAnythingIsAsked) {
  for (int year : {2021, 2024}) {
    SCOPED_TRACE(year);
    Open(year, {Person("ИВАНОВ", "      1", 0.01)}, {Income(0.01, 0, 1, "2000", 100)});
    MainWindow->MainMenu1->FindItem("Отчеты/НДФЛ/Сброс в файл/Подготовка файла")->UserClick();
    ASSERT_EQ(H().Boxes().size(), 1u);
    EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
    EXPECT_EQ(H().Boxes()[0].text,
              "Форма 2-НДФЛ за " + std::to_string(year) +
                  " год не представляется: с 2021 года справки о доходах представляются в налоговый орган только в "
                  "составе расчета 6-НДФЛ (Отчеты/НДФЛ/Сброс в файл/Приложение 1 НДФЛ6)! Справку для работника "
                  "печатает Отчеты/НДФЛ/2-НДФЛ для работника.");
    const auto& asked = H().ModalForms();
    EXPECT_EQ(std::find(asked.begin(), asked.end(), "PeriodOtchNdfl"), asked.end());
    EXPECT_TRUE(fs::is_empty(Dir() / "out"));
    EXPECT_FALSE(fs::exists(YearFolder(year) / "ndfl2"));
    CloseProgram();
  }
  Open(2020, {Person("ИВАНОВ", "      1", 0.01)}, {Income(0.01, 0, 1, "2000", 100)});
  Run();
  const auto files = Files(Dir() / "out");
  ASSERT_EQ(files.size(), 1u);
  ExpectValid(files[0]);
  EXPECT_EQ(core::FindStatutoryFormat(core::StatutoryFormatId::Ndfl2, 2021), nullptr);
}

TEST(Ndfl2Values, FormatVersionStatusAndCitizenship) {
  const std::pair<int, const char*> versions[] = {{2010, "5.01"}, {2011, "5.02"}, {2012, "5.02"}, {2013, "5.03"},
                                                  {2014, "5.03"}, {2015, "5.04"}, {2016, "5.04"}, {2017, "5.05"},
                                                  {2018, "5.06"}, {2020, "5.06"}};
  for (auto [year, v] : versions) EXPECT_EQ(tax::Ndfl2FormatVersion(year), v) << year;
  EXPECT_EQ(tax::TaxpayerStatus(0), 2);
  EXPECT_EQ(tax::TaxpayerStatus(1), 1);
  EXPECT_EQ(tax::TaxpayerStatus(2), 3);
  EXPECT_EQ(tax::TaxpayerStatus(3), 4);
  EXPECT_EQ(tax::CitizenshipCode(0), "643");
  EXPECT_EQ(tax::CitizenshipCode(40), "040");
  EXPECT_EQ(tax::CitizenshipCode(860), "860");
}

// A file of the versions 5.04 and 5.05 holds 3000 certificates at most: a territory code
// with more gets another file for the rest, each valid and named in the notice, the
// numbers running on; no person is left out and nothing is asked. 5.06 sets no number.
TEST_F(Ndfl2File, ACodeOfMoreCertificatesThanAFileMayHoldGetsSeveralFiles) {
  EXPECT_EQ(core::MaxBlocksPerFile(core::FindStatutoryFormat(core::StatutoryFormatId::Ndfl2, 2016), "Документ"), 3000u);
  EXPECT_EQ(core::MaxBlocksPerFile(core::FindStatutoryFormat(core::StatutoryFormatId::Ndfl2, 2017), "Документ"), 3000u);
  EXPECT_EQ(core::MaxBlocksPerFile(core::FindStatutoryFormat(core::StatutoryFormatId::Ndfl2, 2019), "Документ"),
            std::nullopt);
  std::vector<Row> accounts, income;
  for (int i = 1; i <= 3002; ++i) {
    accounts.push_back(Person(i % 2 ? "Ёлкина" : "О'Нил", tx::Format("%7i", i), i / 100.0,
                              {{"OKATO", std::string(i == 3002 ? "9" : "45286575")}}));
    income.push_back(Income(i / 100.0, 0, 1, "2000", 1000 + i));
  }
  Open(2016, accounts, income);
  Run();
  const auto files = Files(Dir() / "out");
  ASSERT_EQ(files.size(), 3u);
  int certificates = 0;
  std::set<std::string> numbers;
  for (const fs::path& f : files) {
    ExpectValid(f);
    const std::string text = ReadCp1251(f);
    int inFile = 0;
    for (std::size_t at = text.find("<Документ "); at != std::string::npos; at = text.find("<Документ ", at + 1)) {
      ++inFile;
      const std::size_t n = text.find("НомСпр=\"", at) + std::string("НомСпр=\"").size();
      numbers.insert(text.substr(n, text.find('"', n) - n));
    }
    EXPECT_LE(inFile, 3000) << f;
    certificates += inFile;
  }
  EXPECT_EQ(certificates, 3002);
  EXPECT_EQ(numbers.size(), 3002u);
  ASSERT_EQ(H().Boxes().size(), 1u) << H().Boxes()[0].text.substr(0, 500);
  EXPECT_EQ(H().Boxes()[0].text.rfind("Сформированы файлы:\n", 0), 0u);
  for (const fs::path& f : files) EXPECT_NE(H().Boxes()[0].text.find(f.filename().string()), std::string::npos);
}

// Every row of the formats table for 2-НДФЛ, at both ends of its years, through the command:
// the file says the row's version, the register is the row's template, and a row with a
// published schema gives a valid file.
TEST_F(Ndfl2File, EveryRowOfTheFormatsTableWritesItsFile) {
  for (const core::StatutoryFormat& f : core::StatutoryFormats()) {
    if (f.id != core::StatutoryFormatId::Ndfl2) continue;
    for (int year : std::set<int>{std::max(f.firstYear, 2009), f.lastYear}) {
      SCOPED_TRACE(year);
      Open(year, {Person("Семёнова", "      1", 0.01, {{"IMA", std::string("Алёна")}})},
           {Income(0.01, 0, 1, "2000", 100)}, {}, {}, {{"EXPORT", (Dir() / "out").string()}});
      std::vector<fs::path> files;
      if (year < 2010) {
        H().QueueDialog("PerOtch", vcl::DialogAnswer::Ok({{"CSpinEdit1.Value", "1"}}));
        MainWindow->N213Click();
        files = FilesMatching(Dir() / "out", "ДОХОД_2НДФЛ_.*\\.XML");
      } else {
        Run();
        files = Files(Dir() / "out");
      }
      ASSERT_EQ(files.size(), 1u);
      EXPECT_NE(ReadCp1251(files[0]).find(std::string("ВерсФорм=\"") + f.version + "\""), std::string::npos);
      ASSERT_FALSE(Previews().empty());
      EXPECT_EQ(Previews().back().templateName, f.printTemplate);
      if (f.schema) {
        auto v = testsupport::ValidateAgainstSchema(files[0], f.schema);
        EXPECT_TRUE(v.valid) << v.errors;
      }
      CloseProgram();
      fs::remove_all(Dir() / "out");
    }
  }
}

}  // namespace
