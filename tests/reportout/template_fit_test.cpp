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

constexpr double kInset = 0.5;   // the engine's text inset on each side, mm
constexpr double kInsetY = 0.3;  // and above a text aligned to the top or below one aligned to the bottom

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

// The words of a text, the pieces a wrapping box never breaks unless one is wider than
// the box.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  for (char c : text + ' ') {
    if (c == ' ' || c == '\n' || c == '\r') {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return out;
}

// Every piece of a text object that would not show whole: a line wider than the box, a
// word a wrapping box would have to cut, lines lower than the box is high (a box that does
// not stretch cuts them off at its bottom, as a paper form cut its text at the ruling).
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
      const std::string where = t.name + ":" + std::to_string(o.sourceLine);
      auto note = [&](const std::string& s) {
        const double need = report::TextWidthMm(o.font, s);
        if (need > room + 0.01) out.push_back({where, s, need, room});
      };
      const bool wraps = o.wrap || o.stretch;
      if (wraps) {
        for (const auto& v : values) note(v);
        for (const auto& w : Words(text)) note(w);
      } else {
        for (const auto& line : report::BreakLines(o.font, text, 1e9, false)) note(line);
      }
      if (o.stretch) continue;
      const std::vector<std::string> lines = report::BreakLines(o.font, text, std::max(0.0, room), wraps);
      std::size_t used = lines.size();
      while (used > 0 && lines[used - 1].empty()) --used;
      if (used == 0) continue;
      const double high = static_cast<double>(used) * report::LineHeightMm(o.font) +
                          (o.valign == report::VAlign::Center ? 0.0 : kInsetY);
      if (high > o.h + 0.01) out.push_back({where, "↕ " + text, high, o.h});
    }
  return out;
}

TEST(PrintTemplates, TheCheckFindsATextCutInItsBox) {
  // Boxes as they were: the year of the РСВ heading cut to "Год: 2", a title running
  // past the page, a title wrapped onto more lines than its box is high, a header word
  // wider than its column; and boxes that hold their text whole.
  const report::Template t = report::ParseTemplate(
      "tolmarix-report 1\nfont family=\"Times New Roman\" size=9\n"
      "band MasterData dataset=IndsTable height=40\n"
      "  text x=0 y=14 w=95 h=5 \"Номер корректировки: [IndsTable.PER_KOR]   Расчетный период: [IndsTable.PERIOD]   "
      "Год: [IndsTable.YEAR]\"\n"
      "  text x=0 y=0 w=22 h=5 align=right \"[FORMAT(IndsTable.DOX, '%.2f')]\"\n"
      "  text x=30 y=0 w=24 h=5 align=center \"[IndsTable.INN]\"\n"
      "  text x=0 y=20 w=150 h=7 size=12 bold align=center \"ДАННЫЕ О КОРРЕКТИРОВКЕ СВЕДЕНИЙ ЗАСТРАХОВАННОГО ЛИЦА\"\n"
      "  text x=0 y=20 w=120 h=7 size=12 bold align=center wrap \"ДАННЫЕ О КОРРЕКТИРОВКЕ СВЕДЕНИЙ ЗАСТРАХОВАННОГО ЛИЦА\"\n"
      "  text x=0 y=28 w=30 h=12 bold wrap \"Взносы на накопительную часть\"\n"
      "  text x=0 y=28 w=30 h=12 bold wrap \"Взносы на накопи-\\nтельную часть\"\n"
      "  text x=0 y=20 w=180 h=11 size=12 bold align=center wrap \"ДАННЫЕ О КОРРЕКТИРОВКЕ\\nСВЕДЕНИЙ ЗАСТРАХОВАННОГО ЛИЦА\"\n"
      "  text x=60 y=0 w=40 h=5 stretch \"[TRIM(IndsTable.FAM)] [TRIM(IndsTable.IMA)]\"\n",
      "ind2023.frf");
  std::vector<std::string> found;
  for (const Overflow& o : Check(t)) found.push_back(o.where + " " + o.sample);
  const std::vector<std::string> expected = {
      "ind2023.frf:4 Номер корректировки:    Расчетный период:    Год: 2024",
      "ind2023.frf:5 12345678.90",
      "ind2023.frf:6 500100732259",
      "ind2023.frf:7 ДАННЫЕ О КОРРЕКТИРОВКЕ СВЕДЕНИЙ ЗАСТРАХОВАННОГО ЛИЦА",
      "ind2023.frf:8 ↕ ДАННЫЕ О КОРРЕКТИРОВКЕ СВЕДЕНИЙ ЗАСТРАХОВАННОГО ЛИЦА",
      "ind2023.frf:9 накопительную",
  };
  EXPECT_EQ(found, expected);
}

TEST(PrintTemplates, TextsFitTheirBoxes) {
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
