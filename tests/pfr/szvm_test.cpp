// The monthly report СЗВ-М: the document written from the accounts, and the command from
// the dialog to the archive folder, each file validated against the published schema.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/FrmPrd.h"
#include "core/layouts.h"
#include "pfr/Szvm.h"
#include "records/FrmStg.h"
#include "pfr_fixture.h"
#include "platform/report/preview.h"
#include "platform/report/qt/pdf_export.h"
#include "platform/report/report.h"
#include "reportout/FormIns.h"
#include "reportout/FormSpkMonth.h"

namespace {

using namespace pfr;
using pfr_test::PfrFixture;
using pfr_test::ValidateSzvm;
namespace fs = std::filesystem;

const char* const kGuid = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";
const char* const kGuidPattern = "[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}";

std::string CrLf(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* l : lines) out += std::string(l) + "\r\n";
  return out;
}

// --- the document ---------------------------------------------------------------------------

class SzvmDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    accounts.SetInMemory(core::LayoutOf("sps_ls.dbf").fields);
    accounts.Open();
    accounts.AddIndex({"tag_fam", "FAM", ""});
    accounts.SetIndexName("tag_fam");
    print.SetInMemory(core::LayoutOf("szv_m.DBF").fields);
    print.Open();
    card.Region = "087";
    card.Raion = "001";
    card.Nomer = "012345";
    card.Name = "ООО Ромашка";
    card.Inn = "7701234567";
    card.Kpp = "770101001";
    request.month = 3;
    request.typeIndex = 2;
    request.year = 2021;
    request.documentDate = *tx::Date::FromYmd(2021, 4, 5);
    request.shortName = "Ромашка";
  }
  void Add(const std::string& fam, const std::string& ima, const std::string& otch, bool selected,
           const std::string& snils = "", const std::string& inn = "") {
    accounts.Append();
    accounts.FieldByName("FAM").SetAsString(fam);
    accounts.FieldByName("IMA").SetAsString(ima);
    accounts.FieldByName("OTCH").SetAsString(otch);
    accounts.FieldByName("PRIZ").SetAsBoolean(selected);
    accounts.FieldByName("STR_NOM").SetAsString(snils);
    accounts.FieldByName("INN").SetAsString(inn);
    accounts.Post();
  }
  // Writes the document into a file of the temporary folder and returns its bytes.
  std::string Write(int& counter, int* persons = nullptr) {
    std::ofstream f(file(), std::ios::binary);
    int n = WriteSzvmDocument(f, accounts, &print, request, card, kGuid, {9, 7, 0, 180},
                              "http://пф.рф", "12.16.8.2", counter);
    if (persons) *persons = n;
    f.close();
    return testsupport::ReadFileBytes(file());
  }
  fs::path file() const { return dir.path() / "szvm.xml"; }

  testsupport::TempDir dir;
  dbf::Table accounts{"accounts"};
  dbf::Table print{"print"};
  EnterpriseCard card;
  SzvmRequest request;
};

TEST_F(SzvmDocument, SelectedAccountsInSurnameOrderWithTheirPrintRows) {
  Add("Яковлев", "Яков", "Яковлевич", true, "123-456-789 64", "771234567890");
  Add("Иванов", "Иван", "Иванович", false, "111-111-111 11");
  Add("Андреев", "Андрей", "", true, "112-233-445 95", "7701234567");
  Add("Борисов", "Борис", "Борисович", true, "123-456-789-64", "");
  int counter = 1, persons = 0;
  std::string bytes = Write(counter, &persons);
  EXPECT_EQ(persons, 3);
  EXPECT_EQ(counter, 4);
  EXPECT_EQ(bytes, CrLf({
      R"(<?xml version="1.0" encoding="UTF-8"?>)",
      R"(<ЭДПФР xmlns:УТ="http://пф.рф/унифицированныеТипы/2014-01-01" xmlns:АФ="http://пф.рф/АФ" )"
      R"(xmlns:АФ2="http://пф.рф/АФ/2017-01-01" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
      R"(xmlns="http://пф.рф/ВС/СЗВ-М/2017-01-01">)",
      "<СЗВ-М>", "<ТипФормы>3</ТипФормы>",
      "<Страхователь>", "<РегНомер>087-001-012345</РегНомер>",
      "<НаименованиеКраткое>ООО РОМАШКА</НаименованиеКраткое>", "<ИНН>7701234567</ИНН>",
      "<КПП>770101001</КПП>", "</Страхователь>",
      "<ОтчетныйПериод>", "<Месяц>3</Месяц>", "<КалендарныйГод>2021</КалендарныйГод>", "</ОтчетныйПериод>",
      "<СписокЗЛ>",
      R"(<ЗЛ НомерПП="1">)", "<ФИО>", "<УТ:Фамилия>Андреев</УТ:Фамилия>", "<УТ:Имя>Андрей</УТ:Имя>",
      "<УТ:Отчество></УТ:Отчество>", "</ФИО>", "<СНИЛС>112-233-445 95</СНИЛС>", "</ЗЛ>",
      R"(<ЗЛ НомерПП="2">)", "<ФИО>", "<УТ:Фамилия>Борисов</УТ:Фамилия>", "<УТ:Имя>Борис</УТ:Имя>",
      "<УТ:Отчество>Борисович</УТ:Отчество>", "</ФИО>", "<СНИЛС>123-456-789 64</СНИЛС>", "</ЗЛ>",
      R"(<ЗЛ НомерПП="3">)", "<ФИО>", "<УТ:Фамилия>Яковлев</УТ:Фамилия>", "<УТ:Имя>Яков</УТ:Имя>",
      "<УТ:Отчество>Яковлевич</УТ:Отчество>", "</ФИО>", "<СНИЛС>123-456-789 64</СНИЛС>",
      "<ИНН>771234567890</ИНН>", "</ЗЛ>",
      "</СписокЗЛ>",
      "<ДатаЗаполнения>2021-04-05</ДатаЗаполнения>", "</СЗВ-М>",
      "<СлужебнаяИнформация>", "<АФ:GUID>3F2504E0-4F89-41D3-9A0C-0305E82C3301</АФ:GUID>",
      "<АФ:ДатаВремя>2021-04-05T09:07:00+03:00</АФ:ДатаВремя>",
      "<АФ2:ПрограммаПодготовки>Tolmarix 12.16.8.2</АФ2:ПрограммаПодготовки>", "</СлужебнаяИнформация>",
      "</ЭДПФР>"}));
  auto v = ValidateSzvm(file());
  EXPECT_TRUE(v.valid) << v.errors;

  ASSERT_EQ(print.RecordCount(), 3);
  struct Row {
    int poz;
    const char *fam, *ima, *otch, *snils, *inn;
  };
  const Row rows[] = {{1, "АНДРЕЕВ", "АНДРЕЙ", "", "112-233-445 95", "7701234567"},
                      {2, "БОРИСОВ", "БОРИС", "БОРИСОВИЧ", "123-456-789 64", ""},
                      {3, "ЯКОВЛЕВ", "ЯКОВ", "ЯКОВЛЕВИЧ", "123-456-789 64", "771234567890"}};
  print.First();
  for (const Row& r : rows) {
    EXPECT_EQ(print.FieldByName("POZ").AsInteger(), r.poz);
    EXPECT_EQ(print.FieldByName("FAM").AsString(), r.fam);
    EXPECT_EQ(print.FieldByName("IMA").AsString(), r.ima);
    EXPECT_EQ(print.FieldByName("OTCH").AsString(), r.otch);
    EXPECT_EQ(print.FieldByName("SNILS").AsString(), r.snils);
    EXPECT_EQ(print.FieldByName("INN").AsString(), r.inn);
    EXPECT_EQ(print.FieldByName("NM_RBD").AsString(), "Ромашка");
    EXPECT_EQ(print.FieldByName("MONTH").AsString(), "03");
    EXPECT_EQ(print.FieldByName("TP_FORM").AsString(), "ОТМН");
    print.Next();
  }
}

TEST_F(SzvmDocument, FormTypesAndAnEmptySelection) {
  EXPECT_EQ(SzvmFormTypeCode(0), 1);
  EXPECT_EQ(SzvmFormTypeCode(1), 2);
  EXPECT_EQ(SzvmFormTypeCode(2), 3);
  EXPECT_EQ(SzvmPrintFormType(0), "ИСХД");
  EXPECT_EQ(SzvmPrintFormType(1), "ДОП");
  EXPECT_EQ(SzvmPrintFormType(2), "ОТМН");

  // Nobody selected: the employer, the period and the date, but no list.
  Add("Иванов", "Иван", "Иванович", false, "111-111-111 11");
  request.typeIndex = 0;
  int counter = 1;
  std::string bytes = Write(counter);
  EXPECT_EQ(bytes.find("СписокЗЛ"), std::string::npos);
  EXPECT_NE(bytes.find("</ОтчетныйПериод>\r\n<ДатаЗаполнения>"), std::string::npos);
  EXPECT_NE(bytes.find("<ТипФормы>1</ТипФормы>"), std::string::npos);
  EXPECT_EQ(print.RecordCount(), 0);
  auto v = ValidateSzvm(file());
  EXPECT_TRUE(v.valid) << v.errors;
}

TEST_F(SzvmDocument, NamesWithMarkupStayWellFormed) {
  card.Name = "ООО \"Рога & Копыта\" <Север>";
  Add("О'Коннор & Сын", "Джон<", "", true, "123-456-789 64");
  int counter = 1;
  std::string bytes = Write(counter);
  EXPECT_NE(bytes.find("<НаименованиеКраткое>ООО \"РОГА &amp; КОПЫТА\" &lt;СЕВЕР&gt;</НаименованиеКраткое>"),
            std::string::npos);
  EXPECT_NE(bytes.find("<УТ:Фамилия>О'Коннор &amp; Сын</УТ:Фамилия>"), std::string::npos);
  auto v = ValidateSzvm(file());
  EXPECT_TRUE(v.valid) << v.errors;
}

// An account without an insurance number keeps its entry with an empty СНИЛС: the schema
// (and the Fund's check) refuses exactly that element, so the user sees whom to complete.
TEST_F(SzvmDocument, AnAccountWithoutInsuranceNumberKeepsItsEntry) {
  Add("Петров", "Пётр", "Петрович", true, "");
  int counter = 1;
  std::string bytes = Write(counter);
  EXPECT_NE(bytes.find("<СНИЛС></СНИЛС>\r\n</ЗЛ>"), std::string::npos);
  auto v = ValidateSzvm(file());
  EXPECT_FALSE(v.valid);
  EXPECT_NE(v.errors.find("СНИЛС"), std::string::npos) << v.errors;
}

// --- the command ----------------------------------------------------------------------------

class SzvmCommand : public PfrFixture {
 protected:
  void SetUp() override {
    PfrFixture::SetUp();
    tx::Date::SetToday(tx::Date::FromYmd(2021, 4, 5));
    out = Dir() / "out";
    fs::create_directories(out);
  }
  // Ten accounts; Яковлев (TN 1), Андреев (TN 3) and Борисов (TN 10) selected when `select`.
  void Open(bool select = true) {
    WriteCard();
    InstallTemplate();
    const char* names[] = {"Яковлев", "Григорьев", "Андреев", "Дмитриев", "Евгеньев",
                           "Жуков",   "Зайцев",    "Ильин",   "Кузнецов", "Борисов"};
    std::vector<testsupport::Row> rows;
    for (int i = 1; i <= 10; ++i) {
      bool chosen = select && (i == 1 || i == 3 || i == 10);
      rows.push_back(Account(names[i - 1], Tn(i), i * 0.01,
                             {{"PRIZ", chosen},
                              {"IMA", "Имя"},
                              {"OTCH", i == 3 ? "" : "Отчество"},
                              {"STR_NOM", Snils(i)},
                              {"INN", i == 1 ? "771234567890" : ""}}));
    }
    WriteTable(YearFolder(2021), "sps_ls.dbf", rows);
    StartYear(2021);
  }
  void Queue(bool separate = true, const std::string& folder = "") {
    H().QueueDialog("FormSpkMonth",
                    vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "2"},
                                           {"ComboBox2.ItemIndex", "2"},
                                           {"DirectoryEdit1.Text", folder.empty() ? out.string() : folder},
                                           {"CheckBox1.Checked", separate ? "True" : "False"}}));
  }
  std::vector<fs::path> ArchiveFolders() {
    return FilesMatching(YearFolder(2021) / "szvm" / "03", "2021-04-05-\\d\\d-\\d\\d(-\\d+)?");
  }
  int PrintRows() {
    dbf::Table t("check");
    t.SetDatabaseName(Dir() / "report");
    t.SetTableName("szv_m.DBF");
    t.Open();
    int n = static_cast<int>(t.RecordCount());
    t.Close();
    return n;
  }
  fs::path out;
};

TEST_F(SzvmCommand, WritesPrintsAndArchivesTheMonth) {
  Open();
  // Rows an interrupted earlier run left behind.
  WriteTable(Dir() / "report", "szv_m.DBF", {{{"FAM", "ОСТАВШИЙСЯ"}, {"POZ", 1.0}}});
  dbf::Table& accounts = *Spisok_ls->AdsSpsLs;
  ASSERT_TRUE(accounts.Locate("IDENT", {dbf::Value(0.05)}));
  const std::string indexBefore = accounts.IndexName();

  Queue();
  MainWindow->N120Click();

  auto files = FilesMatching(out / "szvm-03-2021",
                             std::string("ПФР_087-001-012345_087001_СЗВ-М_20210405_") + kGuidPattern + "\\.XML");
  ASSERT_EQ(files.size(), 1u) << "boxes: " << H().Boxes().size();
  const std::string name = files[0].filename().string();
  const std::string guid = name.substr(name.size() - 40, 36);
  const std::string bytes = os::ReadFile(files[0]);

  // Bytes: the declaration first (no BOM), every line ended by CR LF.
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u);
  for (std::size_t i = bytes.find('\n'); i != std::string::npos; i = bytes.find('\n', i + 1))
    ASSERT_EQ(bytes[i - 1], '\r') << "line ending at byte " << i;
  EXPECT_TRUE(tx::EndsWith(bytes, "</СлужебнаяИнформация>\r\n</ЭДПФР>\r\n"));
  EXPECT_NE(bytes.find("<АФ:GUID>" + guid + "</АФ:GUID>"), std::string::npos);
  EXPECT_NE(bytes.find("<ТипФормы>3</ТипФормы>"), std::string::npos);
  EXPECT_NE(bytes.find("<Месяц>3</Месяц>\r\n<КалендарныйГод>2021</КалендарныйГод>"), std::string::npos);
  const auto a = bytes.find("Андреев"), b = bytes.find("Борисов"), y = bytes.find("Яковлев");
  EXPECT_TRUE(a < b && b < y);
  EXPECT_NE(bytes.find("<ЗЛ НомерПП=\"3\">\r\n<ФИО>\r\n<УТ:Фамилия>Яковлев"), std::string::npos);
  EXPECT_EQ(bytes.find("Григорьев"), std::string::npos);
  auto v = ValidateSzvm(files[0]);
  EXPECT_TRUE(v.valid) << v.errors;

  // The archive: the print form of exactly this run, the file and the account list.
  auto archives = ArchiveFolders();
  ASSERT_EQ(archives.size(), 1u);
  const std::string frp = os::ReadFile(archives[0] / "1.frp");
  EXPECT_NE(frp.find("ЯКОВЛЕВ"), std::string::npos);
  EXPECT_EQ(frp.find("ОСТАВШИЙСЯ"), std::string::npos);
  EXPECT_EQ(os::ReadFile(archives[0] / name), bytes);
  EXPECT_EQ(os::ReadFile(archives[0] / "1.amb"), "      1\r\n      3\r\n     10\r\n");
  ASSERT_EQ(report::PreviewLog().size(), 1u);
  EXPECT_EQ(report::PreviewLog()[0].templateName, "szv_m.frf");

  // Afterwards: the print table empty, the account and the order as before.
  EXPECT_EQ(PrintRows(), 0);
  EXPECT_FALSE(Spisok_ls->IndsTable->Active());
  EXPECT_EQ(accounts.FieldByName("IDENT").AsFloat(), 0.05);
  EXPECT_EQ(accounts.IndexName(), indexBefore);
  EXPECT_EQ(Spisok_ls->OutputFilePath, (out / "szvm-03-2021").string() + "/");
  EXPECT_EQ(DocumentCounter, 4);
  EXPECT_EQ(H().SplashTexts().back(), "Подождите!Идет обработка Лицевых счетов!");
  // The one box at the end says where the file went.
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "Сформирован файл:\n" + files[0].lexically_normal().string());
  EXPECT_EQ(H().Boxes()[0].caption, "Сообщение");
}

// The file takes its name before its print is shown: the preview finds the file in the
// output folder under its name (and nothing else there), with its print form, its copy and
// its list of accounts in the archive. The copy is a file of its own: whatever is done to the
// file sent later (rewritten, emptied, appended to) leaves it as it was.
TEST_F(SzvmCommand, ThePreviewFindsTheFileInPlaceAndTheArchiveKeepsACopyOfItsOwn) {
  Open();
  std::vector<std::string> outputAtPreview, archiveAtPreview;
  report::SetPreviewHandler([&](const report::PreparedReport&) {
    for (const auto& e : fs::recursive_directory_iterator(out)) outputAtPreview.push_back(e.path().filename().string());
    for (const fs::path& folder : ArchiveFolders())
      for (const auto& e : fs::directory_iterator(folder)) archiveAtPreview.push_back(e.path().filename().string());
  });
  Queue();
  MainWindow->N120Click();
  report::SetPreviewHandler(nullptr);

  const auto files = FilesMatching(out / "szvm-03-2021", ".*");
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  ASSERT_EQ(report::PreviewLog().size(), 1u);
  std::sort(outputAtPreview.begin(), outputAtPreview.end());
  std::vector<std::string> expected{"szvm-03-2021", name};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(outputAtPreview, expected);
  std::sort(archiveAtPreview.begin(), archiveAtPreview.end());
  expected = {"1.amb", "1.frp", name};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(archiveAtPreview, expected);
  EXPECT_EQ(H().Boxes().back().text, "Сформирован файл:\n" + files[0].lexically_normal().string());

  const auto archives = ArchiveFolders();
  ASSERT_EQ(archives.size(), 1u);
  ExpectCopyOfItsOwn(files[0], archives[0] / name);
}

// The document walk leaves the service table alone; at its end the service table shows the
// periods of the account the list comes back to, not those of the last person written.
TEST_F(SzvmCommand, TheServiceTableFollowsTheAccountItComesBackTo) {
  WriteTable(YearFolder(2021), "SPS_STG.DBF",
             {{{"IDENT", 0.05}, {"POZ", 1.0}, {"DATA_N", *tx::Date::FromYmd(2021, 1, 1)},
               {"DATA_E", *tx::Date::FromYmd(2021, 6, 30)}},
              {{"IDENT", 0.05}, {"POZ", 2.0}, {"DATA_N", *tx::Date::FromYmd(2021, 7, 1)},
               {"DATA_E", *tx::Date::FromYmd(2021, 12, 31)}},
              {{"IDENT", 0.01}, {"POZ", 1.0}, {"DATA_N", *tx::Date::FromYmd(2021, 3, 1)},
               {"DATA_E", *tx::Date::FromYmd(2021, 3, 31)}}});
  Open();
  dbf::Table& accounts = *Spisok_ls->AdsSpsLs;
  ASSERT_TRUE(accounts.Locate("IDENT", {dbf::Value(0.05)}));
  ASSERT_NE(FrmStg, nullptr);
  dbf::Table& periods = *FrmStg->AdsStag;
  auto shown = [&periods] {
    std::vector<double> idents;
    for (periods.First(); !periods.Eof(); periods.Next()) idents.push_back(periods.FieldByName("IDENT").AsFloat());
    return idents;
  };
  ASSERT_EQ(shown(), (std::vector<double>{0.05, 0.05}));

  Queue();
  MainWindow->N120Click();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text.rfind("Сформирован файл:\n", 0), 0u) << H().Boxes()[0].text;

  EXPECT_EQ(accounts.FieldByName("IDENT").AsFloat(), 0.05);
  EXPECT_EQ(shown(), (std::vector<double>{0.05, 0.05}));
  // The hooks are back: moving on moves the service table along.
  ASSERT_TRUE(accounts.Locate("IDENT", {dbf::Value(0.01)}));
  EXPECT_EQ(shown(), std::vector<double>{0.01});
}

// The print form as the paper shows it: requisites, period, type, the table of persons and
// the head's signature line. Kept as a PDF among the test artifacts.
TEST_F(SzvmCommand, PrintFormShowsRequisitesAndPersons) {
  Open();
  Queue(false);
  MainWindow->N120Click();
  auto archives = ArchiveFolders();
  ASSERT_EQ(archives.size(), 1u);
  report::Report r("check");
  r.LoadPrepared(archives[0] / "1.frp");
  const fs::path pdf = fs::path(TX_BINARY_DIR) / "test-artifacts" / "pfr" / "szv_m.pdf";
  fs::create_directories(pdf.parent_path());
  report::qt::ExportPdf(r.Prepared(), pdf);
  auto text = testsupport::RunCommand("pdftotext -layout '" + pdf.string() + "' -");
  ASSERT_EQ(text.exitCode, 0);
  for (const char* shown : {"СВЕДЕНИЯ О ЗАСТРАХОВАННЫХ ЛИЦАХ", "087-001-012345", "7701234567", "770101001",
                            "ООО \"РОМАШКА & КО\"", "(месяц) 03 календарного года 2021", "ОТМН",
                            "АНДРЕЕВ ИМЯ", "112-233-003 73", "ЯКОВЛЕВ ИМЯ ОТЧЕСТВО", "771234567890",
                            "Всего застрахованных лиц: 3", "Директор", "Иванов Иван Иванович",
                            "«05» апреля 2021 г."})
    EXPECT_NE(text.output.find(shown), std::string::npos) << shown << "\n" << text.output;
}

// With nothing selected there is no report to make: said before the month is asked, and
// neither a file, a print nor an archive is made.
TEST_F(SzvmCommand, NothingSelectedIsSaidBeforeAnythingIsMade) {
  Open(false);
  MainWindow->N120Click();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "Не выделено ни одного ЛС!");
  EXPECT_EQ(H().Boxes()[0].caption, "Подтверждение");
  EXPECT_TRUE(H().ModalForms().empty());
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_FALSE(fs::exists(YearFolder(2021) / "szvm"));
  EXPECT_TRUE(report::PreviewLog().empty());
}

TEST_F(SzvmCommand, RefusalsWriteNothing) {
  Open();
  dbf::Table& accounts = *Spisok_ls->AdsSpsLs;
  ASSERT_TRUE(accounts.Locate("IDENT", {dbf::Value(0.07)}));

  // Cancel.
  H().QueueDialog("FormSpkMonth", vcl::DialogAnswer::Cancel());
  MainWindow->N120Click();
  EXPECT_TRUE(H().Boxes().empty());

  // A folder that is not there.
  Queue(true, (out / "missing").string());
  MainWindow->N120Click();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "Неверный путь к файлу сброса!!\nПапка: " + (out / "missing").string());
  EXPECT_EQ(H().Boxes()[0].caption, "Предупреждение");
  EXPECT_EQ(accounts.FieldByName("IDENT").AsFloat(), 0.07);

  // A file that cannot be created: a plain file stands where the separate folder would go.
  std::ofstream(out / "szvm-03-2021") << "x";
  Queue(true);
  MainWindow->N120Click();
  ASSERT_EQ(H().Boxes().size(), 2u);
  EXPECT_EQ(H().Boxes()[1].text.rfind("Не удалось создать файл сброса ", 0), 0u) << H().Boxes()[1].text;
  EXPECT_EQ(H().Boxes()[1].caption, "Предупреждение");

  EXPECT_TRUE(FilesMatching(out, "ПФР_.*").empty());
  EXPECT_TRUE(ArchiveFolders().empty());
  EXPECT_TRUE(report::PreviewLog().empty());
  EXPECT_EQ(accounts.FieldByName("IDENT").AsFloat(), 0.07);
  EXPECT_EQ(H().PendingAnswers().size(), 0u);
}

TEST_F(SzvmCommand, ARegistrationNumberThatIsNotDigitsStopsTheCommand) {
  Open();
  dbf::Table& card = *FrmPrd->AdsTun;
  card.Edit();
  card.FieldByName("RAION").SetAsString("0/1");
  card.Post();
  Queue(false);
  MainWindow->N120Click();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text,
            "Регистрационный номер в данных предприятия: код района \"0/1\" должен состоять из 3 цифр!");
  EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_FALSE(fs::exists(YearFolder(2021) / "szvm"));
}

}  // namespace

// The staff an ordinary employer has, all in one month's file: the schema takes it and every
// person is in it once, in surname order; a person the Fund would refuse (no insurance
// number, one whose control digits do not agree) is listed by name and reason, and with
// "Да" the file is made without that person, in the print and the account list too.
TEST_F(SzvmCommand, EveryKindOfStaffDataGivesAValidFile) {
  struct Case {
    std::string fam, ima, otch, inn, snils;  // snils "": a right one of its own
    const char* written;                     // in the file; nullptr: listed and left out
    const char* listed;                      // the reason the list gives
  };
  const Case cases[] = {
      {"Ли", "", "", "", "", "<УТ:Фамилия>Ли</УТ:Фамилия>", ""},
      {"Сёмина", "Алёна", "Пётровна", "", "", "<УТ:Фамилия>Сёмина</УТ:Фамилия>\r\n<УТ:Имя>Алёна</УТ:Имя>", ""},
      {"Римская-Корсакова", "Анна-Мария", "", "", "", "<УТ:Фамилия>Римская-Корсакова</УТ:Фамилия>", ""},
      {"О'Нил \"Младший\"", "Шон", "", "", "", "<УТ:Фамилия>О'Нил \"Младший\"</УТ:Фамилия>", ""},
      {"Смит & <Ко>", "Джон", "", "", "", "<УТ:Фамилия>Смит &amp; &lt;Ко&gt;</УТ:Фамилия>", ""},
      {"Константинопольская-Кржижановская-Ивано", "Ян", "", "", "",
       "<УТ:Фамилия>Константинопольская-Кржижановская-Ивано</УТ:Фамилия>", ""},
      {"Коротков", "Иван", "", "1234567", "", "<УТ:Фамилия>Коротков</УТ:Фамилия>", ""},
      // A foreign employee with an insurance number: the Fund takes Latin letters.
      {"Schmidt", "Hans", "", "", "", "<УТ:Фамилия>Schmidt</УТ:Фамилия>\r\n<УТ:Имя>Hans</УТ:Имя>", ""},
      // Two persons of one name, each with a number of their own.
      {"Иванов", "Иван", "Иванович", "", "", "<УТ:Фамилия>Иванов</УТ:Фамилия>", ""},
      {"Иванов", "Иван", "Иванович", "", "", "<СНИЛС>112-233-010 ", ""},
      // Typed as eleven digits: the same number, written with its separators.
      {"Цой", "Виктор", "", "", "11223344595", "<СНИЛС>112-233-445 95</СНИЛС>", ""},
      // A foreign employee without an insurance number, and a mistyped one.
      {"Smith", "John", "", "", " ", nullptr, "СНИЛС - не заполнено"},
      {"Опечаткин", "Иван", "", "", "112-233-445 96", nullptr,
       "СНИЛС - \"112-233-445 96\" - неверное контрольное число"},
      // Its control number fits, but no such number is issued.
      {"Нулёв", "Иван", "", "", "000-000-000 00", nullptr, "СНИЛС - \"000-000-000 00\" - состоит из одних нулей"},
  };
  // Every year the format covers.
  for (int y : {2021, 2016, 2022}) {
    SCOPED_TRACE(y);
    if (y != 2021) {
      TearDown();
      fs::remove_all(out);
      SetUp();
    }
    tx::Date::SetToday(*tx::Date::FromYmd(y, 4, 5));
    WriteCard();
    InstallTemplate();
    std::vector<testsupport::Row> rows;
    int i = 0;
    for (const Case& c : cases) {
      ++i;
      rows.push_back(Account(c.fam, Tn(i), i * 0.01,
                             {{"PRIZ", true},
                              {"IMA", c.ima},
                              {"OTCH", c.otch},
                              {"STR_NOM", c.snils.empty() ? Snils(i) : c.snils},
                              {"INN", c.inn}}));
    }
    WriteTable(YearFolder(y), "sps_ls.dbf", rows);
    StartYear(y);

    // "Нет": nothing is made, and the separate folder made for the file is gone again.
    Queue(true);
    H().QueueReply(vcl::IDNO);
    MainWindow->N120Click();
    ASSERT_EQ(H().Boxes().size(), 1u);
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_FALSE(fs::exists(YearFolder(y) / "szvm"));

    Queue(false);
    H().QueueReply(vcl::IDYES);
    MainWindow->N120Click();
    ASSERT_EQ(H().Boxes().size(), 3u);
    const auto& asked = H().Boxes()[1];
    EXPECT_EQ(asked.caption, "Подтверждение");
    EXPECT_EQ(asked.text, H().Boxes()[0].text);
    i = 0;
    for (const Case& c : cases) {
      ++i;
      const std::string line = "ТН " + std::to_string(i) + " " + c.fam + ": " + c.listed + "\n";
      EXPECT_EQ(asked.text.find(line) != std::string::npos, c.written == nullptr) << c.fam << "\n" << asked.text;
    }
    auto files = FilesMatching(out, tx::Format("ПФР_087-001-012345_087001_СЗВ-М_%i0405_", y) + kGuidPattern + "\\.XML");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(H().Boxes()[2].text, FileNotice(files));
    const std::string bytes = os::ReadFile(files[0]);
    auto v = ValidateSzvm(files[0]);
    EXPECT_TRUE(v.valid) << v.errors;
    std::string list;  // 1.amb: the persons written
    std::size_t written = 0;
    i = 0;
    for (const Case& c : cases) {
      ++i;
      if (c.written) {
        EXPECT_NE(bytes.find(c.written), std::string::npos) << c.fam;
        list += Tn(i) + "\r\n";
        ++written;
      } else {
        EXPECT_EQ(bytes.find(c.fam), std::string::npos) << c.fam;
      }
    }
    EXPECT_EQ(bytes.find("<ИНН>1234567</ИНН>"), std::string::npos);
    std::size_t persons = 0;
    for (std::size_t at = bytes.find("<ЗЛ "); at != std::string::npos; at = bytes.find("<ЗЛ ", at + 1)) ++persons;
    EXPECT_EQ(persons, written);
    EXPECT_NE(bytes.find(tx::Format("<ЗЛ НомерПП=\"%i\">", int(written))), std::string::npos);
    const auto archives = FilesMatching(YearFolder(y) / "szvm" / "03", tx::Format("%i-04-05-.*", y));
    ASSERT_EQ(archives.size(), 1u);
    std::vector<std::string> amb;
    for (const std::string& tn : reportout::ParseSelectionList(os::ReadFile(archives[0] / "1.amb")))
      amb.push_back(tx::Trim(tn));
    std::sort(amb.begin(), amb.end());
    std::vector<std::string> expected;
    for (std::size_t at = 0; at < list.size(); at = list.find("\r\n", at) + 2)
      expected.push_back(tx::Trim(list.substr(at, list.find("\r\n", at) - at)));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(amb, expected);
    EXPECT_NE(bytes.find(tx::Format("<КалендарныйГод>%i</КалендарныйГод>", y)), std::string::npos) << bytes;
  }
}

// From 2023 the tax office's ПСВ takes the place of СЗВ-М: the command says so before it asks
// anything, and makes nothing.
TEST_F(SzvmCommand, AYearTheFormIsNotFiledForIsRefusedBeforeAnyWork) {
  WriteCard();
  InstallTemplate();
  WriteTable(YearFolder(2024), "sps_ls.dbf", {Account("Андреев", Tn(1), 0.01, {{"PRIZ", true}, {"IMA", "Андрей"}})});
  tx::Date::SetToday(*tx::Date::FromYmd(2024, 4, 5));
  StartYear(2024);
  MainWindow->N120Click();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
  EXPECT_EQ(H().Boxes()[0].text,
            "Форма СЗВ-М за 2024 год не представляется: с 2023 года вместо нее в налоговый орган представляются "
            "Персонифицированные сведения о физических лицах (ПСВ)!");
  EXPECT_TRUE(H().PendingAnswers().empty());
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_FALSE(fs::exists(YearFolder(2024) / "szvm"));
}

// A value the schema refuses that no check before it knows (an INN of twelve characters with
// letters among them): the list names the person, the element and the character.
TEST_F(SzvmCommand, APersonTheSchemaRefusesIsListedByElement) {
  WriteCard();
  InstallTemplate();
  WriteTable(YearFolder(2021), "sps_ls.dbf",
             {Account("Андреев", Tn(1), 0.01, {{"PRIZ", true}, {"IMA", "Андрей"}, {"STR_NOM", Snils(1)}}),
              Account("Борисов", Tn(2), 0.02,
                      {{"PRIZ", true}, {"IMA", "Борис"}, {"STR_NOM", Snils(2)}, {"INN", "7701234567АБ"}})});
  StartYear(2021);
  Queue(false);
  H().QueueReply(vcl::IDYES);
  MainWindow->N120Click();
  ASSERT_EQ(H().Boxes().size(), 2u);
  EXPECT_NE(H().Boxes()[0].text.find("ТН 2 Борисов: ИНН - знак \"А\" недопустим — допускаются цифры\n"),
            std::string::npos)
      << H().Boxes()[0].text;
  auto files = FilesMatching(out, std::string("ПФР_087-001-012345_087001_СЗВ-М_20210405_") + kGuidPattern + "\\.XML");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(H().Boxes()[1].text, FileNotice(files));
  EXPECT_TRUE(ValidateSzvm(files[0]).valid);
  EXPECT_EQ(os::ReadFile(files[0]).find("Борис"), std::string::npos);
  EXPECT_TRUE(FilesMatching(out, ".*\\.ошибка").empty());
}
