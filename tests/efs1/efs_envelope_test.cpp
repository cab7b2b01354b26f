// The frame of the ЕФС-1 files: names, folders, root, employer block, person header and
// tail, checked on the bytes and against the published schema.
#include <gtest/gtest.h>

#include <sstream>

#include "efs1/EfsFile.h"
#include "efs1_fixture.h"

namespace {

using namespace efs1;
using efs1_test::D;
using efs1_test::Lines;
namespace fs = std::filesystem;

EfsEmployer Employer() {
  EfsEmployer e;
  e.region = "087";
  e.raion = "001";
  e.nomer = "012345";
  e.name = "  гбу \"Школа\" & <сад>  ";
  e.inn = "7701234567  ";
  e.kpp = "770101001";
  e.tel = "+7 (495) 123-45-67";
  e.fio = " Иванов Иван Иванович ";
  e.dolg = "директор";
  e.ogrn = "1027700000001";
  return e;
}

EfsPerson Person() {
  EfsPerson p;
  p.tn = "      7";
  p.fam = "Петров";
  p.ima = "Пётр";
  p.otch = "Петрович";
  p.snils = "112-233-445 95";
  p.born = D(1980, 5, 6);
  p.gragd = 643;
  return p;
}

std::string Head(EfsSection section, const EfsEmployer& e, bool withSzv = true) {
  std::ostringstream out;
  WriteEfsHead(out, section, EfsFormat(section, 2024), e, withSzv, "http://пф.рф");
  return out.str();
}

// The lines of the employer block between <Страхователь> and </Страхователь>.
std::string Employer(const std::string& head) {
  const auto from = head.find("<Страхователь>\r\n") + std::string("<Страхователь>\r\n").size();
  return head.substr(from, head.find("</Страхователь>") - from);
}

TEST(EfsFrame, RootDeclaresTheNamespacesOfTheVersion) {
  EXPECT_EQ(EfsRootStartTag(EfsSection::Service, EfsFormat(EfsSection::Service, 2024), "http://пф.рф"),
            "<ЭДПФР xmlns=\"http://пф.рф/ЕФС-1/2024-01-01\" xmlns:ВС2=\"http://пф.рф/ВС/типы/2017-10-23\" "
            "xmlns:АФ5=\"http://пф.рф/АФ/2018-12-07\" xmlns:УТ2=\"http://пф.рф/УТ/2017-08-21\" "
            "xmlns:ЕФС=\"http://пф.рф/ВС/ЕФС/2024-01-01\" xmlns:УТ3=\"http://пф.рф/УТ/2022-07-14\" "
            "xmlns:АФ4=\"http://пф.рф/АФ/2017-08-21\" xmlns:ns1=\"http://www.w3.org/2000/09/xmldsig#\">");
  EXPECT_EQ(EfsRootStartTag(EfsSection::Voluntary, EfsFormat(EfsSection::Voluntary, 2024), "http://пф.рф"),
            "<ЭДПФР xmlns=\"http://пф.рф/ЕФС-1/2022-09-22\" xmlns:ВС2=\"http://пф.рф/ВС/типы/2017-10-23\" "
            "xmlns:АФ5=\"http://пф.рф/АФ/2018-12-07\" xmlns:УТ2=\"http://пф.рф/УТ/2017-08-21\" "
            "xmlns:ЕФС=\"http://пф.рф/ВС/ЕФС/2022-09-22\" "
            "xmlns:АФ4=\"http://пф.рф/АФ/2017-08-21\" xmlns:ns1=\"http://www.w3.org/2000/09/xmldsig#\">");
}

TEST(EfsFrame, HeadStartsWithTheDeclarationAndEndsWithTheWrapper) {
  const std::string head = Head(EfsSection::Labour, Employer());
  EXPECT_EQ(head.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ЭДПФР xmlns=", 0), 0u);
  EXPECT_EQ(Employer(head), Lines({"<ЕФС:РегНомер>087-001-012345</ЕФС:РегНомер>",
                                   "<ЕФС:Наименование>ГБУ \"ШКОЛА\" &amp; &lt;САД&gt;</ЕФС:Наименование>",
                                   "<УТ2:ИНН>7701234567</УТ2:ИНН>", "<УТ2:КПП>770101001</УТ2:КПП>",
                                   "<ЕФС:ОГРН>1027700000001</ЕФС:ОГРН>", "<УТ2:Телефон>74951234567</УТ2:Телефон>"}));
  EXPECT_NE(head.find("</Страхователь>\r\n<СЗВ>\r\n"), std::string::npos);
  EXPECT_EQ(Head(EfsSection::Budget, Employer(), false).find("<СЗВ>"), std::string::npos);
}

TEST(EfsFrame, EmployerElementsByCardValues) {
  struct Case {
    const char* what;
    EfsSection section;
    void (*change)(EfsEmployer&);
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      {"KPP of 8", EfsSection::Labour, [](EfsEmployer& e) { e.kpp = "77010100"; }, {}, {"УТ2:КПП"}},
      {"one-character phone", EfsSection::Labour, [](EfsEmployer& e) { e.tel = "5"; }, {}, {"УТ2:Телефон"}},
      {"phone without digits", EfsSection::Labour, [](EfsEmployer& e) { e.tel = "нет"; },
       {"<УТ2:Телефон></УТ2:Телефон>"}, {}},
      {"individual", EfsSection::Service,
       [](EfsEmployer& e) {
         e.inn = "770123456789";
         e.ogrn = "304770000000011";
         e.insuredCategoryCode = "ИП01";
         e.email = "hr@school.ru";
       },
       {"<ЕФС:ОГРНИП>304770000000011</ЕФС:ОГРНИП>", "<УТ2:АдресЭлПочты>hr@school.ru</УТ2:АдресЭлПочты>",
        "<ЕФС:КодКатСтрахФЛ>ИП01</ЕФС:КодКатСтрахФЛ>"},
       {"ЕФС:ОГРН>"}},
      {"individual without ОГРНИП", EfsSection::Service,
       [](EfsEmployer& e) {
         e.inn = "770123456789";
         e.ogrn = "";
       },
       {}, {"ОГРН"}},
      {"legal entity without ОГРН", EfsSection::Service, [](EfsEmployer& e) { e.ogrn = ""; }, {"<ЕФС:ОГРН></ЕФС:ОГРН>"},
       {}},
      {"category code of a legal entity", EfsSection::Service, [](EfsEmployer& e) { e.insuredCategoryCode = "ИП01"; },
       {}, {"КодКатСтрахФЛ"}},
      {"budget report: no e-mail, no category", EfsSection::Budget,
       [](EfsEmployer& e) {
         e.inn = "770123456789";
         e.insuredCategoryCode = "ИП01";
         e.email = "hr@school.ru";
       },
       {}, {"АдресЭлПочты", "КодКатСтрахФЛ"}},
      {"classifier codes", EfsSection::Budget,
       [](EfsEmployer& e) {
         e.okfs = "12";
         e.okogu = "2300223";
         e.okpo = "12345678";
         e.okved = "85.14";
       },
       {"<ЕФС:ОКФС>12</ЕФС:ОКФС>\r\n<ЕФС:ОКОГУ>2300223</ЕФС:ОКОГУ>\r\n<ЕФС:ОКПО>12345678</ЕФС:ОКПО>\r\n"
        "<УТ2:КодПоОКВЭД>85.14</УТ2:КодПоОКВЭД>\r\n<ЕФС:ОГРН>"},
       {}},
  };
  for (const Case& c : cases) {
    EfsEmployer e = Employer();
    c.change(e);
    const std::string block = Employer(Head(c.section, e));
    for (const std::string& p : c.present) EXPECT_NE(block.find(p), std::string::npos) << c.what << "\n" << block;
    for (const std::string& a : c.absent) EXPECT_EQ(block.find(a), std::string::npos) << c.what << "\n" << block;
  }
}

TEST(EfsFrame, PersonHeader) {
  std::ostringstream out;
  EfsPerson p = Person();
  p.inn = "500100732259";
  WriteEfsPersonHeader(out, p);
  EXPECT_EQ(out.str(), Lines({"<ЗЛ>", "<УТ2:СНИЛС>112-233-445 95</УТ2:СНИЛС>", "<ИНН>500100732259</ИНН>", "<УТ2:ФИО>",
                              "<УТ2:Фамилия>Петров</УТ2:Фамилия>", "<УТ2:Имя>Пётр</УТ2:Имя>",
                              "<УТ2:Отчество>Петрович</УТ2:Отчество>", "</УТ2:ФИО>",
                              "<УТ2:ДатаРождения>1980-05-06</УТ2:ДатаРождения>", "<СтатусЗЛ>ГРФ</СтатусЗЛ>",
                              "<Гражданство>643</Гражданство>"}));

  // An ИНН whose check digits do not agree is left out (the check before the file says so).
  p.inn = "771234567890";
  std::ostringstream wrong;
  WriteEfsPersonHeader(wrong, p);
  EXPECT_EQ(wrong.str().find("ИНН"), std::string::npos) << wrong.str();

  // A short ИНН, no patronymic, no birth date, citizenship 0 or a one-digit code.
  struct Case {
    int gragd;
    const char* expected;
  };
  for (const Case& c : {Case{0, "<Гражданство>643</Гражданство>"}, Case{-1, "<Гражданство>643</Гражданство>"},
                        Case{4, "<Гражданство>004</Гражданство>"}}) {
    EfsPerson q = Person();
    q.inn = "7701";
    q.otch = "";
    q.born = tx::Date();
    q.gragd = c.gragd;
    std::ostringstream o;
    std::vector<std::string> empty;
    WriteEfsPersonHeader(o, q, &empty);
    EXPECT_NE(o.str().find(c.expected), std::string::npos) << o.str();
    EXPECT_EQ(o.str().find("ИНН"), std::string::npos);
    EXPECT_EQ(o.str().find("Отчество"), std::string::npos);
    // No birth date is no date, never day 0 of the date scale: the writer is told.
    EXPECT_NE(o.str().find("<УТ2:ДатаРождения></УТ2:ДатаРождения>"), std::string::npos);
    EXPECT_EQ(empty, std::vector<std::string>{"Дата рождения"});
  }
}

TEST(EfsFrame, TailWithTheHeadAndTheServiceInformation) {
  EfsFile f;
  f.guid = "0A1B2C3D-0000-4000-8000-00000000000F";
  f.documentDate = D(2024, 3, 15);
  const pfr::LocalClock clock{9, 5, 7, 180};
  std::ostringstream out;
  WriteEfsTail(out, f, Employer(), true, clock, "12.16.8.2");
  EXPECT_EQ(out.str(),
            Lines({"</СЗВ>", "<Руководитель>", "<УТ2:ФИО>", "<УТ2:Фамилия>ИВАНОВ</УТ2:Фамилия>",
                   "<УТ2:Имя>ИВАН</УТ2:Имя>", "<УТ2:Отчество>ИВАНОВИЧ</УТ2:Отчество>", "</УТ2:ФИО>",
                   "<УТ2:Должность>ДИРЕКТОР</УТ2:Должность>", "</Руководитель>",
                   "<ДатаЗаполнения>2024-03-15</ДатаЗаполнения>", "</ЕФС-1>", "<СлужебнаяИнформация>",
                   "<АФ5:GUID>0A1B2C3D-0000-4000-8000-00000000000F</АФ5:GUID>",
                   "<АФ5:ДатаВремя>2024-03-15T09:05:07+03:00</АФ5:ДатаВремя>",
                   "<АФ5:ПрограммаПодготовки>Tolmarix 12.16.8.2</АФ5:ПрограммаПодготовки>",
                   "</СлужебнаяИнформация>", "</ЭДПФР>"}));
  // The offset is the computer's own.
  std::ostringstream east;
  EfsEmployer two = Employer();
  two.fio = "Иванов Иван";
  WriteEfsTail(east, f, two, false, pfr::LocalClock{9, 5, 7, 420}, "12.16.8.2");
  EXPECT_NE(east.str().find("2024-03-15T09:05:07+07:00"), std::string::npos);
  EXPECT_EQ(east.str().find("Отчество"), std::string::npos);
  EXPECT_EQ(east.str().find("</СЗВ>"), std::string::npos);
}

TEST(EfsFrame, FrameAloneIsValid) {
  testsupport::TempDir dir;
  EfsFile f;
  f.guid = "0A1B2C3D-0000-4000-8000-00000000000F";
  f.documentDate = D(2024, 3, 15);
  for (EfsSection s : {EfsSection::Labour, EfsSection::Service, EfsSection::Budget}) {
    std::ostringstream out;
    const bool withSzv = s != EfsSection::Budget;
    WriteEfsHead(out, s, EfsFormat(s, 2024), Employer(), withSzv, "http://пф.рф");
    WriteEfsTail(out, f, Employer(), withSzv, pfr::LocalClock{9, 5, 7, 180}, "12.16.8.2");
    const fs::path file = dir.path() / "frame.xml";
    os::WriteFile(file, out.str());
    auto v = efs1_test::ValidateEfs(file);
    EXPECT_TRUE(v.valid) << v.errors << out.str();
  }
  // A person without a patronymic: with the element left out the file is valid, with an
  // empty one the schema refuses it.
  std::ostringstream out;
  WriteEfsHead(out, EfsSection::Labour, EfsFormat(EfsSection::Labour, 2024), Employer(), true, "http://пф.рф");
  EfsPerson p = Person();
  p.otch = "";
  WriteEfsPersonHeader(out, p);
  out << "</ЗЛ>\r\n";
  WriteEfsTail(out, f, Employer(), true, pfr::LocalClock{9, 5, 7, 180}, "12.16.8.2");
  const fs::path file = dir.path() / "person.xml";
  os::WriteFile(file, out.str());
  auto v = efs1_test::ValidateEfs(file);
  EXPECT_TRUE(v.valid) << v.errors << out.str();
  os::WriteFile(file, tx::ReplaceAll(out.str(), "</УТ2:ФИО>", "<УТ2:Отчество></УТ2:Отчество>\r\n</УТ2:ФИО>"));
  EXPECT_FALSE(efs1_test::ValidateEfs(file).valid);
}

TEST(EfsFrame, FileNameCarriesTheCardAndTheDocumentDate) {
  EXPECT_EQ(EfsFileName(Employer(), D(2024, 3, 15), "0A1B2C3D-0000-4000-8000-00000000000F"),
            "ПФР_087-001-012345_087001_ЕФС-1_20240315_0A1B2C3D-0000-4000-8000-00000000000F.XML");
}

TEST(EfsFrame, OutputFolderAndSubfolders) {
  testsupport::TempDir dir;
  std::string problem;
  EXPECT_FALSE(PrepareEfsFolder((dir.path() / "missing").string(), EfsSection::Labour, false, 3, 2024, problem));
  EXPECT_EQ(problem, "Неверный путь к файлу сброса!!\nПапка: " + (dir.path() / "missing").string());
  EXPECT_FALSE(PrepareEfsFolder("   ", EfsSection::Labour, false, 3, 2024, problem));

  const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
  EXPECT_EQ(PrepareEfsFolder("  " + dir.path().string() + "  ", EfsSection::Labour, false, 3, 2024, problem),
            dir.path().string() + sep);
  EXPECT_EQ(PrepareEfsFolder(dir.path().string() + sep, EfsSection::Labour, false, 3, 2024, problem),
            dir.path().string() + sep);
  EXPECT_EQ(PrepareEfsFolder("/", EfsSection::Labour, false, 3, 2024, problem), "/");

  struct Case {
    EfsSection section;
    const char* sub;
  };
  for (const Case& c : {Case{EfsSection::Labour, "td-03-2024"}, Case{EfsSection::Service, "stag-2024"},
                        Case{EfsSection::Budget, "efs13-03-2024"}}) {
    EXPECT_EQ(PrepareEfsFolder(dir.path().string(), c.section, true, 3, 2024, problem),
              (dir.path() / c.sub).string() + sep);
    EXPECT_TRUE(fs::is_directory(dir.path() / c.sub));
  }
  EXPECT_EQ(PrepareEfsFolder(dir.path().string(), EfsSection::Voluntary, true, 3, 2024, problem),
            dir.path().string() + sep);

  // A file where the subfolder should be: it cannot be made, and that is said.
  testsupport::TempDir other;
  os::WriteFile(other.path() / "td-05-2024", "x");
  EXPECT_FALSE(PrepareEfsFolder(other.path().string(), EfsSection::Labour, true, 5, 2024, problem));
  EXPECT_EQ(problem.rfind("Не удалось создать каталог ", 0), 0u) << problem;
}

}  // namespace
