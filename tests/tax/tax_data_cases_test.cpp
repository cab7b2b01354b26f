// The staff an ordinary employer has, run through every tax-office file the program writes,
// for the years of each format version: ё, hyphens, apostrophes, quotes, "&" and "<",
// 40-character names, a person dismissed on 31 December, an account whose income rows
// are all zero, two territory codes, a person with a surname only (which no schema takes)
// and an INN of 7 digits (left out, the person kept). Every file written is validated
// against the published schema (a fragment against its element) and its persons and
// amounts checked; the data a schema refuses is named in one message before writing, the
// INN left out in a notice after it, and a file the schema refuses after all is said and
// not left under its name.
#include <algorithm>
#include <tuple>

#include "core/statutory_check.h"
#include "platform/os/xml_schema.h"
#include "platform/report/prepared.h"
#include "support/xsd.h"
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
using testsupport::Row;
namespace fs = std::filesystem;
using Sets = std::vector<std::pair<std::string, std::string>>;

const std::string kLongSurname = "Преображенская-Константинопольская-Орлов";  // 40 characters, the field's width
const std::string kLongName = "Александра-Мария-Христофоровна-Констанца";

struct Staff {
  std::string tn, fam, ima, otch, inn, okato;
  double ident;
  std::vector<std::pair<std::string, double>> income;  // code, sum (months 1, 12, ...)
  bool writable;                                         // no data problem
};

// The persons of every run. TN 7 has a surname only, TN 8 an INN of 7 digits (written
// without it).
std::vector<Staff> StaffList() {
  return {
      {"1", "Семёнов", "Пётр", "Алексеевич", "771234567859", "45286575", 0.01, {{"2000", 10000}, {"2000", 5000}}, true},
      {"2", "Римский-Корсаков", "Николай", "", "", "46000000", 0.02, {{"2000", 7000}}, true},
      {"3", "Д'Артаньян", "Шарль", "", "", "45286575", 0.03, {{"2000", 3000.5}}, true},
      {"4", kLongSurname, kLongName, "", "", "45286575", 0.04, {{"2000", 1234}}, true},
      {"5", "Нулевой", "Олег", "Олегович", "", "45286575", 0.05, {{"2000", 0}, {"2010", 0}}, true},
      {"6", "О\"Брайен & <Ко>", "Джон", "", "", "45286575", 0.06, {{"2000", 800}}, true},
      {"7", "Ли", "", "", "", "45286575", 0.07, {{"2000", 900}}, false},
      {"8", "Петров", "Петр", "", "7701234", "45286575", 0.08, {{"2000", 600}}, true},
  };
}

std::string Escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

class TaxDataCases : public TaxFixture {
 protected:
  std::vector<Row> Accounts(int year, bool withAmpersand = true) {
    std::vector<Row> out;
    for (const Staff& s : StaffList()) {
      Row r = Account(s.fam, "      " + s.tn, s.ident,
                      {{"PRIZ", withAmpersand || s.tn != "6"}, {"REZ", true}, {"IMA", s.ima}, {"OTCH", s.otch},
                       {"INN", s.inn}, {"OKATO", s.okato}, {"DAT_BORN", D(1980, 5, 17)}, {"GRAGD", 643.0},
                       {"TYPE_DOC", std::string("21")}, {"SERIA", std::string("45 01")},
                       {"NOMER", std::string("123456")}, {"TP_NDFL", 1.0}, {"SEX", true},
                       {"STR_NOM", std::string("112-233-445 95")}});
      // Dismissed on the last day of the year.
      if (s.tn == "1") r["DATE_UVOL"] = D(year, 12, 31);
      out.push_back(r);
    }
    return out;
  }
  std::vector<Row> Income() {
    std::vector<Row> out;
    for (const Staff& s : StaffList()) {
      int month = 1;
      for (const auto& [code, sum] : s.income) {
        out.push_back(TaxFixture::Income(s.ident, 0, month, code, sum));
        month = 12;
      }
    }
    return out;
  }
  void OpenNdfl(int year) {
    WriteCard();
    InstallTemplates();
    WriteTable(YearFolder(year), "sps_ls.dbf", Accounts(year));
    WriteTable(YearFolder(year), "NAL_SUM.DBF", Income());
    WriteTable(YearFolder(year), "SPS_VCH.DBF", {});
    WriteTable(YearFolder(year), "doc_vch.DBF", {});
    WriteTable(YearFolder(year), "pdr2015.dbf",
               {{{"NM_PDR", 9.0}, {"OKATO", std::string("46000000")}, {"KPP", std::string("500101001")},
                 {"N_NAL", std::string("5001")}, {"FIO", std::string("Сидоров Петр")}, {"PR", 1.0}}});
    StartYear(year);
    fs::create_directories(Dir() / "out");
  }

  // The box asking about the data problems (the first box of the run) and its persons.
  void ExpectProblemBox(const std::string& format) {
    ASSERT_FALSE(H().Boxes().empty());
    const auto& box = H().Boxes().front();
    EXPECT_EQ(box.caption, "Подтверждение");
    EXPECT_EQ(box.text, "В данных есть ошибки, с ними файл " + format +
                            " не будет принят!\n"
                            "ТН 7 Ли: Имя - не заполнено\n"
                            "Да - сформировать файл без этих лиц, Нет - отказаться от формирования файла!");
  }
  // After "Да", the notice of the INN the file leaves out (the second box, or box `at`).
  void ExpectInnNotice(const std::string& format, std::size_t at = 1) {
    ASSERT_GT(H().Boxes().size(), at);
    const auto& box = H().Boxes()[at];
    EXPECT_EQ(box.caption, "Сообщение");
    EXPECT_EQ(box.text, "В файле " + format +
                            " не будут указаны неверные данные:\n"
                            "ТН 8 Петров: ИНН - \"7701234\" должен состоять из 12 цифр, ИНН не будет указан\n"
                            "Остальные сведения этих лиц войдут в файл.");
  }
  // Once the file holding the account of zero rows is written: that account is named, its
  // certificate would state no income (box `at`).
  void ExpectWithoutIncomeBox(const std::string& format, std::size_t at = 2) {
    ASSERT_GT(H().Boxes().size(), at);
    const auto& box = H().Boxes()[at];
    EXPECT_EQ(box.caption, "Подтверждение");
    EXPECT_EQ(box.text, "В данных есть ошибки, с ними файл " + format +
                            " не будет принят!\n"
                            "ТН 5 Нулевой: Сведения о доходах - нет дохода за год, справка без дохода не принимается\n"
                            "Да - сформировать файл без этих лиц, Нет - отказаться от формирования файла!");
  }
  // After the problem box and the INN notice only the notice naming the files made (in the
  // order written) and, when the command archives the year, the archive's notice: any other
  // box is a fault.
  // `made` is the index of the notice naming the files (2 after a problem box and the INN
  // notice).
  void ExpectNoOtherBox(const std::vector<fs::path>& files, bool archived = false, std::size_t made = 2) {
    const auto& boxes = H().Boxes();
    ASSERT_EQ(boxes.size(), made + (archived ? 2u : 1u));
    for (const fs::path& f : files)
      EXPECT_NE(boxes[made].text.find(f.lexically_normal().string()), std::string::npos) << f;
    EXPECT_EQ(boxes[made].text.rfind(files.size() == 1 ? "Сформирован файл:\n" : "Сформированы файлы:\n", 0), 0u)
        << boxes[made].text;
    EXPECT_EQ(boxes[made].caption, "Сообщение");
    if (archived) {
      EXPECT_EQ(boxes[made + 1].text.rfind("Архив данных года сохранен:\n", 0), 0u) << boxes[made + 1].text;
    }
  }

  // The surnames of the ФИО elements of a file's persons, in order (the signer's excluded).
  static std::vector<std::string> Surnames(const std::string& text, const std::string& personElement) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while ((at = text.find("<" + personElement, at)) != std::string::npos) {
      const std::size_t fio = text.find("<ФИО Фамилия=\"", at);
      if (fio == std::string::npos) break;
      const std::size_t start = fio + std::string("<ФИО Фамилия=\"").size();
      out.push_back(text.substr(start, text.find('"', start) - start));
      at = start;
    }
    return out;
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  static testsupport::XsdResult ValidateFragment(const fs::path& file, const std::string& schema,
                                                 const std::string& element) {
    auto s = os::XmlSchema::LoadElement(fs::path(TX_SOURCE_DIR) / "install/schemas" / schema, element);
    os::SchemaValidation v = s->ValidateFragmentFile(file, "windows-1251");
    testsupport::XsdResult r;
    r.valid = v.Valid();
    for (const auto& e : v.errors) r.errors += std::to_string(e.line) + " " + e.element + " " + e.message + "\n";
    return r;
  }
};

// The persons written: every writable one of `okato` in surname order (with
// `surnameAlone` also the person with a surname only, which РСВ takes from 2021; without
// `withoutIncome` not the account whose income rows are all zero, which gets no income
// certificate).
std::vector<std::string> Expected(const std::string& okato, bool withAmpersand = true, bool surnameAlone = false,
                                  bool withoutIncome = true) {
  std::vector<std::string> out;
  for (const Staff& s : StaffList())
    if ((s.writable || (surnameAlone && s.tn == "7")) && s.okato == okato && (withAmpersand || s.tn != "6") &&
        (withoutIncome || s.tn != "5"))
      out.push_back(Escaped(s.fam));
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
    return tx::ToCp1251(a) < tx::ToCp1251(b);
  });
  return out;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end(), [](const std::string& a, const std::string& b) { return tx::ToCp1251(a) < tx::ToCp1251(b); });
  return v;
}

TEST_F(TaxDataCases, Ndfl2EveryVersionWithoutThePersonsTheSchemaCannotTake) {
  ASSERT_EQ(tx::CharCount(kLongSurname), 40u);
  ASSERT_EQ(tx::CharCount(kLongName), 40u);
  const std::pair<int, const char*> years[] = {{2015, "fns/NO_NDFL2_1_399_00_05_04_02.xsd"},
                                               {2017, "fns/NO_NDFL2_1_399_00_05_05_01.xsd"},
                                               {2019, "fns/NO_NDFL2_1_399_00_05_06_01.xsd"}};
  for (const auto& [year, schema] : years) {
    SCOPED_TRACE(year);
    OpenNdfl(year);
    const Sets dialog{{"DirectoryEdit1.Text", (Dir() / "out").string()}, {"CSpinEdit1.Value", "1"},
                      {"DateEdit1.Text", "20.01." + std::to_string(year + 1)}, {"CheckBox2.Checked", "False"}};
    // "Нет": nothing is written.
    H().QueueReply(vcl::IDNO);
    H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok(dialog));
    MainWindow->MainMenu1->FindItem("Отчеты/НДФЛ/Сброс в файл/Подготовка файла")->UserClick();
    ExpectProblemBox("2-НДФЛ");
    EXPECT_TRUE(FilesMatching(Dir() / "out", ".*").empty());
    H().ClearBoxes();

    // The registers as printed with the files.
    std::vector<std::string> registers;
    report::SetPreviewHandler([&](const report::PreparedReport& r) {
      std::string text;
      for (const auto& page : r.Pages())
        for (const auto& item : page.items) text += item.text + "\n";
      registers.push_back(text);
    });
    H().QueueReply(vcl::IDYES);
    H().QueueReply(vcl::IDYES);  // the account of zero rows, named once its file is written
    H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok(dialog));
    MainWindow->MainMenu1->FindItem("Отчеты/НДФЛ/Сброс в файл/Подготовка файла")->UserClick();
    report::SetPreviewHandler(nullptr);
    ExpectProblemBox("2-НДФЛ");
    ExpectInnNotice("2-НДФЛ");
    ExpectWithoutIncomeBox("2-НДФЛ");
    // Each register heads with its file's codes and totals the income its file lists.
    ASSERT_EQ(registers.size(), 2u);
    const std::string both = registers[0] + registers[1];
    EXPECT_NE(both.find("ОКТМО 45286575, КПП 770101001, код налогового органа 7701"), std::string::npos) << both;
    EXPECT_NE(both.find("ОКТМО 46000000, КПП 500101001, код налогового органа 5001"), std::string::npos) << both;
    EXPECT_NE(both.find("20634.50"), std::string::npos) << both;  // 15000 + 3000.50 + 1234 + 800 + 600
    EXPECT_NE(both.find("7000.00"), std::string::npos) << both;
    auto files = FilesMatching(Dir() / "out", "NO_NDFL2_.*\\.XML");
    ASSERT_EQ(files.size(), 2u);
    ExpectNoOtherBox(files, false, 3);
    std::vector<std::string> all;
    for (const fs::path& f : files) {
      auto v = testsupport::ValidateAgainstSchema(f, schema);
      EXPECT_TRUE(v.valid) << f << "\n" << v.errors;
      const std::string text = ReadCp1251(f);
      const bool sub = f.filename().string().find("_5001_") != std::string::npos;
      const std::string element = year >= 2018 ? "НДФЛ-2 " : "ПолучДох";
      EXPECT_EQ(Sorted(Surnames(text, element)), Expected(sub ? "46000000" : "45286575", true, false, false)) << text;
      if (!sub) {
        // The amounts as the rows hold them (the account of zero rows has no certificate);
        // the 40-letter names whole.
        EXPECT_EQ(Count(text, "<СведДох "), 5);
        EXPECT_NE(text.find("СумДоход=\"10000.00\""), std::string::npos);
        EXPECT_NE(text.find("СумДоход=\"5000.00\""), std::string::npos);
        EXPECT_NE(text.find("СумДоход=\"3000.50\""), std::string::npos);
        EXPECT_EQ(text.find("СумДоход=\"0.00\""), std::string::npos);
        EXPECT_NE(text.find("Фамилия=\"" + kLongSurname + "\" Имя=\"" + kLongName + "\""), std::string::npos);
        EXPECT_NE(text.find("ИННФЛ=\"771234567859\""), std::string::npos);
        // Петров is written without his INN of 7 digits.
        EXPECT_EQ(text.find("7701234\""), std::string::npos);
        EXPECT_NE(text.find("<ФИО Фамилия=\"Петров\" Имя=\"Петр\">"), std::string::npos);
      }
      for (auto& s : Surnames(text, year >= 2018 ? "НДФЛ-2 " : "ПолучДох")) all.push_back(s);
    }
    EXPECT_EQ(Sorted(all), Sorted([] {
                std::vector<std::string> v = Expected("45286575", true, false, false);
                for (auto& s : Expected("46000000")) v.push_back(s);
                return v;
              }()));
    CloseProgram();
    fs::remove_all(Dir() / "out");
  }
}

TEST_F(TaxDataCases, Ndfl6AppendixFragmentsOfEveryYear) {
  // 2021-2023 have no installed schema: their fragments are still written in full.
  for (int year : {2021, 2024}) {
    SCOPED_TRACE(year);
    OpenNdfl(year);
    std::string printed;
    report::SetPreviewHandler([&](const report::PreparedReport& r) {
      for (const auto& page : r.Pages())
        for (const auto& item : page.items) printed += item.text + "\n";
    });
    H().QueueReply(vcl::IDYES);
    H().QueueReply(vcl::IDYES);  // the account of zero rows, named once its fragment is written
    H().QueueDialog("PeriodOtchNdfl",
                    vcl::DialogAnswer::Ok({{"CSpinEdit1.Value", "7"}, {"DateEdit1.Text", "20.01." + std::to_string(year + 1)},
                                           {"CheckBox3.Checked", "False"}}));
    MainWindow->MainMenu1->FindItem("Отчеты/НДФЛ/Сброс в файл/Приложение 1 НДФЛ6")->UserClick();
    report::SetPreviewHandler(nullptr);
    ExpectProblemBox("6-НДФЛ (приложение 1)");
    ExpectInnNotice("6-НДФЛ (приложение 1)");
    ExpectWithoutIncomeBox("6-НДФЛ приложение 1");
    // The certificates printed carry the numbers and statuses of the fragments.
    EXPECT_NE(printed.find("год № 7"), std::string::npos);
    EXPECT_NE(printed.find("год № 12"), std::string::npos);
    EXPECT_EQ(printed.find("год № 13"), std::string::npos);  // six certificates: no zero one
    EXPECT_NE(printed.find("Статус 1"), std::string::npos);
    auto files = FilesMatching(Dir() / "exp_ndfl", ".*");
    ASSERT_EQ(files.size(), 2u);
    ExpectNoOtherBox(files, false, 3);
    int certificates = 0;
    for (const fs::path& f : files) {
      if (year >= 2024) {
        auto v = ValidateFragment(f, "fns/NO_NDFL6.2_1_231_00_05_05_02.xsd", "СправДох");
        EXPECT_TRUE(v.valid) << f << "\n" << v.errors;
      }
      const std::string text = ReadCp1251(f);
      const std::vector<std::string> names = Surnames(text, "СправДох ");
      certificates += static_cast<int>(names.size());
      EXPECT_TRUE(Sorted(names) == Expected("45286575", true, false, false) || Sorted(names) == Expected("46000000"))
          << text;
      for (const std::string number : {"7", "12"})
        if (text.find("НомСпр=\"" + number + "\"") != std::string::npos) {
          EXPECT_NE(printed.find("год № " + number), std::string::npos);
        }
      EXPECT_EQ(text.find("СумДоход=\"0.00\""), std::string::npos);
    }
    EXPECT_EQ(certificates, 6);
    CloseProgram();
    fs::remove_all(Dir() / "exp_ndfl");
  }
}

TEST_F(TaxDataCases, RsvSection3InBothLayouts) {
  // The names of 2023 on take only letters and a few signs: the person with "&", "<" and a
  // quote is named among the data problems and left out on "Да". The version of 2020-2022
  // is not published, and the later schema standing in for it holds no pattern against a
  // name: the person is written. From 2021 the person with a surname only is written too
  // (the layout takes ФИО without Имя). The schema of each year (or the one standing in)
  // takes the fragment; 2020-2022 and 2023 through the check the program runs, 2019 on its
  // own.
  const std::tuple<int, bool, const char*> runs[] = {{2019, true, "fns/NO_RASCHSV_1_162_00_05_01_01.xsd"},
                                                     {2021, true, nullptr},
                                                     {2021, false, nullptr},
                                                     {2023, true, nullptr},
                                                     {2023, false, nullptr}};
  for (const auto& [year, withAmpersand, schema] : runs) {
    SCOPED_TRACE(year);
    WriteCard();
    InstallTemplates();
    WriteTable(YearFolder(year), "sps_ls.dbf", Accounts(year, withAmpersand));
    std::vector<Row> bs, pn;
    for (const Staff& s : StaffList()) {
      // Small business staff (МС) of the years the category is in force.
      const std::string category = year >= 2020 && s.tn == "3" ? "МС" : "НР";
      bs.push_back({{"IDENT", s.ident}, {"TP4", category}, {"NS4", 1000.0}, {"SUM4", 1000.0}});
      pn.push_back({{"IDENT", s.ident}, {"NLS4", 220.0}});
    }
    WriteTable(YearFolder(year), "bs2017.dbf", bs);
    WriteTable(YearFolder(year), "pn2012.dbf", pn);
    WriteTable(YearFolder(year), "lg2014.dbf", {});
    WriteTable(YearFolder(year), "lg2017.dbf", {});
    if (year >= 2020) WriteTable(YearFolder(year), "ml2020.dbf", {});
    StartYear(year);
    H().QueueReply(vcl::IDYES);
    H().QueueDialog("FormSpkRsv", vcl::DialogAnswer::Ok({{"RadioGroup1.ItemIndex", "1"},
                                                         {"DateEdit1.Text", "10.07." + std::to_string(year)}}));
    H().QueueDialog("FormSpkStr", vcl::DialogAnswer::Ok({{"RxSpinEdit1.Value", "1"}}));
    MainWindow->MainMenu1->FindItem("Отчеты/Сопровождаемые сбросом в файл/Раздел 3 (ИФНС)")->UserClick();
    const bool nameRefused = withAmpersand && year >= 2023;
    const bool surnameAlone = year >= 2021;
    if (nameRefused) {
      ASSERT_FALSE(H().Boxes().empty());
      EXPECT_EQ(H().Boxes().front().text,
                "В данных есть ошибки, с ними файл РСВ (раздел 3) не будет принят!\n"
                "ТН 6 О\"Брайен & <Ко>: Фамилия - знак \"\"\" недопустим — допускаются русские буквы, латинские I и V, "
                "пробел, дефис, точка, апостроф, запятая, скобки, косая черта\n"
                "Да - сформировать файл без этих лиц, Нет - отказаться от формирования файла!");
    } else if (!surnameAlone) {
      ExpectProblemBox("РСВ (раздел 3)");
    }
    // Without a question the notice of the INN left out comes first.
    const std::size_t asked = nameRefused || !surnameAlone ? 1 : 0;
    ExpectInnNotice("РСВ (раздел 3)", asked);
    auto files = FilesMatching(Dir() / "exp_rsv", ".*\\.tmp");
    {
      ASSERT_EQ(files.size(), 1u);
      ExpectNoOtherBox({files[0], fs::path(Dir() / "exp_rsv" / ("02-" + std::to_string(year) + ".inf"))}, true,
                       asked + 1);
      if (schema) {
        auto v = ValidateFragment(files[0], schema, "ПерсСвСтрахЛиц");
        EXPECT_TRUE(v.valid) << v.errors;
      }
      os::SchemaValidation checked;
      EXPECT_NE(core::ValidateStatutoryFile(core::FindStatutoryFormat(core::StatutoryFormatId::RsvSection3, year),
                                            files[0], checked),
                core::FileCheck::Invalid);
      const std::string text = ReadCp1251(files[0]);
      std::vector<std::string> all = Expected("45286575", withAmpersand && !nameRefused, surnameAlone);
      for (auto& s : Expected("46000000")) all.push_back(s);
      EXPECT_EQ(Surnames(text, "ПерсСвСтрахЛиц"), Sorted(all)) << text;
      if (surnameAlone) {
        EXPECT_NE(text.find("<ФИО Фамилия=\"Ли\"/>"), std::string::npos) << text;
      }
      EXPECT_EQ(text.find("КодКатЛиц=\"МС\"") != std::string::npos, year >= 2020) << text;
      EXPECT_EQ(Count(text, year < 2020 ? "СНИЛС=\"112-233-445-95\"" : "СНИЛС=\"112-233-445 95\""),
                static_cast<int>(all.size()));
    }
    H().ClearQueues();
    CloseProgram();
    fs::remove_all(Dir() / "exp_rsv");
  }
}

TEST_F(TaxDataCases, PsvLeavesOutMissingNamesAndAsksAboutANameItsSchemaRejects) {
  const int year = 2023;
  auto open = [&](bool withAmpersand) {
    WriteCard();
    InstallTemplates();
    WriteTable(YearFolder(year), "sps_ls.dbf", Accounts(year, withAmpersand));
    std::vector<Row> bs;
    for (const Staff& s : StaffList()) bs.push_back({{"IDENT", s.ident}, {"NS3", 1000.0}});
    WriteTable(YearFolder(year), "bs2017.dbf", bs);
    WriteTable(YearFolder(year), "ml2020.dbf", {});
    StartYear(year);
    fs::create_directories(Dir() / "out");
  };
  auto run = [&] {
    H().QueueDialog("FormSpkMonth",
                    vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "2"}, {"DateEdit1.Text", "05.04.2023"},
                                           {"DirectoryEdit1.Text", (Dir() / "out").string()},
                                           {"CheckBox1.Checked", "False"}}));
    MainWindow->MainMenu1->FindItem("Персонифицированные сведения о физических лицах (ПСВ)/Создать отчет")->UserClick();
  };
  // The format's names take only letters and a few signs: the person with "&", "<" and a
  // quote is named with the character before writing; "Нет" makes nothing.
  open(true);
  H().QueueReply(vcl::IDNO);
  run();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Подтверждение");
  EXPECT_EQ(H().Boxes()[0].text,
            "В данных есть ошибки, с ними файл ПСВ не будет принят!\n"
            "ТН 6 О\"Брайен & <Ко>: Фамилия - знак \"\"\" недопустим — допускаются русские буквы, латинские I и V, "
            "пробел, дефис, точка, апостроф, запятая, скобки, косая черта\n"
            "Да - сформировать файл без этих лиц, Нет - отказаться от формирования файла!");
  EXPECT_TRUE(FilesMatching(Dir() / "out", ".*").empty());
  EXPECT_FALSE(fs::exists(YearFolder(year) / "psv"));

  // "Да": a valid file without that person; the first name the document lacks is left out,
  // the INN of 7 digits too, which a notice names as the other tax files do.
  H().QueueReply(vcl::IDYES);
  run();
  ASSERT_EQ(H().Boxes().size(), 4u) << H().Boxes().back().text;
  EXPECT_EQ(H().Boxes()[1].text, H().Boxes()[0].text);
  ExpectInnNotice("ПСВ", 2);
  auto files = FilesMatching(Dir() / "out", ".*\\.XML");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(H().Boxes()[3].text, FileNotice(files));
  auto v = testsupport::ValidateAgainstSchema(files[0], "fns/NO_PERSSVFL_1_297_00_05_01_02.xsd");
  EXPECT_TRUE(v.valid) << v.errors;
  const std::string text = ReadCp1251(files[0]);
  EXPECT_EQ(Count(text, "<ПерсСвФЛ "), 7);
  EXPECT_NE(text.find("<ФИО Фамилия=\"Ли\" ></ФИО>"), std::string::npos) << text;
  EXPECT_EQ(text.find("7701234\""), std::string::npos);
  EXPECT_EQ(Count(text, "СумВыпл=\"1000.00\""), 7);
}

TEST_F(TaxDataCases, ASignerWithoutAFirstNameStopsEveryTaxFile) {
  WriteCard({{"OTHET", std::string("Петрова")}});
  InstallTemplates();
  WriteTable(YearFolder(2023), "sps_ls.dbf", Accounts(2023, false));
  WriteTable(YearFolder(2023), "bs2017.dbf", {});
  WriteTable(YearFolder(2023), "ml2020.dbf", {});
  StartYear(2023);
  fs::create_directories(Dir() / "out");
  H().QueueDialog("FormSpkMonth", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "2"},
                                                         {"DirectoryEdit1.Text", (Dir() / "out").string()}}));
  MainWindow->MainMenu1->FindItem("Персонифицированные сведения о физических лицах (ПСВ)/Создать отчет")->UserClick();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
  EXPECT_NE(H().Boxes()[0].text.find("ФИО ответственного лица - нет имени"), std::string::npos) << H().Boxes()[0].text;
  EXPECT_TRUE(FilesMatching(Dir() / "out", ".*").empty());
}

}  // namespace
