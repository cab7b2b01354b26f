// Every print template shows its values whole: a year, an INN, an insurance number, a date
// or an amount of a large employer fits the box the template gives it, with the labels
// around it. The values are the widest ones real data bring; a value the box cannot hold
// would be cut off in the preview, the pictures and on paper.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/layouts.h"
#include "platform/report/font_metrics.h"
#include "platform/report/template.h"
#include "platform/text/strings.h"

namespace {

namespace fs = std::filesystem;

constexpr double kInset = 0.5;  // the engine's text inset on each side, mm

std::string Upper(std::string s) { return tx::Upper(s); }

// The field an expression shows: the last name of the form Table.FIELD or FIELD.
std::string FieldOf(const std::string& expr) {
  static const std::regex name(R"(([A-Za-z_][A-Za-z0-9_]*)\s*\)*\s*$)");
  std::smatch m;
  std::string e = expr;
  const std::size_t comma = e.find(',');
  if (comma != std::string::npos) e = e.substr(0, comma);
  if (std::regex_search(e, m, name)) return Upper(m[1]);
  return "";
}

// The fields that hold amounts in some table of the program (N 15.2 by the tables'
// convention).
const std::set<std::string>& AmountFields() {
  static const std::set<std::string> names = [] {
    std::set<std::string> out;
    for (const core::TableLayout& l : core::AllLayouts())
      for (const dbf::FieldDef& f : l.fields)
        if ((f.type == dbf::FieldType::Numeric || f.type == dbf::FieldType::Float) && f.decimals == 2 &&
            f.width >= 12 && Upper(f.name) != "IDENT")
          out.insert(Upper(f.name));
    return out;
  }();
  return names;
}

// The widest value real data bring for an expression shown with `format`, "" when the
// kind of value is not known.
std::string Sample(const std::string& expr, const std::string& format) {
  const std::string e = Upper(expr), f = FieldOf(expr);
  // A total of a large employer runs to hundreds of millions, one person's amount to 12
  // million; taxes are whole units.
  std::string amount = e.find("SUM(") != std::string::npos ? "123456789.12" : "12345678.90";
  if (e.find(".0F'") != std::string::npos || format.find(".0f") != std::string::npos)
    amount = amount.substr(0, amount.find('.'));
  if (e.find("'DD.MM.YYYY'") != std::string::npos) return "31.12.2024";
  if (f == "SHTAT") return "";  // staff positions with two decimals, no money
  if (e.find("F')") != std::string::npos || format.find('f') != std::string::npos) return amount;
  if (f == "YEAR" || f == "GOD" || f == "YEAR_KOR" || f == "YEAR_KR") return "2024";
  if (f.rfind("INN", 0) == 0) return "500100732259";
  if (f == "STR_NOM" || f == "SNILS") return "112-233-445 95";
  if (f.rfind("DATE", 0) == 0 || f.rfind("DATA_", 0) == 0 || f == "DAT_BORN") return "31.12.2024";
  if (f.rfind("KPP", 0) == 0) return "770101001";
  if (AmountFields().count(f) > 0 && e.find("TRIM(") == std::string::npos) return amount;
  return "";
}

struct Overflow {
  std::string where, sample;
  double need, room;
};

std::vector<Overflow> Check(const report::Template& t) {
  std::vector<Overflow> out;
  static const std::regex expr(R"(\[([^\]]*)\])");
  for (const auto& band : t.bands)
    for (const auto& o : band.objects) {
      if (o.kind != report::TemplateObject::Kind::Text) continue;
      const double room = o.w - 2 * kInset;
      std::string text;
      std::vector<std::string> values;
      std::size_t at = 0;
      for (auto it = std::sregex_iterator(o.text.begin(), o.text.end(), expr); it != std::sregex_iterator(); ++it) {
        text += o.text.substr(at, it->position() - at);
        const std::string v = Sample((*it)[1], o.format);
        text += v;
        if (!v.empty()) values.push_back(v);
        at = it->position() + it->length();
      }
      text += o.text.substr(at);
      if (values.empty()) continue;
      auto note = [&](const std::string& s) {
        const double need = report::TextWidthMm(o.font, s);
        if (need > room + 0.01)
          out.push_back({t.name + ":" + std::to_string(o.sourceLine), s, need, room});
      };
      if (o.wrap || o.stretch) {
        for (const auto& v : values) note(v);
      } else {
        for (const auto& line : report::BreakLines(o.font, text, 1e9, false)) note(line);
      }
    }
  return out;
}

TEST(PrintTemplates, TheCheckFindsAValueCutInItsBox) {
  // The heading of the РСВ sheets as it was: the year cut to "Год: 2".
  const report::Template t = report::ParseTemplate(
      "tolmarix-report 1\nfont family=\"Times New Roman\" size=9\n"
      "band MasterData dataset=IndsTable height=20\n"
      "  text x=0 y=14 w=95 h=5 \"Номер корректировки: [IndsTable.PER_KOR]   Расчетный период: [IndsTable.PERIOD]   "
      "Год: [IndsTable.YEAR]\"\n"
      "  text x=0 y=0 w=22 h=5 align=right \"[FORMAT(IndsTable.DOX, '%.2f')]\"\n"
      "  text x=30 y=0 w=24 h=5 align=center \"[IndsTable.INN]\"\n",
      "ind2023.frf");
  const std::vector<Overflow> found = Check(t);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].sample, "Номер корректировки:    Расчетный период:    Год: 2024");
  EXPECT_EQ(found[1].sample, "12345678.90");
  EXPECT_EQ(found[2].sample, "500100732259");
}

TEST(PrintTemplates, ValuesFitTheirBoxes) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(TX_SOURCE_DIR) / "install/report"))
    if (e.path().extension() == ".frf") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const fs::path& f : files) {
    for (const Overflow& o : Check(report::LoadTemplateFile(f)))
      ADD_FAILURE() << o.where << " \"" << o.sample << "\" needs " << o.need << " mm, has " << o.room;
  }
}

}  // namespace
