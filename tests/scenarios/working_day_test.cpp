// A working day: in one session every command that writes a file or shows a print runs twice,
// then again in the reverse order; each run's files and prints must equal what the same
// command gives in a fresh program (apart from GUIDs, dates and times). A command that
// leaves a tag, a filter, a mode or a value behind spoils a later one and shows up here.
//
// Each subsystem has one table in working_days.h: the fixtures of its day, then one line per
// command (the dialog answers and the menu path, in scenario lines). A new command joins by
// one line. Each day runs once more on its tables as a dBase III tool writes them
// (python3-dbf, dbase3_year.py): numbers as N, no binary fields; the commands must make the
// same files and prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/layouts.h"
#include "core/statutory_formats.h"
#include "platform/dbf/table.h"
#include "platform/text/strings.h"
#include "scenario_support.h"
#include "support/tempdir.h"
#include "working_days.h"

namespace {

namespace fs = std::filesystem;

using scenariotest::Lines;
using scenariotest::Output;
using workingdays::Command;
using workingdays::Day;

std::string Normalised(std::string s) {
  static const std::regex guid("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
  static const std::regex isoDate("(19|20)[0-9]{2}-[01][0-9]-[0-3][0-9](T[0-9:.]+)?");
  static const std::regex dotDate("[0-3][0-9]\\.[01][0-9]\\.(19|20)[0-9]{2}");
  static const std::regex time("[0-2][0-9]:[0-5][0-9](:[0-5][0-9])?");
  static const std::regex stamp("<date>(-[0-9]{1,2}(?![0-9]))+");  // a date and time naming a folder (and its copy number)
  s = std::regex_replace(s, guid, "<guid>");
  s = std::regex_replace(s, isoDate, "<date>");
  s = std::regex_replace(s, dotDate, "<date>");
  static const std::regex nameDate("_(19|20)[0-9]{2}[01][0-9][0-3][0-9]_");  // a date in a file name
  s = std::regex_replace(s, nameDate, "_<date>_");
  s = std::regex_replace(s, time, "<time>");
  s = std::regex_replace(s, stamp, "<date>-<time>");
  static const std::regex copy("(<date>-<time>[^/]*)-[0-9]{1,2}(?=/)");  // an archive folder's copy number
  s = std::regex_replace(s, copy, "$1");
  // Pack numbers come from the register's counter, which goes on from run to run.
  static const std::regex packName("DCK-[0-9]{5}-DPT");
  static const std::regex packMain("<Основной>[0-9]+</Основной>");
  s = std::regex_replace(s, packName, "DCK-<pack>-DPT");
  s = std::regex_replace(s, packMain, "<Основной><pack></Основной>");
  // Where a text is placed follows its width, and a GUID's width varies.
  static const std::regex placed("\ntl [0-9.]+ [0-9.]+");
  s = std::regex_replace(s, placed, "\ntl");
  return s;
}

// "names SEP": every account of every year gets a first name of two words joined by SEP (ЖАН
// where it had none)
// (the escaped "\u00a0" a no-break space) and SEP after its surname, as text pasted from a
// document brings them.
void NamesCommand(const fs::path& dir, std::string sep) {
  if (sep == "\\u00a0") sep = "\u00a0";
  if (sep == "blank") sep = " ";
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file() || tx::Lower(e.path().filename().string()) != "sps_ls.dbf") continue;
    const core::TableLayout& layout = core::LayoutOf("sps_ls.dbf");
    dbf::Table t("names");
    t.SetDatabaseName(e.path().parent_path());
    t.SetTableName(e.path().filename().string());
    t.SetCodePage(layout.codePage);
    t.Open();
    for (t.First(); !t.Eof(); t.Next()) {
      t.Edit();
      const std::string ima = tx::Trim(t.FieldByName("IMA").AsString());
      t.FieldByName("IMA").SetAsString((ima.empty() ? std::string("ЖАН") : ima) + sep + "ПОЛЬ");
      t.FieldByName("FAM").SetAsString(tx::Trim(t.FieldByName("FAM").AsString()) + sep);
      t.Post();
    }
    t.Close();
  }
}

// Runs the day's head, "start", the year opened, and the commands in this order, each
// followed by a capture; returns the captures. With `dbase3` every table of the program
// folder is first written anew by a dBase III tool (python3-dbf): numbers as N only.
// `after` are scenario lines run after the head.
std::vector<std::pair<std::string, Output>> Run(const Day& day, const std::vector<const Command*>& order,
                                                bool dbase3 = false, const std::string& after = "") {
  testsupport::TempDir dir;
  const fs::path saved = fs::current_path();
  scenariotest::MakeProgramFolder(dir.path());
  fs::current_path(dir.path());
  std::vector<std::pair<std::string, Output>> result;
  {
    scenariotest::OutputRecorder rec(dir.path(), Normalised);
    vcl::ScenarioHooks hooks = scenariotest::Hooks(dir.path());
    hooks.commands["capture"] = [&rec](const std::string& rest, std::ostream&) { rec.Capture(rest); };
    hooks.commands["names"] = [&dir](const std::string& rest, std::ostream&) { NamesCommand(dir.path(), rest); };
    hooks.commands["dbase3"] = [&dir](const std::string&, std::ostream& log) {
      auto r = testsupport::RunCommand("/usr/bin/python3 " + std::string(TX_SCENARIO_DIR) + "/dbase3_year.py " +
                                       dir.path().string() + " 2>&1");
      if (r.exitCode != 0) throw std::runtime_error("python3-dbf could not rewrite the tables: " + r.output);
      log << r.output;
    };
    // What the opening of the year writes is not any command's.
    std::string script = Lines(day.head) + after + (dbase3 ? "dbase3\n" : "") + "start\nclick Period.Button1\ncapture (start)\n";
    for (const Command* c : order) script += Lines(c->lines) + "capture " + c->label + "\n";
    std::ostringstream out;
    const int rc = vcl::RunScenarioText(script, hooks, out, "working day");
    EXPECT_EQ(rc, 0) << out.str();
    result.assign(rec.Captures().begin() + (rec.Captures().empty() ? 0 : 1), rec.Captures().end());
  }
  fs::current_path(saved);
  return result;
}

void CheckDay(const Day& day) {
  std::map<std::string, Output> fresh;
  for (const Command& c : day.commands) {
    auto got = Run(day, {&c});
    ASSERT_EQ(got.size(), 1u) << c.label;
    EXPECT_FALSE(got[0].second.empty()) << c.label << " wrote nothing in a fresh program";
    fresh[c.label] = got[0].second;
  }
  std::vector<const Command*> order;
  for (const Command& c : day.commands) order.insert(order.end(), {&c, &c});
  for (auto it = day.commands.rbegin(); it != day.commands.rend(); ++it) order.push_back(&*it);
  auto compare = [&](const std::vector<std::pair<std::string, Output>>& session, const std::string& what) {
    for (std::size_t i = 0; i < session.size(); ++i) {
      const auto& [label, out] = session[i];
      const Output& want = fresh[label];
      EXPECT_EQ(out.size(), want.size()) << label << " (run " << i + 1 << " of " << what << ")";
      for (const auto& [name, content] : want) {
        auto it = out.find(name);
        if (it == out.end()) {
          ADD_FAILURE() << label << " (run " << i + 1 << " of " << what << ") did not make " << name;
        } else {
          EXPECT_EQ(it->second, content) << label << " (run " << i + 1 << " of " << what << "): " << name;
        }
      }
    }
  };
  auto session = Run(day, order);
  ASSERT_EQ(session.size(), order.size());
  compare(session, "the day");

  // The same day on tables a dBase III tool wrote (numbers as N, no binary fields): every
  // command runs and makes what it makes on the program's own tables.
  if (testsupport::RunCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null").exitCode != 0) return;
  std::vector<const Command*> once;
  for (const Command& c : day.commands) once.push_back(&c);
  auto peer = Run(day, once, true);
  ASSERT_EQ(peer.size(), once.size());
  compare(peer, "the day on dBase III tables");
}

// A no-break space in the names (a table of a DOS program holds it as byte FF) is a blank in
// every file and print of every day: each command makes, byte for byte, what it makes of the
// same names with plain blanks, and no box refuses or questions them.
// Returns whether the names are seen in some output of the day.
bool CheckOtherSpaces(const Day* day) {
  {
    std::vector<const Command*> once;
    for (const Command& c : day->commands) once.push_back(&c);
    const auto blanks = Run(*day, once, false, "names blank\n");
    const auto others = Run(*day, once, false, "names \\u00a0\n");
    if (blanks.size() != once.size() || others.size() != once.size()) {
      ADD_FAILURE() << "not every command ran";
      return false;
    }
    bool named = false;
    for (std::size_t i = 0; i < once.size(); ++i) {
      const auto& [label, want] = blanks[i];
      const Output& got = others[i].second;
      EXPECT_EQ(got.size(), want.size()) << label;
      for (const auto& [name, content] : want) {
        named = named || content.find("ПОЛЬ") != std::string::npos ||
                tx::FromCp1251(content).find("ПОЛЬ") != std::string::npos ||
                tx::FromCp866(content).find("ПОЛЬ") != std::string::npos;
        auto it = got.find(name);
        if (it == got.end()) {
          ADD_FAILURE() << label << " did not make " << name;
        } else {
          EXPECT_EQ(it->second, content) << label << ": " << name;
        }
      }
    }
    return named;
  }
}

TEST(WorkingDay, AnOtherSpaceInANameIsABlankEverywhere) {
  for (const Day* day : workingdays::kDays) {
    SCOPED_TRACE(day->name);
    // The summary statements of 2001 name no person.
    EXPECT_EQ(CheckOtherSpaces(day), day->name != "Packets2001");
  }
}

TEST(WorkingDay, Tax) { CheckDay(workingdays::kTaxDay); }
TEST(WorkingDay, Tax2020) { CheckDay(workingdays::kTax2020Day); }
TEST(WorkingDay, Pfr) { CheckDay(workingdays::kPfrDay); }
TEST(WorkingDay, Efs1) { CheckDay(workingdays::kEfs1Day); }
TEST(WorkingDay, Quarterly2011) { CheckDay(workingdays::kQuarterly2011Day); }
TEST(WorkingDay, Quarterly2013) { CheckDay(workingdays::kQuarterly2013Day); }
TEST(WorkingDay, Quarterly2015) { CheckDay(workingdays::kQuarterly2015Day); }
TEST(WorkingDay, Packets2008) { CheckDay(workingdays::kPackets2008Day); }
TEST(WorkingDay, Packets2001) { CheckDay(workingdays::kPackets2001Day); }
TEST(WorkingDay, Lists) { CheckDay(workingdays::kListsDay); }
TEST(WorkingDay, Lists2024) { CheckDay(workingdays::kLists2024Day); }

// The days walk the statutory formats table: every format of it is made on one of them, in a
// year of one of its rows, through the menu command that row names. A new format (or a
// format's new menu) needs a command on a day.
TEST(WorkingDay, EveryFormatIsMadeOnADay) {
  std::set<core::StatutoryFormatId> made;
  for (const Day* day : workingdays::kDays)
    for (const Command& c : day->commands) {
      if (!c.format) continue;
      const core::StatutoryFormat* row = core::FindStatutoryFormat(*c.format, day->year);
      ASSERT_NE(row, nullptr) << day->name << ": " << c.label << " is no format of " << day->year;
      EXPECT_NE(c.lines.find(std::string("menu Spisok_ls ") + row->menuPath + ";;"), std::string::npos)
          << day->name << ": " << c.label << " does not choose " << row->menuPath;
      made.insert(*c.format);
    }
  for (const core::StatutoryFormat& f : core::StatutoryFormats())
    EXPECT_TRUE(made.count(f.id)) << f.name << " (" << f.menuPath << ") is made on no working day";
}

}  // namespace
