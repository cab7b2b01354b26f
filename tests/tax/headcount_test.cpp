// The average headcount: months of a person, the stored value, the per-person list and the
// statement with its file NO_SRCHIS.
#include "core/program_state.h"
#include "platform/os/binary.h"
#include "platform/vcl/menus.h"
#include "reportout/PerOtch.h"
#include "support/file_limit.h"
#include "tax/FormChsl.h"
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
using testsupport::Row;
namespace fs = std::filesystem;

TEST(HeadcountMonths, OnlyMonthsEmployedOnEveryDayCount) {
  auto d = [](int y, int m, int day) { return *tx::Date::FromYmd(y, m, day); };
  struct Case {
    tx::Date hired, dismissed;
    int year, months;
  } cases[] = {
      {d(2023, 3, 1), {}, 2023, 10},            {d(2023, 3, 2), {}, 2023, 9},
      {d(2020, 1, 1), d(2023, 4, 30), 2023, 4}, {d(2020, 1, 1), d(2023, 4, 29), 2023, 3},
      {d(2023, 6, 1), d(2023, 6, 30), 2023, 1}, {d(2023, 6, 2), d(2023, 6, 30), 2023, 0},
      {d(2023, 6, 1), d(2023, 6, 29), 2023, 0}, {d(2024, 1, 1), {}, 2023, 0},
      {d(2020, 1, 1), d(2022, 12, 31), 2023, 0}, {{}, {}, 2023, 12},
      {d(2024, 2, 1), d(2024, 2, 29), 2024, 1},  // leap February
  };
  for (const Case& c : cases)
    EXPECT_EQ(tax::HeadcountMonths(c.hired, c.dismissed, c.year), c.months) << c.hired.ToDmy() << " - " << c.dismissed.ToDmy();
}

class Headcount : public TaxFixture {
 protected:
  void Open(int year, std::vector<Row> accounts, Row card = {}) {
    WriteCard(card);
    InstallTemplates();
    WriteTable(YearFolder(year), "sps_ls.dbf", accounts);
    StartYear(year);
  }
  static Row Person(const std::string& fam, const std::string& tn, double ident, tx::Date hired, tx::Date dismissed,
                    bool selected = true) {
    return Account(fam, tn, ident, {{"DATE_POST", hired}, {"DATE_UVOL", dismissed}, {"PRIZ", selected}});
  }
};

TEST_F(Headcount, FivePeopleOfSixMonthsGiveThree) {
  std::vector<Row> people;
  for (int i = 1; i <= 5; ++i)
    people.push_back(Person("РАБОТНИК", tx::Format("%7i", i), i / 100.0, D(2023, 7, 1), {}));
  people.push_back(Person("НЕ ВЫДЕЛЕН", "      9", 0.09, D(2020, 1, 1), {}, false));
  Open(2023, people);
  Acc().SetIndexName("tag_fam");
  H().QueueDialog("FormChsl", vcl::DialogAnswer::Ok());
  tax::CalculateHeadcount(*Spisok_ls);
  EXPECT_DOUBLE_EQ(HeadcountTotal, 2.5);
  EXPECT_EQ(FormChsl->RxCalcEdit1->Value(), 3);
  EXPECT_EQ(Acc().IndexName(), "tag_fam");  // walked in the list's own order
  const std::string stored = os::ReadFile(YearFolder(2023) / "chisl.amb");
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(os::LoadInt32(stored.data()), 3);

  H().QueueDialog("FormChsl", vcl::DialogAnswer::Cancel({{"RxCalcEdit1.Value", "40"}}));
  tax::EditHeadcount(*Spisok_ls);
  EXPECT_EQ(tax::ReadHeadcountFile(YearFolder(2023)), 3);
}

TEST_F(Headcount, PerPersonListOfTheSelected) {
  Open(2023, {Person("ИВАНОВ", "     11", 0.01, D(2023, 3, 1), {}), Person("ПЕТРОВ", "     12", 0.02, D(2023, 3, 2), {}),
              Person("СИДОРОВ", "     13", 0.03, D(2023, 1, 1), {}, false)});
  std::vector<std::vector<std::string>> rows;
  report::SetPreviewHandler([&](const report::PreparedReport&) {
    rows = FileRows(Dir() / "report", "sr_chsl.DBF", {"TN", "FAM", "YEAR", "MONTH", "QUAT_SPS"});
  });
  tax::PrintHeadcountList(*Spisok_ls);
  report::SetPreviewHandler(nullptr);
  ASSERT_EQ(Previews().size(), 1u);
  EXPECT_EQ(Previews()[0].templateName, "sr_chsl.frf");
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"     11", "ИВАНОВ", "2024", "01", "0.83"},
                                                        {"     12", "ПЕТРОВ", "2024", "01", "0.75"}}));
  EXPECT_TRUE(FileRows(Dir() / "report", "sr_chsl.DBF", {"TN"}).empty());
}

TEST_F(Headcount, StatementAndFileOfTheNextYearsFirstDay) {
  fs::create_directories(Dir() / "out");
  Open(2023, {}, {{"EXPORT", (Dir() / "out").string()}});
  PerOtch->DateEdit1->SetDate(D(2024, 1, 20));
  tax::WriteHeadcountFile(YearFolder(2023), 17);
  int yearPrinted = 0;
  report::SetPreviewHandler([&](const report::PreparedReport&) { yearPrinted = core::State().ReportYear; });
  H().QueueDialog("FormChsl", vcl::DialogAnswer::Ok());
  MainWindow->N78Click();
  report::SetPreviewHandler(nullptr);
  EXPECT_EQ(yearPrinted, 2024);
  EXPECT_EQ(core::State().ReportYear, 2023);
  ASSERT_EQ(Previews().size(), 1u);
  EXPECT_EQ(Previews()[0].templateName, "sr_chsl1.frf");
  EXPECT_EQ(FormChsl->RxCalcEdit1->Value(), 17);

  auto files = FilesMatching(Dir() / "out", "NO_SRCHIS_7701_7701_7701234567770101001_20240120_.*\\.XML");
  ASSERT_EQ(files.size(), 1u);
  const std::string id = files[0].stem().string();
  const std::string guid = id.substr(id.size() - 36);
  bool crlf = false;
  const std::string text = ReadCp1251(files[0], &crlf);
  EXPECT_TRUE(crlf);
  EXPECT_EQ(text,
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
            "<Файл xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:noNamespaceSchemaLocation=\"NO_SRCHIS_1_082_00_04_01_01.XSD\" ИдФайл=\"" + id +
                "\" ВерсФорм=\"4.01\" ТипИнф=\"СВЕДСРСПИСЧИСЛ\" ВерсПрог=\"ПФ " + std::string(core::kVersion) + "\" КолДок=\"1\">\n"
                "<ИдОтпр ДолжОтв=\"Главный бухгалтер\" Тлф=\"4951234567\">\n"
                "<ФИООтв Фамилия=\"Петрова\" Имя=\"Анна\" Отчество=\"Сергеевна\"/>\n"
                "</ИдОтпр>\n"
                "<Документ ИдДок=\"" + guid + "\">\n"
                "<СвНП>\n"
                "<НПЮЛ НаимОрг=\"ООО Ромашка\" ИННЮЛ=\"7701234567\" КПП=\"770101001\">\n"
                "<СвРукОрг Фамилия=\"Иванов\" Имя=\"Иван\" Отчество=\"Иванович\"/>\n"
                "</НПЮЛ>\n"
                "</СвНП>\n"
                "<ОписПерСвед КНД=\"1110018\" ДатаДок=\"01.03.2025\"/>\n"
                "<СодПерСвед ДатаСредСпЧисл=\"01.01.2024\" КолЧел=\"17\"/>\n"
                "</Документ>\n"
                "</Файл>");
}

// The count typed in the report's dialog is saved with the report: a report that fails (a
// full disk: files may not grow past a limit) keeps the count saved before it, and says so
// once.
TEST_F(Headcount, AReportThatFailsKeepsTheCountSavedBefore) {
  fs::create_directories(Dir() / "out");
  Open(2023, {}, {{"EXPORT", (Dir() / "out").string()}});
  tax::WriteHeadcountFile(YearFolder(2023), 17);
  int failed = 0, made = 0;
  for (rlim_t limit : {256, 512, 1024, 2048, 4096, 8192, 16384, 65536}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    const testsupport::LimitedRun run = testsupport::InChildWithFileLimit(limit, [&] {
      H().ClearBoxes();
      H().QueueDialog("FormChsl", vcl::DialogAnswer::Ok({{"RxCalcEdit1.Value", "25"}}));
      MainWindow->Find<vcl::MenuItem>("N78")->UserClick();
      int errors = 0;
      for (const auto& b : H().Boxes()) errors += b.IsError();
      return std::to_string(errors) + "|" + std::to_string(tax::ReadHeadcountFile(YearFolder(2023)));
    });
    ASSERT_TRUE(run.exited);
    if (run.output == "0|25") {
      ++made;
      continue;
    }
    ++failed;
    EXPECT_EQ(run.output, "1|17");
  }
  EXPECT_GT(failed, 0);
  EXPECT_GT(made, 0);
}

TEST_F(Headcount, EntrepreneurWithoutPatronymicAndNoSender) {
  fs::create_directories(Dir() / "out");
  Open(2023, {},
       {{"EXPORT", (Dir() / "out").string()}, {"INN", std::string("771234567890")}, {"OTHET", std::string("Ли")},
        {"FAMF", std::string("Ким")}, {"IMAF", std::string("Ольга")}, {"OTCHF", std::string("")}});
  H().QueueDialog("FormChsl", vcl::DialogAnswer::Ok({{"RxCalcEdit1.Value", "2"}}));
  MainWindow->N78Click();
  auto files = FilesMatching(Dir() / "out", "NO_SRCHIS_.*\\.XML");
  ASSERT_EQ(files.size(), 1u);
  const std::string text = ReadCp1251(files[0]);
  EXPECT_EQ(text.find("<ИдОтпр"), std::string::npos);
  EXPECT_NE(text.find("<НПИП ИННИП=\"771234567890\">\n<ФИОИП Фамилия=\"Ким\" Имя=\"Ольга\"/>\n</НПИП>\n"),
            std::string::npos);
  EXPECT_NE(text.find("КолЧел=\"2\""), std::string::npos);
  EXPECT_EQ(tax::ReadHeadcountFile(YearFolder(2023)), 2);
}

TEST_F(Headcount, CancelEndsAndAMissingFolderWritesNothing) {
  Open(2023, {}, {{"EXPORT", (Dir() / "нет").string()}});
  H().QueueDialog("FormChsl", vcl::DialogAnswer::Cancel());
  MainWindow->N78Click();
  EXPECT_TRUE(Previews().empty());
  EXPECT_TRUE(H().Boxes().empty());

  H().QueueDialog("FormChsl", vcl::DialogAnswer::Ok());
  MainWindow->N78Click();
  EXPECT_EQ(Previews().size(), 1u);  // the statement is printed first
  EXPECT_EQ(LastBox(), "Неверный путь к файлу сброса!!\nПапка: " + (Dir() / "нет").string());
  EXPECT_EQ(LastCaption(), "Предупреждение");
  EXPECT_TRUE(FilesMatching(Dir(), "NO_SRCHIS.*").empty());
}

}  // namespace
