#include "payroll/payroll_fixture.h"

#include <algorithm>
#include <ostream>

#include "payroll/ExportFields.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/vcl/headless.h"

namespace payrolltest {

tx::Date D(int y, int m, int d) { return *tx::Date::FromYmd(y, m, d); }

double Num(const dbf::Value& v) { return std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0; }
std::string Text(const dbf::Value& v) { return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : ""; }
tx::Date DateOf(const dbf::Value& v) { return std::holds_alternative<tx::Date>(v) ? std::get<tx::Date>(v) : tx::Date(); }

std::ostream& operator<<(std::ostream& os, const Period& p) {
  return os << "{" << p.poz << " " << p.start.ToIso() << ".." << p.end.ToIso() << " '" << p.stag3 << "' '"
            << p.terr << "'}";
}

void PayrollFixture::Card() {
  WriteTable(Dir() / "spr", "TUNING.DBF",
             {{{"IMPORT", Import().string()},
               {"NOMER", std::string("123456")},
               {"INN", std::string(kInn)},
               {"OKATO", std::string("45286555000")},
               {"KPP", std::string("770101001")},
               {"N_NAL", std::string("7701")}}});
  fs::create_directories(Import());
}

std::vector<dbf::FieldDef> PayrollFixture::LayoutFields(const std::string& file, int year) {
  const core::TableLayout* l = core::FindLayout(file, year);
  if (!l) l = &core::LayoutOf(file);
  return l->fields;
}

std::vector<dbf::FieldDef> PayrollFixture::Export2013(int quarter, int count, const std::vector<std::string>& drop) {
  const payroll::ExportReads reads = payroll::ReadsOf("pf.dbf", 2013);
  std::vector<std::string> names = reads.fields;
  for (const auto& g : reads.groups) names.insert(names.end(), g.begin(), g.end());
  for (int m = 3 * quarter - 2; m <= 3 * quarter; ++m)
    for (const std::string& stem : reads.monthly) names.push_back(stem + std::to_string(m));
  std::vector<dbf::FieldDef> out;
  for (const auto& f : LayoutFields("pf.dbf", 2015))
    if (std::find(names.begin(), names.end(), f.name) != names.end() &&
        std::find(drop.begin(), drop.end(), f.name) == drop.end())
      out.push_back(f);
  for (int i = 1; static_cast<int>(out.size()) < count; ++i)
    out.push_back({"RES" + std::to_string(i), dbf::FieldType::Character, 1, 0});
  return out;
}

void PayrollFixture::Export(const std::string& file, int year, const std::vector<Row>& rows, int fieldCount,
                            tx::CodePage cp) {
  std::vector<dbf::FieldDef> fields = LayoutFields(file, year);
  for (int i = 1; static_cast<int>(fields.size()) < fieldCount; ++i)
    fields.push_back({tx::Format("RES%i", i), dbf::FieldType::Character, 1, 0});
  ExportWith(file, fields, rows, cp);
}

void PayrollFixture::ExportWith(const std::string& file, const std::vector<dbf::FieldDef>& fields,
                                const std::vector<Row>& rows, tx::CodePage cp) {
  fs::create_directories(Import());
  dbf::Table::CreateFile(Import() / file, fields, cp);
  dbf::Table t("fixture");
  t.SetDatabaseName(Import());
  t.SetTableName(file);
  t.SetCodePage(cp);
  t.Open();
  // A row may name fields a reduced layout lacks.
  for (const Row& r : rows) {
    t.Append();
    for (const auto& [name, value] : r)
      if (dbf::Field* f = t.FindField(name)) f->SetValue(value);
    t.Post();
  }
  t.Close();
  // The payroll program's index file lies beside its table.
  os::WriteFile(Import() / (fs::path(file).stem().string() + ".cdx"), "cdx");
}

bool PayrollFixture::ExportLeft(const std::string& file) const {
  return os::FileExists(Import() / file) || os::FileExists(Import() / (fs::path(file).stem().string() + ".cdx"));
}

void PayrollFixture::Accounts(int year, const std::vector<Row>& rows) { WriteTable(YearFolder(year), "sps_ls.dbf", rows); }
void PayrollFixture::Table(int year, const std::string& file, const std::vector<Row>& rows) {
  WriteTable(YearFolder(year), file, rows);
}

std::vector<Row> PayrollFixture::Rows(int year, const std::string& file) const {
  dbf::Table t("check");
  t.SetDatabaseName(YearFolder(year));
  t.SetTableName(file);
  t.Open();
  std::vector<Row> out;
  for (t.First(); !t.Eof(); t.Next()) {
    Row r;
    for (int i = 0; i < t.DataFieldCount(); ++i) r[t.FieldDefAt(i).name] = t.FieldAt(i).AsValue();
    out.push_back(r);
  }
  return out;
}

Row PayrollFixture::RowOf(int year, const std::string& file, double ident) const {
  for (const Row& r : Rows(year, file))
    if (std::abs(Num(r.at("IDENT")) - ident) < 0.001) return r;
  return {};
}

int PayrollFixture::CountOf(int year, const std::string& file, double ident) const {
  int n = 0;
  for (const Row& r : Rows(year, file))
    if (std::abs(Num(r.at("IDENT")) - ident) < 0.001) ++n;
  return n;
}

Row PayrollFixture::AccountOf(int year, const std::string& tn) const {
  for (const Row& r : Rows(year, "sps_ls.dbf"))
    if (Text(r.at("TN")) == tn) return r;
  return {};
}

std::vector<Period> PayrollFixture::Periods(int year, double ident) const {
  std::vector<Period> out;
  for (const Row& r : Rows(year, "SPS_STG.DBF"))
    if (std::abs(Num(r.at("IDENT")) - ident) < 0.001)
      out.push_back({static_cast<int>(Num(r.at("POZ"))), DateOf(r.at("DATA_N")), DateOf(r.at("DATA_E")),
                     Text(r.at("STAG3")), Text(r.at("TERR_USL"))});
  std::sort(out.begin(), out.end(), [](const Period& a, const Period& b) { return a.start < b.start; });
  return out;
}

Row PayrollFixture::PfRow(int year, int quarter, const std::string& tn, const std::string& fam, Row more) {
  Row r{{"YEAR", double(year)},
        {"KVRT", double(quarter)},
        {"INNO", std::string(kInn)},
        {"TN", tn},
        {"STR_NOM", std::string("123-456-789 64")},
        {"FAM", fam},
        {"IMA", std::string("иван")},
        {"OTCH", std::string("иванович")},
        {"SEX", std::string("м")},
        {"MON", std::string("РУБ")},
        {"KAT_PAY", std::string("НР")}};
  for (auto& [k, v] : more) r[k] = v;
  return r;
}

void PayrollFixture::Again() {
  TearDown();
  for (const auto& e : fs::directory_iterator(Dir())) {
    const std::string name = e.path().filename().string();
    if (e.is_directory() && (name == "import" || (name.size() == 4 && std::all_of(name.begin(), name.end(), ::isdigit))))
      fs::remove_all(e.path());
  }
  SetUp();
}

std::vector<std::string> PayrollFixture::Texts() {
  std::vector<std::string> out;
  for (const auto& b : H().Boxes()) out.push_back(b.text);
  return out;
}

}  // namespace payrolltest
