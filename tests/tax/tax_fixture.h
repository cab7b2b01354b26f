#pragma once
// A program folder with an enterprise card and the report templates of the installation,
// a year opened with the accounts and income-tax rows a test gives, and small helpers to
// reach the income-tax form and read the files the commands write.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Spisok_ls.h"
#include "platform/os/files.h"
#include "platform/report/preview.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "support/tempdir.h"
#include "support_app/program_fixture.h"
#include "tax/FormNal.h"

namespace taxtest {

namespace fs = std::filesystem;
using testsupport::Row;

class TaxFixture : public testsupport::ProgramFixture {
 protected:
  // The enterprise card; `more` replaces or adds fields.
  void WriteCard(Row more = {}) {
    Row card{{"NAME", std::string("ООО \"Ромашка\"")}, {"INN", std::string("7701234567")},
             {"KPP", std::string("770101001")},       {"OKATO", std::string("45286575")},
             {"N_NAL", std::string("7701")},           {"TEL", std::string("4951234567")},
             {"FIO", std::string("Иванов Иван Иванович")}, {"DOLG", std::string("Директор")},
             {"OTHET", std::string("Петрова Анна Сергеевна")}, {"DL_OTHET", std::string("Главный бухгалтер")},
             {"REGION", std::string("087")},           {"RAION", std::string("001")},
             {"NOMER", std::string("012345")}};
    for (auto& [k, v] : more) card[k] = v;
    WriteTable(Dir() / "spr", "TUNING.DBF", {card});
  }
  // Every template of the installation into the program folder's report folder.
  void InstallTemplates() {
    fs::create_directories(Dir() / "report");
    for (const auto& e : fs::directory_iterator(fs::path(TX_SOURCE_DIR) / "install/report"))
      if (e.path().extension() == ".frf")
        fs::copy_file(e.path(), Dir() / "report" / e.path().filename(), fs::copy_options::overwrite_existing);
  }
  // The card writing the files into the test folder's "out", and every template.
  void CardWritingIntoOut() {
    fs::create_directories(Dir() / "out");
    WriteCard({{"EXPORT", (Dir() / "out").string()}});
    InstallTemplates();
  }
  static Row Income(double ident, int group, int month, const std::string& code, double sum, double allowance = 0,
                    const std::string& allowanceCode = "") {
    return {{"IDENT", ident},       {"PRZ", static_cast<double>(group)}, {"MES", static_cast<double>(month)},
            {"DOXOD", code},        {"SUM_DOX", sum},                    {"SUM_SKD", allowance},
            {"SKIDKA", allowanceCode}};
  }
  static Row Deduction(double ident, const std::string& code, double sum) {
    return {{"IDENT", ident}, {"KOD_VCH", code}, {"SUM_VCH", sum}};
  }
  static Row Notice(double ident, int kind, const std::string& number, tx::Date date, const std::string& office) {
    return {{"IDENT", ident}, {"PRZ", static_cast<double>(kind)}, {"N_UV", number}, {"DATA_UV", date},
            {"N_NAL", office}};
  }
  static tx::Date D(int y, int m, int d) { return *tx::Date::FromYmd(y, m, d); }
  // A selected resident with the personal data a certificate states (passport, birth date,
  // citizenship, the card's territory), and `more` over it.
  static Row TaxPerson(const std::string& fam, const std::string& tn, double ident, Row more = {}) {
    Row r = Account(fam, tn, ident,
                    {{"PRIZ", true}, {"REZ", true}, {"IMA", std::string("Иван")}, {"OTCH", std::string("Иванович")},
                     {"DAT_BORN", D(1980, 5, 17)}, {"GRAGD", 643.0}, {"TYPE_DOC", std::string("21")},
                     {"SERIA", std::string("45 01")}, {"NOMER", std::string("123456")}, {"TP_NDFL", 1.0},
                     {"OKATO", std::string("45286575")}});
    for (auto& [k, v] : more) r[k] = v;
    return r;
  }

  // Ends the run so that another year can be started in the same test.
  void CloseProgram() {
    vcl::App().DestroyForms();
    fs::current_path(Dir());
    H().ClearBoxes();
  }

  // Shows "Суммы для НДФЛ" on the current account and presses "Расчет": the boxes are then
  // those of "Расчет" alone.
  void PressCalc() {
    FormNal->Show();
    H().ClearBoxes();
    FormNal->CalcButton->UserClick();
  }
  // The text and caption of the last message box ("" when none was shown).
  std::string LastBox() { return H().Boxes().empty() ? "" : H().Boxes().back().text; }
  // Box i is the notice that ends a command which made files: it names `count` files, each
  // of them on disk (up to an empty line, after which a notice may name the persons left
  // out).
  void ExpectMadeNotice(std::size_t i, std::size_t count) {
    ASSERT_GT(H().Boxes().size(), i);
    const auto& box = H().Boxes()[i];
    EXPECT_EQ(box.caption, "Сообщение");
    const std::string head = count == 1 ? "Сформирован файл:" : "Сформированы файлы:";
    ASSERT_EQ(box.text.rfind(head, 0), 0u) << box.text;
    std::size_t named = 0;
    for (std::size_t at = head.size(); at < box.text.size();) {
      const std::size_t end = std::min(box.text.find('\n', at + 1), box.text.size());
      const std::string path = box.text.substr(at + 1, end - at - 1);
      if (path.empty()) break;
      EXPECT_TRUE(std::filesystem::exists(path)) << path;
      ++named;
      at = end;
    }
    EXPECT_EQ(named, count) << box.text;
  }
  std::string LastCaption() { return H().Boxes().empty() ? "" : H().Boxes().back().caption; }

  dbf::Table& Acc() { return *Spisok_ls->AdsSpsLs; }
  // Makes the account with this Ident the current one.
  void GoTo(double ident) { ASSERT_TRUE(Acc().Locate("IDENT", {dbf::Value(ident)})) << ident; }
  double Field(const char* name) { return Acc().FieldByName(name).AsFloat(); }

  // Rows of a table in its current view as maps of the named fields.
  static std::vector<std::vector<std::string>> Rows(dbf::Table& t, const std::vector<std::string>& fields) {
    std::vector<std::vector<std::string>> out;
    for (t.First(); !t.Eof(); t.Next()) {
      std::vector<std::string> r;
      for (const auto& f : fields) r.push_back(tx::TrimRight(t.FieldByName(f).AsString()));
      out.push_back(r);
    }
    return out;
  }
  // Every row of a DBF file of a folder, read afresh.
  static std::vector<std::vector<std::string>> FileRows(const fs::path& folder, const std::string& file,
                                                        const std::vector<std::string>& fields) {
    dbf::Table t("reader");
    t.SetDatabaseName(folder);
    t.SetTableName(file);
    t.Open();
    auto rows = Rows(t, fields);
    t.Close();
    return rows;
  }
  // The text of a windows-1251 file with CR LF turned into "\n" (and whether every line
  // ended with CR LF).
  static std::string ReadCp1251(const fs::path& p, bool* crlf = nullptr) {
    std::string bytes = os::ReadFile(p);
    if (crlf) {
      *crlf = true;
      for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) *crlf = false;
    }
    return tx::ReplaceAll(tx::FromCp1251(bytes), "\r\n", "\n");
  }
  // Files of a folder whose names match a regular expression, sorted.
  static std::vector<fs::path> FilesMatching(const fs::path& folder, const std::string& pattern);

  // The year started with no standard deductions (its tables of them empty).
  void StartYearWithoutDeductions(int year) {
    WriteTable(YearFolder(year), "SPS_VCH.DBF", {});
    if (year >= 2015) WriteTable(YearFolder(year), "doc_vch.DBF", {});
    StartYear(year);
  }
  // The answers to the dialog of an income-tax file or print (PeriodOtchNdfl): files into
  // `out`, dated 20 January after the year, certificates numbered from `first`, no preview.
  static std::vector<std::pair<std::string, std::string>> NdflRunAnswers(const fs::path& out, int year, int first) {
    return {{"DirectoryEdit1.Text", out.string()},
            {"CSpinEdit1.Value", std::to_string(first)},
            {"DateEdit1.Text", "20.01." + std::to_string(year + 1)},
            {"CheckBox2.Checked", "False"},
            {"CheckBox3.Checked", "True"}};
  }
  // The income-tax files a command made: those of `out` (2-НДФЛ, the profit appendix) and
  // the fragments of exp_ndfl (6-НДФЛ).
  std::vector<fs::path> IncomeTaxFilesMade(const fs::path& out) {
    std::vector<fs::path> files = FilesMatching(out, ".*\\.XML");
    for (const fs::path& f : FilesMatching(Dir() / "exp_ndfl", ".*\\.tmp")) files.push_back(f);
    return files;
  }

  const std::vector<report::PreviewRecord>& Previews() { return report::PreviewLog(); }
};

}  // namespace taxtest
