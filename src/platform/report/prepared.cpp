#include "platform/report/prepared.h"

// .frp layout, version 5 (one statement a line; strings in double quotes with \" \\ \n
// \r \t escapes; numbers in C notation; millimetres):
//
//   tolmarix-prepared 4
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
//   zstd <packed bytes> <bytes>         (followed at once by that many bytes of one Zstandard
//                                        frame: the statements of whole pages, <bytes> long
//                                        unpacked, each line ending with a line break)
//   deflate <packed bytes> <bytes>      (the same in raw deflate data: version 4 files)
//   end
//
// <band> is a band kind name (MasterData ...), <style> is "-" or letters of b i u,
// <frame> is "-" or letters of l t r b. Items follow the page they are on. A file without
// its "end" line is a cut file and is refused. Version 1 files have no "align" and "num"
// statements: their texts read as left, top and not numbers; version 2 files have no
// "date" statements; files before version 4 have no packed pages, version 4 files pack
// them with deflate, later ones with Zstandard. A file whose pages are all plain is written
// as version 4, which describes it as well.
//
// The form's own file holds the statements of its pages in this same text, one page after
// another as they were made: the pages of the first quarter megabyte of text as they are (a
// small form stays plain text), every later page in "zstd" batches of about kBatch bytes, as
// such print forms repeat themselves page after page and pack to a hundredth and less
// (Zstandard at its fastest level packs them tenfold quicker than deflate and smaller). A saved
// file is its head, the pages in the report's order laid out the same way and "end". A file
// read in is checked a page at a time and its pages written to the form's file in this
// program's own spelling, so that saving it again writes version 5.

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <deque>
#include <fstream>
#include <future>
#include <memory>
#include <vector>

#include "platform/report/file_lookup.h"
#include "platform/report/page_text.h"
#include "platform/report/temp_store.h"
#include "platform/report/value.h"
#include "platform/os/atomic_file.h"
#include "platform/os/threads.h"
#include "platform/text/strings.h"

namespace report {

namespace {

using pagetext::PutInt;
using pagetext::PutNumber;
using pagetext::PutString;

constexpr int kVersion = 5;
constexpr std::string_view kMagic = "tolmarix-prepared";
constexpr std::string_view kDeflate = "deflate";
constexpr std::string_view kZstd = "zstd";
// Page text stays plain up to here; later pages are packed in batches of about kBatch.
constexpr std::uint64_t kPlainUpTo = 256u << 10;
constexpr std::size_t kBatch = 256u << 10;
// A batch larger than this is a damaged file rather than a form.
constexpr std::uint64_t kLargestBatch = 256u << 20;

// The "zstd" statement of the pages in `text` and its data, added to `out`. The fastest
// level: the pages pack almost as well as at higher levels, several times faster.
void AppendPacked(std::string& out, std::string_view text) {
  // With the frame's checksum, so that damaged data is told, not read as other pages.
  struct Context {
    ZSTD_CCtx* c = ZSTD_createCCtx();
    bool set = c != nullptr && !ZSTD_isError(ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, 1)) &&
               !ZSTD_isError(ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 1));
    ~Context() { ZSTD_freeCCtx(c); }
  };
  thread_local Context context;
  if (!context.set) throw std::bad_alloc();
  // Packed into the thread's own room, kept from batch to batch: a new one each time was
  // memory cleared and mapped anew for every quarter megabyte of pages.
  thread_local std::vector<char> room;
  const std::size_t bound = ZSTD_compressBound(text.size());
  if (room.size() < bound) room.resize(bound);
  const std::size_t n = ZSTD_compress2(context.c, room.data(), bound, text.data(), text.size());
  if (ZSTD_isError(n)) throw Error("Не удалось сжать печатную форму");
  out += kZstd;
  out += ' ' + std::to_string(n) + ' ' + std::to_string(text.size()) + '\n';
  out.append(room.data(), n);
}

// The text of one Zstandard frame that unpacks to exactly `size` bytes; false when it does not.
bool UnpackZstd(std::string_view packed, std::size_t size, std::string& out) {
  if (ZSTD_findFrameCompressedSize(packed.data(), packed.size()) != packed.size()) return false;
  const unsigned long long said = ZSTD_getFrameContentSize(packed.data(), packed.size());
  if (said != size) return false;
  out.resize(size);
  const std::size_t n = ZSTD_decompress(out.data(), out.size(), packed.data(), packed.size());
  return !ZSTD_isError(n) && n == size;
}

// The text of raw deflate data that unpacks to exactly `size` bytes; false when it does not.
bool UnpackDeflate(std::string_view packed, std::size_t size, std::string& out) {
  out.resize(size);
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  zs.avail_in = static_cast<uInt>(packed.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&zs, Z_FINISH);
  // The text filled its room before the end of the data was seen: room for one byte more
  // tells whether the data holds more than it says.
  if (rc == Z_BUF_ERROR && zs.avail_out == 0) {
    char extra = 0;
    zs.next_out = reinterpret_cast<Bytef*>(&extra);
    zs.avail_out = 1;
    rc = inflate(&zs, Z_FINISH);
    if (zs.avail_out == 0) rc = Z_DATA_ERROR;
  }
  const bool whole = rc == Z_STREAM_END && zs.total_out == size && zs.avail_in == 0;
  inflateEnd(&zs);
  return whole;
}

// Packs batches of pages on threads of their own while the form goes on, and hands their
// "zstd" statements back in the order the batches were given.
class Packer {
 public:
  Packer() = default;
  Packer(const Packer&) = delete;
  Packer& operator=(const Packer&) = delete;

  void Put(std::string text) {
    auto job = std::make_shared<Job>();
    job->text = std::move(text);
    queue_.push_back(job->done.get_future());
    // On a few threads of the budget kept for the whole form (a thread a batch cost more
    // than its pages), or here when none is to be had.
    threads_.Run([job] { Pack(*job); });
  }
  // Hands the statements that are done to `take`, in order: all of them when `all`, else
  // those ready, and the oldest ones while too many wait (memory stays bounded).
  template <class Take>
  void Collect(bool all, Take&& take) {
    while (!queue_.empty() && (all || queue_.size() > kWaiting ||
                               queue_.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready)) {
      std::future<std::string> done = std::move(queue_.front());
      queue_.pop_front();
      take(done.get());
    }
  }

 private:
  struct Job {
    std::string text;
    std::promise<std::string> done;
  };
  static constexpr std::size_t kWaiting = 4;
  static constexpr unsigned kThreads = kWaiting + 1;

  static void Pack(Job& job) {
    try {
      std::string record;
      AppendPacked(record, job.text);
      job.done.set_value(std::move(record));
    } catch (...) {
      job.done.set_exception(std::current_exception());
    }
  }

  std::deque<std::future<std::string>> queue_;
  os::TaskGroup threads_{kThreads};  // last: joined before the rest goes
};


// A file whose pages are all plain says version 4, which describes it as well: the lowest
// version that does, so that a small form's file is what it was before pages were packed
// with Zstandard. The version digit sits at kVersionAt.
constexpr int kPlainVersion = 4;
constexpr std::size_t kVersionAt = kMagic.size() + 1;
static_assert(kVersion < 10 && kPlainVersion < 10, "one digit");

std::string HeadText(const PreparedReport& r, int version = kPlainVersion) {
  std::string out(kMagic);
  out += " " + std::to_string(version) + "\n";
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

  // Reads one line. Returns the number of bytes of packed pages the line announces, which
  // the caller reads and hands to Packed; else 0.
  std::size_t Line(std::string_view line) {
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
      version_ = static_cast<int>(*ver);
      return 0;
    }
    if (line.empty()) return 0;
    if (ended_) Fail("текст после завершающей строки");
    Split(line);
    if (t_.size() == 0) return 0;
    const bool deflated = t_[0].text == kDeflate && version_ >= 4;
    if ((deflated || (t_[0].text == kZstd && version_ >= 5)) && !unpacking_) {
      Need(3);
      const double packed = Num(t_[1]), size = Num(t_[2]);
      if (packed < 1 || size < 1 || packed > kLargestBatch || size > kLargestBatch || packed != static_cast<std::size_t>(packed) ||
          size != static_cast<std::size_t>(size))
        Fail("неверный размер сжатых страниц");
      packedSize_ = static_cast<std::size_t>(size);
      packedDeflate_ = deflated;
      return static_cast<std::size_t>(packed);
    }
    Statement();
    return 0;
  }

  // The data of the packed pages the last line announced.
  void Packed(std::string_view data) {
    const bool whole = packedDeflate_ ? UnpackDeflate(data, packedSize_, unpacked_) : UnpackZstd(data, packedSize_, unpacked_);
    if (!whole) Fail("сжатые страницы повреждены");
    if (unpacked_.back() != '\n') Fail("сжатые страницы повреждены");
    unpacking_ = true;
    Lines(unpacked_);
    unpacking_ = false;
  }

  // The end of the text: the last page goes to the report.
  void Finish() {
    if (!header_)
      throw Error("Печатная форма " + std::string(name_) +
                  " пуста (файл нулевой длины) и не может быть открыта: сформируйте отчет заново");
    if (!ended_) throw Error("Печатная форма " + std::string(name_) + " записана не полностью (нет завершающей строки)");
    FlushPage();
  }

  // Reads back one page of the form's own file into `page`.
  static void ReadPage(std::string_view text, Page& page) {
    PreparedReport none;
    Parser p(none, "");
    p.header_ = p.pageOnly_ = p.unpacking_ = true;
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
    if (t_.size() != n) Fail(std::string("неверное число полей в ") + StatementWords(t_[0].text));
  }

  // What a statement of the form's text is, in the words of the messages.
  static const char* StatementWords(const std::string& kw) {
    if (kw == "template") return "строке имени шаблона";
    if (kw == "title") return "строке названия";
    if (kw == "page") return "строке страницы";
    if (kw == "text" || kw == "tl") return "строке текста";
    if (kw == "line") return "строке линии";
    if (kw == "align") return "строке выравнивания";
    if (kw == "num") return "строке числа";
    if (kw == "date") return "строке даты";
    if (kw == "end") return "завершающей строке";
    if (kw == kDeflate || kw == kZstd) return "строке сжатых страниц";
    return "строке";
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
      if (t_.size() != 3 && t_.size() != 4) Fail(std::string("неверное число полей в ") + StatementWords(kw));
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
  int version_ = kVersion;
  bool unpacking_ = false;        // reading the pages of a "zstd" or "deflate" statement
  bool packedDeflate_ = false;    // the statement read last is "deflate"
  std::size_t packedSize_ = 0;    // their size unpacked
  std::string unpacked_;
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

// The form's file and what is needed to read its pages back; shared by the copies of a form.
struct PreparedReport::PageFile {
  struct Batch {
    std::uint64_t at = 0;  // of its packed data in the store
    std::uint32_t packed = 0, size = 0;
  };

  TempStore store;
  Packer packer;
  std::size_t written = 0;     // batches whose statements are in the store
  bool failed = false;         // a batch could not be packed or written: its pages are lost
  std::uint64_t headSize = 0;
  std::uint64_t plainEnd = 0;  // where the plain pages end
  std::uint64_t text = 0;      // bytes of page text added
  std::size_t pages = 0;
  std::vector<Batch> batches;  // packed, in the store
  std::string open;            // the pages of the batch being filled (number batches.size() + 1)
  bool ended = false;          // "end" is written: the file takes no more pages
  int version = kPlainVersion;  // the head's: kVersion from the first packed batch on
  // The batches last unpacked, the last read first.
  std::vector<std::pair<std::uint32_t, std::string>> unpacked;

  explicit PageFile(std::string_view head) {
    store.Append(head);
    headSize = plainEnd = head.size();
  }

  PageRef Add(std::string_view page) {
    ThrowIfFailed();
    PageRef ref;
    ref.size = static_cast<std::uint32_t>(page.size());
    if (batches.empty() && open.empty() && text < kPlainUpTo) {
      ref.offset = store.Append(page);
      plainEnd = ref.offset + page.size();
    } else {
      ref.batch = static_cast<std::uint32_t>(batches.size() + 1);
      ref.offset = open.size();
      // A batch is filled without copying it again as it grows.
      if (open.empty()) open.reserve(kBatch + std::max<std::size_t>(page.size(), kBatch / 4));
      open += page;
      if (open.size() >= kBatch) Pack();
    }
    text += page.size();
    ++pages;
    return ref;
  }

  void ThrowIfFailed() const {
    if (failed) throw Error("Не удалось записать страницы печатной формы на диск: они потеряны");
  }

  // The open batch to be packed; batches done go into the file at once, so that the pages
  // of a large form are on the disk as they are made.
  void Pack() {
    if (open.empty()) return;
    if (version != kVersion) {
      store.Overwrite(kVersionAt, std::to_string(kVersion));
      version = kVersion;
    }
    Batch b;
    b.size = static_cast<std::uint32_t>(open.size());
    batches.push_back(b);
    packer.Put(std::move(open));
    open = std::string();
    Collect(false);
  }

  // The statements of the batches packed (every one when `all`) into the file.
  void Collect(bool all) {
    ThrowIfFailed();
    const std::size_t had = written;
    try {
      packer.Collect(all, [this](const std::string& record) {
        const std::size_t line = record.find('\n') + 1;
        Batch& b = batches[written];
        b.at = store.Append(record) + line;
        b.packed = static_cast<std::uint32_t>(record.size() - line);
        ++written;
      });
      if (written != had) store.Spill();
    } catch (...) {
      failed = true;
      throw;
    }
  }

  std::size_t BatchSize(std::uint32_t batch) const {
    return batch <= batches.size() ? batches[batch - 1].size : open.size();
  }

  void Text(const PageRef& ref, std::string& out) {
    out.resize(ref.size);
    if (ref.batch == 0) {
      store.Read(ref.offset, ref.size, out.data());
      return;
    }
    const std::string& text = Unpacked(ref.batch);
    std::memcpy(out.data(), text.data() + ref.offset, ref.size);
  }

  const std::string& Unpacked(std::uint32_t batch) {
    if (batch > batches.size()) return open;
    if (batch > written) Collect(true);
    for (std::size_t i = 0; i < unpacked.size(); ++i)
      if (unpacked[i].first == batch) {
        std::rotate(unpacked.begin(), unpacked.begin() + static_cast<std::ptrdiff_t>(i),
                    unpacked.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return unpacked.front().second;
      }
    const Batch& b = batches[batch - 1];
    std::string data(b.packed, '\0');
    store.Read(b.at, data.size(), data.data());
    std::string text;
    if (!UnpackZstd(data, b.size, text))
      throw Error("Не удалось прочитать печатную форму из временного файла: сжатые страницы повреждены");
    // Interleaved printing reads two places of a form by turns.
    constexpr std::size_t kKept = 3;
    if (unpacked.size() >= kKept) unpacked.pop_back();
    unpacked.insert(unpacked.begin(), {batch, std::move(text)});
    return unpacked.front().second;
  }
};

void PreparedReport::NewFile() {
  auto fresh = std::make_shared<PageFile>(HeadText(*this));
  std::string page;
  std::vector<PageRef> pages = pages_;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    PageTextAt(static_cast<int>(i), page);
    pages[i] = fresh->Add(page);
  }
  file_ = std::move(fresh);
  pages_ = std::move(pages);
}

void PreparedReport::AddPageText(std::string_view text) {
  // The file begins as the saved form does; a saved one is no longer the form's to add to.
  if (!file_ || file_->ended) NewFile();
  pages_.push_back(file_->Add(text));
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
  file_->Text(pages_.at(static_cast<std::size_t>(index)), text);
}

Page PreparedReport::PageAt(int index) const {
  std::string text;
  PageTextAt(index, text);
  Page page;
  Parser::ReadPage(text, page);
  return page;
}

namespace {
thread_local PagesCounted* g_pagesCounted = nullptr;
}  // namespace

PagesCounted::PagesCounted(std::function<void(int, int)> counted)
    : counted_(std::move(counted)), outer_(g_pagesCounted) {
  g_pagesCounted = this;
}

PagesCounted::~PagesCounted() { g_pagesCounted = outer_; }

void PagesCounted::Count(int page, int pages) {
  if (g_pagesCounted && g_pagesCounted->counted_) g_pagesCounted->counted_(page, pages);
}

void PreparedReport::ForEachPage(int from, int to, const std::function<void(int, const Page&)>& visit) const {
  std::string text;
  Page page;
  const int first = std::max(from, 0), end = std::min(to, PageCount());
  for (int i = first; i < end; ++i) {
    PagesCounted::Count(i - first + 1, end - first);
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

namespace {

// Hands a .frp text to a parser a line at a time, and the packed pages it announces.
class Reader {
 public:
  // `read(buffer, n)` gives up to n more bytes of the text, 0 at its end.
  Reader(Parser& parser, std::function<std::size_t(char*, std::size_t)> read, std::string name)
      : parser_(parser), read_(std::move(read)), name_(std::move(name)) {}

  void Run() {
    std::string_view line;
    while (NextLine(line)) {
      const std::size_t packed = parser_.Line(line);
      if (packed == 0) continue;
      Take(packed);
      parser_.Packed(data_);
    }
    parser_.Finish();
  }

 private:
  static constexpr std::size_t kBlock = 1u << 20;

  bool More() {
    if (eof_) return false;
    buf_.erase(0, start_);
    start_ = 0;
    const std::size_t had = buf_.size();
    buf_.resize(had + kBlock);
    const std::size_t got = read_(buf_.data() + had, kBlock);
    buf_.resize(had + got);
    eof_ = got == 0;
    return !eof_;
  }

  bool NextLine(std::string_view& line) {
    std::size_t from = start_;
    while (true) {
      const std::size_t nl = buf_.find('\n', from);
      if (nl != std::string::npos) {
        line = std::string_view(buf_).substr(start_, nl - start_);
        start_ = nl + 1;
        return true;
      }
      from = buf_.size() - start_;
      if (!More()) break;
    }
    if (start_ >= buf_.size()) return false;
    last_ = buf_.substr(start_);
    start_ = buf_.size();
    line = last_;
    return true;
  }

  void Take(std::size_t n) {
    data_.resize(n);
    const std::size_t have = std::min(n, buf_.size() - start_);
    std::memcpy(data_.data(), buf_.data() + start_, have);
    start_ += have;
    std::size_t done = have;
    while (done < n && !eof_) {
      const std::size_t got = read_(data_.data() + done, n - done);
      eof_ = got == 0;
      done += got;
    }
    if (done < n) throw Error("Печатная форма " + name_ + " записана не полностью (обрыв сжатых страниц)");
  }

  Parser& parser_;
  std::function<std::size_t(char*, std::size_t)> read_;
  std::string name_;
  std::string buf_, last_, data_;
  std::size_t start_ = 0;  // of the first byte not yet read
  bool eof_ = false;
};

}  // namespace

PreparedReport PreparedReport::FromText(std::string_view text, const std::string& name) {
  PreparedReport r;
  Parser parser(r, name);
  std::size_t pos = 0;
  Reader(parser,
         [&](char* out, std::size_t n) {
           const std::size_t k = std::min(n, text.size() - pos);
           std::memcpy(out, text.data() + pos, k);
           pos += k;
           return k;
         },
         name)
      .Run();
  return r;
}

bool PreparedReport::SaveByName(const std::filesystem::path& path) const {
  if (!file_ || pages_.empty() || pages_.size() != file_->pages) return false;
  PageFile& f = *file_;
  const std::string head = HeadText(*this, f.version);
  if (head.size() != f.headSize) return false;
  std::string stored(head.size(), '\0');
  f.store.Read(0, stored.size(), stored.data());
  if (stored != head) return false;
  // The pages must be the file's own, every one in the order they were added.
  std::uint64_t at = f.headSize;
  std::uint32_t batch = 0;
  std::uint64_t in = 0;  // of the batch
  for (const PageRef& p : pages_) {
    if (p.batch == 0) {
      if (batch != 0 || p.offset != at) return false;
      at += p.size;
    } else if (p.batch == batch && p.offset == in) {
      in += p.size;
    } else if (p.batch == batch + 1 && p.offset == 0 && (batch == 0 ? at == f.plainEnd : in == f.BatchSize(batch))) {
      batch = p.batch;
      in = p.size;
    } else {
      return false;
    }
  }
  if (f.ended) return f.store.Named() && f.store.NameAs(path);
  f.Pack();
  f.Collect(true);
  f.store.Append("end\n");
  f.ended = true;
  return f.store.NameAs(path);
}

void SetPageFolder(const std::filesystem::path& folder) { SetTempStoreFolder(folder); }

void PreparedReport::Save(const std::filesystem::path& path) const {
  if (SaveByName(path)) return;
  const std::string failure = "Не удалось записать печатную форму " + path.string();
  os::AtomicOutputFile file(path);
  if (!file.is_open()) throw WriteError(failure, file.error_number());
  // Laid out as the form's own file: plain pages, then packed batches.
  constexpr std::size_t kChunk = 1u << 20;
  // Version 5 when a page comes after the plain ones and is packed.
  bool packs = false;
  std::uint64_t plain = 0;
  for (const PageRef& p : pages_) {
    if (plain >= kPlainUpTo) {
      packs = true;
      break;
    }
    plain += p.size;
  }
  std::string buf = HeadText(*this, packs ? kVersion : kPlainVersion), batch, page;
  std::uint64_t text = 0;
  Packer packer;
  auto put = [&buf](const std::string& record) { buf += record; };
  for (int i = 0; i < PageCount(); ++i) {
    PagesCounted::Count(i + 1, PageCount());
    PageTextAt(i, page);
    if (batch.empty() && text < kPlainUpTo) {
      buf += page;
    } else {
      batch += page;
      if (batch.size() >= kBatch) {
        packer.Put(std::move(batch));
        batch = std::string();
        packer.Collect(false, put);
      }
    }
    text += page.size();
    if (buf.size() >= kChunk) {
      file.write(buf.data(), static_cast<std::streamsize>(buf.size()));
      buf.clear();
    }
  }
  if (!batch.empty()) packer.Put(std::move(batch));
  packer.Collect(true, put);
  buf += "end\n";
  file.write(buf.data(), static_cast<std::streamsize>(buf.size()));
  file.close();
  if (file.fail()) throw WriteError(failure, file.error_number());
}

PreparedReport PreparedReport::Load(const std::filesystem::path& asked) {
  const std::filesystem::path path = FindFileNoCase(asked);
  std::ifstream in(path, std::ios::binary);
  if (!in || std::filesystem::is_directory(path)) throw Error("Не найдена печатная форма " + asked.string());
  // Named with its folder: every archived report has its own "1.frp".
  const std::string name = path.string();
  PreparedReport r;
  Parser parser(r, name);
  Reader(parser,
         [&](char* out, std::size_t n) {
           in.read(out, static_cast<std::streamsize>(n));
           if (in.bad()) throw Error("Не удалось прочитать печатную форму " + asked.string());
           return static_cast<std::size_t>(in.gcount());
         },
         name)
      .Run();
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
