// A name as employers' tables hold it (ё, an apostrophe, "&", angle brackets, quotes, and a
// control character a pasted text brought along) is written alike by every writer: escaped,
// the control character as a blank, so that the file is well-formed also where no schema
// checks it afterwards (the 6-НДФЛ appendix of 2022) and valid where one does (2-НДФЛ 2020).
#include "platform/os/xml.h"
#include "support/xsd.h"
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
using testsupport::Row;
namespace fs = std::filesystem;

class TaxXmlValues : public TaxFixture {
 protected:
  void Open(int year) {
    WriteCard();
    InstallTemplates();
    Row person = Account("Ёлкина\x01О'Нил", "      1", 0.01,
                         {{"PRIZ", true}, {"REZ", true}, {"IMA", std::string("Анна & <Мария>")},
                          {"OTCH", std::string("\"Юг\"\tX")}, {"DAT_BORN", D(1980, 5, 17)}, {"GRAGD", 643.0},
                          {"TYPE_DOC", std::string("21")}, {"SERIA", std::string("45 01")},
                          {"NOMER", std::string("123456")}, {"TP_NDFL", 1.0}, {"SEX", true},
                          {"OKATO", std::string("45286575")}, {"STR_NOM", Snils(1)}});
    WriteTable(YearFolder(year), "sps_ls.dbf", {person});
    WriteTable(YearFolder(year), "NAL_SUM.DBF", {Income(0.01, 0, 3, "2000", 1000)});
    WriteTable(YearFolder(year), "SPS_VCH.DBF", {});
    WriteTable(YearFolder(year), "doc_vch.DBF", {});
    StartYear(year);
    fs::create_directories(Dir() / "out");
  }
  void Run(int year, const char* menu) {
    H().QueueDialog("PeriodOtchNdfl",
                    vcl::DialogAnswer::Ok({{"DirectoryEdit1.Text", (Dir() / "out").string()}, {"CSpinEdit1.Value", "1"},
                                           {"DateEdit1.Text", "20.01." + std::to_string(year + 1)},
                                           {"CheckBox2.Checked", "False"}, {"CheckBox3.Checked", "True"}}));
    MainWindow->MainMenu1->FindItem(menu)->UserClick();
  }
};

TEST_F(TaxXmlValues, NamesAreEscapedAlikeWithAndWithoutASchema) {
  struct Case {
    int year;
    const char* menu;
    const char* schema;  // nullptr: no schema checks the file
  };
  const Case cases[] = {{2022, "Отчеты/НДФЛ/Сброс в файл/Приложение 1 НДФЛ6", nullptr},
                        {2020, "Отчеты/НДФЛ/Сброс в файл/Подготовка файла", "fns/NO_NDFL2_1_399_00_05_06_01.xsd"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    Open(c.year);
    Run(c.year, c.menu);
    const auto files = c.schema ? FilesMatching(Dir() / "out", "NO_NDFL2_.*\\.XML") : FilesMatching(Dir() / "exp_ndfl", ".*");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{FileNotice(files)});
    const std::string text = ReadCp1251(files[0]);
    EXPECT_NE(text.find("Фамилия=\"Ёлкина О'Нил\""), std::string::npos) << text;
    EXPECT_NE(text.find("Имя=\"Анна &amp; &lt;Мария&gt;\""), std::string::npos) << text;
    // The tab is a blank, as in the Fund's files and on paper.
    EXPECT_NE(text.find("Отчество=\"&quot;Юг&quot; X\""), std::string::npos) << text;
    // Well-formed: a parser reads the name back (the fragment inside a root of its own).
    std::string doc = os::ReadFile(files[0]);
    if (!c.schema) doc = "<?xml version=\"1.0\" encoding=\"windows-1251\"?><r>" + doc + "</r>";
    EXPECT_NO_THROW(os::XmlDocument::Parse(doc, files[0].string())) << text;
    if (c.schema) {
      auto v = testsupport::ValidateAgainstSchema(files[0], c.schema);
      EXPECT_TRUE(v.valid) << v.errors;
    }
    CloseProgram();
    fs::remove_all(Dir() / "out");
  }
}

}  // namespace
