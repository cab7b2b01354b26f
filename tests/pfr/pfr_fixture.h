#pragma once
// A program folder with an enterprise card, the szv_m.frf template of the installation and
// a year opened with the accounts a test gives; and the validation of СЗВ-М files against
// the published schema (with the two type files it imports stood in, see schemas/README.md).
#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/Spisok_ls.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "support/tempdir.h"
#include "support/xsd.h"
#include "support_app/program_fixture.h"

namespace pfr_test {

namespace fs = std::filesystem;

// The published СЗВ-М schema with the stand-ins of ТипыОбщие and ТипыАФ_2017-01-01 that the
// program folder ships beside it (see schemas/pfr/README.md).
inline testsupport::XsdResult ValidateSzvm(const fs::path& xml) {
  return testsupport::ValidateAgainstSchema(xml, "pfr/СЗВ-М_2017-01-01.xsd");
}

// The published schemas that compile as they are: "СЗВ-СТАЖ", "СЗВ-КОРР", "СЗВ-ТД".
inline testsupport::XsdResult ValidatePublished(const fs::path& xml, const std::string& form) {
  const std::string schema = form == "СЗВ-ТД" ? "pfr/СЗВ-ТД_2020-09-26.xsd" : "pfr/" + form + "_2020-08-10.xsd";
  return testsupport::ValidateAgainstSchema(xml, schema);
}

// The bytes as CR LF lines joined.
inline std::string CrLfLines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

class PfrFixture : public testsupport::ProgramFixture {
 protected:
  void WriteCard(const std::string& region = "087", const std::string& raion = "001",
                 const std::string& nomer = "012345") {
    WriteTable(Dir() / "spr", "TUNING.DBF",
               {{{"NAME", "ООО \"Ромашка & Ко\""},
                 {"REGION", region},
                 {"RAION", raion},
                 {"NOMER", nomer},
                 {"INN", "7701234567"},
                 {"KPP", "770101001"},
                 {"DOLG", "Директор"},
                 {"FIO", "Иванов Иван Иванович"}}});
  }
  void InstallTemplate() {
    fs::create_directories(Dir() / "report");
    fs::copy_file(fs::path(TX_SOURCE_DIR) / "install/report/szv_m.frf", Dir() / "report/szv_m.frf",
                  fs::copy_options::overwrite_existing);
  }
  // Copies these templates of the installation into the program folder's report folder.
  void InstallTemplates(std::initializer_list<const char*> names) {
    fs::create_directories(Dir() / "report");
    for (const char* n : names)
      fs::copy_file(fs::path(TX_SOURCE_DIR) / "install/report" / n, Dir() / "report" / n,
                    fs::copy_options::overwrite_existing);
  }
  static std::string Tn(int n) { return tx::Format("%7i", n); }
  // Personnel numbers (trimmed) of the selected accounts, in Ident order.
  std::vector<std::string> Selected() {
    std::vector<std::string> out;
    dbf::Table& t = *Spisok_ls->AdsSpsLs;
    auto mark = t.GetBookmark();
    for (t.First(); !t.Eof(); t.Next())
      if (t.FieldByName("PRIZ").AsBoolean()) out.push_back(tx::Trim(t.FieldByName("TN").AsString()));
    t.GotoBookmark(mark);
    return out;
  }
  // Files of a folder whose names match `pattern` (a regular expression), sorted.
  static std::vector<fs::path> FilesMatching(const fs::path& folder, const std::string& pattern);
};

inline std::vector<fs::path> PfrFixture::FilesMatching(const fs::path& folder, const std::string& pattern) {
  std::vector<fs::path> out;
  if (!fs::is_directory(folder)) return out;
  std::regex re(pattern);
  for (const auto& e : fs::directory_iterator(folder))
    if (std::regex_match(e.path().filename().string(), re)) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace pfr_test
