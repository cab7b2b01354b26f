// Preparation: walks the data bands over their data sets, evaluates the objects of every
// band instance, lays their texts out and cuts the flow into pages.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "platform/report/font_metrics.h"
#include "platform/report/page_text.h"
#include "platform/report/report_internal.h"
#include "platform/report/split.h"
#include "platform/text/format.h"

namespace report {

namespace {

constexpr double kPadX = 0.5;  // text inset from the box edges, mm
constexpr double kPadY = 0.3;
constexpr double kEps = 1e-6;

struct Binding {
  std::string name;
  DataSet* ds = nullptr;
  bool frozen = false;     // fields read from `snap` (the last row before a group change)
  std::vector<int> used;   // field indexes the template reads
  // The fields kept in `snap` from row to row: those a band may read while the binding is
  // frozen; `keptFlow`: those of them a pass that only counts pages reads.
  std::vector<int> kept, keptFlow;
  std::vector<Value> snap; // by field index
  // Read by a band other than a DetailData band walking it (or by a total): a data set
  // that is not the master's is then more than a detail of each row.
  bool readOutside = false;
};

struct CObject {
  const TemplateObject* src = nullptr;
  std::vector<Segment> segs;
  bool fixed = false;  // a text without expressions: laid out once, its statements kept
  bool laid = false;   // fixed: text, lines and lineX hold its layout
  double lineH = 0, ascent = 0;  // of its font, measured once
  // Render's scratch for this object: the printed text, its lines, the box height and the
  // number it shows; kept from row to row so that a row allocates nothing.
  std::string text;
  std::vector<std::string> lines;
  std::vector<double> lineX;  // fixed: where each line starts, left margin not added
  double h = 0;
  // The value a spreadsheet cell takes for the text (see SheetValue): a number, or a date's
  // day number when `date` is set, shown under `sheetFormat`.
  std::optional<double> number;
  bool date = false;
  std::string sheetFormat;
  // The words of its statements that stay the same from row to row (see Emit), made at
  // the first one: "text <x>" or "line <x>"; the band; the width, height and band for the
  // height `midH`; the font and frame; the format as a string; a fixed text and its lines
  // as strings (empty where a line is not written).
  bool worded = false;
  std::string head, band, mid, style, format, quoted;
  std::string leftLine;  // "tl <x>" of a left-aligned text, whose lines all start there
  std::vector<std::string> quotedLines;
  double midH = -1;
  // A fixed text's or a line's statements as last written, at band height lastY, box height
  // lastH and row lastRow.
  std::string last;
  double lastY = std::nan(""), lastH = 0;
  int lastRow = -1;
};

struct Section;

struct CBand {
  const TemplateBand* src = nullptr;
  std::vector<CObject> objs;
  NodePtr condition, key, filter;
  int binding = -1;
  Section* section = nullptr;
  int level = -1;     // group level, outermost 0
  long rows = 0;      // LINE counter of a data band
  long printed = 0;   // instances printed in this pass
};

struct Section {
  CBand* master = nullptr;
  std::vector<CBand*> columnHeaders;
  std::vector<CBand*> groupHeaders;  // outermost first
  std::vector<CBand*> groupFooters;  // by level; null where a group has no footer
  std::vector<CBand*> details;
  // Per row of the master data, as the pass that counted the pages met them: the row closes
  // a group or the data (only such a row is kept for the bands that close).
  std::vector<char> closes;
  bool closesKnown = false;
};

// A pass met its rows otherwise than the count did (a group key that reads the page number,
// data that moved under it): the pass is made again keeping every row.
struct FlowChanged {};

struct Agg {
  enum class Scope { Report, Group, Page };
  std::string fn;
  Node* arg = nullptr;
  CBand* target = nullptr;
  Scope scope = Scope::Report;
  Section* section = nullptr;
  int level = -1;
  double sum = 0, mn = 0, mx = 0;
  long count = 0;

  void Reset() { sum = mn = mx = 0, count = 0; }
  struct State {
    double sum, mn, mx;
    long count;
    bool operator==(const State&) const = default;
  };
  State Get() const { return {sum, mn, mx, count}; }
  void Set(const State& s) { sum = s.sum, mn = s.mn, mx = s.mx, count = s.count; }
  void Add(double v) {
    if (count == 0) mn = mx = v;
    mn = std::min(mn, v), mx = std::max(mx, v);
    sum += v;
    ++count;
  }
  Value Result() const {
    if (fn == "COUNT") return Value(static_cast<std::int64_t>(count));
    if (fn == "MIN") return Value(mn);
    if (fn == "MAX") return Value(mx);
    if (fn == "AVG") return Value(count ? sum / static_cast<double>(count) : 0.0);
    return Value(sum);
  }
};

// One object of a rendered band: what changes from row to row; the rest is its object's.
// Positions are relative to the band's top and the left margin.
struct Placed {
  CObject* obj = nullptr;
  double h = 0;
  std::optional<double> number;         // as CObject::number, for this row
  bool date = false;
  std::string sheetFormat;
  std::string text;                     // a text that is not fixed
  std::vector<TextLine> lines;          // its non-empty lines (a fixed text's: no strings)
  std::vector<std::size_t> lineIndex;   // fixed: the line of the object each one is
};

// A rendered band instance. Instances are taken from a pool and given back, so that their
// items, and the strings in them, are made once and refilled for every row.
struct Instance {
  double height = 0;
  std::vector<Placed> items;  // the first `count` are this instance's
  std::size_t count = 0;

  Placed& Add() {
    if (count == items.size()) items.emplace_back();
    return items[count++];
  }
};

class InstancePool {
 public:
  class Lease {
   public:
    Lease(InstancePool& pool, Instance* inst) : pool_(pool), inst_(inst) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() { pool_.free_.push_back(inst_); }
    Instance& operator*() const { return *inst_; }
    Instance* operator->() const { return inst_; }

   private:
    InstancePool& pool_;
    Instance* inst_;
  };

  Lease Take() {
    if (free_.empty()) {
      all_.push_back(std::make_unique<Instance>());
      free_.push_back(all_.back().get());
    }
    Instance* inst = free_.back();
    free_.pop_back();
    inst->height = 0;
    inst->count = 0;
    return Lease(*this, inst);
  }

 private:
  std::vector<std::unique_ptr<Instance>> all_;
  std::vector<Instance*> free_;
};

// Puts the data sets back where the program had them, also when preparing fails.
class PositionGuard {
 public:
  explicit PositionGuard(std::vector<DataSet*> sets) : sets_(std::move(sets)) {
    for (DataSet* d : sets_) d->SavePosition();
  }
  ~PositionGuard() {
    for (auto it = sets_.rbegin(); it != sets_.rend(); ++it) (*it)->RestorePosition();
  }
  // Back where the program had them, for another pass: a title or page header that reads a
  // field then shows the row it showed in the first pass, not the end of the data.
  void Rewind() {
    for (auto it = sets_.rbegin(); it != sets_.rend(); ++it) (*it)->RestorePosition();
    for (DataSet* d : sets_) d->SavePosition();
  }

 private:
  std::vector<DataSet*> sets_;
};

// --- laying a form out on several threads ------------------------------------------------
//
// The pass that counts the pages notes the rows where the outermost group opens on a new
// page: from such a row on, the pages depend only on the rows and on what the count had
// counted so far. The pass that writes is then cut there into chunks, laid out by threads of
// their own over cursors of the data set's snapshot, and the program's thread adds their
// pages in order. Anything a thread cannot do as the program's thread would (a data set or
// a name not known beforehand, a flow other than the count's) gives the pass back to the
// program's thread, which makes it as before. Whether a form is split, the threads and how
// chunks are cut are split.h's; what a chunk is and how it is laid out are the engine's.

constexpr std::size_t kNoRow = std::numeric_limits<std::size_t>::max();

// A row where another thread may take the pass up, and what the count had counted before it.
struct Restart {
  std::size_t row = 0;
  int page = 0;  // the page the row starts, from 0
  long line = 0;
  std::size_t counts = 0;  // where its bands' rows and printed instances are noted
  std::size_t aggs = 0;    // where the totals are noted
};

// What the threads share, fixed before they start.
struct Shared {
  std::string master;  // the name of the one data set
  std::shared_ptr<const RowSnapshot> rows;
  // The rows of the data sets of DetailData bands, by the name the template gives them
  // (upper case); each thread walks them whole, as the program's thread does.
  std::map<std::string, std::shared_ptr<const RowSnapshot>> details;
  const std::vector<long>* counts = nullptr;  // of the restarts
  const std::vector<Agg::State>* aggs = nullptr;
  std::map<std::string, std::optional<Value>> names;  // the program's answers; none: nobody's
  tx::Date today;
  std::string time;
  int totalPages = 0;
  bool trustCloses = true;
  bool closesKnown = false;
  std::vector<char> closes;
};

// Rows [begin, end) of the pass: taken up at `start` (none: the pass's beginning) and handed
// on at `next` (none: the pass's end).
struct Chunk {
  std::size_t begin = 0, end = 0;
  const Restart* start = nullptr;
  const Restart* next = nullptr;
  std::size_t restarts = 0;  // the restarts it spans, `next` included
  // What its thread made: the pages' text one after another, their sizes, its warnings.
  std::string text;
  std::vector<std::size_t> sizes;
  std::vector<std::string> warnings;
  int lastPage = -1;
  // Its thread gave it back to the program's thread, and why (SplitWhy::Declined or
  // FlowDiffers, with what it met).
  bool declined = false;
  SplitWhy why = SplitWhy::Split;
  std::string detail;
};

// A thread met what only the program's thread may do: `what` says it.
struct Declined {
  std::string what;
};

}  // namespace

class EngineRun : public ExprContext, public Evaluator {
 public:
  EngineRun(Report::Impl& impl, std::vector<std::string>& warnings) : impl_(impl), tpl_(*impl.tpl), warnings_(warnings) {}
  // A run that lays chunks of a pass out on a thread of its own: compiled as the program's
  // thread compiled the template, with its warnings (said there already) dropped.
  EngineRun(Report::Impl& impl, const Shared& shared)
      : impl_(impl), tpl_(*impl.tpl), warnings_(chunkWarnings_), shared_(&shared) {
    CompileChunks();
  }

  PreparedReport Run() {
    Compile();
    std::vector<DataSet*> walked;
    for (auto& b : bands_)
      if (b->binding >= 0 && std::find(walked.begin(), walked.end(), bindings_[b->binding].ds) == walked.end())
        walked.push_back(bindings_[b->binding].ds);
    PositionGuard guard(walked);
    today_ = tx::Date::Today();
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    time_ = tx::Format("%02d:%02d", tm.tm_hour, tm.tm_min);

    totalPages_ = 0;
    const FormShape shape = Shape();
    impl_.split = PlanSplit(shape);
    const bool split = impl_.split.Split();
    if (!usesPages_ && !split) return Pass();
    // A template that prints the number of pages is first walked only to count them: the
    // flow, not the texts. Then it is prepared with the count known; a third pass covers the
    // rare case where the count itself changed the flow. A form to be split is counted too,
    // for the rows where it may be cut.
    const std::size_t warnedBefore = warnings_.size();
    counting_ = true;
    noteRestarts_ = split;
    Pass();
    counting_ = false;
    noteRestarts_ = false;
    int count = pageIndex_ + 1;
    // Warnings of the count go after those of the pages made, in the order a full pass
    // would have met them.
    std::vector<std::string> countWarnings(warnings_.begin() + static_cast<std::ptrdiff_t>(warnedBefore), warnings_.end());
    warnings_.resize(warnedBefore);
    for (const std::string& w : countWarnings) warned_.erase(w);
    PreparedReport out;
    for (int pass = 0; pass < 2; ++pass) {
      totalPages_ = count;
      guard.Rewind();
      out = PreparedReport{};  // the pages of a pass go before the next pass makes its own
      try {
        std::optional<PreparedReport> made;
        if (pass == 0 && split) made = SplitPass(shape);
        if (pass > 0 && impl_.split.Split()) impl_.split.OneThread(SplitWhy::FlowDiffers, "число страниц изменилось");
        if (made) {
          out = std::move(*made);
        } else {
          if (pass == 0 && split) guard.Rewind();  // the first chunk moved the data set
          out = Pass();
        }
      } catch (const FlowChanged&) {
        trustCloses_ = false;
        guard.Rewind();
        out = Pass();
      }
      count = out.PageCount();
      if (count == totalPages_) break;
    }
    for (const std::string& w : countWarnings) Warn(w);
    return out;
  }

  // --- ExprContext -----------------------------------------------------------------------
  Value NameValue(const Node& n) override {
    if (shared_) {
      // The program's answers were taken beforehand; a name met only now cannot be asked here.
      auto known = shared_->names.find(n.name);
      if (known == shared_->names.end()) throw Declined{"имя " + n.name};
      if (known->second) return *known->second;
    } else {
      Value v;
      if (impl_.valueHandler && impl_.valueHandler(n.name, v)) return v;
      auto it = impl_.variables.find(n.name);
      if (it != impl_.variables.end()) return it->second;
    }
    const std::string& nm = n.name;
    if (tx::EqualsNoCase(nm, "PAGE")) return Value(static_cast<std::int64_t>(pageIndex_ + impl_.firstPage));
    if (tx::EqualsNoCase(nm, "PAGES")) return Value(static_cast<std::int64_t>(totalPages_));
    if (tx::EqualsNoCase(nm, "LINE")) return Value(static_cast<std::int64_t>(line_));
    if (tx::EqualsNoCase(nm, "DATE")) return Value(today_);
    if (tx::EqualsNoCase(nm, "TIME")) return Value(time_);
    Warn("Неизвестное имя " + n.name);
    return Value();
  }

  Value FieldValue(Node& n) override {
    if (n.slot < 0) Bind(n);
    Binding& b = bindings_[n.slot];
    if (!b.ds || n.fieldIndex < 0) return Value();
    if (b.frozen) return b.snap[n.fieldIndex];
    return b.ds->FieldValue(n.fieldIndex);
  }

  Value CallValue(const Node& n) override {
    Value result;
    if (!impl_.functionHandler) {
      Warn("Неизвестная функция " + n.name);
      return result;
    }
    calls_.push_back(&n);
    bool ok = false;
    try {
      ok = impl_.functionHandler(n.name, n.argTexts, *this, result);
    } catch (...) {
      calls_.pop_back();
      throw;
    }
    calls_.pop_back();
    if (!ok) Warn("Неизвестная функция " + n.name);
    return ok ? result : Value();
  }

  Value AggregateValue(const Node& n) override {
    if (n.slot < 0) throw Error("Итог " + n.name + " здесь недоступен");
    return aggs_[n.slot].Result();
  }

  // --- Evaluator (for the program's user functions) ----------------------------------------
  Value Evaluate(std::string_view text) override {
    if (!calls_.empty()) {
      const Node& call = *calls_.back();
      for (std::size_t i = 0; i < call.argTexts.size(); ++i)
        if (call.argTexts[i] == text) return report::Evaluate(*call.args[i], *this);
    }
    std::string key(text);
    auto it = adHoc_.find(key);
    if (it == adHoc_.end()) {
      NodePtr n = ParseExpression(text);
      VisitNodes(*n, [&](Node& x) {
        if (x.op == Op::Field) Bind(x);
      });
      it = adHoc_.emplace(key, std::move(n)).first;
    }
    return report::Evaluate(*it->second, *this);
  }

 private:
  void Warn(const std::string& w) {
    if (warned_.insert(w).second) warnings_.push_back(w);
  }

  [[noreturn]] void Fail(int line, const std::string& what) const {
    throw Error("Шаблон " + tpl_.name + ", строка " + std::to_string(line) + ": " + what);
  }

  int BindingFor(const std::string& name) {
    std::string up = tx::Upper(name);
    for (std::size_t i = 0; i < bindings_.size(); ++i)
      if (tx::Upper(bindings_[i].name) == up) return static_cast<int>(i);
    Binding b;
    b.name = name;
    if (shared_) {
      // A thread reads its cursor over the master's rows and the rows of the details.
      if (up == tx::Upper(shared_->master)) {
        b.ds = cursor_.get();
      } else if (auto d = shared_->details.find(up); d != shared_->details.end()) {
        detailCursors_.push_back(d->second->Cursor(0, d->second->Size()));
        b.ds = detailCursors_.back().get();
      } else {
        throw Declined{"набор данных " + name};
      }
    } else {
      auto it = impl_.dataSets.find(name);
      b.ds = it == impl_.dataSets.end() ? nullptr : it->second.get();
    }
    bindings_.push_back(std::move(b));
    return static_cast<int>(bindings_.size() - 1);
  }

  static void AddOnce(std::vector<int>& v, int i) {
    if (std::find(v.begin(), v.end(), i) == v.end()) v.push_back(i);
  }

  // Whether band `owner` may read the fields of binding `slot` while it is frozen: not the
  // data bands of its own section, nor the group headers printed only where a group opens
  // (the binding is frozen only to close groups and after its section). No owner: an
  // expression the program evaluates, which may come anywhere.
  bool ReadsFrozen(const CBand* owner, int slot) const {
    if (!owner) return true;
    const BandKind k = owner->src->kind;
    if (k == BandKind::MasterData) return owner->binding != slot;
    const Section* s = owner->section;
    if (!s || s->master->binding != slot) return true;
    return !(k == BandKind::DetailData || (k == BandKind::GroupHeader && !owner->src->repeat));
  }

  // `owner`: the band of the expression; `flow`: the field is read also when pages are only
  // counted.
  void Bind(Node& n, const CBand* owner = nullptr, bool flow = true) {
    n.slot = BindingFor(n.name);
    Binding& b = bindings_[n.slot];
    if (!b.ds) {
      Warn("Набор данных " + n.name + " не подключен");
      return;
    }
    n.fieldIndex = b.ds->FieldIndex(n.field);
    if (n.fieldIndex < 0) {
      Warn("Нет поля " + n.name + "." + n.field);
      return;
    }
    AddOnce(b.used, n.fieldIndex);
    // A total reads its rows where its band is placed.
    const CBand* reader = owner ? owner : totalOf_;
    if (!reader || reader->src->kind != BandKind::DetailData || reader->binding != n.slot) b.readOutside = true;
    if (ReadsFrozen(owner, n.slot)) {
      AddOnce(b.kept, n.fieldIndex);
      if (flow) AddOnce(b.keptFlow, n.fieldIndex);
    }
    if (b.snap.size() <= static_cast<std::size_t>(n.fieldIndex)) b.snap.resize(n.fieldIndex + 1);
  }

  CBand* FindData(const std::string& name, int line) {
    for (auto& b : bands_)
      if ((b->src->kind == BandKind::MasterData || b->src->kind == BandKind::DetailData) && tx::EqualsNoCase(b->src->name, name))
        return b.get();
    Fail(line, "нет бэнда данных " + name);
  }

  // Registers the fields, aggregates and PAGES of an expression of band `owner`; `flow`:
  // the expression is evaluated also when pages are only counted.
  void Prepare(Node& root, CBand* owner, int line, bool flow = true) {
    VisitNodes(root, [&](Node& n) {
      if (n.op == Op::Field) Bind(n, owner, flow);
      if (n.op == Op::Name && tx::EqualsNoCase(n.name, "PAGES")) {
        usesPages_ = true;
        if (flow) pagesInFlow_ = true;
      }
      if (n.op != Op::Aggregate) return;
      Agg a;
      a.fn = n.name;
      a.arg = n.args.empty() ? nullptr : n.args[0].get();
      BandKind k = owner->src->kind;
      if (!n.band.empty()) {
        a.target = FindData(n.band, line);
      } else if (k == BandKind::MasterData || k == BandKind::DetailData) {
        a.target = owner;
      } else if (owner->section) {
        a.target = owner->section->master;
      } else if (!sections_.empty()) {
        a.target = sections_.front()->master;
      }
      if ((k == BandKind::GroupFooter || k == BandKind::GroupHeader) && owner->section && a.target &&
          a.target->section == owner->section) {
        a.scope = Agg::Scope::Group;
        a.section = owner->section;
        a.level = owner->level;
      } else if (k == BandKind::PageFooter || k == BandKind::PageHeader) {
        a.scope = Agg::Scope::Page;
      }
      // Totals are added up in every pass, where their data band is.
      if (a.arg) {
        totalOf_ = a.target;
        VisitNodes(*a.arg, [&](Node& x) {
          if (x.op == Op::Field) Bind(x);
        });
        totalOf_ = nullptr;
      }
      n.slot = static_cast<int>(aggs_.size());
      aggs_.push_back(std::move(a));
    });
  }

  NodePtr CompileExpr(const std::string& text, CBand* owner) {
    if (text.empty()) return nullptr;
    try {
      NodePtr n = ParseExpression(text);
      Prepare(*n, owner, owner->src->sourceLine);
      return n;
    } catch (const Error& e) {
      Fail(owner->src->sourceLine, e.what());
    }
  }

  void Compile() {
    for (const TemplateBand& tb : tpl_.bands) {
      auto b = std::make_unique<CBand>();
      b->src = &tb;
      bands_.push_back(std::move(b));
    }
    // Sections: one per master band; the other bands attach to them.
    for (auto& b : bands_) {
      if (b->src->kind != BandKind::MasterData) continue;
      auto s = std::make_unique<Section>();
      s->master = b.get();
      b->section = s.get();
      b->binding = BindingFor(b->src->dataset);
      if (!bindings_[b->binding].ds)
        Fail(b->src->sourceLine, "набор данных " + b->src->dataset + " не подключен к отчету " + impl_.componentName);
      sections_.push_back(std::move(s));
    }
    auto masterByName = [&](const std::string& name, int line) -> Section* {
      for (auto& s : sections_)
        if (tx::EqualsNoCase(s->master->src->name, name)) return s.get();
      Fail(line, "нет бэнда MasterData " + name);
    };
    Section* lastMaster = nullptr;
    std::vector<CBand*> pendingHeaders;  // attach to the next master band in the file
    for (auto& bp : bands_) {
      CBand* b = bp.get();
      const TemplateBand& tb = *b->src;
      switch (tb.kind) {
        case BandKind::MasterData:
          lastMaster = b->section;
          for (CBand* h : pendingHeaders) {
            h->section = lastMaster;
            if (h->src->kind == BandKind::GroupHeader) lastMaster->groupHeaders.push_back(h);
            else lastMaster->columnHeaders.push_back(h);
          }
          pendingHeaders.clear();
          break;
        case BandKind::ColumnHeader:
        case BandKind::GroupHeader:
          if (!tb.data.empty()) {
            b->section = masterByName(tb.data, tb.sourceLine);
            if (tb.kind == BandKind::GroupHeader) b->section->groupHeaders.push_back(b);
            else b->section->columnHeaders.push_back(b);
          } else {
            pendingHeaders.push_back(b);
          }
          break;
        case BandKind::DetailData: {
          b->section = tb.master.empty() ? (lastMaster ? lastMaster : sections_.front().get())
                                         : masterByName(tb.master, tb.sourceLine);
          b->section->details.push_back(b);
          b->binding = BindingFor(tb.dataset);
          if (!bindings_[b->binding].ds)
            Fail(tb.sourceLine, "набор данных " + tb.dataset + " не подключен к отчету " + impl_.componentName);
          break;
        }
        default: break;
      }
    }
    for (CBand* h : pendingHeaders) {  // headers after the last master band
      h->section = sections_.back().get();
      if (h->src->kind == BandKind::GroupHeader) h->section->groupHeaders.push_back(h);
      else h->section->columnHeaders.push_back(h);
    }
    for (auto& s : sections_) {
      for (std::size_t i = 0; i < s->groupHeaders.size(); ++i) s->groupHeaders[i]->level = static_cast<int>(i);
      s->groupFooters.assign(s->groupHeaders.size(), nullptr);
    }
    // Group footers: by name, else the innermost open group of the nearest master above.
    lastMaster = nullptr;
    for (auto& bp : bands_) {
      CBand* b = bp.get();
      if (b->src->kind == BandKind::MasterData) lastMaster = b->section;
      if (b->src->kind != BandKind::GroupFooter) continue;
      CBand* header = nullptr;
      if (!b->src->group.empty()) {
        for (auto& h : bands_)
          if (h->src->kind == BandKind::GroupHeader && tx::EqualsNoCase(h->src->name, b->src->group)) header = h.get();
      } else {
        Section* s = lastMaster ? lastMaster : sections_.front().get();
        for (int i = static_cast<int>(s->groupHeaders.size()) - 1; i >= 0; --i)
          if (!s->groupFooters[i]) {
            header = s->groupHeaders[i];
            break;
          }
      }
      if (!header || !header->section) Fail(b->src->sourceLine, "у подвала группы нет заголовка группы");
      if (header->section->groupFooters[header->level]) Fail(b->src->sourceLine, "у группы два подвала");
      b->section = header->section;
      b->level = header->level;
      header->section->groupFooters[header->level] = b;
    }
    // Expressions.
    for (auto& bp : bands_) {
      CBand* b = bp.get();
      const TemplateBand& tb = *b->src;
      b->condition = CompileExpr(tb.condition, b);
      b->key = CompileExpr(tb.key, b);
      b->filter = CompileExpr(tb.filter, b);
      for (const TemplateObject& o : tb.objects) {
        CObject co;
        co.src = &o;
        if (o.kind == TemplateObject::Kind::Text) {
          co.lineH = LineHeightMm(o.font);
          co.ascent = AscentMm(o.font);
          try {
            co.segs = ParseMemo(o.text);
            co.fixed = true;
            for (Segment& s : co.segs)
              if (s.expr) Prepare(*s.expr, b, o.sourceLine, o.stretch), co.fixed = false;
          } catch (const Error& e) {
            Fail(o.sourceLine, e.what());
          }
        }
        b->objs.push_back(std::move(co));
      }
      switch (tb.kind) {
        case BandKind::ReportTitle: titles_.push_back(b); break;
        case BandKind::PageHeader: pageHeaders_.push_back(b); break;
        case BandKind::PageFooter: pageFooters_.push_back(b); break;
        case BandKind::ReportSummary: summaries_.push_back(b); break;
        default: break;
      }
    }
  }

  // --- one pass ---------------------------------------------------------------------------

  // A new form with no page yet.
  void BeginPass() {
    out_ = PreparedReport();
    out_.templateName = tpl_.name;
    out_.title = tpl_.title;
    pageIndex_ = -1;
    ResetFlow();
  }

  // Nothing counted, totalled or frozen: the start of a pass or of a chunk of one.
  void ResetFlow() {
    line_ = 0;
    active_ = nullptr;
    for (Agg& a : aggs_) a.Reset();
    for (auto& b : bands_) b->rows = 0, b->printed = 0;
    for (Binding& b : bindings_) b.frozen = false;
  }

  PreparedReport Pass() {
    if (noteRestarts_) restarts_.clear(), restartCounts_.clear(), restartAggs_.clear();
    BeginPass();
    StartPage();
    for (CBand* b : titles_) PlaceBody(b);
    for (auto& s : sections_) RunSection(*s);
    for (CBand* b : summaries_) PlaceBody(b);
    EndPage();
    return std::move(out_);
  }

  // --- the split pass ---------------------------------------------------------------------

  // What the plan judges of this template (split.h).
  FormShape Shape() const {
    FormShape f;
    f.allowed = impl_.parallel;
    f.threads = PrintThreads();
    f.sections = sections_.size();
    f.dataSets = 0;
    for (std::size_t i = 0; i < bindings_.size(); ++i)
      if (!IsDetailOnly(static_cast<int>(i))) ++f.dataSets;
    f.pagesInFlow = pagesInFlow_;
    return f;
  }

  // Whether binding `slot` is only walked by DetailData bands of the one section, and read
  // nowhere else.
  bool IsDetailOnly(int slot) const {
    if (sections_.size() != 1 || bindings_[static_cast<std::size_t>(slot)].readOutside) return false;
    const Section& s = *sections_.front();
    if (s.master->binding == slot) return false;
    for (const CBand* d : s.details)
      if (d->binding == slot) return true;
    return false;
  }

  // The names the template asks the program for.
  std::set<std::string> AskedNames() {
    std::set<std::string> names;
    auto add = [&](Node* root) {
      if (root)
        VisitNodes(*root, [&](Node& n) {
          if (n.op == Op::Name) names.insert(n.name);
        });
    };
    for (auto& b : bands_) {
      add(b->condition.get());
      add(b->key.get());
      add(b->filter.get());
      for (CObject& co : b->objs)
        for (Segment& seg : co.segs) add(seg.expr.get());
    }
    return names;
  }

  // The rows of the master data set and the program's answers, taken for the threads; the
  // plan of impl_.split says whether they will do.
  void TakeShared(FormShape& shape, Shared& shared) {
    SplitPlan& plan = impl_.split;
    Binding& master = bindings_[sections_.front()->master->binding];
    // Whatever goes wrong here is left to the pass made on this thread, which meets it
    // where the form does.
    std::string refused;
    try {
      shared.rows = master.ds->Snapshot(refused);
    } catch (const std::exception& e) {
      shared.rows = nullptr, refused = e.what();
    }
    shape.rowsRefused = shared.rows ? std::string() : refused.empty() ? std::string("строк нет") : refused;
    shape.rowsDiffer = shared.rows && shared.rows->Size() != walked_;
    for (std::size_t i = 0; shared.rows && i < bindings_.size(); ++i) {
      if (!IsDetailOnly(static_cast<int>(i))) continue;
      std::shared_ptr<const RowSnapshot> rows;
      refused.clear();
      try {
        rows = bindings_[i].ds->Snapshot(refused);
      } catch (const std::exception& e) {
        rows = nullptr, refused = e.what();
      }
      if (!rows) {
        shape.rowsRefused = bindings_[i].name + ": " + (refused.empty() ? std::string("строк нет") : refused);
        break;
      }
      shared.details[tx::Upper(bindings_[i].name)] = std::move(rows);
    }
    if (!(plan = PlanSplit(shape)).Split()) return;
    // Asked here of every name, also of one whose band never prints.
    shape.nameRefused = std::string();
    for (const std::string& name : AskedNames()) {
      try {
        Value v;
        if (impl_.valueHandler && impl_.valueHandler(name, v)) {
          shared.names[name] = v;
        } else if (auto it = impl_.variables.find(name); it != impl_.variables.end()) {
          shared.names[name] = it->second;
        } else {
          shared.names[name] = std::nullopt;
        }
      } catch (...) {
        shape.nameRefused = name;
        break;
      }
    }
    if (!(plan = PlanSplit(shape)).Split()) return;
    shared.master = master.name;
    shared.counts = &restartCounts_;
    shared.aggs = &restartAggs_;
    shared.today = today_;
    shared.time = time_;
    shared.totalPages = totalPages_;
    shared.trustCloses = trustCloses_;
    shared.closesKnown = sections_.front()->closesKnown;
    shared.closes = sections_.front()->closes;
  }

  // The pass that writes, made by threads chunk by chunk; none when it is better made here,
  // with impl_.split saying why.
  std::optional<PreparedReport> SplitPass(FormShape shape) {
    SplitPlan& plan = impl_.split;
    std::vector<const Restart*> starts;
    for (const Restart& r : restarts_)
      if (r.row > 0 && (starts.empty() || r.row > starts.back()->row)) starts.push_back(&r);
    shape.restarts = starts.size();
    if (!(plan = PlanSplit(shape)).Split()) return std::nullopt;
    Shared shared;
    TakeShared(shape, shared);
    if (!plan.Split()) return std::nullopt;

    // Chunks are cut as threads take them (split.h: NextPartRestarts).
    std::size_t nextStart = 0;  // the restart the next chunk begins at (0: the pass's beginning)
    std::size_t madeBytes = 0, madeStarts = 0;
    auto cut = [&](Chunk& c, std::size_t restarts) {
      c.start = nextStart == 0 ? nullptr : starts[nextStart - 1];
      c.begin = c.start ? c.start->row : 0;
      const std::size_t last = nextStart + restarts - 1;
      c.next = last < starts.size() ? starts[last] : nullptr;
      c.end = c.next ? c.next->row : walked_;
      c.restarts = restarts;
      nextStart = c.next ? last + 1 : starts.size() + 1;
    };
    Chunk first;
    cut(first, kFirstRestarts);
    PreparedReport made;
    std::vector<std::string> warned;
    std::size_t parts = 1;
    InOrder<Chunk>::Steps steps;
    steps.worker = [&]() -> InOrder<Chunk>::Maker {
      auto run = std::make_shared<EngineRun>(impl_, shared);
      return [run](Chunk& c) { return run->MakeChunk(c); };
    };
    steps.cut = [&](Chunk& c) {
      if (nextStart > starts.size()) return false;
      cut(c, NextPartRestarts(madeBytes, madeStarts));
      c.text.reserve(PartRoom(madeBytes, madeStarts, c.restarts));
      return true;
    };
    steps.made = [&](const Chunk& c) {
      madeBytes += c.text.size();
      madeStarts += c.restarts;
    };
    // The first chunk reads what the program's data set shows before its walk (a title
    // prints the row the data set is on): it is made here, over the data set itself.
    steps.here = [&] {
      if (!RunFirstChunk(first)) return false;
      made = std::move(out_);
      return true;
    };
    steps.take = [&](Chunk& c) {
      if (c.declined) {
        plan.OneThread(c.why, std::move(c.detail));
        return false;
      }
      if (c.next && c.lastPage != c.next->page - 1) {
        plan.OneThread(SplitWhy::FlowDiffers, RowsOf(c));
        return false;
      }
      std::size_t at = 0;
      for (std::size_t size : c.sizes) {
        made.AddPageText(std::string_view(c.text).substr(at, size));
        at += size;
      }
      for (std::string& w : c.warnings) warned.push_back(std::move(w));
      pageIndex_ = c.lastPage;
      std::string().swap(c.text);
      ++parts;
      return true;
    };
    const std::size_t workers = plan.threads - 1;
    const auto end = InOrder<Chunk>::Run(workers, workers + 1, steps);
    if (end == InOrder<Chunk>::End::NoWorker) plan.OneThread(SplitWhy::NoThread);
    if (end != InOrder<Chunk>::End::Done) return std::nullopt;
    for (const std::string& w : warned) Warn(w);
    plan.parts = parts;
    return made;
  }

  static std::string RowsOf(const Chunk& c) {
    return "строки с " + std::to_string(c.begin + 1) + " по " + std::to_string(c.end);
  }

  // The first chunk of the split pass, by this run over the bound data set, into out_;
  // false, with impl_.split saying why, when the flow is not the count's.
  bool RunFirstChunk(const Chunk& c) {
    struct Back {
      EngineRun& run;
      ~Back() { run.rowEnd_ = kNoRow, run.next_ = nullptr; }
    } back{*this};
    rowEnd_ = c.end;
    next_ = c.next;
    BeginPass();
    try {
      StartPage();
      for (CBand* b : titles_) PlaceBody(b);
      RunSection(*sections_.front());
    } catch (const FlowChanged&) {
      impl_.split.OneThread(SplitWhy::FlowDiffers, RowsOf(c));
      return false;
    }
    if (pageIndex_ == c.next->page - 1) return true;
    impl_.split.OneThread(SplitWhy::FlowDiffers, RowsOf(c));
    return false;
  }

  // A thread's run, set up as the program's thread set itself up for the pass.
  void CompileChunks() {
    cursor_ = shared_->rows->Cursor(0, 0);
    Compile();
    warnings_.clear();
    today_ = shared_->today;
    time_ = shared_->time;
    totalPages_ = shared_->totalPages;
    trustCloses_ = shared_->trustCloses;
    Section& s = *sections_.front();
    s.closes = shared_->closes;
    s.closesKnown = shared_->closesKnown;
  }

  // Lays a chunk out on a worker; false when it gives the pass back to the program's thread
  // (the chunk says why). Any other failure is the chunk's, thrown where one thread meets it.
  bool MakeChunk(Chunk& c) {
    try {
      RunChunk(c);
      return true;
    } catch (const Declined& d) {
      c.why = SplitWhy::Declined, c.detail = d.what;
    } catch (const FlowChanged&) {
      c.why = SplitWhy::FlowDiffers, c.detail = RowsOf(c);
    }
    c.declined = true;
    return false;
  }

  void RunChunk(Chunk& c) {
    warnings_.clear();
    sink_ = &c;
    start_ = c.start;
    next_ = c.next;
    rowBegin_ = c.begin;
    rowEnd_ = c.next ? c.end : kNoRow;
    Section& s = *sections_.front();
    cursor_ = shared_->rows->Cursor(c.begin, c.next ? c.end + 1 : shared_->rows->Size());
    bindings_[s.master->binding].ds = cursor_.get();
    ResetFlow();
    RunSection(s);
    if (!c.next) {
      for (CBand* b : summaries_) PlaceBody(b);
      EndPage();
    }
    c.lastPage = pageIndex_;
    c.warnings = std::move(warnings_);
    warnings_.clear();
    sink_ = nullptr;
  }

  bool Printable(CBand* b) {
    if (!b->condition) return true;
    try {
      return report::Evaluate(*b->condition, *this).ToBool();
    } catch (const Error& e) {
      Fail(b->src->sourceLine, e.what());
    }
  }

  void RunSection(Section& s) {
    Binding& bind = bindings_[s.master->binding];
    DataSet& ds = *bind.ds;
    bind.frozen = false;
    openGroups_ = 0;
    if (start_) {
      // Taken up at a restart: where the count stood there, on the new page it starts.
      const long* counts = CountsOf(*start_);
      for (std::size_t i = 0; i < bands_.size(); ++i) bands_[i]->rows = counts[2 * i], bands_[i]->printed = counts[2 * i + 1];
      const Agg::State* totals = AggsOf(*start_);
      for (std::size_t i = 0; i < aggs_.size(); ++i) aggs_[i].Set(totals[i]);
      pageIndex_ = start_->page - 1;
      line_ = start_->line;
      active_ = &s;
      ds.First();  // the new page's header reads the row that starts it
      StartPage();
    } else {
      // The column header does not stay alone at the bottom of a page.
      double need = s.master->src->height;
      for (CBand* h : s.columnHeaders) need += h->src->height;
      if (!s.columnHeaders.empty() && pageHasBody_ && curY_ + need > bodyBottom_ + kEps) NewPage();
      for (CBand* h : s.columnHeaders) PlaceBody(h);
    }
    active_ = &s;
    std::vector<Value> keys(s.groupHeaders.size()), now(keys.size());
    bool first = true;
    // The count notes which rows close a group; the passes that write keep only those.
    const bool note = counting_;
    const bool skip = !counting_ && trustCloses_ && s.closesKnown;
    if (note) s.closes.clear(), s.closesKnown = false;
    bool keptLast = true;  // the row before is in `snap`
    std::size_t row = rowBegin_;
    for (ds.First(); !ds.Eof() && row < rowEnd_; ++row) {
      walkRow_ = row;
      for (std::size_t i = 0; i < keys.size(); ++i) now[i] = EvalKey(s.groupHeaders[i]);
      std::size_t changed = 0;
      if (!first) {
        changed = keys.size();
        for (std::size_t i = 0; i < keys.size(); ++i)
          if (!(now[i] == keys[i])) {
            changed = i;
            break;
          }
        if (note) s.closes.push_back(changed < keys.size() ? 1 : 0);
        if (changed < keys.size()) {
          if (!keptLast) throw FlowChanged{};
          bind.frozen = true;
          CloseGroups(s, changed);
          bind.frozen = false;
        }
      }
      keys.swap(now);
      for (std::size_t i = changed; i < keys.size() && (first || changed < keys.size()); ++i) OpenGroup(s, i);
      if (noteRestarts_ && keys.empty()) ArmRowStart(s);
      PlaceData(s.master);
      rowStart_.armed = false;
      for (CBand* d : s.details) RunDetail(*d);
      keptLast = !skip || row >= s.closes.size() || s.closes[row];
      if (keptLast)
        for (int idx : counting_ ? bind.keptFlow : bind.kept) bind.snap[idx] = ds.FieldValue(idx);
      ds.Next();
      first = false;
    }
    if (next_) {
      if (keys.empty()) HandOnAtRow(s);
      else HandOn(s, keys, keptLast);
      return;
    }
    walked_ = row;
    if (note) {
      if (!first) s.closes.push_back(1);
      s.closesKnown = true;
    }
    if (!keptLast) throw FlowChanged{};
    bind.frozen = true;  // footers and the summary see the last row
    if (!first) CloseGroups(s, 0);
    active_ = nullptr;
  }

  Value EvalKey(CBand* h) {
    try {
      return report::Evaluate(*h->key, *this);
    } catch (const Error& e) {
      Fail(h->src->sourceLine, e.what());
    }
  }

  void OpenGroup(Section& s, std::size_t level) {
    for (Agg& a : aggs_)
      if (a.scope == Agg::Scope::Group && a.section == &s && a.level >= static_cast<int>(level)) a.Reset();
    CBand* h = s.groupHeaders[level];
    openGroups_ = static_cast<int>(level);
    if (Printable(h)) {
      bool newPage = false;
      if (h->src->newPage && h->printed > 0 && pageHasBody_) {
        newPage = true;
      } else if (pageHasBody_ && curY_ + h->src->height + s.master->src->height > bodyBottom_ + kEps) {
        newPage = true;  // a group header stays with the group's first row
      }
      if (newPage) {
        if (noteRestarts_ && level == 0) NoteRestart();
        NewPage();
      }
      PlaceBody(h);
    }
    openGroups_ = static_cast<int>(level) + 1;
  }

  const long* CountsOf(const Restart& r) const { return (shared_ ? *shared_->counts : restartCounts_).data() + r.counts; }
  const Agg::State* AggsOf(const Restart& r) const { return (shared_ ? *shared_->aggs : restartAggs_).data() + r.aggs; }

  // Notes the row being walked as a restart: the count's state as it stands now, or, for a
  // row of a form without groups whose master band opens the page, as it stood before the
  // row (rowStart_).
  void NoteRestart() {
    Restart r;
    r.row = walkRow_;
    r.page = pageIndex_ + 1;
    r.line = rowStart_.armed ? rowStart_.line : line_;
    r.counts = restartCounts_.size();
    for (auto& b : bands_) {
      restartCounts_.push_back(rowStart_.armed && b.get() == rowStart_.master ? rowStart_.masterRows : b->rows);
      restartCounts_.push_back(b->printed);
    }
    r.aggs = restartAggs_.size();
    if (rowStart_.armed) {
      restartAggs_.insert(restartAggs_.end(), rowStart_.aggs.begin(), rowStart_.aggs.end());
    } else {
      for (const Agg& a : aggs_) restartAggs_.push_back(a.Get());
    }
    restarts_.push_back(std::move(r));
  }

  // The count of a form without groups, before a row of its master band: what a restart
  // there starts from, should the row open a page. Until the band is placed, only the
  // line, the band's own count and the totals change.
  void ArmRowStart(Section& s) {
    rowStart_.armed = true;
    rowStart_.master = s.master;
    rowStart_.line = line_;
    rowStart_.masterRows = s.master->rows;
    rowStart_.aggs.resize(aggs_.size());
    for (std::size_t i = 0; i < aggs_.size(); ++i) rowStart_.aggs[i] = aggs_[i].Get();
  }

  // The end of a chunk of a form without groups: the row at `next_` opens the page, as in
  // the whole pass, whose state there (before the row) must be the count's; the page is
  // ended as that row ends it (the row then counted in LINE) and the thread that takes the
  // pass up goes on from the new page.
  void HandOnAtRow(Section& s) {
    bool same = pageHasBody_ && pageIndex_ == next_->page - 1 && line_ == next_->line;
    const long* counts = CountsOf(*next_);
    for (std::size_t i = 0; same && i < bands_.size(); ++i)
      same = bands_[i]->rows == counts[2 * i] && bands_[i]->printed == counts[2 * i + 1];
    const Agg::State* totals = AggsOf(*next_);
    for (std::size_t i = 0; same && i < aggs_.size(); ++i)
      same = aggs_[i].scope != Agg::Scope::Report || aggs_[i].Get() == totals[i];
    if (!same) throw FlowChanged{};
    line_ = s.master->rows + 1;
    if (!Printable(s.master)) throw FlowChanged{};
    EndPage();
    active_ = nullptr;
  }

  // The end of a chunk: the row at `next_` closes the groups and the page, as the whole pass
  // does there, and the thread that takes the pass up goes on from the new page. A flow
  // other than the count's is given back.
  void HandOn(Section& s, std::vector<Value>& keys, bool keptLast) {
    Binding& bind = bindings_[s.master->binding];
    if (!keptLast) throw FlowChanged{};
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = EvalKey(s.groupHeaders[i]);
    bind.frozen = true;
    CloseGroups(s, 0);
    bind.frozen = false;
    bool same = pageHasBody_ && pageIndex_ == next_->page - 1 && line_ == next_->line;
    const long* counts = CountsOf(*next_);
    for (std::size_t i = 0; same && i < bands_.size(); ++i)
      same = bands_[i]->rows == counts[2 * i] && bands_[i]->printed == counts[2 * i + 1];
    if (!same) throw FlowChanged{};
    for (Agg& a : aggs_)
      if (a.scope == Agg::Scope::Group && a.section == &s) a.Reset();
    openGroups_ = 0;
    if (!Printable(s.groupHeaders[0])) throw FlowChanged{};
    EndPage();
    active_ = nullptr;
  }

  void CloseGroups(Section& s, std::size_t downTo) {
    for (std::size_t i = s.groupHeaders.size(); i-- > downTo;) {
      openGroups_ = static_cast<int>(i);
      if (CBand* f = s.groupFooters[i]; f && Printable(f)) PlaceBody(f);
    }
  }

  void Accumulate(CBand* b, bool page) {
    for (Agg& a : aggs_) {
      if (a.target != b || (a.scope == Agg::Scope::Page) != page) continue;
      if (!a.arg) {
        a.Add(0);
        continue;
      }
      try {
        a.Add(report::Evaluate(*a.arg, *this).ToNumber());
      } catch (const Error& e) {
        Fail(b->src->sourceLine, e.what());
      }
    }
  }

  void PlaceData(CBand* b) {
    // A condition sees the number the row gets if it is printed; skipped rows take none.
    line_ = b->rows + 1;
    if (!Printable(b)) return;
    b->rows = line_;
    Accumulate(b, false);
    if (b->src->newPage && b->printed > 0 && pageHasBody_) NewPage();
    auto inst = pool_.Take();
    Render(b, *inst);
    Place(*inst, b, true);
    Accumulate(b, true);
  }

  void RunDetail(CBand& d) {
    Binding& bind = bindings_[d.binding];
    DataSet& ds = *bind.ds;
    long masterLine = line_;
    d.rows = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
      if (d.filter) {
        bool pass = false;
        try {
          pass = report::Evaluate(*d.filter, *this).ToBool();
        } catch (const Error& e) {
          Fail(d.src->sourceLine, e.what());
        }
        if (!pass) continue;
      }
      PlaceData(&d);
    }
    line_ = masterLine;
  }

  // --- layout -----------------------------------------------------------------------------

  void Render(CBand* b, Instance& inst) {
    inst.count = 0;
    const double designed = b->src->height;
    inst.height = designed;
    for (CObject& co : b->objs) {
      const TemplateObject& o = *co.src;
      co.h = o.h;
      if (o.kind != TemplateObject::Kind::Text) continue;
      if (counting_ && !o.stretch) continue;  // only a stretching text moves the flow
      if (!co.laid) Lay(co);
      if (o.stretch) {
        double need = static_cast<double>(co.lines.size()) * co.lineH + 2 * kPadY;
        co.h = std::max(o.h, need);
        inst.height = std::max(inst.height, o.y + co.h);
      }
    }
    if (counting_) return;
    for (CObject& co : b->objs) {
      const TemplateObject& o = *co.src;
      // Objects that reach the band's bottom follow it when it grows, so the cells of a
      // table row keep one height.
      if (inst.height > designed + kEps && std::fabs(o.y + o.h - designed) < 0.01) co.h = inst.height - o.y;
      if (o.kind != TemplateObject::Kind::Line && co.text.empty() && !o.frame.Any()) continue;
      Placed& it = inst.Add();
      it.obj = &co;
      if (o.kind == TemplateObject::Kind::Line) {
        it.h = o.h == 0 ? 0 : co.h;
        continue;
      }
      it.h = co.h;
      if (co.number && !co.text.empty() && std::isfinite(*co.number)) {
        it.number = co.number;
        it.date = co.date;
        it.sheetFormat = co.sheetFormat;
      } else {
        it.number.reset();
      }
      const double lh = co.lineH;
      const double textH = static_cast<double>(co.lines.size()) * lh;
      double top = 0;
      if (o.valign == VAlign::Center) top = (co.h - textH) / 2;
      else if (o.valign == VAlign::Bottom) top = co.h - kPadY - textH;
      else top = kPadY;
      top = std::max(top, 0.0);
      const double asc = co.ascent;
      std::size_t n = 0;
      it.lineIndex.clear();
      for (std::size_t i = 0; i < co.lines.size(); ++i) {
        if (co.lines[i].empty()) continue;
        if (n == it.lines.size()) it.lines.emplace_back();
        TextLine& line = it.lines[n++];
        line.x = co.fixed ? co.lineX[i] : LineX(o, co.lines[i]);
        line.baseline = o.y + top + static_cast<double>(i) * lh + asc;
        if (co.fixed) it.lineIndex.push_back(i);
        else line.text.swap(co.lines[i]);
      }
      it.lines.resize(n);
      if (!co.fixed) it.text.swap(co.text);
    }
  }

  // Where a line of a text starts in its box, as the alignment puts it.
  static double LineX(const TemplateObject& o, const std::string& line) {
    double x = o.x + kPadX;
    if (o.align != HAlign::Left) {
      const double inner = o.w - 2 * kPadX;
      double w = TextWidthMm(o.font, line);
      x += o.align == HAlign::Center ? (inner - w) / 2 : inner - w;
    }
    return x;
  }

  // The text of an object for this row and its lines; a fixed text once for the whole run.
  void Lay(CObject& co) {
    const TemplateObject& o = *co.src;
    co.number.reset();
    co.text.clear();
    try {
      for (Segment& s : co.segs) {
        if (!s.expr) {
          co.text += s.text;
          continue;
        }
        if (co.segs.size() == 1) {
          LayAlone(co, *s.expr);
          continue;
        }
        Value v = report::Evaluate(*s.expr, *this);
        // A text without a format prints as it is (what FormatValue gives), without a copy.
        if (v.IsText() && o.format.empty()) AppendValueText(co.text, v.Text());
        else AppendValueText(co.text, FormatValue(v, o.format, o.hideZero));
      }
    } catch (const Error& e) {
      Fail(o.sourceLine, e.what());
    }
    if (!o.wrap && co.text.find('\n') == std::string::npos && (co.text.empty() || co.text.back() != '\r')) {
      // One line, the text itself: the common case needs no breaking.
      co.lines.resize(1);
      co.lines[0] = co.text;
    } else {
      co.lines = BreakLines(o.font, co.text, std::max(0.0, o.w - 2 * kPadX), o.wrap);
    }
    if (!co.fixed) return;
    co.laid = true;
    co.lineX.clear();
    for (const std::string& line : co.lines) co.lineX.push_back(line.empty() ? 0 : LineX(o, line));
  }

  // A text that is one expression alone: its text, and what a spreadsheet cell holds for it
  // (SheetValue). FORMAT(value, 'format') there is read through: a total formatted with
  // "%.2f" is still that number, a date formatted "dd.mm.yyyy" still that date.
  void LayAlone(CObject& co, Node& e) {
    const TemplateObject& o = *co.src;
    const bool formatCall = o.format.empty() && e.op == Op::Builtin && e.args.size() == 2 &&
                            e.name == "FORMAT";  // a function of the engine is named upper case
    Value v, inner;
    std::string innerFormat;
    if (formatCall) {
      inner = report::Evaluate(*e.args[0], *this);
      innerFormat = report::Evaluate(*e.args[1], *this).ToText();
      v = Value(FormatValue(inner, innerFormat));
    } else {
      v = report::Evaluate(e, *this);
    }
    if (v.IsText() && o.format.empty()) AppendValueText(co.text, v.Text());
    else AppendValueText(co.text, FormatValue(v, o.format, o.hideZero));
    co.date = false;
    SheetCell cell = SheetValue(formatCall ? inner : v, formatCall ? innerFormat : o.format, co.text);
    if (cell.kind == SheetCell::Kind::Text) return;
    co.number = cell.value;
    co.date = cell.kind == SheetCell::Kind::Date;
    co.sheetFormat = std::move(cell.format);
  }

  // Positions kept to a micrometre: nothing visible, and the saved file stays short.
  static double Um(double v) { return std::round(v * 1000) / 1000; }

  // The words of an object's statements that do not change from row to row (AppendItemText
  // writes the same statements from a whole item).
  void Word(CObject& co, BandKind band) {
    using namespace pagetext;
    const TemplateObject& o = *co.src;
    const double x0 = tpl_.page.left;
    co.worded = true;
    co.head = o.kind == TemplateObject::Kind::Line ? "line" : "text";
    PutNumber(co.head, Um(o.x + x0));
    co.band.clear();
    co.band += ' ';
    co.band += BandKindName(band);
    co.band += ' ';
    if (o.kind == TemplateObject::Kind::Line) return;
    std::string& t = co.style;
    t.clear();
    PutString(t, o.font.family);
    PutNumber(t, o.font.size);
    t += ' ';
    PutStyle(t, o.font);
    t += ' ';
    PutFrame(t, o.frame);
    PutNumber(t, o.frame.width);
    co.format.clear();
    PutString(co.format, o.format);
    co.leftLine.clear();
    if (o.align == HAlign::Left) {
      const double x = o.x + kPadX;  // as LineX places it
      co.leftLine = "tl";
      PutNumber(co.leftLine, Um(x + x0));
    }
    if (!co.fixed) return;
    co.quoted.clear();
    PutString(co.quoted, co.text);
    std::size_t nonEmpty = 0;
    for (const std::string& line : co.lines) nonEmpty += line.empty() ? 0 : 1;
    co.quotedLines.assign(co.lines.size(), std::string());
    for (std::size_t i = 0; i < co.lines.size(); ++i)
      if (!co.lines[i].empty() && (nonEmpty != 1 || co.lines[i] != co.text)) PutString(co.quotedLines[i], co.lines[i]);
  }

  // " <w> <h> <band> " of an object for box height h ("line": " <w> <h> <width> <band> ").
  const std::string& Mid(CObject& co, double h) {
    if (h == co.midH) return co.mid;
    using namespace pagetext;
    const TemplateObject& o = *co.src;
    co.midH = h;
    co.mid.clear();
    PutNumber(co.mid, Um(o.w));
    PutNumber(co.mid, Um(h));
    if (o.kind == TemplateObject::Kind::Line) PutNumber(co.mid, o.lineWidth);
    co.mid += co.band;
    return co.mid;
  }

  // Writes the items of an instance at height `y` to the page being made.
  void Emit(Instance& inst, BandKind band, double y) {
    if (counting_) return;
    std::string& out = pageText_;
    for (std::size_t i = 0; i < inst.count; ++i) {
      Placed& it = inst.items[i];
      CObject& co = *it.obj;
      const TemplateObject& o = *co.src;
      if (!co.worded) Word(co, band);
      // A fixed text or a line writes the same statements wherever it comes at the same
      // height, box height and row: kept from the last time.
      const bool same = co.fixed || o.kind == TemplateObject::Kind::Line;
      if (same && y == co.lastY && it.h == co.lastH && row_ == co.lastRow) {
        out += co.last;
        continue;
      }
      const std::size_t start = out.size();
      EmitItem(out, it, co, y);
      if (same) {
        co.last.assign(out, start);
        co.lastY = y, co.lastH = it.h, co.lastRow = row_;
      }
    }
    ++row_;
  }

  // The statements of one item of a band instance at height `y`.
  void EmitItem(std::string& out, const Placed& it, CObject& co, double y) {
    using namespace pagetext;
    const TemplateObject& o = *co.src;
    const double x0 = tpl_.page.left;
    {
      out += co.head;
      PutNumber(out, Um(o.y + y));
      // " <w> <h>" and the band: kept for the object's usual height.
      const double h = Um(it.h);
      out += h == co.midH ? co.mid : Mid(co, h);
      PutInt(out, row_);
      if (o.kind == TemplateObject::Kind::Line) {
        out += '\n';
        return;
      }
      out += co.style;
      if (co.fixed) out += co.quoted;
      else PutString(out, it.text);
      out += '\n';
      PutAlign(out, o.align, o.valign);
      if (it.number) {
        out += it.date ? std::string_view("date") : std::string_view("num");
        PutNumber(out, *it.number);
        if (it.sheetFormat == o.format) out += co.format;
        else PutString(out, it.sheetFormat);
        out += '\n';
      }
      for (std::size_t k = 0; k < it.lines.size(); ++k) {
        const TextLine& l = it.lines[k];
        if (!co.leftLine.empty()) {
          out += co.leftLine;
        } else {
          out.append("tl", 2);
          PutNumber(out, Um(l.x + x0));
        }
        PutNumber(out, Um(l.baseline + y));
        if (co.fixed) out += co.quotedLines[it.lineIndex[k]];
        else if (it.lines.size() != 1 || l.text != it.text) PutString(out, l.text);
        out += '\n';
      }
    }
  }

  void Place(Instance& inst, CBand* b, bool body) {
    if (body && pageHasBody_ && curY_ + inst.height > bodyBottom_ + kEps) {
      NewPage();
      // Page numbers and page totals of the new page may be printed by this band.
      if (BandUsesPage(b)) Render(b, inst);
    }
    Emit(inst, b->src->kind, curY_);
    curY_ += inst.height;
    ++b->printed;
    if (body) pageHasBody_ = true;
  }

  static bool BandUsesPage(CBand* b) {
    for (CObject& co : b->objs)
      for (Segment& s : co.segs)
        if (s.expr) {
          bool uses = false;
          VisitNodes(*s.expr, [&](Node& n) {
            if (n.op == Op::Name && (tx::EqualsNoCase(n.name, "PAGE") || tx::EqualsNoCase(n.name, "PAGES"))) uses = true;
          });
          if (uses) return true;
        }
    return false;
  }

  // A band of the body: title, headers, data, footers, summary.
  void PlaceBody(CBand* b) {
    if (!Printable(b)) return;
    auto inst = pool_.Take();
    Render(b, *inst);
    Place(*inst, b, true);
  }

  void StartPage() {
    ++pageIndex_;
    pageText_.clear();
    if (!counting_) AppendPageHead(pageText_, tpl_.page.width, tpl_.page.height);
    row_ = 0;
    curY_ = tpl_.page.top;
    pageHasBody_ = false;
    for (Agg& a : aggs_)
      if (a.scope == Agg::Scope::Page) a.Reset();
    double footer = 0;
    for (CBand* f : pageFooters_)
      if (pageIndex_ > 0 || f->src->onFirstPage) footer += f->src->height;
    bodyBottom_ = tpl_.page.height - tpl_.page.bottom - footer;
    for (CBand* h : pageHeaders_) {
      if ((pageIndex_ == 0 && !h->src->onFirstPage) || !Printable(h)) continue;
      auto inst = pool_.Take();
      Render(h, *inst);
      Place(*inst, h, false);
    }
    if (active_) {
      for (CBand* c : active_->columnHeaders) {
        if (!Printable(c)) continue;
        auto inst = pool_.Take();
        Render(c, *inst);
        Place(*inst, c, false);
      }
      for (int i = 0; i < openGroups_; ++i) {
        CBand* g = active_->groupHeaders[static_cast<std::size_t>(i)];
        if (!g->src->repeat || !Printable(g)) continue;
        auto inst = pool_.Take();
        Render(g, *inst);
        Place(*inst, g, false);
      }
    }
  }

  void EndPage() {
    double y = tpl_.page.height - tpl_.page.bottom;
    for (CBand* f : pageFooters_)
      if (pageIndex_ > 0 || f->src->onFirstPage) y -= f->src->height;
    for (CBand* f : pageFooters_) {
      if ((pageIndex_ == 0 && !f->src->onFirstPage)) continue;
      double h = f->src->height;
      if (Printable(f)) {
        auto inst = pool_.Take();
        Render(f, *inst);
        Emit(*inst, f->src->kind, y);
      }
      y += h;
    }
    // The finished page goes to the form's file; only the page being made is in memory.
    if (counting_) return;
    if (sink_) {
      sink_->text += pageText_;
      sink_->sizes.push_back(pageText_.size());
    } else {
      out_.AddPageText(pageText_);
    }
  }

  void NewPage() {
    if (noteRestarts_ && rowStart_.armed) {
      NoteRestart();
      rowStart_.armed = false;
    }
    EndPage();
    StartPage();
  }

  Report::Impl& impl_;
  const Template& tpl_;
  std::vector<std::string>& warnings_;
  std::set<std::string> warned_;

  std::vector<std::unique_ptr<CBand>> bands_;
  std::vector<std::unique_ptr<Section>> sections_;
  std::vector<CBand*> titles_, pageHeaders_, pageFooters_, summaries_;
  std::deque<Binding> bindings_;  // stable references: ad-hoc expressions may add bindings
  std::vector<Agg> aggs_;
  std::vector<const Node*> calls_;
  std::unordered_map<std::string, NodePtr> adHoc_;
  bool usesPages_ = false;
  bool pagesInFlow_ = false;  // PAGES read where it may move the flow (conditions, keys ...)
  bool counting_ = false;  // a pass that only counts the pages: no texts, nothing written
  // The split pass: the count notes its restarts; a thread's run lays out the rows
  // [rowBegin_, rowEnd_) of its chunk from `start_` and hands on at `next_` into `sink_`.
  bool noteRestarts_ = false;
  std::vector<Restart> restarts_;
  std::vector<long> restartCounts_;  // by restart, band by band: rows, printed
  std::vector<Agg::State> restartAggs_;  // by restart, every total
  struct RowStart {
    bool armed = false;  // a master row of a form without groups is being placed
    const CBand* master = nullptr;
    long line = 0, masterRows = 0;
    std::vector<Agg::State> aggs;
  } rowStart_;
  std::vector<std::unique_ptr<DataSet>> detailCursors_;  // a thread's run: over shared_->details
  const CBand* totalOf_ = nullptr;  // Compile: the band whose rows the total being bound adds up
  std::size_t walkRow_ = 0, walked_ = 0;
  const Shared* shared_ = nullptr;
  std::vector<std::string> chunkWarnings_;  // a thread's run: its warnings_
  std::unique_ptr<DataSet> cursor_;
  Chunk* sink_ = nullptr;
  const Restart* start_ = nullptr;
  const Restart* next_ = nullptr;
  std::size_t rowBegin_ = 0, rowEnd_ = kNoRow;
  bool trustCloses_ = true;  // the rows closing groups are those the count noted

  PreparedReport out_;
  std::string pageText_;  // the page being made, as the form's file holds it
  InstancePool pool_;
  int pageIndex_ = -1;
  int totalPages_ = 0;
  int row_ = 0;
  long line_ = 0;
  double curY_ = 0, bodyBottom_ = 0;
  bool pageHasBody_ = false;
  Section* active_ = nullptr;
  int openGroups_ = 0;
  tx::Date today_;
  std::string time_;
};

PreparedReport Engine::Run(Report& r, std::vector<std::string>& warnings) {
  EngineRun run(*r.impl_, warnings);
  return run.Run();
}

}  // namespace report
