// Validation against the published schemas as the installation lays them out: every main
// schema of both folders compiles through the Cyrillic imports, errors carry line, element
// and kind, and fragments are checked against one element of a schema.
#include "platform/os/xml_schema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/strings.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSchemas = fs::path(TX_SOURCE_DIR) / "install/schemas";

TEST(XmlSchema, EveryMainSchemaOfTheInstallationCompiles) {
  // The type files are compiled through the main schemas that import them.
  for (const char* f : {"pfr/СЗВ-М_2017-01-01.xsd", "pfr/СЗВ-СТАЖ_2020-08-10.xsd", "pfr/СЗВ-КОРР_2020-08-10.xsd",
                        "pfr/ОДВ-1_2017-12-25.xsd", "pfr/СЗВ-ТД_2020-09-26.xsd", "pfr/ЕФС-1_2024-01-01.xsd"}) {
    SCOPED_TRACE(f);
    EXPECT_NO_THROW(os::XmlSchema::Load(kSchemas / f));
  }
  int fns = 0;
  for (const auto& e : fs::directory_iterator(kSchemas / "fns")) {
    if (e.path().extension() != ".xsd") continue;
    SCOPED_TRACE(e.path().filename().string());
    EXPECT_NO_THROW(os::XmlSchema::Load(e.path()));
    ++fns;
  }
  EXPECT_EQ(fns, 12);
}

// The program folder's schemas are the one copy the program and the tests read; each
// folder's README records the SHA-256 of every file as published. Every file is listed
// there and none differs from it.
TEST(XmlSchema, TheInstalledSchemasAreThePublishedOnes) {
  for (const char* folder : {"pfr", "fns"}) {
    SCOPED_TRACE(folder);
    const std::string readme = os::ReadFile(kSchemas / folder / "README.md");
    const std::size_t at = readme.find("## Checksums");
    ASSERT_NE(at, std::string::npos);
    const std::size_t open = readme.find("```\n", at), close = readme.find("\n```", open + 4);
    ASSERT_NE(close, std::string::npos);
    std::map<std::string, std::string> recorded;  // file name -> SHA-256
    for (const std::string& line : tx::Split(readme.substr(open + 4, close - open - 4), '\n'))
      if (line.size() > 66) recorded[line.substr(66)] = line.substr(0, 64);
    const auto r = testsupport::RunCommand("cd '" + (kSchemas / folder).string() + "' && sha256sum *.xsd");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::map<std::string, std::string> now;
    for (const std::string& line : tx::Split(r.output, '\n'))
      if (line.size() > 66) now[line.substr(66)] = line.substr(0, 64);
    EXPECT_EQ(now, recorded);
    EXPECT_GE(now.size(), 12u);
  }
}

TEST(XmlSchema, ImportsAreResolvedWithoutTouchingTheFolderAndInAFolderWithACyrillicPath) {
  testsupport::TempDir tmp;
  const fs::path folder = tmp.path() / "Программа ПФ" / "schemas";
  fs::create_directories(folder);
  for (const auto& e : fs::directory_iterator(kSchemas / "pfr")) fs::copy_file(e.path(), folder / e.path().filename());
  auto schema = os::XmlSchema::Load(folder / "СЗВ-ТД_2020-09-26.xsd");
  // Nothing written beside the schemas.
  int files = 0;
  for (const auto& e : fs::directory_iterator(folder)) files += e.is_regular_file();
  EXPECT_EQ(files, static_cast<int>(std::distance(fs::directory_iterator(kSchemas / "pfr"), fs::directory_iterator())));
  // A type of an imported file (УТ2 СНИЛС pattern) is in force.
  const std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<ЭДПФР xmlns=\"http://пф.рф/СЗВ-ТД/2020-09-26\" xmlns:УТ2=\"http://пф.рф/УТ/2017-08-21\">\n"
      "<СЗВ-ТД>\n<Работодатель>\n<УТ2:РегНомер>087-001-01234</УТ2:РегНомер>\n</Работодатель>\n</СЗВ-ТД>\n</ЭДПФР>\n";
  os::SchemaValidation v = schema->ValidateBytes(doc);
  ASSERT_FALSE(v.Valid());
  EXPECT_EQ(v.errors[0].line, 5);
  EXPECT_EQ(v.errors[0].element, "УТ2:РегНомер");
  EXPECT_EQ(v.errors[0].kind, os::SchemaErrorKind::Pattern);
  EXPECT_EQ(v.errors[0].value, "087-001-01234");
  EXPECT_EQ(v.errors[0].path, "ЭДПФР/СЗВ-ТД/Работодатель/УТ2:РегНомер");
}

TEST(XmlSchema, EmptyRequiredTextMissingElementAndUnexpectedElement) {
  auto schema = os::XmlSchema::Load(kSchemas / "pfr/СЗВ-ТД_2020-09-26.xsd");
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<ЭДПФР xmlns=\"http://пф.рф/СЗВ-ТД/2020-09-26\" xmlns:УТ2=\"http://пф.рф/УТ/2017-08-21\">\n";
  // An empty first name: one error (the facet), not two.
  os::SchemaValidation v = schema->ValidateBytes(
      head + "<СЗВ-ТД>\n<Работодатель>\n<УТ2:РегНомер>087-001-012345</УТ2:РегНомер>\n"
             "<НаименованиеОрганизации>Я</НаименованиеОрганизации>\n<УТ2:ИНН>7701234567</УТ2:ИНН>\n</Работодатель>\n"
             "<ЗЛ>\n<УТ2:ФИО>\n<УТ2:Фамилия>ИВАНОВ</УТ2:Фамилия>\n<УТ2:Имя></УТ2:Имя>\n</УТ2:ФИО>\n</ЗЛ>\n"
             "</СЗВ-ТД>\n</ЭДПФР>\n");
  ASSERT_FALSE(v.Valid());
  EXPECT_EQ(v.errors[0].element, "УТ2:Имя");
  EXPECT_EQ(v.errors[0].line, 12);
  EXPECT_EQ(v.errors[0].kind, os::SchemaErrorKind::TooShort);
  EXPECT_EQ(v.errors[0].value, "");
  ASSERT_GE(v.errors.size(), 2u);
  EXPECT_NE(v.errors[1].element, "УТ2:Имя");
  // A missing child names what was expected.
  v = schema->ValidateBytes(head + "<СЗВ-ТД>\n</СЗВ-ТД>\n</ЭДПФР>\n");
  ASSERT_FALSE(v.Valid());
  EXPECT_EQ(v.errors[0].kind, os::SchemaErrorKind::Missing);
  EXPECT_EQ(v.errors[0].expected, "Работодатель");
  EXPECT_EQ(v.errors[0].line, 3);
  // An element the schema does not have here.
  v = schema->ValidateBytes(head + "<СЗВ-ТД>\n<Лишний/>\n</СЗВ-ТД>\n</ЭДПФР>\n");
  ASSERT_FALSE(v.Valid());
  EXPECT_EQ(v.errors[0].kind, os::SchemaErrorKind::Unexpected);
  EXPECT_EQ(v.errors[0].element, "Лишний");
  // Not XML at all.
  v = schema->ValidateBytes(head + "<СЗВ-ТД>\n", "broken.xml");
  ASSERT_FALSE(v.Valid());
  EXPECT_EQ(v.errors[0].kind, os::SchemaErrorKind::NotWellFormed);
  EXPECT_NE(v.errors[0].message.find("broken.xml"), std::string::npos);
}

TEST(XmlSchema, AMissingSchemaOrElementThrows) {
  EXPECT_THROW(os::XmlSchema::Load(kSchemas / "pfr/нет.xsd"), os::Error);
  EXPECT_THROW(os::XmlSchema::LoadElement(kSchemas / "fns/NO_NDFL6.2_1_231_00_05_05_02.xsd", "НетТакого"), os::Error);
}

TEST(XmlSchema, FragmentsOfCertificatesAreCheckedAgainstTheirElement) {
  auto schema = os::XmlSchema::LoadElement(kSchemas / "fns/NO_RASCHSV_1_162_00_05_08_02.xsd", "ПерсСвСтрахЛиц");
  const std::string good =
      "<ПерсСвСтрахЛиц>\r\n"
      "<ДанФЛПолуч ИННФЛ=\"771234567890\" СНИЛС=\"112-233-445 95\" ДатаРожд=\"17.05.1980\" Гражд=\"643\" "
      "Пол=\"1\" КодВидДок=\"21\" СерНомДок=\"45 01 123456\">\r\n"
      "<ФИО Фамилия=\"О'Нил\" Имя=\"Анна\"/>\r\n</ДанФЛПолуч>\r\n</ПерсСвСтрахЛиц>\r\n";
  const std::string bad =
      "<ПерсСвСтрахЛиц>\r\n"
      "<ДанФЛПолуч ИННФЛ=\"7712345\" СНИЛС=\"112-233-445 95\" ДатаРожд=\"17.05.1980\" Гражд=\"643\" "
      "Пол=\"1\" КодВидДок=\"21\" СерНомДок=\"45 01 123456\">\r\n"
      "<ФИО Фамилия=\"Петров\" Имя=\"\"/>\r\n</ДанФЛПолуч>\r\n</ПерсСвСтрахЛиц>\r\n";
  os::SchemaValidation v = schema->ValidateFragment(tx::ToCp1251(good + good), "windows-1251");
  EXPECT_TRUE(v.Valid()) << (v.errors.empty() ? "" : v.errors[0].message);
  v = schema->ValidateFragment(tx::ToCp1251(good + bad), "windows-1251");
  ASSERT_EQ(v.total, 2u);
  EXPECT_EQ(v.errors[0].line, 7);
  EXPECT_EQ(v.errors[0].element, "ДанФЛПолуч");
  EXPECT_EQ(v.errors[0].attribute, "ИННФЛ");
  EXPECT_EQ(v.errors[0].value, "7712345");
  EXPECT_EQ(v.errors[0].path, "ПерсСвСтрахЛиц/ДанФЛПолуч");
  EXPECT_EQ(v.errors[1].line, 8);
  EXPECT_EQ(v.errors[1].attribute, "Имя");
  EXPECT_EQ(v.errors[1].kind, os::SchemaErrorKind::TooShort);
  // Only the element of the schema may stand in the fragment; an empty fragment is valid.
  v = schema->ValidateFragment(tx::ToCp1251("<Файл/>\r\n"), "windows-1251");
  ASSERT_FALSE(v.Valid());
  EXPECT_EQ(v.errors[0].kind, os::SchemaErrorKind::Unexpected);
  EXPECT_TRUE(schema->ValidateFragment("", "windows-1251").Valid());
  v = schema->ValidateFragment(tx::ToCp1251(good + "лишний текст &amp; <!-- -->\r\n" + good), "windows-1251");
  ASSERT_EQ(v.total, 1u);
  EXPECT_EQ(v.errors[0].kind, os::SchemaErrorKind::Unexpected);
  EXPECT_EQ(v.errors[0].value, "лишний текст &");
  // The 6-НДФЛ certificate element of its calculation's schema compiles as well.
  EXPECT_NO_THROW(os::XmlSchema::LoadElement(kSchemas / "fns/NO_NDFL6.2_1_231_00_05_05_02.xsd", "СправДох"));
}

// Errors the caller sets aside are neither kept nor counted, however many there are: a file
// of a thousand of them and nothing else is valid, whether checked whole, in one pass or in
// pieces at once, and a real error among them is the first one told. The filter sees the
// error's kind, element and attribute.
TEST(XmlSchema, ErrorsSetAsideAreNeitherKeptNorCountedWhateverTheirNumber) {
  auto schema = os::XmlSchema::LoadElement(kSchemas / "fns/NO_RASCHSV_1_162_00_05_08_02.xsd", "ПерсСвСтрахЛиц");
  auto person = [](const std::string& category, const std::string& name) {
    return "<ПерсСвСтрахЛиц>\r\n<ДанФЛПолуч СНИЛС=\"112-233-445 95\" ДатаРожд=\"17.05.1980\" Гражд=\"643\" Пол=\"1\" "
           "КодВидДок=\"21\" СерНомДок=\"45 01 123456\">\r\n<ФИО Фамилия=\"Ёлкина\" Имя=\"" +
           name + "\"/>\r\n</ДанФЛПолуч>\r\n<СвВыплСВОПС>\r\n<СвВыпл>\r\n<СвВыплМК Месяц=\"1\" КодКатЛиц=\"" + category +
           "\" СумВыпл=\"100.00\" ВыплОПС=\"100.00\" НачислСВ=\"22.00\"/>\r\n</СвВыпл>\r\n</СвВыплСВОПС>\r\n"
           "</ПерсСвСтрахЛиц>\r\n";
  };
  const os::SchemaErrorFilter codeLists = [](const os::SchemaError& e) {
    return e.kind == os::SchemaErrorKind::NotInList && e.attribute == "КодКатЛиц";
  };
  testsupport::TempDir dir;
  struct Case {
    const char* what;
    int persons;  // each of category МС, which the later list does not hold
  };
  for (const Case& c : {Case{"a thousand, checked in one pass", 1000}, Case{"twelve thousand, checked in pieces", 12000}}) {
    SCOPED_TRACE(c.what);
    std::string text;
    for (int i = 0; i < c.persons; ++i) text += person("МС", "Анна");
    const std::string bytes = tx::ToCp1251(text);
    const fs::path file = dir.path() / "fragment.tmp";
    os::WriteFile(file, bytes);
    // Without the filter they are the file's errors, past the cap of the list.
    os::SchemaValidation v = schema->ValidateFragmentFile(file, "windows-1251");
    EXPECT_EQ(v.total, static_cast<std::size_t>(c.persons));
    EXPECT_EQ(v.errors.size(), os::XmlSchema::kMaxErrors);
    for (const os::SchemaValidation& set :
         {schema->ValidateFragmentFile(file, "windows-1251", codeLists),
          schema->ValidateFragment(bytes, "windows-1251", "fragment", codeLists)}) {
      EXPECT_TRUE(set.Valid());
      EXPECT_TRUE(set.errors.empty());
      EXPECT_EQ(set.setAside, static_cast<std::size_t>(c.persons));
    }
    // One error of the file's own after them all is told, first.
    os::WriteFile(file, bytes + tx::ToCp1251(person("МС", "")));
    v = schema->ValidateFragmentFile(file, "windows-1251", codeLists);
    ASSERT_EQ(v.total, 1u);
    ASSERT_EQ(v.errors.size(), 1u);
    EXPECT_EQ(v.errors[0].attribute, "Имя");
    EXPECT_EQ(v.errors[0].line, c.persons * 10 + 3);
    EXPECT_EQ(v.setAside, static_cast<std::size_t>(c.persons) + 1);
  }
  // A whole document: the same through the tree check and the streaming one.
  auto td = os::XmlSchema::Load(kSchemas / "pfr/СЗВ-ТД_2020-09-26.xsd");
  const std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<ЭДПФР xmlns=\"http://пф.рф/СЗВ-ТД/2020-09-26\" xmlns:УТ2=\"http://пф.рф/УТ/2017-08-21\">\n"
      "<СЗВ-ТД>\n<Работодатель>\n<УТ2:РегНомер>087-001-01234</УТ2:РегНомер>\n</Работодатель>\n</СЗВ-ТД>\n</ЭДПФР>\n";
  const os::SchemaValidation all = td->ValidateBytes(doc, "doc", [](const os::SchemaError&) { return true; });
  EXPECT_TRUE(all.Valid());
  EXPECT_GE(all.setAside, 2u);
  const os::SchemaValidation some = td->ValidateBytes(doc, "doc", [](const os::SchemaError& e) {
    return e.element == "УТ2:РегНомер";
  });
  EXPECT_EQ(some.setAside, 1u);
  ASSERT_FALSE(some.Valid());
  EXPECT_NE(some.errors[0].element, "УТ2:РегНомер");
}

// A schema whose imported part is missing is refused naming the part, also a part imported
// through another one, and the parts of every schema are listed once.
TEST(XmlSchema, AMissingImportedPartIsNamed) {
  testsupport::TempDir tmp;
  const fs::path folder = tmp.path() / "schemas";
  fs::create_directories(folder);
  for (const auto& e : fs::directory_iterator(kSchemas / "pfr")) fs::copy_file(e.path(), folder / e.path().filename());
  const std::vector<fs::path> parts = os::SchemaParts(folder / "СЗВ-ТД_2020-09-26.xsd");
  for (const char* part : {"УнифТипы_2017-08-21.xsd", "ТипыЭТК_2020-09-26.xsd", "ТипыАФ_2018-12-07.xsd",
                           "xmldsig_core_schema.xsd", "УнифТипы_2022-07-14.xsd"})
    EXPECT_EQ(std::count(parts.begin(), parts.end(), folder / part), 1) << part;
  EXPECT_EQ(parts.size(), 5u);
  // УнифТипы_2022-07-14 is imported by УнифТипы_2017-08-21 only.
  fs::remove(folder / "УнифТипы_2022-07-14.xsd");
  try {
    os::XmlSchema::Load(folder / "СЗВ-ТД_2020-09-26.xsd");
    ADD_FAILURE() << "loaded without a part";
  } catch (const os::MissingSchemaPart& e) {
    EXPECT_EQ(e.Part(), folder / "УнифТипы_2022-07-14.xsd");
    EXPECT_NE(std::string(e.what()).find("УнифТипы_2022-07-14.xsd"), std::string::npos);
  }
  EXPECT_THROW(os::XmlSchema::LoadElement(folder / "ЕФС-1_2024-01-01.xsd", "ЗЛ"), os::MissingSchemaPart);
  // A schema of no imports loads as before.
  EXPECT_NO_THROW(os::XmlSchema::Load(folder / "УнифТипы_2014-01-01.xsd"));
}

// A large fragment file is checked in pieces at once, or piece by piece while it is
// written; what it says must be what one pass over the same bytes says: every error, its
// line, element, value and order, the count past the kept ones, and a break of the XML late
// in the file.
TEST(XmlSchema, ALargeFragmentFileSaysWhatOnePassSays) {
  auto schema = os::XmlSchema::LoadElement(kSchemas / "fns/NO_RASCHSV_1_162_00_05_08_02.xsd", "ПерсСвСтрахЛиц");
  auto person = [](const std::string& inn, const std::string& surname, const std::string& name) {
    return "<ПерсСвСтрахЛиц>\r\n<ДанФЛПолуч ИННФЛ=\"" + inn +
           "\" СНИЛС=\"112-233-445 95\" ДатаРожд=\"17.05.1980\" Гражд=\"643\" Пол=\"1\" КодВидДок=\"21\" "
           "СерНомДок=\"45 01 123456\">\r\n<ФИО Фамилия=\"" +
           surname + "\" Имя=\"" + name + "\"/>\r\n</ДанФЛПолуч>\r\n</ПерсСвСтрахЛиц>\r\n";
  };
  const std::string good = person("771234567890", "Ёлкина-Щукина", "Анна");
  testsupport::TempDir dir;
  struct Case {
    const char* what;
    int persons;
    std::vector<int> bad;  // persons written wrong
    std::string extra;     // something odd put after person 9000
    std::string end;       // the last bytes
  };
  std::vector<int> many;
  for (int i = 0; i < 18000; i += 50) many.push_back(i);
  const std::vector<Case> cases = {
      {"valid, with comments, CDATA-like text and quoted markup", 18000, {}, "<!-- a > b </ПерсСвСтрахЛиц> -->\r\n", ""},
      {"errors at both ends and around the cuts", 18000, {0, 4499, 4500, 4501, 8999, 9000, 13500, 17999}, "", ""},
      {"more errors than are kept", 18000, many, "", ""},
      {"text between persons", 18000, {}, "лишний текст\r\n", ""},
      {"a quote holding markup", 18000, {}, person("7712345", "A/>B<", "Ян"), ""},
      {"broken at the end", 18000, {5}, "", "<ПерсСвСтрахЛиц>\r\n<ДанФЛПолуч"},
      {"an element closed twice", 18000, {}, "</ПерсСвСтрахЛиц>\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The blocks as a writer writes them: a person (with what follows it) at a time.
    std::vector<std::string> blocks;
    std::size_t next = 0;
    for (int i = 0; i < c.persons; ++i) {
      const bool bad = next < c.bad.size() && c.bad[next] == i;
      if (bad) ++next;
      blocks.push_back(tx::ToCp1251(bad ? person(i % 2 ? "77" : "771234567890", "Петров", i % 2 ? "Иван" : "") : good));
      if (i == 9000) blocks.back() += tx::ToCp1251(c.extra);
    }
    blocks.back() += tx::ToCp1251(c.end);
    std::string bytes;
    for (const std::string& b : blocks) bytes += b;
    ASSERT_GT(bytes.size(), std::size_t{4} << 20);
    const fs::path file = dir.path() / "fragment.tmp";
    os::WriteFile(file, bytes);
    const os::SchemaValidation one = schema->ValidateFragment(bytes, "windows-1251");
    const os::SchemaValidation pieces = schema->ValidateFragmentFile(file, "windows-1251");
    // Written block by block, the check told where each block ends now and then.
    const fs::path written = dir.path() / "written.tmp";
    std::ofstream out(written, std::ios::binary);
    std::unique_ptr<os::FragmentCheck> check = schema->CheckFragmentAsWritten(written, "windows-1251");
    std::uint64_t at = 0, told = 0;
    for (const std::string& b : blocks) {
      out << b;
      at += b.size();
      if (!check->WantsPiece(at)) continue;
      out.flush();
      check->Written(at);
      ++told;
    }
    out.flush();
    EXPECT_GT(told, 4u);
    const os::SchemaValidation whileWritten = check->Finish(at);
    for (const os::SchemaValidation* v : {&pieces, &whileWritten}) {
      SCOPED_TRACE(v == &pieces ? "in pieces at once" : "while written");
      EXPECT_EQ(v->total, one.total);
      ASSERT_EQ(v->errors.size(), one.errors.size());
      ASSERT_EQ(v->places.size(), one.places.size());
      for (std::size_t i = 0; i < one.places.size(); ++i) EXPECT_EQ(v->places[i].line, one.places[i].line) << i;
      for (std::size_t i = 0; i < one.errors.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v->errors[i].line, one.errors[i].line);
        EXPECT_EQ(v->errors[i].element, one.errors[i].element);
        EXPECT_EQ(v->errors[i].attribute, one.errors[i].attribute);
        EXPECT_EQ(v->errors[i].value, one.errors[i].value);
        EXPECT_EQ(v->errors[i].path, one.errors[i].path);
        EXPECT_EQ(v->errors[i].kind, one.errors[i].kind);
      }
    }
    const bool clean = c.bad.empty() && c.end.empty() && c.extra.rfind("<!--", 0) == 0;
    EXPECT_EQ(one.Valid(), clean);
  }
}

}  // namespace
