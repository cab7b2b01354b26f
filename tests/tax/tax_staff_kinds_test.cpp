// The staff of 2024 an employer with a subdivision has, run through the income-tax files (the
// 2-НДФЛ file, last filed for 2020, with the same staff in 2020):
// a person dismissed on 31 December, a foreign employee (Latin name, citizenship code, no
// insurance number, no INN, the 30 % rate), an INN of 7 digits (on an identity card without
// a series) and one with wrong check digits (written without the INN, the person kept, a notice names them), income reversals
// (netted against the earlier months of their code), a reversal larger than the year's
// income of its code (named before writing, "Да" writes the others), an income of 12
// million (13 % up to five million, 15 % above) in the subdivision's ОКТМО, an all-zero
// account. Every file is checked against the published schema of its year; the registers
// printed with it total what it lists.
#include <map>
#include <regex>
#include <set>

#include "platform/os/xml_schema.h"
#include "platform/report/prepared.h"
#include "support/xsd.h"
#include "tax/FormNal.h"
#include "tax/NdflPrint.h"
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
using testsupport::Row;
namespace fs = std::filesystem;
using Sets = std::vector<std::pair<std::string, std::string>>;

const std::string kOwn = "45286575", kSub = "46000000";

struct Person {
  std::string tn, fam, ima, inn, okato;
  double ident;
  Row more;
};

class TaxStaffKinds : public TaxFixture {
 protected:
  std::vector<Person> Staff() const {
    return {
        {"1", "Иванов", "Иван", "500100732259", kOwn, 0.01, {{"DATE_UVOL", D(year_, 12, 31)}}},
        {"2", "Karimov", "Alisher", "", kOwn, 0.02,
         {{"REZ", false}, {"TP_NDFL", 0.0}, {"GRAGD", 860.0}, {"TYPE_DOC", std::string("10")},
          {"SERIA", std::string("FA")}, {"NOMER", std::string("1234567")}, {"STR_NOM", std::string("")}}},
        {"3", "Петров", "Петр", "7701234", kOwn, 0.03,
         {{"TYPE_DOC", std::string("14")}, {"SERIA", std::string("")}, {"NOMER", std::string("123456789")}}},
        {"4", "Сидорова", "Анна", "771234567890", kOwn, 0.04, {}},
        {"5", "Кузнецов", "Олег", "", kOwn, 0.05, {}},
        {"6", "Орлов", "Игорь", "", kOwn, 0.06, {}},
        {"7", "Богатов", "Роман", "", kSub, 0.07, {{"PD_NAL1", 650000.0}}},
        {"8", "Нулев", "Ноль", "", kOwn, 0.08, {}},
        {"9", "Ёлкина-Гусева", "Мария", "", kSub, 0.09, {}},
    };
  }

  static std::vector<Row> IncomeRows() {
    auto in = [](double ident, int group, int month, const std::string& code, double sum) {
      return Income(ident, group, month, code, sum);
    };
    std::vector<Row> rows = {
        in(0.01, 0, 1, "2000", 30000), in(0.01, 0, 12, "2000", 30000),
        in(0.02, 3, 1, "2000", 50000),
        in(0.03, 0, 1, "2000", 600),
        in(0.04, 0, 1, "2000", 700),
        // Reversals: April takes back 25000 of code 2000 (March first, then January); the
        // February reversal of code 2012 has no earlier month and comes off June.
        in(0.05, 0, 1, "2000", 20000), in(0.05, 0, 3, "2000", 20000), in(0.05, 0, 4, "2000", -25000),
        in(0.05, 0, 2, "2012", -3000), in(0.05, 0, 6, "2012", 10000),
        // A reversal larger than the year's income of its code.
        in(0.06, 0, 1, "2000", 1000), in(0.06, 0, 2, "2000", -3000),
        in(0.08, 0, 1, "2000", 0),
        in(0.09, 0, 1, "2000", 5000),
    };
    for (int m = 1; m <= 5; ++m) rows.push_back(in(0.07, 0, m, "2000", 1000000));
    for (int m = 6; m <= 12; ++m) rows.push_back(in(0.07, 4, m, "2000", 1000000));
    return rows;
  }

  void SetUp() override {
    TaxFixture::SetUp();
    WriteCard();
    InstallTemplates();
    std::vector<Row> accounts;
    for (const Person& p : Staff()) {
      Row r = Account(p.fam, "      " + p.tn, p.ident,
                      {{"PRIZ", true}, {"REZ", true}, {"IMA", p.ima}, {"INN", p.inn}, {"OKATO", p.okato},
                       {"DAT_BORN", D(1980, 2, 29)}, {"GRAGD", 643.0}, {"TYPE_DOC", std::string("21")},
                       {"SERIA", std::string("45 01")}, {"NOMER", std::string("123456")}, {"TP_NDFL", 1.0},
                       {"SEX", true}, {"STR_NOM", std::string("112-233-445 95")}});
      for (const auto& [k, v] : p.more) r[k] = v;
      accounts.push_back(r);
    }
    WriteTable(YearFolder(year_), "sps_ls.dbf", accounts);
    WriteTable(YearFolder(year_), "NAL_SUM.DBF", IncomeRows());
    WriteTable(YearFolder(year_), "SPS_VCH.DBF", {});
    WriteTable(YearFolder(year_), "doc_vch.DBF", {});
    Subdivision("Сидоров Петр");
    // The 15 % part of the 12 million: its tax withheld, as the payroll program leaves it.
    ASSERT_TRUE(tax::WriteSideFile(YearFolder(year_), "7", 4, {1050000, 1050000, 0, 0, 0}));
  }
  // The subdivision of the second ОКТМО with its own signer.
  void Subdivision(const std::string& signer) {
    WriteTable(YearFolder(year_), "pdr2015.dbf",
               {{{"NM_PDR", 9.0}, {"PODR", std::string("Филиал в Химках")}, {"OKATO", kSub},
                 {"KPP", std::string("500101001")}, {"N_NAL", std::string("5001")}, {"FIO", signer}, {"PR", 1.0}}});
  }
  void Begin() {
    StartYear(year_);
    fs::create_directories(Dir() / "out");
    report::SetPreviewHandler([this](const report::PreparedReport& r) {
      std::string text;
      for (const auto& page : r.Pages())
        for (const auto& item : page.items) text += item.text + "\n";
      printed_.push_back(text);
    });
  }
  void TearDown() override {
    report::SetPreviewHandler(nullptr);
    TaxFixture::TearDown();
  }

  // The boxes every run shows: Орлов named before writing ("Да"), the notice of the two INNs
  // left out, Нулев (the account of zero rows) named once the file is written ("Да"), then
  // the two files made; nothing else.
  void ExpectTheBoxes(const std::string& format) {
    ASSERT_EQ(H().Boxes().size(), 4u) << LastBox();
    ExpectWithoutIncome(2, format);
    ExpectMadeNotice(3, 2);
    EXPECT_EQ(H().Boxes()[0].text, "В данных есть ошибки, с ними файл " + format +
                                       " не будет принят!\n"
                                       "ТН 6 Орлов: Доход с кодом 2000 (ставка 13%) - сумма за год меньше нуля "
                                       "(-2000.00): сторно больше начисленного\n"
                                       "Да - сформировать файл без этих лиц, Нет - отказаться от формирования файла!");
    EXPECT_EQ(H().Boxes()[1].caption, "Сообщение");
    EXPECT_EQ(H().Boxes()[1].text, "В файле " + format +
                                       " не будут указаны неверные данные:\n"
                                       "ТН 3 Петров: ИНН - \"7701234\" должен состоять из 12 цифр, ИНН не будет указан\n"
                                       "ТН 4 Сидорова: ИНН - \"771234567890\" неверные контрольные цифры, ИНН не будет указан\n"
                                       "Остальные сведения этих лиц войдут в файл.");
  }

  // Нулев named at box `at`: a certificate without income is refused by the office.
  void ExpectWithoutIncome(std::size_t at, std::string format) {
    ASSERT_GT(H().Boxes().size(), at);
    // The question after writing names the file by its format's own name.
    if (format == "6-НДФЛ (приложение 1)") format = "6-НДФЛ приложение 1";
    EXPECT_EQ(H().Boxes()[at].caption, "Подтверждение");
    EXPECT_EQ(H().Boxes()[at].text, "В данных есть ошибки, с ними файл " + format +
                                        " не будет принят!\n"
                                        "ТН 8 Нулев: Сведения о доходах - нет дохода за год, справка без дохода не "
                                        "принимается\n"
                                        "Да - сформировать файл без этих лиц, Нет - отказаться от формирования файла!");
  }

  // The certificates of a file by surname: the text of each.
  static std::map<std::string, std::string> Certificates(const std::string& text, const std::string& element) {
    std::map<std::string, std::string> out;
    const std::string open = "<" + element, close = "</" + element + ">";
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
      const char next = text[at + open.size()];
      if (next != ' ' && next != '>') continue;
      const std::size_t end = text.find(close, at);
      const std::string block = text.substr(at, end - at);
      std::smatch m;
      if (std::regex_search(block, m, std::regex("<ФИО Фамилия=\"([^\"]*)\""))) out[m[1]] = block;
    }
    return out;
  }
  static std::vector<std::string> Matches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> out;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
      out.push_back((*it)[1]);
    return out;
  }
  static double Sum(const std::vector<std::string>& values) {
    double s = 0;
    for (const auto& v : values) s += std::stod(v);
    return s;
  }
  static testsupport::XsdResult ValidateFragment(const fs::path& file) {
    auto s = os::XmlSchema::LoadElement(fs::path(TX_SOURCE_DIR) / "install/schemas/fns/NO_NDFL6.2_1_231_00_05_05_02.xsd",
                                        "СправДох");
    os::SchemaValidation v = s->ValidateFragmentFile(file, "windows-1251");
    testsupport::XsdResult r;
    r.valid = v.Valid();
    for (const auto& e : v.errors) r.errors += std::to_string(e.line) + " " + e.element + " " + e.message + "\n";
    return r;
  }

  // What every certificate file of the run lists, checked the same for both formats.
  void ExpectCertificates(const std::map<std::string, std::string>& own, const std::map<std::string, std::string>& sub,
                          const std::string& emptyEnd) {
    std::set<std::string> ownNames, subNames;
    for (const auto& [name, block] : own) ownNames.insert(name);
    for (const auto& [name, block] : sub) subNames.insert(name);
    EXPECT_EQ(ownNames, (std::set<std::string>{"Karimov", "Иванов", "Кузнецов", "Петров", "Сидорова"}));
    EXPECT_EQ(subNames, (std::set<std::string>{"Богатов", "Ёлкина-Гусева"}));
    for (const auto& [name, block] : own) EXPECT_EQ(block.find("СумДоход=\"-"), std::string::npos) << block;
    // A document without a series: its number alone.
    EXPECT_EQ(Matches(own.at("Петров"), "СерНомДок=\"([^\"]*)\""), (std::vector<std::string>{"123456789"}));
    EXPECT_EQ(Matches(own.at("Иванов"), "СерНомДок=\"([^\"]*)\""), (std::vector<std::string>{"45 01 123456"}));

    // The INNs the office would refuse are left out, the persons kept.
    EXPECT_EQ(own.at("Петров").find("ИННФЛ"), std::string::npos);
    EXPECT_EQ(own.at("Сидорова").find("ИННФЛ"), std::string::npos);
    EXPECT_NE(own.at("Иванов").find("ИННФЛ=\"500100732259\""), std::string::npos);
    // The foreign employee: Latin name, citizenship, the 30 % rate, no INN.
    const std::string& karimov = own.at("Karimov");
    EXPECT_NE(karimov.find("Статус=\"2\""), std::string::npos) << karimov;
    EXPECT_NE(karimov.find("Гражд=\"860\""), std::string::npos) << karimov;
    EXPECT_NE(karimov.find("<СведДох Ставка=\"30\""), std::string::npos) << karimov;
    // The reversals netted: January 15000 of code 2000, June 7000 of code 2012.
    const std::string& netted = own.at("Кузнецов");
    EXPECT_EQ(Matches(netted, "<СвСумДох (Месяц=\"\\d\\d\" КодДоход=\"\\d+\" СумДоход=\"[0-9.]+\")"),
              (std::vector<std::string>{"Месяц=\"01\" КодДоход=\"2000\" СумДоход=\"15000.00\"",
                                        "Месяц=\"06\" КодДоход=\"2012\" СумДоход=\"7000.00\""}));
    EXPECT_NE(netted.find("СумДохОбщ=\"22000.00\""), std::string::npos) << netted;
    // Every certificate states income: the account of zero rows has none.
    for (const auto& [name, block] : own) EXPECT_NE(block.find("<СведДох"), std::string::npos) << name;
    // The 12 million: 13 % of five million, 15 % of the rest with its withheld tax.
    const std::string& rich = sub.at("Богатов");
    EXPECT_NE(rich.find("СумДохОбщ=\"5000000.00\" НалБаза=\"5000000.00\" НалИсчисл=\"650000\""), std::string::npos)
        << rich;
    EXPECT_NE(rich.find("СумДохОбщ=\"7000000.00\" НалБаза=\"7000000.00\" НалИсчисл=\"1050000\""), std::string::npos)
        << rich;
    EXPECT_EQ(Matches(rich, "<СведДох Ставка=\"(\\d+)\""), (std::vector<std::string>{"13", "15"}));
    EXPECT_EQ(Matches(rich, "СумДоход=\"1000000.00\"()" + emptyEnd).size(), 12u);
  }

  std::vector<std::string> printed_;
  int year_ = 2024;
  // The date of the files, in January after the year.
  std::string NextJanuary() const { return "20.01." + std::to_string(year_ + 1); }
};

// The same staff in 2020, the last year the 2-НДФЛ file goes to the tax office.
class TaxStaffKinds2020 : public TaxStaffKinds {
 public:
  TaxStaffKinds2020() { year_ = 2020; }
};

TEST_F(TaxStaffKinds2020, Ndfl2FilesOfBothSubdivisions) {
  Begin();
  H().QueueReply(vcl::IDYES);
  H().QueueReply(vcl::IDYES);
  H().QueueDialog("PeriodOtchNdfl",
                  vcl::DialogAnswer::Ok({{"DirectoryEdit1.Text", (Dir() / "out").string()}, {"CSpinEdit1.Value", "1"},
                                         {"DateEdit1.Text", NextJanuary()}, {"CheckBox2.Checked", "False"}}));
  MainWindow->MainMenu1->FindItem("Отчеты/НДФЛ/Сброс в файл/Подготовка файла")->UserClick();
  ExpectTheBoxes("2-НДФЛ");
  const auto own = FilesMatching(Dir() / "out", "NO_NDFL2_7701_.*\\.XML");
  const auto sub = FilesMatching(Dir() / "out", "NO_NDFL2_5001_.*\\.XML");
  ASSERT_EQ(own.size(), 1u);
  ASSERT_EQ(sub.size(), 1u);
  ASSERT_EQ(printed_.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const fs::path& f = i == 0 ? own[0] : sub[0];
    auto v = testsupport::ValidateAgainstSchema(f, "fns/NO_NDFL2_1_399_00_05_06_01.xsd");
    EXPECT_TRUE(v.valid) << f << "\n" << v.errors;
    // The register of the file totals the income the file lists.
    const double total = Sum(Matches(ReadCp1251(f), "СумДоход=\"([0-9.]+)\""));
    const std::string& reg = printed_[i];
    EXPECT_NE(reg.find(tx::Format("Итого доходов по реестру\n%.2f", total)), std::string::npos) << total << "\n" << reg;
  }
  ExpectCertificates(Certificates(ReadCp1251(own[0]), "НДФЛ-2"), Certificates(ReadCp1251(sub[0]), "НДФЛ-2"),
                     "></СвСумДох>");
}

TEST_F(TaxStaffKinds, Ndfl6AppendixFragmentsOfBothSubdivisions) {
  Begin();
  H().QueueReply(vcl::IDYES);
  H().QueueReply(vcl::IDYES);
  H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok({{"CSpinEdit1.Value", "1"}, {"DateEdit1.Text", "20.01.2025"},
                                                           {"CheckBox3.Checked", "True"}}));
  MainWindow->MainMenu1->FindItem("Отчеты/НДФЛ/Сброс в файл/Приложение 1 НДФЛ6")->UserClick();
  ExpectTheBoxes("6-НДФЛ (приложение 1)");
  const fs::path own = Dir() / "exp_ndfl" / "2024-7701-770101001-45286575.tmp";
  const fs::path sub = Dir() / "exp_ndfl" / "2024-5001-500101001-46000000.tmp";
  ASSERT_TRUE(fs::exists(own));
  ASSERT_TRUE(fs::exists(sub));
  for (const fs::path& f : {own, sub}) {
    auto v = ValidateFragment(f);
    EXPECT_TRUE(v.valid) << f << "\n" << v.errors;
  }
  ExpectCertificates(Certificates(ReadCp1251(own), "СправДох"), Certificates(ReadCp1251(sub), "СправДох"), "/>");
}

TEST_F(TaxStaffKinds, ThePrintedCertificateListsTheRowsAsTheFileDoes) {
  // The certificate printed for the employee nets the reversals as the files do.
  Begin();
  for (double ident : {0.01, 0.02, 0.03, 0.04, 0.06, 0.07, 0.08, 0.09}) {
    GoTo(ident);
    Acc().Edit();
    Acc().FieldByName("PRIZ").SetAsBoolean(false);
    Acc().Post();
  }
  std::vector<std::vector<std::string>> rows;
  report::SetPreviewHandler([&](const report::PreparedReport&) {
    rows = Rows(*Spisok_ls->IndsTable, {"FAM", "DOX", "MES1", "KOD_DOX1", "SUM_DOX1", "MES2", "KOD_DOX2", "SUM_DOX2"});
  });
  H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok({{"CSpinEdit1.Value", "1"}}));
  tax::PrintNdflReport(*Spisok_ls, 4);
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{
                      {"КУЗНЕЦОВ", "22000.00", "1", "2000", "15000.00", "6", "2012", "7000.00"}}));
}

TEST_F(TaxStaffKinds, TheCertificatesLeaveOutAPersonWhoseReversalsExceedTheYearsIncome) {
  // Орлов's reversal is above his year's salary: his certificate would state a base below
  // his income and lower his tax. The prints ask as the files do, and leave him out on "Да".
  Begin();
  for (double ident : {0.01, 0.02, 0.03, 0.04, 0.07, 0.08, 0.09}) {
    GoTo(ident);
    Acc().Edit();
    Acc().FieldByName("PRIZ").SetAsBoolean(false);
    Acc().Post();
  }
  std::vector<std::string> persons;
  report::SetPreviewHandler([&](const report::PreparedReport&) {
    for (const auto& r : Rows(*Spisok_ls->IndsTable, {"FAM"})) persons.push_back(tx::Trim(r[0]));
  });
  for (int kind : {0, 4}) {
    SCOPED_TRACE(kind);
    persons.clear();
    H().ClearBoxes();
    H().QueueReply(vcl::IDNO);
    H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok({{"CSpinEdit1.Value", "1"}}));
    tax::PrintNdflReport(*Spisok_ls, kind);
    EXPECT_TRUE(persons.empty());
    ASSERT_FALSE(H().Boxes().empty());
    EXPECT_EQ(H().Boxes()[0].caption, "Подтверждение");
    EXPECT_NE(H().Boxes()[0].text.find("ТН 6 Орлов: Доход с кодом 2000 (ставка 13%) - сумма за год меньше нуля "
                                       "(-2000.00): сторно больше начисленного"),
              std::string::npos)
        << H().Boxes()[0].text;

    H().ClearBoxes();
    H().QueueReply(vcl::IDYES);
    H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok({{"CSpinEdit1.Value", "1"}}));
    tax::PrintNdflReport(*Spisok_ls, kind);
    EXPECT_NE(std::find(persons.begin(), persons.end(), "КУЗНЕЦОВ"), persons.end());
    EXPECT_EQ(std::find(persons.begin(), persons.end(), "Орлов"), persons.end());
    for (std::size_t i = 1; i < H().Boxes().size(); ++i) EXPECT_FALSE(H().Boxes()[i].IsError()) << H().Boxes()[i].text;
  }
}

TEST_F(TaxStaffKinds2020, ASubdivisionWhoseSignerIsRefusedLeavesTheOtherFileWhole) {
  // The subdivision's signer has no first name: its file is refused by name, saying to
  // correct the subdivision (not the card); the enterprise's own file is still written.
  Subdivision("Сидоров");
  Begin();
  H().QueueReply(vcl::IDYES);
  H().QueueReply(vcl::IDYES);
  H().QueueDialog("PeriodOtchNdfl",
                  vcl::DialogAnswer::Ok({{"DirectoryEdit1.Text", (Dir() / "out").string()}, {"CSpinEdit1.Value", "1"},
                                         {"DateEdit1.Text", NextJanuary()}, {"CheckBox2.Checked", "False"}}));
  MainWindow->MainMenu1->FindItem("Отчеты/НДФЛ/Сброс в файл/Подготовка файла")->UserClick();
  ASSERT_EQ(H().Boxes().size(), 5u) << LastBox();
  ExpectWithoutIncome(2, "2-НДФЛ");  // the enterprise's own file, written first
  ExpectMadeNotice(4, 1);
  EXPECT_EQ(H().Boxes()[3].caption, "Ошибка");
  EXPECT_EQ(H().Boxes()[3].text,
            "В данных есть ошибки, с ними файл 2-НДФЛ не будет принят!\n"
            "Данные подразделения \"Филиал в Химках\": ФИО ответственного лица (ОКТМО 46000000, КПП 500101001) - "
            "нет имени (нужны фамилия и имя)\n"
            "Исправьте данные подразделения \"Филиал в Химках\", файл не сформирован!");
  EXPECT_EQ(FilesMatching(Dir() / "out", "NO_NDFL2_7701_.*\\.XML").size(), 1u);
  EXPECT_TRUE(FilesMatching(Dir() / "out", "NO_NDFL2_5001_.*").empty());
}

TEST_F(TaxStaffKinds2020, AFileTheSchemaRefusesLeavesTheNextSubdivisionItsFile) {
  // The enterprise's own file comes first; a document code of one digit costs only its
  // person the place in it (named, left out on "Да"); the subdivision's file is still
  // written (it used to get neither a file nor a word).
  Begin();
  GoTo(0.01);
  Acc().Edit();
  Acc().FieldByName("TYPE_DOC").SetAsString("1");
  Acc().Post();
  H().QueueReply(vcl::IDYES);
  H().QueueDialog("PeriodOtchNdfl",
                  vcl::DialogAnswer::Ok({{"DirectoryEdit1.Text", (Dir() / "out").string()}, {"CSpinEdit1.Value", "1"},
                                         {"DateEdit1.Text", NextJanuary()}, {"CheckBox2.Checked", "False"}}));
  H().QueueReply(vcl::IDYES);
  MainWindow->MainMenu1->FindItem("Отчеты/НДФЛ/Сброс в файл/Подготовка файла")->UserClick();
  ASSERT_EQ(H().Boxes().size(), 4u) << LastBox();
  ExpectMadeNotice(3, 2);
  EXPECT_EQ(H().Boxes()[2].caption, "Подтверждение");
  EXPECT_NE(H().Boxes()[2].text.find("ТН 1 Иванов: КодУдЛичн - значение \"1\" неверной длины\n"), std::string::npos)
      << H().Boxes()[2].text;
  const auto own = FilesMatching(Dir() / "out", "NO_NDFL2_7701_.*\\.XML");
  const auto sub = FilesMatching(Dir() / "out", "NO_NDFL2_5001_.*\\.XML");
  ASSERT_EQ(own.size(), 1u);
  ASSERT_EQ(sub.size(), 1u);
  EXPECT_TRUE(testsupport::ValidateAgainstSchema(own[0], "fns/NO_NDFL2_1_399_00_05_06_01.xsd").valid);
  EXPECT_EQ(Certificates(ReadCp1251(own[0]), "НДФЛ-2").count("Иванов"), 0u);
  EXPECT_TRUE(testsupport::ValidateAgainstSchema(sub[0], "fns/NO_NDFL2_1_399_00_05_06_01.xsd").valid);
  EXPECT_EQ(printed_.size(), 2u);
}

TEST_F(TaxStaffKinds, ASubdivisionWhosePersonsAreAllLeftOutIsNamed) {
  // Both persons of the subdivision are left out with "Да": no file for it, and a notice
  // says so by its ОКТМО and КПП.
  Begin();
  dbf::Table& acc = *Spisok_ls->AdsSpsLs;
  for (double ident : {0.07, 0.09}) {
    GoTo(ident);
    acc.Edit();
    acc.FieldByName("IMA").SetAsString("");
    acc.Post();
  }
  H().QueueReply(vcl::IDYES);
  H().QueueReply(vcl::IDYES);
  H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok({{"CSpinEdit1.Value", "1"}, {"DateEdit1.Text", "20.01.2025"},
                                                           {"CheckBox3.Checked", "True"}}));
  MainWindow->MainMenu1->FindItem("Отчеты/НДФЛ/Сброс в файл/Приложение 1 НДФЛ6")->UserClick();
  ASSERT_EQ(H().Boxes().size(), 5u) << LastBox();
  ExpectWithoutIncome(3, "6-НДФЛ (приложение 1)");
  ExpectMadeNotice(4, 1);
  EXPECT_EQ(H().Boxes()[2].caption, "Сообщение");
  EXPECT_EQ(H().Boxes()[2].text, "Файл 6-НДФЛ (приложение 1) не будет сформирован для подразделений:\n"
                                 "ОКТМО 46000000, КПП 500101001\n"
                                 "все их выделенные лица исключены из-за ошибок в данных.");
  EXPECT_TRUE(fs::exists(Dir() / "exp_ndfl" / "2024-7701-770101001-45286575.tmp"));
  EXPECT_FALSE(fs::exists(Dir() / "exp_ndfl" / "2024-5001-500101001-46000000.tmp"));
}

TEST_F(TaxStaffKinds, RsvSection3KeepsThePersonsWithoutTheirInn) {
  // The foreign employee without an insurance number is not selected here: what РСВ does
  // with a person the schema cannot take is the question before writing of that file.
  std::vector<Row> bs, pn;
  for (const Person& p : Staff()) {
    const double pay = p.tn == "7" ? 1000000.0 : 1000.0;
    bs.push_back({{"IDENT", p.ident}, {"TP1", std::string("НР")}, {"NS1", pay}, {"SUM1", pay}});
    pn.push_back({{"IDENT", p.ident}, {"NLS1", pay * 0.22}});
  }
  WriteTable(YearFolder(year_), "bs2017.dbf", bs);
  WriteTable(YearFolder(year_), "pn2012.dbf", pn);
  for (const char* t : {"lg2014.dbf", "lg2017.dbf", "ml2020.dbf"}) WriteTable(YearFolder(year_), t, {});
  Begin();
  GoTo(0.02);
  Acc().Edit();
  Acc().FieldByName("PRIZ").SetAsBoolean(false);
  Acc().Post();
  H().QueueDialog("FormSpkRsv", vcl::DialogAnswer::Ok({{"RadioGroup1.ItemIndex", "0"}, {"DateEdit1.Text", "10.04.2024"}}));
  H().QueueDialog("FormSpkStr", vcl::DialogAnswer::Ok({{"RxSpinEdit1.Value", "1"}}));
  MainWindow->MainMenu1->FindItem("Отчеты/Сопровождаемые сбросом в файл/Раздел 3 (ИФНС)")->UserClick();
  // The INNs left out, the fragment and its register made, the year's archive.
  ASSERT_EQ(H().Boxes().size(), 3u) << LastBox();
  ExpectMadeNotice(1, 2);
  EXPECT_EQ(H().Boxes()[2].text.rfind("Архив данных года сохранен:\n", 0), 0u) << H().Boxes()[2].text;
  EXPECT_EQ(H().Boxes()[0].caption, "Сообщение");
  EXPECT_NE(H().Boxes()[0].text.find("ТН 3 Петров: ИНН - \"7701234\" должен состоять из 12 цифр, ИНН не будет указан"),
            std::string::npos);
  const fs::path fragment = Dir() / "exp_rsv" / "01-2024.tmp";
  ASSERT_TRUE(fs::exists(fragment));
  auto schema = os::XmlSchema::LoadElement(
      fs::path(TX_SOURCE_DIR) / "install/schemas/fns/NO_RASCHSV_1_162_00_05_08_02.xsd", "ПерсСвСтрахЛиц");
  os::SchemaValidation v = schema->ValidateFragmentFile(fragment, "windows-1251");
  EXPECT_TRUE(v.Valid()) << (v.errors.empty() ? "" : v.errors[0].message);
  const std::string text = ReadCp1251(fragment);
  const auto persons = Certificates(text, "ПерсСвСтрахЛиц");
  EXPECT_EQ(persons.size(), 8u);
  EXPECT_EQ(persons.at("Петров").find("ИННФЛ"), std::string::npos);
  EXPECT_NE(persons.at("Петров").find("КодВидДок=\"14\" СерНомДок=\"123456789\""), std::string::npos);
  EXPECT_EQ(persons.at("Сидорова").find("ИННФЛ"), std::string::npos);
  EXPECT_NE(persons.at("Иванов").find("ИННФЛ=\"500100732259\""), std::string::npos);
  EXPECT_NE(persons.at("Богатов").find("СумВыпл=\"1000000.00\""), std::string::npos);
  // The sheets printed show the INN the fragment holds.
  std::string sheets;
  for (const std::string& p : printed_) sheets += p;
  EXPECT_NE(sheets.find("ИНН: 500100732259"), std::string::npos);
  EXPECT_EQ(sheets.find("ИНН: 7701234\n"), std::string::npos);
  EXPECT_EQ(sheets.find("ИНН: 771234567890"), std::string::npos);
}

TEST_F(TaxStaffKinds, ProfitAppendixNetsDividendsByCodeAndNamesANegativeYear) {
  auto div = [](double ident, int month, double sum) { return Income(ident, 2, month, "1010", sum); };
  WriteTable(YearFolder(year_), "NAL_SUM.DBF",
             {div(0.01, 4, 5000), div(0.01, 5, -1000), div(0.03, 3, 10000), div(0.06, 3, 1000), div(0.06, 6, -3000)});
  Begin();
  Spisok_ls->SeparateDividends = 1;
  Spisok_ls->Okved = "85.11";
  H().QueueReply(vcl::IDYES);
  H().QueueDialog("PeriodOtchNdfl",
                  vcl::DialogAnswer::Ok({{"DirectoryEdit1.Text", (Dir() / "out").string()}, {"CSpinEdit1.Value", "1"},
                                         {"DateEdit1.Text", "20.03.2025"}, {"CheckBox2.Checked", "False"}}));
  MainWindow->N221Click();
  ASSERT_EQ(H().Boxes().size(), 3u) << LastBox();
  ExpectMadeNotice(2, 1);
  EXPECT_NE(H().Boxes()[0].text.find("ТН 6 Орлов: Доход с кодом 1010 (ставка 13%) - сумма за год меньше нуля (-2000.00)"),
            std::string::npos)
      << H().Boxes()[0].text;
  EXPECT_EQ(H().Boxes()[1].caption, "Сообщение");
  const auto files = FilesMatching(Dir() / "out", "NO_PRIB_.*\\.XML");
  ASSERT_EQ(files.size(), 1u);
  const auto persons = Certificates(ReadCp1251(files[0]), "СведДохФЛ");
  EXPECT_EQ(persons.size(), 2u);
  EXPECT_NE(persons.at("Иванов").find("<СумДох КодДоход=\"1010\" СумДоход=\"4000.00\"/>"), std::string::npos);
  EXPECT_EQ(persons.at("Петров").find("ИННФЛ"), std::string::npos);
  EXPECT_NE(persons.at("Петров").find("КодВидДок=\"14\" СерНомДок=\"123456789\""), std::string::npos);
  EXPECT_EQ(persons.count("Орлов"), 0u);
}

}  // namespace
