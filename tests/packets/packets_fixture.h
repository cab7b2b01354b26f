#pragma once
// A program folder with an enterprise card whose output folder exists, the print templates
// of the installation, the reference tables the packets read, and a year opened with the
// accounts a test gives; helpers to read the packet files back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/FrmPrd.h"
#include "app/Spisok_ls.h"
#include "core/utils.h"
#include "platform/os/files.h"
#include "platform/report/preview.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "reportout/PerOtch.h"
#include "support/tempdir.h"
#include "support/xsd.h"
#include "support_app/program_fixture.h"

namespace packetstest {

namespace fs = std::filesystem;
using testsupport::Row;

inline tx::Date D(int y, int m, int d) { return *tx::Date::FromYmd(y, m, d); }

// The lines of a file in a single-byte code page, without their CR LF; `crlf` tells whether
// every line ended with CR LF.
inline std::vector<std::string> Lines(const fs::path& p, tx::CodePage cp, bool* crlf = nullptr) {
  const std::string bytes = os::ReadFile(p);
  std::vector<std::string> out;
  bool all = true;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) {
      all = false;
      out.push_back(tx::Decode(bytes.substr(pos), cp));
      break;
    }
    std::string line = bytes.substr(pos, end - pos);
    if (line.empty() || line.back() != '\r') all = false;
    else line.pop_back();
    out.push_back(tx::Decode(line, cp));
    pos = end + 1;
  }
  if (crlf) *crlf = all;
  return out;
}
inline std::vector<std::string> XmlLines(const fs::path& p, bool* crlf = nullptr) {
  return Lines(p, tx::CodePage::Cp1251, crlf);
}
inline std::vector<std::string> TxtLines(const fs::path& p, bool* crlf = nullptr) {
  return Lines(p, tx::CodePage::Cp866, crlf);
}

// The lines from `open` up to and including the matching `close` (first occurrence after
// line `from`).
inline std::vector<std::string> Block(const std::vector<std::string>& lines, const std::string& open,
                                      const std::string& close, std::size_t from = 0) {
  auto b = std::find(lines.begin() + static_cast<long>(from), lines.end(), open);
  if (b == lines.end()) return {};
  auto e = std::find(b, lines.end(), close);
  if (e == lines.end()) return {};
  return {b, e + 1};
}

// Validates one block of a packet against the Fund's common types (ТипыОбщие.xsd): the
// block is wrapped in a document of its own in the schema's namespace, and a wrapper schema
// declares the block's element with the named type.
inline testsupport::XsdResult ValidateBlock(const std::vector<std::string>& block, const std::string& element,
                                            const std::string& type) {
  static testsupport::TempDir dir;
  static int n = 0;
  // A folder per block: the validator keeps a copy of each schema folder it has seen.
  const fs::path folder = dir.path() / std::to_string(++n);
  fs::create_directories(folder);
  fs::copy_file(fs::path(TX_SOURCE_DIR) / "tests/packets/schemas/ТипыОбщие.xsd", folder / "types.xsd");
  const std::string schema =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns=\"http://schema.pfr.ru\" "
      "targetNamespace=\"http://schema.pfr.ru\" elementFormDefault=\"qualified\">\n"
      "<xs:include schemaLocation=\"types.xsd\"/>\n"
      "<xs:element name=\"" + element + "\" type=\"" + type + "\"/>\n</xs:schema>\n";
  testsupport::WriteFileBytes(folder / "wrapper.xsd", schema);
  std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  for (std::size_t i = 0; i < block.size(); ++i)
    doc += i == 0 ? "<" + element + " xmlns=\"http://schema.pfr.ru\">" : block[i];
  const fs::path xml = folder / "block.xml";
  testsupport::WriteFileBytes(xml, doc);
  return testsupport::ValidateAgainstSchema(xml, (folder / "wrapper.xsd").string());
}

// Validates one element whose content is a simple value.
inline testsupport::XsdResult ValidateValue(const std::string& element, const std::string& type,
                                            const std::string& value) {
  return ValidateBlock({"<" + element + ">", value, "</" + element + ">"}, element, type);
}

class PacketsFixture : public testsupport::ProgramFixture {
 protected:
  // Every preview shown records the warnings of the report it shows (names no template
  // field or report value answers).
  void SetUp() override {
    ProgramFixture::SetUp();
    report::ClearErrorLog();
    report::SetPreviewHandler([this](const report::PreparedReport&) {
      if (!Spisok_ls) return;
      for (const std::string& w : Spisok_ls->frReport1.Warnings()) warnings_.push_back(w);
    });
  }
  void TearDown() override {
    report::SetPreviewHandler(nullptr);
    ProgramFixture::TearDown();
  }
  // Warnings and errors of the prints shown so far.
  std::vector<std::string> PrintProblems() {
    std::vector<std::string> out = warnings_;
    for (const std::string& e : report::ErrorLog()) out.push_back(e);
    return out;
  }

  fs::path Out() const { return Dir() / "out"; }

  void WriteCard(Row more = {}) {
    fs::create_directories(Out());
    Row card{{"NAME", std::string("ООО \"Ромашка & Ко\"")}, {"INN", std::string("7701234567")},
             {"KPP", std::string("770101001")},           {"REGION", std::string("087")},
             {"RAION", std::string("001")},               {"NOMER", std::string("012345")},
             {"FIO", std::string("Иванов Иван Иванович")}, {"DOLG", std::string("Директор")},
             {"EXPORT", Out().string()},                  {"NM_PCHK", 15.0}};
    for (auto& [k, v] : more) card[k] = v;
    WriteTable(Dir() / "spr", "TUNING.DBF", {card});
  }
  void InstallTemplates() {
    fs::create_directories(Dir() / "report");
    for (const auto& e : fs::directory_iterator(fs::path(TX_SOURCE_DIR) / "install/report"))
      if (e.path().extension() == ".frf")
        fs::copy_file(e.path(), Dir() / "report" / e.path().filename(), fs::copy_options::overwrite_existing);
  }
  // Documents, countries, payer categories and their rates (insurance 14 %, funded 6 %;
  // "НРЕД" pays itself).
  void WriteReferences(int year) {
    WriteTable(Dir() / "spr", "DOCS.DBF",
               {{{"KOD_DOC", std::string("21")}, {"NAME", std::string("Паспорт гражданина РФ")},
                 {"KOD_PF", std::string("ПАСПОРТ РОССИИ")}},
                {{"KOD_DOC", std::string("91")}, {"NAME", std::string("Иные документы")},
                 {"KOD_PF", std::string("ИНОЕ")}, {"NM_DOC", std::string("Справка")}}});
    WriteTable(Dir() / "spr", "STATE.DBF",
               {{{"KOD", 643.0}, {"NAME", std::string("РОССИЯ")}}, {{"KOD", 804.0}, {"NAME", std::string("УКРАИНА")}}});
    WriteTable(Dir() / "spr", "type_pay.dbf",
               {{{"TYPE", std::string("НР")}, {"NAME", std::string("Наемные работники")}},
                {{"TYPE", std::string("НРИВ")}, {"NAME", std::string("Наемные работники-инвалиды")}},
                {{"TYPE", std::string("НРЕД")}, {"NAME", std::string("Единый налог")}}});
    std::vector<Row> pay;
    for (const char* group : {"0", "1", "2"})
      for (const char* kod : {"НР", "НРИВ", "НРЕД"})
        pay.push_back({{"KOD", std::string(kod)}, {"NAME", std::string(kod) + " категория"}, {"PR", std::string(group)},
                       {"PROC1", 14.0}, {"PRC1", 6.0}, {"PROC2", 1.0}});
    WriteTable(YearFolder(year), "PAY.dbf", pay);
  }
  void Open(int year, const std::vector<Row>& accounts, const std::vector<Row>& periods = {},
            const std::vector<Row>& items = {}) {
    WriteCard();
    InstallTemplates();
    WriteReferences(year);
    WriteTable(YearFolder(year), "sps_ls.dbf", accounts);
    WriteTable(YearFolder(year), "SPS_STG.DBF", periods);
    WriteTable(YearFolder(year), "SPS_LGOT.DBF", items);
    StartYear(year);
  }

  static Row Person(const std::string& fam, int n, Row more = {}) {
    Row r{{"FAM", fam}, {"IMA", std::string("ИВАН")}, {"OTCH", std::string("ИВАНОВИЧ")},
          {"TN", tx::Format("%7i", n)}, {"IDENT", n / 100.0}, {"PRIZ", true}, {"SEX", true},
          {"KAT_PAY", std::string("НР")}, {"STR_NOM", std::string("112-233-445 95")}};
    for (auto& [k, v] : more) r[k] = v;
    return r;
  }
  static Row Period(double ident, int poz, tx::Date start, tx::Date end, Row more = {}) {
    Row r{{"IDENT", ident}, {"POZ", double(poz)}, {"DATA_N", start}, {"DATA_E", end}};
    for (auto& [k, v] : more) r[k] = v;
    return r;
  }

  dbf::Table& Acc() { return *Spisok_ls->AdsSpsLs; }
  // Changes a field of the open year's card (held open by the card window).
  void SetCard(const std::string& field, const dbf::Value& value) {
    dbf::Table& t = *FrmPrd->AdsTun;
    t.First();
    t.Edit();
    t.FieldByName(field).SetValue(value);
    t.Post();
  }
  std::string LastBox() { return H().Boxes().empty() ? "" : H().Boxes().back().text; }

  // Files of the output folder whose names match a regular expression, sorted.
  std::vector<fs::path> OutFiles(const std::string& pattern = ".*") {
    std::vector<fs::path> out;
    std::regex re(pattern);
    for (const auto& e : fs::directory_iterator(Out()))
      if (e.is_regular_file() && std::regex_match(e.path().filename().string(), re)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Every row of a DBF file, read afresh, as texts of the named fields.
  static std::vector<std::vector<std::string>> FileRows(const fs::path& folder, const std::string& file,
                                                        const std::vector<std::string>& fields) {
    dbf::Table t("reader");
    t.SetDatabaseName(folder);
    t.SetTableName(file);
    t.Open();
    std::vector<std::vector<std::string>> out;
    for (t.First(); !t.Eof(); t.Next()) {
      std::vector<std::string> r;
      for (const auto& f : fields) r.push_back(tx::TrimRight(t.FieldByName(f).AsString()));
      out.push_back(r);
    }
    t.Close();
    return out;
  }
  std::vector<std::vector<std::string>> AccountRows(int year, const std::vector<std::string>& fields) {
    return FileRows(YearFolder(year), "sps_ls.dbf", fields);
  }
  // The pack dialogs as a run leaves them: format, date, kinds, period list.
  void SetDialog(bool xml, tx::Date date, int formKind = 0, int correction = 0, int period = 2) {
    PerOtch->XMLGroup->SetItemIndex(xml ? 1 : 0);
    PerOtch->DateEdit1->SetDate(date);
    PerOtch->ComboBox1->SetItemIndex(formKind);
    PerOtch->ComboBox2->SetItemIndex(correction);
    PerOtch->ListBox1->SetItemIndex(period);
  }
  // Closes the packet file and reads it back.
  std::vector<std::string> ClosedPack(bool xml, bool* crlf = nullptr) {
    Spisok_ls->OutputFile.close();
    return xml ? XmlLines(Spisok_ls->OutputFilePath, crlf) : TxtLines(Spisok_ls->OutputFilePath, crlf);
  }
  const std::vector<report::PreviewRecord>& Previews() { return report::PreviewLog(); }
  std::vector<std::string> warnings_;
  std::vector<std::string> PreviewNames() {
    std::vector<std::string> out;
    for (const auto& p : Previews()) out.push_back(p.templateName);
    return out;
  }
};

}  // namespace packetstest
