#include "platform/report/prepared.h"

// .frp layout, version 2 (one statement a line; strings in double quotes with \" \\ \n
// \r \t escapes; numbers in C notation; millimetres):
//
//   tolmarix-prepared 2
//   template "<template file name>"
//   title "<title>"
//   page <width> <height>
//   text <x> <y> <w> <h> <band> <row> "<font family>" <size> <style> <frame> <frame width> "<text>"
//   align <left|center|right> <top|center|bottom>
//                                       (of the text above; left top is not written)
//   num <value> "<format>"              (the text above shows this one number under the
//                                        template's display format)
//   tl <x> <baseline> ["<line>"]        (the lines of the text above, in order; a text of
//                                        one line that is the whole text omits it)
//   line <x> <y> <w> <h> <width> <band> <row>
//   end
//
// <band> is a band kind name (MasterData ...), <style> is "-" or letters of b i u,
// <frame> is "-" or letters of l t r b. Items follow the page they are on. A file without
// its "end" line is a cut file and is refused. Version 1 files have no "align" and "num"
// statements: their texts read as left, top and not numbers.

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/report/file_lookup.h"
#include "platform/report/output_file.h"
#include "platform/report/value.h"
#include "platform/os/atomic_file.h"
#include "platform/text/strings.h"

namespace report {

namespace {

constexpr int kVersion = 2;
constexpr std::string_view kMagic = "tolmarix-prepared";

void PutInt(std::string& out, long long n) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

// The shortest form that reads back as the same number. Millimetres of a form mostly have
// at most two decimals: those are written straight (the same text std::to_chars gives, as
// a number of at most six digits has one shortest form and it is not longer in fixed
// notation); any other goes through std::to_chars.
void PutNumber(std::string& out, double v) {
  out.push_back(' ');
  const double cents = std::nearbyint(v * 100);
  if (std::fabs(v) < 10000 && cents / 100 == v) {
    if (std::signbit(v)) out.push_back('-');
    const long long n = std::llabs(static_cast<long long>(cents));
    PutInt(out, n / 100);
    if (const long long f = n % 100; f != 0) {
      out.push_back('.');
      out.push_back(static_cast<char>('0' + f / 10));
      if (f % 10 != 0) out.push_back(static_cast<char>('0' + f % 10));
    }
    return;
  }
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

const char* HAlignName(HAlign a) { return a == HAlign::Center ? "center" : a == HAlign::Right ? "right" : "left"; }
const char* VAlignName(VAlign a) { return a == VAlign::Center ? "center" : a == VAlign::Bottom ? "bottom" : "top"; }

void PutString(std::string& out, std::string_view s) {
  out += " \"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out.push_back(c);
    }
  }
  out.push_back('"');
}

struct Tok {
  std::string text;
  bool quoted = false;
};

class Reader {
 public:
  Reader(std::string_view name, int line) : name_(name), line_(line) {}
  [[noreturn]] void Fail(const std::string& what) const {
    throw Error("Печатная форма " + std::string(name_) + ", строка " + std::to_string(line_) + ": " + what);
  }
  std::vector<Tok> Split(std::string_view s) const {
    std::vector<Tok> out;
    std::size_t i = 0;
    while (i < s.size()) {
      if (s[i] == ' ') {
        ++i;
        continue;
      }
      Tok t;
      if (s[i] == '"') {
        t.quoted = true;
        ++i;
        while (true) {
          if (i >= s.size()) Fail("незакрытая кавычка");
          char c = s[i++];
          if (c == '"') break;
          if (c == '\\') {
            if (i >= s.size()) Fail("обрыв строки");
            char e = s[i++];
            c = e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
          }
          t.text.push_back(c);
        }
      } else {
        std::size_t b = i;
        while (i < s.size() && s[i] != ' ') ++i;
        t.text = std::string(s.substr(b, i - b));
      }
      out.push_back(std::move(t));
    }
    return out;
  }
  double Num(const Tok& t) const {
    double d = 0;
    auto r = std::from_chars(t.text.data(), t.text.data() + t.text.size(), d);
    if (t.quoted || r.ec != std::errc() || r.ptr != t.text.data() + t.text.size()) Fail("неверное число '" + t.text + "'");
    return d;
  }
  const std::string& Str(const Tok& t) const {
    if (!t.quoted) Fail("ожидается строка в кавычках");
    return t.text;
  }
  BandKind Band(const Tok& t) const {
    BandKind k;
    if (t.quoted || !ParseBandKind(t.text, k)) Fail("неизвестный вид бэнда '" + t.text + "'");
    return k;
  }

 private:
  std::string_view name_;
  int line_;
};

}  // namespace

namespace {

// Writes the .frp text into `out`, handing it to `drain` after each page once it holds
// a megabyte or more, so that a form of thousands of pages is never held whole.
template <class Drain>
void WriteText(const PreparedReport& report, std::string& out, Drain drain) {
  const std::string& templateName = report.templateName;
  const std::string& title = report.title;
  const std::vector<Page>& pages = report.pages;
  out += kMagic;
  out += " " + std::to_string(kVersion) + "\n";
  out += "template";
  PutString(out, templateName);
  out += "\ntitle";
  PutString(out, title);
  out += "\n";
  for (const Page& p : pages) {
    out += "page";
    PutNumber(out, p.width);
    PutNumber(out, p.height);
    out += "\n";
    for (const PageItem& it : p.items) {
      if (it.kind == PageItem::Kind::Line) {
        out += "line";
        for (double v : {it.x, it.y, it.w, it.h, it.lineWidth}) PutNumber(out, v);
        out += " ";
        out += BandKindName(it.band);
        out += ' ';
        PutInt(out, it.row);
        out += '\n';
        continue;
      }
      out += "text";
      for (double v : {it.x, it.y, it.w, it.h}) PutNumber(out, v);
      out += " ";
      out += BandKindName(it.band);
      out += ' ';
      PutInt(out, it.row);
      PutString(out, it.font.family);
      PutNumber(out, it.font.size);
      out += ' ';
      if (!it.font.bold && !it.font.italic && !it.font.underline) out += '-';
      if (it.font.bold) out += 'b';
      if (it.font.italic) out += 'i';
      if (it.font.underline) out += 'u';
      out += ' ';
      if (!it.frame.left && !it.frame.top && !it.frame.right && !it.frame.bottom) out += '-';
      if (it.frame.left) out += 'l';
      if (it.frame.top) out += 't';
      if (it.frame.right) out += 'r';
      if (it.frame.bottom) out += 'b';
      PutNumber(out, it.frame.width);
      PutString(out, it.text);
      out += "\n";
      if (it.align != HAlign::Left || it.valign != VAlign::Top) {
        out += "align ";
        out += HAlignName(it.align);
        out += " ";
        out += VAlignName(it.valign);
        out += "\n";
      }
      if (it.number) {
        out += "num";
        PutNumber(out, *it.number);
        PutString(out, it.format);
        out += "\n";
      }
      for (const TextLine& l : it.lines) {
        out += "tl";
        PutNumber(out, l.x);
        PutNumber(out, l.baseline);
        if (it.lines.size() != 1 || l.text != it.text) PutString(out, l.text);
        out += "\n";
      }
    }
    if (out.size() >= (1u << 20)) drain(out);
  }
  out += "end\n";
  drain(out);
}

}  // namespace

std::string PreparedReport::ToText() const {
  std::string out;
  out.reserve(4096);
  WriteText(*this, out, [](std::string&) {});
  return out;
}

PreparedReport PreparedReport::FromText(std::string_view text, const std::string& name) {
  PreparedReport r;
  std::size_t pos = 0;
  int lineNo = 0;
  bool header = false, ended = false;
  Page* page = nullptr;
  PageItem* lastText = nullptr;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Reader rd(name, lineNo);
    if (!header) {
      if (!tx::StartsWith(line, kMagic))
        throw Error("Файл " + name + " не является печатной формой этой программы (другой формат или поврежден)");
      auto ver = tx::ParseInt(line.substr(kMagic.size()));
      if (!ver || *ver < 1) rd.Fail("неверная строка версии");
      if (*ver > kVersion)
        throw Error("Печатная форма " + name + " записана более новой версией программы (формат " + std::to_string(*ver) + ")");
      header = true;
      continue;
    }
    if (line.empty()) continue;
    if (ended) rd.Fail("текст после end");
    std::vector<Tok> t = rd.Split(line);
    if (t.empty()) continue;
    const std::string& kw = t[0].text;
    auto need = [&](std::size_t n) {
      if (t.size() != n) rd.Fail("неверное число полей в '" + kw + "'");
    };
    if (kw == "template") {
      need(2);
      r.templateName = rd.Str(t[1]);
    } else if (kw == "title") {
      need(2);
      r.title = rd.Str(t[1]);
    } else if (kw == "page") {
      need(3);
      r.pages.emplace_back();
      page = &r.pages.back();
      page->width = rd.Num(t[1]);
      page->height = rd.Num(t[2]);
      if (page->width <= 0 || page->height <= 0) rd.Fail("неверный размер страницы");
      lastText = nullptr;
    } else if (kw == "text" || kw == "line") {
      if (!page) rd.Fail("объект до первой страницы");
      PageItem it;
      if (kw == "line") {
        need(8);
        it.kind = PageItem::Kind::Line;
        it.x = rd.Num(t[1]), it.y = rd.Num(t[2]), it.w = rd.Num(t[3]), it.h = rd.Num(t[4]);
        it.lineWidth = rd.Num(t[5]);
        it.band = rd.Band(t[6]);
        it.row = static_cast<int>(rd.Num(t[7]));
        page->items.push_back(std::move(it));
        lastText = nullptr;
        continue;
      }
      need(13);
      it.x = rd.Num(t[1]), it.y = rd.Num(t[2]), it.w = rd.Num(t[3]), it.h = rd.Num(t[4]);
      it.band = rd.Band(t[5]);
      it.row = static_cast<int>(rd.Num(t[6]));
      it.font.family = rd.Str(t[7]);
      it.font.size = rd.Num(t[8]);
      if (it.font.size <= 0) rd.Fail("неверный размер шрифта");
      if (t[9].text != "-") {
        for (char c : t[9].text) {
          if (c == 'b') it.font.bold = true;
          else if (c == 'i') it.font.italic = true;
          else if (c == 'u') it.font.underline = true;
          else rd.Fail("неверный стиль шрифта");
        }
      }
      if (t[10].text != "-") {
        for (char c : t[10].text) {
          if (c == 'l') it.frame.left = true;
          else if (c == 't') it.frame.top = true;
          else if (c == 'r') it.frame.right = true;
          else if (c == 'b') it.frame.bottom = true;
          else rd.Fail("неверная рамка");
        }
      }
      it.frame.width = rd.Num(t[11]);
      it.text = rd.Str(t[12]);
      page->items.push_back(std::move(it));
      lastText = &page->items.back();
    } else if (kw == "align") {
      need(3);
      if (!lastText) rd.Fail("выравнивание без текста");
      const std::string& h = t[1].text;
      const std::string& v = t[2].text;
      if (h == "left") lastText->align = HAlign::Left;
      else if (h == "center") lastText->align = HAlign::Center;
      else if (h == "right") lastText->align = HAlign::Right;
      else rd.Fail("неверное выравнивание '" + h + "'");
      if (v == "top") lastText->valign = VAlign::Top;
      else if (v == "center") lastText->valign = VAlign::Center;
      else if (v == "bottom") lastText->valign = VAlign::Bottom;
      else rd.Fail("неверное выравнивание '" + v + "'");
    } else if (kw == "num") {
      need(3);
      if (!lastText) rd.Fail("число без текста");
      lastText->number = rd.Num(t[1]);
      lastText->format = rd.Str(t[2]);
    } else if (kw == "tl") {
      if (t.size() != 3 && t.size() != 4) rd.Fail("неверное число полей в 'tl'");
      if (!lastText) rd.Fail("строка текста без текста");
      lastText->lines.push_back(TextLine{rd.Num(t[1]), rd.Num(t[2]), t.size() == 4 ? rd.Str(t[3]) : lastText->text});
    } else if (kw == "end") {
      need(1);
      ended = true;
    } else {
      rd.Fail("неизвестное слово '" + kw + "'");
    }
  }
  if (!header) throw Error("Файл " + name + " не является печатной формой этой программы (пустой файл)");
  if (!ended) throw Error("Печатная форма " + name + " записана не полностью (нет строки end)");
  return r;
}

void PreparedReport::Save(const std::filesystem::path& path) const {
  const std::string failure = "Не удалось записать печатную форму " + path.string();
  os::AtomicOutputFile file(path);
  if (!file.is_open()) throw Error(failure);
  std::string out;
  out.reserve((1u << 20) + 65536);
  WriteText(*this, out, [&file](std::string& text) {
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
  });
  file.close();
  if (file.fail()) throw Error(failure);
}

PreparedReport PreparedReport::Load(const std::filesystem::path& asked) {
  const std::filesystem::path path = FindFileNoCase(asked);
  std::ifstream in(path, std::ios::binary);
  if (!in || std::filesystem::is_directory(path)) throw Error("Не найдена печатная форма " + asked.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return FromText(ss.str(), path.filename().string());
}

}  // namespace report
