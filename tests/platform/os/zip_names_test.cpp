// The entry names of files whose names on disk are UTF-8, windows-1251 or cp866 bytes, or
// hold control characters.
#include "platform/os/zip_names.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/text/codepage.h"

namespace {

struct NamesCase {
  const char* what;
  std::vector<std::string> onDisk;
  std::vector<std::string> entries;
};

std::string W(const char* utf8) { return tx::ToCp1251(utf8); }
std::string D(const char* utf8) { return tx::ToCp866(utf8); }

TEST(ZipEntryNames, EachKindOfNameBytesReadsBackAsWritten) {
  const std::vector<NamesCase> cases = {
      {"UTF-8 and ASCII stay as they are",
       {"2024", "2024/sps_ls.dbf", "2024/Отчёт «Рога & Копыта».txt", "2024/OLD", "2024/OLD/old_stg.dbf"},
       {"2024", "2024/sps_ls.dbf", "2024/Отчёт «Рога & Копыта».txt", "2024/OLD", "2024/OLD/old_stg.dbf"}},
      {"windows-1251 names of a Windows share",
       {"2024", "2024/" + W("Отчет.txt"), "2024/" + W("Справка.txt"), "2024/" + W("ПРИКАЗ ёлка.doc")},
       {"2024", "2024/Отчет.txt", "2024/Справка.txt", "2024/ПРИКАЗ ёлка.doc"}},
      {"cp866 names of a DOS disk",
       {"2024", "2024/" + D("ОТЧЕТ.TXT"), "2024/" + D("СПРАВКА.TXT"), "2024/" + D("приказ.doc")},
       {"2024", "2024/ОТЧЕТ.TXT", "2024/СПРАВКА.TXT", "2024/приказ.doc"}},
      {"names of one length that a lossy conversion made one",
       {"2024", "2024/" + W("Отчет1.txt"), "2024/" + W("Приказ.txt"), "2024/" + W("Выписка.txt")},
       {"2024", "2024/Отчет1.txt", "2024/Приказ.txt", "2024/Выписка.txt"}},
      {"a folder of windows-1251 names and its files",
       {"2024", "2024/" + W("Входящие"), "2024/" + W("Входящие") + "/" + W("письмо.txt")},
       {"2024", "2024/Входящие", "2024/Входящие/письмо.txt"}},
      {"control characters as their pictures",
       {"2024", "2024/a\tb.txt", "2024/line\nbreak.txt", "2024/esc\x1b[31m.txt", "2024/del\x7f.txt"},
       {"2024", "2024/a\u2409b.txt", "2024/line\u240abreak.txt", "2024/esc\u241b[31m.txt", "2024/del\u2421.txt"}},
      {"the same name in UTF-8 and in windows-1251: the UTF-8 one keeps it",
       {"2024", "2024/" + W("Отчет.txt"), "2024/Отчет.txt"},
       {"2024", "2024/Отчет (2).txt", "2024/Отчет.txt"}},
      {"a pictured control character that another file has as its name",
       {"2024", "2024/a\u2409b", "2024/a\tb", "2024/a\u2409b (2)"},
       {"2024", "2024/a\u2409b", "2024/a\u2409b (3)", "2024/a\u2409b (2)"}},
      {"C1 control characters have no picture and stay apart",
       {"2024", "2024/x\u0085", "2024/x\u0086", "2024/x\uFFFD"},
       {"2024", "2024/x\uFFFD (2)", "2024/x\uFFFD (3)", "2024/x\uFFFD"}},
  };
  for (const NamesCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> got = os::EntryNames(c.onDisk);
    EXPECT_EQ(got, c.entries);
    for (const std::string& name : got) EXPECT_TRUE(tx::IsValidUtf8(name)) << name;
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()).size(), got.size()) << "names collapsed";
  }
}

// Every byte string a folder may hold comes out as a name of its own.
TEST(ZipEntryNames, AnyBytesGiveDistinctUtf8Names) {
  std::vector<std::string> onDisk = {"y"};
  for (int b = 1; b < 256; ++b) {
    if (b == '/') continue;
    onDisk.push_back("y/" + std::string(1, static_cast<char>(b)) + "x");
    onDisk.push_back("y/x" + std::string(1, static_cast<char>(b)) + std::string(1, static_cast<char>(255 - b / 2)));
  }
  const std::vector<std::string> got = os::EntryNames(onDisk);
  ASSERT_EQ(got.size(), onDisk.size());
  std::set<std::string> seen;
  for (const std::string& name : got) {
    EXPECT_TRUE(tx::IsValidUtf8(name)) << name;
    for (unsigned char ch : name) EXPECT_FALSE(ch < 0x20 || ch == 0x7F) << name;
    EXPECT_TRUE(seen.insert(name).second) << "twice: " << name;
  }
}

}  // namespace
