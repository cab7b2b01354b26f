// Every command of the working days (tests/scenarios/working_days.h) on the day's tables
// grown to about 2 000 and 20 000 accounts. Each fixture row of a person (one with an
// IDENT) is repeated for every account that person stands for, with its own IDENT,
// personnel number, letters-only surname, and a valid insurance number and INN where the
// row has them (the written files pass the published schemas, which the program folder
// holds); the card and the reference tables stay as they are. Each run is a fresh program:
// the day's head, start, the year opened, then the command, timed alone (manual time),
// with the memory it adds at its peak (peak_MB) and the processor time it took (cpu_ms).
// A run fails when the scenario fails, when a warning or error box shows that the
// command's lines do not expect, or when the command leaves neither a file nor a print, so
// that no refusal is timed. The time per account should stay about the same from 2 000 to
// 20 000 (at most ×11 for ten times the accounts). kib_per_account is the memory the command
// adds per account: a print keeps its pages in the form's file, so the whole command should
// stay under 6 KiB an account.
//
// WorkingDayPeer/...: the commands that have a peer in bench/peers/ (a python3-lxml program
// writing the same person blocks from the same tables) run it on the same grown tables,
// timed as a whole process (start, reading the tables, writing the file); cpu_ms is its
// processor time. The command should be no slower than its peer at 20 000 accounts (the year
// archive is deflated on every core, so a command that archives takes more cpu_ms than time).
// The command's time also holds the fsync of every file it writes (print forms, registers,
// the accounts' marks), which the peer neither writes nor syncs: on a slow disk that is the
// part of time beyond cpu_ms.
//
// WorkingDayProcess/...: the same commands run by the program itself as a whole process (its
// start, the year opened, the command; `tolmarix --scenario`), at 2 000, 20 000 and 100 000
// accounts, beside their peers run the same way (WorkingDayPeer/..., also at 100 000). Both
// give cpu_ms, peak_MB (the largest resident size of the process), wrote_MB (what it handed
// to write calls) and disk_MB (what it caused to be written to the disk, its tables synced
// before it starts); the peer gives file_MB, the size of what it wrote. Goals: time at most
// the peer's, wrote_MB and disk_MB at most ten times the peer's file_MB, and
// kib_per_account_over_tables (peak memory beyond the tables, tables_MB, per account) at
// most 2.
//
// WorkingDayProcessArchivedBefore/...: the same at 20 000 and 100 000 accounts in a program
// folder where the program archived the year the day before (untimed), as on a working day:
// the command's year archive then compresses only what changed since.
//
// WorkingDayOpen/...: the opening of the day's year (start, the year chosen, the main window
// with its tables) at 100 000 accounts; peak_MB is the memory it adds at its peak, table_MB
// the size of the account table sps_ls.dbf, and peak_per_table their ratio (goal: at most
// 1.25). The laid-out tables are synced to the disk first; cache_pass_ms is `cat` of the
// account table from the page cache to /dev/null (the best of three) and per_cache_pass the
// opening's time over it (goal: at most 8, and the slowest of --benchmark_repetitions=5 at
// most 1.5 times the fastest); cpu_ms
// is its processor time, which a busy machine leaves as it is.
//
// TX_KEEP_TEMP=1 keeps the program folder of each run (its path goes to the standard error).
// TX_BENCH_LAID_OUT=DIR copies the program folder of each whole-process run (ours and the
// peer's) into DIR just before the timed process starts, as <kind>-<day>-<command>-<accounts>
// with its command line in run.sh, so that the same run can be repeated on a copy of it, under
// a profiler or with another build (TX_PROGRAM=.../tolmarix sh run.sh); a run changes its
// folder, so copy it first: `cp -a DIR/X /tmp/x && valgrind --tool=callgrind sh /tmp/x/run.sh`.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/layouts.h"
#include "platform/dbf/table.h"
#include "platform/report/preview.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/headless.h"
#include "platform/vcl/scenario.h"
#include "scenarios/scenario_support.h"
#include "scenarios/staff_numbers.h"
#include "scenarios/working_days.h"
#include "support/fixture.h"
#include "support/peak_memory.h"

namespace {

namespace fs = std::filesystem;
using workingdays::Command;
using workingdays::Day;

std::vector<std::string> ScenarioLines(const std::string& s) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = s.find(";;", from);
    out.push_back(tx::Trim(s.substr(from, at == std::string::npos ? std::string::npos : at - from)));
    if (at == std::string::npos) return out;
    from = at + 2;
  }
}

// One fixture line: the table (relative to the program folder) and its values by field.
struct Row {
  std::string file;
  std::vector<std::pair<std::string, std::string>> values;
  int person = 0;  // the IDENT in hundredths; 0 for a row of no person
};

Row ParseFixture(const std::string& rest) {
  Row row;
  const auto space = rest.find(' ');
  row.file = rest.substr(0, space);
  const std::string assigns = space == std::string::npos ? "" : rest.substr(space + 1);
  for (const std::string& part : tx::Split(assigns, ';')) {
    const auto eq = part.find('=');
    if (eq == std::string::npos) continue;
    std::string name = tx::Trim(part.substr(0, eq));
    std::string value = part.substr(eq + 1);
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    if (name == "IDENT") row.person = static_cast<int>(tx::ParseDouble(tx::Trim(value)).value_or(0) * 100 + 0.5);
    row.values.emplace_back(std::move(name), std::move(value));
  }
  return row;
}

using scenariotest::InsuranceNumberOf;
using scenariotest::PersonInnOf;

dbf::Value ParseValue(const dbf::Field& f, const std::string& text) {
  switch (f.Type()) {
    case dbf::FieldType::Character:
    case dbf::FieldType::Memo: return text;
    case dbf::FieldType::Date:
    case dbf::FieldType::DateTime: return tx::Date::ParseIso(tx::Trim(text)).value_or(tx::Date());
    case dbf::FieldType::Logical: return tx::EqualsNoCase(tx::Trim(text), "true");
    default: return tx::ParseDouble(tx::Trim(text)).value_or(0.0);
  }
}

// Writes the head's tables into `dir` with every person's rows repeated so that the day's
// accounts grow to `accounts`: account a stands for the head's person ((a - 1) % persons) + 1;
// returns the head's other lines (today, text files), in order.
std::string WriteScaledHead(const Day& day, const fs::path& dir, int accounts) {
  std::string rest;
  std::map<std::string, std::vector<Row>> tables;  // by file, rows in the head's order
  std::vector<std::string> order;
  int persons = 0;
  for (const std::string& line : ScenarioLines(day.head)) {
    if (line.rfind("fixture ", 0) != 0) {
      rest += line + "\n";
      continue;
    }
    Row row = ParseFixture(line.substr(8));
    if (!tables.count(row.file)) order.push_back(row.file);
    if (tx::Lower(fs::path(row.file).filename().string()) == "sps_ls.dbf") persons = std::max(persons, row.person);
    tables[row.file].push_back(std::move(row));
  }
  for (const std::string& file : order) {
    const fs::path path = dir / file;
    const std::string name = path.filename().string();
    benchfixture::Write(path.parent_path(), name.c_str(), [&](dbf::Table& t) {
      auto put = [&t](const Row& row, int account) {
        t.Append();
        for (const auto& [field, value] : row.values) {
          dbf::Field& f = t.FieldByName(field);
          if (account == 0) {
            f.SetValue(ParseValue(f, value));
          } else if (field == "IDENT") {
            f.SetAsFloat(account * 0.01);
          } else if (field == "TN") {
            f.SetAsString(benchfixture::Tn(account));
          } else if (field == "FAM") {
            f.SetAsString(benchfixture::MixedSurname(account, 100000));
          } else if (field == "STR_NOM") {
            f.SetAsString(InsuranceNumberOf(account));
          } else if (field == "INN") {
            f.SetAsString(PersonInnOf(account));
          } else {
            f.SetValue(ParseValue(f, value));
          }
        }
        t.Post();
      };
      const auto& rows = tables[file];
      for (const Row& row : rows)
        if (row.person == 0) put(row, 0);
      for (int a = 1; a <= accounts; ++a)
        for (const Row& row : rows)
          if (row.person != 0 && row.person == (a - 1) % persons + 1) put(row, a);
    });
  }
  return rest;
}

// Files other than tables and their state, as a command's output is told from them.
std::map<std::string, fs::file_time_type> Outputs(const fs::path& dir) {
  std::map<std::string, fs::file_time_type> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = tx::Lower(e.path().extension().string());
    if (ext == ".dbf" || ext == ".cdx" || ext == ".fpt" || ext == ".lck" || ext == ".log") continue;
    out[e.path().string()] = e.last_write_time();
  }
  return out;
}

// Commands that cannot run on the grown day: a pack of these documents holds fewer than
// 200, and the program refuses a larger one ("Количество документов должно быть меньше
// 200!"), as the day selects every account.
const std::map<std::string, std::string> kLeftOut = {
    {"Quarterly2011/ДСВ-1", "one pack of fewer than 200 documents"},
    {"Quarterly2011/ДСВ-3", "one pack of fewer than 200 documents"},
    {"Packets2008/АДВ-1", "one pack of fewer than 200 documents"},
};

// Commands that split the persons into packs of 200 and ask at each new pack whether to go
// on (the dialog named here): the bench answers OK to each, as the day itself has one pack.
const std::map<std::string, std::string> kPackDialogs = {
    {"Packets2008/СЗВ-4-1", "FormFnd"},
    {"Packets2008/СЗВ-4-2", "FormFnd"},
};

// The process's processor time: on a shared machine it tells the command's own growth from
// the waits for a processor that the wall time also holds.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool KeepTemp() {
  const char* keep = std::getenv("TX_KEEP_TEMP");
  return keep != nullptr && *keep != '\0' && std::string(keep) != "0";
}

// Removes a run's program folder, unless TX_KEEP_TEMP asks to keep it.
void Done(const fs::path& dir) {
  if (KeepTemp()) {
    // Runs can end within one second: a number keeps each kept folder apart.
    static int keptRuns = 0;
    const fs::path kept =
        dir.string() + tx::Format("-%lld-%d", static_cast<long long>(std::time(nullptr)), ++keptRuns);
    fs::rename(dir, kept);
    std::cerr << "kept " << kept.string() << "\n";
    return;
  }
  fs::remove_all(dir);
}

// Copies `dir` (laid out, nothing run yet) to TX_BENCH_LAID_OUT, when set, with `argv` as
// its run.sh; the copy's paths are its own.
void CopyLaidOut(const fs::path& dir, const std::string& kind, const std::string& name, int accounts,
                 std::vector<std::string> argv) {
  const char* to = std::getenv("TX_BENCH_LAID_OUT");
  if (!to || !*to) return;
  std::string leaf = kind + "-" + name + "-" + std::to_string(accounts);
  for (char& c : leaf)
    if (c == '/' || c == ' ') c = '_';
  const fs::path copy = fs::path(to) / leaf;
  fs::remove_all(copy);
  fs::create_directories(copy.parent_path());
  fs::copy(dir, copy, fs::copy_options::recursive);
  // TX_PROGRAM in the caller's environment runs another build of the program on it.
  std::string line = "cd \"$(dirname \"$0\")\" && exec";
  for (std::string a : argv) {
    if (a.rfind(dir.string(), 0) == 0) a = "." + a.substr(dir.string().size());
    line += a == TX_PROGRAM ? " \"${TX_PROGRAM:-" + a + "}\"" : " '" + a + "'";
  }
  std::ofstream(copy / "run.sh") << line << "\n";
  std::cerr << "laid out " << copy.string() << "\n";
}

fs::path RunFolder() {
  return fs::temp_directory_path() / tx::Format("tolmarix-bench-day-%d", static_cast<int>(getpid()));
}

// Lays out a fresh program folder holding the day's tables grown to `accounts`; returns the
// head's other lines, as WriteScaledHead does.
std::string LayOutRun(const Day& day, const fs::path& dir, int accounts) {
  fs::remove_all(dir);
  scenariotest::MakeProgramFolder(dir);
  return WriteScaledHead(day, dir, accounts);
}

void RunCommand(benchmark::State& state, const Day* day, const Command* command) {
  const int accounts = static_cast<int>(state.range(0));
  const fs::path saved = fs::current_path();
  for (auto _ : state) {
    const fs::path dir = RunFolder();
    const std::string head = LayOutRun(*day, dir, accounts);
    fs::current_path(dir);
    vcl::ScenarioHooks hooks = scenariotest::Hooks(dir);
    std::chrono::steady_clock::time_point began;
    double cpuBegan = 0, cpuSeconds = 0;
    std::optional<benchmem::PeakMemory> peak;
    std::map<std::string, fs::file_time_type> before;
    std::size_t prints = 0;
    double seconds = 0, peakMb = 0;
    bool made = false;
    std::string unexpected;
    hooks.commands["bench"] = [&](const std::string& rest, std::ostream&) {
      if (rest == "begin") {
        if (auto it = kPackDialogs.find(day->name + "/" + command->label); it != kPackDialogs.end())
          for (int pack = 0; pack <= accounts / 200 + 2; ++pack)
            vcl::App().Headless()->QueueDialog(it->second, vcl::DialogAnswer::Ok());
        before = Outputs(dir);
        prints = report::PreviewLog().size();
        peak.emplace();
        began = std::chrono::steady_clock::now();
        cpuBegan = CpuSeconds();
        return;
      }
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
      cpuSeconds = CpuSeconds() - cpuBegan;
      peakMb = peak->GrowthMB();
      vcl::App().Headless()->ClearQueues();  // pack answers left over
      made = report::PreviewLog().size() > prints || Outputs(dir) != before;
      // A box the command's own lines expect (a message it must give) is no refusal.
      const auto& boxes = vcl::App().Headless()->Boxes();
      for (std::size_t i = boxes.size(); i-- > 0;) {
        if (!(boxes[i].IsError() || boxes[i].caption == "Предупреждение")) continue;
        if (command->lines.find(boxes[i].text) == std::string::npos) unexpected = boxes[i].caption + ": " + boxes[i].text;
      }
    };
    const std::string script = head + "start\nclick Period.Button1\nbench begin\n" +
                               [&] {
                                 std::string s;
                                 for (const std::string& l : ScenarioLines(command->lines)) s += l + "\n";
                                 return s;
                               }() +
                               "bench end\n";
    std::ostringstream out;
    const int rc = vcl::RunScenarioText(script, hooks, out, "working day scale");
    fs::current_path(saved);
    Done(dir);
    if (rc != 0) {
      state.SkipWithError(("the scenario failed: " + out.str().substr(out.str().rfind("FAIL") == std::string::npos
                                                                           ? 0
                                                                           : out.str().rfind("FAIL")))
                              .c_str());
      break;
    }
    if (!unexpected.empty()) {
      state.SkipWithError(("the command said: " + unexpected).c_str());
      break;
    }
    if (!made) {
      state.SkipWithError("the command wrote no file and showed no print");
      break;
    }
    state.SetIterationTime(seconds);
    state.counters["peak_MB"] = peakMb;
    state.counters["kib_per_account"] = peakMb * 1024 / accounts;
    state.counters["cpu_ms"] = cpuSeconds * 1000;
  }
  state.counters["accounts"] = accounts;
}

// The peers of bench/peers/ and their arguments after the program folder.
struct Peer {
  const char* script;
  const char* args;
};
const std::map<std::string, Peer> kPeers = {
    {"Tax/Раздел 3 (ИФНС)", {"rsv3_lxml.py", "2023 1"}},
    {"Tax/Приложение 1 НДФЛ6", {"ndfl6_lxml.py", "2023 1"}},
    {"Efs1/1.2 Стаж", {"efs1_service_lxml.py", "2024"}},
};

// A whole process run to its end: its time, processor time, peak memory and what it wrote.
struct ChildRun {
  int status = -1;  // the exit code, or -1 when it did not exit by itself
  double seconds = 0, cpuSeconds = 0;
  double peakMb = 0;   // the largest resident size it reached
  double wroteMb = 0;  // bytes it handed to write calls (files, also what it printed)
  double diskMb = 0;   // bytes it caused to be written to the disk
};

// The "name: value" line of a /proc/<pid>/io text, or 0.
double IoField(const std::string& io, const std::string& name) {
  const std::size_t at = io.find(name + ": ");
  return at == std::string::npos ? 0 : std::stod(io.substr(at + name.size() + 2));
}

// Runs `argv` in `dir` with its output thrown away; reads its I/O figures once it has ended,
// before it is reaped.
ChildRun RunChild(const fs::path& dir, const std::vector<std::string>& argv) {
  ChildRun r;
  const auto began = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  if (pid < 0) return r;
  siginfo_t info{};
  ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::ifstream in("/proc/" + std::to_string(pid) + "/io");
  const std::string io((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  r.wroteMb = IoField(io, "wchar") / (1024.0 * 1024.0);
  r.diskMb = IoField(io, "write_bytes") / (1024.0 * 1024.0);
  int status = 0;
  rusage u{};
  ::wait4(pid, &status, 0, &u);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.cpuSeconds = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                 static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  r.peakMb = static_cast<double>(u.ru_maxrss) / 1024.0;
  return r;
}

void Count(benchmark::State& state, const ChildRun& r) {
  state.SetIterationTime(r.seconds);
  state.counters["cpu_ms"] = r.cpuSeconds * 1000;
  state.counters["peak_MB"] = r.peakMb;
  state.counters["wrote_MB"] = r.wroteMb;
  state.counters["disk_MB"] = r.diskMb;
}

// The size of the files a peer wrote: its output and the fragments named after it.
double PeerFilesMb(const fs::path& dir) {
  double bytes = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().filename().string().rfind("peer.xml", 0) == 0)
      bytes += static_cast<double>(e.file_size());
  return bytes / (1024.0 * 1024.0);
}

// The account table and the other tables the program opens with the year: what the program
// holds in memory at the least.
double TablesMb(const fs::path& dir) {
  double bytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && tx::Lower(e.path().extension().string()) == ".dbf")
      bytes += static_cast<double>(e.file_size());
  return bytes / (1024.0 * 1024.0);
}

void RunPeer(benchmark::State& state, const Day* day, const Peer* peer) {
  const int accounts = static_cast<int>(state.range(0));
  const fs::path script = fs::path(TX_SOURCE_DIR) / "bench" / "peers" / peer->script;
  const char* python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  if (std::system((std::string(python) + " -c 'import lxml.etree' 2>/dev/null").c_str()) != 0) {
    state.SkipWithError("python3-lxml is not installed");
    return;
  }
  for (auto _ : state) {
    const fs::path dir = RunFolder();
    LayOutRun(*day, dir, accounts);
    const fs::path out = dir / "peer.xml";
    std::vector<std::string> argv{python, script.string(), dir.string()};
    for (const std::string& a : tx::Split(peer->args, ' ')) argv.push_back(a);
    argv.push_back(out.string());
    CopyLaidOut(dir, "peer", day->name + "-" + peer->script, accounts, argv);
    ::sync();  // as for the program: no writeback of the layout beside the run
    const ChildRun r = RunChild(dir, argv);
    const bool made = fs::exists(out) && fs::file_size(out) > 0;
    const double fileMb = made ? PeerFilesMb(dir) : 0;
    Done(dir);
    if (r.status != 0 || !made) {
      state.SkipWithError("the peer failed");
      break;
    }
    Count(state, r);
    state.counters["file_MB"] = fileMb;
  }
  state.counters["accounts"] = accounts;
}

// The command run by the program itself as a whole process (start, the year opened, the
// command), as its peer is run. With `archivedBefore`, the program has archived the year the
// day before (a working day's program folder holds the archives of the days before it),
// untimed, so that the year archive that ends a command starts from that one.
void RunProcess(benchmark::State& state, const Day* day, const Command* command, bool archivedBefore) {
  const int accounts = static_cast<int>(state.range(0));
  const fs::path program = TX_PROGRAM;
  const fs::path saved = fs::current_path();
  for (auto _ : state) {
    const fs::path dir = RunFolder();
    const std::string head = LayOutRun(*day, dir, accounts);
    // The head's text files are laid out here; the program's own scenario sets the day.
    std::string today, layout;
    for (const std::string& line : tx::Split(head, '\n'))
      (line.rfind("today ", 0) == 0 ? today : layout) += line + "\n";
    fs::current_path(dir);
    std::ostringstream laid;
    const int laidOut = vcl::RunScenarioText(layout, scenariotest::Hooks(dir), laid, "working day layout");
    fs::current_path(saved);
    std::string script = today + "start\nclick Period.Button1\n";
    for (const std::string& l : ScenarioLines(command->lines)) script += l + "\n";
    if (auto it = kPackDialogs.find(day->name + "/" + command->label); it != kPackDialogs.end()) {
      state.SkipWithError("a command of packs is not run as a process");
      Done(dir);
      break;
    }
    { std::ofstream(dir / "command.scn") << script; }
    int archivedRc = 0;
    if (archivedBefore) {
      const auto date = tx::Date::ParseIso(tx::Trim(today.substr(today.find(' ') + 1)));
      { std::ofstream(dir / "archive.scn") << "today " << (date ? date->AddDays(-1).ToIso() : std::string("2000-01-01"))
                                           << "\nstart\nclick Period.Button1\nmenu Spisok_ls Справочники/Архивация\n"
                                              "expect message \"Архив данных года сохранен:\\n*/arc/*.zip\" caption \"Сообщение\"\n"; }
      archivedRc = RunChild(dir, {program.string(), "--scenario", (dir / "archive.scn").string()}).status;
    }
    // The tables go to the disk first, as tables saved long ago: disk_MB then counts every
    // page the command makes dirty (one still dirty from the layout would count nothing).
    ::sync();
    const double tablesMb = TablesMb(dir);
    const auto before = Outputs(dir);
    const std::vector<std::string> argv{program.string(), "--scenario", (dir / "command.scn").string()};
    CopyLaidOut(dir, archivedBefore ? "archived" : "process", day->name + "-" + command->label, accounts, argv);
    const ChildRun r = RunChild(dir, argv);
    const bool made = Outputs(dir) != before;
    Done(dir);
    if (laidOut != 0 || archivedRc != 0 || r.status != 0 || !made) {
      state.SkipWithError(laidOut != 0      ? "the day could not be laid out"
                          : archivedRc != 0 ? "the year could not be archived the day before"
                          : r.status != 0 ? "the program failed (its scenario or a box)"
                                          : "the command wrote no file");
      break;
    }
    Count(state, r);
    state.counters["tables_MB"] = tablesMb;
    // What the process holds beyond the tables it opens, per account (goal: 2 KiB at most).
    state.counters["kib_per_account_over_tables"] = (r.peakMb - tablesMb) * 1024 / accounts;
  }
  state.counters["accounts"] = accounts;
}

// A pass over the account table as the page cache holds it (read through a 1 MiB buffer and
// thrown away), in milliseconds: the least any opening of it costs.
// The time of `cat` reading the account table from the page cache to /dev/null, the best of
// three (the table read once before, so that it is in the cache): the reference of an
// opening, as a person would measure it.
double CachePassMs(const fs::path& dir) {
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file() || tx::Lower(e.path().filename().string()) != "sps_ls.dbf" ||
        tx::Lower(e.path().parent_path().filename().string()) == "spr")
      continue;
    auto cat = [&] {
      const auto began = std::chrono::steady_clock::now();
      const pid_t pid = ::fork();
      if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0 || ::dup2(null, 1) < 0) ::_exit(127);
        ::execlp("cat", "cat", e.path().c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
      }
      int status = 0;
      if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    };
    if (cat() < 0) return 0;  // the first pass brings it into the cache
    double best = 0;
    for (int i = 0; i < 3; ++i) {
      const double ms = cat();
      if (ms < 0) return 0;
      best = best == 0 ? ms : std::min(best, ms);
    }
    return best;
  }
  return 0;
}

// The opening of the day's year alone.
void RunOpen(benchmark::State& state, const Day* day) {
  const int accounts = static_cast<int>(state.range(0));
  const fs::path saved = fs::current_path();
  for (auto _ : state) {
    const fs::path dir = RunFolder();
    const std::string head = LayOutRun(*day, dir, accounts);
    // The tables just laid out go to the disk first: their writeback is no part of an opening.
    ::sync();
    const double passMs = CachePassMs(dir);
    fs::current_path(dir);
    vcl::ScenarioHooks hooks = scenariotest::Hooks(dir);
    std::optional<benchmem::PeakMemory> peak;
    std::chrono::steady_clock::time_point began;
    double seconds = 0, peakMb = 0, tableMb = 0, cpuBegan = 0, cpuSeconds = 0;
    hooks.commands["bench"] = [&](const std::string& rest, std::ostream&) {
      if (rest == "begin") {
        peak.emplace();
        began = std::chrono::steady_clock::now();
        cpuBegan = CpuSeconds();
        return;
      }
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
      cpuSeconds = CpuSeconds() - cpuBegan;
      peakMb = peak->GrowthMB();
    };
    std::ostringstream out;
    const int rc = vcl::RunScenarioText(head + "bench begin\nstart\nclick Period.Button1\nbench end\n", hooks, out,
                                        "working day open");
    fs::current_path(saved);
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_directory() && tx::Lower(e.path().filename().string()) != "spr")
        for (const auto& f : fs::directory_iterator(e.path()))
          if (tx::Lower(f.path().filename().string()) == "sps_ls.dbf")
            tableMb = std::max(tableMb, static_cast<double>(fs::file_size(f.path())) / (1024.0 * 1024.0));
    Done(dir);
    if (rc != 0) {
      state.SkipWithError("the opening failed");
      break;
    }
    state.SetIterationTime(seconds);
    state.counters["peak_MB"] = peakMb;
    state.counters["table_MB"] = tableMb;
    state.counters["peak_per_table"] = tableMb > 0 ? peakMb / tableMb : 0;
    state.counters["cache_pass_ms"] = passMs;
    state.counters["per_cache_pass"] = passMs > 0 ? seconds * 1000 / passMs : 0;
    // The processor time of the opening (all its threads): on a busy machine it shows whether
    // a slow opening did more work or waited for a processor.
    state.counters["cpu_ms"] = cpuSeconds * 1000;
  }
  state.counters["accounts"] = accounts;
}

const bool registered = [] {
  for (const Day* day : workingdays::kDays)
    for (const Command& c : day->commands) {
      if (kLeftOut.count(day->name + "/" + c.label)) continue;
      benchmark::RegisterBenchmark(("WorkingDay/" + day->name + "/" + c.label).c_str(), RunCommand, day, &c)
          ->Arg(2000)
          ->Arg(20000)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
      if (auto peer = kPeers.find(day->name + "/" + c.label); peer != kPeers.end()) {
        benchmark::RegisterBenchmark(("WorkingDayPeer/" + day->name + "/" + c.label).c_str(), RunPeer, day, &peer->second)
            ->Arg(2000)
            ->Arg(20000)
            ->Arg(100000)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("WorkingDayProcess/" + day->name + "/" + c.label).c_str(), RunProcess, day, &c,
                                     false)
            ->Arg(2000)
            ->Arg(20000)
            ->Arg(100000)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("WorkingDayProcessArchivedBefore/" + day->name + "/" + c.label).c_str(),
                                     RunProcess, day, &c, true)
            ->Arg(20000)
            ->Arg(100000)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
      }
    }
  for (const Day* day : workingdays::kDays)
    benchmark::RegisterBenchmark(("WorkingDayOpen/" + day->name).c_str(), RunOpen, day)
        ->Arg(100000)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
