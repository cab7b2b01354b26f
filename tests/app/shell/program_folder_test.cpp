// The program folder an installed program lays out from its template: a first start, a
// newer template over a folder in use, and records that try to write outside the folder.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/ProgramFolder.h"
#include "app/Update.h"
#include "platform/os/files.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

// A template folder with these files and its record, as the build lays it out.
void MakeTemplate(const fs::path& dir, const std::map<std::string, std::string>& files) {
  fs::remove_all(dir);
  std::string record;
  for (const auto& [path, bytes] : files) {
    fs::create_directories((dir / path).parent_path());
    WriteFileBytes(dir / path, bytes);
    record += update::Sha256Hex(bytes) + "  " + path + "\n";
  }
  WriteFileBytes(dir / app::kTemplateRecord, record);
}

TEST(ProgramFolder, FirstStartLaysOutEverything) {
  TempDir dir;
  MakeTemplate(dir / "template", {{"sps_ls.dbf", "empty table"},
                                  {"spr/STAG.DBF", "classifier"},
                                  {"schemas/pfr/ЕФС-1_2024-01-01.xsd", "<schema/>"},
                                  {"help/index.html", "<html>"}});
  fs::path folder = dir / "home" / "Tolmarix";
  app::LayoutResult r = app::LayOutProgramFolder(dir / "template", folder);
  EXPECT_EQ(r.copied, 4);
  EXPECT_EQ(ReadFileBytes(folder / "schemas/pfr/ЕФС-1_2024-01-01.xsd"), "<schema/>");
  for (const char* d : {"spr", "report", "arc", "TR", "insert", "export"}) EXPECT_TRUE(fs::is_directory(folder / d)) << d;
  EXPECT_TRUE(app::IsProgramFolder(folder));
  EXPECT_EQ(app::ReadTemplateRecord(folder / app::kTemplateRecord),
            app::ReadTemplateRecord(dir / "template" / app::kTemplateRecord));

  // The next start finds nothing to do.
  r = app::LayOutProgramFolder(dir / "template", folder);
  EXPECT_EQ(r.copied + r.replaced + r.kept, 0);
}

TEST(ProgramFolder, NewerTemplateReplacesOnlyWhatTheUserLeftAlone) {
  TempDir dir;
  fs::path folder = dir / "Tolmarix";
  MakeTemplate(dir / "t1", {{"report/szvm.frf", "form 1"}, {"spr/TERRIT.DBF", "codes 1"}, {"spr/WORKS.DBF", "works 1"}});
  app::LayOutProgramFolder(dir / "t1", folder);
  // The user edits one classifier and works in a year; another file was there before any
  // layout, in other letter case.
  WriteFileBytes(folder / "spr/TERRIT.DBF", "codes edited by the user");
  fs::create_directories(folder / "2025");
  WriteFileBytes(folder / "2025/sps_ls.dbf", "the year's accounts");
  fs::create_directories(folder / "HELP");
  WriteFileBytes(folder / "HELP/INDEX.HTML", "a guide from elsewhere");

  MakeTemplate(dir / "t2", {{"report/szvm.frf", "form 2"},
                            {"spr/TERRIT.DBF", "codes 2"},
                            {"spr/WORKS.DBF", "works 1"},
                            {"help/index.html", "guide 2"},
                            {"schemas/new.xsd", "new schema"}});
  app::LayoutResult r = app::LayOutProgramFolder(dir / "t2", folder);
  EXPECT_EQ(ReadFileBytes(folder / "report/szvm.frf"), "form 2");
  EXPECT_EQ(ReadFileBytes(folder / "spr/TERRIT.DBF"), "codes edited by the user");
  EXPECT_EQ(ReadFileBytes(folder / "HELP/INDEX.HTML"), "a guide from elsewhere");
  EXPECT_FALSE(fs::exists(folder / "help"));  // no second folder beside HELP
  EXPECT_EQ(ReadFileBytes(folder / "schemas/new.xsd"), "new schema");
  EXPECT_EQ(ReadFileBytes(folder / "2025/sps_ls.dbf"), "the year's accounts");
  EXPECT_EQ(r.copied, 1);
  EXPECT_EQ(r.replaced, 1);
  EXPECT_EQ(r.kept, 2);

  // The user's edit stays through later templates too.
  MakeTemplate(dir / "t3", {{"spr/TERRIT.DBF", "codes 3"}});
  app::LayOutProgramFolder(dir / "t3", folder);
  EXPECT_EQ(ReadFileBytes(folder / "spr/TERRIT.DBF"), "codes edited by the user");
}

TEST(ProgramFolder, RecordNeverLeadsOutsideTheFolder) {
  TempDir dir;
  const std::string h = update::Sha256Hex("x");
  WriteFileBytes(dir / "record", h + "  ../outside.txt\n" + h + "  /etc/passwd\n" + h + "  a/../../b\n" +
                                     h + "  spr/ok.dbf\r\n" + "not a line\n" + h + " one-blank\n");
  std::map<std::string, std::string> r = app::ReadTemplateRecord(dir / "record");
  EXPECT_EQ(r, (std::map<std::string, std::string>{{"spr/ok.dbf", h}}));
  EXPECT_TRUE(app::ReadTemplateRecord(dir / "missing").empty());
}

TEST(ProgramFolder, TemplateWithoutRecordIsTakenAsItIs) {
  TempDir dir;
  fs::create_directories(dir / "t/spr");
  WriteFileBytes(dir / "t/spr/PAY.DBF", "pay");
  app::LayOutProgramFolder(dir / "t", dir / "f");
  EXPECT_EQ(ReadFileBytes(dir / "f/spr/PAY.DBF"), "pay");
  EXPECT_EQ(app::ReadTemplateRecord(dir / "f" / app::kTemplateRecord).count("spr/PAY.DBF"), 1u);
}

}  // namespace
