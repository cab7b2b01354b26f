#include "support_app/program_fixture.h"

#include <fstream>

#include "app/Forms.h"
#include "app/Period.h"
#include "core/layouts.h"
#include "core/tables.h"
#include "core/utils.h"
#include "platform/os/files.h"
#include "platform/report/preview.h"
#include "platform/text/date.h"
#include "platform/vcl/application.h"

namespace testsupport {

void ProgramFixture::SetUp() {
  savedCwd_ = std::filesystem::current_path();
  core::WriteTemplates(Dir());
  // The published schemas of the installation, against which the written files are checked.
  if (!std::filesystem::is_symlink(Dir() / "schemas"))
    std::filesystem::create_directory_symlink(std::filesystem::path(TX_SOURCE_DIR) / "install/schemas", Dir() / "schemas");
  std::filesystem::current_path(Dir());
  vcl::App().UseHeadless();
  vcl::App().SetArgs(std::vector<std::string>{"tolmarix"});
  tx::Date::SetToday(tx::Date::FromYmd(2025, 3, 1));
  report::ClearPreviewLog();
}

std::vector<Row> ProgramFixture::ReadRows(const std::filesystem::path& folder, const std::string& fileName,
                                          const std::vector<std::string>& fields) {
  dbf::Table t("check");
  core::PointAt(t, folder, fileName);
  t.Open();
  std::vector<Row> rows;
  for (t.First(); !t.Eof(); t.Next()) {
    Row r;
    for (const auto& f : fields) r[f] = t.FieldByName(f).AsValue();
    rows.push_back(std::move(r));
  }
  return rows;
}

std::string ProgramFixture::FileNotice(const std::vector<std::filesystem::path>& files) {
  std::string text = files.size() == 1 ? "Сформирован файл:" : "Сформированы файлы:";
  for (const auto& f : files) text += "\n" + std::filesystem::absolute(f).lexically_normal().string();
  return text;
}

std::vector<std::string> ProgramFixture::ShownTexts() {
  std::vector<std::string> out;
  for (const auto& b : H().Boxes()) out.push_back(b.text);
  return out;
}

void ProgramFixture::ExpectCopyOfItsOwn(const std::filesystem::path& file, const std::filesystem::path& copy) {
  namespace fs = std::filesystem;
  SCOPED_TRACE(file.string() + " and its copy " + copy.string());
  const std::string kept = os::ReadFile(copy);
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(os::ReadFile(file), kept);
  {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);  // in place, not truncated
    f.write("XXXX", 4);
  }
  EXPECT_EQ(os::ReadFile(file).substr(0, 4), "XXXX");
  EXPECT_EQ(os::ReadFile(copy), kept) << "rewritten";
  fs::resize_file(file, 0);
  EXPECT_EQ(os::ReadFile(copy), kept) << "emptied";
  std::ofstream(file, std::ios::binary | std::ios::app) << "appended";
  EXPECT_EQ(os::ReadFile(file), "appended");
  EXPECT_EQ(os::ReadFile(copy), kept) << "appended to";
}

void ProgramFixture::UseShippedSpr() {
  namespace fs = std::filesystem;
  fs::path from = fs::path(TX_SOURCE_DIR) / "install" / "spr";
  for (const auto& e : fs::recursive_directory_iterator(from)) {
    if (!e.is_regular_file() || e.path().extension() == ".md") continue;
    fs::path to = Dir() / "spr" / fs::relative(e.path(), from);
    fs::create_directories(to.parent_path());
    fs::path existing = os::ResolveName(to.parent_path(), to.filename().string());
    if (fs::exists(existing)) fs::remove(existing);
    fs::copy_file(e.path(), to);
  }
}

void ProgramFixture::TearDown() {
  // A command that failed must not pass for one that worked: an error box fails a test
  // that never looked at the boxes.
  if (vcl::HeadlessBackend* h = vcl::App().Headless(); h && !h->BoxesLookedAt())
    for (const vcl::BoxRecord& b : h->Boxes())
      if (b.IsError()) ADD_FAILURE() << "an error box the test did not expect: " << b.caption << ": " << b.text;
  vcl::App().DestroyForms();
  std::filesystem::current_path(savedCwd_);
  tx::Date::SetToday(std::nullopt);
  DateSeparator = '.';
  PeriodCode = 0;
}

void ProgramFixture::Start(std::vector<std::string> args) {
  std::vector<std::string> all{"tolmarix", ""};
  all.insert(all.end(), args.begin(), args.end());
  vcl::App().SetArgs(all);
  CreateStartForms();
  vcl::App().Run();
}

void ProgramFixture::OpenYear(int year) {
  Period->ComboBox1->SetText(std::to_string(year));
  Period->Button1->UserClick();
}

void ProgramFixture::StartYear(int year, std::vector<std::string> args) {
  Start(std::move(args));
  OpenYear(year);
}

vcl::HeadlessBackend& ProgramFixture::H() { return *vcl::App().Headless(); }

std::filesystem::path ProgramFixture::YearFolder(int year) const { return Dir() / std::to_string(year); }

void ProgramFixture::AppendRows(dbf::Table& t, const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    t.Append();
    for (const auto& [name, value] : r) t.FieldByName(name).SetValue(value);
    t.Post();
  }
}

void ProgramFixture::WriteTable(const std::filesystem::path& folder, const std::string& fileName,
                                const std::vector<Row>& rows) {
  const core::TableLayout& l = core::LayoutOf(fileName);
  std::filesystem::create_directories(folder);
  dbf::Table::CreateFile(folder / fileName, l.fields, l.codePage);
  dbf::Table t("fixture");
  t.SetDatabaseName(folder);
  t.SetTableName(fileName);
  t.SetCodePage(l.codePage);
  t.Open();
  AppendRows(t, rows);
  t.Close();
}

Row ProgramFixture::Account(const std::string& fam, const std::string& tn, double ident, Row more) {
  Row r{{"FAM", fam}, {"TN", tn}, {"IDENT", ident}};
  for (auto& [k, v] : more) r[k] = v;
  return r;
}

}  // namespace testsupport
