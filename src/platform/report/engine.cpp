// Preparation: walks the data bands over their data sets, evaluates the objects of every
// band instance, lays their texts out and cuts the flow into pages.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <deque>
#include <optional>
#include <set>
#include <unordered_map>

#include "platform/report/font_metrics.h"
#include "platform/report/report_internal.h"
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
  std::vector<Value> snap; // by field index
};

struct CObject {
  const TemplateObject* src = nullptr;
  std::vector<Segment> segs;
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
};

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

struct Instance {
  double height = 0;
  std::vector<PageItem> items;  // y relative to the band's top, x to the left margin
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

}  // namespace

class EngineRun : public ExprContext, public Evaluator {
 public:
  EngineRun(Report::Impl& impl, std::vector<std::string>& warnings) : impl_(impl), tpl_(*impl.tpl), warnings_(warnings) {}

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
    PreparedReport out = Pass();
    // A template that prints the number of pages is prepared again with the count known;
    // a third pass covers the rare case where the count itself changed the flow.
    for (int pass = 0; usesPages_ && pass < 2; ++pass) {
      int count = out.PageCount();
      if (pass > 0 && count == totalPages_) break;
      totalPages_ = count;
      guard.Rewind();
      out = PreparedReport{};  // the pages of a pass go before the next pass makes its own
      out = Pass();
    }
    return out;
  }

  // --- ExprContext -----------------------------------------------------------------------
  Value NameValue(const Node& n) override {
    Value v;
    if (impl_.valueHandler && impl_.valueHandler(n.name, v)) return v;
    auto it = impl_.variables.find(n.name);
    if (it != impl_.variables.end()) return it->second;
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
    auto it = impl_.dataSets.find(name);
    b.ds = it == impl_.dataSets.end() ? nullptr : it->second.get();
    bindings_.push_back(std::move(b));
    return static_cast<int>(bindings_.size() - 1);
  }

  void Bind(Node& n) {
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
    if (std::find(b.used.begin(), b.used.end(), n.fieldIndex) == b.used.end()) b.used.push_back(n.fieldIndex);
    if (b.snap.size() <= static_cast<std::size_t>(n.fieldIndex)) b.snap.resize(n.fieldIndex + 1);
  }

  CBand* FindData(const std::string& name, int line) {
    for (auto& b : bands_)
      if ((b->src->kind == BandKind::MasterData || b->src->kind == BandKind::DetailData) && tx::EqualsNoCase(b->src->name, name))
        return b.get();
    Fail(line, "нет бэнда данных " + name);
  }

  // Registers the fields, aggregates and PAGES of an expression of band `owner`.
  void Prepare(Node& root, CBand* owner, int line) {
    VisitNodes(root, [&](Node& n) {
      if (n.op == Op::Field) Bind(n);
      if (n.op == Op::Name && tx::EqualsNoCase(n.name, "PAGES")) usesPages_ = true;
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
          try {
            co.segs = ParseMemo(o.text);
            for (Segment& s : co.segs)
              if (s.expr) Prepare(*s.expr, b, o.sourceLine);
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

  PreparedReport Pass() {
    out_ = PreparedReport();
    out_.templateName = tpl_.name;
    out_.title = tpl_.title;
    pageIndex_ = -1;
    line_ = 0;
    active_ = nullptr;
    for (Agg& a : aggs_) a.Reset();
    for (auto& b : bands_) b->rows = 0, b->printed = 0;
    for (Binding& b : bindings_) b.frozen = false;

    StartPage();
    for (CBand* b : titles_) PlaceBody(b);
    for (auto& s : sections_) RunSection(*s);
    for (CBand* b : summaries_) PlaceBody(b);
    EndPage();
    return std::move(out_);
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
    // The column header does not stay alone at the bottom of a page.
    double need = s.master->src->height;
    for (CBand* h : s.columnHeaders) need += h->src->height;
    if (!s.columnHeaders.empty() && pageHasBody_ && curY_ + need > bodyBottom_ + kEps) NewPage();
    for (CBand* h : s.columnHeaders) PlaceBody(h);
    active_ = &s;
    std::vector<Value> keys(s.groupHeaders.size());
    bool first = true;
    for (ds.First(); !ds.Eof();) {
      std::vector<Value> now(keys.size());
      for (std::size_t i = 0; i < keys.size(); ++i) now[i] = EvalKey(s.groupHeaders[i]);
      std::size_t changed = 0;
      if (!first) {
        changed = keys.size();
        for (std::size_t i = 0; i < keys.size(); ++i)
          if (!(now[i] == keys[i])) {
            changed = i;
            break;
          }
        if (changed < keys.size()) {
          bind.frozen = true;
          CloseGroups(s, changed);
          bind.frozen = false;
        }
      }
      keys = now;
      for (std::size_t i = changed; i < keys.size() && (first || changed < keys.size()); ++i) OpenGroup(s, i);
      PlaceData(s.master);
      for (CBand* d : s.details) RunDetail(*d);
      for (int idx : bind.used) bind.snap[idx] = ds.FieldValue(idx);
      ds.Next();
      first = false;
    }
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
      if (h->src->newPage && h->printed > 0 && pageHasBody_) {
        NewPage();
      } else if (pageHasBody_ && curY_ + h->src->height + s.master->src->height > bodyBottom_ + kEps) {
        NewPage();  // a group header stays with the group's first row
      }
      PlaceBody(h);
    }
    openGroups_ = static_cast<int>(level) + 1;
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
    Instance inst = Render(b);
    Place(inst, b, true);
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

  Instance Render(CBand* b) {
    Instance inst;
    const double designed = b->src->height;
    inst.height = designed;
    struct Laid {
      const TemplateObject* o;
      std::string text;
      std::vector<std::string> lines;
      double h;
      std::optional<double> number;
    };
    std::vector<Laid> laid;
    laid.reserve(b->objs.size());
    for (CObject& co : b->objs) {
      const TemplateObject& o = *co.src;
      Laid l{&o, {}, {}, o.h, std::nullopt};
      if (o.kind == TemplateObject::Kind::Text) {
        try {
          for (Segment& s : co.segs) {
            if (!s.expr) {
              l.text += s.text;
              continue;
            }
            Value v = report::Evaluate(*s.expr, *this);
            l.text += FormatValue(v, o.format, o.hideZero);
            // A text that is one number alone goes to spreadsheets as that number.
            if (co.segs.size() == 1 && v.IsNumeric()) l.number = v.ToNumber();
          }
        } catch (const Error& e) {
          Fail(o.sourceLine, e.what());
        }
        l.lines = BreakLines(o.font, l.text, std::max(0.0, o.w - 2 * kPadX), o.wrap);
        if (o.stretch) {
          double need = static_cast<double>(l.lines.size()) * LineHeightMm(o.font) + 2 * kPadY;
          l.h = std::max(o.h, need);
          inst.height = std::max(inst.height, o.y + l.h);
        }
      }
      laid.push_back(std::move(l));
    }
    for (Laid& l : laid) {
      const TemplateObject& o = *l.o;
      // Objects that reach the band's bottom follow it when it grows, so the cells of a
      // table row keep one height.
      if (inst.height > designed + kEps && std::fabs(o.y + o.h - designed) < 0.01) l.h = inst.height - o.y;
      PageItem it;
      it.band = b->src->kind;
      it.x = o.x;
      it.y = o.y;
      it.w = o.w;
      if (o.kind == TemplateObject::Kind::Line) {
        it.kind = PageItem::Kind::Line;
        it.h = o.h == 0 ? 0 : l.h;
        it.lineWidth = o.lineWidth;
        inst.items.push_back(std::move(it));
        continue;
      }
      it.h = l.h;
      if (l.text.empty() && !o.frame.Any()) continue;
      it.font = o.font;
      it.frame = o.frame;
      it.align = o.align;
      it.valign = o.valign;
      if (l.number && !l.text.empty() && std::isfinite(*l.number)) {
        it.number = l.number;
        it.format = o.format;
      }
      const double lh = LineHeightMm(o.font);
      const double textH = static_cast<double>(l.lines.size()) * lh;
      double top = 0;
      if (o.valign == VAlign::Center) top = (l.h - textH) / 2;
      else if (o.valign == VAlign::Bottom) top = l.h - kPadY - textH;
      else top = kPadY;
      top = std::max(top, 0.0);
      const double inner = o.w - 2 * kPadX;
      const double asc = AscentMm(o.font);
      for (std::size_t i = 0; i < l.lines.size(); ++i) {
        if (l.lines[i].empty()) continue;
        double x = o.x + kPadX;
        if (o.align != HAlign::Left) {
          double w = TextWidthMm(o.font, l.lines[i]);
          x += o.align == HAlign::Center ? (inner - w) / 2 : inner - w;
        }
        it.lines.push_back(TextLine{x, o.y + top + static_cast<double>(i) * lh + asc, std::move(l.lines[i])});
      }
      it.text = std::move(l.text);
      inst.items.push_back(std::move(it));
    }
    return inst;
  }

  void Emit(Instance& inst, double y) {
    Page& p = out_.pages.back();
    const double x0 = tpl_.page.left;
    // Positions kept to a micrometre: nothing visible, and the saved file stays short.
    auto um = [](double v) { return std::round(v * 1000) / 1000; };
    for (PageItem& it : inst.items) {
      it.x = um(it.x + x0);
      it.y = um(it.y + y);
      it.w = um(it.w);
      it.h = um(it.h);
      for (TextLine& l : it.lines) l.x = um(l.x + x0), l.baseline = um(l.baseline + y);
      it.row = row_;
      p.items.push_back(std::move(it));
    }
    ++row_;
  }

  void Place(Instance& inst, CBand* b, bool body) {
    if (body && pageHasBody_ && curY_ + inst.height > bodyBottom_ + kEps) {
      NewPage();
      // Page numbers and page totals of the new page may be printed by this band.
      if (BandUsesPage(b)) inst = Render(b);
    }
    Emit(inst, curY_);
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
    Instance inst = Render(b);
    Place(inst, b, true);
  }

  void StartPage() {
    ++pageIndex_;
    Page p;
    p.width = tpl_.page.width;
    p.height = tpl_.page.height;
    out_.pages.push_back(std::move(p));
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
      Instance inst = Render(h);
      Place(inst, h, false);
    }
    if (active_) {
      for (CBand* c : active_->columnHeaders) {
        if (!Printable(c)) continue;
        Instance inst = Render(c);
        Place(inst, c, false);
      }
      for (int i = 0; i < openGroups_; ++i) {
        CBand* g = active_->groupHeaders[static_cast<std::size_t>(i)];
        if (!g->src->repeat || !Printable(g)) continue;
        Instance inst = Render(g);
        Place(inst, g, false);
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
        Instance inst = Render(f);
        Emit(inst, y);
      }
      y += h;
    }
  }

  void NewPage() {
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

  PreparedReport out_;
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
