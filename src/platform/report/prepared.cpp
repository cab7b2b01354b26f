#include "platform/report/prepared.h"

// .frp layout, version 3 (one statement a line; strings in double quotes with \" \\ \n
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
//   date <day number> "<pattern>"       (the text above shows this one date under the
//                                        pattern; days from 30.12.1899)
//   tl <x> <baseline> ["<line>"]        (the lines of the text above, in order; a text of
//                                        one line that is the whole text omits it)
//   line <x> <y> <w> <h> <width> <band> <row>
//   end
//
// <band> is a band kind name (MasterData ...), <style> is "-" or letters of b i u,
// <frame> is "-" or letters of l t r b. Items follow the page they are on. A file without
// its "end" line is a cut file and is refused. Version 1 files have no "align" and "num"
// statements: their texts read as left, top and not numbers; version 2 files have no
// "date" statements.
//
// The form's own file holds the statements of its pages in this same text, one page after
// another as they were made; a saved file is its head, the pages in the report's order and
// "end". A file read in is checked a page at a time and its pages written to the form's
// file in this program's own spelling, so that saving it again writes version 3.

#include <algorithm>
#include <charconv>
#include <fstream>
#include <system_error>

#include "platform/report/file_lookup.h"
#include "platform/report/page_text.h"
#include "platform/report/temp_store.h"
#include "platform/report/value.h"
#include "platform/os/atomic_file.h"
#include "platform/text/strings.h"

namespace report {

namespace {

using pagetext::PutInt;
using pagetext::PutNumber;
using pagetext::PutString;

constexpr int kVersion = 3;
constexpr std::string_view kMagic = "tolmarix-prepared";


std::string HeadText(const PreparedReport& r) {
  std::string out(kMagic);
  out += " " + std::to_string(kVersion) + "\n";
  out += "template";
  PutString(out, r.templateName);
  out += "\ntitle";
  PutString(out, r.title);
  out += "\n";
  return out;
}

struct Tok {
  std::string text;
  bool quoted = false;
};

// Splits a statement into its words; `out` keeps its strings from line to line.
class Tokens {
 public:
  std::size_t size() const { return n_; }
  const Tok& operator[](std::size_t i) const { return toks_[i]; }
  Tok& Next() {
    if (n_ == toks_.size()) toks_.emplace_back();
    Tok& t = toks_[n_++];
    t.text.clear();
    t.quoted = false;
    return t;
  }
  void Clear() { n_ = 0; }

 private:
  std::vector<Tok> toks_;
  std::size_t n_ = 0;
};

// Reads the statements of a .frp text one line at a time; the pages go to `out_`.
class Parser {
 public:
  Parser(PreparedReport& out, std::string_view name) : out_(out), name_(name) {}

  void Line(std::string_view line) {
    ++lineNo_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!header_) {
      if (!tx::StartsWith(line, kMagic))
        throw Error("Файл " + std::string(name_) + " не является печатной формой этой программы (другой формат или поврежден)");
      auto ver = tx::ParseInt(line.substr(kMagic.size()));
      if (!ver || *ver < 1) Fail("неверная строка версии");
      if (*ver > kVersion)
        throw Error("Печатная форма " + std::string(name_) + " записана более новой версией программы (формат " +
                    std::to_string(*ver) + ")");
      header_ = true;
      return;
    }
    if (line.empty()) return;
    if (ended_) Fail("текст после end");
    Split(line);
    if (t_.size() == 0) return;
    Statement();
  }

  // The end of the text: the last page goes to the report.
  void Finish() {
    if (!header_) throw Error("Файл " + std::string(name_) + " не является печатной формой этой программы (пустой файл)");
    if (!ended_) throw Error("Печатная форма " + std::string(name_) + " записана не полностью (нет строки end)");
    FlushPage();
  }

  // Reads back one page of the form's own file into `page`.
  static void ReadPage(std::string_view text, Page& page) {
    PreparedReport none;
    Parser p(none, "");
    p.header_ = p.pageOnly_ = true;
    p.target_ = &page;
    p.Lines(text);
  }

  // Reads every line of `text`.
  void Lines(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t nl = text.find('\n', pos);
      if (nl == std::string_view::npos) nl = text.size();
      Line(text.substr(pos, nl - pos));
      pos = nl + 1;
    }
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw Error("Печатная форма " + std::string(name_) + ", строка " + std::to_string(lineNo_) + ": " + what);
  }

  void Split(std::string_view s) {
    t_.Clear();
    std::size_t i = 0;
    while (i < s.size()) {
      if (s[i] == ' ') {
        ++i;
        continue;
      }
      Tok& t = t_.Next();
      if (s[i] != '"') {
        std::size_t b = i;
        while (i < s.size() && s[i] != ' ') ++i;
        t.text.assign(s.data() + b, i - b);
        continue;
      }
      t.quoted = true;
      ++i;
      while (true) {
        std::size_t j = i;  // the plain run up to the next quote or escape
        while (j < s.size() && s[j] != '"' && s[j] != '\\') ++j;
        t.text.append(s.data() + i, j - i);
        i = j;
        if (i >= s.size()) Fail("незакрытая кавычка");
        if (s[i++] == '"') break;
        if (i >= s.size()) Fail("обрыв строки");
        const char e = s[i++];
        t.text.push_back(e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e);
      }
    }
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
  void Need(std::size_t n) const {
    if (t_.size() != n) Fail("неверное число полей в '" + t_[0].text + "'");
  }

  // The page read so far goes to the report as this program writes it.
  void FlushPage() {
    if (!page_ || pageOnly_) return;
    text_.clear();
    AppendPageHead(text_, page_->width, page_->height);
    for (const PageItem& it : page_->items) AppendItemText(text_, it);
    out_.AddPageText(text_);
    page_ = nullptr;
  }

  void Statement() {
    const std::string& kw = t_[0].text;
    if (kw == "template") {
      Need(2);
      out_.templateName = Str(t_[1]);
    } else if (kw == "title") {
      Need(2);
      out_.title = Str(t_[1]);
    } else if (kw == "page") {
      Need(3);
      FlushPage();
      page_ = target_ ? target_ : &scratch_;
      page_->items.clear();
      page_->width = Num(t_[1]);
      page_->height = Num(t_[2]);
      if (page_->width <= 0 || page_->height <= 0) Fail("неверный размер страницы");
      lastText_ = nullptr;
    } else if (kw == "text" || kw == "line") {
      if (!page_) Fail("объект до первой страницы");
      PageItem& it = page_->items.emplace_back();
      if (kw == "line") {
        Need(8);
        it.kind = PageItem::Kind::Line;
        it.x = Num(t_[1]), it.y = Num(t_[2]), it.w = Num(t_[3]), it.h = Num(t_[4]);
        it.lineWidth = Num(t_[5]);
        it.band = Band(t_[6]);
        it.row = static_cast<int>(Num(t_[7]));
        lastText_ = nullptr;
        return;
      }
      Need(13);
      it.x = Num(t_[1]), it.y = Num(t_[2]), it.w = Num(t_[3]), it.h = Num(t_[4]);
      it.band = Band(t_[5]);
      it.row = static_cast<int>(Num(t_[6]));
      it.font.family = Str(t_[7]);
      it.font.size = Num(t_[8]);
      if (it.font.size <= 0) Fail("неверный размер шрифта");
      if (t_[9].text != "-") {
        for (char c : t_[9].text) {
          if (c == 'b') it.font.bold = true;
          else if (c == 'i') it.font.italic = true;
          else if (c == 'u') it.font.underline = true;
          else Fail("неверный стиль шрифта");
        }
      }
      if (t_[10].text != "-") {
        for (char c : t_[10].text) {
          if (c == 'l') it.frame.left = true;
          else if (c == 't') it.frame.top = true;
          else if (c == 'r') it.frame.right = true;
          else if (c == 'b') it.frame.bottom = true;
          else Fail("неверная рамка");
        }
      }
      it.frame.width = Num(t_[11]);
      it.text = Str(t_[12]);
      lastText_ = &it;
    } else if (kw == "align") {
      Need(3);
      if (!lastText_) Fail("выравнивание без текста");
      const std::string& h = t_[1].text;
      const std::string& v = t_[2].text;
      if (h == "left") lastText_->align = HAlign::Left;
      else if (h == "center") lastText_->align = HAlign::Center;
      else if (h == "right") lastText_->align = HAlign::Right;
      else Fail("неверное выравнивание '" + h + "'");
      if (v == "top") lastText_->valign = VAlign::Top;
      else if (v == "center") lastText_->valign = VAlign::Center;
      else if (v == "bottom") lastText_->valign = VAlign::Bottom;
      else Fail("неверное выравнивание '" + v + "'");
    } else if (kw == "num" || kw == "date") {
      Need(3);
      if (!lastText_) Fail(kw == "num" ? "число без текста" : "дата без текста");
      lastText_->number = Num(t_[1]);
      lastText_->format = Str(t_[2]);
      lastText_->date = kw == "date";
    } else if (kw == "tl") {
      if (t_.size() != 3 && t_.size() != 4) Fail("неверное число полей в 'tl'");
      if (!lastText_) Fail("строка текста без текста");
      lastText_->lines.push_back(TextLine{Num(t_[1]), Num(t_[2]), t_.size() == 4 ? Str(t_[3]) : lastText_->text});
    } else if (kw == "end" && !pageOnly_) {
      Need(1);
      ended_ = true;
    } else {
      Fail("неизвестное слово '" + kw + "'");
    }
  }

  PreparedReport& out_;
  std::string_view name_;
  int lineNo_ = 0;
  bool header_ = false, ended_ = false;
  bool pageOnly_ = false;
  Page* target_ = nullptr;  // ReadPage: the page to fill
  Page scratch_;
  Page* page_ = nullptr;
  PageItem* lastText_ = nullptr;
  Tokens t_;
  std::string text_;
};

}  // namespace

void AppendPageHead(std::string& out, double width, double height) {
  out += "page";
  PutNumber(out, width);
  PutNumber(out, height);
  out += '\n';
}

void AppendItemText(std::string& out, const PageItem& it) {
  if (it.kind == PageItem::Kind::Line) {
    out += "line";
    for (double v : {it.x, it.y, it.w, it.h, it.lineWidth}) PutNumber(out, v);
    out += ' ';
    out += BandKindName(it.band);
    out += ' ';
    PutInt(out, it.row);
    out += '\n';
    return;
  }
  out += "text";
  for (double v : {it.x, it.y, it.w, it.h}) PutNumber(out, v);
  out += ' ';
  out += BandKindName(it.band);
  out += ' ';
  PutInt(out, it.row);
  PutString(out, it.font.family);
  PutNumber(out, it.font.size);
  out += ' ';
  pagetext::PutStyle(out, it.font);
  out += ' ';
  pagetext::PutFrame(out, it.frame);
  PutNumber(out, it.frame.width);
  PutString(out, it.text);
  out += '\n';
  pagetext::PutAlign(out, it.align, it.valign);
  if (it.number) {
    out += it.date ? "date" : "num";
    PutNumber(out, *it.number);
    PutString(out, it.format);
    out += '\n';
  }
  for (const TextLine& l : it.lines) {
    out += "tl";
    PutNumber(out, l.x);
    PutNumber(out, l.baseline);
    if (it.lines.size() != 1 || l.text != it.text) PutString(out, l.text);
    out += '\n';
  }
}

void PreparedReport::NewFile() {
  auto fresh = std::make_shared<TempStore>();
  const std::string head = HeadText(*this);
  fresh->Append(head);
  std::string page;
  std::vector<PageRef> pages = pages_;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    PageTextAt(static_cast<int>(i), page);
    pages[i].offset = fresh->Append(page);
  }
  file_ = std::move(fresh);
  headSize_ = head.size();
  pages_ = std::move(pages);
}

void PreparedReport::AddPageText(std::string_view text) {
  // The file begins as the saved form does; a saved one is no longer the form's to add to.
  if (!file_ || file_->Named()) NewFile();
  PageRef ref;
  ref.offset = file_->Append(text);
  ref.size = static_cast<std::uint32_t>(text.size());
  pages_.push_back(ref);
}

void PreparedReport::AddPage(const Page& page) {
  std::string text;
  AppendPageHead(text, page.width, page.height);
  for (const PageItem& it : page.items) AppendItemText(text, it);
  AddPageText(text);
}

void PreparedReport::ReorderPages(const std::vector<int>& order) {
  std::vector<PageRef> pages;
  pages.reserve(order.size());
  for (int i : order) pages.push_back(pages_.at(static_cast<std::size_t>(i)));
  pages_ = std::move(pages);
}

void PreparedReport::PageTextAt(int index, std::string& text) const {
  const PageRef& ref = pages_.at(static_cast<std::size_t>(index));
  text.resize(ref.size);
  file_->Read(ref.offset, ref.size, text.data());
}

Page PreparedReport::PageAt(int index) const {
  std::string text;
  PageTextAt(index, text);
  Page page;
  Parser::ReadPage(text, page);
  return page;
}

void PreparedReport::ForEachPage(int from, int to, const std::function<void(int, const Page&)>& visit) const {
  std::string text;
  Page page;
  for (int i = std::max(from, 0); i < std::min(to, PageCount()); ++i) {
    PageTextAt(i, text);
    Parser::ReadPage(text, page);
    visit(i, page);
  }
}

std::vector<Page> PreparedReport::Pages() const {
  std::vector<Page> pages;
  pages.reserve(pages_.size());
  ForEachPage([&pages](int, const Page& page) { pages.push_back(page); });
  return pages;
}

bool operator==(const PreparedReport& a, const PreparedReport& b) {
  if (a.templateName != b.templateName || a.title != b.title || a.PageCount() != b.PageCount()) return false;
  std::string x, y;
  for (int i = 0; i < a.PageCount(); ++i) {
    a.PageTextAt(i, x);
    b.PageTextAt(i, y);
    if (x != y) return false;
  }
  return true;
}

std::string PreparedReport::ToText() const {
  std::string out = HeadText(*this);
  std::string page;
  for (int i = 0; i < PageCount(); ++i) {
    PageTextAt(i, page);
    out += page;
  }
  out += "end\n";
  return out;
}

PreparedReport PreparedReport::FromText(std::string_view text, const std::string& name) {
  PreparedReport r;
  Parser parser(r, name);
  parser.Lines(text);
  parser.Finish();
  return r;
}

bool PreparedReport::SaveByName(const std::filesystem::path& path) const {
  if (!file_ || pages_.empty()) return false;
  const std::string head = HeadText(*this);
  if (head.size() != headSize_) return false;
  std::string stored(head.size(), '\0');
  file_->Read(0, stored.size(), stored.data());
  if (stored != head) return false;
  std::uint64_t at = headSize_;
  for (const PageRef& p : pages_) {
    if (p.offset != at) return false;
    at += p.size;
  }
  constexpr std::string_view kEnd = "end\n";
  if (file_->Named()) {
    if (at + kEnd.size() != file_->Size()) return false;
  } else {
    if (at != file_->Size()) return false;
    file_->Append(kEnd);
  }
  return file_->NameAs(path);
}

void SetPageFolder(const std::filesystem::path& folder) { SetTempStoreFolder(folder); }

void PreparedReport::Save(const std::filesystem::path& path) const {
  if (SaveByName(path)) return;
  const std::string failure = "Не удалось записать печатную форму " + path.string();
  os::AtomicOutputFile file(path);
  if (!file.is_open()) throw WriteError(failure, file.error_number());
  // Pages that lie one after another in the form's file are copied in one piece.
  constexpr std::size_t kChunk = 1u << 20;
  std::string buf = HeadText(*this);
  std::size_t i = 0;
  while (i < pages_.size()) {
    std::uint64_t from = pages_[i].offset, to = from + pages_[i].size;
    while (++i < pages_.size() && pages_[i].offset == to && to - from < kChunk) to += pages_[i].size;
    const std::size_t had = buf.size();
    buf.resize(had + static_cast<std::size_t>(to - from));
    file_->Read(from, static_cast<std::size_t>(to - from), buf.data() + had);
    if (buf.size() >= kChunk) {
      file.write(buf.data(), static_cast<std::streamsize>(buf.size()));
      buf.clear();
    }
  }
  buf += "end\n";
  file.write(buf.data(), static_cast<std::streamsize>(buf.size()));
  file.close();
  if (file.fail()) throw WriteError(failure, file.error_number());
}

PreparedReport PreparedReport::Load(const std::filesystem::path& asked) {
  const std::filesystem::path path = FindFileNoCase(asked);
  std::ifstream in(path, std::ios::binary);
  if (!in || std::filesystem::is_directory(path)) throw Error("Не найдена печатная форма " + asked.string());
  const std::string name = path.filename().string();
  PreparedReport r;
  Parser parser(r, name);
  std::string buf;
  std::size_t start = 0;  // of the first line not yet read
  constexpr std::size_t kBlock = 1u << 20;
  while (true) {
    buf.erase(0, start);
    start = 0;
    const std::size_t had = buf.size();
    buf.resize(had + kBlock);
    in.read(buf.data() + had, static_cast<std::streamsize>(kBlock));
    buf.resize(had + static_cast<std::size_t>(in.gcount()));
    const bool last = buf.size() == had;
    if (in.bad()) throw Error("Не удалось прочитать печатную форму " + asked.string());
    std::size_t nl;
    while ((nl = buf.find('\n', start)) != std::string::npos) {
      parser.Line(std::string_view(buf).substr(start, nl - start));
      start = nl + 1;
    }
    if (last) {
      if (start < buf.size()) parser.Line(std::string_view(buf).substr(start));
      break;
    }
  }
  parser.Finish();
  return r;
}

const Page& PageWindow::Get(const PreparedReport& report, int index) {
  for (std::size_t i = 0; i < kept_.size(); ++i)
    if (kept_[i].first == index) {
      std::rotate(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(i), kept_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return *kept_.front().second;
    }
  auto page = std::make_unique<Page>(report.PageAt(index));
  kept_.insert(kept_.begin(), {index, std::move(page)});
  if (kept_.size() > keep_) kept_.pop_back();
  return *kept_.front().second;
}

}  // namespace report
