#pragma once
// The commands the scenario tests add to the runner, and a fresh program folder to run in.
//   fixture 2024/sps_ls.dbf FAM=ИВАНОВ; TN=      1; IDENT=0.01; DATE_UVOL=2023-12-31
// appends one row to the table (created with its declared layout when missing); values are
// read by the field's type (numbers, ISO dates, true/false, text);
//   rows report/szv_m.DBF 0
// checks the number of rows of a table; and
//   previewed frm4pdr.frf
// checks that a print of this template was shown since the previous "previewed" line.
#include <filesystem>
#include <string>

#include "platform/vcl/scenario.h"

namespace scenariotest {

// Lays out the templates and report forms of an installed program folder in `dir`.
void MakeProgramFolder(const std::filesystem::path& dir);
// The program's hooks with the commands above; `dir` is the program folder.
vcl::ScenarioHooks Hooks(const std::filesystem::path& dir);

}  // namespace scenariotest
