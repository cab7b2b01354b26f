#pragma once
// The state of the running program: the reporting year, its folders, the version and the
// values the payroll program passes on the command line. The start window holds these
// members (TPeriod derives from ProgramState); every subsystem reads them through
// Period or, where no window code is at hand, through core::State().
#include <cstdint>
#include <filesystem>
#include <string>

namespace core {

// The version of the build: the project version of CMakeLists.txt, which the package
// carries too (core/version.cpp).
extern const char kVersion[];
// The day of this version, beside it in CMakeLists.txt: year, month, day.
extern const int kVersionDate[3];

struct ProgramState {
  ProgramState();
  virtual ~ProgramState();
  ProgramState(const ProgramState&) = delete;
  ProgramState& operator=(const ProgramState&) = delete;

  int ReportYear = 0;                 // reporting year of the open year folder
  std::filesystem::path ProgramDir;   // start folder: templates, TR, arc, insert, export
  std::filesystem::path SprDir;       // ProgramDir\spr
  std::filesystem::path ReportDir;    // ProgramDir\report
  std::filesystem::path YearDir;      // the year folder, also the current directory
  std::filesystem::path OldDir;       // YearDir\old
  std::filesystem::path IniPath;      // ProgramDir\Tolmarix.ini
  std::string Version = kVersion;
  std::int16_t CarryOverPending = 0;  // 1 while last year's accounts wait to be carried over
  int WorkMode = 0;                   // command-line argument 2
  int WorkQuarter = 0;                // command-line argument 3
  int CallerYear = 0;                 // command-line argument 4
};

// The state of the running program: the most recently constructed live ProgramState (the
// start window), or a default one when none exists (tests of single routines).
ProgramState& State();

}  // namespace core
