// Nothing is written or deleted through a link that leads out of the program's own folders.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/os/atomic_file.h"
#include "platform/os/files.h"
#include "platform/os/zip.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

// A program folder `prog` (own) and a folder `outside` beside it holding what must stay.
struct Folders {
  TempDir dir;
  fs::path prog = dir / "prog";
  fs::path outside = dir / "outside";
  Folders() {
    fs::create_directories(prog / "2023" / "otch");
    fs::create_directories(outside / "01-2023" / "sub");
    WriteFileBytes(outside / "keep.txt", "keep");
    WriteFileBytes(outside / "01-2023" / "1.frp", "a print form of someone else");
    WriteFileBytes(outside / "01-2023" / "sub" / "deep.txt", "deep");
    os::AddOwnFolder(prog);
  }
  // Everything below `outside`, name and content.
  std::map<std::string, std::string> Outside() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(outside))
      out[e.path().lexically_relative(outside).string()] = e.is_regular_file() ? ReadFileBytes(e.path()) : "/";
    return out;
  }
};

// Each write, make, rename and delete of the layer in a folder reached through a link that
// leads out of the program folder is refused, and what lies outside stays as it was.
TEST(OsOwnFolders, EveryWriteThroughALinkOutIsRefused) {
  struct Op {
    const char* what;
    std::function<void(const fs::path& prog, const fs::path& linked)> run;  // `linked`: reached through the link
  };
  const std::vector<Op> ops = {
      {"DeleteFolderTree", [](const fs::path& p, const fs::path& l) { os::DeleteFolderTree(l / "01-2023"); }},
      {"DeleteFile", [](const fs::path& p, const fs::path& l) { os::DeleteFile(l / "keep.txt"); }},
      {"WriteFile", [](const fs::path& p, const fs::path& l) { os::WriteFile(l / "keep.txt", "overwritten"); }},
      {"CreateFolder", [](const fs::path& p, const fs::path& l) { os::CreateFolder(l / "new" / "deeper"); }},
      {"CreateOutputFolder", [](const fs::path& p, const fs::path& l) { os::CreateOutputFolder(l / "new"); }},
      {"CopyFile", [](const fs::path& p, const fs::path& l) { os::CopyFile(p / "inside.txt", l / "keep.txt"); }},
      {"RenameFile out", [](const fs::path& p, const fs::path& l) { os::RenameFile(l / "keep.txt", p / "x"); }},
      {"RenameFile in", [](const fs::path& p, const fs::path& l) { os::RenameFile(p / "inside.txt", l / "keep.txt"); }},
      {"ReplaceFile", [](const fs::path& p, const fs::path& l) { os::ReplaceFile(p / "inside.txt", l / "keep.txt"); }},
      {"AtomicOutputFile",
       [](const fs::path& p, const fs::path& l) {
         os::AtomicOutputFile f(l / "keep.txt");
         f << "overwritten";
         f.close();
         if (!f.committed()) throw os::Error(f.error());
       }},
      {"StagingFolder", [](const fs::path& p, const fs::path& l) { os::StagingFolder s(l, "2025"); s.Commit(); }},
      {"ZipArchive",
       [](const fs::path& p, const fs::path& l) {
         os::ZipArchive z(l / "23250305.zip", os::ZipNames::Utf8);
         z.Close();
       }},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.what);
    Folders f;
    WriteFileBytes(f.prog / "inside.txt", "inside");
    const auto before = f.Outside();
    // The year's report folder planted as a link; a link deeper down; ".." that climbs out.
    fs::create_directory_symlink(f.outside, f.prog / "2023" / "linked");
    fs::create_directory_symlink(f.outside, f.prog / "2023" / "otch" / "sub");
    for (const fs::path& linked : {f.prog / "2023" / "linked", f.prog / "2023" / "otch" / "sub",
                                   f.prog / "2023" / ".." / ".." / "outside"}) {
      SCOPED_TRACE(linked.string());
      try {
        op.run(f.prog, linked);
        ADD_FAILURE() << "went through";
      } catch (const os::Error& e) {
        EXPECT_NE(std::string(e.what()).find("символическую ссылку"), std::string::npos) << e.what();
      }
      EXPECT_EQ(f.Outside(), before);
    }
    EXPECT_EQ(ReadFileBytes(f.prog / "inside.txt"), "inside");
  }
}

// A link that stays inside the program folder is followed; the program folder itself may lie
// behind a link; a folder that is no own folder's is not judged.
TEST(OsOwnFolders, LinksThatStayInsideAndOtherFoldersAreLeftAlone) {
  TempDir dir;
  fs::create_directories(dir / "real" / "2023" / "otch");
  fs::create_directory_symlink(dir / "real", dir / "prog");  // the user's own way to the folder
  os::AddOwnFolder(dir / "prog");
  fs::create_directory_symlink(dir / "prog" / "2023" / "otch", dir / "prog" / "2023" / "reports");
  os::WriteFile(dir / "prog" / "2023" / "reports" / "1.frp", "form");
  EXPECT_EQ(ReadFileBytes(dir / "real" / "2023" / "otch" / "1.frp"), "form");
  os::CreateFolder(dir / "prog" / "2023" / "reports" / "01-2023");
  os::DeleteFolderTree(dir / "prog" / "2023" / "reports" / "01-2023");
  os::WriteFile(dir / "elsewhere.txt", "not the program's");
  EXPECT_EQ(ReadFileBytes(dir / "elsewhere.txt"), "not the program's");
}

// A folder chosen for reports is the user's: one that is a link inside the program folder is
// written where it leads. A link inside it that leads out of it is refused, as is a link out
// of the program folder that no one chose.
TEST(OsOwnFolders, AReportFolderIsTheUsersAndALinkInsideItIsRefused) {
  Folders f;
  fs::create_directories(f.dir / "reports");
  fs::create_directory_symlink(f.dir / "reports", f.prog / "export");
  os::AddOwnFolder(f.prog / "export");
  os::WriteFile(f.prog / "export" / "NO_PRIB.XML", "x");
  EXPECT_EQ(ReadFileBytes(f.dir / "reports" / "NO_PRIB.XML"), "x");
  const auto before = f.Outside();
  fs::create_directory_symlink(f.outside, f.dir / "reports" / "psv-03-2023");
  EXPECT_THROW(os::WriteFile(f.prog / "export" / "psv-03-2023" / "NO_PERSSVFL.XML", "x"), os::Error);
  EXPECT_THROW(os::CreateFolder(f.prog / "export" / "psv-03-2023" / "sub"), os::Error);
  EXPECT_THROW(os::WriteFile(f.prog / "export" / ".." / ".." / "outside" / "x.XML", "x"), os::Error);
  fs::create_directory_symlink(f.outside, f.prog / "otch");
  EXPECT_THROW(os::WriteFile(f.prog / "otch" / "x.XML", "x"), os::Error);
  // A report folder of the user's outside the program folder: the same.
  fs::create_directories(f.dir / "mine");
  os::AddOwnFolder(f.dir / "mine");
  fs::create_directory_symlink(f.outside, f.dir / "mine" / "psv-03-2023");
  EXPECT_THROW(os::WriteFile(f.dir / "mine" / "psv-03-2023" / "NO_PERSSVFL.XML", "x"), os::Error);
  os::WriteFile(f.dir / "mine" / "NO_PERSSVFL.XML", "x");
  EXPECT_EQ(f.Outside(), before);
}

// A link planted under the name of a file the program writes (the ".ошибка" of a refused
// file, a fragment of a predictable name) is replaced by the file, never written through.
TEST(OsOwnFolders, ALinkInPlaceOfAFileIsReplacedNotWrittenThrough) {
  const std::vector<std::pair<const char*, std::function<void(const fs::path& prog, const fs::path& target)>>> ops = {
      {"WriteFile", [](const fs::path&, const fs::path& t) { os::WriteFile(t, "bytes"); }},
      {"CopyFile", [](const fs::path& p, const fs::path& t) { os::CopyFile(p / "inside.txt", t); }},
      {"RenameFile", [](const fs::path& p, const fs::path& t) { os::RenameFile(p / "inside.txt", t); }},
      {"AtomicOutputFile",
       [](const fs::path&, const fs::path& t) {
         os::AtomicOutputFile f(t);
         f << "bytes";
         f.close();
       }},
  };
  for (const auto& [what, run] : ops) {
    SCOPED_TRACE(what);
    Folders f;
    WriteFileBytes(f.prog / "inside.txt", "inside");
    const fs::path target = f.prog / "exp_rsv" / "02-2019.tmp.ошибка";
    fs::create_directories(target.parent_path());
    fs::create_symlink(f.outside / "keep.txt", target);
    const auto before = f.Outside();
    run(f.prog, target);
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(f.Outside(), before);
  }
}

}  // namespace
