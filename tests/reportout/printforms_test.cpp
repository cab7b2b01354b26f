// The archive of prepared print forms: kept under the output file's name or the 6-НДФЛ
// keys, shown again from a packet-register row.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>

#include "app/Spisok_ls.h"
#include "platform/os/files.h"
#include "platform/report/preview.h"
#include "reportout/PeriodOtchNdfl.h"
#include "reportout/PrintForms.h"
#include "reportout_fixture.h"

namespace {

using reportout_test::ReportoutFixture;
namespace fs = std::filesystem;

TEST(PrintFormNames, FolderOfAnOutputFileAndOfAFragment) {
  using reportout::Ndfl6FolderName;
  using reportout::PrintFormFolderName;
  EXPECT_EQ(PrintFormFolderName("C:\\OUT\\PFR-700-Y-2015-ORG-087-001-012345-DCK-00001.XML"),
            "PFR-700-Y-2015-ORG-087-001-012345-DCK-00001");
  EXPECT_EQ(PrintFormFolderName("/tmp/out/ПФР_Х.tmp"), "ПФР_Х");
  EXPECT_EQ(PrintFormFolderName("NO_FOLDER.XML"), "NO_FOLDER");
  // Nothing usable: never the archive folder itself, never a path outside it.
  for (const char* bad : {"", "C:\\OUT\\", ".XML", "C:\\OUT\\...XML", "x\\a:b.XML", "dir/..abc"})
    EXPECT_FALSE(PrintFormFolderName(bad).has_value()) << bad;
  EXPECT_EQ(Ndfl6FolderName(" 45000000 ", "770101001 ", " 7701", 0), "45000000-770101001-7701-0");
  EXPECT_FALSE(Ndfl6FolderName("..\\..", "x", "y", 1).has_value());
  EXPECT_FALSE(Ndfl6FolderName("a/b", "x", "y", 1).has_value());
}

class PrintForms : public ReportoutFixture {
 protected:
  void SetUp() override {
    ReportoutFixture::SetUp();
    OpenWithAccounts();
    std::ofstream(Dir() / "report" / "one.frf")
        << "tolmarix-report 1\nband ReportTitle height=6\n  text x=0 y=0 w=90 h=5 \"[text]\"\n";
  }
  // Prepares frReport1 printing `text`.
  void Prepare(const std::string& text) {
    Spisok_ls->frReport1.SetVariable("text", report::Value(text));
    ASSERT_TRUE(Spisok_ls->frReport1.LoadAndPrepare(Dir() / "report" / "one.frf"));
  }
  static std::string TextOf(const fs::path& frp) {
    auto r = report::PreparedReport::Load(frp);
    return r.PageAt(0).items.at(0).text;
  }
  fs::path Otch() { return YearFolder(2025) / "otch"; }
  // The print forms of ПФР_1 as an earlier run left them, one page per text.
  void SaveEarlier(std::initializer_list<const char*> texts) {
    Spisok_ls->OutputFilePath = "C:\\OUT\\ПФР_1.XML";
    int n = 0;
    for (const char* text : texts) {
      Prepare(text);
      ASSERT_TRUE(SavePrintForm(++n, 1));
    }
  }
};

TEST_F(PrintForms, NumberOneStartsTheFolderAfreshFurtherNumbersAdd) {
  Spisok_ls->OutputFilePath = "C:\\OUT\\ПФР_1.XML";
  Prepare("first");
  ASSERT_TRUE(SavePrintForm(1, 1));
  Prepare("second");
  ASSERT_TRUE(SavePrintForm(2, 1));
  EXPECT_EQ(TextOf(Otch() / "ПФР_1" / "1.frp"), "first");
  EXPECT_EQ(TextOf(Otch() / "ПФР_1" / "2.frp"), "second");

  Prepare("again");
  SavePrintForm(1, 1);
  EXPECT_EQ(TextOf(Otch() / "ПФР_1" / "1.frp"), "again");
  EXPECT_FALSE(fs::exists(Otch() / "ПФР_1" / "2.frp"));

  // A later number into a folder not made yet makes it; frReport2 when asked.
  Spisok_ls->OutputFilePath = "C:\\OUT\\ПФР_2.XML";
  Spisok_ls->frReport2.SetVariable("text", report::Value("report two"));
  ASSERT_TRUE(Spisok_ls->frReport2.LoadAndPrepare(Dir() / "report" / "one.frf"));
  ASSERT_TRUE(SavePrintForm(3, 2));
  EXPECT_EQ(TextOf(Otch() / "ПФР_2" / "3.frp"), "report two");
}

TEST_F(PrintForms, AFileNameGivingNoFolderKeepsNothingAndDeletesNothing) {
  fs::create_directories(Otch() / "keep");
  std::ofstream(Otch() / "keep" / "1.frp") << "x";
  Prepare("x");
  for (const char* path : {"", "C:\\OUT\\.XML", "C:\\OUT\\a:b.XML"}) {
    H().ClearBoxes();
    Spisok_ls->OutputFilePath = path;
    EXPECT_FALSE(SavePrintForm(1, 1)) << path;
    ASSERT_EQ(H().Boxes().size(), 1u);
    EXPECT_EQ(H().Boxes()[0].text, "Печатная форма отчета не была сохранена!!");
  }
  EXPECT_TRUE(fs::exists(Otch() / "keep" / "1.frp"));
  EXPECT_EQ(fs::directory_iterator(Otch())->path().filename(), "keep");
}

TEST_F(PrintForms, Ndfl6FragmentsAreKeptUnderTheirKeysAndCorrection) {
  PeriodOtchNdfl->CSpinEdit2->SetValue(2);
  Prepare("ndfl");
  ASSERT_TRUE(SaveNdfl6PrintForm(1, " 45000000", "770101001 ", "7701"));
  EXPECT_EQ(TextOf(YearFolder(2025) / "ndfl6" / "45000000-770101001-7701-2" / "1.frp"), "ndfl");
  EXPECT_FALSE(SaveNdfl6PrintForm(1, "..", "..", "x/y"));
  EXPECT_FALSE(fs::exists(YearFolder(2025) / "ndfl6" / "..-..-x"));
}

TEST_F(PrintForms, RegisterRowShowsItsFormsInOrderUntilTheFirstGap) {
  auto keep = [&](const fs::path& folder, std::vector<int> numbers) {
    fs::create_directories(folder);
    for (int n : numbers) {
      Prepare("form " + std::to_string(n));
      Spisok_ls->frReport1.SavePrepared(folder / (std::to_string(n) + ".frp"));
    }
  };
  keep(Otch() / "PACK1", {1, 2, 4});
  keep(Otch() / "PACK2", {3, 4});
  keep(Dir() / "2019" / "otch" / "PACK3", {1});
  keep(Otch() / "PACK3", {1, 2});
  report::ClearPreviewLog();

  ShowSavedPrintForms("PACK1.XML", "ИСХД", 0);
  EXPECT_EQ(report::PreviewLog().size(), 2u);
  EXPECT_TRUE(H().Boxes().empty());

  ShowSavedPrintForms("PACK2.XML", "ИСХД", 0);
  ShowSavedPrintForms("NONE.XML", "ИСХД", 0);
  ASSERT_EQ(H().Boxes().size(), 2u);
  for (const auto& b : H().Boxes()) {
    EXPECT_EQ(b.text, "Печатная форма отчета не была сохранена!!");
    EXPECT_EQ(b.caption, "Предупреждение");
  }
  // A correction of 2019 is kept in the year folder of 2019; КОРР with no year here.
  report::ClearPreviewLog();
  ShowSavedPrintForms("PACK3.XML", "КОРР  ", 2019);
  EXPECT_EQ(report::PreviewLog().size(), 1u);
  report::ClearPreviewLog();
  ShowSavedPrintForms("PACK3.XML", "КОРР", 0);
  EXPECT_EQ(report::PreviewLog().size(), 2u);
}

// An empty form (its writing stopped before anything was written) is no form of an earlier
// program: the box says it is empty and names it with its folder.
TEST_F(PrintForms, AnEmptyPrintFormIsSaidEmpty) {
  fs::create_directories(Otch() / "EMPTY");
  std::ofstream(Otch() / "EMPTY" / "1.frp", std::ios::binary).flush();
  vcl::Guarded([] { ShowSavedPrintForms("EMPTY.XML", "", 0); });
  EXPECT_TRUE(report::PreviewLog().empty());
  ASSERT_EQ(H().Boxes().size(), 1u);
  const std::string text = H().Boxes()[0].text;
  EXPECT_NE(text.find("пуста"), std::string::npos) << text;
  EXPECT_NE(text.find((Otch() / "EMPTY" / "1.frp").string()), std::string::npos) << text;
  EXPECT_EQ(text.find("прежней версией"), std::string::npos) << text;
}

// A form in the earlier program's binary format, or bytes that are no form at all: the box
// names the file and does not say it was the earlier program's.
TEST_F(PrintForms, APrintFormOfTheEarlierProgramIsSaidNotOpened) {
  std::string random(600, '\0');
  unsigned seed = 12345;
  for (char& c : random) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"OLD", std::string("\x17\x00\x01FRF binary", 13)}, {"RANDOM", random}}) {
    SCOPED_TRACE(name);
    H().ClearBoxes();
    fs::create_directories(Otch() / name);
    std::ofstream(Otch() / name / "1.frp", std::ios::binary) << bytes;
    ShowSavedPrintForms(name + ".XML", "", 0);
    EXPECT_TRUE(report::PreviewLog().empty());
    ASSERT_EQ(H().Boxes().size(), 1u);
    EXPECT_EQ(H().Boxes()[0].text, "Печатная форма " + (Otch() / name / "1.frp").string() +
                                       " не может быть открыта: она сохранена прежней версией программы или повреждена!");
  }
}

// A run whose file is not made (its hold ends without Keep) leaves the print forms the
// earlier run saved under that name, and nothing beside them; a run that is kept replaces
// them whole. While the run works the earlier forms stay as they were.
TEST_F(PrintForms, ARunNotKeptLeavesTheEarlierForms) {
  SaveEarlier({"earlier 1", "earlier 2"});
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "not kept");
    {
      reportout::PrintFormsHeld hold;
      Prepare("run 1");
      ASSERT_TRUE(SavePrintForm(1, 1));
      Prepare("run 1 again");
      ASSERT_TRUE(SavePrintForm(1, 1));
      EXPECT_EQ(TextOf(Otch() / "ПФР_1" / "1.frp"), "earlier 1");
      EXPECT_EQ(TextOf(Otch() / "ПФР_1" / "2.frp"), "earlier 2");
      if (keep) hold.Keep();
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Otch())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"ПФР_1"});
    EXPECT_EQ(TextOf(Otch() / "ПФР_1" / "1.frp"), keep ? "run 1 again" : "earlier 1");
    EXPECT_EQ(fs::exists(Otch() / "ПФР_1" / "2.frp"), !keep);
  }
}

// Two programs writing the forms of one file at once (two accountants making the same
// 6-НДФЛ fragment): the folder ends with the whole set of one run, never pages of both, and
// a run that fails after the other put its forms in place leaves those.
TEST_F(PrintForms, TwoRunsAtOnceLeaveTheWholeSetOfOne) {
  SaveEarlier({"earlier"});
  const fs::path folder = Otch() / "ПФР_1";
  auto save = [&](reportout::PrintFormsHeld& run, int n, const std::string& text) {
    Prepare(text);
    const fs::path into = run.SaveFolder(folder, n == 1);
    fs::create_directories(into);
    Spisok_ls->frReport1.SavePrepared(into / (std::to_string(n) + ".frp"));
  };
  auto pages = [&] {
    std::vector<std::string> texts;
    for (int n = 1; fs::exists(folder / (std::to_string(n) + ".frp")); ++n)
      texts.push_back(TextOf(folder / (std::to_string(n) + ".frp")));
    return texts;
  };
  using Pages = std::vector<std::string>;
  struct Case {
    const char* name;
    bool aKept, bKept;
    Pages after;
  };
  for (const Case& c : {Case{"both kept", true, true, Pages{"B 1", "B 2"}},
                        Case{"the first fails after the second is in place", false, true, Pages{"B 1", "B 2"}},
                        Case{"the second fails", true, false, Pages{"A 1", "A 2", "A 3"}}}) {
    SCOPED_TRACE(c.name);
    {
      reportout::PrintFormsHeld a;
      reportout::PrintFormsHeld b;
      save(a, 1, "A 1");
      save(b, 1, "B 1");
      save(a, 2, "A 2");
      save(b, 2, "B 2");
      save(a, 3, "A 3");
      EXPECT_EQ(pages(), Pages{"earlier"});
      a.Commit();
      EXPECT_EQ(pages(), (Pages{"A 1", "A 2", "A 3"}));
      b.Commit();
      EXPECT_EQ(pages(), (Pages{"B 1", "B 2"}));
      if (c.aKept) a.Keep();
      else a.TakeBack();
      if (c.bKept) b.Keep();
      else b.TakeBack();
    }
    EXPECT_EQ(pages(), c.after);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Otch())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"ПФР_1"});
    // The next case starts from the earlier forms again.
    reportout::PrintFormsHeld reset;
    save(reset, 1, "earlier");
    reset.Keep();
  }
}

// A run killed at any write of its print forms leaves, once the year is opened again, the
// earlier forms or the run's, each set whole, and nothing else in the folder.
TEST_F(PrintForms, ARunKilledAtAnyWriteLeavesOneWholeSet) {
  SaveEarlier({"earlier 1", "earlier 2"});
  const fs::path folder = Otch() / "ПФР_1";
  using Texts = std::vector<std::string>;
  long n = 1;
  for (; n < 100; ++n) {
    SCOPED_TRACE(n);
    const pid_t pid = fork();
    if (pid == 0) {
      os::DieAtWrite(n);
      {
        reportout::PrintFormsHeld hold;
        Prepare("run 1");
        SavePrintForm(1, 1);
        Prepare("run 2");
        SavePrintForm(2, 1);
        hold.Keep();
      }
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const bool killed = WIFSIGNALED(status);
    ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
    // What a kill leaves behind goes when the year is opened (a folder without its lock
    // once it is old enough).
    for (int pass = 0; pass < 2; ++pass) {
      for (const auto& e : fs::recursive_directory_iterator(Otch()))
        fs::last_write_time(e.path(), fs::last_write_time(e.path()) - std::chrono::hours(1));
      os::RemoveLeftovers(Dir(), true);
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Otch())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"ПФР_1"});
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) files.insert(e.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"1.frp", "2.frp"}));
    const Texts texts{TextOf(folder / "1.frp"), TextOf(folder / "2.frp")};
    EXPECT_TRUE(texts == (Texts{"earlier 1", "earlier 2"}) || texts == (Texts{"run 1", "run 2"}))
        << texts[0] << ", " << texts[1];
    if (!killed) {
      EXPECT_EQ(texts, (Texts{"run 1", "run 2"}));
      break;
    }
  }
  EXPECT_GT(n, 3) << "the forms and the folder's renames are writes";
  EXPECT_LT(n, 100) << "the run never completed";
}

}  // namespace
