/*
 * Implements a table cursor over rows kept in a Store, which components of the process share when
 * they open the same file. Each Table has its own cursor, edit buffer, filter, active tag and
 * calculated values in Impl, while rows and tags belong to the store. Navigation walks a sequence
 * made from filter candidates, the tag order or the file order, and tests the rows with Visible.
 * Field objects read through RowPtr and write into the edit buffer, which reaches the store only
 * in Post. Cached sequences are checked against version and stamp counters, so a change of order
 * or filter must raise cfg.
 */
#include "platform/dbf/table.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/dbf/expr.h"
#include "platform/dbf/sharing.h"
#include "platform/dbf/store.h"
#include "platform/text/messages.h"
#include "platform/text/strings.h"

namespace dbf {

using detail::Layout;
using detail::RowAccess;
using detail::Store;
using detail::Tag;
using detail::TrimPadding;

namespace {

// The registries are never destroyed: tables that live in global objects close after
// function statics would be gone.
std::mutex& RegistryMutex() {
  static auto* m = new std::mutex;
  return *m;
}
// Files open in this process, so that components on one file share rows and tags.
std::map<std::string, std::weak_ptr<Store>>& OpenStores() {
  // The pointers are weak, so this map keeps no store alive. A found entry still has to be locked,
  // and the result may be null.
  static auto* m = new std::map<std::string, std::weak_ptr<Store>>;
  return *m;
}
// Tags created on a file during this run: like a CDX file, they are there for every
// component that opens the file later.
std::map<std::string, std::vector<IndexDef>>& Catalog() {
  static auto* m = new std::map<std::string, std::vector<IndexDef>>;
  return *m;
}

// Every component of the process, for the put-back of a failed command.
std::vector<Table::Impl*>& Components() {
  static auto* v = new std::vector<Table::Impl*>;
  return *v;
}

// Empty until SetLayoutCheck fills it. Open calls it only when it loads a file into a new store,
// not when it joins a store that is open already.
std::function<void(const std::filesystem::path&, const std::vector<FieldDef>&)>& LayoutCheck() {
  static auto* f = new std::function<void(const std::filesystem::path&, const std::vector<FieldDef>&)>;
  return *f;
}

// Two spellings of one path must give one key, or the same file would get two stores with separate
// rows. weakly_canonical also accepts a path whose last parts do not exist; if it fails, the
// absolute path is only tidied by its text.
std::string StoreKey(const std::filesystem::path& p) {
  std::error_code ec;
  auto c = std::filesystem::weakly_canonical(p, ec);
  return ec ? std::filesystem::absolute(p).lexically_normal().string() : c.string();
}

// Replaces a definition whose name differs only in letter case, so a file has at most one
// definition per tag name in the catalog.
void RememberTag(const std::string& key, const IndexDef& def) {
  std::lock_guard lock(RegistryMutex());
  auto& v = Catalog()[key];
  for (auto& d : v)
    if (tx::EqualsNoCase(d.name, def.name)) {
      d = def;
      return;
    }
  v.push_back(def);
}

void ForgetTag(const std::string& key, std::string_view name) {
  std::lock_guard lock(RegistryMutex());
  auto it = Catalog().find(key);
  if (it == Catalog().end()) return;
  auto& v = it->second;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const IndexDef& d) { return tx::EqualsNoCase(d.name, name); }), v.end());
}

// Names are compared without regard to case, but the expression and the condition letter by
// letter. "A+B" and "a+b" thus count as different definitions, and callers then make the tag anew.
bool SameDef(const IndexDef& a, const IndexDef& b) {
  return tx::EqualsNoCase(a.name, b.name) && a.expression == b.expression && a.condition == b.condition &&
         a.descending == b.descending;
}

std::string ShortestNumber(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

bool AllBlank(std::string_view s) { return TrimPadding(s).empty(); }

// Tries the day-first form, then the ISO form, then eight bare digits as a date field stores them,
// such as "20240131". Eight digits that form no date give nullopt rather than an empty date, so
// callers can tell bad text apart.
std::optional<tx::Date> ParseDateText(std::string_view s) {
  s = tx::TrimView(s);
  if (auto d = tx::Date::ParseDmy(s)) return d;
  if (auto d = tx::Date::ParseIso(s)) return d;
  if (s.size() == 8 && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    tx::Date d = tx::Date::FromDbf(s);
    if (!d.IsEmpty()) return d;
  }
  return std::nullopt;
}

// A number no other opening of a table in this process has had.
std::uint64_t NewFieldsStamp() {
  // Counting starts at 1 because an unused NameSlot carries stamp 0, which therefore can never
  // match an open table.
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

// Text that is neither a yes nor a no word gives nullopt, and the caller decides: SetAsString
// refuses it, while AsBoolean takes it as false.
std::optional<bool> ParseBoolText(std::string_view s) {
  std::string u = tx::Upper(tx::TrimView(s));
  if (u == "T" || u == "TRUE" || u == "Y" || u == "YES" || u == "1" || u == ".T.") return true;
  if (u == "F" || u == "FALSE" || u == "N" || u == "NO" || u == "0" || u == ".F.") return false;
  return std::nullopt;
}

}  // namespace

// =======================================================================================

struct Table::Impl {
  Table* self = nullptr;
  std::filesystem::path folder;
  std::string tableName;
  std::optional<tx::CodePage> cp;
  bool inMemory = false;
  std::vector<FieldDef> memFields;
  bool exclusive = false;
  std::vector<IndexDef> declared;
  // Tags this component added to the open table for one run, with the tag of the same name
  // each one replaced: Close takes them off the file again.
  struct RunTag {
    IndexDef def;
    std::optional<IndexDef> replaced;
  };
  std::vector<RunTag> runTags;
  std::vector<FieldDef> calcDefs;

  // Null while the table is closed. Open sets it before the steps that may fail, so that its error
  // path can give it back through ReleaseStore.
  std::shared_ptr<Store> store;
  // Stays empty for an in-memory table, which is entered neither among the open stores nor in the
  // catalog of tags.
  std::string storeKey;
  // Stored fields come first and calculated ones after them. Index i at or above DataCount()
  // belongs to calcDefs and calcValues at i - DataCount().
  std::vector<std::unique_ptr<Field>> fields;
  // Renewed by both Open and Close, so name slots filled during an earlier opening stop matching
  // without being cleared.
  std::uint64_t fieldsStamp = 0;
  // The fields the program asks for by name, row after row, mostly by the same few literals:
  // each slot keeps the last name found at an address, its letters and the fields it was
  // found among (fieldsStamp).
  struct NameSlot {
    std::uint64_t stamp = 0;
    const char* at = nullptr;
    std::uint32_t size = 0;
    int index = -1;
    // Letters are kept without a terminating zero, so size must be compared too. A name longer
    // than this array is looked up in full each time.
    char text[24];
  };
  static constexpr std::size_t kNameSlots = 32;
  std::array<NameSlot, kNameSlots> nameSlots{};
  std::vector<Value> calcValues;
  // True while OnCalcFields runs. It stops Calc from entering itself and keeps values set by the
  // handler from being reported as edits.
  bool inCalc = false;

  bool active = false;
  std::int64_t cur = -1;  // 0-based row, -1 none
  // Both are true when there is no row to stand on, and both are false during an insert. Reaching
  // an end sets only the flag of that end and leaves the cursor on the last row found.
  bool eof = true, bof = true;
  std::string indexName;
  std::shared_ptr<Tag> tag;
  // The store's tagsVersion at the moment tag was looked up. Another component may put or drop
  // tags on the shared store, so the pointer counts only while the two agree.
  std::uint64_t tagStamp = 0;

  std::string filterText;
  bool filtered = false;
  Expression filter;
  // The filter before, of another shape: a walk that alternates two per-account filters
  // (one with a second term) parses neither again.
  Expression pastFilter;
  bool havePlan = false;
  Expression::EqualityTerm plan;
  // The rows the plan's field index gives, in walking order. Rows that left the filter
  // may stay in it (every row is tested again when walked); it follows changes of the
  // rows through the tags' change lists instead of being made anew.
  std::vector<std::uint32_t> cand;
  std::vector<std::uint8_t> inCand;  // by row: 1 = in cand
  std::string candLo, candHi;
  bool candRange = false;
  std::uint64_t candCfg = 0, candIdxId = 0, candIdxStamp = 0, candTagId = 0, candTagStamp = 0;
  // Decides whether RecordCount leaves out the rows the filter hides. It has no effect on which
  // rows the cursor visits.
  bool countRespects = true;
  bool showDeleted = false;

  TableState state = TableState::Inactive;
  std::uint64_t editCommand = 0;  // the command the edit or insert began in (ActiveFrameId)
  std::string buf;
  std::string orig;  // the row as Edit read it: Post writes back only the fields changed since
  // The row that was current before Append. Cancel goes back to it when the new row is given up.
  std::int64_t prevCur = -1;

  // Shared so that a dispatch holds each callback alive without copying it: an observer may
  // unsubscribe (itself or another) while it is being called.
  using Observer = std::shared_ptr<const std::function<void(TableEvent, int)>>;
  std::vector<std::pair<int, Observer>> observers;
  int nextObserver = 1;
  // A nesting count: events flow again only when EnableControls has been called as often as
  // DisableControls.
  int disabled = 0;
  // While held: whether an event was held back, and the rows' version when the hold began
  // (another component on the file may have changed them meanwhile).
  bool suppressed = false;
  std::uint64_t heldVersion = 0;

  // Where the current row stood in the walked sequence, to step on without a search.
  std::size_t foundPos = 0, hintPos = 0;
  // The row the hint was taken for. It is -1 when no row was found, which matches no row number in
  // SeqLower.
  std::int64_t hintRow = -1;
  std::uint64_t hintStamp = 0, hintCfg = 0;

  std::vector<std::uint32_t> view;
  std::uint64_t viewStamp = 0, viewCfg = 0;
  // Raised when the filter, its switch, the tag order or the showing of deleted rows changes. The
  // view, the hint and the candidate list each remember the value they were made under and count
  // as stale when it differs.
  std::uint64_t cfg = 1;
  // When set, field reads take their bytes from here instead of the edit buffer or the current
  // row. Whoever sets it must put the former value back, also when an exception passes.
  const char* readOverride = nullptr;

  // --- basics -------------------------------------------------------------------------
  std::string Name() const {
    if (store) return store->Describe();
    if (inMemory) return "в памяти (" + self->componentName_ + ")";
    return (folder / tableName).string();
  }
  // Adds the table's name in front and the full stop at the end, so callers pass the bare reason
  // without either.
  [[noreturn]] void Fail(const std::string& what) const { throw Error("Таблица " + Name() + ": " + what + "."); }
  // Says which file is not open, never the component's inner name; a table never pointed
  // at a file (its opening was refused earlier) says what the user can do.
  void CheckActive() const {
    if (active) return;
    if (inMemory || tableName.empty())
      throw Error("Нужная для этого действия таблица не открыта: при открытии года она не была принята. "
                  "Исправьте ее и откройте год снова.");
    throw Error("Таблица " + Name() + " не открыта. Закройте год и откройте его снова.");
  }
  const Layout& L() const { return store->layout(); }
  int DataCount() const { return store ? static_cast<int>(L().defs.size()) : 0; }
  bool Editing() const { return state == TableState::Edit || state == TableState::Insert; }

  // The sources in order of precedence are the override, the edit buffer and the stored current
  // row. Null means there is no row, which the field getters answer with an empty or zero value. A
  // pointer into the store must not be kept over an append, which may move the rows.
  const char* RowPtr() const {
    if (readOverride) return readOverride;
    if (!active) return nullptr;
    if (Editing()) return buf.data();
    if (CurValid()) return store->Row(static_cast<std::uint32_t>(cur));
    return nullptr;
  }
  // A transaction rolled back may have taken the rows past the cursor away.
  bool CurValid() const { return cur >= 0 && cur < static_cast<std::int64_t>(store->rows()); }

  // The tag is looked up again only when tagsVersion has moved. If the tag is gone by then,
  // indexName is cleared, so the table quietly returns to file order instead of failing in the
  // middle of a walk.
  Tag* ActiveTag() {
    if (indexName.empty() || !store) return nullptr;
    if (tag && tagStamp == store->tagsVersion()) return tag.get();
    tag = store->FindTag(indexName);
    tagStamp = store->tagsVersion();
    if (!tag) indexName.clear();
    return tag.get();
  }

  // The plan may exist while the filter is switched off; candidates may be walked only when both
  // hold, since otherwise rows outside the filter would be lost.
  bool UsingCand() const { return filtered && havePlan; }

  // Applies the deletion mark, the tag's condition and the filter, the expression last since it is
  // the dearest test. It looks at the stored row, so values typed into an edit buffer do not count
  // until they are posted.
  bool Visible(std::uint32_t r) {
    if (!showDeleted && store->IsDeleted(r)) return false;
    Tag* t = ActiveTag();
    if (t && !t->in[r]) return false;
    if (filtered && !filter.Empty()) {
      // Rows are counted from 0 inside this code, while the record number given to an expression
      // starts at 1.
      RowAccess ra(L(), store->Row(r), r + 1, store.get());
      if (!filter.Test(ra)) return false;
    }
    return true;
  }

  // Must give the same order as the walked sequence: the binary searches in cand and in the view
  // rely on it.
  bool OrderLess(std::uint32_t a, std::uint32_t b) {
    Tag* t = ActiveTag();
    return t ? t->Less(a, b) : a < b;
  }

  // --- the candidate rows of an indexable filter ----------------------------------------
  void ComputePlan() {
    // Chooses one comparison of the filter whose field index is to supply candidate rows. The
    // other terms need no index, because Visible runs the whole filter on every candidate.
    havePlan = false;
    if (filter.Empty()) return;
    // A lower rank wins and the first term wins a tie. Numbers and dates rank 0, exact text 1,
    // text by prefix 2 and the rest 3, so a filter with a prefix on a name and an equality on a
    // number uses the number.
    int best = 99;
    for (auto& term : filter.IndexableTerms()) {
      int rank;
      switch (term.value.type) {
        case ExprType::Number:
        case ExprType::Date: rank = 0; break;
        case ExprType::Text: rank = term.exact ? 1 : 2; break;
        default: rank = 3; break;
      }
      if (rank < best) best = rank, plan = term, havePlan = true;
    }
  }

  // Rows of `idx` whose key may equal `v` (a superset; callers check the rows).
  static bool KeyRange(const Tag& idx, const Scalar& v, bool exact, std::string& lo, std::string& hi) {
    lo.clear();
    hi.clear();
    switch (v.type) {
      case ExprType::Number: {
        // Stored and asked numbers may differ in the last bits, so the range is widened by a
        // relative margin, at least 2e-11. For 5 the margin is 1e-10, for 0.5 it is 2e-11.
        // Neighbours let in by it are dropped by the callers' row test.
        double e = 2e-11 * std::max(1.0, std::fabs(v.number));
        lo = NumberKey(v.number - e);
        hi = NumberKey(v.number + e);
        return true;
      }
      case ExprType::Text: {
        // With a key width of 5, "AB" followed by five blanks is cut to five bytes, while
        // "ABCDEFG" returns false because no key can hold it. An exact search pads "AB" with
        // blanks to the full width; a prefix search leaves it short.
        std::string t = v.text;
        std::replace(t.begin(), t.end(), '\0', ' ');
        if (static_cast<int>(t.size()) > idx.width) {
          if (!AllBlank(std::string_view(t).substr(idx.width))) return false;
          t.resize(idx.width);
        }
        if (exact) t.resize(idx.width, ' ');
        lo = hi = t;
        return true;
      }
      default:
        AppendKeyBytes(v, lo);
        hi = lo;
        return true;
    }
  }

  void EnsureCand() {
    // Without an index on the planned field the plan is switched off for good, until ComputePlan
    // runs again. Callers must therefore ask UsingCand once more after this call.
    Tag* idx = store->FieldIndex(plan.field);
    if (!idx) {
      havePlan = false;
      ClearCand();
      return;
    }
    Tag* t = ActiveTag();
    const std::uint64_t tagId = t ? t->id : 0;
    // A list made under another configuration, index or tag cannot be repaired from the change
    // lists. Only when these three agree is FollowCand tried; otherwise, or when it gives up, the
    // list is rebuilt.
    const bool same = candCfg == cfg && candIdxId == idx->id && candTagId == tagId;
    if (same && candIdxStamp == idx->stamp && (!t || candTagStamp == t->stamp)) return;
    if (!same || !FollowCand(*idx, t)) RebuildCand(*idx, t);
    candCfg = cfg;
    candIdxId = idx->id;
    candIdxStamp = idx->stamp;
    candTagId = tagId;
    candTagStamp = t ? t->stamp : 0;
  }

  // Empties cand and its marks. Only the marks of its own rows are cleared: a filter set
  // for every account rebuilds at each, and clearing the marks of every row each time made
  // such walks quadratic.
  void ClearCand() {
    for (std::uint32_t r : cand)
      if (r < inCand.size()) inCand[r] = 0;
    cand.clear();
  }

  void RebuildCand(const Tag& idx, const Tag* t) {
    // The old marks must go before cand is assigned, since ClearCand finds them through the old
    // list.
    ClearCand();
    candRange = KeyRange(idx, plan.value, plan.exact, candLo, candHi);
    if (candRange) {
      // The two positions bound a half-open stretch of the index order. Those rows stand in key
      // order, so they are sorted below into the order the cursor walks: by the tag, or by row
      // number when no tag is active.
      auto [a, b] = idx.Range(candLo, candHi);
      const auto& order = idx.Order();
      cand.assign(order.begin() + a, order.begin() + b);
    }
    if (t) {
      cand.erase(std::remove_if(cand.begin(), cand.end(), [&](std::uint32_t r) { return !t->in[r]; }), cand.end());
      std::sort(cand.begin(), cand.end(), [&](std::uint32_t a, std::uint32_t b) { return t->Less(a, b); });
    } else {
      std::sort(cand.begin(), cand.end());
    }
    // Rows may have been appended since the marks were sized. The array only grows here, and new
    // places start unmarked.
    if (inCand.size() < store->rows()) inCand.resize(store->rows(), 0);
    for (std::uint32_t r : cand) inCand[r] = 1;
  }

  // Brings cand up to the rows changed since it was made; false when a rebuild is due
  // (the changes are no longer listed, or so many that a rebuild is cheaper).
  bool FollowCand(const Tag& idx, const Tag* t) {
    std::vector<std::uint32_t> rows;
    // Appends the rows a tag has listed as changed since stamp `from`. Entry k of the list belongs
    // to stamp logBase + k: with logBase 100 and from 103 the first three entries are skipped. A
    // stamp older than logBase is no longer covered, and the answer is false.
    auto since = [&](const Tag& g, std::uint64_t from) {
      if (from < g.logBase) return false;
      rows.insert(rows.end(), g.changed.begin() + static_cast<std::ptrdiff_t>(from - g.logBase), g.changed.end());
      return true;
    };
    if (candIdxStamp != idx.stamp && !since(idx, candIdxStamp)) return false;
    // Divides the collected rows: those before this position come from the field index, those from
    // it onward from the active tag. Only the latter can have changed their place in the walking
    // order.
    const std::size_t fromTag = rows.size();
    if (t && candTagStamp != t->stamp && !since(*t, candTagStamp)) return false;
    // Up to 64 changes are always followed. Beyond that an eighth of the list is the limit: with
    // 1000 candidates 125 changes are worked in one by one, and 126 cause a rebuild.
    if (rows.size() > 64 && rows.size() > cand.size() / 8) return false;
    if (inCand.size() < store->rows()) inCand.resize(store->rows(), 0);
    // A row whose key or inclusion in the active tag changed is out of place: take it out
    // (its old place is not known, so by a search of its number).
    for (std::size_t k = fromTag; k < rows.size(); ++k) {
      std::uint32_t r = rows[k];
      if (!inCand[r]) continue;
      auto it = std::find(cand.begin(), cand.end(), r);
      if (it != cand.end()) cand.erase(it);
      inCand[r] = 0;
    }
    // Every changed row that belongs is then put in its place. One that left the range
    // stays where it is: the walk tests it again.
    for (std::uint32_t r : rows) {
      if (inCand[r] || !candRange || !idx.KeyBetween(r, candLo, candHi) || (t && !t->in[r])) continue;
      // The search needs a list that is sorted already, which is why misplaced rows were taken out
      // first. A row listed twice is inserted once, as its mark is set after the first time.
      auto at = std::lower_bound(cand.begin(), cand.end(), r, [&](std::uint32_t a, std::uint32_t b) { return OrderLess(a, b); });
      cand.insert(at, r);
      inCand[r] = 1;
    }
    return true;
  }

  // --- the sequence the cursor walks: candidates, tag order or file order ---------------
  std::size_t SeqSize() {
    // EnsureCand may find no index and switch the plan off, so the condition is asked twice. In
    // that case the size comes from the tag or the file like that of an unplanned walk.
    if (UsingCand()) {
      EnsureCand();
      if (UsingCand()) return cand.size();
    }
    if (Tag* t = ActiveTag()) return t->Order().size();
    return store->rows();
  }
  std::uint32_t SeqAt(std::size_t p) {
    // Does not bring cand up to date itself. SeqSize or SeqLower must have been called since the
    // last change, and p must lie below SeqSize().
    if (UsingCand()) return cand[p];
    if (Tag* t = ActiveTag()) return t->Order()[p];
    return static_cast<std::uint32_t>(p);
  }
  void Hint() {
    // Remembers the place of the current row together with the version and configuration it was
    // found under. foundPos must belong to cur at this moment, so it is called right after a scan
    // has set the cursor.
    hintRow = cur;
    hintPos = foundPos;
    hintStamp = store->version();
    hintCfg = cfg;
  }
  // Position where `row` stands or would stand.
  std::size_t SeqLower(std::uint32_t row) {
    // The hint is believed only if the row, the rows' version and the configuration all agree and
    // the row really stands there. This makes a step from row to row free of a binary search.
    if (hintRow == static_cast<std::int64_t>(row) && hintStamp == store->version() && hintCfg == cfg &&
        hintPos < SeqSize() && SeqAt(hintPos) == row)
      return hintPos;
    if (UsingCand()) {
      EnsureCand();
      if (UsingCand())
        return std::lower_bound(cand.begin(), cand.end(), row, [&](std::uint32_t a, std::uint32_t b) { return OrderLess(a, b); }) -
               cand.begin();
    }
    if (Tag* t = ActiveTag()) return t->LowerPos(row);
    // In file order a row's number is its position.
    return row;
  }
  std::int64_t ScanForward(std::size_t p) {
    // Position p itself is tested too, so a step must pass the place after the current row.
    // foundPos is written only on success; -1 leaves it as it was.
    for (std::size_t n = SeqSize(); p < n; ++p) {
      std::uint32_t r = SeqAt(p);
      if (Visible(r)) {
        foundPos = p;
        return r;
      }
    }
    return -1;
  }
  std::int64_t ScanBackward(std::int64_t p) {
    // Called for its effect, not its result: it brings the candidate list up to date before SeqAt
    // reads from it.
    SeqSize();
    for (; p >= 0; --p) {
      std::uint32_t r = SeqAt(static_cast<std::size_t>(p));
      if (Visible(r)) {
        foundPos = static_cast<std::size_t>(p);
        return r;
      }
    }
    return -1;
  }
  std::int64_t NextAfter(std::uint32_t row) {
    if (row >= store->rows()) return -1;
    std::size_t p = SeqLower(row);
    // The row may have left the sequence, for instance through a changed key or tag condition. The
    // position found is then already that of its successor, and stepping over it would skip a row.
    if (p < SeqSize() && SeqAt(p) == row) ++p;
    return ScanForward(p);
  }
  std::int64_t PriorBefore(std::uint32_t row) {
    // A row number past the end, left behind when rows were taken away, counts as standing after
    // the last row, so the search backward starts from the end.
    if (row >= store->rows()) return ScanBackward(static_cast<std::int64_t>(SeqSize()) - 1);
    std::size_t p = SeqLower(row);
    // When the row stands first, the start becomes -1, the loop does not run and the answer is -1.
    // The position is signed for this reason.
    return ScanBackward(static_cast<std::int64_t>(p) - 1);
  }
  // Moves the cursor to the next / previous visible row; false, the cursor unmoved, at the
  // end of the sequence. The current row must exist.
  bool StepForward() {
    std::int64_t r = NextAfter(static_cast<std::uint32_t>(cur));
    if (r < 0) return false;
    cur = r;
    Hint();
    // A walk reads the row after this one next.
    if (foundPos + 1 < SeqSize()) store->FetchAhead(SeqAt(foundPos + 1));
    return true;
  }
  bool StepBack() {
    std::int64_t r = PriorBefore(static_cast<std::uint32_t>(cur));
    if (r < 0) return false;
    cur = r;
    Hint();
    return true;
  }

  const std::vector<std::uint32_t>& View() {
    // The whole list is rebuilt when any row or the configuration changed, which costs a pass over
    // the walked sequence. Close empties the list but leaves these stamps; the raised cfg of the
    // next Open makes them stale.
    if (viewStamp == store->version() && viewCfg == cfg) return view;
    view.clear();
    for (std::size_t p = 0, n = SeqSize(); p < n; ++p) {
      std::uint32_t r = SeqAt(p);
      if (Visible(r)) view.push_back(r);
    }
    viewStamp = store->version();
    viewCfg = cfg;
    return view;
  }

  // --- events -------------------------------------------------------------------------
  void Notify(TableEvent e, int arg = -1) {
    // During a hold the event itself is dropped and only the fact is noted. EnableControls later
    // sends a single DataChanged for all that was held back.
    if (disabled > 0 || observers.empty()) {
      if (disabled > 0) suppressed = true;
      return;
    }
    // Those subscribed when the event came are called, also one that unsubscribes meanwhile.
    if (observers.size() == 1) {
      Observer keep = observers.front().second;
      (*keep)(e, arg);
      return;
    }
    std::vector<Observer> copy;
    copy.reserve(observers.size());
    for (const auto& o : observers) copy.push_back(o.second);
    for (const auto& fn : copy) (*fn)(e, arg);
  }
  void Calc() {
    if (calcDefs.empty() || !self->OnCalcFields || inCalc) return;
    // Values are emptied first, so a field the handler leaves unset for this row reads as null and
    // does not show the value of the row before.
    std::fill(calcValues.begin(), calcValues.end(), Value{});
    inCalc = true;
    // The flag must fall on an exception as well, or calculated fields would stay frozen and later
    // edits would go unreported.
    try {
      self->OnCalcFields(*self);
    } catch (...) {
      inCalc = false;
      throw;
    }
    inCalc = false;
  }
  void Scrolled() {
    // Calculated values are made before anyone is told, so observers and AfterScroll read those of
    // the new row.
    Calc();
    Notify(TableEvent::Scrolled);
    if (self->AfterScroll) self->AfterScroll(*self);
  }
  void PostIfEditing() {
    if (Editing()) self->Post();
  }
  // Makes a found row current (a seek, a locate, a jump by number or position).
  void MoveTo(std::int64_t row) {
    cur = row;
    eof = bof = false;
    Scrolled();
  }
  void Changed() {
    // The counter is raised before the observers run, because one that reads the view at once must
    // get a rebuilt list.
    ++cfg;
    Notify(TableEvent::DataChanged);
  }

  // --- writing the edit buffer ----------------------------------------------------------
  void CheckWritable(int fi) const {
    if (!Editing()) Fail("поле " + L().defs[fi].name + " можно менять только при правке или добавлении строки");
  }
  void SetBytes(int fi, std::string_view bytes) {
    CheckWritable(fi);
    // Bytes beyond the field's length are cut off, so a neighbouring field is not touched. Fewer
    // bytes leave the rest of the field as it was; SetAsString therefore pads its text before it
    // comes here.
    std::memcpy(buf.data() + L().offsets[fi], bytes.data(), std::min<std::size_t>(bytes.size(), L().lengths[fi]));
    FieldChanged(fi);
  }
  void FieldChanged(int fi) {
    if (inCalc) return;  // calculated values set by OnCalcFields are no edits
    Field& f = *fields[fi];
    // The handler runs first and may set other fields, which come through here in their turn.
    // Calculated values are refreshed last, and only for a stored field: doing so for a calculated
    // one would wipe the value just set.
    if (self->OnFieldChange) self->OnFieldChange(*self, f);
    Notify(TableEvent::FieldChanged, fi);
    if (fi < DataCount()) Calc();
  }

  // Takes the tags of this run off the file, puts back what they replaced, and lets go of an
  // active tag that is gone.
  void DropRunTags() {
    // Undone in the reverse order of their making. A replaced tag is declared anew from its kept
    // definition, and an index name pointing at it stays good; only the name of a tag that
    // vanishes is cleared.
    for (auto it = runTags.rbegin(); it != runTags.rend(); ++it) {
      if (it->replaced) {
        store->PutTag(store->DeclareTag(*it->replaced));
      } else {
        store->DropTag(it->def.name);
        if (tx::EqualsNoCase(indexName, it->def.name)) indexName.clear();
      }
    }
    runTags.clear();
  }

  void ReleaseStore() {
    // A second call finds no store and does nothing, which lets error paths call it without
    // knowing how far things had gone.
    if (!store) return;
    std::lock_guard lock(RegistryMutex());
    // The user count and the registry entry change under one lock, so Open in another thread sees
    // either both or neither. The mutex is not recursive: callers must not hold it.
    --store->users;
    // Only the component that asked for exclusive use gives it up, while users that merely share
    // the store leave it alone.
    if (exclusive && store->exclusive) {
      store->exclusive = false;
      store->DropExclusive();
    }
    // A store an open transaction still holds stays findable: its rows are not yet written.
    if (store->users == 0 && !store->inMemory() && !store->inTx()) OpenStores().erase(storeKey);
    store.reset();
  }

  // Indexes of the stored fields named in "A;B;C" (blank names skipped); an unknown name
  // fails with "no field NAME" followed by `missing`.
  std::vector<int> FieldList(std::string_view names, const std::string& missing) const {
    // The order of the names is kept, because Locate pairs the k-th index with the k-th value.
    // "A;;B" gives two indexes, so it needs two values, not three.
    std::vector<int> idx;
    for (const auto& name : tx::Split(names, ';')) {
      std::string n = tx::Trim(name);
      if (n.empty()) continue;
      int i = L().Find(n);
      if (i < 0) Fail("нет поля " + n + missing);
      idx.push_back(i);
    }
    return idx;
  }

  bool LocateMatch(std::uint32_t r, int fi, const Value& v, const LocateOptions& opt, const std::string& encoded) const;
};

// =======================================================================================
// Field

bool IsNumberType(FieldType t) {
  switch (t) {
    case FieldType::Numeric:
    case FieldType::Float:
    case FieldType::Double:
    case FieldType::Currency:
    case FieldType::Integer:
    case FieldType::ShortInt: return true;
    default: return false;
  }
}

namespace {
// The definition of a field of an open table without the checks of FieldDefAt: a Field
// exists only while its table is open (a closed one still answers through FieldDefAt,
// which throws). Every read of a value asks for the type, so this is on the hot path.
inline const FieldDef& DefOf(const Table& t, const Table::Impl& im, int i) {
  if (!im.active || !im.store) return t.FieldDefAt(i);
  const auto& defs = im.store->layout().defs;
  if (i >= 0 && static_cast<std::size_t>(i) < defs.size()) return defs[i];
  return t.FieldDefAt(i);
}
}  // namespace

const std::string& Field::Name() const { return DefOf(*table_, *table_->impl_, index_).name; }
FieldType Field::Type() const { return DefOf(*table_, *table_->impl_, index_).type; }
int Field::Width() const { return DefOf(*table_, *table_->impl_, index_).width; }
int Field::Decimals() const { return DefOf(*table_, *table_->impl_, index_).decimals; }

namespace {

// Raw bytes of a stored field of the row being read (a reader's `row`, else the table's);
// nullopt when there is no row.
std::optional<std::string_view> RawOf(const Table::Impl& im, int i, const char* const* row) {
  // `row` points at a reader's own row pointer, so one Seek moves all of that reader's fields at
  // once. If that pointer is null there is no row, even when the table has a current one. Index i
  // must be that of a stored field.
  const char* p = row ? *row : im.RowPtr();
  if (!p) return std::nullopt;
  return std::string_view(p + im.store->layout().offsets[i], im.store->layout().lengths[i]);
}

// A stored number or date of field `i` that reads as none: refused by the table, the row
// and the field, as a damaged table is (another tool's "*****", a 31st of June).
[[noreturn]] void RefuseValue(const Table::Impl& im, int i, const char* const* row, std::string_view raw) {
  // Addresses are compared as integers, since ordering pointers into different blocks is not
  // defined by the language. The record number then follows from the distance: with records of 100
  // bytes, an address 250 bytes past the first row is record 250 / 100 + 1 = 3.
  const auto at = reinterpret_cast<std::uintptr_t>(row ? *row : im.RowPtr());
  // This first guess stands when the bytes lie outside the store, as they do in an edit buffer:
  // the number a new row would get, or that of the cursor.
  std::int64_t recno = im.state == TableState::Insert ? static_cast<std::int64_t>(im.store->rows()) + 1 : im.cur + 1;
  if (const std::uint32_t rows = im.store->rows(); rows > 0) {
    const auto first = reinterpret_cast<std::uintptr_t>(im.store->Row(0));
    const auto len = static_cast<std::uintptr_t>(im.L().recordLength);
    if (at >= first && at < first + rows * len) recno = static_cast<std::int64_t>((at - first) / len) + 1;
  }
  RefuseUnreadable(im.Name(), recno, im.L().defs[i].name, im.L().defs[i].type, raw);
}

}  // namespace

// Good only for an index at or above DataCount(); a lower one would reach before the start of
// calcValues.
#define TX_CALC_VALUE(im, idx) ((im).calcValues[(idx) - (im).DataCount()])

namespace {

// For the setters: true when field `i` is a calculated one (it takes any value, see
// SetCalc); a stored field needs a row being edited or inserted (throws otherwise).
bool SettingCalcField(Table::Impl& im, int i) {
  if (i >= im.DataCount()) return true;
  im.CheckWritable(i);
  return false;
}

// A value set outside OnCalcFields lasts only until the next Calc with a handler, which empties
// the calculated values first.
void SetCalc(Table::Impl& im, int i, Value v) {
  TX_CALC_VALUE(im, i) = std::move(v);
  im.FieldChanged(i);
}

}  // namespace

// Gives the text to show: padding is gone, dates are written with dots, and a missing row or an
// unset value gives an empty string. AsRawString is the one that keeps the padding of a character
// field.
std::string Field::AsString() const {
  auto& im = *table_->impl_;
  if (index_ >= im.DataCount()) {
    const Value& v = TX_CALC_VALUE(im, index_);
    if (auto* s = std::get_if<std::string>(&v)) return tx::TrimRight(*s);
    if (auto* d = std::get_if<double>(&v)) return ShortestNumber(*d);
    if (auto* b = std::get_if<bool>(&v)) return *b ? "True" : "False";
    if (auto* d = std::get_if<tx::Date>(&v)) return d->ToDmy('.');
    return "";
  }
  auto raw = RawOf(im, index_, row_);
  if (!raw) return "";
  switch (Type()) {
    case FieldType::Character: return tx::Decode(TrimPadding(*raw), im.store->cp());
    case FieldType::Numeric:
    // The stored digits are given as they stand, so "1.50" keeps its last zero, which a way
    // through double would lose.
    case FieldType::Float: return std::string(tx::TrimView(*raw));
    case FieldType::Date: return tx::Date::FromDbf(*raw).ToDmy('.');
    case FieldType::Logical:
      // A question mark in a logical field means that no answer is stored. It shows as empty text
      // here and as null in IsNull, although AsBoolean still returns a plain bool.
      if (AllBlank(*raw) || (*raw)[0] == '?') return "";
      return ParseStoredLogical(*raw) ? "True" : "False";
    case FieldType::Integer:
    case FieldType::ShortInt: return std::to_string(static_cast<long long>(ParseStoredNumber(*raw, Type())));
    case FieldType::Double:
    case FieldType::Currency: return ShortestNumber(ParseStoredNumber(*raw, Type()));
    case FieldType::DateTime: {
      if (IsNull()) return "";
      double v = AsDateTime();
      tx::Date d(DayNumber(v));
      // The fraction of the day becomes whole milliseconds first, which absorbs binary rounding;
      // the seconds are then cut off, not rounded. A fraction of 0.75 gives 64800000 ms, 64800
      // seconds and the text 18:00:00.
      long ms = std::lround((v - std::floor(v)) * 86400000.0);
      long sec = ms / 1000;
      char buf[32];
      std::snprintf(buf, sizeof buf, " %02ld:%02ld:%02ld", sec / 3600, (sec / 60) % 60, sec % 60);
      return d.ToDmy('.') + buf;
    }
    case FieldType::Memo: im.Fail("поля типа M не поддерживаются (поле " + Name() + ")");
  }
  return "";
}

// For a character field the answer keeps the trailing blanks, with zero bytes turned into blanks,
// and without a row it is a full width of blanks. Other types answer as AsString does.
std::string Field::AsRawString() const {
  auto& im = *table_->impl_;
  if (index_ < im.DataCount() && Type() == FieldType::Character) {
    auto raw = RawOf(im, index_, row_);
    if (!raw) return std::string(Width(), ' ');
    std::string s(*raw);
    std::replace(s.begin(), s.end(), '\0', ' ');
    return tx::Decode(s, im.store->cp());
  }
  return AsString();
}

// Without a row, or with text that is no number, the answer is 0, so a caller who must tell zero
// from nothing uses AsNumber. A date counts as its serial day number.
double Field::AsFloat() const {
  auto& im = *table_->impl_;
  if (index_ >= im.DataCount()) {
    const Value& v = TX_CALC_VALUE(im, index_);
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* s = std::get_if<std::string>(&v)) return tx::ParseDouble(*s).value_or(0);
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    if (auto* d = std::get_if<tx::Date>(&v)) return d->Serial();
    return 0;
  }
  auto raw = RawOf(im, index_, row_);
  if (!raw) return 0;
  switch (Type()) {
    case FieldType::Character: return tx::ParseDouble(tx::Decode(TrimPadding(*raw), im.store->cp())).value_or(0);
    case FieldType::DateTime: return AsDateTime();
    case FieldType::Memo: im.Fail("поля типа M не поддерживаются (поле " + Name() + ")");
    default:
      // Digits that cannot be read end in an error naming the row and the field, not in a zero
      // that would slip into a sum. RefuseValue does not return, so the function needs no value
      // after it.
      if (const auto v = ReadStoredNumber(*raw, Type(), im.L().defs[static_cast<std::size_t>(index_)].decimals)) return *v;
      RefuseValue(im, index_, row_, *raw);
  }
}

// Numeric and Float fields are fetched once, and the same bytes serve both the test for blank and
// the reading. The remaining types go through IsNull and then AsFloat.
std::optional<double> Field::AsNumber() const {
  auto& im = *table_->impl_;
  if (index_ < im.DataCount()) {
    const FieldType type = Type();
    if (type == FieldType::Numeric || type == FieldType::Float) {
      auto raw = RawOf(im, index_, row_);
      if (!raw) return std::nullopt;
      const std::string_view digits = TrimPadding(*raw);
      if (digits.empty()) return std::nullopt;
      if (const auto v = ReadStoredNumber(digits, type, im.L().defs[static_cast<std::size_t>(index_)].decimals)) return *v;
      RefuseValue(im, index_, row_, *raw);
    }
  }
  if (IsNull()) return std::nullopt;
  return AsFloat();
}

int Field::AsInteger() const {
  return RoundToInt(AsFloat());
}

// A character field is true only for the words ParseBoolText knows, so "12" in it reads as false,
// while a number field is true for anything but zero.
bool Field::AsBoolean() const {
  auto& im = *table_->impl_;
  if (index_ >= im.DataCount()) {
    const Value& v = TX_CALC_VALUE(im, index_);
    if (auto* b = std::get_if<bool>(&v)) return *b;
    return AsFloat() != 0;
  }
  auto raw = RawOf(im, index_, row_);
  if (!raw) return false;
  switch (Type()) {
    case FieldType::Logical: return ParseStoredLogical(*raw);
    case FieldType::Character: return ParseBoolText(tx::Decode(*raw, im.store->cp())).value_or(false);
    case FieldType::Memo: im.Fail("поля типа M не поддерживаются (поле " + Name() + ")");
    default: return AsFloat() != 0;
  }
}

tx::Date Field::AsDate() const {
  auto& im = *table_->impl_;
  if (index_ >= im.DataCount()) {
    const Value& v = TX_CALC_VALUE(im, index_);
    if (auto* d = std::get_if<tx::Date>(&v)) return *d;
    if (auto* s = std::get_if<std::string>(&v)) return ParseDateText(*s).value_or(tx::Date());
    if (auto* d = std::get_if<double>(&v)) return tx::Date(DayNumber(*d));
    return {};
  }
  auto raw = RawOf(im, index_, row_);
  if (!raw) return {};
  switch (Type()) {
    case FieldType::Date:
    case FieldType::DateTime:
      // The time of a DateTime is dropped here; AsDateTime keeps it. Unreadable bytes raise an
      // error, as in AsFloat.
      if (const auto day = ReadStoredDate(*raw, Type())) return tx::Date(*day);
      RefuseValue(im, index_, row_, *raw);
    case FieldType::Character: return ParseDateText(tx::Decode(*raw, im.store->cp())).value_or(tx::Date());
    case FieldType::Logical: return {};
    case FieldType::Memo: im.Fail("поля типа M не поддерживаются (поле " + Name() + ")");
    default: return tx::Date(DayNumber(AsFloat()));
  }
}

double Field::AsDateTime() const {
  auto& im = *table_->impl_;
  if (index_ < im.DataCount() && Type() == FieldType::DateTime) {
    auto raw = RawOf(im, index_, row_);
    if (!raw || raw->size() < 8) return 0;
    int day = ParseStoredDate(*raw, FieldType::DateTime);
    if (day == 0) return 0;
    // The eight bytes hold the day in the first four and the milliseconds since midnight in the
    // last four. 43200000 ms add 0.5 to the day number. Day 0 means no date, and the time is then
    // ignored.
    auto ms = static_cast<std::int32_t>(detail::GetU32(raw->data() + 4));
    return day + ms / 86400000.0;
  }
  if (index_ < im.DataCount() && Type() == FieldType::Date) return AsDate().Serial();
  return AsFloat();
}

bool Field::IsNull() const {
  auto& im = *table_->impl_;
  if (index_ >= im.DataCount()) return std::holds_alternative<std::monostate>(TX_CALC_VALUE(im, index_));
  auto raw = RawOf(im, index_, row_);
  if (!raw) return true;
  switch (Type()) {
    // In these binary types any pattern of bits is a number, so there is no blank form, and a
    // field nobody filled reads as zero, not as null.
    case FieldType::Integer:
    case FieldType::ShortInt:
    case FieldType::Double:
    case FieldType::Currency: return false;
    case FieldType::DateTime: return std::all_of(raw->begin(), raw->end(), [](char c) { return c == '\0'; }) || AllBlank(*raw);
    case FieldType::Logical: return AllBlank(*raw) || (*raw)[0] == '?';
    default: return AllBlank(*raw);
  }
}

// A blank character field comes back as an empty string, not as null, whereas blank dates and
// numbers become null. A DateTime yields only its date, so copying through Value loses the time.
Value Field::AsValue() const {
  auto& im = *table_->impl_;
  if (index_ >= im.DataCount()) return TX_CALC_VALUE(im, index_);
  if (!RawOf(im, index_, row_)) return {};
  switch (Type()) {
    case FieldType::Character: return AsString();
    case FieldType::Logical: return AsBoolean();
    case FieldType::Date:
    case FieldType::DateTime:
      if (IsNull()) return {};
      return AsDate();
    case FieldType::Memo: return AsString();
    default:
      if (IsNull()) return {};
      return AsFloat();
  }
}

void Field::SetAsString(std::string_view v) {
  auto& im = *table_->impl_;
  if (SettingCalcField(im, index_)) return SetCalc(im, index_, std::string(v));
  switch (Type()) {
    case FieldType::Character: {
      std::string enc = tx::Encode(v, im.store->cp());
      // Done on the encoded bytes, because the width counts bytes of the table's code page. In a
      // field of width 5, "AB" gets three blanks and "ABCDEFG" is silently cut to "ABCDE".
      enc.resize(Width(), ' ');
      im.SetBytes(index_, enc);
      return;
    }
    case FieldType::Numeric:
    case FieldType::Float:
    case FieldType::Double:
    case FieldType::Currency:
    case FieldType::Integer:
    case FieldType::ShortInt: {
      // Blank text means no value, so the field goes back to its blank form instead of being
      // refused as a bad number.
      if (tx::TrimView(v).empty()) return Clear();
      auto d = tx::ParseDouble(v);
      if (!d) im.Fail("в поле " + Name() + " нельзя записать \"" + std::string(v) + "\": это не число");
      return SetAsFloat(*d);
    }
    case FieldType::Date:
    case FieldType::DateTime: {
      if (tx::TrimView(v).empty()) return Clear();
      // The first ten characters hold the date, as in "31.01.2024 12:30"; the time, if there is
      // one, is read from the twelfth on.
      auto d = ParseDateText(v.substr(0, std::min<std::size_t>(v.size(), 10)));
      if (!d) im.Fail("в поле " + Name() + " нельзя записать \"" + std::string(v) + "\": это не дата");
      if (Type() == FieldType::Date) return SetAsDate(*d);
      double t = d->Serial();
      int hh = 0, mm = 0, ss = 0;
      // Hours and minutes suffice and the seconds may be missing. 12:30 gives 45000 / 86400, about
      // 0.52 of a day; text without a readable time leaves midnight.
      if (v.size() > 11 && std::sscanf(std::string(v.substr(11)).c_str(), "%d:%d:%d", &hh, &mm, &ss) >= 2)
        t += (hh * 3600 + mm * 60 + ss) / 86400.0;
      return SetAsDateTime(t);
    }
    case FieldType::Logical: {
      if (tx::TrimView(v).empty()) return Clear();
      auto b = ParseBoolText(v);
      if (!b) im.Fail("в поле " + Name() + " нельзя записать \"" + std::string(v) + "\": это не логическое значение");
      return SetAsBoolean(*b);
    }
    case FieldType::Memo: im.Fail("поля типа M не поддерживаются (поле " + Name() + ")");
  }
}

void Field::SetAsFloat(double v) {
  auto& im = *table_->impl_;
  if (SettingCalcField(im, index_)) return SetCalc(im, index_, v);
  // Stands after the branch for calculated fields, so only stored fields refuse infinity and NaN.
  if (!std::isfinite(v)) im.Fail("в поле " + Name() + " нельзя записать бесконечное или неопределенное число");
  switch (Type()) {
    case FieldType::Numeric:
    case FieldType::Float: {
      // XbaseStr marks a number that does not fit with asterisks. They are caught here, so the
      // user gets a refusal and the field keeps its former value.
      std::string s = XbaseStr(v, Width(), Decimals());
      if (s.find('*') != std::string::npos)
        im.Fail("число " + ShortestNumber(v) + " не помещается в поле " + Name() + " (N(" + std::to_string(Width()) + "," +
                std::to_string(Decimals()) + "))");
      return im.SetBytes(index_, s);
    }
    case FieldType::Integer:
    case FieldType::ShortInt: {
      // The rounded value is tested, and before the cast, since turning an out-of-range double
      // into an integer is undefined. For the short type 32767.4 becomes 32767 and fits, while
      // 32767.5 becomes 32768 and is refused.
      double r = std::round(v);
      bool shortInt = Type() == FieldType::ShortInt;
      double lo = shortInt ? -32768.0 : -2147483648.0, hi = shortInt ? 32767.0 : 2147483647.0;
      if (r < lo || r > hi) im.Fail("число " + ShortestNumber(v) + " не помещается в поле " + Name());
      char b[4];
      detail::PutU32(b, static_cast<std::uint32_t>(static_cast<std::int32_t>(r)));
      return im.SetBytes(index_, std::string_view(b, 4));
    }
    case FieldType::Double: {
      char b[8];
      detail::PutU64(b, std::bit_cast<std::uint64_t>(v));
      return im.SetBytes(index_, std::string_view(b, 8));
    }
    case FieldType::Currency: {
      // Money is stored as a whole count of ten-thousandths: 12.34 becomes 123400, and further
      // decimals are rounded away.
      const double units = std::round(v * 10000.0);
      // Exactly representable bounds of an int64, well beyond any amount.
      if (units < -9.2e18 || units > 9.2e18) im.Fail("число " + ShortestNumber(v) + " не помещается в поле " + Name());
      char b[8];
      detail::PutU64(b, static_cast<std::uint64_t>(static_cast<std::int64_t>(units)));
      return im.SetBytes(index_, std::string_view(b, 8));
    }
    case FieldType::Date: return SetAsDate(tx::Date(DayNumber(v)));
    case FieldType::DateTime: return SetAsDateTime(v);
    case FieldType::Logical: return SetAsBoolean(v != 0);
    case FieldType::Character: return SetAsString(ShortestNumber(v));
    case FieldType::Memo: im.Fail("поля типа M не поддерживаются (поле " + Name() + ")");
  }
}

void Field::SetAsInteger(int v) { SetAsFloat(static_cast<double>(v)); }

void Field::SetAsBoolean(bool v) {
  auto& im = *table_->impl_;
  if (SettingCalcField(im, index_)) return SetCalc(im, index_, v);
  switch (Type()) {
    case FieldType::Logical: return im.SetBytes(index_, v ? "T" : "F");
    case FieldType::Character: return SetAsString(v ? "T" : "F");
    case FieldType::Date:
    case FieldType::DateTime: im.Fail("в поле даты " + Name() + " нельзя записать логическое значение");
    case FieldType::Memo: im.Fail("поля типа M не поддерживаются (поле " + Name() + ")");
    // Number fields take 1 or 0, which AsBoolean reads back as the same answer.
    default: return SetAsFloat(v ? 1 : 0);
  }
}

void Field::SetAsDate(tx::Date v) {
  auto& im = *table_->impl_;
  if (SettingCalcField(im, index_)) return SetCalc(im, index_, v);
  switch (Type()) {
    case FieldType::Date: return im.SetBytes(index_, v.ToDbf());
    case FieldType::DateTime: return SetAsDateTime(v.Serial());
    case FieldType::Character: return SetAsString(v.ToDmy('.'));
    case FieldType::Logical: im.Fail("в логическое поле " + Name() + " нельзя записать дату");
    case FieldType::Memo: im.Fail("поля типа M не поддерживаются (поле " + Name() + ")");
    default: return SetAsFloat(v.Serial());
  }
}

void Field::SetAsDateTime(double v) {
  auto& im = *table_->impl_;
  if (SettingCalcField(im, index_)) return SetCalc(im, index_, v);
  if (Type() != FieldType::DateTime) {
    if (Type() == FieldType::Date) return SetAsDate(tx::Date(DayNumber(v)));
    return SetAsFloat(v);
  }
  // A zero, a value that is not finite or a day number of 0 leaves the eight bytes at zero, the
  // form IsNull takes for an empty DateTime.
  char b[8] = {};
  if (v != 0 && std::isfinite(v) && DayNumber(v) != 0) {
    double day = std::floor(v);
    long ms = std::lround((v - day) * 86400000.0);
    // A moment just before midnight may round up to 86400000 ms, a full day. It is held at
    // 86399999, so the time stays inside the day already written beside it.
    if (ms >= 86400000) ms = 86400000 - 1;
    detail::PutU32(b, static_cast<std::uint32_t>(static_cast<std::int32_t>(day) + detail::kJulianOf18991230));
    detail::PutU32(b + 4, static_cast<std::uint32_t>(ms));
  }
  im.SetBytes(index_, std::string_view(b, 8));
}

// Picks the setter by the kind of value held, and null clears the field. The last branch takes the
// one kind left, the date, so a new kind in Value needs a branch of its own before it.
void Field::SetValue(const Value& v) {
  std::visit(
      [this](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) Clear();
        else if constexpr (std::is_same_v<T, std::string>) SetAsString(x);
        else if constexpr (std::is_same_v<T, double>) SetAsFloat(x);
        else if constexpr (std::is_same_v<T, bool>) SetAsBoolean(x);
        else SetAsDate(x);
      },
      v);
}

void Field::Clear() {
  auto& im = *table_->impl_;
  if (SettingCalcField(im, index_)) return SetCalc(im, index_, Value{});
  const Layout& l = im.L();
  // The blank form is copied from the layout's blank row, so each type gets its own. As it goes
  // through SetBytes, clearing needs a row in edit state and counts as a change like any other.
  im.SetBytes(index_, std::string_view(l.blank.data() + l.offsets[index_], l.lengths[index_]));
}

// =======================================================================================
// Table: set-up

Table::Table(std::string componentName) : componentName_(std::move(componentName)), impl_(std::make_unique<Impl>()) {
  impl_->self = this;
  std::lock_guard lock(RegistryMutex());
  // The list holds plain pointers, so the destructor must take this one out before impl_ is gone.
  Components().push_back(impl_.get());
}

Table::~Table() {
  {
    // The lock ends with this inner block. Close reaches ReleaseStore, which takes the same mutex,
    // and holding it any longer would stop the thread for ever.
    std::lock_guard lock(RegistryMutex());
    auto& v = Components();
    v.erase(std::remove(v.begin(), v.end(), impl_.get()), v.end());
  }
  try {
    Close();
  } catch (...) {
    // A destructor cannot report; the row stays unposted.
    impl_->ReleaseStore();
  }
}

void Table::SetDatabaseName(const std::filesystem::path& folder) {
  if (impl_->active) impl_->Fail("у открытой таблицы нельзя сменить папку");
  impl_->folder = folder;
}
void Table::SetTableName(const std::string& fileName) {
  if (impl_->active) impl_->Fail("у открытой таблицы нельзя сменить файл");
  impl_->tableName = fileName;
}
const std::filesystem::path& Table::DatabaseName() const { return impl_->folder; }
const std::string& Table::TableName() const { return impl_->tableName; }

// The name is tried as given, and ".dbf" is added only when that file is missing and the name has
// no extension. If neither exists, the path as given comes back, so a later error names what the
// caller asked for.
std::filesystem::path Table::FilePath() const {
  auto p = detail::ResolveCaseInsensitive(impl_->folder, impl_->tableName);
  std::error_code ec;
  if (!std::filesystem::exists(p, ec) && std::filesystem::path(impl_->tableName).extension().empty()) {
    auto q = detail::ResolveCaseInsensitive(impl_->folder, impl_->tableName + ".dbf");
    if (std::filesystem::exists(q, ec)) return q;
  }
  return p;
}

void Table::SetCodePage(tx::CodePage cp) {
  if (impl_->active) impl_->Fail("у открытой таблицы нельзя сменить кодовую страницу");
  impl_->cp = cp;
}
tx::CodePage Table::CodePage() const {
  // An open store's code page goes before the one set on this component, since a store shared with
  // others was loaded only once.
  if (impl_->store) return impl_->store->cp();
  return impl_->cp.value_or(impl_->inMemory ? tx::CodePage::Cp1251 : tx::CodePage::Cp866);
}

void Table::SetInMemory(std::vector<FieldDef> fields) {
  if (impl_->active) impl_->Fail("у открытой таблицы нельзя сменить состав полей");
  detail::Layout::FromDefs(fields, "в памяти (" + componentName_ + ")");  // validates
  impl_->inMemory = true;
  impl_->memFields = std::move(fields);
}
void Table::SetInFile() {
  if (impl_->active) impl_->Fail("у открытой таблицы нельзя сменить состав полей");
  impl_->inMemory = false;
  impl_->memFields.clear();
}
bool Table::InMemory() const { return impl_->inMemory; }

namespace {
// The store of a file this process has open, or null.
std::shared_ptr<Store> OpenHere(const std::filesystem::path& p) {
  // Takes the registry lock itself, so it must not be called with that lock held. An entry whose
  // store is already gone also gives null.
  std::lock_guard lock(RegistryMutex());
  auto it = OpenStores().find(StoreKey(p));
  return it == OpenStores().end() ? nullptr : it->second.lock();
}
}  // namespace

void Table::CreateFile(const std::filesystem::path& path, const std::vector<FieldDef>& fields, tx::CodePage cp) {
  auto p = detail::ResolveCaseInsensitive(path.parent_path(), path.filename().string());
  Store::Create(path, fields, cp, OpenHere(p) == nullptr);
}

std::vector<FieldDef> Table::ReadFieldDefs(const std::filesystem::path& path) {
  auto p = detail::ResolveCaseInsensitive(path.parent_path(), path.filename().string());
  // A file open here is read from memory: its locks are this process's own.
  if (auto s = OpenHere(p)) return s->layout().defs;
  return Store::ReadLayout(p).defs;
}

namespace {

void CopyTableFile(const std::filesystem::path& from, const std::filesystem::path& to, bool onlyNew) {
  auto p = detail::ResolveCaseInsensitive(from.parent_path(), from.filename().string());
  // A table open here is read as its file holds it once its edits are there; the locks on it
  // are this process's own.
  auto open = OpenHere(p);
  if (open) open->Sync();
  detail::Store::CopyCounted(p, to, !open, onlyNew);
}

}  // namespace

void Table::CopyFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  CopyTableFile(from, to, false);
}

void Table::CopyFileIfMissing(const std::filesystem::path& from, const std::filesystem::path& to) {
  CopyTableFile(from, to, true);
}

// An empty answer means that the check raised nothing. An Error's text is passed on as it is, and
// other exceptions get the path put in front, as they do not name the table.
std::string Table::FileFault(const std::filesystem::path& path) {
  try {
    Store::CheckFile(path);
    return {};
  } catch (const Error& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("Не удается прочитать таблицу ") + path.string() + ": " + e.what();
  }
}

std::string Table::BytesFault(const std::string& bytes, const std::string& what) {
  // The header reader works on a file descriptor, so the bytes are put into a nameless file in
  // memory. Both handlers below only note the fault, so the descriptor is closed on each of these
  // ways out.
  const int fd = ::memfd_create("dbf-copy", MFD_CLOEXEC);
  if (fd < 0) return "Не удается проверить таблицу " + what + ": " + tx::SystemReason(errno) + ".";
  std::string fault;
  try {
    if (!detail::WriteAllAt(fd, bytes.data(), bytes.size(), 0))
      fault = "Не удается проверить таблицу " + what + ": " + tx::SystemReason(errno) + ".";
    else {
      const detail::FileHeader h = detail::ReadFileHeader(fd, what);
      // The rows begin right behind the header's bytes, and their number and length come from the
      // header that was just read.
      detail::CheckRowMarks(bytes.data() + h.bytes.size(), h.count, static_cast<std::size_t>(h.layout.recordLength), 0,
                            what);
    }
  } catch (const Error& e) {
    fault = e.what();
  } catch (const std::exception& e) {
    fault = "Не удается прочитать таблицу " + what + ": " + e.what();
  }
  ::close(fd);
  return fault;
}

void Table::AddCalcField(const FieldDef& def) {
  if (impl_->active) impl_->Fail("вычисляемые поля объявляются до открытия таблицы");
  FieldDef d = def;
  d.name = tx::Upper(d.name);
  // Open sizes the field list and calcValues from these definitions, which is why they may not
  // change while the table is open.
  impl_->calcDefs.push_back(d);
}

int Table::Subscribe(std::function<void(TableEvent, int)> observer) {
  int id = impl_->nextObserver++;
  if (!observer) return id;  // nothing to call: the id only answers Unsubscribe
  impl_->observers.emplace_back(id, std::make_shared<const std::function<void(TableEvent, int)>>(std::move(observer)));
  return id;
}
void Table::Unsubscribe(int id) {
  auto& o = impl_->observers;
  o.erase(std::remove_if(o.begin(), o.end(), [&](const auto& p) { return p.first == id; }), o.end());
}
void Table::DisableControls() {
  Impl& im = *impl_;
  // Only the outermost hold clears the note and records the version; an inner one must not, or
  // changes made before it would be forgotten.
  if (im.disabled++ == 0) {
    im.suppressed = false;
    im.heldVersion = im.store ? im.store->version() : 0;
  }
}
void Table::EnableControls() {
  Impl& im = *impl_;
  // A call without a matching DisableControls does nothing, so the count cannot fall below zero.
  if (im.disabled > 0 && --im.disabled == 0) {
    // A hold that saw nothing change (a walk that found no row to visit) costs the controls
    // nothing.
    const std::uint64_t now = im.store ? im.store->version() : 0;
    if (im.suppressed || now != im.heldVersion) im.Notify(TableEvent::DataChanged);
  }
}

// =======================================================================================
// Open and close

void Table::Open() {
  Impl& im = *impl_;
  if (im.active) return;
  // Runs while the table still counts as closed, so the handler can still set the folder, the file
  // name or the filter.
  if (BeforeOpen) BeforeOpen(*this);
  std::shared_ptr<Store> store;
  std::string key;
  if (im.inMemory) {
    store = Store::Memory(im.memFields, im.cp.value_or(tx::CodePage::Cp1251));
    // A store in memory is not registered, so no other component can join it, and its count of
    // users starts at one directly.
    store->users = 1;
  } else {
    if (im.tableName.empty()) throw Error("У таблицы " + componentName_ + " не задано имя файла.");
    auto path = FilePath();
    key = StoreKey(path);
    // Held from the lookup to the entry of the new store, so two threads opening one file cannot
    // both load it and end up with separate rows.
    std::lock_guard lock(RegistryMutex());
    auto it = OpenStores().find(key);
    if (it != OpenStores().end()) store = it->second.lock();
    if (store) {
      // A store may be alive without users when an open transaction holds it. It does not stand in
      // the way of exclusive use; another user does.
      if (store->users > 0 && (im.exclusive || store->exclusive))
        throw Error("Таблица " + path.string() + " открыта еще в одном окне программы, ее нельзя открыть монопольно.");
      store->Refresh();
    } else {
      store = Store::Load(path, im.cp, true);
      // Called with the registry lock held, so the hook must not open or create tables. If it
      // throws, the file has not been entered among the open stores.
      if (LayoutCheck()) LayoutCheck()(path, store->layout().defs);
      OpenStores()[key] = store;
    }
    // Comes before the count of users is raised, so a refusal needs nothing undone.
    if (im.exclusive) store->TakeExclusive("открыть монопольно");
    ++store->users;
    if (im.exclusive) store->exclusive = true;
  }
  im.store = store;
  im.storeKey = key;
  try {
    // Tags: this component's declarations, then the ones made on the file earlier.
    // Tags are filled on first use, so an open pays only for the tags it walks.
    for (const auto& def : im.declared) {
      // A tag with the same definition is kept with what it already holds, and a differing one is
      // replaced. Remembering the definition lets components that open the file later have the tag
      // too.
      auto have = store->PeekTag(def.name);
      if (!have || !SameDef(have->def, def)) store->PutTag(store->DeclareTag(def));
      if (!key.empty()) RememberTag(key, def);
    }
    if (!key.empty()) {
      std::vector<IndexDef> known;
      {
        std::lock_guard lock(RegistryMutex());
        // Copied under the lock and walked without it, because ForgetTag below takes the same
        // mutex.
        known = Catalog()[key];
      }
      for (const auto& def : known) {
        if (store->PeekTag(def.name)) continue;
        try {
          store->PutTag(store->DeclareTag(def));
        } catch (const Error&) {
          ForgetTag(key, def.name);  // the file changed its layout since
        }
      }
    }
    im.fields.clear();
    int total = static_cast<int>(store->layout().defs.size() + im.calcDefs.size());
    for (int i = 0; i < total; ++i) im.fields.push_back(std::unique_ptr<Field>(new Field(this, i)));
    im.fieldsStamp = NewFieldsStamp();
    im.calcValues.assign(im.calcDefs.size(), Value{});
    im.filter = Expression();
    im.pastFilter = Expression();  // bound to the fields of the file before
    if (!tx::TrimView(im.filterText).empty()) {
      // A filter set on a closed table was kept only as text; field names and types are known
      // first here. A bad one fails the opening, and the handler below gives the store back.
      im.filter = Expression::Parse(im.filterText, store->layout().defs, store->cp());
      if (im.filter.Type() != ExprType::Logical)
        throw Error("Фильтр \"" + im.filterText + "\" не является логическим выражением.");
    }
    im.ComputePlan();
    im.tag.reset();
    if (!im.indexName.empty()) {
      auto t = store->FindTag(im.indexName);
      if (!t) throw Error("Таблица " + store->Describe() + ": нет тега индекса " + im.indexName + ".");
      // Takes over the spelling of the tag's own definition, since SetIndexName recognises the
      // current tag by an exact comparison of names.
      im.indexName = t->def.name;
    }
  } catch (...) {
    im.fields.clear();
    im.ReleaseStore();
    throw;
  }
  // The table counts as open only after the steps that may refuse it. cfg is raised before the
  // first scan, so nothing kept from an earlier opening is taken as current.
  im.active = true;
  im.state = TableState::Browse;
  ++im.cfg;
  im.cur = im.ScanForward(0);
  im.bof = true;
  im.eof = im.cur < 0;
  if (AfterOpen) AfterOpen(*this);
  im.Notify(TableEvent::Opened);
  im.Scrolled();
}

void Table::Close() {
  Impl& im = *impl_;
  // The order matters: posting needs the table active, taking off the tags needs the store, and
  // Closed is sent only when all is gone. If Post throws, the table remains open with its edit.
  if (!im.active) return;
  // A row left in edit state is kept, not lost.
  im.PostIfEditing();
  im.DropRunTags();
  im.active = false;
  im.state = TableState::Inactive;
  im.cur = -1;
  im.eof = im.bof = true;
  im.fields.clear();
  im.fieldsStamp = NewFieldsStamp();
  im.tag.reset();
  im.view.clear();
  im.cand.clear();
  im.inCand.clear();
  im.candIdxId = 0;
  im.ReleaseStore();
  im.Notify(TableEvent::Closed);
}

bool Table::Active() const { return impl_->active; }

void Table::SetExclusive(bool exclusive) {
  if (impl_->active) impl_->Fail("режим совместного доступа меняется только у закрытой таблицы");
  impl_->exclusive = exclusive;
}
bool Table::Exclusive() const { return impl_->exclusive; }

void Table::Refresh() {
  Impl& im = *impl_;
  im.CheckActive();
  auto before = im.store->version();
  im.store->Refresh();
  // Left out during an edit, because the edited row must stay current until it is posted or
  // cancelled.
  if (!im.Editing() && im.CurValid() && !im.showDeleted && im.store->IsDeleted(static_cast<std::uint32_t>(im.cur))) {
    // Another program deleted the current row: the cursor goes on as after a deletion here,
    // so that what is shown and edited next is a row the view holds.
    const auto row = static_cast<std::uint32_t>(im.cur);
    // The row's place is still found after its deletion, so the cursor goes to the next visible
    // row, else to the one before, else to none.
    std::int64_t next = im.NextAfter(row);
    if (next < 0) next = im.PriorBefore(row);
    im.cur = next;
    im.eof = im.bof = next < 0;
    im.Notify(TableEvent::DataChanged);
    im.Scrolled();
    return;
  }
  if (im.store->version() != before) {
    // Rows may have become fewer, and a cursor past the end is dropped before observers look at
    // the table.
    if (!im.CurValid() && !im.Editing()) im.cur = -1;
    im.Notify(TableEvent::DataChanged);
  }
}

void SetLayoutCheck(std::function<void(const std::filesystem::path&, const std::vector<FieldDef>&)> check) {
  LayoutCheck() = std::move(check);
}

std::shared_ptr<Store> detail::OpenStoreOf(const std::filesystem::path& path) { return OpenHere(path); }

void detail::AfterTakeBack(std::uint64_t frameId, const std::vector<Store*>& stores) {
  std::vector<Table::Impl*> all;
  {
    std::lock_guard lock(RegistryMutex());
    // A copy is walked, since Cancel and Notify run handlers, and a handler that opens or closes a
    // table needs the registry lock.
    all = Components();
  }
  for (Table::Impl* im : all) {
    if (!im->active) continue;
    const bool shown = std::find(stores.begin(), stores.end(), im->store.get()) != stores.end();
    // An edit or insert begun by the failed command is no row the user gave: it goes.
    const bool cancel = im->Editing() && frameId != 0 && im->editCommand >= frameId;
    if (!shown && !cancel) continue;
    try {
      // Comes before the cursor is tested, because cancelling an insert sets the cursor back to an
      // earlier row that may no longer exist.
      if (cancel) im->self->Cancel();
      if (shown) {
        ++im->cfg;
        if (!im->CurValid() && !im->Editing()) {
          im->cur = -1;
          im->eof = im->bof = true;
        }
        im->Notify(TableEvent::DataChanged);
      }
    } catch (...) {
      // A handler of the window failed: the rows are right, the view follows at its next look.
    }
  }
}

std::vector<std::filesystem::path> testing::OpenFiles() {
  std::lock_guard lock(RegistryMutex());
  std::vector<std::filesystem::path> out;
  for (auto& [key, weak] : OpenStores())
    if (auto s = weak.lock()) out.push_back(s->path());
  return out;
}

// Each store gets a pointer on the heap that is never deleted, so its destructor cannot run in the
// child. The registry lock is not taken: if another thread held it at the fork, nobody in the
// child could release it.
void testing::AfterFork() {
  // The parent's components still point at the stores; the child never uses them.
  for (auto& [key, weak] : OpenStores())
    if (auto s = weak.lock()) new std::shared_ptr<Store>(s);  // never closed here
  OpenStores().clear();
}

WriteLock::WriteLock(Table& table, bool oneMark) : oneMark_(oneMark) {
  Table::Impl& im = *table.impl_;
  im.CheckActive();
  im.store->LockWrites();
  if (oneMark_) im.store->HoldHeader();
  // Keeps the store alive as long as the lock, even if the table is closed first, and lets the
  // destructor unlock the same store that was locked.
  store_ = im.store;
}

WriteLock::~WriteLock() {
  Store* s = static_cast<Store*>(store_.get());
  if (oneMark_) {
    // The header goes before the write lock, the reverse of taking them. An Error here is
    // swallowed so that UnlockWrites below still runs.
    try {
      s->ReleaseHeader();
    } catch (const Error&) {
      // The rows are written; only other programs learn of them later.
    }
  }
  s->UnlockWrites();
}

void WriteLockInTurns::Relock(std::chrono::steady_clock::time_point now) {
  // The old lock is let go first, which gives other programs their turn. The store of the ended
  // turn is asked for a fault before a new lock is taken, so a throw here leaves none held.
  lock_.reset();
  if (store_) static_cast<Store*>(store_.get())->ThrowEditFault();
  lock_.emplace(table_, true);
  store_ = table_.impl_->store;
  since_ = now;
}

void WriteLockInTurns::Finish() {
  lock_.reset();
  if (store_) static_cast<Store*>(store_.get())->ThrowEditFault();
}

void Transaction::Lead(Table& table) {
  Table::Impl& im = *table.impl_;
  im.CheckActive();
  // Without an active transaction this does nothing beyond checking that the table is open.
  if (detail::TxState* tx = detail::ActiveTx()) detail::TxLead(*tx, im.store);
}

EditBatch::EditBatch(Table& table) {
  Table::Impl& im = *table.impl_;
  im.CheckActive();
  im.store->BeginGather();
  store_ = im.store;
  Enlist();
}

AppendBatch::AppendBatch(Table& table) {
  Table::Impl& im = *table.impl_;
  im.CheckActive();
  im.store->BeginAppendBatch();
  store_ = im.store;
}

void AppendBatch::Finish() {
  if (!store_) return;
  // Because store_ is emptied first, the destructor does not end the batch a second time if the
  // next call throws. Call Finish yourself to see an Error, as the destructor swallows it.
  std::shared_ptr<void> s = std::move(store_);  // ended whatever the outcome
  static_cast<Store*>(s.get())->EndAppendBatch();
}

AppendBatch::~AppendBatch() {
  try {
    Finish();
  } catch (const Error&) {
  }
}

// =======================================================================================
// Fields

int Table::FieldCount() const {
  return impl_->active ? static_cast<int>(impl_->fields.size()) : 0;
}
int Table::DataFieldCount() const { return impl_->DataCount(); }

// The checked way to a definition: stored fields come first, calculated ones after them, and a
// closed table or a wrong index throws.
const FieldDef& Table::FieldDefAt(int index) const {
  Impl& im = *impl_;
  im.CheckActive();
  if (index < 0 || index >= FieldCount()) im.Fail("нет поля с номером " + std::to_string(index));
  if (index < im.DataCount()) return im.L().defs[index];
  return im.calcDefs[index - im.DataCount()];
}

std::vector<FieldDef> Table::FieldDefs() const {
  if (impl_->store) return impl_->L().defs;
  if (impl_->inMemory) return Layout::FromDefs(impl_->memFields, "в памяти").defs;
  return {};
}

Field& Table::FieldAt(int index) {
  impl_->CheckActive();
  if (index < 0 || index >= FieldCount()) impl_->Fail("нет поля с номером " + std::to_string(index));
  return *impl_->fields[index];
}

Field* Table::FindField(std::string_view name) {
  Impl& im = *impl_;
  if (!im.active) return nullptr;
  // The same name at the same address among the same fields: the field found the last time.
  // The letters are compared, so that another name the address holds by now is looked up.
  Impl::NameSlot& slot =
      im.nameSlots[((reinterpret_cast<std::uintptr_t>(name.data()) >> 3) ^ name.size()) % Impl::kNameSlots];
  // Longer names do not fit the slot's text and take the full lookup each time. The slot is chosen
  // by address and length, so two names may share one and then simply overwrite each other.
  const bool fits = name.size() <= sizeof slot.text;
  if (fits && slot.stamp == im.fieldsStamp && slot.at == name.data() && slot.size == name.size() &&
      std::memcmp(slot.text, name.data(), name.size()) == 0)
    return im.fields[static_cast<std::size_t>(slot.index)].get();
  // Stored fields are searched first, so a calculated field with the name of a stored one cannot
  // be reached by name. A name that is not found is not remembered.
  int i = im.L().Find(name);
  for (std::size_t c = 0; i < 0 && c < im.calcDefs.size(); ++c)
    if (tx::EqualsNoCase(im.calcDefs[c].name, name)) i = im.DataCount() + static_cast<int>(c);
  if (i < 0) return nullptr;
  if (fits) {
    slot.stamp = im.fieldsStamp;
    slot.at = name.data();
    slot.size = static_cast<std::uint32_t>(name.size());
    slot.index = i;
    std::memcpy(slot.text, name.data(), name.size());
  }
  return im.fields[static_cast<std::size_t>(i)].get();
}

std::uint64_t Table::FieldsStamp() const { return impl_->fieldsStamp; }

double Table::LargestStored(std::string_view field) {
  Impl& im = *impl_;
  im.CheckActive();
  // Only the layout is searched, so a calculated field is refused as unknown.
  const int i = im.L().Find(field);
  if (i < 0) im.Fail("нет поля " + std::string(field));
  im.store->RefreshIfStale();
  return im.store->LargestOf(static_cast<std::size_t>(i));
}

Field& Table::FieldByName(std::string_view name) {
  impl_->CheckActive();
  Field* f = FindField(name);
  if (!f) impl_->Fail("нет поля " + std::string(name));
  return *f;
}

// =======================================================================================
// Navigation

void Table::First() {
  Impl& im = *impl_;
  im.CheckActive();
  // The edit is posted before anything moves, since the buffer belongs to the row the cursor is
  // about to leave. If the post throws, the cursor stays.
  im.PostIfEditing();
  im.store->RefreshIfStale();
  im.cur = im.ScanForward(0);
  im.Hint();
  // True even though a row is current: it says the cursor stands at the beginning. eof joins it
  // only when no row is visible. Last sets the two the other way round.
  im.bof = true;
  im.eof = im.cur < 0;
  im.Scrolled();
}

void Table::Last() {
  Impl& im = *impl_;
  im.CheckActive();
  im.PostIfEditing();
  im.store->RefreshIfStale();
  im.cur = im.ScanBackward(static_cast<std::int64_t>(im.SeqSize()) - 1);
  im.Hint();
  im.eof = true;
  im.bof = im.cur < 0;
  im.Scrolled();
}

void Table::Next() {
  Impl& im = *impl_;
  im.CheckActive();
  im.PostIfEditing();
  if (im.cur >= 0) {
    // At the end the cursor stays on the last row and only eof turns true, so a loop that runs
    // until Eof has handled that row exactly once.
    im.eof = !im.StepForward();
    im.bof = false;
  } else {
    im.eof = true;
  }
  im.Scrolled();
}

void Table::Prior() {
  Impl& im = *impl_;
  im.CheckActive();
  im.PostIfEditing();
  if (im.cur >= 0) {
    im.bof = !im.StepBack();
    im.eof = false;
  } else {
    im.bof = true;
  }
  im.Scrolled();
}

void Table::MoveBy(int n) {
  Impl& im = *impl_;
  im.CheckActive();
  im.PostIfEditing();
  // Moves without telling anyone on the way; Scrolled is called once at the end, however many rows
  // were passed. Running into an end stops the loop and sets that end's flag.
  for (; n > 0 && im.cur >= 0; --n) {
    if (!im.StepForward()) {
      im.eof = true;
      break;
    }
    im.eof = im.bof = false;
  }
  for (; n < 0 && im.cur >= 0; ++n) {
    if (!im.StepBack()) {
      im.bof = true;
      break;
    }
    im.eof = im.bof = false;
  }
  im.Scrolled();
}

bool Table::Eof() const { return !impl_->active || impl_->eof; }
bool Table::Bof() const { return !impl_->active || impl_->bof; }

bool Table::IsEmpty() const {
  Impl& im = *impl_;
  if (!im.active) return true;
  // A row being inserted counts, though the store does not have it yet.
  if (im.state == TableState::Insert) return false;
  // The current row usually answers the question at once, and only if it is hidden is the sequence
  // searched from its start.
  if (im.cur >= 0 && im.Visible(static_cast<std::uint32_t>(im.cur))) return false;
  return im.ScanForward(0) < 0;
}

std::int64_t Table::RecNo() const {
  const Impl& im = *impl_;
  if (!im.active || im.cur < 0 || im.state == TableState::Insert) return 0;
  return im.cur + 1;
}

void Table::SetRecNo(std::int64_t recno) {
  Impl& im = *impl_;
  im.CheckActive();
  // Comes before the range test because posting an insert adds a row, whose number may be the very
  // one asked for.
  im.PostIfEditing();
  if (recno < 1 || recno > static_cast<std::int64_t>(im.store->rows())) im.Fail("нет строки с номером " + std::to_string(recno));
  // Whether the row is visible is not tested, so a deleted row or one the filter hides can be made
  // current by its number.
  im.MoveTo(recno - 1);
}

std::int64_t Table::RecordCount() const {
  Impl& im = *impl_;
  if (!im.active) return 0;
  if (im.countRespects || !im.filtered) {
    // Without a filter the count often needs no pass over the rows: in file order it is the rows
    // less the deleted ones. With 100 rows, 4 of them deleted, that is 96.
    if (!im.filtered) {
      Tag* t = im.ActiveTag();
      if (!t) return im.showDeleted ? im.store->rows() : im.store->rows() - im.store->deletedRows();
      // With no deleted row to leave out, the tag's own order is the view: counted without a
      // pass over the rows (an account added to a year of 100 000 shows its count at once).
      if (im.showDeleted || im.store->deletedRows() == 0) return static_cast<std::int64_t>(t->Order().size());
    }
    return static_cast<std::int64_t>(im.View().size());
  }
  // The filter is left out of the count; the tag condition and deletion marks are not.
  Tag* t = im.ActiveTag();
  if (!t) return im.showDeleted ? im.store->rows() : im.store->rows() - im.store->deletedRows();
  if (im.showDeleted || im.store->deletedRows() == 0) return static_cast<std::int64_t>(t->Order().size());
  std::int64_t n = 0;
  for (std::uint32_t r : t->Order())
    if (im.showDeleted || !im.store->IsDeleted(r)) ++n;
  return n;
}

void Table::SetFilterCountsRows(bool respect) { impl_->countRespects = respect; }
bool Table::FilterCountsRows() const { return impl_->countRespects; }

std::int64_t Table::PhysicalRecordCount() const { return impl_->active ? impl_->store->rows() : 0; }

void Table::SetShowDeleted(bool show) {
  Impl& im = *impl_;
  if (im.showDeleted == show) return;
  im.showDeleted = show;
  if (im.active) {
    // The cursor is not moved, so it may stand on a row that is now hidden until the next step.
    im.Changed();
  }
}
bool Table::ShowDeleted() const { return impl_->showDeleted; }

Bookmark Table::GetBookmark() const {
  Bookmark b;
  // A bookmark is just the record number. SortOn gives rows new numbers, so an older bookmark may
  // then lead to another row, as BookmarkValid tests only the range.
  b.recno = RecNo();
  return b;
}

void Table::GotoBookmark(const Bookmark& b) {
  if (!BookmarkValid(b)) impl_->Fail("закладка недействительна");
  SetRecNo(b.recno);
}

bool Table::BookmarkValid(const Bookmark& b) const {
  return impl_->active && b.recno >= 1 && b.recno <= static_cast<std::int64_t>(impl_->store->rows());
}

// =======================================================================================
// Locate and seek

bool Table::Impl::LocateMatch(std::uint32_t r, int fi, const Value& v, const LocateOptions& opt,
                              const std::string& encoded) const {
  const Layout& l = L();
  std::string_view raw(store->Row(r) + l.offsets[fi], l.lengths[fi]);
  FieldType t = l.defs[fi].type;
  // Null matches a field of blanks as well as one of zero bytes, since empty fields occur in both
  // forms.
  if (std::holds_alternative<std::monostate>(v)) return AllBlank(raw) || raw.find_first_not_of('\0') == std::string_view::npos;
  switch (t) {
    case FieldType::Character: {
      std::string field(raw);
      std::replace(field.begin(), field.end(), '\0', ' ');
      std::string want = encoded;
      if (opt.caseInsensitive) {
        // Letters can be raised only as text, so both sides go from the code page to text and back
        // before their bytes are compared.
        field = tx::Encode(tx::Upper(tx::Decode(field, store->cp())), store->cp());
        want = tx::Encode(tx::Upper(tx::Decode(want, store->cp())), store->cp());
      }
      // The field must begin with the wanted bytes. A value longer than the field still matches if
      // only blanks hang over: "AB" with five blanks finds "AB" in a field of width 5.
      if (opt.partialKey) return field.compare(0, want.size(), want) == 0 || (want.size() > field.size() && AllBlank(std::string_view(want).substr(field.size())) && want.compare(0, field.size(), field) == 0);
      return TrimPadding(field) == TrimPadding(want);
    }
    case FieldType::Logical: {
      bool want = false;
      if (auto* b = std::get_if<bool>(&v)) want = *b;
      else if (auto* d = std::get_if<double>(&v)) want = *d != 0;
      else if (auto* s = std::get_if<std::string>(&v)) want = ParseBoolText(*s).value_or(false);
      return ParseStoredLogical(raw) == want;
    }
    case FieldType::Date:
    case FieldType::DateTime: {
      int want = 0;
      if (auto* d = std::get_if<tx::Date>(&v)) want = d->Serial();
      else if (auto* n = std::get_if<double>(&v)) want = DayNumber(*n);
      else if (auto* s = std::get_if<std::string>(&v)) want = ParseDateText(*s).value_or(tx::Date()).Serial();
      return ParseStoredDate(raw, t) == want;
    }
    case FieldType::Memo: return false;
    default: {
      double want = 0;
      if (auto* d = std::get_if<double>(&v)) want = *d;
      else if (auto* s = std::get_if<std::string>(&v)) {
        auto p = tx::ParseDouble(*s);
        // Text that is no number matches no row, rather than being taken as zero and finding the
        // zeros.
        if (!p) return false;
        want = *p;
      } else if (auto* b = std::get_if<bool>(&v)) want = *b ? 1 : 0;
      else if (auto* dt = std::get_if<tx::Date>(&v)) want = dt->Serial();
      if (t == FieldType::Numeric || t == FieldType::Float) {
        // Compare as the field would store the value.
        std::string s = XbaseStr(want, 30, l.defs[fi].decimals);
        want = ParseStoredNumber(s, FieldType::Numeric);
      }
      return detail::NumbersEqual(ParseStoredNumber(raw, t), want);
    }
  }
}

bool Table::Locate(std::string_view fieldNames, const std::vector<Value>& values, LocateOptions opt) {
  Impl& im = *impl_;
  im.CheckActive();
  im.PostIfEditing();
  std::vector<int> idx = im.FieldList(fieldNames, "");
  if (idx.empty() || idx.size() != values.size()) im.Fail("для поиска нужно по одному значению на каждое поле");
  std::vector<std::string> enc(values.size());
  // Encoded once for all rows. A number is prepared as text too, so 12.0 can be found as "12" in a
  // character field.
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (auto* s = std::get_if<std::string>(&values[k])) enc[k] = tx::Encode(*s, im.store->cp());
    else if (auto* d = std::get_if<double>(&values[k])) enc[k] = tx::Encode(ShortestNumber(*d), im.store->cp());
  }
  auto matches = [&](std::uint32_t r) {
    for (std::size_t k = 0; k < idx.size(); ++k)
      if (!im.LocateMatch(r, idx[k], values[k], opt, enc[k])) return false;
    return im.Visible(r);
  };
  std::int64_t found = -1;
  // An index on the first field finds the candidates without a scan.
  Tag* fidx = nullptr;
  Scalar key;
  const FieldDef& f0 = im.L().defs[idx[0]];
  // The index is used only when its key order can answer: letter case must matter, the value must
  // not be null, and below its kind must suit the field's type. Otherwise the rows are walked one
  // by one.
  bool keyOk = !opt.caseInsensitive && !std::holds_alternative<std::monostate>(values[0]);
  if (keyOk) {
    const Value& v = values[0];
    switch (f0.type) {
      case FieldType::Character:
        keyOk = std::holds_alternative<std::string>(v);
        key.type = ExprType::Text;
        key.text = enc[0];
        break;
      case FieldType::Date:
      case FieldType::DateTime:
        keyOk = std::holds_alternative<tx::Date>(v);
        key.type = ExprType::Date;
        if (keyOk) key.date = std::get<tx::Date>(v).Serial();
        break;
      case FieldType::Logical:
        keyOk = std::holds_alternative<bool>(v);
        key.type = ExprType::Logical;
        if (keyOk) key.logical = std::get<bool>(v);
        break;
      case FieldType::Memo: keyOk = false; break;
      default:
        keyOk = std::holds_alternative<double>(v);
        key.type = ExprType::Number;
        if (keyOk) {
          double w = std::get<double>(v);
          // The same rounding as in LocateMatch, so the key range is laid around the number the
          // row test will accept.
          if (f0.type == FieldType::Numeric || f0.type == FieldType::Float)
            w = ParseStoredNumber(XbaseStr(w, 30, f0.decimals), FieldType::Numeric);
          key.number = w;
        }
        break;
    }
    if (keyOk) fidx = im.store->FieldIndex(idx[0]);
  }
  if (fidx) {
    std::string lo, hi;
    if (Impl::KeyRange(*fidx, key, !opt.partialKey || key.type != ExprType::Text, lo, hi)) {
      auto [a, b] = fidx->Range(lo, hi);
      // These rows stand in the order of the field index, not in that of the walk. All of them are
      // looked at and the earliest by OrderLess is kept, so the result is the row a plain walk
      // would meet first.
      for (std::size_t p = a; p < b; ++p) {
        std::uint32_t r = fidx->Order()[p];
        if (!matches(r)) continue;
        if (found < 0 || im.OrderLess(r, static_cast<std::uint32_t>(found))) found = r;
      }
    }
  } else {
    for (std::size_t p = 0, n = im.SeqSize(); p < n; ++p) {
      std::uint32_t r = im.SeqAt(p);
      if (matches(r)) {
        found = r;
        break;
      }
    }
  }
  // The cursor stays where it was, although a pending edit has been posted by then.
  if (found < 0) return false;
  im.MoveTo(found);
  return true;
}

namespace {

// Key bytes of a seek value for a tag; false when no key of the tag can match.
bool SeekBytes(const Tag& t, const Value& key, bool partial, tx::CodePage cp, std::string& lo, std::string& hi,
               const std::string& what) {
  Scalar s;
  // The tag's key type decides how the value is read, and a value that cannot be turned into it
  // throws instead of finding nothing. Text keys also take a date, in its stored form.
  s.type = t.keyType;
  switch (t.keyType) {
    case ExprType::Text:
      if (auto* str = std::get_if<std::string>(&key)) s.text = tx::Encode(*str, cp);
      else if (auto* d = std::get_if<tx::Date>(&key)) s.text = d->ToDbf();
      else throw Error("Таблица " + what + ": ключ тега " + t.def.name + " текстовый.");
      break;
    case ExprType::Number:
      if (auto* d = std::get_if<double>(&key)) s.number = *d;
      else if (auto* str = std::get_if<std::string>(&key); str && tx::ParseDouble(*str)) s.number = *tx::ParseDouble(*str);
      else throw Error("Таблица " + what + ": ключ тега " + t.def.name + " числовой.");
      partial = false;
      break;
    case ExprType::Date:
      if (auto* d = std::get_if<tx::Date>(&key)) s.date = d->Serial();
      else if (auto* str = std::get_if<std::string>(&key); str && ParseDateText(*str)) s.date = ParseDateText(*str)->Serial();
      else throw Error("Таблица " + what + ": ключ тега " + t.def.name + " - дата.");
      partial = false;
      break;
    case ExprType::Logical:
      if (auto* b = std::get_if<bool>(&key)) s.logical = *b;
      else throw Error("Таблица " + what + ": ключ тега " + t.def.name + " логический.");
      partial = false;
      break;
  }
  return Table::Impl::KeyRange(t, s, !partial, lo, hi);
}

}  // namespace

bool Table::FindKey(const Value& key, bool partial) {
  Impl& im = *impl_;
  im.CheckActive();
  im.PostIfEditing();
  Tag* t = im.ActiveTag();
  if (!t) im.Fail("для поиска по ключу нужен текущий тег индекса");
  std::string lo, hi;
  if (!SeekBytes(*t, key, partial, im.store->cp(), lo, hi, im.Name())) return false;
  auto [a, b] = t->Range(lo, hi);
  // Rows come in the tag's order, so the first visible one is the answer. If none is visible, the
  // cursor does not move.
  for (std::size_t p = a; p < b; ++p) {
    std::uint32_t r = t->Order()[p];
    if (!im.Visible(r)) continue;
    im.MoveTo(r);
    return true;
  }
  return false;
}

bool Table::FindNearest(const Value& key) {
  Impl& im = *impl_;
  im.CheckActive();
  im.PostIfEditing();
  Tag* t = im.ActiveTag();
  if (!t) im.Fail("для поиска по ключу нужен текущий тег индекса");
  std::string lo, hi;
  bool exactPossible = SeekBytes(*t, key, false, im.store->cp(), lo, hi, im.Name());
  if (!exactPossible) {
    // A text longer than the key: the nearest key is the one after its first width bytes.
    if (auto* s = std::get_if<std::string>(&key)) lo = hi = tx::Encode(*s, im.store->cp()).substr(0, t->width);
  }
  auto [a, b] = t->Range(lo, hi);
  bool exact = false;
  std::int64_t found = -1;
  for (std::size_t p = a; p < b; ++p)
    if (im.Visible(t->Order()[p])) {
      found = t->Order()[p];
      exact = exactPossible;
      break;
    }
  // No visible row has the key, so the search goes on from the end of the equal stretch, which
  // gives the next visible row in the tag's order.
  if (found < 0) {
    for (std::size_t p = b; p < t->Order().size(); ++p)
      if (im.Visible(t->Order()[p])) {
        found = t->Order()[p];
        break;
      }
  }
  if (found < 0) {
    // Nothing at or after the key is visible: eof is set, but the cursor remains on its row.
    im.eof = true;
    im.Scrolled();
  } else {
    im.MoveTo(found);
  }
  // True only when a row with the key itself was found; landing on the next one gives false
  // although the cursor has moved.
  return exact;
}

// =======================================================================================
// Editing

TableState Table::State() const { return impl_->state; }

bool Table::Modified() const {
  const Impl& im = *impl_;
  // Whole buffers are compared, so a field changed and then set back to its old bytes does not
  // count as modified.
  if (im.state == TableState::Edit) return im.buf != im.orig;
  if (im.state == TableState::Insert) return im.buf != im.L().blank;
  return false;
}

void Table::Append() {
  Impl& im = *impl_;
  im.CheckActive();
  im.PostIfEditing();
  // Taken after the posting above, which may itself have added a row and moved the cursor to it.
  // cur is not changed by the insert until Post.
  im.prevCur = im.cur;
  im.buf = im.L().blank;
  im.state = TableState::Insert;
  // Marks the command this insert belongs to, so that AfterTakeBack can cancel it if that command
  // fails.
  im.editCommand = detail::ActiveFrameId();
  im.eof = im.bof = false;
  im.Calc();
  im.Notify(TableEvent::StateChanged);
  // The row is already in insert state here, so the handler can fill in its first values through
  // the field setters.
  if (AfterInsert) AfterInsert(*this);
  im.Scrolled();
}

void Table::Edit() {
  Impl& im = *impl_;
  im.CheckActive();
  if (im.Editing()) return;
  if (!im.CurValid()) return Append();  // an empty view: the edit becomes a new row
  // Copies the whole record with the deletion mark in its first byte. The second copy in orig
  // remains untouched, so Post can tell which fields were changed.
  im.buf.assign(im.store->Row(static_cast<std::uint32_t>(im.cur)), im.L().recordLength);
  im.orig = im.buf;
  im.state = TableState::Edit;
  im.editCommand = detail::ActiveFrameId();
  im.Notify(TableEvent::StateChanged);
}

bool Table::Post() {
  Impl& im = *impl_;
  if (!im.active || !im.Editing()) return true;
  // The row is still being edited here: the handler may set fields, or throw to refuse the row and
  // leave the edit open.
  if (BeforePost) BeforePost(*this);
  bool kept = true;
  if (im.state == TableState::Insert) {
    im.cur = im.store->Append(im.buf.data());
  } else {
    // The original bytes go along, so a field another user changed meanwhile is not overwritten by
    // one left alone here. They are given only if their length fits the buffer; otherwise null is
    // passed.
    kept = im.store->Update(static_cast<std::uint32_t>(im.cur), im.buf.data(),
                            im.orig.size() == im.buf.size() ? im.orig.data() : nullptr);
  }
  // Reached only when the store has taken the row. If it throws, the state and the buffer remain
  // and the user can correct and post again.
  im.state = TableState::Browse;
  im.buf.clear();
  im.eof = im.bof = false;
  if (AfterPost) AfterPost(*this);
  im.Notify(TableEvent::StateChanged);
  im.Notify(TableEvent::DataChanged);
  return kept;
}

void Table::Cancel() {
  Impl& im = *impl_;
  if (!im.active || !im.Editing()) return;
  bool wasInsert = im.state == TableState::Insert;
  im.state = TableState::Browse;
  im.buf.clear();
  if (wasInsert) {
    im.cur = im.prevCur;
    // A rollback may have shortened the table since Append, so the remembered row may no longer
    // exist.
    if (im.cur >= static_cast<std::int64_t>(im.store->rows())) im.cur = -1;
    im.eof = im.bof = im.cur < 0;
  }
  im.Notify(TableEvent::StateChanged);
  im.Notify(TableEvent::DataChanged);
  // A cancelled insert moves the cursor back, which counts as a scroll. A cancelled edit stays on
  // its row, and only the calculated values are made again from the stored bytes.
  if (wasInsert) im.Scrolled();
  else im.Calc();
}

void Table::Delete() {
  Impl& im = *impl_;
  im.CheckActive();
  // A new row is not in the store yet, so deleting it just means giving it up. Changes typed into
  // an existing row are thrown away without being posted.
  if (im.state == TableState::Insert) return Cancel();
  if (im.state == TableState::Edit) {
    im.state = TableState::Browse;
    im.buf.clear();
    im.Notify(TableEvent::StateChanged);
  }
  if (!im.CurValid()) im.Fail("нет строки для удаления");
  if (BeforeDelete) BeforeDelete(*this);
  auto row = static_cast<std::uint32_t>(im.cur);
  // The row is only marked and keeps its number, so the searches below can still start from its
  // place. Pack works on the file as a whole.
  im.store->SetDeleted(row, true);
  std::int64_t next = im.NextAfter(row);
  if (next < 0) next = im.PriorBefore(row);
  // With deleted rows shown, the only row of the view stays visible after its deletion, so the
  // cursor stays on it.
  if (next < 0 && im.showDeleted && im.Visible(row)) next = row;
  im.cur = next;
  im.eof = next < 0;
  im.bof = next < 0;
  im.Notify(TableEvent::DataChanged);
  im.Scrolled();
}

void Table::Recall() {
  Impl& im = *impl_;
  im.CheckActive();
  im.PostIfEditing();
  // Delete moves the cursor on, so a row to be brought back must first be made current again, for
  // instance by SetRecNo.
  if (!im.CurValid()) return;
  im.store->SetDeleted(static_cast<std::uint32_t>(im.cur), false);
  im.Notify(TableEvent::DataChanged);
}

bool Table::IsDeleted() const {
  const char* p = impl_->RowPtr();
  // The first byte of a record is its deletion mark, an asterisk for a deleted one. Without a row
  // the answer is false.
  return p && p[0] == '*';
}

// =======================================================================================
// Filter and tags

void Table::SetFilter(std::string_view expression) {
  Impl& im = *impl_;
  std::string text(expression);
  if (im.active) {
    // The new filter is built aside, so a faulty expression throws before the old filter, its text
    // or the pending edit has been touched.
    Expression e;
    bool sameShape = false;
    if (!tx::TrimView(text).empty()) {
      // A per-account filter comes again with another value only: its parse is reused.
      std::optional<Expression> again = im.filter.Rebound(text);
      sameShape = again.has_value();
      if (!again) again = im.pastFilter.Rebound(text);
      e = again ? std::move(*again) : Expression::Parse(text, im.L().defs, im.store->cp());
      if (e.Type() != ExprType::Logical) im.Fail("фильтр \"" + text + "\" не является логическим выражением");
    }
    im.PostIfEditing();
    // The filter of the other shape stays when only the values changed.
    if (!sameShape && !im.filter.Empty()) im.pastFilter = std::move(im.filter);
    im.filter = std::move(e);
    im.filterText = std::move(text);
    im.ComputePlan();
    // While filtering is off, the walked rows do not depend on the expression, so nothing is
    // announced. SetFiltered raises cfg when the filter comes into use.
    if (im.filtered) {
      ++im.cfg;
      im.Notify(TableEvent::DataChanged);
      First();
    }
  } else {
    im.filterText = std::move(text);
  }
}

const std::string& Table::Filter() const { return impl_->filterText; }

void Table::SetFiltered(bool on) {
  Impl& im = *impl_;
  if (im.filtered == on) return;
  if (im.active) im.PostIfEditing();
  im.filtered = on;
  if (im.active) {
    // cfg goes up before observers and First look at the rows, so they find the sequence of the
    // new setting.
    ++im.cfg;
    im.Notify(TableEvent::DataChanged);
    First();
  }
}

bool Table::Filtered() const { return impl_->filtered; }

void Table::AddIndex(const IndexDef& defIn) {
  Impl& im = *impl_;
  IndexDef def = defIn;
  def.name = tx::Trim(def.name);
  if (def.name.empty()) im.Fail("у тега индекса нет имени");
  if (tx::TrimView(def.expression).empty()) im.Fail("у тега индекса " + def.name + " нет ключевого выражения");
  if (!im.active) {
    // A declaration of the component: made on every file it opens.
    auto& d = im.declared;
    // A later declaration of the same name takes the place of the earlier one, so Open finds each
    // name once.
    d.erase(std::remove_if(d.begin(), d.end(), [&](const IndexDef& x) { return tx::EqualsNoCase(x.name, def.name); }), d.end());
    d.push_back(def);
    return;
  }
  im.PostIfEditing();
  auto have = im.store->PeekTag(def.name);
  // A tag the file has already, with this definition, is current (tags follow every change)
  // and stays the file's.
  if (have && SameDef(have->def, def)) return;
  auto own = std::find_if(im.runTags.begin(), im.runTags.end(),
                          [&](const Impl::RunTag& r) { return tx::EqualsNoCase(r.def.name, def.name); });
  // Parsed here (a bad expression throws) and filled at its first use, together with the
  // other tags declared by then.
  im.store->PutTag(im.store->DeclareTag(def));
  if (own != im.runTags.end()) {
    // This component has already replaced the tag once, so the definition it found at first is
    // left in `replaced`. Close then restores that one and not the one in between.
    own->def = def;
  } else {
    std::optional<IndexDef> replaced;
    if (have) replaced = have->def;
    im.runTags.push_back({def, replaced});
  }
  im.tag.reset();
  ++im.cfg;
  // Observers hear of it only if the walked order itself was remade; another tag does not change
  // what is shown.
  if (tx::EqualsNoCase(im.indexName, def.name)) im.Changed();
}

void Table::DeleteIndex(std::string_view name) {
  Impl& im = *impl_;
  auto& r = im.runTags;
  // The name must go from each place that could bring it back: the run tags Close undoes, the
  // declarations Open repeats, and the catalog other openings read.
  r.erase(std::remove_if(r.begin(), r.end(), [&](const Impl::RunTag& x) { return tx::EqualsNoCase(x.def.name, name); }), r.end());
  auto& d = im.declared;
  d.erase(std::remove_if(d.begin(), d.end(), [&](const IndexDef& x) { return tx::EqualsNoCase(x.name, name); }), d.end());
  std::string key = im.storeKey;
  if (key.empty() && !im.inMemory && !im.tableName.empty()) key = StoreKey(FilePath());
  if (!key.empty()) ForgetTag(key, name);
  if (im.active) {
    im.store->DropTag(name);
    if (tx::EqualsNoCase(im.indexName, name)) im.indexName.clear();
    im.tag.reset();
    im.Changed();
  }
}

std::vector<IndexDef> Table::IndexDefs() const {
  const Impl& im = *impl_;
  std::vector<IndexDef> out;
  if (im.active) {
    for (const auto& t : im.store->tags()) out.push_back(t->def);
    return out;
  }
  // A closed table has no store to ask, so its own declarations are listed first and the catalog
  // adds only names not yet there. On equal names the component's own definition counts, as it
  // does in Open.
  out = im.declared;
  if (!im.inMemory && !im.tableName.empty()) {
    std::string key = StoreKey(FilePath());
    std::lock_guard lock(RegistryMutex());
    auto it = Catalog().find(key);
    if (it != Catalog().end())
      for (const auto& def : it->second)
        if (std::none_of(out.begin(), out.end(), [&](const IndexDef& x) { return tx::EqualsNoCase(x.name, def.name); }))
          out.push_back(def);
  }
  return out;
}

void Table::SetIndexName(std::string_view tagName) {
  Impl& im = *impl_;
  std::string name = tx::Trim(tagName);
  if (!im.active) {
    // Not checked yet: the tags are known only once the file is open, and Open throws if the name
    // is not among them.
    im.indexName = name;
    im.tag.reset();
    return;
  }
  im.PostIfEditing();
  if (name.empty()) {
    if (im.indexName.empty()) return;  // already in the file's order
    im.indexName.clear();
  } else {
    auto t = im.store->FindTag(name);
    if (!t) im.Fail("нет тега индекса " + name);
    // The same tag again leaves the order and the filtered rows as they stand: rebuilding
    // them at every call made walks that set it again per pack quadratic.
    if (im.indexName == t->def.name && im.tag == t && im.tagStamp == im.store->tagsVersion()) return;
    im.indexName = t->def.name;
  }
  im.tag.reset();
  im.Changed();
}

const std::string& Table::IndexName() const { return impl_->indexName; }

// =======================================================================================
// Whole-table operations

void Table::Zap() {
  Impl& im = *impl_;
  im.CheckActive();
  // A row not yet added is given up rather than posted, as it would be wiped a moment later.
  if (im.state == TableState::Insert) Cancel();
  im.PostIfEditing();
  // Other components on this store hold cursors into its rows and would be left pointing at rows
  // that are gone.
  if (im.store->users > 1) im.Fail("таблица открыта еще в одном окне программы, ее нельзя очистить");
  im.store->Zap();
  im.cur = -1;
  im.eof = im.bof = true;
  im.Changed();
  im.Scrolled();
}

void Table::Pack() {
  Impl& im = *impl_;
  im.CheckActive();
  im.PostIfEditing();
  if (im.store->users > 1) im.Fail("таблица открыта еще в одном окне программы, ее нельзя сжать");
  im.store->Pack();
  im.Changed();
  // Packing may change the row numbers, so the old cursor means nothing any more and the walk
  // starts afresh.
  First();
}

bool Table::PackIfAlone() {
  Impl& im = *impl_;
  im.CheckActive();
  im.PostIfEditing();
  // Says no by its result where Pack would throw. The pending edit has been posted in both cases.
  if (InTransaction() || im.store->users > 1 || !im.store->PackIfAlone()) return false;
  im.Changed();
  First();
  return true;
}

void Table::SortOn(std::string_view fieldNames, bool descending) {
  Impl& im = *impl_;
  im.CheckActive();
  im.PostIfEditing();
  if (im.store->users > 1) im.Fail("таблица открыта еще в одном окне программы, ее нельзя отсортировать");
  // Lasts to the end of the function. The refresh that follows it reads what others wrote before,
  // so no row can be missing from the order worked out below.
  detail::ExclusiveScope alone(*im.store, "отсортировать");
  im.store->Refresh();
  std::vector<int> idx = im.FieldList(fieldNames, " для сортировки");
  if (idx.empty()) im.Fail("для сортировки нужно поле");
  const Layout& l = im.L();
  auto cmpField = [&](std::uint32_t a, std::uint32_t b, int f) -> int {
    std::string_view ra(im.store->Row(a) + l.offsets[f], l.lengths[f]);
    std::string_view rb(im.store->Row(b) + l.offsets[f], l.lengths[f]);
    switch (l.defs[f].type) {
      // Compares the bytes of the code page, so the order is that of the character codes, not that
      // of a dictionary.
      case FieldType::Character: return ra.compare(rb) < 0 ? -1 : (ra == rb ? 0 : 1);
      case FieldType::Date:
      case FieldType::DateTime: {
        double x = ParseStoredDate(ra, l.defs[f].type), y = ParseStoredDate(rb, l.defs[f].type);
        if (l.defs[f].type == FieldType::DateTime) {
          // Same day: compare the milliseconds too.
          if (x == y) return ra.substr(4).compare(rb.substr(4)) == 0 ? 0 : (ParseStoredNumber(ra.substr(4), FieldType::Integer) < ParseStoredNumber(rb.substr(4), FieldType::Integer) ? -1 : 1);
        }
        return x < y ? -1 : x > y ? 1 : 0;
      }
      case FieldType::Logical: return static_cast<int>(ParseStoredLogical(ra)) - static_cast<int>(ParseStoredLogical(rb));
      default: {
        double x = ParseStoredNumber(ra, l.defs[f].type), y = ParseStoredNumber(rb, l.defs[f].type);
        return x < y ? -1 : x > y ? 1 : 0;
      }
    }
  };
  std::vector<std::uint32_t> order(im.store->rows());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    for (int f : idx) {
      // The first field that differs decides. For a descending sort the comparison is turned round
      // instead of the result, so rows equal in all fields keep their former order either way.
      int c = cmpField(a, b, f);
      if (c != 0) return descending ? c > 0 : c < 0;
    }
    return false;
  });
  // order[i] holds the old number of the row that belongs at place i, and it covers deleted rows
  // too.
  im.store->Reorder(order);
  im.Changed();
  First();
}

// =======================================================================================
// Expressions on the current row

Expression Table::Compile(std::string_view text) const {
  impl_->CheckActive();
  return Expression::Parse(text, impl_->L().defs, impl_->store->cp());
}

Value Table::Evaluate(const Expression& e) const {
  const Impl& im = *impl_;
  im.CheckActive();
  const char* p = im.RowPtr();
  // Without a row the expression is worked out on a blank one, so it still yields a value of its
  // type. Matches differs: it answers false then.
  if (!p) p = im.L().blank.data();
  RowAccess r(im.L(), p, RecNo(), im.store.get());
  return e.Evaluate(r);
}

Value Table::Evaluate(std::string_view text) const { return Evaluate(Compile(text)); }

bool Table::Matches(std::string_view text) const {
  Expression e = Compile(text);
  if (e.Type() != ExprType::Logical) impl_->Fail("\"" + std::string(text) + "\" не является логическим выражением");
  const Impl& im = *impl_;
  const char* p = im.RowPtr();
  if (!p) return false;
  RowAccess r(im.L(), p, RecNo(), im.store.get());
  return e.Test(r);
}

// =======================================================================================
// RowReader

RowReader::RowReader(Table& table) : table_(&table) {
  Table::Impl& im = *table.impl_;
  im.CheckActive();
  // The reader works on its own copy of the view, shared between copies of the reader, so a table
  // that rebuilds its view does not disturb them.
  order_ = std::make_shared<const std::vector<std::uint32_t>>(im.View());
  // Rows a large file loads at their first reading are loaded here, on the table's thread.
  if (im.store->rows() > 0) im.store->Row(static_cast<std::uint32_t>(im.store->rows() - 1));
  store_ = im.store;
  version_ = im.store->version();
  MakeFields();
}

RowReader::RowReader(const RowReader& other)
    : table_(other.table_), store_(other.store_), version_(other.version_), order_(other.order_) {
  // The fields point at the row_ of the reader they belong to, so they are made anew; copied ones
  // would follow the other reader. The copy needs a Seek of its own before it is read.
  MakeFields();
}

void RowReader::MakeFields() {
  // Only stored fields are offered, since calculated values exist once per table and belong to its
  // current row.
  const int stored = table_->impl_->DataCount();
  fields_.clear();
  fields_.reserve(static_cast<std::size_t>(stored));
  for (int i = 0; i < stored; ++i) fields_.push_back(Field(table_, i, &row_));
}

void RowReader::Seek(std::size_t pos) {
  // An append may have moved the rows, an edit or another program's rows read in changed
  // them: what the reader would read now is not what its order was made over. One
  // comparison a row, so it is checked in every build.
  if (store_->version() != version_ || table_->impl_->store != store_)
    throw Error("Таблица " + store_->Describe() + " изменилась во время печати. Повторите печать.");
  // A position past the end is no error: the row becomes null and the fields read as having no
  // row.
  row_ = pos < order_->size() ? store_->Row((*order_)[pos]) : nullptr;
  if (pos + 1 < order_->size()) store_->FetchAhead((*order_)[pos + 1]);
}

// =======================================================================================
// Views

std::int64_t Table::ViewCount() const {
  if (!impl_->active) return 0;
  return static_cast<std::int64_t>(impl_->View().size());
}

std::int64_t Table::ViewPosition() const {
  Impl& im = *impl_;
  if (!im.active || im.cur < 0 || im.state == TableState::Insert) return -1;
  const auto& v = im.View();
  auto row = static_cast<std::uint32_t>(im.cur);
  // The view is sorted by OrderLess, so a binary search will do. If the current row is hidden,
  // another row stands at that place, and the answer is -1.
  auto it = std::lower_bound(v.begin(), v.end(), row, [&](std::uint32_t a, std::uint32_t b) { return im.OrderLess(a, b); });
  if (it == v.end() || *it != row) return -1;
  return it - v.begin();
}

void Table::GotoViewPosition(std::int64_t pos) {
  Impl& im = *impl_;
  im.CheckActive();
  im.PostIfEditing();
  const auto& v = im.View();
  if (pos < 0 || pos >= static_cast<std::int64_t>(v.size())) im.Fail("нет строки на позиции " + std::to_string(pos));
  im.MoveTo(v[pos]);
}

namespace {

// Reads one cell of another row through the field objects, without events.
template <typename F>
auto WithRow(Table::Impl& im, std::int64_t pos, F&& f) {
  const auto& v = im.View();
  if (pos < 0 || pos >= static_cast<std::int64_t>(v.size())) im.Fail("нет строки на позиции " + std::to_string(pos));
  std::uint32_t row = v[pos];
  const char* saved = im.readOverride;
  // The row under edit is left without an override, so that its cells show what has been typed and
  // not what is stored.
  if (!(im.state == TableState::Edit && row == im.cur)) im.readOverride = im.store->Row(row);
  // Calc overwrites the values of the current row, so they are copied here and put back on both
  // ways out.
  auto savedCalc = im.calcValues;
  auto restore = [&] {
    im.readOverride = saved;
    im.calcValues = std::move(savedCalc);
  };
  try {
    if (!im.calcDefs.empty() && im.self->OnCalcFields && !im.inCalc) {
      int d = im.disabled;
      // Sets the hold directly instead of through DisableControls, so no DataChanged follows when
      // it ends. The former depth is restored also on an exception.
      im.disabled = 1;  // no observer traffic while computing another row
      try {
        im.Calc();
      } catch (...) {
        im.disabled = d;
        throw;
      }
      im.disabled = d;
    }
    auto result = f();
    restore();
    return result;
  } catch (...) {
    restore();
    throw;
  }
}

}  // namespace

std::string Table::ViewCellText(std::int64_t pos, int fieldIndex) const {
  Impl& im = *impl_;
  im.CheckActive();
  Field& f = const_cast<Table*>(this)->FieldAt(fieldIndex);
  return WithRow(im, pos, [&] { return f.AsString(); });
}

Value Table::ViewCellValue(std::int64_t pos, int fieldIndex) const {
  Impl& im = *impl_;
  im.CheckActive();
  Field& f = const_cast<Table*>(this)->FieldAt(fieldIndex);
  return WithRow(im, pos, [&] { return f.AsValue(); });
}

Value Table::RowCellValue(std::int64_t recno, int fieldIndex) const {
  Impl& im = *impl_;
  im.CheckActive();
  if (recno < 1 || recno > static_cast<std::int64_t>(im.store->rows())) im.Fail("нет строки " + std::to_string(recno));
  Field& f = const_cast<Table*>(this)->FieldAt(fieldIndex);
  const auto row = static_cast<std::uint32_t>(recno - 1);
  const char* saved = im.readOverride;
  auto savedCalc = std::move(im.calcValues);
  // OnCalcFields is not run for this row, so a calculated field reads as null here; ViewCellValue
  // is the call that computes it. The row is named by its record number and may be hidden.
  im.calcValues.assign(savedCalc.size(), Value{});
  if (!(im.state == TableState::Edit && row == im.cur)) im.readOverride = im.store->Row(row);
  try {
    Value v = f.AsValue();
    im.readOverride = saved;
    im.calcValues = std::move(savedCalc);
    return v;
  } catch (...) {
    im.readOverride = saved;
    im.calcValues = std::move(savedCalc);
    throw;
  }
}

bool Table::RowDeleted(std::int64_t recno) const {
  Impl& im = *impl_;
  im.CheckActive();
  if (recno < 1 || recno > static_cast<std::int64_t>(im.store->rows())) im.Fail("нет строки " + std::to_string(recno));
  return im.store->IsDeleted(static_cast<std::uint32_t>(recno - 1));
}

// =======================================================================================

ControlsHeld::ControlsHeld(const std::vector<Table*>& tables) {
  for (Table* t : tables)
    if (t) {
      // A table is noted only after its hold has begun, so the destructor ends exactly the holds
      // that were made. Holds nest, so a table listed twice does no harm.
      t->DisableControls();
      held_.push_back(t);
    }
}

ControlsHeld::~ControlsHeld() {
  for (Table* t : held_) {
    // Each table has its own guard, so a failing handler of one does not leave the tables after it
    // held.
    try {
      t->EnableControls();
    } catch (...) {
      // A control that cannot show its field shows it at the next scroll.
    }
  }
}

void CopyRowsByName(Table& from, Table& to) {
  Table::Impl& src = *from.impl_;
  Table::Impl& dst = *to.impl_;
  src.CheckActive();
  dst.CheckActive();
  // A row still being edited in the target is saved first, since Append needs the buffer for the
  // copies.
  to.Post();
  struct Pair {
    int s, d;
    bool raw;
  };
  std::vector<Pair> pairs;
  const Layout& sl = src.L();
  const Layout& dl = dst.L();
  for (int d = 0; d < static_cast<int>(dl.defs.size()); ++d) {
    int s = sl.Find(dl.defs[d].name);
    if (s < 0 || sl.defs[s].type == FieldType::Memo || dl.defs[d].type == FieldType::Memo) continue;
    const FieldDef& a = sl.defs[s];
    const FieldDef& b = dl.defs[d];
    // Fields of the same form can be copied byte for byte, without the way through text or double.
    // Text qualifies only if both tables use one code page, as the same bytes would mean other
    // letters otherwise.
    bool sameForm = a.width == b.width && a.decimals == b.decimals &&
                    (a.type == b.type || ((a.type == FieldType::Integer || a.type == FieldType::ShortInt) &&
                                          (b.type == FieldType::Integer || b.type == FieldType::ShortInt))) &&
                    (a.type != FieldType::Character || src.store->cp() == dst.store->cp()) &&
                    b.type != FieldType::ShortInt;
    pairs.push_back({s, d, sameForm});
  }
  // Counted once before the copying, so rows appended on the way are not visited even if both
  // tables share a store.
  const std::uint32_t rows = src.store->rows();
  for (std::uint32_t r = 0; r < rows; ++r) {
    if (src.store->IsDeleted(r)) continue;
    to.Append();
    const char* saved = src.readOverride;
    // Lets the source's fields read row r without moving its cursor, so the source sends no scroll
    // events and keeps its place.
    src.readOverride = src.store->Row(r);
    try {
      for (const Pair& p : pairs) {
        Field& sf = from.FieldAt(p.s);
        Field& df = to.FieldAt(p.d);
        if (p.raw) {
          dst.SetBytes(p.d, std::string_view(src.readOverride + sl.offsets[p.s], sl.lengths[p.s]));
          continue;
        }
        try {
          // The appended row is blank already, so there is nothing to write for an empty value.
          if (sf.IsNull()) continue;
          switch (sf.Type()) {
            case FieldType::Character: df.SetAsString(sf.AsString()); break;
            case FieldType::Integer:
            case FieldType::ShortInt: df.SetAsInteger(sf.AsInteger()); break;
            case FieldType::Date: df.SetAsDate(sf.AsDate()); break;
            case FieldType::DateTime: df.SetAsDateTime(sf.AsDateTime()); break;
            case FieldType::Logical: df.SetAsBoolean(sf.AsBoolean()); break;
            default:
              // Taken over as text, a stored "1.50" stays "1.50"; through SetAsFloat it would
              // become the shortest form, "1.5".
              if (df.Type() == FieldType::Character) df.SetAsString(sf.AsString());
              else df.SetAsFloat(sf.AsFloat());
              break;
          }
        } catch (const Error&) {
          df.Clear();  // a value that does not convert stays blank
        }
      }
    } catch (...) {
      src.readOverride = saved;
      throw;
    }
    src.readOverride = saved;
    // Each row is posted by itself, so rows copied before a failure stay in the target unless a
    // transaction around the call takes them back.
    to.Post();
  }
}

}  // namespace dbf
