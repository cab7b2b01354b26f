// The 6-НДФЛ appendix-1 fragments for the payroll program: names, certificate blocks by
// year, numbering, archives and print forms. A fragment of 2024 is put into a calculation
// as the payroll program does and checked against the published schema.
#include <set>

#include "platform/report/prepared.h"
#include "support/file_limit.h"
#include "reportout/PeriodOtchNdfl.h"
#include "support/xsd.h"
#include "records/FormPodrazd.h"
#include "tax/Ndfl6Fragments.h"
#include "tax/Print.h"
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
using testsupport::Row;
namespace fs = std::filesystem;
using Sets = std::vector<std::pair<std::string, std::string>>;

class Ndfl6 : public TaxFixture {
 protected:
  void Open(int year, std::vector<Row> accounts, std::vector<Row> income, std::vector<Row> deductions = {},
            std::vector<Row> notices = {}) {
    WriteCard();
    InstallTemplates();
    WriteTable(YearFolder(year), "sps_ls.dbf", accounts);
    WriteTable(YearFolder(year), "NAL_SUM.DBF", income);
    WriteTable(YearFolder(year), "SPS_VCH.DBF", deductions);
    WriteTable(YearFolder(year), "doc_vch.DBF", notices);
    WriteTable(YearFolder(year), "pdr2015.dbf",
               {{{"NM_PDR", 9.0}, {"OKATO", std::string("46000000")}, {"KPP", std::string("500101001")},
                 {"N_NAL", std::string("5001")}, {"FIO", std::string("Сидоров Петр")}, {"PR", 1.0}}});
    StartYear(year);
    year_ = year;
  }
  void Run(Sets sets = {}) {
    Sets all{{"CSpinEdit1.Value", "5"}, {"DateEdit1.Text", "20.01." + std::to_string(year_ + 1)}};
    for (auto& s : sets) all.push_back(s);
    H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok(all));
    MainWindow->MainMenu1->FindItem("Отчеты/НДФЛ/Сброс в файл/Приложение 1 НДФЛ6")->UserClick();
  }
  fs::path Fragment(const std::string& name) { return Dir() / "exp_ndfl" / name; }
  static Row Person(const std::string& fam, const std::string& tn, double ident, Row more = {}) {
    return TaxPerson(fam, tn, ident, std::move(more));
  }
  // The fragment inside a calculation of 2024 as the payroll program makes it.
  testsupport::XsdResult ValidateInCalculation(const fs::path& fragment) {
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
        "<Файл ИдФайл=\"NO_NDFL6.2_7701_7701_7701234567770101001_20250120_X\" ВерсПрог=\"ЗП\" ВерсФорм=\"5.05\">\r\n"
        "<Документ КНД=\"1151100\" ДатаДок=\"20.01.2025\" Период=\"34\" ОтчетГод=\"2024\" КодНО=\"7701\" НомКорр=\"0\" "
        "ПоМесту=\"214\">\r\n"
        "<СвНП ОКТМО=\"45286575\"><НПЮЛ НаимОрг=\"Ромашка\" ИННЮЛ=\"7701234567\" КПП=\"770101001\"/></СвНП>\r\n"
        "<Подписант ПрПодп=\"1\"><ФИО Фамилия=\"Петрова\" Имя=\"Анна\"/></Подписант>\r\n"
        "<НДФЛ6.2>\r\n<ОбязНА КБК=\"18210102010011000110\" СумНалУд=\"0\" СумНалВоз=\"0\"/>\r\n"
        "<РасчСумНал Ставка=\"13\" КБК=\"18210102010011000110\" КолФЛ=\"1\" КолКвал=\"0\" СумНачислНач=\"0\" "
        "СумНачислКвал=\"0\" СумВыч=\"0\" НалБаза=\"0\" СумНалИсч=\"0\" СумНалИсчКвал=\"0\" СумФикс=\"0\" СумНалПриб=\"0\" "
        "СумНалИнГос=\"0\" СумНалУдерж=\"0\" СумНалУдерж1Мес=\"0\" СумНалУдерж23_1Мес=\"0\" СумНалУдерж2Мес=\"0\" "
        "СумНалУдерж23_2Мес=\"0\" СумНалУдерж3Мес=\"0\" СумНалУдерж23_3Мес=\"0\" СумНалНеУдерж=\"0\" СумНалИзлУдерж=\"0\" "
        "СумНалВозвр=\"0\" СумНалВозвр1Мес=\"0\" СумНалВозвр23_1Мес=\"0\" СумНалВозвр2Мес=\"0\" СумНалВозвр23_2Мес=\"0\" "
        "СумНалВозвр3Мес=\"0\" СумНалВозвр23_3Мес=\"0\"/>\r\n";
    const std::string tail = "</НДФЛ6.2>\r\n</Документ>\r\n</Файл>\r\n";
    const fs::path whole = Dir() / "calc.xml";
    os::WriteFile(whole, tx::ToCp1251(head) + os::ReadFile(fragment) + tx::ToCp1251(tail));
    return testsupport::ValidateAgainstSchema(whole, "fns/NO_NDFL6.2_1_231_00_05_05_02.xsd");
  }
  int year_ = 0;
};

TEST_F(Ndfl6, FragmentsPerCodeWithCertificatesArchivesAndPrintForms) {
  Open(2024,
       {Person("БОРИСОВ", "      2", 0.02, {{"INN", std::string("771234567859")}, {"TP_NDFL", 3.0}, {"OLDDNAL1", 50.0},
                                             {"PD_NAL1", 643.5}, {"PEREDNAL1", 6.5}, {"PD_NAL2", 35.0}}),
        Person("АНДРЕЕВ", "      1", 0.01, {{"OTCH", std::string("")}, {"GRAGD", 0.0}, {"PD_NAL1", 2366.0}}),
        Person("ВЛАСОВ", "      3", 0.03, {{"OKATO", std::string("9")}})},
       {Income(0.01, 0, 1, "2000", 10000), Income(0.01, 0, 2, "2000", 10000, 400, "503"),
        Income(0.02, 0, 3, "2000", 5000), Income(0.02, 1, 3, "2610", 100), Income(0.03, 0, 1, "2000", 100)},
       {Deduction(0.01, "126", 1400)}, {Notice(0.02, 1, "12", D(2024, 3, 1), "7702")});
  Run({{"CSpinEdit2.Value", "2"}});

  const fs::path own = Fragment("2024-7701-770101001-45286575-2.tmp");
  const fs::path sub = Fragment("2024-5001-500101001-46000000-2.tmp");
  ASSERT_TRUE(fs::exists(own));
  ASSERT_TRUE(fs::exists(sub));
  bool crlf = false;
  EXPECT_EQ(ReadCp1251(own, &crlf),
            "<СправДох НомСпр=\"5\" НомКорр=\"00\">\n"
            "<ПолучДох Статус=\"1\" ДатаРожд=\"17.05.1980\" Гражд=\"643\">\n"
            "<ФИО Фамилия=\"АНДРЕЕВ\" Имя=\"Иван\"/>\n"
            "<УдЛичнФЛ КодУдЛичн=\"21\" СерНомДок=\"45 01 123456\"/>\n"
            "</ПолучДох>\n"
            "<СведДох Ставка=\"13\" КБК =\"18210102010011000110\">\n"
            "<СумИтНалПер СумДохОбщ=\"20000.00\" НалБаза=\"18200.00\" НалИсчисл=\"2366\" АвансПлатФикс=\"0\" "
            "СумНалПрибЗач=\"0\" СумНалИнГос=\"0\" НалУдерж=\"2366\" НалУдержЛиш=\"0\"></СумИтНалПер>\n"
            "<НалВычССИ>\n"
            "<ПредВычССИ КодВычет=\"126\" СумВычет=\"1400.00\"/>\n"
            "</НалВычССИ>\n"
            "<СумДохНеУд СумДохНеУдерж=\"0.00\" СумНеУдНал=\"0\"/>\n"
            "<ДохВыч>\n"
            "<СвСумДох Месяц=\"01\" КодДоход=\"2000\" СумДоход=\"10000.00\"/>\n"
            "<СвСумДох Месяц=\"02\" КодДоход=\"2000\" СумДоход=\"10000.00\">\n"
            "<СвСумВыч КодВычет=\"503\" СумВычет=\"400.00\"/>\n"
            "</СвСумДох>\n"
            "</ДохВыч>\n"
            "</СведДох>\n"
            "</СправДох>\n"
            "<СправДох НомСпр=\"6\" НомКорр=\"00\">\n"
            "<ПолучДох ИННФЛ=\"771234567859\" Статус=\"4\" ДатаРожд=\"17.05.1980\" Гражд=\"643\">\n"
            "<ФИО Фамилия=\"БОРИСОВ\" Имя=\"Иван\" Отчество=\"Иванович\"/>\n"
            "<УдЛичнФЛ КодУдЛичн=\"21\" СерНомДок=\"45 01 123456\"/>\n"
            "</ПолучДох>\n"
            "<СведДох Ставка=\"13\" КБК =\"18210102010011000110\">\n"
            "<СумИтНалПер СумДохОбщ=\"5000.00\" НалБаза=\"5000.00\" НалИсчисл=\"650\" АвансПлатФикс=\"0\" "
            "СумНалПрибЗач=\"0\" СумНалИнГос=\"0\" НалУдерж=\"644\" НалУдержЛиш=\"0\"></СумИтНалПер>\n"
            "<НалВычССИ>\n"
            "<УведВыч КодВидУвед=\"2\" НомерУвед=\"12\" ДатаУвед=\"01.03.2024\" НОУвед=\"7702\"/>\n"
            "</НалВычССИ>\n"
            "<СумДохНеУд СумДохНеУдерж=\"50.00\" СумНеУдНал=\"7\"/>\n"
            "<ДохВыч>\n"
            "<СвСумДох Месяц=\"03\" КодДоход=\"2000\" СумДоход=\"5000.00\"/>\n"
            "</ДохВыч>\n"
            "</СведДох>\n"
            "<СведДох Ставка=\"35\" КБК =\"18210102010011000110\">\n"
            "<СумИтНалПер СумДохОбщ=\"100.00\" НалБаза=\"100.00\" НалИсчисл=\"35\" АвансПлатФикс=\"0\" "
            "СумНалПрибЗач=\"0\" СумНалИнГос=\"0\" НалУдерж=\"35\" НалУдержЛиш=\"0\"></СумИтНалПер>\n"
            "<НалВычССИ>\n"
            "<УведВыч КодВидУвед=\"2\" НомерУвед=\"12\" ДатаУвед=\"01.03.2024\" НОУвед=\"7702\"/>\n"
            "</НалВычССИ>\n"
            "<СумДохНеУд СумДохНеУдерж=\"0.00\" СумНеУдНал=\"0\"/>\n"
            "<ДохВыч>\n"
            "<СвСумДох Месяц=\"03\" КодДоход=\"2610\" СумДоход=\"100.00\"/>\n"
            "</ДохВыч>\n"
            "</СведДох>\n"
            "</СправДох>\n");
  EXPECT_TRUE(crlf);
  auto v = ValidateInCalculation(own);
  EXPECT_TRUE(v.valid) << v.errors;
  // The person with two rates took one number: the next certificate goes on from it.
  EXPECT_NE(ReadCp1251(sub).find("<СправДох НомСпр=\"7\" НомКорр=\"00\">"), std::string::npos);
  v = ValidateInCalculation(sub);
  EXPECT_TRUE(v.valid) << v.errors;

  // Archives in ndfl2 and the print forms of each fragment.
  auto archives = FilesMatching(YearFolder(2024) / "ndfl2", "2025-03-01-\\d\\d-\\d\\d-.*");
  ASSERT_EQ(archives.size(), 2u);
  for (const fs::path& a : archives) {
    EXPECT_TRUE(fs::exists(a / "1.frp"));
    EXPECT_EQ(FilesMatching(a, "NO_NDFL2_.*_20250120_.*\\.xml").size(), 1u) << a;
    EXPECT_TRUE(fs::exists(a / "1.amb"));
  }
  for (const char* folder : {"45286575-770101001-7701-2", "46000000-500101001-5001-2"}) {
    EXPECT_TRUE(fs::exists(YearFolder(2024) / "ndfl6" / folder / "1.frp")) << folder;
    EXPECT_TRUE(fs::exists(YearFolder(2024) / "ndfl6" / folder / "2.frp")) << folder;
  }
  ASSERT_EQ(Previews().size(), 4u);
  EXPECT_EQ(Previews()[0].templateName, "rs2011.frf");
  EXPECT_EQ(Previews()[1].templateName, "frm2024.frf");
  GoTo(0.03);
  EXPECT_EQ(Field("PZ_NDFL"), 7);
}

TEST_F(Ndfl6, DividendsByYearAndTheTotalsLine) {
  struct Case {
    int year;
    bool separate;
    const char* expected;  // the dividend part, "" when none
  } cases[] = {
      {2022, false, "<СвСумДох Месяц=\"01\" КодДоход=\"2000\" СумДоход=\"100.00\"/>\n"
                    "<СвСумДох Месяц=\"04\" КодДоход=\"1010\" СумДоход=\"500.00\"/>\n</ДохВыч>"},
      {2022, true, ""},
      {2023, false, "<СведДох Ставка=\"13\" КБК =\"18210102130011000110\">\n"
                    "<СумИтНалПер СумДохОбщ=\"500.00\" НалБаза=\"500.00\" НалИсчисл=\"65\" АвансПлатФикс=\"0\" "
                    "СумНалПрибЗач=\"3\" НалУдерж=\"0\" НалПеречисл=\"0\" НалУдержЛиш=\"0\"></СумИтНалПер>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + (c.separate ? " separate" : ""));
    Open(c.year, {Person("ИВАНОВ", "      1", 0.01, {{"ZCH_NAL3", 3.0}})},
         {Income(0.01, 0, 1, "2000", 100), Income(0.01, 2, 4, "1010", 500)});
    Spisok_ls->SeparateDividends = c.separate;
    Run({{"CheckBox3.Checked", "True"}});
    const std::string text = ReadCp1251(Fragment(std::to_string(c.year) + "-7701-770101001-45286575.tmp"));
    if (*c.expected) {
      EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    } else {
      EXPECT_EQ(text.find("КодДоход=\"1010\""), std::string::npos) << text;
    }
    EXPECT_NE(text.find("НалПеречисл=\"0\""), std::string::npos);
    EXPECT_EQ(text.find("СумНалИнГос"), std::string::npos);
    // "Без печати": nothing shown, the print forms kept all the same.
    EXPECT_TRUE(Previews().empty());
    EXPECT_TRUE(fs::exists(YearFolder(c.year) / "ndfl6" / "45286575-770101001-7701-0" / "2.frp"));
    CloseProgram();
  }
}

// Only the rate groups a person has rows of get a block: one of 15 % takes its figures from
// the person's side file; before 2023 dividends alone still make the main group's block.
TEST_F(Ndfl6, BlocksOfThePersonsOwnGroupsOnly) {
  auto blocks = [](const std::string& text) {
    int n = 0;
    for (std::size_t at = text.find("<СведДох "); at != std::string::npos; at = text.find("<СведДох ", at + 1)) ++n;
    return n;
  };
  Open(2024, {Person("ГРОМОВ", "      4", 0.04)}, {Income(0.04, 4, 2, "2000", 1000)});
  os::WriteFile(YearFolder(2024) / "4.15", tax::EncodeSideValues({143, 143, 0, 7, 20}));
  Run();
  std::string text = ReadCp1251(Fragment("2024-7701-770101001-45286575.tmp"));
  EXPECT_EQ(blocks(text), 1) << text;
  EXPECT_NE(text.find("<СведДох Ставка=\"15\" КБК =\"18210102080011000110\">\n"
                      "<СумИтНалПер СумДохОбщ=\"1000.00\" НалБаза=\"1000.00\" НалИсчисл=\"150\" АвансПлатФикс=\"0\" "
                      "СумНалПрибЗач=\"0\" СумНалИнГос=\"0\" НалУдерж=\"143\" НалУдержЛиш=\"0\"></СумИтНалПер>\n"
                      "<СумДохНеУд СумДохНеУдерж=\"20.00\" СумНеУдНал=\"7\"/>\n"),
            std::string::npos)
      << text;
  CloseProgram();

  Open(2022, {Person("ДЕНИСОВ", "      5", 0.05)}, {Income(0.05, 2, 4, "1010", 500)});
  Spisok_ls->SeparateDividends = false;
  Run();
  text = ReadCp1251(Fragment("2022-7701-770101001-45286575.tmp"));
  EXPECT_EQ(blocks(text), 1) << text;
  EXPECT_NE(text.find("<СведДох Ставка=\"13\""), std::string::npos) << text;
  EXPECT_NE(text.find("<ДохВыч>\n<СвСумДох Месяц=\"04\" КодДоход=\"1010\" СумДоход=\"500.00\"/>\n</ДохВыч>"),
            std::string::npos)
      << text;
}

// Codes that resolve to the same requisites go into one fragment: an empty code and the
// card's own code (not a subdivision), a subdivision's running number and its ОКТМО, also
// when another code lies between them in the walk. The fragment, its archive (register,
// copy, list of accounts) and its print forms hold the same persons.
TEST_F(Ndfl6, CodesOfOneRequisitesShareTheirFragmentArchiveAndPrintForms) {
  auto person = [](const std::string& fam, int tn, const std::string& okato) {
    return Person(fam, tx::Format("%7i", tn), tn / 100.0, {{"OKATO", okato}});
  };
  Open(2024,
       {person("АНДРЕЕВ", 1, ""), person("БОРИСОВ", 2, ""), person("ВЛАСОВ", 3, "45286575"),
        person("ГРОМОВ", 4, "46000000"), person("ДЕНИСОВ", 5, "50000000"), person("ЕГОРОВ", 6, "9")},
       {Income(0.01, 0, 1, "2000", 100), Income(0.02, 0, 1, "2000", 200), Income(0.03, 0, 1, "2000", 300),
        Income(0.04, 0, 1, "2000", 400), Income(0.05, 0, 1, "2000", 500), Income(0.06, 0, 1, "2000", 600)});
  Run({{"CheckBox3.Checked", "True"}});

  auto surnames = [](const std::string& text, const std::string& before) {
    std::set<std::string> out;
    for (std::size_t at = text.find(before); at != std::string::npos; at = text.find(before, at + 1)) {
      const std::size_t from = at + before.size();
      out.insert(text.substr(from, text.find_first_of("\"\n ", from) - from));
    }
    return out;
  };
  auto printed = [](const fs::path& frp) {
    std::string text;
    for (const auto& page : report::PreparedReport::Load(frp).Pages())
      for (const auto& item : page.items) text += item.text + "\n";
    return text;
  };
  struct Expected {
    const char* file;
    const char* printForms;
    std::set<std::string> persons, tns;
  } fragments[] = {
      {"2024-7701-770101001-45286575.tmp", "45286575-770101001-7701-0", {"АНДРЕЕВ", "БОРИСОВ", "ВЛАСОВ"}, {"1", "2", "3"}},
      {"2024-5001-500101001-46000000.tmp", "46000000-500101001-5001-0", {"ГРОМОВ", "ЕГОРОВ"}, {"4", "6"}},
      {"2024-7701-770101001-50000000.tmp", "50000000-770101001-7701-0", {"ДЕНИСОВ"}, {"5"}},
  };
  const auto archives = FilesMatching(YearFolder(2024) / "ndfl2", ".*");
  ASSERT_EQ(archives.size(), 3u);
  for (const Expected& f : fragments) {
    SCOPED_TRACE(f.file);
    EXPECT_EQ(surnames(ReadCp1251(Fragment(f.file)), "Фамилия=\""), f.persons);
    const std::string okato = tx::Split(f.printForms, '-')[0];
    const auto archive = std::find_if(archives.begin(), archives.end(), [&](const fs::path& a) {
      return a.filename().string().find("-" + okato + "-") != std::string::npos;
    });
    ASSERT_NE(archive, archives.end());
    std::set<std::string> listed;
    for (const std::string& line : tx::Split(ReadCp1251(*archive / "1.amb"), '\n'))
      if (!tx::Trim(line).empty()) listed.insert(tx::Trim(line));
    EXPECT_EQ(listed, f.tns);
    for (const fs::path& frp : {*archive / "1.frp", YearFolder(2024) / "ndfl6" / f.printForms / "1.frp",
                                YearFolder(2024) / "ndfl6" / f.printForms / "2.frp"}) {
      const std::string text = printed(frp);
      for (const Expected& other : fragments)
        for (const std::string& fam : other.persons)
          EXPECT_EQ(text.find(fam) != std::string::npos, &other == &f) << frp << " " << fam;
    }
  }
  // The numbers run on in the order the fragments are written.
  EXPECT_NE(ReadCp1251(Fragment(fragments[1].file)).find("НомСпр=\"9\""), std::string::npos);
  EXPECT_NE(ReadCp1251(Fragment(fragments[2].file)).find("НомСпр=\"10\""), std::string::npos);
}

// The register kept in both archives is one file under two names, and the archive's copy of
// the fragment is the fragment itself: each holds exactly the text of its form or file.
// The fragment's copy in the archive and the register kept in ndfl2 and ndfl6 are files of
// their own: nothing done later to one of them shows in another.
TEST_F(Ndfl6, TheRegisterAndTheFragmentAreKeptAsCopiesOfTheirOwn) {
  Open(2024,
       {Person("ЁЛКИНА-ПЕТРОВА", "      1", 0.01), Person("ОНИЛ", "      2", 0.02),
        Person("Smith", "      3", 0.03, {{"INN", std::string("")}})},
       {Income(0.01, 0, 1, "2000", 100), Income(0.02, 0, 12, "2000", 200), Income(0.03, 0, 1, "2000", 300)});
  Run({{"CheckBox3.Checked", "True"}});
  const auto archives = FilesMatching(YearFolder(2024) / "ndfl2", ".*");
  ASSERT_EQ(archives.size(), 1u);
  const fs::path forms = YearFolder(2024) / "ndfl6" / "45286575-770101001-7701-0";
  const fs::path fragment = Fragment("2024-7701-770101001-45286575.tmp");
  const auto copies = FilesMatching(archives[0], ".*\\.xml");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(os::ReadFile(copies[0]), os::ReadFile(fragment));
  for (const fs::path& frp : {archives[0] / "1.frp", forms / "1.frp", forms / "2.frp"})
    EXPECT_EQ(os::ReadFile(frp), report::PreparedReport::Load(frp).ToText()) << frp;
  EXPECT_EQ(os::ReadFile(forms / "1.frp"), os::ReadFile(archives[0] / "1.frp"));
  // The print rows were kept in memory: the print table is its file again, empty as the
  // command leaves it, and the next print fills that file.
  dbf::Table& print = *Spisok_ls->IndsTable;
  EXPECT_FALSE(print.InMemory());
  EXPECT_FALSE(print.Active());
  EXPECT_TRUE(tx::EqualsNoCase(print.TableName(), "forma_3.DBF"));
  auto rowsInFile = [&] {
    dbf::Table file;
    file.SetDatabaseName(print.DatabaseName());
    file.SetTableName(print.TableName());
    file.Open();
    return file.RecordCount();
  };
  EXPECT_EQ(rowsInFile(), 0);
  tax::OpenPrintTable(print, "forma_3.DBF");
  print.Append();
  print.FieldByName("FAM").SetAsString("ОНИЛ");
  print.Post();
  print.Close();
  EXPECT_EQ(rowsInFile(), 1);
  ExpectCopyOfItsOwn(fragment, copies[0]);
  ExpectCopyOfItsOwn(archives[0] / "1.frp", forms / "1.frp");
}

// Runs that fail on a disk that fills up (files may not grow past a limit, from the size
// of the first print form to that of the second) say so in one box and leave the print
// forms the earlier run saved for that code as they were, and nothing beside them.
TEST_F(Ndfl6, AFailedRunLeavesTheEarlierRunsPrintForms) {
  Open(2024, {Person("ЁЛКИНА-ПЕТРОВА", "      1", 0.01), Person("Smith & Co", "      2", 0.02)},
       {Income(0.01, 0, 1, "2000", 100), Income(0.02, 0, 12, "2000", 200)});
  Run({{"CheckBox3.Checked", "True"}});
  const fs::path forms = YearFolder(2024) / "ndfl6" / "45286575-770101001-7701-0";
  const std::string form1 = os::ReadFile(forms / "1.frp"), form2 = os::ReadFile(forms / "2.frp");
  ASSERT_FALSE(form1.empty());
  const std::size_t low = std::min(form1.size(), form2.size()), high = std::max(form1.size(), form2.size());
  int failed = 0;
  for (std::size_t limit = low; limit <= high; limit += std::max<std::size_t>((high - low) / 6, 1)) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    const testsupport::LimitedRun run = testsupport::InChildWithFileLimit(static_cast<rlim_t>(limit), [&] {
      H().ClearBoxes();
      Run({{"CheckBox3.Checked", "True"}});
      std::string folders;
      for (const auto& e : fs::directory_iterator(forms.parent_path())) folders += e.path().filename().string() + " ";
      int errors = 0;
      errors = static_cast<int>(H().Boxes().size());  // a warning beside the error is a second box too
      const bool error = !H().Boxes().empty() && LastCaption() == "Ошибка";
      return std::string(error ? "failed" : "made: " + LastBox()) + "|" + std::to_string(errors) + "|" + folders + "|" +
             (os::ReadFile(forms / "1.frp") == form1 && os::ReadFile(forms / "2.frp") == form2 ? "earlier" : "new") +
             "|" + testsupport::LeftBehind(Dir());
    });
    ASSERT_TRUE(run.exited);
    if (run.output.rfind("failed", 0) != 0) continue;
    ++failed;
    EXPECT_EQ(run.output, "failed|1|45286575-770101001-7701-0 |earlier|") << "one box, the earlier forms";
  }
  EXPECT_GT(failed, 0);
}

// The persons of the empty code are all left out, those of the card's own code are not:
// their common fragment is made, and no notice says it is not.
TEST_F(Ndfl6, ACodeLeftWithoutPersonsIsNotNamedWhenItsFragmentIsMade) {
  Open(2024, {Person("АНДРЕЕВ", "      1", 0.01, {{"OKATO", std::string("")}, {"IMA", std::string("")}}),
              Person("БОРИСОВ", "      2", 0.02)},
       {Income(0.01, 0, 1, "2000", 100), Income(0.02, 0, 1, "2000", 200)});
  H().QueueReply(vcl::IDYES);
  Run({{"CheckBox3.Checked", "True"}});
  for (const std::string& text : ShownTexts()) EXPECT_EQ(text.find("не будет сформирован"), std::string::npos) << text;
  const std::string text = ReadCp1251(Fragment("2024-7701-770101001-45286575.tmp"));
  EXPECT_NE(text.find("Фамилия=\"БОРИСОВ\""), std::string::npos);
  EXPECT_EQ(text.find("АНДРЕЕВ"), std::string::npos);
}

// A subdivision whose codes the office refuses (an ОКТМО left empty, a КПП of eight digits, a
// tax office of three) fails its fragment alone, named with what is wrong; the enterprise's own
// fragment is made. The fragment was written and said to be made.
TEST_F(Ndfl6, ASubdivisionWithCodesTheOfficeRefusesGetsNoFragment) {
  Open(2024, {Person("АНДРЕЕВ", "      1", 0.01), Person("БОРИСОВ", "      2", 0.02, {{"OKATO", std::string("9")}})},
       {Income(0.01, 0, 1, "2000", 100), Income(0.02, 0, 1, "2000", 200)});
  // Typed into the list of subdivisions.
  dbf::Table& subdivisions = *FormPodrazd->OkatoTable;
  if (!subdivisions.Active()) subdivisions.Open();
  subdivisions.First();
  subdivisions.Edit();
  subdivisions.FieldByName("OKATO").SetAsString("");
  subdivisions.FieldByName("KPP").SetAsString("50010100");
  subdivisions.FieldByName("N_NAL").SetAsString("500");
  subdivisions.Post();
  Run({{"CheckBox3.Checked", "True"}});
  bool named = false;
  for (const std::string& text : ShownTexts())
    named = named || (text.find("ОКТМО - не заполнено") != std::string::npos &&
                      text.find("КПП - должен состоять из 9 знаков") != std::string::npos &&
                      text.find("Код налогового органа - должен состоять из 4 цифр") != std::string::npos);
  std::string all;
  for (const std::string& text : ShownTexts()) all += text + "\n---\n";
  EXPECT_TRUE(named) << all;
  EXPECT_TRUE(FilesMatching(Dir() / "exp_ndfl", "2024-500-.*").empty());
  const std::string text = ReadCp1251(Fragment("2024-7701-770101001-45286575.tmp"));
  EXPECT_NE(text.find("Фамилия=\"АНДРЕЕВ\""), std::string::npos);
  EXPECT_EQ(text.find("БОРИСОВ"), std::string::npos);
}

// A person without income in the year gets a certificate without rate blocks; the register
// and the certificates printed with the fragment list that person too, without a rate.
// A selected person without income in the year would get a certificate without an income
// block, which the office's format check refuses (a certificate that is no correction must
// state income). The person is named once the fragment is written: "Нет" leaves no fragment,
// "Да" writes it again without that person, on paper as in the file.
TEST_F(Ndfl6, ACertificateWithoutIncomeIsNamedAndLeftOut) {
  Open(2024, {Person("Ёлкин", "      1", 0.01), Person("БОРИСОВ", "      2", 0.02)}, {Income(0.02, 0, 1, "2000", 200)});
  const std::string question =
      "В данных есть ошибки, с ними файл 6-НДФЛ приложение 1 не будет принят!\n"
      "ТН 1 Ёлкин: Сведения о доходах - нет дохода за год, справка без дохода не принимается\n"
      "Да - сформировать файл без этих лиц, Нет - отказаться от формирования файла!";
  H().QueueReply(vcl::IDNO);
  Run({{"CheckBox3.Checked", "True"}});
  ASSERT_FALSE(H().Boxes().empty());
  EXPECT_EQ(H().Boxes()[0].text, question);
  EXPECT_FALSE(fs::exists(Fragment("2024-7701-770101001-45286575.tmp")));

  H().ClearBoxes();
  H().QueueReply(vcl::IDYES);
  Run();
  ASSERT_FALSE(H().Boxes().empty());
  EXPECT_EQ(H().Boxes()[0].text, question);
  for (std::size_t i = 1; i < H().Boxes().size(); ++i) EXPECT_FALSE(H().Boxes()[i].IsError()) << H().Boxes()[i].text;
  const std::string text = ReadCp1251(Fragment("2024-7701-770101001-45286575.tmp"));
  EXPECT_EQ(text.find("Ёлкин"), std::string::npos) << text;
  EXPECT_NE(text.find("<ФИО Фамилия=\"БОРИСОВ\""), std::string::npos) << text;
  // Every certificate states income, the number taken is the first.
  EXPECT_EQ(text.find("<СправДох "), text.rfind("<СправДох "));
  EXPECT_NE(text.find("<СправДох НомСпр=\"5\""), std::string::npos) << text;
  EXPECT_NE(text.find("<СведДох "), std::string::npos);
  auto printed = [](const fs::path& frp) {
    std::string out;
    for (const auto& page : report::PreparedReport::Load(frp).Pages())
      for (const auto& item : page.items) out += item.text + "\n";
    return out;
  };
  const fs::path forms = YearFolder(2024) / "ndfl6" / "45286575-770101001-7701-0";
  for (const char* form : {"1.frp", "2.frp"}) {
    const std::string paper = printed(forms / form);
    EXPECT_EQ(paper.find("Ёлкин"), std::string::npos) << form << "\n" << paper;
    EXPECT_NE(paper.find("БОРИСОВ"), std::string::npos) << form;
  }
}

// The certificates written for 2017-2020 follow the layout of 2021 (НалПеречисл in the
// totals, no СумНалИнГос): each is held to the published 5.05 with those attributes set
// aside, so an empty birth date is named as in 2024 and "Да" writes the fragment without
// that person; a sound certificate passes.
TEST_F(Ndfl6, TheCertificatesOf2017To2020AreHeldToTheLaterSchema) {
  for (int year : {2017, 2020}) {
    SCOPED_TRACE(year);
    Open(year, {Person("АНДРЕЕВ", "      1", 0.01, {{"DAT_BORN", tx::Date()}}), Person("БОРИСОВ", "      2", 0.02)},
         {Income(0.01, 0, 1, "2000", 100), Income(0.02, 0, 1, "2000", 200)});
    H().QueueReply(vcl::IDYES);
    Run({{"CheckBox3.Checked", "True"}});
    ASSERT_GE(H().Boxes().size(), 2u) << LastBox();
    const auto& asked = H().Boxes()[0];
    EXPECT_EQ(asked.caption, "Подтверждение");
    EXPECT_NE(asked.text.find("ТН 1 АНДРЕЕВ"), std::string::npos) << asked.text;
    EXPECT_NE(asked.text.find("ДатаРожд"), std::string::npos) << asked.text;
    EXPECT_EQ(asked.text.find("БОРИСОВ"), std::string::npos) << asked.text;
    EXPECT_EQ(asked.text.find("НалПеречисл"), std::string::npos) << asked.text;
    const std::string text = ReadCp1251(Fragment(std::to_string(year) + "-7701-770101001-45286575.tmp"));
    EXPECT_EQ(text.find("АНДРЕЕВ"), std::string::npos) << text;
    EXPECT_NE(text.find("<ФИО Фамилия=\"БОРИСОВ\""), std::string::npos) << text;
    EXPECT_NE(text.find("НалПеречисл=\"0\""), std::string::npos) << text;
    CloseProgram();
    fs::remove_all(Dir() / "exp_ndfl");
  }
}

TEST_F(Ndfl6, NothingSelectedOrCancelledWritesNothing) {
  Open(2024, {Person("АНДРЕЕВ", "      1", 0.01)}, {Income(0.01, 0, 1, "2000", 100)});
  H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Cancel());
  MainWindow->WriteNdfl6Appendix1Files();
  Spisok_ls->SelectedCount = 0;
  MainWindow->WriteNdfl6Appendix1Files();
  EXPECT_EQ(LastBox(), "Не выделен ни один Лицевой счет!");
  EXPECT_FALSE(fs::exists(Dir() / "exp_ndfl") && !fs::is_empty(Dir() / "exp_ndfl"));
}

TEST(Ndfl6Values, KbkAndFragmentNames) {
  const std::string kbk = "18210102010011000110";
  EXPECT_EQ(tax::Ndfl6Kbk(0, 2024, kbk), kbk);
  EXPECT_EQ(tax::Ndfl6Kbk(2, 2023, kbk), "18210102130011000110");
  EXPECT_EQ(tax::Ndfl6Kbk(3, 2023, kbk), kbk);
  EXPECT_EQ(tax::Ndfl6Kbk(4, 2021, kbk), "18210102080011000110");
  EXPECT_EQ(tax::Ndfl6Kbk(5, 2022, kbk), "18210102080011000110");
  EXPECT_EQ(tax::Ndfl6Kbk(5, 2023, kbk), "18210102140011000110");
  tax::NdflRequisites req;
  req.okato = "45286575";
  req.kpp = "770101001";
  req.taxOffice = "7701";
  EXPECT_EQ(tax::Ndfl6FragmentName(2024, req, 0), "2024-7701-770101001-45286575.tmp");
  EXPECT_EQ(tax::Ndfl6FragmentName(2024, req, 1), "2024-7701-770101001-45286575-1.tmp");
  req.okato = "..\\..\\x";
  EXPECT_EQ(tax::Ndfl6FragmentName(2024, req, 0), "");
}

}  // namespace

// A fragment that cannot be finished (its archive folder cannot be made) is not made, and the
// certificate numbers the run gave the accounts are taken back with it.
TEST_F(Ndfl6, AFragmentNotMadeLeavesTheAccountsAsTheyWere) {
  Open(2024, {Person("АНДРЕЕВ", "      1", 0.01, {{"PD_NAL1", 1300.0}}),
              Person("Д'Артаньян", "      2", 0.02, {{"PD_NAL1", 1300.0}})},
       {Income(0.01, 0, 1, "2000", 10000), Income(0.02, 0, 1, "2000", 10000)});
  const std::vector<std::string> fields{"IDENT", "TN", "PZ_NDFL", "FAM"};
  const auto before = ReadRows(YearFolder(2024), "sps_ls.dbf", fields);
  // A plain file where the archive's folders go.
  for (const char* kind : {"ndfl2", "ndfl6"}) os::WriteFile(YearFolder(2024) / kind, "");
  Run();
  ASSERT_FALSE(H().Boxes().empty());
  EXPECT_EQ(LastCaption(), "Ошибка") << LastBox();
  EXPECT_NE(LastBox().find("не сформирован"), std::string::npos) << LastBox();
  EXPECT_EQ(ReadRows(YearFolder(2024), "sps_ls.dbf", fields), before);
  EXPECT_FALSE(fs::exists(Fragment("2024-7701-770101001-45286575.tmp")));
}

// A fragment the disk refuses while it is written is not made, and the certificate numbers
// its run gave the accounts go back with it: the next run numbers them again.
TEST_F(Ndfl6, AFragmentTheDiskRefusesLeavesTheNumbersAsTheyWere) {
  // Income of every month under many codes: the fragment outgrows the account table, so that
  // a limit between the two refuses the fragment alone.
  std::vector<Row> income;
  for (int code = 2000; code < 2030; ++code)
    for (int m = 1; m <= 12; ++m) income.push_back(Income(0.01, 0, m, std::to_string(code), 1000 + m));
  Open(2024, {Person("Ёлкин", "      1", 0.01, {{"PZ_NDFL", 77.0}})}, income);
  const std::vector<std::string> fields{"IDENT", "PZ_NDFL"};
  const auto before = ReadRows(YearFolder(2024), "sps_ls.dbf", fields);
  const std::uintmax_t table = fs::file_size(YearFolder(2024) / "sps_ls.dbf");
  const testsupport::LimitedRun run =
      testsupport::InChildWithFileLimit(static_cast<rlim_t>(table + 4096), [&] {
        H().ClearBoxes();
        Run();
        // The box is the fragment's own: the run failed at its file, not before it.
        const bool error = !H().Boxes().empty() && LastCaption() == "Ошибка" &&
                           LastBox().find("exp_ndfl/2024-7701-770101001-45286575.tmp: на диске нет места") != std::string::npos;
        return std::string(error ? "failed" : "no box of its file: " + LastBox()) + "|" +
               (ReadRows(YearFolder(2024), "sps_ls.dbf", fields) == before ? "as before" : "numbered") + "|" +
               (fs::exists(Fragment("2024-7701-770101001-45286575.tmp")) ? "file" : "no file") + "|" +
               testsupport::LeftBehind(Dir());
      });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.output, "failed|as before|no file|");
}
