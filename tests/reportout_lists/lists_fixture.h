#pragma once
// A program folder with the installed print templates, an enterprise card and the year's
// payer categories; the tests open a year with their own accounts and run the commands of
// the account list's menu.
#include <filesystem>
#include <string>
#include <vector>

#include "app/Spisok_ls.h"
#include "platform/report/preview.h"
#include "platform/report/qt/pdf_export.h"
#include "platform/text/strings.h"
#include "support/tempdir.h"
#include "support_app/program_fixture.h"

namespace lists_test {

namespace fs = std::filesystem;
using testsupport::Row;

inline tx::Date D(int y, int m, int d) { return *tx::Date::FromYmd(y, m, d); }

class ListsFixture : public testsupport::ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    for (const auto& e : fs::directory_iterator(fs::path(TX_SOURCE_DIR) / "install/report"))
      if (e.path().extension() == ".frf")
        fs::copy_file(e.path(), Dir() / "report" / e.path().filename(), fs::copy_options::overwrite_existing);
    WriteCard("001", "012345");
  }
  void WriteCard(const std::string& raion, const std::string& nomer) {
    WriteTable(Dir() / "spr", "TUNING.DBF",
               {{{"NAME", "ООО Ромашка"}, {"REGION", "087"}, {"RAION", raion}, {"NOMER", nomer},
                 {"INN", "7701234567"}, {"KPP", "770101001"}, {"DOLG", "Директор"},
                 {"FIO", "Иванов И.И."}, {"BUHG", "Петрова П.П."}}});
  }
  // The year's payer categories: "НР" with 14 % to the insurance part and 6 % to the funded
  // part (PROC2 28 / 1 for the flat rates before 2001), in every birth-year group.
  void WritePay(int year) {
    std::vector<Row> rows;
    for (const char* group : {"0", "1", "2"})
      rows.push_back({{"KOD", "НР"}, {"PROC1", 14.0}, {"PRC1", 6.0}, {"PROC2", 1.0}, {"PR", group}});
    WriteTable(YearFolder(year), "pay.dbf", rows);
  }
  void Open(int year, const std::vector<Row>& accounts, const std::vector<Row>& service = {}) {
    WritePay(year);
    WriteTable(YearFolder(year), "sps_ls.dbf", accounts);
    if (!service.empty()) WriteTable(YearFolder(year), "SPS_STG.DBF", service);
    StartYear(year);
    report::ClearPreviewLog();
  }
  // An account with the same earnings in every month.
  static Row Person(const std::string& fam, double ident, bool selected, double monthly, Row more = {}) {
    Row r = Account(fam, "      " + std::to_string(static_cast<int>(ident * 100)), ident,
                    {{"PRIZ", selected}, {"KAT_PAY", "НР"}, {"SEX", true}, {"DAT_BORN", D(1970, 1, 1)}});
    for (int m = 1; m <= 12; ++m) r["SUMMA" + std::to_string(m)] = monthly;
    for (auto& [k, v] : more) r[k] = v;
    return r;
  }
  void UnselectAll() {
    dbf::Table& t = *Spisok_ls->AdsSpsLs;
    t.SetIndexName("tag_sps_ls");
    for (t.First(); !t.Eof(); t.Next()) {
      t.Edit();
      t.FieldByName("PRIZ").SetAsBoolean(false);
      t.Post();
    }
  }
  void Menu(const std::string& path) { MainWindow->MainMenu1->FindItem(path)->UserClick(); }
  // PerOtch answered with a period of its list and a pack number.
  void QueuePeriod(int listPosition, int pack = 1) {
    H().QueueDialog("PerOtch", vcl::DialogAnswer::Ok({{"ListBox1.ItemIndex", std::to_string(listPosition)},
                                                      {"CSpinEdit1.Value", std::to_string(pack)}}));
  }
  // The rows of a print table of the report folder, each as FIELD=value texts of `fields`.
  std::vector<std::string> PrintRows(const std::string& file, std::vector<std::string> fields,
                                     const std::string& tag = "", const std::string& key = "") {
    dbf::Table t("check");
    t.SetDatabaseName(Dir() / "report");
    t.SetTableName(file);
    t.Open();
    if (!tag.empty()) {
      t.AddIndex({tag, key, "", false});
      t.SetIndexName(tag);
    }
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next()) {
      std::string row;
      for (const auto& f : fields) row += (row.empty() ? "" : " ") + f + "=" + t.FieldByName(f).AsString();
      out.push_back(row);
    }
    return out;
  }
  // Every text the last prepared report printed, one per line.
  std::string PrintedText() {
    std::string out;
    for (const auto& p : Spisok_ls->frReport1.Prepared().Pages())
      for (const auto& i : p.items) out += i.text + "\n";
    return out;
  }
  // The last prepared report as a PDF among the test artifacts, read back with pdftotext.
  std::string PdfText(const std::string& name) {
    const fs::path pdf = fs::path(TX_BINARY_DIR) / "test-artifacts" / "reportout_lists" / (name + ".pdf");
    fs::create_directories(pdf.parent_path());
    report::qt::ExportPdf(Spisok_ls->frReport1.Prepared(), pdf);
    auto text = testsupport::RunCommand("pdftotext -layout '" + pdf.string() + "' -");
    EXPECT_EQ(text.exitCode, 0);
    return text.output;
  }
  std::vector<std::string> Previewed() {
    std::vector<std::string> out;
    for (const auto& r : report::PreviewLog()) out.push_back(r.templateName);
    return out;
  }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> out;
    for (const auto& b : H().Boxes()) out.push_back(b.caption + ": " + b.text);
    return out;
  }
};

}  // namespace lists_test
