// The table of statutory formats and the two checks of a statutory file: the message about
// data a schema cannot take, and the check of a written file, which keeps a rejected file
// from its name and tells its errors by person and element.
#include "core/statutory_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "core/notices.h"
#include "core/program_state.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/headless.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using core::StatutoryFormatId;

class StatutoryCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    h = &vcl::App().UseHeadless();
    saved = core::State().ProgramDir;
    core::State().ProgramDir = dir.path();
    fs::create_directory_symlink(fs::path(TX_SOURCE_DIR) / "install/schemas", dir.path() / "schemas");
  }
  void TearDown() override { core::State().ProgramDir = saved; }
  vcl::HeadlessBackend* h = nullptr;
  testsupport::TempDir dir;
  fs::path saved;
};

TEST(StatutoryFormats, EveryRowIsWholeAndItsSchemaIsInstalled) {
  std::map<StatutoryFormatId, std::vector<const core::StatutoryFormat*>> byId;
  for (const core::StatutoryFormat& f : core::StatutoryFormats()) {
    SCOPED_TRACE(std::string(f.name) + " " + f.version);
    EXPECT_LE(f.firstYear, f.lastYear);
    ASSERT_NE(f.menuPath, nullptr);
    EXPECT_NE(std::string(f.menuPath).find("Отчеты/"), std::string::npos);
    if (f.schema) {
      EXPECT_TRUE(fs::exists(fs::path(TX_SOURCE_DIR) / "install/schemas" / f.schema)) << f.schema;
    }
    if (f.element) {
      EXPECT_NE(f.schema, nullptr);
    }
    if (f.printTemplate) {
      EXPECT_TRUE(fs::exists(fs::path(TX_SOURCE_DIR) / "install/report" / f.printTemplate)) << f.printTemplate;
    }
    byId[f.id].push_back(&f);
  }
  // The rows of one format do not overlap, so each year finds one row.
  for (auto& [id, rows] : byId)
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_GT(rows[i]->firstYear, rows[i - 1]->lastYear) << rows[i]->name;
  EXPECT_EQ(core::FindStatutoryFormat(StatutoryFormatId::SzvStag, 2016), nullptr);
  EXPECT_STREQ(core::FindStatutoryFormat(StatutoryFormatId::SzvStag, 2019)->printTemplate, "stg2018.frf");
  EXPECT_STREQ(core::FindStatutoryFormat(StatutoryFormatId::RsvSection3, 2018)->version, "5.01");
  // РСВ of 2020-2024 has no published schema of its own: the later one stands in.
  EXPECT_EQ(core::FindStatutoryFormat(StatutoryFormatId::RsvSection3, 2020)->standIn,
            core::StandIn::CodeListsAndNames);
  EXPECT_EQ(core::FindStatutoryFormat(StatutoryFormatId::RsvSection3, 2024)->standIn, core::StandIn::CodeLists);
  EXPECT_EQ(core::FindStatutoryFormat(StatutoryFormatId::RsvSection3, 2025)->standIn, core::StandIn::None);
}

// Every row's schema loads, with every file it imports, from the program-folder template
// the build lays out (what an installation ships), and each part it imports is there.
TEST(StatutoryFormats, EveryRowsSchemaLoadsWithItsPartsFromTheInstalledTemplate) {
  const fs::path installed = fs::path(TX_BINARY_DIR) / "template/schemas";
  ASSERT_TRUE(fs::is_directory(installed)) << installed;
  for (const core::StatutoryFormat& f : core::StatutoryFormats()) {
    if (!f.schema) continue;
    SCOPED_TRACE(std::string(f.name) + " " + f.version + " " + f.schema);
    const fs::path schema = installed / f.schema;
    ASSERT_TRUE(fs::exists(schema));
    for (const fs::path& part : os::SchemaParts(schema)) EXPECT_TRUE(fs::exists(part)) << part;
    EXPECT_NO_THROW(f.element ? os::XmlSchema::LoadElement(schema, f.element) : os::XmlSchema::Load(schema));
  }
}

TEST(StatutoryFormats, AFormNotFiledForAYearSaysWhatIsFiledInstead) {
  struct Case {
    StatutoryFormatId id;
    int year;
    const char* text;  // "" when the year is one of the format's
  };
  const Case cases[] = {
      {StatutoryFormatId::Szvm, 2022, ""},
      {StatutoryFormatId::Szvm, 2024,
       "Форма СЗВ-М за 2024 год не представляется: с 2023 года вместо нее в налоговый орган представляются "
       "Персонифицированные сведения о физических лицах (ПСВ)!"},
      {StatutoryFormatId::SzvStag, 2023,
       "Форма СЗВ-СТАЖ за 2023 год не представляется: с 2023 года сведения о стаже представляются в форме ЕФС-1, "
       "подраздел 1.2!"},
      {StatutoryFormatId::SzvKorr, 2022, ""},
      {StatutoryFormatId::SzvKorr, 2023,
       "Форма СЗВ-КОРР за 2023 год не представляется: сведения о стаже с 2023 года корректируются в форме ЕФС-1, "
       "подраздел 1.2!"},
      {StatutoryFormatId::SzvTd, 2023,
       "Форма СЗВ-ТД за 2023 год не представляется: с 2023 года сведения о трудовой деятельности представляются в "
       "форме ЕФС-1, подраздел 1.1!"},
      {StatutoryFormatId::SzvTd, 2019, "Форма СЗВ-ТД за 2019 год не представляется: она представляется с 2020 года!"},
      {StatutoryFormatId::Efs11, 2022,
       "Форма ЕФС-1 1.1 за 2022 год не представляется: она представляется с 2023 года, за прежние годы - форма "
       "СЗВ-ТД!"},
      {StatutoryFormatId::StdR, 2030, ""},
      {StatutoryFormatId::Psv, 2023, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(core::FormatNotWrittenFor(c.id, c.year), c.text) << c.year;
}

TEST(StatutoryCheckWords, APatternRefusalNamesTheCharacterAndWhatThePatternTakes) {
  const std::string name = R"([\s]*[\(]?[А-ЯёЁа-я]+(([\s]?-?[-\.'\(,/])?[\s]?[IVА-ЯёЁа-я][\)]?)*[\)]?[\s]*)";
  const std::string takes =
      " — допускаются русские буквы, латинские I и V, пробел, дефис, точка, апостроф, запятая, скобки, косая черта";
  struct Case {
    std::string value, pattern, text;
  };
  const Case cases[] = {
      {"Smith", name, "знак \"S\" недопустим" + takes},
      {"Смит & Ко", name, "знак \"&\" недопустим" + takes},
      {"Иванов2", name, "знак \"2\" недопустим" + takes},
      // Every character is one it takes, but not in that order.
      {"-Иванов", name, "значение \"-Иванов\" не соответствует формату"},
      {"12-3", R"([0-9]{3}\-[0-9]{3})", "значение \"12-3\" не соответствует формату"},
      {"12a", "[0-9]{3}", "знак \"a\" недопустим — допускаются цифры"},
      {"МС", "[А-Я]{2,4}", "значение \"МС\" не соответствует формату"},
      {"мс", "[А-Я]{2,4}", "знак \"м\" недопустим — допускаются заглавные русские буквы"},
      {"A B", "[A-Za-z]+", "пробел недопустим — допускаются латинские буквы"},
      // A character the user cannot see is named by its code.
      {"Иван\tов", "[А-Яа-я]+", "знак с кодом 9 недопустим — допускаются русские буквы"},
      {"Иван\u00a0ов", name, "знак с кодом 160 недопустим" + takes},
      {"Иван\u200bов", name, "знак с кодом 8203 недопустим" + takes},
      {"Иван\u00adов", name, "знак с кодом 173 недопустим" + takes},
      // A pattern that takes any character somewhere says no more than the plain words.
      {"a@b", "[^@]+@[^\\.]+\\..+", "значение \"a@b\" не соответствует формату"},
  };
  for (const Case& c : cases) EXPECT_EQ(core::PatternRefusal(c.value, c.pattern), c.text) << c.value;
}

TEST_F(StatutoryCheck, PersonsProblemsAskWhetherToWriteWithoutThem) {
  std::vector<core::DataProblem> problems = {
      core::PersonProblem("     12", "Иванов", 0.12, "Имя", "не заполнено"),
      core::PersonProblem("7", "О'Нил & <Ко>", 0.07, "ИНН", "должен состоять из 12 цифр")};
  h->QueueReply(vcl::IDYES);
  EXPECT_EQ(core::AskAboutDataProblems(problems, "СЗВ-ТД"), core::ProblemAnswer::WriteWithout);
  ASSERT_EQ(h->Boxes().size(), 1u);
  EXPECT_EQ(h->Boxes()[0].caption, "Подтверждение");
  EXPECT_EQ(h->Boxes()[0].flags & 0xF, vcl::MB_YESNO);
  EXPECT_EQ(h->Boxes()[0].text,
            "В данных есть ошибки, с ними файл СЗВ-ТД не будет принят!\n"
            "ТН 12 Иванов: Имя - не заполнено\n"
            "ТН 7 О'Нил & <Ко>: ИНН - должен состоять из 12 цифр\n"
            "Да - сформировать файл без этих лиц, Нет - отказаться от формирования файла!");
  EXPECT_EQ(core::SkippedAccounts(problems), (std::set<double>{0.07, 0.12}));
  h->QueueReply(vcl::IDNO);
  EXPECT_EQ(core::AskAboutDataProblems(problems, "СЗВ-ТД"), core::ProblemAnswer::Stop);
  EXPECT_EQ(core::AskAboutDataProblems({}, "СЗВ-ТД"), core::ProblemAnswer::None);
  EXPECT_EQ(h->Boxes().size(), 2u);
}

TEST_F(StatutoryCheck, ACardProblemOrEveryPersonWrongStopsWithoutAChoice) {
  std::vector<core::DataProblem> problems = {core::PersonProblem("1", "Петров", 0.01, "Имя", "не заполнено"),
                                             core::CardProblem("ОГРН", "должен состоять из 13 цифр, не из нулей")};
  EXPECT_EQ(core::AskAboutDataProblems(problems, "ЕФС-1"), core::ProblemAnswer::Stop);
  ASSERT_EQ(h->Boxes().size(), 1u);
  EXPECT_EQ(h->Boxes()[0].caption, "Ошибка");
  EXPECT_EQ(h->Boxes()[0].text,
            "В данных есть ошибки, с ними файл ЕФС-1 не будет принят!\n"
            "Данные предприятия: ОГРН - должен состоять из 13 цифр, не из нулей\n"
            "ТН 1 Петров: Имя - не заполнено\n"
            "Исправьте данные предприятия, файл не сформирован!");
  EXPECT_EQ(core::AskAboutDataProblems({problems[0]}, "ЕФС-1", true), core::ProblemAnswer::Stop);
  EXPECT_EQ(h->Boxes().back().caption, "Ошибка");
  // A long list names every person: whoever "Да" leaves out of the file is named in the box.
  std::vector<core::DataProblem> many;
  std::string lines;
  for (int i = 1; i <= 27; ++i) {
    many.push_back(core::PersonProblem(std::to_string(i), "Фамилия", i / 100.0, "Имя", "не заполнено"));
    lines += "ТН " + std::to_string(i) + " Фамилия: Имя - не заполнено\n";
  }
  EXPECT_EQ(core::DescribeDataProblems(many), lines);
  h->QueueReply(vcl::IDNO);
  EXPECT_EQ(core::AskAboutDataProblems(many, "ЕФС-1"), core::ProblemAnswer::Stop);
  EXPECT_EQ(h->Boxes().back().text, "В данных есть ошибки, с ними файл ЕФС-1 не будет принят!\n" + lines +
                                        "Да - сформировать файл без этих лиц, Нет - отказаться от формирования файла!");
}

TEST_F(StatutoryCheck, TheMessageSaysWhoseDataToCorrect) {
  // A subdivision's signer is corrected in that subdivision's row, not in the card.
  const core::DataProblem card = core::CardProblem("ФИО ответственного лица", "нет имени (нужны фамилия и имя)");
  const core::DataProblem himki =
      core::SubdivisionProblem("\"Филиал в Химках\"", "ФИО ответственного лица", "нет имени (нужны фамилия и имя)");
  const core::DataProblem himkiDoc = core::SubdivisionProblem(
      "\"Филиал в Химках\"", "Документ, подтверждающий полномочия представителя", "не заполнено");
  const core::DataProblem coded =
      core::SubdivisionProblem("с ОКТМО 46000000, КПП 500101001", "ФИО ответственного лица", "нет имени");
  struct Case {
    std::vector<core::DataProblem> problems;
    std::string firstLine, tail;
  } cases[] = {
      {{card}, "Данные предприятия: ФИО ответственного лица - нет имени (нужны фамилия и имя)",
       "Исправьте данные предприятия, файл не сформирован!"},
      {{himki, himkiDoc},
       "Данные подразделения \"Филиал в Химках\": ФИО ответственного лица - нет имени (нужны фамилия и имя)",
       "Исправьте данные подразделения \"Филиал в Химках\", файл не сформирован!"},
      {{coded}, "Данные подразделения с ОКТМО 46000000, КПП 500101001: ФИО ответственного лица - нет имени",
       "Исправьте данные подразделения с ОКТМО 46000000, КПП 500101001, файл не сформирован!"},
      {{himki, card, coded}, "Данные подразделения \"Филиал в Химках\": ФИО ответственного лица - нет имени (нужны фамилия и имя)",
       "Исправьте данные предприятия и данные подразделений \"Филиал в Химках\", с ОКТМО 46000000, КПП 500101001, "
       "файл не сформирован!"},
  };
  for (const Case& c : cases) {
    h->ClearBoxes();
    EXPECT_EQ(core::AskAboutDataProblems(c.problems, "2-НДФЛ"), core::ProblemAnswer::Stop);
    ASSERT_EQ(h->Boxes().size(), 1u);
    EXPECT_EQ(h->Boxes()[0].caption, "Ошибка");
    const std::vector<std::string> lines = tx::Split(h->Boxes()[0].text, '\n');
    ASSERT_EQ(lines.size(), c.problems.size() + 2) << h->Boxes()[0].text;
    EXPECT_EQ(lines[1], c.firstLine);
    EXPECT_EQ(lines.back(), c.tail);
  }
}

// A СЗВ-ТД file of two persons (Idents 0.12 and 0.07), the second without a first name
// unless `valid`; the persons of `skip` are left out.
std::string TdFile(bool valid, core::PersonMarks& marks, os::AtomicOutputFile& out,
                   const std::set<double>& skip = {}) {
  auto line = [&](const std::string& l) { out << l << "\r\n"; };
  line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  line("<ЭДПФР xmlns:АФ5=\"http://пф.рф/АФ/2018-12-07\" xmlns:УТ2=\"http://пф.рф/УТ/2017-08-21\" "
       "xmlns=\"http://пф.рф/СЗВ-ТД/2020-09-26\">");
  line("<СЗВ-ТД>");
  line("<Работодатель>");
  line("<УТ2:РегНомер>087-001-012345</УТ2:РегНомер>");
  line("<НаименованиеОрганизации>ООО</НаименованиеОрганизации>");
  line("<УТ2:ИНН>7701234567</УТ2:ИНН>");
  line("</Работодатель>");
  const char* names[2][3] = {{"     12", "ИВАНОВ", "ИВАН"}, {"      7", "ПЕТРОВ", valid ? "ПЁТР" : ""}};
  const double idents[2] = {0.12, 0.07};
  for (int i = 0; i < 2; ++i) {
    auto& n = names[i];
    if (skip.count(idents[i])) continue;
    marks.Begin(out, n[0], n[1], idents[i]);
    line("<ЗЛ>");
    line("<УТ2:ФИО>");
    line(std::string("<УТ2:Фамилия>") + n[1] + "</УТ2:Фамилия>");
    line(std::string("<УТ2:Имя>") + n[2] + "</УТ2:Имя>");
    line("</УТ2:ФИО>");
    line("<ДатаРождения>1980-05-17</ДатаРождения>");
    line("<УТ2:СНИЛС>112-233-445 95</УТ2:СНИЛС>");
    line("<ТрудоваяДеятельность>");
    line("<Мероприятие>");
    line("<UUID>01234567-89ab-cdef-0123-456789abcdef</UUID>");
    line("<Дата>2021-03-01</Дата>");
    line("<Вид>1</Вид>");
    line("<Должность>БУХГАЛТЕР</Должность>");
    line("<Основание>");
    line("<Наименование>ПРИКАЗ</Наименование>");
    line("<Дата>2021-03-01</Дата>");
    line("<Номер>1</Номер>");
    line("</Основание>");
    line("</Мероприятие>");
    line("</ТрудоваяДеятельность>");
    line("</ЗЛ>");
    marks.End(out);
  }
  line("<ДатаЗаполнения>2021-03-02</ДатаЗаполнения>");
  line("<Руководитель><УТ2:ФИО><УТ2:Фамилия>ИВАНОВ</УТ2:Фамилия></УТ2:ФИО><УТ2:Должность>ДИРЕКТОР</УТ2:Должность>"
       "</Руководитель>");
  line("</СЗВ-ТД>");
  line("<СлужебнаяИнформация><АФ5:GUID>01234567-89AB-CDEF-0123-456789ABCDEF</АФ5:GUID>"
       "<АФ5:ДатаВремя>2021-03-02T10:00:00+03:00</АФ5:ДатаВремя></СлужебнаяИнформация>");
  line("</ЭДПФР>");
  return "";
}

TEST_F(StatutoryCheck, ARejectedFileIsNotPutInPlaceAndItsErrorsAreToldByPerson) {
  const core::StatutoryFormat* td = core::FindStatutoryFormat(StatutoryFormatId::SzvTd, 2021);
  ASSERT_NE(td, nullptr);
  const fs::path target = dir.path() / "ПФР_СЗВ-ТД.XML";
  os::WriteFile(target, "earlier");

  // The valid file passes and is the caller's to close.
  {
    core::PersonMarks marks;
    os::AtomicOutputFile out(target);
    TdFile(true, marks, out);
    ASSERT_TRUE(core::CheckStatutoryFile(out, td, marks)) << h->Boxes().back().text;
    EXPECT_TRUE(out.is_open());
    out.discard();
  }
  EXPECT_TRUE(h->Boxes().empty());

  core::PersonMarks marks;
  os::AtomicOutputFile out(target);
  TdFile(false, marks, out);
  ASSERT_EQ(marks.Marks().size(), 2u);
  EXPECT_FALSE(core::CheckStatutoryFile(out, td, marks));
  EXPECT_FALSE(out.is_open());
  EXPECT_EQ(os::ReadFile(target), "earlier");
  const fs::path failed = dir.path() / "ПФР_СЗВ-ТД.XML.ошибка";
  ASSERT_TRUE(fs::exists(failed));
  EXPECT_NE(os::ReadFile(failed).find("<УТ2:Имя></УТ2:Имя>"), std::string::npos);
  ASSERT_EQ(h->Boxes().size(), 1u);
  EXPECT_EQ(h->Boxes()[0].caption, "Ошибка");
  EXPECT_EQ(h->Boxes()[0].text,
            "Файл ПФР_СЗВ-ТД.XML не соответствует формату СЗВ-ТД и не будет принят!\n"
            "ТН 7 ПЕТРОВ, элемент Имя: пустое значение\n"
            "Файл не сформирован, его содержимое оставлено в ПФР_СЗВ-ТД.XML.ошибка!");
}

TEST_F(StatutoryCheck, AClosedFileThatFailsIsRenamedAndErrorsOutsideThePersonsNameNoPerson) {
  const core::StatutoryFormat* td = core::FindStatutoryFormat(StatutoryFormatId::SzvTd, 2021);
  const fs::path target = dir.path() / "td.xml";
  os::WriteFile(target,
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ЭДПФР xmlns=\"http://пф.рф/СЗВ-ТД/2020-09-26\">\n"
                "<СЗВ-ТД>\n</СЗВ-ТД>\n</ЭДПФР>\n");
  core::PersonMarks none;
  EXPECT_FALSE(core::CheckWrittenStatutoryFile(target, td, none));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(fs::exists(dir.path() / "td.xml.ошибка"));
  EXPECT_EQ(h->Boxes().back().text,
            "Файл td.xml не соответствует формату СЗВ-ТД и не будет принят!\n"
            "элемент СЗВ-ТД: нет обязательного элемента Работодатель\n"
            "элемент ЭДПФР: нет обязательного элемента СлужебнаяИнформация, Signature\n"
            "Файл не сформирован, его содержимое оставлено в td.xml.ошибка!");
  // A format without a published schema passes unchecked.
  os::WriteFile(target, "not even XML");
  EXPECT_TRUE(core::CheckWrittenStatutoryFile(target, core::FindStatutoryFormat(StatutoryFormatId::Efs3, 2024), none));
  EXPECT_TRUE(fs::exists(target));
}

// One person whose block the schema refuses costs only that person the file, when the user
// says so; "Нет", a refused file as a whole or every person wrong leave nothing in place.
TEST_F(StatutoryCheck, APersonTheSchemaRefusesIsLeftOutOnlyWhenTheUserSaysSo) {
  const core::StatutoryFormat* td = core::FindStatutoryFormat(StatutoryFormatId::SzvTd, 2021);
  const fs::path target = dir.path() / "td.xml";
  int writes = 0;
  auto writer = [&](os::AtomicOutputFile& out, bool valid) {
    return [&out, &writes, valid](const std::set<double>& skip, core::PersonMarks& marks) {
      ++writes;
      TdFile(valid, marks, out, skip);
    };
  };
  {  // "Да": written again without ПЕТРОВ, and valid.
    os::AtomicOutputFile out(target);
    std::set<double> skipped;
    h->QueueReply(vcl::IDYES);
    ASSERT_TRUE(core::WriteStatutoryFileOfPersons(out, td, skipped, writer(out, false)));
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(skipped, std::set<double>{0.07});
    ASSERT_EQ(h->Boxes().size(), 1u);
    EXPECT_EQ(h->Boxes()[0].caption, "Подтверждение");
    EXPECT_EQ(h->Boxes()[0].text,
              "В данных есть ошибки, с ними файл СЗВ-ТД не будет принят!\n"
              "ТН 7 ПЕТРОВ: Имя - пустое значение\n"
              "Да - сформировать файл без этих лиц, Нет - отказаться от формирования файла!");
    out.close();
    const std::string bytes = os::ReadFile(target);
    EXPECT_NE(bytes.find("ИВАНОВ"), std::string::npos);
    EXPECT_EQ(bytes.find("ПЕТРОВ"), std::string::npos);
  }
  {  // "Нет": nothing new in place, no bytes kept aside.
    os::WriteFile(target, "earlier");
    os::AtomicOutputFile out(target);
    std::set<double> skipped;
    writes = 0;
    h->QueueReply(vcl::IDNO);
    EXPECT_FALSE(core::WriteStatutoryFileOfPersons(out, td, skipped, writer(out, false)));
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(out.is_open());
    EXPECT_EQ(os::ReadFile(target), "earlier");
    EXPECT_FALSE(fs::exists(dir.path() / "td.xml.ошибка"));
  }
  {  // Every person written is wrong, each otherwise: no choice.
    os::AtomicOutputFile out(target);
    std::set<double> skipped;
    EXPECT_FALSE(core::WriteStatutoryFileOfPersons(out, td, skipped, [&](const std::set<double>&, core::PersonMarks& m) {
      TdFile(false, m, out);
      m.Note(core::PersonProblem("12", "ИВАНОВ", 0.12, "СНИЛС", "\"112-233-445 96\" - неверное контрольное число"));
    }));
    EXPECT_EQ(h->Boxes().back().caption, "Ошибка");
    EXPECT_EQ(h->Boxes().back().text,
              "В данных есть ошибки, с ними файл СЗВ-ТД не будет принят!\n"
              "ТН 12 ИВАНОВ: СНИЛС - \"112-233-445 96\" - неверное контрольное число\n"
              "ТН 7 ПЕТРОВ: Имя - пустое значение\n"
              "Исправьте данные лицевых счетов, файл не сформирован!");
    EXPECT_EQ(os::ReadFile(target), "earlier");
    EXPECT_FALSE(fs::exists(dir.path() / "td.xml.ошибка"));
  }
  {  // The same fault in every person written is one of the file: refused as a whole.
    os::AtomicOutputFile out(target);
    std::set<double> skipped{0.12};
    EXPECT_FALSE(core::WriteStatutoryFileOfPersons(out, td, skipped, writer(out, false)));
    EXPECT_EQ(h->Boxes().back().caption, "Ошибка");
    EXPECT_NE(h->Boxes().back().text.find("не соответствует формату СЗВ-ТД"), std::string::npos);
    EXPECT_EQ(os::ReadFile(target), "earlier");
    EXPECT_TRUE(fs::remove(dir.path() / "td.xml.ошибка"));
  }
  {  // A person without an Ident cannot be left out alone: the file is refused as a whole.
    os::AtomicOutputFile out(target);
    std::set<double> skipped;
    const std::size_t boxes = h->Boxes().size();
    EXPECT_FALSE(core::WriteStatutoryFileOfPersons(out, td, skipped, [&](const std::set<double>&, core::PersonMarks& m) {
      core::PersonMarks withIdents;
      TdFile(false, withIdents, out);
      for (const auto& mark : withIdents.Marks()) {
        m.BeginAt(mark.begin, mark.tn, mark.surname);
        m.EndAt(mark.end);
      }
    }));
    ASSERT_EQ(h->Boxes().size(), boxes + 1);
    EXPECT_NE(h->Boxes().back().text.find("не соответствует формату СЗВ-ТД"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir.path() / "td.xml.ошибка"));
  }
  EXPECT_TRUE(h->PendingAnswers().empty());
}

// The names of the tax office's persons are held to the pattern of the format's own schema:
// a row whose later schema stands in without its name patterns holds nothing against them.
TEST_F(StatutoryCheck, NamesAreHeldToThePatternOfTheFormatsOwnSchema) {
  const core::StatutoryFormat* psv = core::FindStatutoryFormat(StatutoryFormatId::Psv, 2024);
  const std::vector<std::string> surname = core::NamePatterns(psv, "Фамилия");
  ASSERT_FALSE(surname.empty());
  struct Case {
    const char* value;
    bool taken;
  };
  const Case cases[] = {{"Сёмина", true},           {"Римская-Корсакова", true}, {"О'Нил", true},
                        {"Ким (Ли)", true}, {"Smith", false},           {"Смит & Ко", false},
                        {"Иванов2", false},          {"", true},
                        // Held as the files write it: a control character is a blank there.
                        {"Иван\tов", true},         {"Иван\x07ов", true},
                        // Two blanks, as the file would have them: the pattern takes one.
                        {"Иван\r\nов", false}};
  for (const Case& c : cases) {
    auto problem = core::NameProblem("5", c.value, 0.05, "Фамилия", c.value, surname);
    EXPECT_EQ(!problem.has_value(), c.taken) << c.value;
    if (problem) {
      EXPECT_EQ(problem->ident, 0.05);
    }
  }
  EXPECT_EQ(core::NameProblem("5", "Smith", 0.05, "Фамилия", "Smith", surname)->what,
            "знак \"S\" недопустим — допускаются русские буквы, латинские I и V, пробел, дефис, точка, апостроф, "
            "запятая, скобки, косая черта");
  EXPECT_TRUE(core::NamePatterns(core::FindStatutoryFormat(StatutoryFormatId::RsvSection3, 2022), "Фамилия").empty());
  EXPECT_EQ(core::NamePatterns(core::FindStatutoryFormat(StatutoryFormatId::RsvSection3, 2023), "Фамилия"), surname);
  EXPECT_FALSE(core::NamePatterns(core::FindStatutoryFormat(StatutoryFormatId::RsvSection3, 2025), "Имя").empty());
  EXPECT_TRUE(core::NamePatterns(core::FindStatutoryFormat(StatutoryFormatId::SzvTd, 2021), "Фамилия").empty());
}

// A РСВ person of a small business (МС) of 2022: the later schema that stands in for the
// version of that year has no such category, and its lists are not held against the file.
TEST_F(StatutoryCheck, AStandInSchemaChecksStructureButNotItsLaterCodeLists) {
  const std::string person =
      "<ПерсСвСтрахЛиц>\n"
      "<ДанФЛПолуч СНИЛС=\"112-233-445 95\" ДатаРожд=\"29.02.1984\" Гражд=\"643\" Пол=\"1\" КодВидДок=\"21\" "
      "СерНомДок=\"45 00 123456\">\n<ФИО Фамилия=\"%s\" Имя=\"Иван\"/>\n</ДанФЛПолуч>\n"
      "<СвВыплСВОПС>\n<СвВыпл>\n"
      "<СвВыплМК Месяц=\"1\" КодКатЛиц=\"МС\" СумВыпл=\"100.00\" ВыплОПС=\"100.00\" НачислСВ=\"22.00\"/>\n"
      "</СвВыпл>\n</СвВыплСВОПС>\n</ПерсСвСтрахЛиц>\n";
  const fs::path file = dir.path() / "rsv.tmp";
  auto check = [&](int year, const std::string& surname) {
    os::WriteFile(file, tx::ToCp1251(tx::Format(person.c_str(), surname)));
    os::SchemaValidation v;
    return core::ValidateStatutoryFile(core::FindStatutoryFormat(StatutoryFormatId::RsvSection3, year), file, v);
  };
  EXPECT_EQ(check(2022, "Иванов"), core::FileCheck::Valid);
  EXPECT_EQ(check(2022, "Smith"), core::FileCheck::Valid);
  EXPECT_EQ(check(2024, "Иванов"), core::FileCheck::Valid);
  EXPECT_EQ(check(2024, "Smith"), core::FileCheck::Invalid);
  EXPECT_EQ(check(2025, "Иванов"), core::FileCheck::Invalid);
  // What did not change is still checked.
  os::WriteFile(file, tx::ToCp1251(tx::Format(person.c_str(), "Иванов")).replace(0, 0, "<Лишний/>\n"));
  os::SchemaValidation v;
  EXPECT_EQ(core::ValidateStatutoryFile(core::FindStatutoryFormat(StatutoryFormatId::RsvSection3, 2022), file, v),
            core::FileCheck::Invalid);
}

// A certificate of the 6-НДФЛ appendix as written for 2017-2020: НалПеречисл where the
// schema of 5.05 that stands in has СумНалИнГос, two errors the check sets aside. With
// `name` empty, an error of the file's own.
std::string Certificate2020(int number, const std::string& name) {
  return tx::Format("<СправДох НомСпр=\"%i\" НомКорр=\"00\">\r\n", number) +
         "<ПолучДох Статус=\"1\" ДатаРожд=\"17.05.1980\" Гражд=\"643\">\r\n"
         "<ФИО Фамилия=\"Ёлкина-О'Нил\" Имя=\"" + name + "\"/>\r\n"
         "<УдЛичнФЛ КодУдЛичн=\"21\" СерНомДок=\"45 01 123456\"/>\r\n</ПолучДох>\r\n"
         "<СведДох Ставка=\"13\" КБК =\"18210102010011000110\">\r\n"
         "<СумИтНалПер СумДохОбщ=\"100.00\" НалБаза=\"100.00\" НалИсчисл=\"13\" АвансПлатФикс=\"0\" "
         "СумНалПрибЗач=\"0\" НалПеречисл=\"13\" НалУдерж=\"13\" НалУдержЛиш=\"0\"></СумИтНалПер>\r\n"
         "<ДохВыч>\r\n<СвСумДох Месяц=\"01\" КодДоход=\"2000\" СумДоход=\"100.00\"/>\r\n</ДохВыч>\r\n"
         "</СведДох>\r\n</СправДох>\r\n";
}

// The errors a stand-in schema raises that are not the file's are set aside before they are
// counted: a fragment of a thousand certificates of 2020 (two thousand such errors, far
// past the cap of the list) and of a thousand РСВ persons of category МС of 2022 is made,
// and a real error among them refuses the file naming that person, and no one else.
TEST_F(StatutoryCheck, ErrorsSetAsideNeverDecideWhetherAFileIsMade) {
  struct Case {
    const char* what;
    StatutoryFormatId id;
    int year;
    std::function<std::string(int, const std::string&)> person;
  };
  const Case cases[] = {
      {"6-НДФЛ 2020", StatutoryFormatId::Ndfl6Appendix, 2020, Certificate2020},
      {"РСВ 2022, МС", StatutoryFormatId::RsvSection3, 2022, [](int, const std::string& name) {
         return "<ПерсСвСтрахЛиц>\r\n<ДанФЛПолуч СНИЛС=\"112-233-445 95\" ДатаРожд=\"17.05.1980\" Гражд=\"643\" "
                "Пол=\"1\" КодВидДок=\"21\" СерНомДок=\"45 00 123456\">\r\n<ФИО Фамилия=\"Иванов\" Имя=\"" +
                name +
                "\"/>\r\n</ДанФЛПолуч>\r\n<СвВыплСВОПС>\r\n<СвВыпл>\r\n"
                "<СвВыплМК Месяц=\"1\" КодКатЛиц=\"МС\" СумВыпл=\"100.00\" ВыплОПС=\"100.00\" НачислСВ=\"15.00\"/>\r\n"
                "<СвВыплМК Месяц=\"2\" КодКатЛиц=\"МС\" СумВыпл=\"100.00\" ВыплОПС=\"100.00\" НачислСВ=\"15.00\"/>\r\n"
                "<СвВыплМК Месяц=\"3\" КодКатЛиц=\"МС\" СумВыпл=\"100.00\" ВыплОПС=\"100.00\" НачислСВ=\"15.00\"/>\r\n"
                "</СвВыпл>\r\n</СвВыплСВОПС>\r\n</ПерсСвСтрахЛиц>\r\n";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const core::StatutoryFormat* format = core::FindStatutoryFormat(c.id, c.year);
    ASSERT_NE(format, nullptr);
    ASSERT_NE(format->standIn, core::StandIn::None);
    const fs::path target = dir.path() / (std::to_string(c.year) + "-7701-770101001-45000000.tmp");
    auto write = [&](os::AtomicOutputFile& out, core::PersonMarks& marks, int wrong) {
      for (int i = 1; i <= 1000; ++i) {
        marks.Begin(out, tx::Format("%7i", i), "Ёлкина", i / 100.0);
        out << tx::ToCp1251(c.person(i, i == wrong ? "" : "Анна"));
        marks.End(out);
      }
    };
    {
      os::AtomicOutputFile out(target);
      core::PersonMarks marks;
      write(out, marks, 0);
      ASSERT_TRUE(core::CheckStatutoryFile(out, format, marks)) << h->Boxes().back().text;
      out.close();
      EXPECT_TRUE(fs::exists(target));
      os::SchemaValidation v;
      EXPECT_EQ(core::ValidateStatutoryFile(format, target, v), core::FileCheck::Valid);
      EXPECT_GE(v.setAside, 1000u);
      EXPECT_TRUE(h->Boxes().empty());
    }
    {
      fs::remove(target);
      os::AtomicOutputFile out(target);
      core::PersonMarks marks;
      write(out, marks, 700);
      EXPECT_FALSE(core::CheckStatutoryFile(out, format, marks));
      EXPECT_FALSE(fs::exists(target));
      ASSERT_EQ(h->Boxes().size(), 1u);
      const std::string name = target.filename().string();
      EXPECT_EQ(h->Boxes()[0].text, "Файл " + name + " не соответствует формату " + format->name +
                                        " и не будет принят!\nТН 700 Ёлкина, элемент ФИО, Имя: пустое значение\n"
                                        "Файл не сформирован, его содержимое оставлено в " + name + ".ошибка!");
      EXPECT_TRUE(fs::remove(core::FailedFileName(target)));
      h->ClearBoxes();
    }
  }
}

// More persons wrong than the check keeps errors of: one question names every one of them,
// "Да" leaves them all out at once and the file is made; and a fault shared by every person
// refuses the file as a whole, whatever their number.
TEST_F(StatutoryCheck, PersonsWrongPastTheKeptErrorsAreAskedAboutOnce) {
  const core::StatutoryFormat* td = core::FindStatutoryFormat(StatutoryFormatId::SzvTd, 2021);
  const fs::path target = dir.path() / "td.xml";
  const int persons = 600, wrongFrom = 101;  // persons 101..600 without a first name
  int writes = 0;
  auto writer = [&](os::AtomicOutputFile& out, bool everyoneWrong) {
    return [&, everyoneWrong](const std::set<double>& skip, core::PersonMarks& marks) {
      ++writes;
      auto line = [&](const std::string& l) { out << l << "\r\n"; };
      line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
      line("<ЭДПФР xmlns:АФ5=\"http://пф.рф/АФ/2018-12-07\" xmlns:УТ2=\"http://пф.рф/УТ/2017-08-21\" "
           "xmlns=\"http://пф.рф/СЗВ-ТД/2020-09-26\">");
      line("<СЗВ-ТД>\r\n<Работодатель>\r\n<УТ2:РегНомер>087-001-012345</УТ2:РегНомер>");
      line("<НаименованиеОрганизации>ООО</НаименованиеОрганизации>\r\n<УТ2:ИНН>7701234567</УТ2:ИНН>\r\n</Работодатель>");
      for (int i = 1; i <= persons; ++i) {
        const double ident = i / 100.0;
        if (skip.count(ident)) continue;
        marks.Begin(out, tx::Format("%7i", i), "ПЕТРОВ", ident);
        line("<ЗЛ>\r\n<УТ2:ФИО>\r\n<УТ2:Фамилия>ПЕТРОВ</УТ2:Фамилия>");
        line(std::string("<УТ2:Имя>") + (i >= wrongFrom ? "" : "ПЁТР") + "</УТ2:Имя>\r\n</УТ2:ФИО>");
        line("<ДатаРождения>1980-05-17</ДатаРождения>\r\n<УТ2:СНИЛС>112-233-445 95</УТ2:СНИЛС>");
        line("<ТрудоваяДеятельность>\r\n<Мероприятие>\r\n<UUID>01234567-89ab-cdef-0123-456789abcdef</UUID>");
        line(std::string("<Дата>2021-03-01</Дата>\r\n<Вид>1</Вид>\r\n<Должность>") + (everyoneWrong ? "" : "БУХГАЛТЕР") +
             "</Должность>");
        line("<Основание>\r\n<Наименование>ПРИКАЗ</Наименование>\r\n<Дата>2021-03-01</Дата>\r\n<Номер>1</Номер>");
        line("</Основание>\r\n</Мероприятие>\r\n</ТрудоваяДеятельность>\r\n</ЗЛ>");
        marks.End(out);
      }
      line("<ДатаЗаполнения>2021-03-02</ДатаЗаполнения>");
      line("<Руководитель><УТ2:ФИО><УТ2:Фамилия>ИВАНОВ</УТ2:Фамилия></УТ2:ФИО><УТ2:Должность>ДИРЕКТОР"
           "</УТ2:Должность></Руководитель>\r\n</СЗВ-ТД>");
      line("<СлужебнаяИнформация><АФ5:GUID>01234567-89AB-CDEF-0123-456789ABCDEF</АФ5:GUID>"
           "<АФ5:ДатаВремя>2021-03-02T10:00:00+03:00</АФ5:ДатаВремя></СлужебнаяИнформация>\r\n</ЭДПФР>");
    };
  };
  {
    os::AtomicOutputFile out(target);
    std::set<double> skipped;
    h->QueueReply(vcl::IDYES);
    ASSERT_TRUE(core::WriteStatutoryFileOfPersons(out, td, skipped, writer(out, false)));
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(skipped.size(), static_cast<std::size_t>(persons - wrongFrom + 1));
    ASSERT_EQ(h->Boxes().size(), 1u);
    const std::string& text = h->Boxes()[0].text;
    for (int i : {wrongFrom, 300, persons}) EXPECT_NE(text.find(tx::Format("ТН %i ПЕТРОВ", i)), std::string::npos) << i;
    EXPECT_EQ(text.find(tx::Format("ТН %i ПЕТРОВ", wrongFrom - 1)), std::string::npos);
    out.close();
  }
  {
    h->ClearBoxes();
    os::WriteFile(target, "earlier");
    os::AtomicOutputFile out(target);
    std::set<double> skipped;
    EXPECT_FALSE(core::WriteStatutoryFileOfPersons(out, td, skipped, writer(out, true)));
    ASSERT_EQ(h->Boxes().size(), 1u);
    EXPECT_EQ(h->Boxes()[0].caption, "Ошибка");
    EXPECT_NE(h->Boxes()[0].text.find("не соответствует формату СЗВ-ТД"), std::string::npos);
    EXPECT_EQ(os::ReadFile(target), "earlier");
  }
}

// A person's block refused where it stands (one block more than the file may hold, or a
// block in the wrong place) is no fault of the person's data: leaving the person out would
// only make the next one the refused one. The file is refused as a whole, nothing asked.
TEST_F(StatutoryCheck, ABlockRefusedWhereItStandsRefusesTheFileAsAWhole) {
  const core::StatutoryFormat* td = core::FindStatutoryFormat(StatutoryFormatId::SzvTd, 2021);
  // The valid file of two persons, and a third person after the closing lines of the form.
  std::string text;
  {
    os::AtomicOutputFile scratch(dir.path() / "scratch.xml");
    core::PersonMarks ignored;
    TdFile(true, ignored, scratch);
    scratch.flush();
    text = os::ReadFile(scratch.temp_path());
    scratch.discard();
  }
  const std::size_t close = text.find("</СЗВ-ТД>");
  text.insert(close, "<ЗЛ>\r\n<УТ2:ФИО>\r\n<УТ2:Фамилия>СИДОРОВ</УТ2:Фамилия>\r\n</УТ2:ФИО>\r\n</ЗЛ>\r\n");
  const fs::path target = dir.path() / "td.xml";
  os::AtomicOutputFile out(target);
  std::set<double> skipped;
  int writes = 0;
  EXPECT_FALSE(core::WriteStatutoryFileOfPersons(out, td, skipped, [&](const std::set<double>&, core::PersonMarks& marks) {
    ++writes;
    out << text;
    const char* persons[3][2] = {{"12", "ИВАНОВ"}, {"7", "ПЕТРОВ"}, {"3", "СИДОРОВ"}};
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
      at = text.find("<ЗЛ>", at);
      marks.BeginAt(at, persons[i][0], persons[i][1], (i + 1) / 100.0);
      at = text.find("</ЗЛ>", at) + 7;
      marks.EndAt(at);
    }
  }));
  EXPECT_EQ(writes, 1);
  ASSERT_EQ(h->Boxes().size(), 1u);
  EXPECT_EQ(h->Boxes()[0].caption, "Ошибка");
  EXPECT_NE(h->Boxes()[0].text.find("ТН 3 СИДОРОВ, элемент ЗЛ: элемент здесь не допускается"), std::string::npos)
      << h->Boxes()[0].text;
  EXPECT_TRUE(fs::exists(dir.path() / "td.xml.ошибка"));
}

// A schema that cannot be loaded (missing, or missing a part it imports) is said naming the
// file the user gets, never the temporary one being checked; the file is made unchecked and
// the notice of the files made says so.
TEST_F(StatutoryCheck, ASchemaThatCannotBeLoadedIsSaidAndTheFileMadeUnchecked) {
  const core::StatutoryFormat* td = core::FindStatutoryFormat(StatutoryFormatId::SzvTd, 2021);
  fs::remove(dir.path() / "schemas");
  const fs::path schemas = dir.path() / "schemas";
  fs::create_directories(schemas / "pfr");
  for (const auto& e : fs::directory_iterator(fs::path(TX_SOURCE_DIR) / "install/schemas/pfr"))
    if (e.path().filename() != "УнифТипы_2022-07-14.xsd") fs::copy_file(e.path(), schemas / "pfr" / e.path().filename());
  const fs::path target = dir.path() / "ПФР_СЗВ-ТД.XML";
  struct Case {
    const char* what;
    const char* why;
  };
  const Case cases[] = {
      {"an imported part missing",
       "в папке программы нет файла schemas/pfr/УнифТипы_2022-07-14.xsd, который импортирует схема "
       "schemas/pfr/СЗВ-ТД_2020-09-26.xsd"},
      {"the schema missing", "в папке программы нет файла схемы schemas/pfr/СЗВ-ТД_2020-09-26.xsd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "the schema missing") fs::remove(schemas / "pfr/СЗВ-ТД_2020-09-26.xsd");
    {
      core::PersonMarks marks;
      os::AtomicOutputFile out(target);
      TdFile(false, marks, out);
      EXPECT_TRUE(core::CheckStatutoryFile(out, td, marks));
      out.close();
    }
    EXPECT_TRUE(fs::exists(target));
    ASSERT_EQ(h->Boxes().size(), 1u);
    EXPECT_EQ(h->Boxes()[0].caption, "Предупреждение");
    EXPECT_EQ(h->Boxes()[0].text, std::string("Файл ПФР_СЗВ-ТД.XML не проверен по схеме формата СЗВ-ТД: ") + c.why +
                                      "!\nФайл будет сформирован без проверки. Переустановите программу, чтобы файлы "
                                      "проверялись перед отправкой!");
    EXPECT_EQ(core::MadeText("Сформирован файл", {target}),
              "Сформирован файл:\n" + core::ShownPath(target) + " (не проверен по схеме)");
    h->ClearBoxes();
  }
  // Checked again once the folder is whole: the notice no longer says it.
  fs::remove_all(schemas);
  fs::create_directory_symlink(fs::path(TX_SOURCE_DIR) / "install/schemas", schemas);
  core::PersonMarks marks;
  os::AtomicOutputFile out(target);
  TdFile(true, marks, out);
  EXPECT_TRUE(core::CheckStatutoryFile(out, td, marks));
  out.discard();
  EXPECT_TRUE(h->Boxes().empty());
  EXPECT_EQ(core::MadeText("Сформирован файл", {target}), "Сформирован файл:\n" + core::ShownPath(target));
}

}  // namespace
