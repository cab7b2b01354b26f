// A no-break space in a name (a DOS table holds it as byte FF, a document pasted into a name
// brings it and its kin) is one blank in every file and print, as a control character is:
// "ЖАН<U+00A0>ПОЛЬ" is "ЖАН ПОЛЬ" in 2-НДФЛ, the 6-НДФЛ appendix, РСВ section 3 and ПСВ
// (which no longer refuse the person for "знак с кодом 160"), on the certificate and in
// the Fund's СЗВ-М; the files keep to their schemas. A space the table's code page cannot
// hold (a thin space typed into a name) is stored as a blank, never as "?".
#include "core/statutory_check.h"
#include "platform/os/xml_schema.h"
#include "platform/report/prepared.h"
#include "platform/text/codepage.h"
#include "tax/NdflPrint.h"
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
using testsupport::Row;
namespace fs = std::filesystem;
using Sets = std::vector<std::pair<std::string, std::string>>;

const std::string kNbsp = "\u00a0";

enum class Command { Ndfl2, Ndfl6, Rsv, Psv, Szvm, Certificate };

struct Case {
  const char* name;
  Command command;
  int year;
};

class OtherSpaces : public TaxFixture, public ::testing::WithParamInterface<Case> {
 protected:
  // Three persons: the surname, the first name and the patronymic of each holds a no-break
  // space in another place (inside, and at an end, which trimming takes off).
  void Open() {
    const Case& c = GetParam();
    fs::create_directories(Dir() / "out");
    // The signer's full name with a no-break space between surname and first name.
    WriteCard({{"EXPORT", (Dir() / "out").string()}, {"OTHET", "Петрова" + kNbsp + "Анна Сергеевна"}});
    InstallTemplates();
    auto person = [&](const std::string& fam, const std::string& ima, const std::string& otch, const std::string& tn,
                      double ident, const std::string& snils) {
      return Account(fam, tn, ident,
                     {{"PRIZ", true}, {"REZ", true}, {"IMA", ima}, {"OTCH", otch}, {"DAT_BORN", D(1980, 5, 17)},
                      {"GRAGD", 643.0}, {"TYPE_DOC", std::string("21")}, {"SERIA", std::string("45 01")},
                      {"NOMER", std::string("123456")}, {"TP_NDFL", 1.0}, {"SEX", true},
                      {"OKATO", std::string("45286575")}, {"STR_NOM", snils}, {"PD_NAL1", 1300.0},
                      {"DATE_POST", D(2010, 1, 1)}});
    };
    WriteTable(YearFolder(c.year), "sps_ls.dbf",
               {person("Дюваль", "Жан" + kNbsp + "Поль", "", "      1", 0.01, "112-233-445 95"),
                person("Сен" + kNbsp + "Жюст", "Луи", "Антуан" + kNbsp, "      2", 0.02, "123-456-789 64"),
                person(kNbsp + "Ли", "Мин" + kNbsp + "Су", "", "      3", 0.03, "125-647-215 56")});
    std::vector<Row> income, bs, pn;
    for (double ident : {0.01, 0.02, 0.03}) {
      income.push_back(Income(ident, 0, 1, "2000", 10000));
      bs.push_back({{"IDENT", ident}, {"TP1", std::string("НР")}, {"NS1", 1000.0}, {"SUM1", 1000.0},
                    {"TP4", std::string("НР")}, {"NS4", 1000.0}, {"SUM4", 1000.0}, {"NS3", 1000.0}});
      pn.push_back({{"IDENT", ident}, {"NLS4", 220.0}});
    }
    WriteTable(YearFolder(c.year), "NAL_SUM.DBF", income);
    WriteTable(YearFolder(c.year), "SPS_VCH.DBF", {});
    WriteTable(YearFolder(c.year), "doc_vch.DBF", {});
    WriteTable(YearFolder(c.year), "bs2017.dbf", bs);
    WriteTable(YearFolder(c.year), "pn2012.dbf", pn);
    WriteTable(YearFolder(c.year), "lg2014.dbf", {});
    WriteTable(YearFolder(c.year), "lg2017.dbf", {});
    WriteTable(YearFolder(c.year), "ml2020.dbf", {});
    StartYear(c.year);
  }
  // The bytes of the file made (or the texts of the print), "" when nothing was made.
  std::string Run(std::vector<std::string>& printed) {
    const Case& c = GetParam();
    const Sets dialog = NdflRunAnswers(Dir() / "out", c.year, 1);
    report::SetPreviewHandler([&](const report::PreparedReport& r) {
      for (const report::Page& p : r.Pages())
        for (const report::PageItem& i : p.items) printed.push_back(i.text);
    });
    fs::path folder = Dir() / "out";
    std::string pattern = ".*\\.XML";
    switch (c.command) {
      case Command::Ndfl2:
        H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok(dialog));
        MainWindow->MainMenu1->FindItem("Отчеты/НДФЛ/Сброс в файл/Подготовка файла")->UserClick();
        break;
      case Command::Ndfl6:
        H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok(dialog));
        MainWindow->MainMenu1->FindItem("Отчеты/НДФЛ/Сброс в файл/Приложение 1 НДФЛ6")->UserClick();
        folder = Dir() / "exp_ndfl";
        pattern = ".*\\.tmp";
        break;
      case Command::Rsv:
        H().QueueDialog("FormSpkRsv", vcl::DialogAnswer::Ok({{"RadioGroup1.ItemIndex", "1"},
                                                             {"DateEdit1.Text", "10.07." + std::to_string(c.year)}}));
        H().QueueDialog("FormSpkStr", vcl::DialogAnswer::Ok({{"RxSpinEdit1.Value", "1"}}));
        MainWindow->MainMenu1->FindItem("Отчеты/Сопровождаемые сбросом в файл/Раздел 3 (ИФНС)")->UserClick();
        folder = Dir() / "exp_rsv";
        pattern = ".*\\.tmp";
        break;
      case Command::Psv:
        H().QueueDialog("FormSpkMonth",
                        vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "2"}, {"DateEdit1.Text", "05.04." + std::to_string(c.year)},
                                               {"DirectoryEdit1.Text", (Dir() / "out").string()},
                                               {"CheckBox1.Checked", "False"}}));
        MainWindow->MainMenu1->FindItem("Персонифицированные сведения о физических лицах (ПСВ)/Создать отчет")->UserClick();
        break;
      case Command::Szvm:
        H().QueueDialog("FormSpkMonth", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "2"},
                                                               {"ComboBox2.ItemIndex", "2"},
                                                               {"DirectoryEdit1.Text", (Dir() / "out").string()},
                                                               {"CheckBox1.Checked", "False"}}));
        MainWindow->N120Click();
        break;
      case Command::Certificate:
        H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok(dialog));
        tax::PrintNdflReport(*Spisok_ls, 4);
        break;
    }
    report::SetPreviewHandler(nullptr);
    if (c.command == Command::Certificate) return "print";
    const std::vector<fs::path> files = FilesMatching(folder, pattern);
    EXPECT_EQ(files.size(), 1u) << LastBox();
    if (files.size() != 1) return "";
    const core::StatutoryFormatId id = c.command == Command::Ndfl2   ? core::StatutoryFormatId::Ndfl2
                                       : c.command == Command::Ndfl6 ? core::StatutoryFormatId::Ndfl6Appendix
                                       : c.command == Command::Rsv   ? core::StatutoryFormatId::RsvSection3
                                       : c.command == Command::Psv   ? core::StatutoryFormatId::Psv
                                                                     : core::StatutoryFormatId::Szvm;
    os::SchemaValidation v;
    EXPECT_NE(core::ValidateStatutoryFile(core::FindStatutoryFormat(id, c.year), files[0], v), core::FileCheck::Invalid);
    return os::ReadFile(files[0]);
  }
  void TearDown() override {
    report::SetPreviewHandler(nullptr);
    TaxFixture::TearDown();
  }
};

TEST_P(OtherSpaces, AreBlanksInEveryFileAndPrint) {
  const Case& c = GetParam();
  Open();
  // The table holds the no-break space as the DOS code page writes it.
  EXPECT_NE(os::ReadFile(YearFolder(c.year) / "sps_ls.dbf").find('\xff'), std::string::npos);
  std::vector<std::string> printed;
  const std::string bytes = Run(printed);
  ASSERT_FALSE(bytes.empty());
  // No question about the names, no error.
  for (const auto& b : H().Boxes()) {
    EXPECT_FALSE(b.IsError()) << b.text;
    EXPECT_EQ(b.text.find("знак с кодом 160"), std::string::npos) << b.text;
    EXPECT_NE(b.caption, "Подтверждение") << b.text;
  }
  std::string text;
  if (c.command == Command::Certificate) {
    for (const std::string& t : printed) text += t + "\n";
  } else {
    text = c.command == Command::Szvm ? bytes : tx::FromCp1251(bytes);
    // Neither the cp1251 byte of the no-break space nor its UTF-8 form.
    EXPECT_EQ(bytes.find(c.command == Command::Szvm ? "\xc2\xa0" : "\xa0"), std::string::npos);
  }
  EXPECT_EQ(text.find(kNbsp), std::string::npos) << text;
  // The signer's name splits at the no-break space as at a blank.
  if (c.command == Command::Ndfl2 || c.command == Command::Psv) {
    EXPECT_NE(text.find("Фамилия=\"Петрова\" Имя=\"Анна\" Отчество=\"Сергеевна\""), std::string::npos) << text;
  }
  // The certificate prints the name in capitals.
  text = tx::Upper(text);
  for (const char* name : {"ЖАН ПОЛЬ", "СЕН ЖЮСТ", "МИН СУ"}) {
    EXPECT_NE(text.find(name), std::string::npos) << name << "\n" << text;
  }
  // Trimmed at the ends as blanks are (the certificate prints the persons of 2-НДФЛ only).
  if (c.command != Command::Certificate) {
    for (const char* untrimmed : {"АНТУАН \"", "АНТУАН <", "\" ЛИ", "> ЛИ"}) {
      EXPECT_EQ(text.find(untrimmed), std::string::npos) << untrimmed << "\n" << text;
    }
  }
}

const Case kCases[] = {
    {"Ndfl2_2019", Command::Ndfl2, 2019},         {"Ndfl6_2024", Command::Ndfl6, 2024},
    {"Rsv_2023", Command::Rsv, 2023},             {"Rsv_2024", Command::Rsv, 2024},
    {"Psv_2023", Command::Psv, 2023},             {"Psv_2024", Command::Psv, 2024},
    {"Szvm_2020", Command::Szvm, 2020},           {"Certificate_2024", Command::Certificate, 2024},
};

INSTANTIATE_TEST_SUITE_P(Commands, OtherSpaces, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A space the DOS code page cannot hold, typed or pasted into a name, is stored as a blank.
TEST_F(TaxFixture, ASpaceTheTableCannotHoldIsStoredAsABlank) {
  for (const char* sp : {"\u2007", "\u2009", "\u202f", "\u3000"}) {
    WriteTable(YearFolder(2024), "sps_ls.dbf", {Account(std::string("Сен") + sp + "Жюст", "      1", 0.01)});
    const auto rows = FileRows(YearFolder(2024), "sps_ls.dbf", {"FAM"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "Сен Жюст") << sp;
  }
}

}  // namespace
