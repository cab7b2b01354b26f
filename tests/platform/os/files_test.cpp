#include "platform/os/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/text/messages.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;
using ::testing::HasSubstr;

std::string Name(const fs::path& p) { return p.filename().string(); }

TEST(OsResolveName, FindsNamesWrittenInAnotherCase) {
  TempDir dir;
  WriteFileBytes(dir / "sps_stg.dbf", "lower");
  WriteFileBytes(dir / "Отчет.txt", "cyr");
  fs::create_directory(dir / "tr");

  struct Case {
    const char* asked;
    const char* found;
  } cases[] = {
      {"SPS_STG.DBF", "sps_stg.dbf"},
      {"Sps_Stg.dbf", "sps_stg.dbf"},
      {"ОТЧЕТ.TXT", "Отчет.txt"},
      {"TR", "tr"},
      {"new_file.dbf", "new_file.dbf"},  // nothing matches: spelled as asked
      {"ОТЧЁТ.TXT", "ОТЧЁТ.TXT"},        // Ё is another letter than Е
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::ResolveName(dir.path(), c.asked), dir / c.found) << c.asked;
  }
}

TEST(OsResolveName, ExactMatchWinsOverOtherSpellings) {
  TempDir dir;
  WriteFileBytes(dir / "PAY.DBF", "upper");
  WriteFileBytes(dir / "pay.dbf", "lower");
  WriteFileBytes(dir / "Pay.dbf", "mixed");
  EXPECT_EQ(Name(os::ResolveName(dir.path(), "pay.dbf")), "pay.dbf");
  EXPECT_EQ(Name(os::ResolveName(dir.path(), "PAY.DBF")), "PAY.DBF");
  // No exact match: the first in byte order of the candidates.
  EXPECT_EQ(Name(os::ResolveName(dir.path(), "pAY.dbf")), "PAY.DBF");
}

TEST(OsResolveName, MissingFolderAndBadNames) {
  TempDir dir;
  EXPECT_EQ(os::ResolveName(dir / "none", "X.DBF"), dir / "none" / "X.DBF");
  for (const char* bad : {"", "..", "a/b", "a\\b"}) {
    EXPECT_THROW(os::ResolveName(dir.path(), bad), os::Error) << bad;
  }
}

TEST(OsResolveName, InvalidUtf8NamesMatchOnlyExactly) {
  TempDir dir;
  WriteFileBytes(dir / "\xE0.dbf", "cp866 name left by an old tool");
  EXPECT_EQ(Name(os::ResolveName(dir.path(), "\xE1.dbf")), "\xE1.dbf");
  EXPECT_EQ(Name(os::ResolveName(dir.path(), "\xE0.dbf")), "\xE0.dbf");
}

TEST(OsResolveName, RemembersOldFoldersButSeesTheirChanges) {
  TempDir dir;
  fs::path tr = dir / "TR";
  fs::create_directory(tr);
  WriteFileBytes(tr / "00012.STG", "x");
  auto age = [&](int hours) {
    fs::last_write_time(tr, fs::file_time_type::clock::now() - std::chrono::hours(hours));
  };
  age(10);  // an old folder: its listing is kept between lookups
  EXPECT_EQ(os::ResolveName(tr, "00012.stg"), tr / "00012.STG");
  EXPECT_EQ(os::ResolveName(tr, "00013.stg"), tr / "00013.stg");

  WriteFileBytes(tr / "00013.STG", "x");
  age(9);  // the folder's time moved on: read again
  EXPECT_EQ(os::ResolveName(tr, "00013.stg"), tr / "00013.STG");

  fs::remove(tr / "00012.STG");
  age(9);  // same time as before the removal, as on a file system with coarse times
  EXPECT_EQ(os::ResolveName(tr, "00012.stg"), tr / "00012.stg");
}

TEST(OsJoin, BuildsWindowsStyleFragmentsComponentByComponent) {
  TempDir dir;
  fs::create_directories(dir / "tr");
  fs::create_directories(dir / "2024" / "old");
  WriteFileBytes(dir / "tr" / "00012.stg", "x");
  WriteFileBytes(dir / "2024" / "old" / "old_stg.dbf", "x");

  EXPECT_EQ(os::Join(dir.path(), "TR\\00012.STG"), dir / "tr" / "00012.stg");
  EXPECT_EQ(os::Join(dir.path(), "2024\\OLD\\OLD_STG.DBF"), dir / "2024" / "old" / "old_stg.dbf");
  EXPECT_EQ(os::Join(dir.path(), "2024/OLD"), dir / "2024" / "old");
  // Leading, trailing and doubled separators and "." are harmless.
  EXPECT_EQ(os::Join(dir.path(), "\\pf-03-2015\\"), dir / "pf-03-2015");
  EXPECT_EQ(os::Join(dir.path(), ".\\tr\\\\x.stg"), dir / "tr" / "x.stg");
  // A missing folder keeps the rest as spelled.
  EXPECT_EQ(os::Join(dir.path(), "SPR\\2024\\PAY.DBF"), dir / "SPR" / "2024" / "PAY.DBF");
}

TEST(OsJoin, RefusesFragmentsThatLeaveTheBase) {
  TempDir dir;
  for (const char* bad : {"..\\etc\\passwd", "TR\\..\\..\\x", "C:\\Windows", "d:"}) {
    EXPECT_THROW(os::Join(dir.path(), bad), os::Error) << bad;
  }
  EXPECT_THROW(os::Join(dir.path(), std::string_view("a\0b", 3)), os::Error);
}

TEST(OsIsPlainName, AcceptsOnlySingleHarmlessNames) {
  for (const char* ok : {"00012", "sps_ls.dbf", "Иванов И.И", "a b"}) EXPECT_TRUE(os::IsPlainName(ok)) << ok;
  for (const char* bad : {"", ".", "..", "../x", "a\\b", "c:", "a*b", "x?", "a|b", "tab\there"}) {
    EXPECT_FALSE(os::IsPlainName(bad)) << bad;
  }
}

TEST(OsCopyFile, ReplacesTheTargetAndKeepsTheTime) {
  TempDir dir;
  WriteFileBytes(dir / "sps_ls.dbf", "template");
  WriteFileBytes(dir / "old.dbf", "previous content that is longer");
  fs::last_write_time(dir / "sps_ls.dbf", fs::file_time_type::clock::now() - std::chrono::hours(48));
  os::CopyFile(dir / "sps_ls.dbf", dir / "old.dbf");
  EXPECT_EQ(ReadFileBytes(dir / "old.dbf"), "template");
  EXPECT_EQ(fs::last_write_time(dir / "old.dbf"), fs::last_write_time(dir / "sps_ls.dbf"));

  os::CopyFile(dir / "sps_ls.dbf", dir / "sps_ls.dbf");  // onto itself: nothing lost
  EXPECT_EQ(ReadFileBytes(dir / "sps_ls.dbf"), "template");
  // No temporary files are left behind.
  EXPECT_EQ(os::ListFolder(dir.path()).size(), 2u);
}

TEST(OsCopyFile, ReportsEveryFailure) {
  TempDir dir;
  WriteFileBytes(dir / "a.dbf", "x");
  fs::create_directory(dir / "folder");
  try {
    os::CopyFile(dir / "a.dbf", dir / "missing" / "a.dbf");
    FAIL() << "copy into a missing folder succeeded";
  } catch (const os::Error& e) {
    EXPECT_THAT(e.what(), HasSubstr((dir / "missing" / "a.dbf").string()));
    EXPECT_THAT(e.what(), HasSubstr("файл или папка не найдены"));
  }
  // Each is said in Russian, the paths aside; so is an unnamed file (a print form) that
  // cannot take the name of a folder.
  auto saysInRussian = [&](const os::Error& e) {
    std::string said = e.what();
    for (std::size_t at; (at = said.find(dir.path().string())) != std::string::npos;) {
      const std::size_t end = said.find_first_of(" :", at);
      said.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    EXPECT_EQ(tx::LatinWords(said), std::vector<std::string>{}) << e.what();
  };
  for (const auto& [from, to] : std::vector<std::pair<fs::path, fs::path>>{
           {dir / "none.dbf", dir / "b.dbf"}, {dir / "folder", dir / "b.dbf"}, {dir / "a.dbf", dir / "folder"}}) {
    try {
      os::CopyFile(from, to);
      ADD_FAILURE() << "copied " << from << " to " << to;
    } catch (const os::Error& e) {
      saysInRussian(e);
    }
  }
  EXPECT_FALSE(fs::exists(dir / "b.dbf"));
  const int unnamed = ::open(dir.path().c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0644);
  if (unnamed >= 0) {
    try {
      os::NameOpenFile(unnamed, dir / "folder");
      ADD_FAILURE() << "an unnamed file took a folder's name";
    } catch (const os::Error& e) {
      saysInRussian(e);
    }
    ::close(unnamed);
  }
}

TEST(OsDeleteFile, TellsDeletedFromAbsentAndThrowsOnFolders) {
  TempDir dir;
  WriteFileBytes(dir / "sps_ls.cdx", "x");
  fs::create_directory(dir / "BAK");
  EXPECT_TRUE(os::DeleteFile(dir / "sps_ls.cdx"));
  EXPECT_FALSE(fs::exists(dir / "sps_ls.cdx"));
  EXPECT_FALSE(os::DeleteFile(dir / "sps_ls.cdx"));
  EXPECT_FALSE(os::DeleteFile(dir / "nofolder" / "x.cdx"));
  EXPECT_THROW(os::DeleteFile(dir / "BAK"), os::Error);
}

TEST(OsRenameFile, ReplacesTargetAndReportsMissingSource) {
  TempDir dir;
  WriteFileBytes(dir / "bak.dbf", "new");
  WriteFileBytes(dir / "sps_stg.dbf", "old");
  os::RenameFile(dir / "bak.dbf", dir / "sps_stg.dbf");
  EXPECT_EQ(ReadFileBytes(dir / "sps_stg.dbf"), "new");
  EXPECT_FALSE(fs::exists(dir / "bak.dbf"));
  EXPECT_THROW(os::RenameFile(dir / "bak.dbf", dir / "x.dbf"), os::Error);
}

TEST(OsCreateFolder, MakesParentsAndReportsAFileInTheWay) {
  TempDir dir;
  os::CreateFolder(dir / "2024" / "efs13" / "01-2024");
  EXPECT_TRUE(os::FolderExists(dir / "2024" / "efs13" / "01-2024"));
  os::CreateFolder(dir / "2024");  // existing: fine
  WriteFileBytes(dir / "file", "x");
  EXPECT_THROW(os::CreateFolder(dir / "file"), os::Error);
  EXPECT_THROW(os::CreateFolder(dir / "file" / "sub"), os::Error);
}

TEST(OsExists, FilesAndFoldersAreTold) {
  TempDir dir;
  WriteFileBytes(dir / "f", "x");
  fs::create_directory(dir / "d");
  EXPECT_TRUE(os::FileExists(dir / "f"));
  EXPECT_FALSE(os::FileExists(dir / "d"));
  EXPECT_FALSE(os::FileExists(dir / "none"));
  EXPECT_TRUE(os::FolderExists(dir / "d"));
  EXPECT_FALSE(os::FolderExists(dir / "f"));
  EXPECT_FALSE(os::FolderExists(dir / "f" / "sub"));
}

TEST(OsDeleteFolderTree, RemovesEverythingButNeverFollowsLinks) {
  TempDir dir;
  fs::path tree = dir / "otch";
  fs::create_directories(tree / "1" / "deep");
  WriteFileBytes(tree / "1.frp", "x");
  WriteFileBytes(tree / ".hidden", "x");
  WriteFileBytes(tree / "1" / "deep" / "ro.amb", "x");
  fs::permissions(tree / "1" / "deep" / "ro.amb", fs::perms::owner_read);
  fs::permissions(tree / "1" / "deep", fs::perms::owner_read | fs::perms::owner_exec);
  fs::create_directory(dir / "outside");
  WriteFileBytes(dir / "outside" / "keep.dbf", "keep");
  fs::create_directory_symlink(dir / "outside", tree / "link");

  os::DeleteFolderTree(tree);
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_EQ(ReadFileBytes(dir / "outside" / "keep.dbf"), "keep");

  os::DeleteFolderTree(tree);  // already gone: nothing to do
}

TEST(OsDeleteFolderTree, RefusesTheCurrentFolderAndItsParentsAndEmptyPaths) {
  TempDir dir;
  fs::create_directories(dir / "prog" / "2024");
  os::CurrentFolderGuard guard;
  os::SetCurrentFolder(dir / "prog" / "2024");
  EXPECT_THROW(os::DeleteFolderTree(dir / "prog"), os::Error);
  EXPECT_THROW(os::DeleteFolderTree("."), os::Error);
  EXPECT_THROW(os::DeleteFolderTree(""), os::Error);
  EXPECT_TRUE(fs::exists(dir / "prog" / "2024"));
  WriteFileBytes(dir / "prog" / "2024" / "x", "x");
  EXPECT_THROW(os::DeleteFolderTree(dir / "prog" / "2024" / "x"), os::Error) << "not a folder";
}

TEST(OsListFolder, SortedEntriesWithKinds) {
  TempDir dir;
  WriteFileBytes(dir / "b.zip", "12345");
  WriteFileBytes(dir / ".hidden", "");
  fs::create_directory(dir / "a");
  WriteFileBytes(dir / "ro", "x");
  fs::permissions(dir / "ro", fs::perms::owner_read);
  auto entries = os::ListFolder(dir.path());
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, ".hidden");
  EXPECT_TRUE(entries[0].is_hidden);
  EXPECT_EQ(entries[1].name, "a");
  EXPECT_TRUE(entries[1].is_folder);
  EXPECT_EQ(entries[2].name, "b.zip");
  EXPECT_EQ(entries[2].size, 5u);
  EXPECT_FALSE(entries[2].is_read_only);
  EXPECT_TRUE(entries[3].is_read_only);
  EXPECT_THROW(os::ListFolder(dir / "none"), os::Error);
}

TEST(OsCurrentFolder, GuardRestoresAndSetReportsFailure) {
  TempDir dir;
  fs::path before = os::CurrentFolder();
  {
    os::CurrentFolderGuard guard;
    os::SetCurrentFolder(dir.path());
    EXPECT_EQ(os::CurrentFolder(), fs::canonical(dir.path()));
    EXPECT_THROW(os::SetCurrentFolder(dir / "none"), os::Error);
  }
  EXPECT_EQ(os::CurrentFolder(), before);
}

TEST(OsWriteFile, ReplacesWholeContentKeepingMode) {
  TempDir dir;
  fs::path p = dir / "sps_sost.amb";
  os::WriteFile(p, std::string("\x05\0\0\0", 4));
  EXPECT_EQ(os::ReadFile(p), std::string("\x05\0\0\0", 4));
  fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
  os::WriteFile(p, "x");
  EXPECT_EQ(os::ReadFile(p), "x");
  EXPECT_EQ(fs::status(p).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(os::ListFolder(dir.path()).size(), 1u);
}

// Within a batch each folder that files were named in is synced once, when the outermost
// batch ends; a folder made under a staging name has its files synced before it takes its
// name. Without one, every file's folder is synced as the file is named.
TEST(OsFolderSyncBatch, EachFolderOnceWhenItEndsAndAStagedFolderBeforeItsName) {
  TempDir dir;
  auto since = [](std::size_t from) {
    const std::vector<fs::path> all = os::FolderSyncsForTesting();
    return std::vector<fs::path>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
  };
  std::size_t from = os::FolderSyncsForTesting().size();
  fs::path staging;
  {
    os::FolderSyncBatch batch;
    for (int i = 0; i < 5; ++i) os::WriteFile(dir / ("t" + std::to_string(i) + ".dbf"), "x");
    {
      os::FolderSyncBatch inner;
      os::CopyFile(dir / "t0.dbf", dir / "copy.dbf");
    }
    EXPECT_TRUE(since(from).empty()) << "synced before the outer batch ended";
    os::StagingFolder old(dir.path(), "OLD");
    staging = old.Path();
    os::WriteFile(staging / "old_org.dbf", "y");
    ASSERT_TRUE(old.Commit());
    EXPECT_EQ(since(from), std::vector<fs::path>{staging});
  }
  EXPECT_EQ(since(from), (std::vector<fs::path>{staging, dir.path()}));
  EXPECT_EQ(os::ReadFile(dir / "OLD" / "old_org.dbf"), "y");
  EXPECT_EQ(os::ReadFile(dir / "copy.dbf"), "x");

  from = os::FolderSyncsForTesting().size();
  os::WriteFile(dir / "a.dbf", "1");
  os::WriteFile(dir / "b.dbf", "2");
  EXPECT_EQ(since(from), (std::vector<fs::path>{dir.path(), dir.path()}));
}

TEST(OsWriteFile, FailuresLeaveNothingBehind) {
  TempDir dir;
  EXPECT_THROW(os::WriteFile(dir / "none" / "x.amb", "x"), os::Error);
  fs::create_directory(dir / "d");
  EXPECT_THROW(os::WriteFile(dir / "d", "x"), os::Error);
  EXPECT_THROW(os::ReadFile(dir / "absent.amb"), os::Error);
  EXPECT_EQ(os::ListFolder(dir.path()).size(), 1u);
}

}  // namespace
