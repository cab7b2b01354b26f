#include "platform/report/template.h"

#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/report/expression.h"
#include "platform/report/file_lookup.h"
#include "platform/report/value.h"
#include "platform/text/strings.h"

namespace report {

namespace {

constexpr int kFormatVersion = 1;
constexpr std::string_view kMagic = "tolmarix-report";

struct Item {
  std::string key;    // empty for a standalone quoted string
  std::string value;  // the value, or the standalone string / bare word
  bool quoted = false;
};

class LineError {
 public:
  LineError(const std::string& name, int line) : name_(name), line_(line) {}
  [[noreturn]] void operator()(const std::string& what) const {
    throw Error("Шаблон " + name_ + ", строка " + std::to_string(line_) + ": " + what);
  }

 private:
  const std::string& name_;
  int line_;
};

std::vector<Item> SplitStatement(std::string_view s, const LineError& fail) {
  std::vector<Item> items;
  std::size_t i = 0;
  auto readQuoted = [&]() {
    std::string v;
    ++i;  // opening quote
    while (true) {
      if (i >= s.size()) fail("незакрытая кавычка");
      char c = s[i++];
      if (c == '"') break;
      if (c == '\\' && i < s.size()) {
        char e = s[i++];
        switch (e) {
          case 'n': v.push_back('\n'); break;
          case 't': v.push_back('\t'); break;
          default: v.push_back(e); break;
        }
        continue;
      }
      v.push_back(c);
    }
    return v;
  };
  while (i < s.size()) {
    if (s[i] == ' ' || s[i] == '\t') {
      ++i;
      continue;
    }
    Item it;
    if (s[i] == '"') {
      it.value = readQuoted();
      it.quoted = true;
    } else {
      std::size_t b = i;
      while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '=' && s[i] != '"') ++i;
      std::string word(s.substr(b, i - b));
      if (i < s.size() && s[i] == '=') {
        ++i;
        it.key = word;
        if (i < s.size() && s[i] == '"') {
          it.value = readQuoted();
          it.quoted = true;
        } else {
          std::size_t vb = i;
          while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
          it.value = std::string(s.substr(vb, i - vb));
        }
      } else {
        if (i < s.size() && s[i] == '"') fail("ожидается пробел перед кавычкой после '" + word + "'");
        it.value = word;
      }
    }
    items.push_back(std::move(it));
  }
  return items;
}

double Number(const std::string& v, const LineError& fail, const std::string& key) {
  double d = 0;
  auto r = std::from_chars(v.data(), v.data() + v.size(), d);
  if (r.ec != std::errc() || r.ptr != v.data() + v.size()) fail("неверное число '" + v + "' в " + key);
  return d;
}

bool YesNo(const std::string& v, const LineError& fail, const std::string& key) {
  std::string l = tx::Lower(v);
  if (l == "yes" || l == "true" || l == "1") return true;
  if (l == "no" || l == "false" || l == "0") return false;
  fail("в " + key + " ожидается yes или no");
}

// Strips one pair of brackets around a whole expression: key="[IndsTable.OTDEL]".
std::string Unbracket(std::string s) {
  std::string t = tx::Trim(s);
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']' && t.find('[', 1) == std::string::npos) return t.substr(1, t.size() - 2);
  return t;
}

void CheckExpression(const std::string& text, const LineError& fail) {
  if (text.empty()) return;
  try {
    ParseExpression(text);
  } catch (const Error& e) {
    fail(e.what());
  }
}

bool ApplyFontAttr(FontSpec& f, const Item& it, const LineError& fail) {
  if (it.key == "font" || it.key == "family") {
    f.family = it.value;
  } else if (it.key == "size") {
    f.size = Number(it.value, fail, it.key);
    if (f.size <= 0 || f.size > 200) fail("недопустимый размер шрифта");
  } else if (it.key.empty() && !it.quoted && it.value == "bold") {
    f.bold = true;
  } else if (it.key.empty() && !it.quoted && it.value == "italic") {
    f.italic = true;
  } else if (it.key.empty() && !it.quoted && it.value == "underline") {
    f.underline = true;
  } else if (it.key == "bold" || it.key == "italic" || it.key == "underline") {
    bool on = YesNo(it.value, fail, it.key);
    (it.key == "bold" ? f.bold : it.key == "italic" ? f.italic : f.underline) = on;
  } else {
    return false;
  }
  return true;
}

Frame ParseFrame(const std::string& v, double width, const LineError& fail) {
  Frame f;
  f.width = width;
  std::string l = tx::Lower(v);
  if (l == "none") return f;
  if (l == "all") {
    f.left = f.top = f.right = f.bottom = true;
    return f;
  }
  for (char c : l) {
    switch (c) {
      case 'l': f.left = true; break;
      case 't': f.top = true; break;
      case 'r': f.right = true; break;
      case 'b': f.bottom = true; break;
      default: fail("рамка пишется all, none или буквами l t r b");
    }
  }
  return f;
}

void ParseObject(TemplateObject& o, const std::vector<Item>& items, const LineError& fail) {
  bool haveText = false;
  std::string frameSpec;
  std::optional<double> frameWidth;
  for (std::size_t k = 1; k < items.size(); ++k) {
    const Item& it = items[k];
    if (it.key.empty() && it.quoted) {
      if (haveText) fail("у объекта два текста");
      o.text = it.value;
      haveText = true;
      continue;
    }
    if (ApplyFontAttr(o.font, it, fail)) continue;
    const std::string& key = it.key;
    if (key == "x") o.x = Number(it.value, fail, key);
    else if (key == "y") o.y = Number(it.value, fail, key);
    else if (key == "w") o.w = Number(it.value, fail, key);
    else if (key == "h") o.h = Number(it.value, fail, key);
    else if (key == "width") o.lineWidth = Number(it.value, fail, key);
    else if (key == "align") {
      std::string v = tx::Lower(it.value);
      if (v == "left") o.align = HAlign::Left;
      else if (v == "center") o.align = HAlign::Center;
      else if (v == "right") o.align = HAlign::Right;
      else fail("align: left, center или right");
    } else if (key == "valign") {
      std::string v = tx::Lower(it.value);
      if (v == "top") o.valign = VAlign::Top;
      else if (v == "center") o.valign = VAlign::Center;
      else if (v == "bottom") o.valign = VAlign::Bottom;
      else fail("valign: top, center или bottom");
    } else if (key == "frame") frameSpec = it.value;
    else if (key == "framewidth") frameWidth = Number(it.value, fail, key);
    else if (key == "format") o.format = it.value;
    else if (key == "wrap") o.wrap = YesNo(it.value, fail, key);
    else if (key == "stretch") o.stretch = YesNo(it.value, fail, key);
    else if (key == "hidezero") o.hideZero = YesNo(it.value, fail, key);
    else if (key.empty() && it.value == "wrap") o.wrap = true;
    else if (key.empty() && it.value == "stretch") o.stretch = true;
    else if (key.empty() && it.value == "hidezero") o.hideZero = true;
    else fail("неизвестный атрибут '" + (key.empty() ? it.value : key) + "'");
  }
  if (!frameSpec.empty() || frameWidth) o.frame = ParseFrame(frameSpec.empty() ? "none" : frameSpec, frameWidth.value_or(0.2), fail);
  if (o.kind == TemplateObject::Kind::Text) {
    if (o.w <= 0 || o.h <= 0) fail("у текста должны быть w и h больше нуля");
    if (o.stretch) o.wrap = true;
    try {
      ParseMemo(o.text);
    } catch (const Error& e) {
      fail(e.what());
    }
  } else if (haveText) {
    fail("у линии нет текста");
  }
}

void ParseBand(TemplateBand& b, const std::vector<Item>& items, const LineError& fail) {
  if (items.size() < 2 || !items[1].key.empty() || items[1].quoted || !ParseBandKind(items[1].value, b.kind))
    fail("после band ожидается вид бэнда (ReportTitle, PageHeader, ColumnHeader, GroupHeader, MasterData, "
         "DetailData, GroupFooter, PageFooter, ReportSummary)");
  for (std::size_t k = 2; k < items.size(); ++k) {
    const Item& it = items[k];
    const std::string& key = it.key;
    if (key == "name") b.name = it.value;
    else if (key == "height") b.height = Number(it.value, fail, key);
    else if (key == "dataset") b.dataset = it.value;
    else if (key == "master") b.master = it.value;
    else if (key == "filter") b.filter = Unbracket(it.value);
    else if (key == "data") b.data = it.value;
    else if (key == "key") b.key = Unbracket(it.value);
    else if (key == "group") b.group = it.value;
    else if (key == "if") b.condition = Unbracket(it.value);
    else if (key == "newpage") b.newPage = YesNo(it.value, fail, key);
    else if (key == "repeat") b.repeat = YesNo(it.value, fail, key);
    else if (key == "firstpage") b.onFirstPage = YesNo(it.value, fail, key);
    else if (key.empty() && it.value == "newpage") b.newPage = true;
    else if (key.empty() && it.value == "repeat") b.repeat = true;
    else fail("неизвестный атрибут бэнда '" + (key.empty() ? it.value : key) + "'");
  }
  if (b.height < 0) fail("высота бэнда меньше нуля");
  CheckExpression(b.filter, fail);
  CheckExpression(b.key, fail);
  CheckExpression(b.condition, fail);
}

void ParsePage(PageSetup& p, const std::vector<Item>& items, const LineError& fail) {
  bool landscape = false;
  for (std::size_t k = 1; k < items.size(); ++k) {
    const Item& it = items[k];
    const std::string& key = it.key;
    if (key == "size") {
      std::string v = tx::Upper(it.value);
      if (v == "A4") p.width = 210, p.height = 297;
      else if (v == "A3") p.width = 297, p.height = 420;
      else if (v == "A5") p.width = 148, p.height = 210;
      else fail("размер страницы: A3, A4, A5 или width= и height=");
    } else if (key == "orientation") {
      std::string v = tx::Lower(it.value);
      if (v == "landscape") landscape = true;
      else if (v == "portrait") landscape = false;
      else fail("orientation: portrait или landscape");
    } else if (key == "width") p.width = Number(it.value, fail, key);
    else if (key == "height") p.height = Number(it.value, fail, key);
    else if (key == "left") p.left = Number(it.value, fail, key);
    else if (key == "top") p.top = Number(it.value, fail, key);
    else if (key == "right") p.right = Number(it.value, fail, key);
    else if (key == "bottom") p.bottom = Number(it.value, fail, key);
    else if (key == "margins") {
      double m = Number(it.value, fail, key);
      p.left = p.top = p.right = p.bottom = m;
    } else fail("неизвестный атрибут страницы '" + (key.empty() ? it.value : key) + "'");
  }
  if (landscape && p.width < p.height) std::swap(p.width, p.height);
  if (!landscape && p.width > p.height) std::swap(p.width, p.height);
  if (p.width < 20 || p.height < 20 || p.width > 2000 || p.height > 2000) fail("недопустимый размер страницы");
  if (p.left < 0 || p.top < 0 || p.right < 0 || p.bottom < 0 || p.left + p.right >= p.width || p.top + p.bottom >= p.height)
    fail("поля не помещаются на странице");
}

}  // namespace

void ValidateTemplate(const Template& t) {
  auto fail = [&](const TemplateBand& b, const std::string& what) {
    throw Error("Шаблон " + t.name + ", строка " + std::to_string(b.sourceLine) + ": " + what);
  };
  auto findBand = [&](const std::string& name, BandKind kind) -> const TemplateBand* {
    for (const auto& b : t.bands)
      if (b.kind == kind && tx::EqualsNoCase(b.name, name)) return &b;
    return nullptr;
  };
  bool haveMaster = false;
  for (const auto& b : t.bands) haveMaster |= b.kind == BandKind::MasterData;
  int headers = 0, footers = 0;
  for (const auto& b : t.bands) {
    switch (b.kind) {
      case BandKind::MasterData:
        if (b.dataset.empty()) fail(b, "у бэнда данных нет dataset=");
        break;
      case BandKind::DetailData:
        if (b.dataset.empty()) fail(b, "у бэнда данных нет dataset=");
        if (!haveMaster) fail(b, "у DetailData нет главного бэнда MasterData");
        if (!b.master.empty() && !findBand(b.master, BandKind::MasterData)) fail(b, "нет бэнда MasterData " + b.master);
        break;
      case BandKind::ColumnHeader:
      case BandKind::GroupHeader:
        if (!haveMaster) fail(b, std::string(BandKindName(b.kind)) + " без бэнда MasterData");
        if (!b.data.empty() && !findBand(b.data, BandKind::MasterData)) fail(b, "нет бэнда MasterData " + b.data);
        if (b.kind == BandKind::GroupHeader) {
          if (b.key.empty()) fail(b, "у GroupHeader нет key=");
          ++headers;
        }
        break;
      case BandKind::GroupFooter:
        if (!b.group.empty() && !findBand(b.group, BandKind::GroupHeader)) fail(b, "нет бэнда GroupHeader " + b.group);
        ++footers;
        break;
      default: break;
    }
  }
  if (footers > headers) throw Error("Шаблон " + t.name + ": подвалов групп больше, чем заголовков");
}

Template ParseTemplate(std::string_view text, const std::string& name) {
  Template t;
  t.name = name;
  std::istringstream in{std::string(text)};
  std::string raw;
  int lineNo = 0;
  bool sawHeader = false;
  TemplateBand* band = nullptr;
  while (std::getline(in, raw)) {
    ++lineNo;
    LineError fail(name, lineNo);
    if (lineNo == 1 && raw.size() >= 3 && static_cast<unsigned char>(raw[0]) == 0xEF &&
        static_cast<unsigned char>(raw[1]) == 0xBB && static_cast<unsigned char>(raw[2]) == 0xBF)
      raw.erase(0, 3);
    std::string_view line = tx::TrimView(raw);
    if (line.empty() || line.front() == '#') continue;
    if (!sawHeader) {
      if (!tx::StartsWith(line, kMagic))
        throw Error("Файл " + name + " не является шаблоном отчета этой программы (другой формат или поврежден)");
      auto ver = tx::ParseInt(line.substr(kMagic.size()));
      if (!ver || *ver < 1) throw Error("Файл " + name + ": неверная строка версии шаблона");
      if (*ver > kFormatVersion)
        throw Error("Шаблон " + name + " записан в формате версии " + std::to_string(*ver) +
                    ", эта программа читает версию " + std::to_string(kFormatVersion));
      sawHeader = true;
      continue;
    }
    std::vector<Item> items = SplitStatement(line, fail);
    if (items.empty()) continue;
    if (!items[0].key.empty() || items[0].quoted) fail("строка должна начинаться с ключевого слова");
    const std::string& kw = items[0].value;
    if (kw == "title") {
      if (items.size() != 2 || !items[1].quoted) fail("title \"заголовок\"");
      t.title = items[1].value;
    } else if (kw == "page") {
      ParsePage(t.page, items, fail);
    } else if (kw == "font") {
      for (std::size_t k = 1; k < items.size(); ++k)
        if (!ApplyFontAttr(t.font, items[k], fail)) fail("неизвестный атрибут шрифта");
    } else if (kw == "band") {
      t.bands.emplace_back();
      band = &t.bands.back();
      band->sourceLine = lineNo;
      ParseBand(*band, items, fail);
    } else if (kw == "text" || kw == "line") {
      if (!band) fail("объект до первого бэнда");
      TemplateObject o;
      o.kind = kw == "text" ? TemplateObject::Kind::Text : TemplateObject::Kind::Line;
      o.font = t.font;
      o.sourceLine = lineNo;
      ParseObject(o, items, fail);
      band->objects.push_back(std::move(o));
    } else {
      fail("неизвестное ключевое слово '" + kw + "'");
    }
  }
  if (!sawHeader) throw Error("Файл " + name + " не является шаблоном отчета этой программы (пустой файл)");
  ValidateTemplate(t);
  return t;
}

Template LoadTemplateFile(const std::filesystem::path& asked) {
  const std::filesystem::path path = FindFileNoCase(asked);
  std::ifstream in(path, std::ios::binary);
  if (!in || std::filesystem::is_directory(path)) throw Error("Не найден файл шаблона " + asked.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) throw Error("Ошибка чтения файла шаблона " + path.string());
  return ParseTemplate(ss.str(), asked.filename().string());
}

}  // namespace report
