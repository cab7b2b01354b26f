// The notice of what a command made and where: whole paths, one a line, cut after ten; the
// collector of a command that completes its files deep inside.
#include "core/notices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/vcl/application.h"
#include "platform/vcl/headless.h"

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
