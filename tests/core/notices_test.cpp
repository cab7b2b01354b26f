// The notice of what a command made and where: whole paths, one a line, cut after ten; the
// collector of a command that completes its files deep inside.
#include "core/notices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/report/temp_store.h"
#include "platform/report/value.h"
#include "platform/vcl/application.h"
#include "platform/vcl/headless.h"
#include "support/file_limit.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

TEST(Notices, TextNamesEveryPathWhole) {
  const std::string cwd = fs::current_path().lexically_normal().string();
  struct Case {
    std::vector<fs::path> paths;
    std::string text;
  };
  // However many: every path is named (a long list scrolls in the box).
  std::vector<fs::path> many;
  std::string manyText = "Сформированы:";
  for (int i = 1; i <= 27; ++i) {
    many.push_back("/arc/" + std::to_string(i) + ".zip");
    manyText += "\n/arc/" + std::to_string(i) + ".zip";
  }
  const Case cases[] = {
      {{"/home/buh/Tolmarix/2024/../exp_rsv/01-2024.tmp"}, "Сформированы:\n/home/buh/Tolmarix/exp_rsv/01-2024.tmp"},
      {{"exp_ndfl/2024-7701-770101001-45286575.tmp", "./a b/ПФР_Ёлкин.XML"},
       "Сформированы:\n" + cwd + "/exp_ndfl/2024-7701-770101001-45286575.tmp\n" + cwd + "/a b/ПФР_Ёлкин.XML"},
      {many, manyText},
  };
  for (const Case& c : cases) EXPECT_EQ(core::MadeText("Сформированы", c.paths), c.text);
}

TEST(Notices, OneBoxAtTheEndNamingWhatTheCollectorNoted) {
  vcl::HeadlessBackend& h = vcl::App().UseHeadless();
  core::NoteFileMade("/nowhere/lost.txt");  // no collector: nothing is kept
  core::RunTellingFiles([] {
    core::NoteFileMade("/out/ПФР_1.XML");
    {
      core::MadeFiles inner;  // a command run inside another tells its own
      core::NoteFileMade("/out/inner.XML");
      EXPECT_EQ(inner.Files(), std::vector<fs::path>{"/out/inner.XML"});
    }
    core::NoteFileMade("/out/ПФР_2.XML");
    core::NoteFileMade("/out/../out/ПФР_1.XML");  // the same file once
  });
  core::RunTellingFiles([] {});  // nothing made: nothing said
  core::TellFilesMade({"/arc/24250110.zip"});
  ASSERT_EQ(h.Boxes().size(), 2u);
  EXPECT_EQ(h.Boxes()[0].text, "Сформированы файлы:\n/out/ПФР_1.XML\n/out/ПФР_2.XML");
  EXPECT_EQ(h.Boxes()[0].caption, "Сообщение");
  EXPECT_EQ(h.Boxes()[1].text, "Сформирован файл:\n/arc/24250110.zip");
}

}  // namespace

namespace {

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace

// A print form whose pages cannot be written names the folder they were written to (the
// year's folder, where the program keeps them, or the system's temporary folder when there
// is none), and the message of a file not made says the reason once.
TEST(Notices, APrintFormNotWrittenNamesItsFolderAndTheReasonOnce) {
  testsupport::TempDir dir;
  const fs::path year = dir / "2024";
  const fs::path tmp = dir / "tmp";
  fs::create_directories(year);
  fs::create_directories(tmp);
  struct Case {
    fs::path pageFolder;  // empty: none set
    std::string where;
  };
  const Case cases[] = {{year, "в папку " + year.string() + ":"}, {{}, "во временную папку " + tmp.string() + ":"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const std::string said = testsupport::InChildWithFileLimit(256 << 10, [&] {
      ::setenv("TMPDIR", tmp.c_str(), 1);
      report::SetTempStoreFolder(c.pageFolder);
      try {
        report::TempStore store;
        const std::string page(64 << 10, 'x');
        for (int i = 0; i < 64; ++i) store.Append(page);
        return std::string("written");
      } catch (const report::WriteError& e) {
        return std::string(e.what()) + "\n" + core::FailureReason(e, dir.path());
      }
    }).output;
    const std::string engine = said.substr(0, said.find('\n'));
    const std::string reason = said.substr(said.find('\n') + 1);
    EXPECT_EQ(engine.rfind("Не удалось записать печатную форму " + c.where, 0), 0u) << engine;
    EXPECT_EQ(reason.rfind("Не удалось записать печатную форму " + c.where, 0), 0u) << reason;
    // The system's reason once, in the words of the messages.
    EXPECT_EQ(Count(reason, "на диске нет места"), 1u) << reason;
    EXPECT_EQ(Count(reason, "файл слишком велик"), 0u) << reason;
    EXPECT_EQ(Count(core::FileTakenBackText("/out/ПФР_1.XML", reason), "на диске нет"), 1u);
  }
}
