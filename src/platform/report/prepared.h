#pragma once
// A prepared report: the pages a template produced from the data, laid out to the last
// line, ready to show, print and export, and to be saved and reopened years later (the
// archive's 1.frp, 2.frp ...).
//
// Everything a page shows is in it: texts with their fonts, line breaks and positions,
// frames and lines. Showing it again needs neither the template nor the data, so an
// archived print form stays what it was when it was made.
//
// The pages are not held in memory: each page is written, as the .frp text of its
// statements, to the form's own file (an unnamed temporary file, gone with the last copy of
// the report; a form of under a megabyte stays in memory) as soon as it is finished, and
// read back when it is shown, printed or exported. Beyond the first megabyte of text the
// pages go to the file deflated a few hundred kilobytes of pages at a time (the last such
// batch waits in memory until it is full). A form of a hundred thousand persons so costs a
// few bytes a page in memory and a fraction of its text on the disk. The form's file is laid out as the saved file is, so
// saving gives it the saved name rather than copying it (a form whose pages were reordered,
// or whose file lies on another file system, is copied); saving it again under another name
// copies that file (a file of its own). Pages added after saving go to a new file.
//
// Copies share that file and cost a few bytes a page; a program may reorder the pages of
// its copy or repeat them (the interleaved print of two-sheet forms). Adding pages to one
// copy leaves the others as they were. Coordinates are millimetres from the top left
// corner of the sheet. All of it runs on the program's one user-interface thread.
//
// File format (.frp): UTF-8 text, one statement a line, the first line
// "tolmarix-prepared <version>", the later pages of a large form deflated in batches; the
// layout is described in prepared.cpp. Version 2 added
// the alignment and the number of a text (for spreadsheet and word-processor exports),
// version 3 the date of a text, version 4 the deflated pages of large forms; a later
// program reads every earlier version.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/style.h"

namespace report {

// One printed line of a text: `text` starts at `x` with its baseline at `baseline`.
struct TextLine {
  double x = 0;
  double baseline = 0;
  std::string text;

  friend bool operator==(const TextLine&, const TextLine&) = default;
};

struct PageItem {
  enum class Kind { Text, Line };
  Kind kind = Kind::Text;
  double x = 0, y = 0, w = 0, h = 0;  // Text: the object's box; Line: from (x, y) to (x + w, y + h)
  double lineWidth = 0.2;             // Line
  Frame frame;                        // Text: edges of the box drawn as lines
  FontSpec font;                      // Text
  std::string text;                   // Text: the whole printed value
  std::vector<TextLine> lines;        // Text: as laid out; drawing is clipped to the box
  HAlign align = HAlign::Left;        // Text: as the template placed the lines in the box
  VAlign valign = VAlign::Top;
  // Text: set when the whole text is one numeric value, printed under `format` (the
  // template's display format, "" = none). Exports write it as a number, not as text.
  // With `date` set it is the day number of a date (days from 30.12.1899) and `format`
  // its pattern ("dd.mm.yyyy"): a spreadsheet gets a date.
  std::optional<double> number;
  std::string format;
  bool date = false;
  int row = 0;                        // band instance on its page, counted from 0
  BandKind band = BandKind::MasterData;

  friend bool operator==(const PageItem&, const PageItem&) = default;
};

struct Page {
  double width = 210, height = 297;
  std::vector<PageItem> items;

  friend bool operator==(const Page&, const Page&) = default;
};

// While it lives, the walks of this thread over the pages of prepared reports (the exports,
// printing, Save) tell `counted` how far they are: at each page read, its number in the walk
// (from 1) and the pages of the walk. Scopes nest: the innermost one is told. A long export
// shows its count this way ("Страница 12 из 5 001", report::qt::PreviewWindow).
class PagesCounted {
 public:
  explicit PagesCounted(std::function<void(int page, int pages)> counted);
  ~PagesCounted();
  PagesCounted(const PagesCounted&) = delete;
  PagesCounted& operator=(const PagesCounted&) = delete;
  // Tells the innermost scope of this thread, if any.
  static void Count(int page, int pages);

 private:
  std::function<void(int, int)> counted_;
  PagesCounted* outer_;
};

class PreparedReport {
 public:
  std::string templateName;  // e.g. "szv_m.frf"
  std::string title;

  bool Empty() const { return pages_.empty(); }
  int PageCount() const { return static_cast<int>(pages_.size()); }

  // Page `index` (from 0), read back from the form's file. Throws report::Error when the
  // file cannot be read (the temporary folder failed under the program).
  Page PageAt(int index) const;
  // Reads the pages [from, to) one after another and hands each to `visit` with its index;
  // the page lasts until `visit` returns. Throws as PageAt.
  void ForEachPage(int from, int to, const std::function<void(int index, const Page& page)>& visit) const;
  void ForEachPage(const std::function<void(int index, const Page& page)>& visit) const {
    ForEachPage(0, PageCount(), visit);
  }

  // Every page at once, in memory: for a form known to be small (and for tests).
  std::vector<Page> Pages() const;

  // Adds a page at the end. Throws report::Error when the form's file cannot be written
  // (no room in the temporary folder).
  void AddPage(const Page& page);
  // Puts the pages in a new order: page i becomes the page that was number order[i]. A page
  // may come more than once or not at all; nothing is copied.
  void ReorderPages(const std::vector<int>& order);

  // The same title, template and pages.
  friend bool operator==(const PreparedReport& a, const PreparedReport& b);

  // The .frp text of the report.
  std::string ToText() const;
  // Reads a .frp text. Throws report::Error: not a prepared report of this program (a
  // print form of the old program, a damaged file), a newer format version, or a
  // malformed statement (naming the line).
  static PreparedReport FromText(std::string_view text, const std::string& name = "");

  // Writes the file through a temporary file renamed over the target, so a failed write
  // leaves the old file as it was. Throws report::Error when it cannot write.
  void Save(const std::filesystem::path& path) const;
  // Reads the file a page at a time. The file name is matched without regard to case when
  // the exact name is missing. Throws report::Error when the file is missing or unreadable,
  // and as FromText.
  static PreparedReport Load(const std::filesystem::path& path);

  // For the engine: adds a page given as its .frp text ("page ..." and the statements of
  // its items, each ending with a line break, as AppendPageHead and AppendItemText write
  // them). Throws as AddPage.
  void AddPageText(std::string_view text);

 private:
  // A page's text: at `offset` of the form's file when `batch` is 0, else at `offset` of
  // the unpacked text of deflated batch number `batch` (from 1).
  struct PageRef {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t batch = 0;
  };
  struct PageFile;  // prepared.cpp
  void PageTextAt(int index, std::string& text) const;
  // Saves by naming the form's file when it holds exactly the saved form; false otherwise.
  bool SaveByName(const std::filesystem::path& path) const;
  // Starts a new form's file holding the head and the pages there are.
  void NewFile();

  std::shared_ptr<PageFile> file_;
  std::vector<PageRef> pages_;
};

// The folder in which the forms' files of reports prepared from now on lie (empty, the
// default: the system's temporary folder). A form saved into a folder of the same file
// system is then its file given a name, written once, rather than a copy of it.
void SetPageFolder(const std::filesystem::path& folder);

// The .frp statements of a page's head and of one item, as the form's file holds them.
void AppendPageHead(std::string& out, double width, double height);
void AppendItemText(std::string& out, const PageItem& item);

// The few pages a preview shows, read back from the form's file when the user pages on.
class PageWindow {
 public:
  explicit PageWindow(std::size_t keep = 3) : keep_(keep < 1 ? 1 : keep) {}
  // Page `index` of `report`: kept from an earlier call or read now. The reference lasts
  // until `keep` other pages have been asked for, or Clear. Throws as PageAt.
  const Page& Get(const PreparedReport& report, int index);
  // Forgets the pages kept (the window now shows another report).
  void Clear() { kept_.clear(); }

 private:
  std::size_t keep_;
  std::vector<std::pair<int, std::unique_ptr<Page>>> kept_;  // the last asked for first
};

}  // namespace report
