// The labour-book export trd.dbf: each row writes some personal fields of its account and
// adds, or with the user's consent overwrites, one event of the person's book.
#include <gtest/gtest.h>

#include "app/Spisok_ls.h"
#include "payroll/payroll_fixture.h"
#include "platform/os/files.h"
#include "platform/vcl/application.h"
#include "records/LabourBook.h"

namespace payrolltest {
namespace {

Row Event(const std::string& tn, tx::Date day, int vid, Row more = {}) {
  Row r{{"INNO", std::string(kInn)},      {"TN", tn},          {"FAM", std::string("иванов")},
        {"IMA", std::string("иван")},      {"OTCH", std::string("иванович")}, {"SEX", std::string("М")},
        {"SERIA", std::string("iv бл")},   {"NOM1", std::string("123")},      {"STR_NOM", std::string("123-456-789 64")},
        {"DOLG", std::string("ИНЖЕНЕР")},   {"OTD", std::string("     12")},   {"DATA", day},
        {"VID", double(vid)},              {"DATE_PRIC", day},                {"NOM_PRIC", std::string("15-к")},
        {"DOKUM", std::string("ПРИКАЗ")},  {"UVOL", std::string("ПО СОБСТВЕННОМУ ЖЕЛАНИЮ")},
        {"STAT", std::string("77")},       {"PUNKT", std::string("3")},        {"CH_UVOL", std::string("1")}};
  for (auto& [k, v] : more) r[k] = v;
  return r;
}

class LabourBookImport : public PayrollFixture {
 public:
  fs::path BookFile(const std::string& tn) const { return Dir() / "TR" / (tn + ".stg"); }
  // A book of stored events, written as the labour-book window writes it.
  void StoredBook(const std::string& tn, const std::vector<Row>& events) {
    dbf::Table t("book");
    t.SetInMemory(core::LayoutOf("TrdKng").fields);
    t.Open();
    AppendRows(t, events);
    std::filesystem::create_directories(Dir() / "TR");
    os::WriteFile(BookFile(tn), records::EncodeLabourBook(t, {}, {}));
  }
  std::vector<Row> Book(const std::string& tn) {
    dbf::Table t("book");
    t.SetInMemory(core::LayoutOf("TrdKng").fields);
    t.Open();
    records::LabourBookApplication paper, electronic;
    int count = 0;
    EXPECT_TRUE(records::DecodeLabourBook(os::ReadFile(BookFile(tn)), t, paper, electronic, count));
    std::vector<Row> out;
    for (t.First(); !t.Eof(); t.Next()) {
      Row r;
      for (int i = 0; i < t.DataFieldCount(); ++i) r[t.FieldDefAt(i).name] = t.FieldAt(i).AsValue();
      out.push_back(r);
    }
    return out;
  }
  void Run(const std::vector<Row>& rows) {
    Card();
    Accounts(2024, {Account("ПЕТРОВ", "      1", 0.01, {{"DATE_POST", D(2020, 1, 1)}, {"ADR_REG", std::string("АДРЕС")}})});
    Export("trd.dbf", 2024, rows);
    StartYear(2024);
    Spisok_ls->AdsSpsLs->SetIndexName("tag_fam");
    MainWindow->N143Click();
  }
};

TEST_F(LabourBookImport, APersonWithoutABookGetsOneAndTheAccountItsFields) {
  Run({Event("      1", D(2024, 3, 1), 1), Event("      7", D(2024, 3, 2), 1, {{"FAM", std::string("новиков")}})});
  auto book = Book("1");
  ASSERT_EQ(book.size(), 1u);
  EXPECT_EQ(DateOf(book[0].at("DN")), D(2024, 3, 1));
  EXPECT_EQ(Num(book[0].at("VID")), 1);
  EXPECT_EQ(Text(book[0].at("N_DOC")), "15-к");
  EXPECT_EQ(Text(book[0].at("DOKUM")), "ПРИКАЗ");
  EXPECT_EQ(Text(book[0].at("UVOL")), "");  // a hiring takes no dismissal details
  EXPECT_EQ(Text(book[0].at("KD_FNK")), "");
  Row a = AccountOf(2024, "      1");
  EXPECT_EQ(Text(a.at("FAM")), "ИВАНОВ");
  EXPECT_EQ(Text(a.at("SERIA")), "IV БЛ");
  EXPECT_EQ(Text(a.at("OTDEL")), "     12");
  EXPECT_EQ(DateOf(a.at("DATE_POST")), D(2020, 1, 1));
  EXPECT_EQ(Text(a.at("ADR_REG")), "АДРЕС");
  Row b = AccountOf(2024, "      7");
  EXPECT_DOUBLE_EQ(Num(b.at("IDENT")), 0.02);
  EXPECT_EQ(Text(b.at("FAM")), "НОВИКОВ");
  EXPECT_EQ(Book("7").size(), 1u);
  EXPECT_FALSE(ExportLeft("trd.dbf"));
  EXPECT_EQ(Spisok_ls->AdsSpsLs->IndexName(), "tag_fam");
}

TEST_F(LabourBookImport, TheSameDateAndKindAsksBeforeOverwriting) {
  StoredBook("1", {{{"DN", D(2024, 3, 1)}, {"VID", 5.0}, {"DOLG", std::string("ИНЖЕНЕР")}, {"N_DOC", std::string("1")},
                    {"SVED", std::string("ИЗ ЗАПИСИ")}},
                   {{"DN", D(2024, 3, 1)}, {"VID", 2.0}, {"N_DOC", std::string("2")}}});
  H().QueueReply(vcl::IDOK);
  H().QueueReply(vcl::IDCANCEL);
  Run({Event("      1", D(2024, 3, 1), 5), Event("      1", D(2024, 3, 1), 5, {{"NOM_PRIC", std::string("99")}}),
       Event("      1", D(2024, 3, 1), 3)});
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Такая строка в ТД уже существует!Перезаписать?",
                                               "Такая строка в ТД уже существует!Перезаписать?"}));
  auto book = Book("1");
  ASSERT_EQ(book.size(), 3u);
  Row dismissal;
  for (const Row& r : book)
    if (Num(r.at("VID")) == 5) dismissal = r;
  EXPECT_EQ(Text(dismissal.at("N_DOC")), "15-к");  // the second row was refused
  EXPECT_EQ(Text(dismissal.at("UVOL")), "ПО СОБСТВЕННОМУ ЖЕЛАНИЮ");
  EXPECT_EQ(Text(dismissal.at("STAT")), "77");
  EXPECT_EQ(Text(dismissal.at("CH_UVOL")), "1");
  EXPECT_EQ(Text(dismissal.at("DOLG")), "ИНЖЕНЕР");
  EXPECT_EQ(Text(dismissal.at("SVED")), "ИЗ ЗАПИСИ");
}

TEST_F(LabourBookImport, ContractsOfCivilLawTakeTheirFunctionCode) {
  Run({Event("      1", D(2024, 3, 1), 9), Event("      1", D(2024, 6, 1), 10), Event("      1", D(2024, 7, 1), 4)});
  auto book = Book("1");
  ASSERT_EQ(book.size(), 3u);
  EXPECT_EQ(Text(book[0].at("KD_FNK")), "ДГПХ");
  EXPECT_EQ(Text(book[1].at("KD_FNK")), "ДГПХ");
  EXPECT_EQ(Text(book[2].at("KD_FNK")), "");
  EXPECT_EQ(Text(book[2].at("UVOL")), "");  // "Установление" is no dismissal
}

TEST_F(LabourBookImport, AnotherEmployerOnTheThirdRow) {
  Run({Event("      1", D(2024, 3, 1), 1), Event("      2", D(2024, 3, 1), 1),
       Event("      3", D(2024, 3, 1), 1, {{"INNO", std::string("7799999999")}}), Event("      4", D(2024, 3, 1), 1)});
  EXPECT_EQ(Texts(), std::vector<std::string>{"Программа <<Тескарон>> не соответствует Пенсионному фонду!! "});
  EXPECT_EQ(Rows(2024, "sps_ls.dbf").size(), 2u);
  EXPECT_FALSE(os::FileExists(BookFile("3")));
  EXPECT_FALSE(ExportLeft("trd.dbf"));
}

// A row whose event no book takes (a number that names no file, a damaged book, which is
// never written over) is said as it comes and once more at the end; the export is kept for
// those rows, the others are taken.
TEST_F(LabourBookImport, RowsWhoseEventNoBookTakesKeepTheExport) {
  StoredBook("3", {{{"DN", D(2020, 1, 1)}, {"VID", 1.0}}});
  const std::string whole = os::ReadFile(BookFile("3"));
  const std::string cut = whole.substr(0, whole.size() - 10);
  os::WriteFile(BookFile("3"), cut);
  Run({Event("../x", D(2024, 3, 1), 1), Event("      3", D(2024, 3, 1), 1), Event("      7", D(2024, 3, 2), 1),
       Event("      3", D(2024, 3, 5), 2)});
  EXPECT_FALSE(AccountOf(2024, "../x").empty());
  EXPECT_FALSE(os::FileExists(Dir() / "x.stg"));
  EXPECT_EQ(os::ReadFile(BookFile("3")), cut);
  EXPECT_EQ(Book("7").size(), 1u);
  ASSERT_EQ(H().Boxes().size(), 4u);
  EXPECT_EQ(H().Boxes()[3].caption, "Предупреждение");
  EXPECT_EQ(H().Boxes()[3].text, "Мероприятия не записаны в трудовые книжки ТН: 3, ../x. Остальные строки приняты, "
                                 "файл приема trd.dbf сохранен для повторного приема.");
  EXPECT_TRUE(ExportLeft("trd.dbf"));
}

TEST_F(LabourBookImport, MissingExport) {
  Card();
  StartYear(2024);
  MainWindow->N143Click();
  EXPECT_EQ(Texts(), std::vector<std::string>{"Неверный путь к файлу приема!!"});
}

}  // namespace
}  // namespace payrolltest
