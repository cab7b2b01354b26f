#include "platform/os/xml.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/text/codepage.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::WriteFileBytes;
using ::testing::HasSubstr;
using ::testing::Not;

// The head of a ФайлПФР pack file, as the Fund's programs write it.
std::string Inventory(const std::string& encoding) {
  return "<?xml version=\"1.0\" encoding=\"" + encoding +
         "\"?>\r\n"
         "<ФайлПФР>\r\n"
         "  <ИмяФайла>PFR-700-Y-2012-ORG-087-001-012345-DCK-00012-DPT-000000-DCK-00000.XML</ИмяФайла>\r\n"
         "  <!-- header -->\r\n"
         "  <ЗаголовокФайла><ВерсияФормата>07.00</ВерсияФормата></ЗаголовокФайла>\r\n"
         "  <ПачкаВходящихДокументов Окружение=\"В составе файла\" Стадия=\"До обработки\">\r\n"
         "    <ВХОДЯЩАЯ_ОПИСЬ_ПО_СТРАХОВЫМ_ВЗНОСАМ>\r\n"
         "      <НомерПачки><Основной>00012</Основной></НомерПачки>\r\n"
         "      <ТипСведений>ИСХОДНАЯ</ТипСведений>\r\n"
         "      <ДатаСоставления>05.04.2012</ДатаСоставления>\r\n"
         "      <Примечание><![CDATA[a < b & \"c\"]]> &amp; &#x41;</Примечание>\r\n"
         "    </ВХОДЯЩАЯ_ОПИСЬ_ПО_СТРАХОВЫМ_ВЗНОСАМ>\r\n"
         "  </ПачкаВходящихДокументов>\r\n"
         "</ФайлПФР>\r\n";
}

void ExpectInventory(const os::XmlDocument& doc) {
  const os::XmlElement& root = doc.Root();
  EXPECT_EQ(root.Name(), "ФайлПФР");
  ASSERT_EQ(root.Children().size(), 3u) << "comments and blanks are no children";
  EXPECT_EQ(root.Child("ИмяФайла")->Text(), "PFR-700-Y-2012-ORG-087-001-012345-DCK-00012-DPT-000000-DCK-00000.XML");
  EXPECT_EQ(root.Text(), "");

  const os::XmlElement* pack = root.ChildAt(2);
  ASSERT_NE(pack, nullptr);
  EXPECT_EQ(pack->Name(), "ПачкаВходящихДокументов");
  ASSERT_EQ(pack->Attributes().size(), 2u);
  EXPECT_EQ(pack->Attributes()[0].name, "Окружение");
  EXPECT_EQ(pack->Attributes()[1].value, "До обработки");
  EXPECT_EQ(*pack->Attribute("Окружение"), "В составе файла");
  EXPECT_EQ(pack->Attribute("Нет"), nullptr);

  const os::XmlElement* opis = pack->Child("ВХОДЯЩАЯ_ОПИСЬ_ПО_СТРАХОВЫМ_ВЗНОСАМ");
  ASSERT_NE(opis, nullptr);
  EXPECT_EQ(opis->Child("НомерПачки")->Child("Основной")->Text(), "00012");
  EXPECT_EQ(opis->Child("ДатаСоставления")->Text(), "05.04.2012");
  EXPECT_EQ(opis->Child("Примечание")->Text(), "a < b & \"c\" & A");
  EXPECT_EQ(opis->Child("ДатаСоставления")->Line(), 10);
  EXPECT_EQ(opis->Child("ВХОДЯЩАЯ_ОПИСЬ_ПО_СУММАМ_ВЫПЛАТ_И_ПО_СТРАХОВЫМ_ВЗНОСАМ"), nullptr);
  EXPECT_EQ(root.ChildAt(3), nullptr);
}

TEST(OsXml, ReadsUtf8AndWindows1251Files) {
  TempDir dir;
  WriteFileBytes(dir / "utf8.xml", Inventory("UTF-8"));
  WriteFileBytes(dir / "cp1251.xml", tx::ToCp1251(Inventory("windows-1251")));
  ExpectInventory(os::XmlDocument::LoadFile(dir / "utf8.xml"));
  ExpectInventory(os::XmlDocument::LoadFile(dir / "cp1251.xml"));
}

TEST(OsXml, NamespacePrefixesStayInNames) {
  auto doc = os::XmlDocument::Parse(
      "<ЭДПФР xmlns:АФ=\"http://example.org/af\" АФ:Версия=\"1\"><АФ:GUID>X</АФ:GUID></ЭДПФР>");
  EXPECT_EQ(doc.Root().Children()[0].Name(), "АФ:GUID");
  EXPECT_EQ(*doc.Root().Attribute("АФ:Версия"), "1");
}

TEST(OsXml, RefusesDocumentsThatDeclareEntities) {
  TempDir dir;
  WriteFileBytes(dir / "secret.txt", "TOP-SECRET-CONTENT");
  const std::string secret = "file://" + (dir / "secret.txt").string();
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"external entity (XXE)",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY xxe SYSTEM \"" + secret + "\">\n]>\n<r>&xxe;</r>"},
      {"external parameter entity",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + secret + "\"> %p;]>\n<r/>"},
      {"entity over the network",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY n SYSTEM \"http://127.0.0.1:9/x\">]>\n<r>&n;</r>"},
      {"billion laughs",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;\">]>\n<r>&c;&c;&c;</r>"},
      {"unparsed entity", "<!DOCTYPE r [<!NOTATION n SYSTEM \"x\"><!ENTITY u SYSTEM \"" + secret + "\" NDATA n>]><r/>"},
  };
  for (const Case& c : cases) {
    WriteFileBytes(dir / "in.xml", c.text);
    try {
      os::XmlDocument::LoadFile(dir / "in.xml");
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const os::Error& e) {
      EXPECT_THAT(e.what(), HasSubstr("объявлены сущности")) << c.name;
      EXPECT_THAT(e.what(), HasSubstr("in.xml")) << c.name;
      EXPECT_THAT(e.what(), Not(HasSubstr("TOP-SECRET"))) << c.name;
    }
  }
}

TEST(OsXml, NeverLoadsAnExternalDtd) {
  TempDir dir;
  WriteFileBytes(dir / "evil.dtd", "<!ENTITY xxe SYSTEM \"file://" + (dir / "secret.txt").string() + "\">");
  WriteFileBytes(dir / "secret.txt", "TOP-SECRET-CONTENT");
  WriteFileBytes(dir / "in.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"evil.dtd\">\n<r>a&xxe;b</r>");
  auto doc = os::XmlDocument::LoadFile(dir / "in.xml");
  EXPECT_EQ(doc.Root().Text(), "ab");
}

TEST(OsXml, MalformedFilesNameFileAndLine) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    const char* line;
  } cases[] = {
      {"unclosed", "<?xml version=\"1.0\"?>\n<a>\n<b>\n</a>\n", "строка 4"},
      {"not XML", "PFR packet text 4.0\n", "строка 1"},
      {"empty", "", "строка 1"},
      {"unknown encoding", "<?xml version=\"1.0\" encoding=\"no-such-code\"?><a/>", "строка 1"},
      {"bad UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\xC8\xE2\xE0\xED</a>", "строка 2"},
  };
  for (const Case& c : cases) {
    WriteFileBytes(dir / "bad.xml", c.bytes);
    try {
      os::XmlDocument::LoadFile(dir / "bad.xml");
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const os::Error& e) {
      EXPECT_THAT(e.what(), HasSubstr((dir / "bad.xml").string() + ", " + c.line)) << c.name << ": " << e.what();
    }
  }
  EXPECT_THROW(os::XmlDocument::LoadFile(dir / "missing.xml"), os::Error);
}

TEST(OsXml, FilesAboveTheLimitAreRefusedUnread) {
  TempDir dir;
  WriteFileBytes(dir / "big.xml", "<a>" + std::string(2000, 'x') + "</a>");
  EXPECT_THROW(os::XmlDocument::LoadFile(dir / "big.xml", 1000), os::Error);
  EXPECT_EQ(os::XmlDocument::LoadFile(dir / "big.xml", 5000).Root().Text().size(), 2000u);
}

}  // namespace
