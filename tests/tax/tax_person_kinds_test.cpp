// The staff an employer has that the tax office's files treat each in their own way, run
// through 2-НДФЛ, the 6-НДФЛ appendix, РСВ section 3 and ПСВ: foreign employees (Latin
// letters, a citizenship code, no insurance number, no INN), an insurance number typed as
// eleven digits and a mistyped one, two persons of one name, a person hired and dismissed
// within one month, one born on 29 February. Each file is either valid with the person in it
// or names the person and the reason before anything is made; "Да" makes it without them.
#include <algorithm>
#include <map>

#include "core/statutory_check.h"
#include "platform/os/xml_schema.h"
#include "support/xsd.h"
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
using testsupport::Row;
namespace fs = std::filesystem;

struct Kind {
  const char* what;
  std::string tn, fam, ima;
  Row account;  // over the defaults of Accounts()
};

// TN 1 .. 10; the Idents are TN / 100.
const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"ordinary", "1", "Семёнова", "Алёна", {}},
      {"foreign with a number", "2", "Smith", "John", {{"GRAGD", 826.0}, {"TYPE_DOC", std::string("10")}}},
      {"foreign without a number", "3", "Brown", "Ann", {{"GRAGD", 826.0}, {"STR_NOM", std::string("")}}},
      {"eleven digits", "4", "Цой", "Виктор", {{"STR_NOM", std::string("11223344595")}}},
      {"mistyped number", "5", "Опечаткин", "Иван", {{"STR_NOM", std::string("112-233-445 96")}}},
      {"namesake", "6", "Иванов", "Иван", {}},
      {"namesake", "7", "Иванов", "Иван", {}},
      {"hired and dismissed in one month", "8", "Временный", "Пётр", {}},
      {"born 29 February", "9", "Високосный", "Олег", {{"DAT_BORN", tx::Date::FromYmd(1984, 2, 29).value()}}},
      // Its control number fits, but no such number is issued.
      {"all-zero number", "10", "Нулёв", "Иван",
       {{"STR_NOM", std::string("000-000-000 00")}, {"NOMER", std::string("123406")}}},
  };
  return kinds;
}

class TaxPersonKinds : public TaxFixture {
 protected:
  void Open(int year) {
    WriteCard();
    InstallTemplates();
    std::vector<Row> accounts, income, bs;
    for (const Kind& k : Kinds()) {
      const double ident = std::stoi(k.tn) / 100.0;
      Row r = Account(k.fam, "      " + k.tn, ident,
                      {{"PRIZ", true}, {"REZ", true}, {"IMA", k.ima}, {"OKATO", std::string("45286575")},
                       {"DAT_BORN", D(1980, 5, 17)}, {"GRAGD", 643.0}, {"TYPE_DOC", std::string("21")},
                       {"SERIA", std::string("45 01")}, {"NOMER", std::string("1234" + k.tn + "6")},
                       {"TP_NDFL", 1.0}, {"SEX", true}, {"STR_NOM", Snils(std::stoi(k.tn))}});
      for (const auto& [f, v] : k.account) r[f] = v;
      if (k.tn == "8") {
        r["DATE_POST"] = D(year, 3, 2);
        r["DATE_UVOL"] = D(year, 3, 27);
      }
      accounts.push_back(r);
      income.push_back(Income(ident, 0, 3, "2000", 1000 * std::stoi(k.tn)));
      bs.push_back({{"IDENT", ident}, {"TP3", std::string("НР")}, {"NS3", 1000.0}, {"SUM3", 1000.0}});
    }
    WriteTable(YearFolder(year), "sps_ls.dbf", accounts);
    WriteTable(YearFolder(year), "NAL_SUM.DBF", income);
    WriteTable(YearFolder(year), "SPS_VCH.DBF", {});
    WriteTable(YearFolder(year), "doc_vch.DBF", {});
    WriteTable(YearFolder(year), "bs2017.dbf", bs);
    WriteTable(YearFolder(year), "pn2012.dbf", {});
    WriteTable(YearFolder(year), "lg2014.dbf", {});
    WriteTable(YearFolder(year), "lg2017.dbf", {});
    WriteTable(YearFolder(year), "ml2020.dbf", {});
    StartYear(year);
    fs::create_directories(Dir() / "out");
  }
  // The first box of the run: the data problems, listing exactly these lines; after it only
  // the notices of the file made and of the year's archive.
  void ExpectListed(const std::string& format, const std::vector<std::string>& lines) {
    ASSERT_FALSE(H().Boxes().empty());
    for (std::size_t i = 1; i < H().Boxes().size(); ++i) {
      const std::string& t = H().Boxes()[i].text;
      EXPECT_TRUE(t.rfind("Сформирован", 0) == 0 || t.rfind("Архив данных года сохранен:\n", 0) == 0) << t;
    }
    std::string text = "В данных есть ошибки, с ними файл " + format + " не будет принят!\n";
    for (const std::string& l : lines) text += l + "\n";
    text += "Да - сформировать файл без этих лиц, Нет - отказаться от формирования файла!";
    EXPECT_EQ(H().Boxes()[0].text, text);
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  static void ExpectWritten(const std::string& text, const std::map<std::string, bool>& surnames) {
    for (const auto& [fam, in] : surnames)
      EXPECT_EQ(text.find("Фамилия=\"" + fam + "\"") != std::string::npos, in) << fam << "\n" << text;
  }
};

const char* const kMistyped = "ТН 5 Опечаткин: СНИЛС - \"112-233-445 96\" - неверное контрольное число";
const char* const kNoNumber = "ТН 3 Brown: СНИЛС - не заполнено";
const char* const kAllZero = "ТН 10 Нулёв: СНИЛС - \"000-000-000 00\" - состоит из одних нулей";

// The income files need no insurance number and take any letters in a name: every person is
// written, the two namesakes as two certificates.
TEST_F(TaxPersonKinds, IncomeFilesWriteEveryKind) {
  struct Run {
    int year;
    const char* menu;
    const char* schema;  // nullptr: no installed schema of the year
  };
  const Run runs[] = {{2019, "Отчеты/НДФЛ/Сброс в файл/Подготовка файла", "fns/NO_NDFL2_1_399_00_05_06_01.xsd"},
                      {2024, "Отчеты/НДФЛ/Сброс в файл/Приложение 1 НДФЛ6", nullptr}};
  for (const Run& r : runs) {
    SCOPED_TRACE(r.year);
    Open(r.year);
    H().QueueDialog("PeriodOtchNdfl",
                    vcl::DialogAnswer::Ok({{"DirectoryEdit1.Text", (Dir() / "out").string()}, {"CSpinEdit1.Value", "1"},
                                           {"DateEdit1.Text", "20.01." + std::to_string(r.year + 1)},
                                           {"CheckBox2.Checked", "False"}, {"CheckBox3.Checked", "True"}}));
    MainWindow->MainMenu1->FindItem(r.menu)->UserClick();
    const auto files = r.schema ? FilesMatching(Dir() / "out", "NO_NDFL2_.*\\.XML") : FilesMatching(Dir() / "exp_ndfl", ".*");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{FileNotice(files)});
    if (r.schema) {
      auto v = testsupport::ValidateAgainstSchema(files[0], r.schema);
      EXPECT_TRUE(v.valid) << v.errors;
    } else {
      os::SchemaValidation v;
      EXPECT_EQ(core::ValidateStatutoryFile(
                    core::FindStatutoryFormat(core::StatutoryFormatId::Ndfl6Appendix, r.year), files[0], v),
                core::FileCheck::Valid);
    }
    const std::string text = ReadCp1251(files[0]);
    ExpectWritten(text, {{"Smith", true}, {"Brown", true}, {"Опечаткин", true}, {"Нулёв", true}, {"Високосный", true}});
    EXPECT_EQ(Count(text, "Фамилия=\"Иванов\""), 2);
    EXPECT_NE(text.find("ДатаРожд=\"29.02.1984\""), std::string::npos);
    EXPECT_NE(text.find("Гражд=\"826\""), std::string::npos);
    CloseProgram();
    fs::remove_all(Dir() / "out");
    fs::remove_all(Dir() / "exp_ndfl");
  }
}

// ПСВ needs every person's insurance number and holds the names to its pattern: the foreign
// employee without a number, the mistyped number and the Latin name are listed; "Нет" makes
// nothing, "Да" a valid file without them, the eleven digits written with separators.
TEST_F(TaxPersonKinds, PsvListsWhomTheOfficeRefuses) {
  Open(2023);
  const std::vector<std::string> listed = {
      "ТН 2 Smith: Фамилия - знак \"S\" недопустим — допускаются русские буквы, латинские I и V, пробел, дефис, "
      "точка, апостроф, запятая, скобки, косая черта",
      "ТН 2 Smith: Имя - знак \"J\" недопустим — допускаются русские буквы, латинские I и V, пробел, дефис, "
      "точка, апостроф, запятая, скобки, косая черта",
      std::string(kNoNumber) + "\nТН 3 Brown: Фамилия - знак \"B\" недопустим — допускаются русские буквы, "
                               "латинские I и V, пробел, дефис, точка, апостроф, запятая, скобки, косая черта",
      "ТН 3 Brown: Имя - знак \"A\" недопустим — допускаются русские буквы, латинские I и V, пробел, дефис, "
      "точка, апостроф, запятая, скобки, косая черта",
      kMistyped, kAllZero};
  for (int answer : {vcl::IDNO, vcl::IDYES}) {
    H().ClearBoxes();
    H().QueueReply(answer);
    H().QueueDialog("FormSpkMonth", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "2"},
                                                           {"DateEdit1.Text", "05.04.2023"},
                                                           {"DirectoryEdit1.Text", (Dir() / "out").string()},
                                                           {"CheckBox1.Checked", "True"}}));
    MainWindow->MainMenu1->FindItem("Персонифицированные сведения о физических лицах (ПСВ)/Создать отчет")->UserClick();
    ExpectListed("ПСВ", listed);
    if (answer == vcl::IDNO) {
      EXPECT_TRUE(fs::is_empty(Dir() / "out"));  // the separate folder is not left behind
      EXPECT_FALSE(fs::exists(YearFolder(2023) / "psv"));
    }
  }
  const auto files = FilesMatching(Dir() / "out" / "psv-03-2023", ".*\\.XML");
  ASSERT_EQ(files.size(), 1u);
  auto v = testsupport::ValidateAgainstSchema(files[0], "fns/NO_PERSSVFL_1_297_00_05_01_02.xsd");
  EXPECT_TRUE(v.valid) << v.errors;
  const std::string text = ReadCp1251(files[0]);
  ExpectWritten(text, {{"Smith", false}, {"Brown", false}, {"Опечаткин", false}, {"Нулёв", false}, {"Цой", true},
                       {"Временный", true}});
  EXPECT_EQ(Count(text, "Фамилия=\"Иванов\""), 2);
  EXPECT_NE(text.find("СНИЛС=\"112-233-445 95\""), std::string::npos);
  EXPECT_EQ(Count(text, "<ПерсСвФЛ "), 6);
}

// РСВ section 3 the same way, in a year whose own names pattern is held (2023) and in one
// whose version is not published (2021): there only the insurance numbers are listed.
TEST_F(TaxPersonKinds, RsvSection3ListsWhomTheOfficeRefuses) {
  for (int year : {2023, 2021}) {
    SCOPED_TRACE(year);
    Open(year);
    std::vector<std::string> listed;
    if (year >= 2023) {
      listed = {"ТН 2 Smith: Фамилия - знак \"S\" недопустим — допускаются русские буквы, латинские I и V, пробел, "
                "дефис, точка, апостроф, запятая, скобки, косая черта",
                "ТН 2 Smith: Имя - знак \"J\" недопустим — допускаются русские буквы, латинские I и V, пробел, "
                "дефис, точка, апостроф, запятая, скобки, косая черта",
                std::string(kNoNumber) + "\nТН 3 Brown: Фамилия - знак \"B\" недопустим — допускаются русские "
                                         "буквы, латинские I и V, пробел, дефис, точка, апостроф, запятая, скобки, "
                                         "косая черта",
                "ТН 3 Brown: Имя - знак \"A\" недопустим — допускаются русские буквы, латинские I и V, пробел, "
                "дефис, точка, апостроф, запятая, скобки, косая черта",
                kMistyped, kAllZero};
    } else {
      listed = {kNoNumber, kMistyped, kAllZero};
    }
    H().QueueReply(vcl::IDYES);
    H().QueueDialog("FormSpkRsv", vcl::DialogAnswer::Ok({{"RadioGroup1.ItemIndex", "0"},
                                                         {"DateEdit1.Text", "10.04." + std::to_string(year)}}));
    H().QueueDialog("FormSpkStr", vcl::DialogAnswer::Ok({{"RxSpinEdit1.Value", "1"}}));
    MainWindow->MainMenu1->FindItem("Отчеты/Сопровождаемые сбросом в файл/Раздел 3 (ИФНС)")->UserClick();
    ExpectListed("РСВ (раздел 3)", listed);
    const auto files = FilesMatching(Dir() / "exp_rsv", ".*\\.tmp");
    ASSERT_EQ(files.size(), 1u);
    os::SchemaValidation v;
    EXPECT_EQ(core::ValidateStatutoryFile(core::FindStatutoryFormat(core::StatutoryFormatId::RsvSection3, year),
                                          files[0], v),
              core::FileCheck::Valid);
    const std::string text = ReadCp1251(files[0]);
    ExpectWritten(text, {{"Smith", year < 2023}, {"Brown", false}, {"Опечаткин", false}, {"Нулёв", false}, {"Цой", true}});
    EXPECT_EQ(Count(text, "Фамилия=\"Иванов\""), 2);
    EXPECT_NE(text.find("СНИЛС=\"112-233-445 95\""), std::string::npos);
    EXPECT_NE(text.find("ДатаРожд=\"29.02.1984\""), std::string::npos);
    CloseProgram();
    fs::remove_all(Dir() / "exp_rsv");
  }
}

}  // namespace
