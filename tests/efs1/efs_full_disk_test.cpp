// ЕФС-1 1.2 on a disk that fills up: the command runs in a child process in which no file may
// grow past a limit (as a full disk refuses the writes), for limits from a few kilobytes to
// more than the whole run needs. Whatever the limit, either everything is made (the file,
// its print form and its archive copy, and one notice naming the file) or nothing is: one
// Russian message says so, and no file the user could send is left in the output folder,
// nor a copy of it in the report archive.
#include <sys/resource.h>

#include <algorithm>
#include <functional>

#include "efs1_fixture.h"
#include "support/file_limit.h"

namespace {

using efs1_test::D;
using efs1_test::Efs1Fixture;
using testsupport::Row;
namespace fs = std::filesystem;

// Runs `command` in a child process whose files may not grow past `limit` bytes and gives
// back the boxes it showed, "caption: text" each.
std::vector<std::string> RunWithFileLimit(rlim_t limit, const std::function<void()>& command,
                                          const std::function<std::vector<std::string>()>& boxes) {
  const testsupport::LimitedRun run = testsupport::InChildWithFileLimit(limit, [&] {
    std::string out;
    try {
      command();
    } catch (const std::exception& e) {
      out += std::string("exception: ") + e.what() + '\0';
    }
    for (const std::string& b : boxes()) out += b + '\0';
    return out;
  });
  std::vector<std::string> shown;
  for (std::size_t from = 0, at; (at = run.output.find('\0', from)) != std::string::npos; from = at + 1)
    shown.push_back(run.output.substr(from, at - from));
  if (!run.exited) shown.push_back("the child ended by signal " + std::to_string(run.signal));
  return shown;
}

class EfsFullDisk : public Efs1Fixture {
 protected:
  void Open(int persons) {
    WriteCard();
    InstallTemplates({"stg_err.frf", "stg2024.frf", "odv23.frf"});
    std::vector<Row> accounts, service, ledger;
    for (int i = 1; i <= persons; ++i) {
      const double ident = i / 100.0;
      accounts.push_back(Account(tx::Format("Ёлкина-%02i", i), Tn(i), ident,
                                 {{"PRIZ", true}, {"IMA", "Анна"}, {"STR_NOM", Snils(i)}, {"DAT_BORN", D(1980, 1, 2)},
                                  {"COUNT_STG", 1.0}}));
      service.push_back({{"IDENT", ident}, {"POZ", 1.0}, {"DATA_N", D(2024, 1, 1)}, {"DATA_E", D(2024, 12, 31)}});
      Row r{{"IDENT", ident}};
      for (int m = 1; m <= 12; ++m) r[tx::Format("NS%i", m)] = 1000.0;
      ledger.push_back(r);
    }
    WriteTable(YearFolder(2024), "sps_ls.dbf", accounts);
    WriteTable(YearFolder(2024), "SPS_STG.DBF", service);
    WriteTable(YearFolder(2024), "bs2017.dbf", ledger);
    StartYear(2024);
    tx::Date::SetToday(D(2025, 2, 10));
  }
  void Command() {
    H().ClearBoxes();
    H().QueueDialog("FormSpkStag", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "0"},
                                                          {"DateEdit1.Date", "10.02.2025"},
                                                          {"DirectoryEdit1.Text", out.string()},
                                                          {"CheckBox1.Checked", "True"}}));
    MainWindow->MainMenu1->FindItem("Отчеты/ЕФС-1/1.2 Стаж/Создать отчет")->UserClick();
  }
  std::vector<std::string> Shown() { return BoxTexts(); }
  // Everything under `folder`, as paths relative to it.
  static std::vector<std::string> Everything(const fs::path& folder) {
    std::vector<std::string> found;
    if (!fs::exists(folder)) return found;
    for (const auto& e : fs::recursive_directory_iterator(folder))
      found.push_back(fs::relative(e.path(), folder).generic_string());
    std::sort(found.begin(), found.end());
    return found;
  }
  void Clean() {
    fs::remove_all(out);
    fs::create_directories(out);
    fs::remove_all(YearFolder(2024) / "stag");
  }
};

TEST_F(EfsFullDisk, EitherEverythingIsMadeOrNothingAndOneMessageSaysSo) {
  Open(30);
  // Once without a limit: what the run writes.
  Clean();
  const std::vector<std::string> whole = RunWithFileLimit(RLIM_INFINITY, [&] { Command(); }, [&] { return Shown(); });
  const auto files = EfsFiles(out / "stag-2024", "20250210");
  ASSERT_EQ(files.size(), 1u) << ::testing::PrintToString(whole);
  ASSERT_EQ(whole, std::vector<std::string>{"Сообщение: Сформирован файл:\n" + files[0].lexically_normal().string()});
  const auto xmlSize = fs::file_size(files[0]);
  std::uintmax_t frpSize = 0;
  for (const std::string& f : Everything(YearFolder(2024) / "stag"))
    if (f.ends_with("1.frp")) frpSize = fs::file_size(YearFolder(2024) / "stag" / f);
  ASSERT_GT(frpSize, 0u);

  // Limits from below the smallest of the two to above both.
  const std::uintmax_t top = std::max(xmlSize, frpSize) + 4096;
  int made = 0, notWritten = 0, notArchived = 0, tableFull = 0;
  for (std::uintmax_t limit = 2048; limit <= top; limit += std::max<std::uintmax_t>(top / 12, 1024)) {
    SCOPED_TRACE("limit " + std::to_string(limit) + " (file " + std::to_string(xmlSize) + ", print form " +
                 std::to_string(frpSize) + ")");
    Clean();
    const std::vector<std::string> shown =
        RunWithFileLimit(static_cast<rlim_t>(limit), [&] { Command(); }, [&] { return Shown(); });
    const auto written = EfsFiles(out / "stag-2024", "20250210");
    if (!written.empty()) {
      // Made: the file, the notice naming it, the archive with the print form and the copy.
      ++made;
      ASSERT_EQ(written.size(), 1u);
      EXPECT_EQ(shown, std::vector<std::string>{"Сообщение: Сформирован файл:\n" +
                                                written[0].lexically_normal().string()});
      EXPECT_TRUE(efs1_test::ValidateEfs(written[0]).valid);
      const std::vector<std::string> archive = Everything(YearFolder(2024) / "stag");
      EXPECT_EQ(std::count_if(archive.begin(), archive.end(), [](const std::string& f) { return f.ends_with(".XML"); }),
                1);
      EXPECT_EQ(std::count_if(archive.begin(), archive.end(), [](const std::string& f) { return f.ends_with("1.frp"); }),
                1);
      continue;
    }
    // Not made: one error box, in Russian, and nothing left behind.
    ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(shown);
    const std::string& box = shown[0];
    EXPECT_EQ(box.rfind("Ошибка: ", 0), 0u) << box;
    if (box.find("Ошибка записи файла ") != std::string::npos) {
      ++notWritten;
      EXPECT_NE(box.find(": на диске нет места!!\nФайл не сформирован: освободите место на диске и повторите команду!"),
                std::string::npos)
          << box;
    } else if (box.find("не сформирован: не удалось записать его печатную форму или архивную копию") !=
               std::string::npos) {
      ++notArchived;
    } else {
      // The print table filled while the file is written could not grow: the table layer
      // names it (its words are the table layer's own).
      ++tableFull;
      EXPECT_NE(box.find("stg2017.DBF"), std::string::npos) << box;
    }
    EXPECT_TRUE(Everything(out).empty()) << ::testing::PrintToString(Everything(out));
    EXPECT_TRUE(Everything(YearFolder(2024) / "stag").empty())
        << ::testing::PrintToString(Everything(YearFolder(2024) / "stag"));
  }
  EXPECT_GT(made, 0);
  EXPECT_GT(tableFull, 0) << "no limit stopped the print table";
  EXPECT_GT(notWritten, 0) << "no limit stopped the file itself";
  EXPECT_GT(notArchived, 0) << "no limit stopped the print form or the archive";
}

}  // namespace
