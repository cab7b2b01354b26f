// Runs every *.scn script of this folder end to end, each in a fresh program folder.
//
// Besides the runner's own commands a script may lay out fixture tables:
//   fixture 2024/sps_ls.dbf FAM=ИВАНОВ; TN=      1; IDENT=0.01; DATE_UVOL=2023-12-31
// appends one row to the table (created with its declared layout when missing); values are
// read by the field's type (numbers, ISO dates, true/false, text); and check a table:
//   rows report/szv_m.DBF 0
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>

#include "app/Program.h"
#include "core/layouts.h"
#include "platform/dbf/table.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

dbf::Value ParseValue(const dbf::FieldDef& f, const std::string& text) {
  switch (f.type) {
    case dbf::FieldType::Character:
    case dbf::FieldType::Memo: return text;
    case dbf::FieldType::Date:
    case dbf::FieldType::DateTime: return tx::Date::ParseIso(text).value_or(tx::Date());
    case dbf::FieldType::Logical: return tx::EqualsNoCase(tx::Trim(text), "true");
    default: return tx::ParseDouble(text).value_or(0.0);
  }
}

void FixtureCommand(const std::string& rest) {
  auto space = rest.find(' ');
  std::string file = rest.substr(0, space);
  std::string assigns = space == std::string::npos ? "" : rest.substr(space + 1);
  fs::path path = os::Join(fs::current_path(), file);
  const core::TableLayout& layout = core::LayoutOf(path.filename().string());
  fs::create_directories(path.parent_path());
  if (!fs::exists(path)) dbf::Table::CreateFile(path, layout.fields, layout.codePage);
  dbf::Table t("fixture");
  t.SetDatabaseName(path.parent_path());
  t.SetTableName(path.filename().string());
  t.SetCodePage(layout.codePage);
  t.Open();
  t.Append();
  for (const std::string& part : tx::Split(assigns, ';')) {
    auto eq = part.find('=');
    if (eq == std::string::npos) continue;
    std::string name = tx::Trim(part.substr(0, eq));
    std::string value = part.substr(eq + 1);
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    dbf::Field& f = t.FieldByName(name);
    dbf::FieldDef def{f.Name(), f.Type(), f.Width(), f.Decimals()};
    f.SetValue(ParseValue(def, def.type == dbf::FieldType::Character ? value : tx::Trim(value)));
  }
  t.Post();
  t.Close();
}

// "text FILE LINES": the text file FILE (relative to the program folder) holds LINES, "\n"
// between two lines, in windows-1251 with CR LF, as the program's settings files are kept.
void TextCommand(const std::string& rest) {
  auto space = rest.find(' ');
  fs::path path = os::Join(fs::current_path(), rest.substr(0, space));
  fs::create_directories(path.parent_path());
  std::string text = space == std::string::npos ? std::string() : rest.substr(space + 1);
  for (std::size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 2))
    text.replace(at, 2, "\r\n");
  os::WriteFile(path, tx::ToCp1251(text) + "\r\n");
}

// "rows FILE N": the table FILE (relative to the program folder) holds N rows.
void RowsCommand(const fs::path& programDir, const std::string& rest) {
  auto space = rest.rfind(' ');
  std::string file = tx::Trim(rest.substr(0, space));
  int expected = tx::ParseIntOr(rest.substr(space + 1), -1);
  fs::path path = os::Join(programDir, file);
  dbf::Table t("rows");
  t.SetDatabaseName(path.parent_path());
  t.SetTableName(path.filename().string());
  t.Open();
  auto n = t.RecordCount();
  t.Close();
  if (n != expected) throw vcl::ScriptFailure(file + " holds " + std::to_string(n) + " rows");
}

class Scenario : public ::testing::TestWithParam<std::string> {};

TEST_P(Scenario, Runs) {
  testsupport::TempDir dir;
  fs::path saved = fs::current_path();
  core::WriteTemplates(dir.path());
  // The report templates of the installation, as an installed program folder holds them.
  for (const auto& e : fs::directory_iterator(fs::path(TX_SOURCE_DIR) / "install/report"))
    if (e.path().extension() == ".frf") fs::copy_file(e.path(), dir.path() / "report" / e.path().filename());
  // And its published schemas, against which the written files are checked.
  fs::create_directory_symlink(fs::path(TX_SOURCE_DIR) / "install/schemas", dir.path() / "schemas");
  fs::current_path(dir.path());
  vcl::ScenarioHooks hooks = app::MakeScenarioHooks();
  hooks.commands["fixture"] = [](const std::string& rest, std::ostream&) { FixtureCommand(rest); };
  hooks.commands["text"] = [](const std::string& rest, std::ostream&) { TextCommand(rest); };
  hooks.commands["rows"] = [&dir](const std::string& rest, std::ostream&) { RowsCommand(dir.path(), rest); };
  std::ostringstream out;
  int rc = vcl::RunScenario(fs::path(TX_SCENARIO_DIR) / GetParam(), hooks, out);
  fs::current_path(saved);
  EXPECT_EQ(rc, 0) << out.str();
}

std::vector<std::string> Scripts() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(TX_SCENARIO_DIR))
    if (e.path().extension() == ".scn") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Scripts, Scenario, ::testing::ValuesIn(Scripts()),
                         [](const auto& info) {
                           std::string n = info.param.substr(0, info.param.size() - 4);
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
