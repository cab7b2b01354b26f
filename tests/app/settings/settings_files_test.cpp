// The settings files by themselves: what each line of tuning.amb, tunold.amb and tunbud.amb
// reads as, what is written, and the payroll program's tn_zp.amb and tn_cr.amb.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Settings.h"
#include "app/Spisok_ls.h"
#include "platform/text/codepage.h"
#include "platform/text/strings.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Lines joined by LF, in windows-1251.
std::string FileOf(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return tx::ToCp1251(s);
}

// The 19 lines of a tuning.amb with every value set.
std::vector<std::string> FullTuning() {
  return {"1027700132195", "Ромашка", "1", "1", "0", "1", "0", "1", "2", "Доверенность № 5",
          "ООО \"Представитель\"", "3", "7701000000", "770101001", "1", "087-001-000123",
          "ООО Старое", "18210102020011000110", "buh@romashka.ru"};
}

class SettingsFiles : public ::testing::Test {
 protected:
  TempDir dir;
  TSpisok_ls s;
  fs::path tuning = dir.path() / "tuning.amb";
  bool Read(const std::vector<std::string>& lines) {
    WriteFileBytes(tuning, FileOf(lines));
    return settings::ReadTuningFile(s, tuning);
  }
};

TEST_F(SettingsFiles, RoundTripOfNineteenLfEndedLines) {
  ASSERT_TRUE(Read(FullTuning()));
  std::string written = settings::TuningFileText(s);
  EXPECT_EQ(written, FileOf(FullTuning()));
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 19);
  EXPECT_EQ(written.find('\r'), std::string::npos);

  EXPECT_EQ(s.ShortName, "Ромашка");
  EXPECT_EQ(s.SignerKind, 2);
  EXPECT_EQ(s.ReorganisationCode, 3);
  EXPECT_EQ(s.FullRsv1Section6, 0);
  EXPECT_EQ(s.SeparateDividends, 1);
  EXPECT_EQ(s.Kbk, "18210102020011000110");
  EXPECT_EQ(s.Email, "buh@romashka.ru");
  EXPECT_EQ(s.ReorgName, "ООО Старое");
}

TEST_F(SettingsFiles, LineRules) {
  struct Case {
    std::size_t line;  // 1-based line of FullTuning() to replace; 0 = cut the file after
    std::string text;  // the replacement, or the number of lines to keep (line 0)
    std::function<void(const TSpisok_ls&)> check;
  };
  const Case cases[] = {
      {1, "1027700132195", [](auto& s) { EXPECT_EQ(s.Ogrn, "1027700132195"); }},
      {1, "304770000012345", [](auto& s) { EXPECT_EQ(s.Ogrn, "304770000012345"); }},
      {1, "30477000001234", [](auto& s) { EXPECT_EQ(s.Ogrn, "3047700000123"); }},
      {1, "3047700000123456789", [](auto& s) { EXPECT_EQ(s.Ogrn, "304770000012345"); }},
      {5, "0", [](auto& s) { EXPECT_EQ(s.FullRsv1Section6, 0); }},
      {5, "7", [](auto& s) { EXPECT_EQ(s.FullRsv1Section6, 1); }},
      {0, "4", [](auto& s) { EXPECT_EQ(s.FullRsv1Section6, 1); }},
      {3, "2", [](auto& s) { EXPECT_EQ(s.DismissedInSzv62, 0); }},
      {9, "3", [](auto& s) { EXPECT_EQ(s.SignerKind, 1); }},
      {12, "9", [](auto& s) { EXPECT_EQ(s.ReorganisationCode, 0); }},
      {12, "7", [](auto& s) { EXPECT_EQ(s.ReorganisationCode, 7); }},
      {18, "1821", [](auto& s) { EXPECT_EQ(s.Kbk, "18210102010011000110"); }},
      {18, "18210102030011000110", [](auto& s) { EXPECT_EQ(s.Kbk, "18210102030011000110"); }},
      {0, "17", [](auto& s) { EXPECT_EQ(s.Kbk, "18210102010011000110"); EXPECT_EQ(s.Email, ""); }},
      {2, Repeat("Ж", 60), [](auto& s) { EXPECT_EQ(tx::CharCount(s.ShortName), 50u); }},
  };
  for (const Case& c : cases) {
    auto lines = FullTuning();
    if (c.line == 0)
      lines.resize(std::stoul(c.text));
    else
      lines[c.line - 1] = c.text;
    SCOPED_TRACE("line " + std::to_string(c.line) + ": " + c.text);
    ASSERT_TRUE(Read(lines));
    c.check(s);
  }
}

TEST_F(SettingsFiles, CarriageReturnsOfAWindowsEditorAreNotPartOfTheValues) {
  std::string crlf = tx::ToCp1251("1027700132195\r\nРомашка\r\n1\r\n");
  WriteFileBytes(tuning, crlf);
  settings::ReadTuningFile(s, tuning);
  EXPECT_EQ(s.Ogrn, "1027700132195");
  EXPECT_EQ(s.ShortName, "Ромашка");
  EXPECT_EQ(s.DismissedInSzv62, 1);
}

TEST_F(SettingsFiles, MissingFileGivesTheDefaults) {
  s.Ogrn = "1";
  s.Kbk = "x";
  s.MonthlyNdfl = 1;
  EXPECT_FALSE(settings::ReadTuningFile(s, tuning));
  EXPECT_EQ(s.Ogrn, "0000000000000");
  EXPECT_EQ(s.Kbk, "18210102010011000110");
  EXPECT_EQ(s.MonthlyNdfl, 0);
  EXPECT_EQ(s.SignerKind, 1);
  EXPECT_EQ(s.ShortName, "");
}

TEST_F(SettingsFiles, BudgetCodesAndOldRequisites) {
  WriteFileBytes(dir.path() / "tunbud.amb", FileOf({"16", "4210007", "12345678", "85.11", "03", "12345"}));
  settings::ReadBudgetCodesFile(s, dir.path() / "tunbud.amb");
  EXPECT_EQ(s.Okfs, "16");
  EXPECT_EQ(s.Okved, "85.11");
  EXPECT_EQ(s.BudgetOrgType, "03");
  EXPECT_EQ(s.InsuredCategoryCode, "");  // five characters
  WriteFileBytes(dir.path() / "tunbud.amb", FileOf({"", "", "", "", "", " 1234 "}));
  settings::ReadBudgetCodesFile(s, dir.path() / "tunbud.amb");
  EXPECT_EQ(s.InsuredCategoryCode, "1234");
  EXPECT_EQ(s.Okfs, "");

  settings::ReadOldRequisitesFile(s, dir.path() / "tunold.amb");
  EXPECT_EQ(s.OldInn, "");
  s.OldInn = "7701000000";
  s.OldName = "ООО Прежнее";
  EXPECT_EQ(settings::OldRequisitesFileText(s), FileOf({"7701000000", "", "", "ООО Прежнее"}));
}

TEST_F(SettingsFiles, WriteFailureIsReportedNotThrown) {
  fs::create_directories(dir.path() / "spr" / "tuning.amb");  // a folder in the file's way
  fs::create_directories(dir.path() / "year");
  auto failed = settings::WriteSettingsFiles(s, dir.path() / "spr", dir.path() / "year");
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->path.filename(), "tuning.amb");
  EXPECT_FALSE(failed->reason.empty());
  // The other two were still written.
  EXPECT_TRUE(fs::exists(dir.path() / "spr" / "tunbud.amb"));
  EXPECT_TRUE(fs::exists(dir.path() / "year" / "tunold.amb"));
}

// The takeover question lists the values it would write: the bare question would let a file
// another program left in the program folder (another employer's, a stale one) replace the
// card's INN, KPP, registration number and payroll folder, with no way back, on one OK given
// blind. A folder that cannot be found and a registration number that is not taken say so.
TEST_F(SettingsFiles, TakeoverQuestionShowsWhatAnOutsideFileWouldWriteOverTheCard) {
  std::vector<std::string> lines = {"  ООО \"Ромашка\"\t ", "087-001-123456", "7701234567", "770101001",
                                    "45000000", "1027700132195", "7701", "ИФНС № 1", "123-45-67",
                                    "Директор", "Иванов И.И.", "Петрова П.П.", "/no/such/folder",
                                    "1821"};
  WriteFileBytes(dir.path() / "tn_zp.amb", FileOf(lines));
  auto r = settings::ReadPayrollRequisites(dir.path() / "tn_zp.amb");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->name, "ООО \"Ромашка\"");
  std::string q = settings::TakeoverQuestion(*r);
  EXPECT_EQ(q.rfind("Установить данные организации по настройкам программы Тескарон?\n\n", 0), 0u);
  EXPECT_NE(q.find("Путь приема: /no/such/folder (папка не найдена)\n"), std::string::npos);
  EXPECT_NE(q.find("КБК: 18210102010011000110"), std::string::npos);
  EXPECT_NE(q.find("ИНН: 7701234567"), std::string::npos);

  EXPECT_FALSE(settings::ImportFolderIsUsable("relative/folder"));
  EXPECT_FALSE(settings::ImportFolderIsUsable("C:\\Teskaron\\exp"));
  EXPECT_TRUE(settings::ImportFolderIsUsable(dir.path().string()));
  EXPECT_FALSE(settings::ReadPayrollRequisites(dir.path() / "none.amb").has_value());
}

TEST_F(SettingsFiles, PayrollFlags) {
  auto ints = [](std::initializer_list<std::uint32_t> v) {
    std::string b;
    for (auto x : v)
      for (int i = 0; i < 4; ++i) b += static_cast<char>((x >> (8 * i)) & 0xFF);
    return b;
  };
  fs::path cr = dir.path() / "tn_cr.amb";
  WriteFileBytes(cr, ints({1, 2, 1}));
  settings::ReadPayrollFlags(s, cr);
  EXPECT_EQ(s.BoldSelectionOnly, 1);
  EXPECT_EQ(s.AutoFonts, 0);
  EXPECT_EQ(s.DblClickSelects, 1);
  // A short file sets only what it holds whole.
  WriteFileBytes(cr, ints({0}) + std::string("\x01\x00", 2));
  settings::ReadPayrollFlags(s, cr);
  EXPECT_EQ(s.BoldSelectionOnly, 0);
  EXPECT_EQ(s.AutoFonts, 0);
  EXPECT_EQ(s.DblClickSelects, 1);
}

}  // namespace
