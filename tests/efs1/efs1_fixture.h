#pragma once
// A program folder with an enterprise card, the ЕФС-1 templates of the installation and a
// year opened with the accounts a test gives; the validation of ЕФС-1 files against the
// published schema ЕФС-1 2024-01-01.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/Spisok_ls.h"
#include "platform/dbf/table.h"
#include "platform/os/files.h"
#include "platform/report/preview.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "support/tempdir.h"
#include "support/xsd.h"
#include "support_app/program_fixture.h"

namespace efs1_test {

namespace fs = std::filesystem;
using testsupport::Row;

inline tx::Date D(int y, int m, int d) { return *tx::Date::FromYmd(y, m, d); }

// Validates a file written with the namespaces of ЕФС-1 2024-01-01.
inline testsupport::XsdResult ValidateEfs(const fs::path& xml) {
  return testsupport::ValidateAgainstSchema(xml, "pfr/ЕФС-1_2024-01-01.xsd");
}

// Subsection 3 is written with the namespaces of the version 2022-09-22, whose schema is not
// published with the others; its ДСВ block is the same in 2024-01-01. The file is checked
// against that schema with the two version dates of its namespaces put to 2024-01-01.
inline testsupport::XsdResult ValidateEfsVersion2022(const fs::path& xml) {
  std::string text = os::ReadFile(xml);
  text = tx::ReplaceAll(text, "/ЕФС-1/2022-09-22\"", "/ЕФС-1/2024-01-01\"");
  text = tx::ReplaceAll(text, "/ВС/ЕФС/2022-09-22\"", "/ВС/ЕФС/2024-01-01\"");
  static testsupport::TempDir dir;
  const fs::path copy = dir.path() / xml.filename();
  os::WriteFile(copy, text);
  return ValidateEfs(copy);
}

// The lines of a written file (CR LF removed), for comparing blocks.
inline std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

class Efs1Fixture : public testsupport::ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    out = Dir() / "out";
    fs::create_directories(out);
  }

  void WriteCard(Row more = {}) {
    Row card = {{"NAME", "ГБУ \"Школа & сад\""},
                {"REGION", "087"},
                {"RAION", "001"},
                {"NOMER", "012345"},
                {"INN", "7701234567"},
                {"KPP", "770101001"},
                {"TEL", "+7 (495) 123-45-67"},
                {"DOLG", "Директор"},
                {"FIO", "Иванов Иван Иванович"},
                {"EXPORT", out.string()}};
    for (auto& [k, v] : more) card[k] = v;
    WriteTable(Dir() / "spr", "TUNING.DBF", {card});
    // The settings file with the organisation's ОГРН (first line), which the Fund checks.
    if (!fs::exists(Dir() / "spr" / "tuning.amb")) os::WriteFile(Dir() / "spr" / "tuning.amb", "1027700132195\r\n");
  }
  // Copies these templates of the installation into the program folder's report folder.
  void InstallTemplates(std::initializer_list<const char*> names) {
    fs::create_directories(Dir() / "report");
    for (const char* n : names)
      fs::copy_file(fs::path(TX_SOURCE_DIR) / "install/report" / n, Dir() / "report" / n,
                    fs::copy_options::overwrite_existing);
  }
  static std::string Tn(int n) { return tx::Format("%7i", n); }
  // The texts a command shows once it made `files`: the notice of what it left out of a
  // person (`notice`, one line of it; none when null), then the file's.
  std::vector<std::string> ShownWithFiles(const char* notice, const std::vector<fs::path>& files) {
    std::vector<std::string> shown;
    if (notice)
      shown.push_back(std::string("В файле ЕФС-1 не будут указаны неверные данные:\n") + notice +
                      "\nОстальные сведения этих лиц войдут в файл.");
    shown.push_back(FileNotice(files));
    return shown;
  }
  // The files of `folder` whose names match `pattern` (a regular expression), sorted.
  static std::vector<fs::path> FilesMatching(const fs::path& folder, const std::string& pattern) {
    std::vector<fs::path> found;
    if (!fs::is_directory(folder)) return found;
    std::regex re(pattern);
    for (const auto& e : fs::directory_iterator(folder))
      if (std::regex_match(e.path().filename().string(), re)) found.push_back(e.path());
    std::sort(found.begin(), found.end());
    return found;
  }
  std::vector<fs::path> EfsFiles(const fs::path& folder, const std::string& date) {
    return FilesMatching(folder, "ПФР_087-001-012345_087001_ЕФС-1_" + date +
                                     "_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.XML");
  }
  // Rows of a table of the report folder (each field by name).
  int ReportRows(const char* file, std::vector<Row>* rows = nullptr) {
    dbf::Table t("check");
    t.SetDatabaseName(Dir() / "report");
    t.SetTableName(file);
    t.Open();
    int n = 0;
    for (t.First(); !t.Eof(); t.Next(), ++n)
      if (rows) {
        Row r;
        for (int k = 0; k < t.DataFieldCount(); ++k) r[t.FieldAt(k).Name()] = t.FieldAt(k).AsValue();
        rows->push_back(r);
      }
    return n;
  }
  static std::vector<std::string> Previewed() {
    std::vector<std::string> names;
    for (const auto& p : report::PreviewLog()) names.push_back(p.templateName);
    return names;
  }
  // Texts of the message boxes shown so far.
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& b : H().Boxes()) texts.push_back(b.caption + ": " + b.text);
    return texts;
  }
  static std::string S(const Row& r, const char* field) { return std::get<std::string>(r.at(field)); }
  static double N(const Row& r, const char* field) { return std::get<double>(r.at(field)); }

  fs::path out;
};

}  // namespace efs1_test
