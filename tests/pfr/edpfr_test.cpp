// The envelope of the Pension Fund files: names, folders, the line writer and the shared
// blocks, checked on the bytes they write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "core/program_state.h"
#include "pfr/Edpfr.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using namespace pfr;

std::string Lines(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* l : lines) out += std::string(l) + "\r\n";
  return out;
}

EnterpriseCard Card() {
  EnterpriseCard c;
  c.Region = "087";
  c.Raion = "001";
  c.Nomer = "012345";
  c.Name = "  ооо \"Ромашка\" & <Ко>  ";
  c.Inn = "7701234567  ";
  c.Kpp = "770101001";
  c.Dolg = "генеральный директор";
  c.Fio = " Иванов Иван Иванович ";
  return c;
}

TEST(EdpfrFio, NameSplitByWordCount) {
  struct Case {
    const char* full;
    const char* lines;
  };
  const Case cases[] = {
      // A head known by one word: the schemas take no empty first name, so none is written.
      {"Иванов", "<ФИО>\r\n<УТ2:Фамилия>ИВАНОВ</УТ2:Фамилия>\r\n</ФИО>\r\n"},
      {"Иванов Иван",
       "<ФИО>\r\n<УТ2:Фамилия>ИВАНОВ</УТ2:Фамилия>\r\n<УТ2:Имя>ИВАН</УТ2:Имя>\r\n</ФИО>\r\n"},
      {"Иванов Иван Иванович",
       "<ФИО>\r\n<УТ2:Фамилия>ИВАНОВ</УТ2:Фамилия>\r\n<УТ2:Имя>ИВАН</УТ2:Имя>\r\n"
       "<УТ2:Отчество>ИВАНОВИЧ</УТ2:Отчество>\r\n</ФИО>\r\n"},
      {"Оглы Мамед Гусейн оглы",
       "<ФИО>\r\n<УТ2:Фамилия>ОГЛЫ</УТ2:Фамилия>\r\n<УТ2:Имя>МАМЕД</УТ2:Имя>\r\n"
       "<УТ2:Отчество>ГУСЕЙН ОГЛЫ</УТ2:Отчество>\r\n</ФИО>\r\n"},
      // A blank after the first name alone is no patronymic.
      {"Иванов Иван ", "<ФИО>\r\n<УТ2:Фамилия>ИВАНОВ</УТ2:Фамилия>\r\n<УТ2:Имя>ИВАН</УТ2:Имя>\r\n</ФИО>\r\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    EXPECT_EQ(WriteFioFromFullName(out, c.full, 0), 1);
    EXPECT_EQ(out.str(), c.lines) << c.full;
  }
  std::ostringstream out;
  WriteFioFromFullName(out, "Петров Пётр", 1);
  EXPECT_EQ(out.str(), "<УТ2:ФИО>\r\n<УТ2:Фамилия>ПЕТРОВ</УТ2:Фамилия>\r\n<УТ2:Имя>ПЁТР</УТ2:Имя>\r\n</УТ2:ФИО>\r\n");
}

TEST(EdpfrFio, EmptyPartsOfAStoredNameAreLeftOut) {
  // An identity document with only a surname (the first name field empty or blank).
  std::ostringstream out;
  WriteNameBlock(out, "УТ2:ФИО", "Ли  ", "   ", "");
  EXPECT_EQ(out.str(), "<УТ2:ФИО>\r\n<УТ2:Фамилия>Ли</УТ2:Фамилия>\r\n</УТ2:ФИО>\r\n");
  out.str("");
  WriteNameBlock(out, "ФИО", "О'Нил & <Ко>", "Анна-Мария", "");
  EXPECT_EQ(out.str(),
            "<ФИО>\r\n<УТ2:Фамилия>О'Нил &amp; &lt;Ко&gt;</УТ2:Фамилия>\r\n<УТ2:Имя>Анна-Мария</УТ2:Имя>\r\n</ФИО>\r\n");
}

TEST(EdpfrLine, EscapingAndBytes) {
  EXPECT_EQ(XmlText("A & B <C> \"q\" 'a'"), "A &amp; B &lt;C&gt; \"q\" 'a'");
  // Attributes are written between double quotes: the apostrophe needs no reference.
  EXPECT_EQ(XmlAttribute("A & \"q\" 'a' <"), "A &amp; &quot;q&quot; 'a' &lt;");
  // Control characters would make the file ill-formed, a line break would split the line, a
  // tab is a blank nobody sees: each is a blank, as on paper.
  EXPECT_EQ(XmlText(std::string("a\x01") + "b\r\nc\td"), "a b  c d");

  // UTF-8 without BOM, CR LF; a character the Windows Cyrillic code page lacks becomes its
  // nearest letter (an accented Latin one its plain letter), else "?".
  EXPECT_EQ(EdpfrLineBytes("<Имя>Ёлка №1</Имя>"), "<Имя>Ёлка №1</Имя>\r\n");
  EXPECT_EQ(EdpfrLineBytes("╬ ä №"), "? a №\r\n");
}

// The head's full name as typed with two blanks somewhere: the parts are still surname, name
// and patronymic (a name was lost and the patronymic took it, or began with a blank).
TEST(EdpfrLine, AFullNameWithDoubledBlanksKeepsItsParts) {
  for (const char* typed : {"Салтыков-Щедрин  Михаил Евграфович", " Салтыков-Щедрин Михаил  Евграфович "}) {
    const FullName n = SplitFullName(typed);
    EXPECT_EQ(n.surname, "Салтыков-Щедрин") << typed;
    EXPECT_EQ(n.name, "Михаил") << typed;
    EXPECT_EQ(n.patronymic, "Евграфович") << typed;
  }
}

TEST(EdpfrName, FileNamesAndRegistrationNumber) {
  EnterpriseCard c = Card();
  tx::Date d = *tx::Date::FromYmd(2021, 4, 5);
  const std::string guid = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";
  EXPECT_EQ(MakeEdpfrFileName(EdpfrForm::Szvm, c, d, guid),
            "ПФР_087-001-012345_087001_СЗВ-М_20210405_3F2504E0-4F89-41D3-9A0C-0305E82C3301.XML");
  EXPECT_EQ(MakeEdpfrFileName(EdpfrForm::SzvStag, c, d, guid),
            "ПФР_087-001-012345_087001_СЗВ-СТАЖ_20210405_" + guid + ".XML");
  EXPECT_EQ(MakeEdpfrFileName(EdpfrForm::SzvKorr, c, d, guid),
            "ПФР_087-001-012345_087001_СЗВ-КОРР_20210405_" + guid + ".XML");
  EXPECT_EQ(MakeEdpfrFileName(EdpfrForm::SzvTd, c, d, guid), "ПФР_087-001-012345_СЗВ-ТД_20210405_" + guid + ".XML");

  EXPECT_EQ(CheckRegistrationNumber(c), "");
  struct Bad {
    std::string region, raion, nomer, says;
  };
  const Bad bad[] = {
      {"87 ", "001", "012345", "код региона \"87 \""},
      {"087", "..\\", "012345", "код района \"..\\\""},
      {"087", "001", "01234", "номер страхователя \"01234\" должен состоять из 6 цифр"},
      {"087", "001", "12/456", "номер страхователя \"12/456\""},
      {"087", "0О1", "012345", "код района \"0О1\""},  // a Cyrillic letter O
  };
  for (const Bad& b : bad) {
    c.Region = b.region;
    c.Raion = b.raion;
    c.Nomer = b.nomer;
    std::string says = CheckRegistrationNumber(c);
    EXPECT_NE(says.find(b.says), std::string::npos) << says;
    EXPECT_EQ(says.back(), '!');
  }
}

TEST(EdpfrFolder, OutputFolderAndSeparateSubfolder) {
  testsupport::TempDir dir;
  const std::string root = dir.path().string();
  std::string path = "unchanged";
  EXPECT_FALSE(PrepareOutputFolder("", false, EdpfrForm::Szvm, 3, 2021, path));
  EXPECT_FALSE(PrepareOutputFolder(root + "/none", false, EdpfrForm::Szvm, 3, 2021, path));
  std::ofstream(dir.path() / "file.txt") << "x";
  EXPECT_FALSE(PrepareOutputFolder(root + "/file.txt", false, EdpfrForm::Szvm, 3, 2021, path));
  EXPECT_EQ(path, "unchanged");

  // Blanks around the text go; one separator is added, none to a text that ends in one.
  ASSERT_TRUE(PrepareOutputFolder("  " + root + "  ", false, EdpfrForm::Szvm, 3, 2021, path));
  EXPECT_EQ(path, root + "/");
  ASSERT_TRUE(PrepareOutputFolder(root + "/", false, EdpfrForm::Szvm, 3, 2021, path));
  EXPECT_EQ(path, root + "/");
  ASSERT_TRUE(PrepareOutputFolder("/", false, EdpfrForm::Szvm, 3, 2021, path));
  EXPECT_EQ(path, "/");

  ASSERT_TRUE(PrepareOutputFolder(root, true, EdpfrForm::Szvm, 3, 2021, path));
  EXPECT_EQ(path, root + "/szvm-03-2021/");
  EXPECT_TRUE(fs::is_directory(dir.path() / "szvm-03-2021"));
  // A subfolder of another letter case is the same one.
  fs::create_directory(dir.path() / "STAG-2021");
  ASSERT_TRUE(PrepareOutputFolder(root, true, EdpfrForm::SzvStag, 0, 2021, path));
  EXPECT_EQ(path, root + "/STAG-2021/");
  EXPECT_EQ(SeparateFolderName(EdpfrForm::SzvKorr, 0, 2016), "korr-2016");
  EXPECT_EQ(SeparateFolderName(EdpfrForm::SzvTd, 3, 2021), "td-03-2021");
}

TEST(EdpfrBlocks, ServiceInformationAndTimeOffset) {
  tx::Date d = *tx::Date::FromYmd(2021, 4, 5);
  EXPECT_EQ(DateTimeText(d, {9, 7, 5, 180}), "2021-04-05T09:07:05+03:00");
  EXPECT_EQ(DateTimeText(d, {23, 59, 0, -330}), "2021-04-05T23:59:00-05:30");
  EXPECT_EQ(DateTimeText(d, {0, 0, 0, 0}), "2021-04-05T00:00:00+00:00");

  std::ostringstream szvm, af5;
  WriteServiceInfo(szvm, "G", d, ServiceInfoVariant::Szvm, {9, 7, 0, 180}, "12.16.8.2");
  EXPECT_EQ(szvm.str(), Lines({"<СлужебнаяИнформация>", "<АФ:GUID>G</АФ:GUID>",
                                "<АФ:ДатаВремя>2021-04-05T09:07:00+03:00</АФ:ДатаВремя>",
                                "<АФ2:ПрограммаПодготовки>Tolmarix 12.16.8.2</АФ2:ПрограммаПодготовки>",
                                "</СлужебнаяИнформация>"}));
  WriteServiceInfo(af5, "G", d, ServiceInfoVariant::Af5, {9, 7, 0, 420}, "1");
  EXPECT_NE(af5.str().find("<АФ5:ДатаВремя>2021-04-05T09:07:00+07:00</АФ5:ДатаВремя>\r\n"), std::string::npos);
  EXPECT_NE(af5.str().find("<АФ5:ПрограммаПодготовки>Tolmarix 1</АФ5:ПрограммаПодготовки>"), std::string::npos);

  // The real offset of this computer, whatever its zone.
  LocalClock now = ClockNow();
  EXPECT_TRUE(std::regex_match(DateTimeText(d, now), std::regex(R"(2021-04-05T\d\d:\d\d:\d\d[+-]\d\d:\d\d)")));
}

TEST(EdpfrBlocks, EmployerAndHead) {
  EnterpriseCard c = Card();
  std::ostringstream m, s, t;
  WriteEmployerBlock(m, EmployerVariant::M, c);
  EXPECT_EQ(m.str(), Lines({"<Страхователь>", "<РегНомер>087-001-012345</РегНомер>",
                             "<НаименованиеКраткое>ООО \"РОМАШКА\" &amp; &lt;КО&gt;</НаименованиеКраткое>",
                             "<ИНН>7701234567</ИНН>", "<КПП>770101001</КПП>", "</Страхователь>"}));
  WriteEmployerBlock(s, EmployerVariant::S, c);
  EXPECT_EQ(s.str(), Lines({"<Страхователь>", "<УТ2:РегНомер>087-001-012345</УТ2:РегНомер>",
                             "<УТ2:ИНН>7701234567</УТ2:ИНН>", "<УТ2:КПП>770101001</УТ2:КПП>",
                             "<ИС5:Наименование>ООО \"РОМАШКА\" &amp; &lt;КО&gt;</ИС5:Наименование>",
                             "</Страхователь>"}));
  // A KPP of 8 or 10 characters is no KPP.
  for (const char* kpp : {"77010100", "7701010011", ""}) {
    c.Kpp = kpp;
    std::ostringstream out;
    WriteEmployerBlock(out, EmployerVariant::T, c);
    EXPECT_EQ(out.str().find("КПП"), std::string::npos) << kpp;
    EXPECT_NE(out.str().find("<НаименованиеОрганизации>"), std::string::npos);
  }

  WriteHeadBlock(t, HeadVariant::T, c);
  EXPECT_EQ(t.str(), Lines({"<Руководитель>", "<УТ2:ФИО>", "<УТ2:Фамилия>ИВАНОВ</УТ2:Фамилия>",
                             "<УТ2:Имя>ИВАН</УТ2:Имя>", "<УТ2:Отчество>ИВАНОВИЧ</УТ2:Отчество>", "</УТ2:ФИО>",
                             "<УТ2:Должность>ГЕНЕРАЛЬНЫЙ ДИРЕКТОР</УТ2:Должность>", "</Руководитель>"}));
  std::ostringstream head;
  WriteHeadBlock(head, HeadVariant::S, c);
  EXPECT_EQ(head.str().substr(0, head.str().find("<ФИО>")),
            Lines({"<Руководитель>", "<Должность>ГЕНЕРАЛЬНЫЙ ДИРЕКТОР</Должность>"}));
}

TEST(EdpfrNamespaces, RootTagsAndTheBaseSetting) {
  using core::StatutoryFormatId;
  const core::StatutoryFormat& szvm = core::StatutoryFormatOf(StatutoryFormatId::Szvm, 2021);
  const core::StatutoryFormat& td = core::StatutoryFormatOf(StatutoryFormatId::SzvTd, 2021);
  EXPECT_EQ(RootStartTag(EdpfrForm::Szvm, szvm, "http://пф.рф"),
            "<ЭДПФР xmlns:УТ=\"http://пф.рф/унифицированныеТипы/2014-01-01\" xmlns:АФ=\"http://пф.рф/АФ\" "
            "xmlns:АФ2=\"http://пф.рф/АФ/2017-01-01\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns=\"http://пф.рф/ВС/СЗВ-М/2017-01-01\">");
  EXPECT_EQ(RootStartTag(EdpfrForm::SzvTd, td, "B"),
            "<ЭДПФР xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:АФ5=\"B/АФ/2018-12-07\" "
            "xmlns:УТ2=\"B/УТ/2017-08-21\" xmlns=\"B/СЗВ-ТД/2020-09-26\">");
  const std::string stag =
      RootStartTag(EdpfrForm::SzvStag, core::StatutoryFormatOf(StatutoryFormatId::SzvStag, 2021), "B");
  EXPECT_EQ(stag.rfind("<ЭДПФР xmlns:СЗВ-СТАЖ=\"B/СЗВ-СТАЖ/2020-08-10\" xmlns:xsi=", 0), 0u);
  EXPECT_NE(stag.find("xmlns=\"B/СЗВ-СТАЖ/2020-08-10\">"), std::string::npos);
  EXPECT_NE(RootStartTag(EdpfrForm::SzvKorr, core::StatutoryFormatOf(StatutoryFormatId::SzvKorr, 2021), "B")
                .find("xmlns:ИС5=\"B/ВС/ИС/2020-08-10\" xmlns:СЗВ-КОРР="),
            std::string::npos);
  // A setting cannot break the attribute it goes into.
  EXPECT_NE(RootStartTag(EdpfrForm::SzvTd, td, "a\"b").find("a&quot;b/АФ"), std::string::npos);

  testsupport::TempDir dir;
  auto& st = core::State();
  auto savedSpr = st.SprDir;
  st.SprDir = dir.path();
  EXPECT_EQ(NamespaceBase(), "http://пф.рф");
  os::WriteFile(dir.path() / "pfr_ns.amb", tx::ToCp1251("  http://тест.рф  \r\nlater\r\n"));
  EXPECT_EQ(NamespaceBase(), "http://тест.рф");
  os::WriteFile(dir.path() / "pfr_ns.amb", "\r\n");
  EXPECT_EQ(NamespaceBase(), "http://пф.рф");
  st.SprDir = savedSpr;
}

}  // namespace
