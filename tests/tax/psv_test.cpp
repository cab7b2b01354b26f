// ПСВ: the monthly personified data file for the tax office, its print and archive.
#include "core/program_state.h"
#include "reportout/FormSpkMonth.h"
#include "support/xsd.h"
#include "tax/Psv.h"
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
using testsupport::Row;
using Table = std::vector<std::vector<std::string>>;
namespace fs = std::filesystem;

const char* const kSchema = "fns/NO_PERSSVFL_1_297_00_05_01_02.xsd";

class Psv : public TaxFixture {
 protected:
  void Open(int year, Row card = {}) {
    WriteCard(card);
    InstallTemplates();
    WriteTable(YearFolder(year), "sps_ls.dbf",
               {Account("БОРИСОВ", "      2", 0.02,
                        {{"IMA", std::string("БОРИС")}, {"STR_NOM", std::string("112-233-445 95")},
                         {"INN", std::string("7701234567")}, {"PRIZ", true}}),
                Account("АНДРЕЕВ", "      1", 0.01,
                        {{"IMA", std::string("АНДРЕЙ")}, {"OTCH", std::string("АНДРЕЕВИЧ")},
                         {"STR_NOM", std::string("123-456-789-64")}, {"INN", std::string("771234567859")},
                         {"PRIZ", true}}),
                Account("ВАСИЛЬЕВ", "      3", 0.03,
                        {{"IMA", std::string("ВАСИЛИЙ")}, {"STR_NOM", std::string("112-233-446 96")}, {"PRIZ", true}}),
                Account("ГРИГОРЬЕВ", "      4", 0.04, {{"IMA", std::string("ГРИГОРИЙ")}})});
    WriteTable(YearFolder(year), "bs2017.dbf",
               {{{"IDENT", 0.01}, {"NS3", 30000.0}, {"NS4", 1.0}}, {{"IDENT", 0.02}, {"NS3", 12345.6}}});
    if (year >= 2020) WriteTable(YearFolder(year), "ml2020.dbf", {{{"IDENT", 0.01}, {"NS3", 500.25}}});
    StartYear(year);
    fs::create_directories(Dir() / "out");
  }
  // Runs the command; returns the print rows as they stood when the print was shown.
  Table Run(std::vector<std::pair<std::string, std::string>> sets) {
    Table rows;
    report::SetPreviewHandler([&](const report::PreparedReport&) {
      rows = Rows(*Spisok_ls->IndsTable, {"POZ", "FAM", "NAME", "OTCH", "SNILS", "INN", "MONTH", "OGRN", "SUMMA", "PR_FIO"});
    });
    H().QueueDialog("FormSpkMonth", vcl::DialogAnswer::Ok(std::move(sets)));
    MainWindow->MainMenu1->FindItem("Персонифицированные сведения о физических лицах (ПСВ)/Создать отчет")->UserClick();
    report::SetPreviewHandler(nullptr);
    return rows;
  }
  std::vector<std::pair<std::string, std::string>> March(bool separate = true) {
    return {{"ComboBox1.ItemIndex", "2"}, {"DateEdit1.Text", "05.04.2023"}, {"DirectoryEdit1.Text", (Dir() / "out").string()},
            {"CheckBox1.Checked", separate ? "True" : "False"}};
  }
};

TEST_F(Psv, FileOfTheSelectedInSurnameOrderWithPrintAndArchive) {
  Open(2023);
  Spisok_ls->ShortName = "Ромашка";
  const std::string index = Acc().IndexName();
  Acc().Last();
  const double current = Field("IDENT");
  Table rows = Run(March());

  auto files = FilesMatching(Dir() / "out" / "psv-03-2023", "NO_PERSSVFL_7701_7701_7701234567770101001_20230405_.*\\.XML");
  ASSERT_EQ(files.size(), 1u);
  const std::string id = files[0].stem().string();
  bool crlf = false;
  EXPECT_EQ(ReadCp1251(files[0], &crlf),
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
            "<Файл ВерсПрог=\"ПФ " + std::string(core::kVersion) + "\" ВерсФорм=\"5.01\" ИдФайл=\"" + id + "\">\n"
            "<Документ КНД=\"1151162\" ДатаДок=\"05.04.2023\" НомКорр=\"0\" Период=\"03\" ОтчетГод=\"2023\" "
            "КодНО=\"7701\" ПоМесту=\"214\">\n"
            "<СвНП Тлф=\"4951234567\">\n"
            "<НПЮЛ НаимОрг=\"ООО Ромашка\" ИННЮЛ=\"7701234567\" КПП=\"770101001\"/>\n"
            "</СвНП>\n"
            "<Подписант ПрПодп=\"1\" >\n"
            "<ФИО Фамилия=\"Петрова\" Имя=\"Анна\" Отчество=\"Сергеевна\"/>\n"
            "</Подписант>\n"
            "<ПерсСвФЛ ИННФЛ=\"771234567859\" СНИЛС=\"123-456-789 64\" СумВыпл=\"30500.25\">\n"
            "<ФИО Фамилия=\"АНДРЕЕВ\" Имя=\"АНДРЕЙ\" Отчество=\"АНДРЕЕВИЧ\"></ФИО>\n"
            "</ПерсСвФЛ>\n"
            "<ПерсСвФЛ СНИЛС=\"112-233-445 95\" СумВыпл=\"12345.60\">\n"
            "<ФИО Фамилия=\"БОРИСОВ\" Имя=\"БОРИС\" ></ФИО>\n"
            "</ПерсСвФЛ>\n"
            "<ПерсСвФЛ СНИЛС=\"112-233-446 96\" СумВыпл=\"0.00\">\n"
            "<ФИО Фамилия=\"ВАСИЛЬЕВ\" Имя=\"ВАСИЛИЙ\" ></ФИО>\n"
            "</ПерсСвФЛ>\n"
            "</Документ>\n"
            "</Файл>\n");
  EXPECT_TRUE(crlf);
  auto v = testsupport::ValidateAgainstSchema(files[0], kSchema);
  EXPECT_TRUE(v.valid) << v.errors;

  // The print shows the INN the file holds: none for an INN of 10 digits.
  EXPECT_EQ(rows, (Table{{"1", "АНДРЕЕВ", "АНДРЕЙ", "АНДРЕЕВИЧ", "123-456-789 64", "771234567859", "03", "", "30500.25", "1"},
                         {"2", "БОРИСОВ", "БОРИС", "", "112-233-445 95", "", "03", "", "12345.60", "1"},
                         {"3", "ВАСИЛЬЕВ", "ВАСИЛИЙ", "", "112-233-446 96", "", "03", "", "0.00", "1"}}));
  EXPECT_EQ(Previews().back().templateName, "psv.frf");
  EXPECT_TRUE(FileRows(Dir() / "report", "psv.DBF", {"FAM"}).empty());

  auto archives = FilesMatching(YearFolder(2023) / "psv" / "03", "2025-03-01-\\d\\d-\\d\\d");
  ASSERT_EQ(archives.size(), 1u);
  EXPECT_TRUE(fs::exists(archives[0] / "1.frp"));
  EXPECT_EQ(os::ReadFile(archives[0] / files[0].filename()), os::ReadFile(files[0]));
  EXPECT_EQ(os::ReadFile(archives[0] / "1.amb"), "      1\r\n      2\r\n      3\r\n");

  EXPECT_EQ(Acc().IndexName(), index);
  EXPECT_EQ(Field("IDENT"), current);
}

TEST_F(Psv, AnInnTheOfficeWouldRefuseIsLeftOutAndNamed) {
  // Wrong check digits, and 10 digits: both written without the INN, the persons kept, and
  // the notice after the check names them as the other tax files do.
  Open(2023);
  GoTo(0.01);
  Acc().Edit();
  Acc().FieldByName("INN").SetAsString("771234567890");
  Acc().Post();
  Table rows = Run(March(false));
  auto files = FilesMatching(Dir() / "out", "NO_PERSSVFL_.*\\.XML");
  ASSERT_EQ(files.size(), 1u);
  ASSERT_EQ(H().Boxes().size(), 2u);
  EXPECT_EQ(H().Boxes()[0].caption, "Сообщение");
  EXPECT_EQ(H().Boxes()[0].text,
            "В файле ПСВ не будут указаны неверные данные:\n"
            "ТН 1 АНДРЕЕВ: ИНН - \"771234567890\" неверные контрольные цифры, ИНН не будет указан\n"
            "ТН 2 БОРИСОВ: ИНН - \"7701234567\" должен состоять из 12 цифр, ИНН не будет указан\n"
            "Остальные сведения этих лиц войдут в файл.");
  EXPECT_EQ(H().Boxes()[1].text, FileNotice(files));
  const std::string text = ReadCp1251(files[0]);
  EXPECT_EQ(text.find("ИННФЛ"), std::string::npos) << text;
  EXPECT_NE(text.find("<ПерсСвФЛ СНИЛС=\"123-456-789 64\" СумВыпл=\"30500.25\">"), std::string::npos) << text;
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& row : rows) EXPECT_EQ(row[5], "") << row[1];
}

TEST_F(Psv, EntrepreneurAnnulmentAndARepresentativeWithoutName) {
  Open(2023, {{"INN", std::string("771234567859")}, {"FAMF", std::string("Ким")}, {"IMAF", std::string("Ольга")},
              {"OTHET", std::string("")}, {"TEL", std::string("123")}});
  Spisok_ls->Ogrn = "304770000123456";
  Spisok_ls->SignerKind = 2;
  Spisok_ls->RepresentativeDocument = "Доверенность N 5";
  dbf::Table& t = Acc();
  for (t.First(); !t.Eof(); t.Next()) {
    t.Edit();
    t.FieldByName("PRIZ").SetAsBoolean(tx::Trim(t.FieldByName("TN").AsString()) == "2");
    t.Post();
  }
  auto sets = March(false);
  sets.push_back({"CheckBox2.Checked", "True"});
  sets.push_back({"CSpinEdit2.Value", "1"});
  Table rows = Run(sets);
  auto files = FilesMatching(Dir() / "out", "NO_PERSSVFL_.*\\.XML");
  ASSERT_EQ(files.size(), 1u);
  const std::string text = ReadCp1251(files[0]);
  EXPECT_NE(text.find("НомКорр=\"1\""), std::string::npos);
  EXPECT_NE(text.find("<СвНП>\n<НПФЛ ИННФЛ=\"771234567859\" ОГРНИП=\"304770000123456\">\n"
                      "<ФИО Фамилия=\"Ким\" Имя=\"Ольга\"/>\n</НПФЛ>\n</СвНП>\n"),
            std::string::npos);
  EXPECT_NE(text.find("<Подписант ПрПодп=\"2\" >\n<СвПред НаимДок=\"Доверенность N 5\"/>\n</Подписант>\n"),
            std::string::npos);
  EXPECT_NE(text.find("<ПерсСвФЛ ПрАннулир=\"1\" СНИЛС=\"112-233-445 95\" СумВыпл=\"12345.60\">"), std::string::npos);
  auto v = testsupport::ValidateAgainstSchema(files[0], kSchema);
  EXPECT_TRUE(v.valid) << v.errors;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][7], "304770000123456");
  EXPECT_EQ(rows[0][9], "2");
}

// A year without the reduced-tariff ledger (before 2020) takes the payments of the main one;
// the file itself is filed from 2023 only, and the command says so before it asks anything.
TEST_F(Psv, AYearWithoutTheReducedLedgerTakesTheMainOne) {
  Open(2019);
  EXPECT_EQ(tax::PsvPayments(0.01, 3), 30000.0);
  EXPECT_EQ(tax::PsvPayments(0.02, 3), 12345.6);
  MainWindow->MainMenu1->FindItem("Персонифицированные сведения о физических лицах (ПСВ)/Создать отчет")->UserClick();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "Форма ПСВ за 2019 год не представляется: она представляется с 2023 года!");
  EXPECT_TRUE(FilesMatching(Dir() / "out", ".*").empty());
}

TEST_F(Psv, AMissingFolderWritesAndArchivesNothing) {
  Open(2023);
  auto sets = March();
  sets[2].second = (Dir() / "нет").string();
  Run(sets);
  EXPECT_EQ(LastBox(), "Неверный путь к файлу сброса!!\nПапка: " + (Dir() / "нет").string());
  EXPECT_EQ(LastCaption(), "Предупреждение");
  EXPECT_FALSE(fs::exists(YearFolder(2023) / "psv"));
  EXPECT_TRUE(Previews().empty());

  H().QueueDialog("FormSpkMonth", vcl::DialogAnswer::Cancel());
  MainWindow->N150Click();
  EXPECT_TRUE(Previews().empty());
}

TEST_F(Psv, NothingSelectedWritesNoEmptyFile) {
  Open(2023);
  dbf::Table& t = Acc();
  for (t.First(); !t.Eof(); t.Next()) {
    t.Edit();
    t.FieldByName("PRIZ").SetAsBoolean(false);
    t.Post();
  }
  Spisok_ls->SelectedCount = 0;
  MainWindow->N150Click();
  EXPECT_EQ(LastBox(), "Не выделен ни один Лицевой счет!");
  EXPECT_EQ(LastCaption(), "Ошибка");
  EXPECT_TRUE(H().ModalForms().empty());
  EXPECT_TRUE(FilesMatching(Dir() / "out", ".*").empty());
  EXPECT_FALSE(fs::exists(YearFolder(2023) / "psv"));
}

}  // namespace
