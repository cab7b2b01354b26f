#pragma once
// The commands the scenario tests add to the runner, and a fresh program folder to run in.
//   fixture 2024/sps_ls.dbf FAM=ИВАНОВ; TN=      1; IDENT=0.01; DATE_UVOL=2023-12-31
// appends one row to the table (created with its declared layout when missing); values are
// read by the field's type (numbers, ISO dates, true/false, text);
//   text tn_zp.amb FIRST\nSECOND
// writes a text file (windows-1251, CR LF; "\n" between lines);
//   rows report/szv_m.DBF 0
// checks the number of rows of a table; and
//   previewed frm4pdr.frf
// checks that a print of this template was shown since the previous "previewed" line.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/scenario.h"

namespace scenariotest {

// Lays out the templates, report forms and published schemas of an installed program folder
// in `dir`.
void MakeProgramFolder(const std::filesystem::path& dir);
// The program's hooks with the commands above; `dir` is the program folder.
vcl::ScenarioHooks Hooks(const std::filesystem::path& dir);

// Scenario lines written on one line with ';;' between them, one a line.
std::string Lines(const std::string& joined);

// Files and prints a command made, by name ("file 2019/ndfl2/.../1.frp", "print 0"), each
// passed through the recorder's normaliser.
using Output = std::map<std::string, std::string>;

// Records what the commands of a run write: on each Capture the files of the program folder
// (other than tables) new or rewritten since the previous capture, and the prints shown
// meanwhile (the preview's text of the pages). The normaliser takes out of names and contents
// what changes from run to run (GUIDs, the time of day).
class OutputRecorder {
 public:
  using Normaliser = std::function<std::string(std::string)>;
  OutputRecorder(std::filesystem::path dir, Normaliser normalise);
  ~OutputRecorder();
  OutputRecorder(const OutputRecorder&) = delete;
  OutputRecorder& operator=(const OutputRecorder&) = delete;

  void Capture(const std::string& label);
  const std::vector<std::pair<std::string, Output>>& Captures() const { return captures_; }

 private:
  Output Scan(bool first);

  std::filesystem::path dir_;
  Normaliser normalise_;
  std::map<std::string, std::filesystem::file_time_type> seen_;
  std::vector<std::string> prints_;
  std::vector<std::pair<std::string, Output>> captures_;
};

}  // namespace scenariotest
