/*
 * Carries table events to the bound controls and user input back into the table's fields. A source
 * holds one subscription to its table and passes each event to its links; a link decides whether
 * the event touches its field and, if so, has the control show it again. Input takes the opposite
 * path: BeginEdit brings the table into edit state, then the field is set while writing_ keeps the
 * link from reading its own change back. The lookup box uses two links, one inherited for the
 * field it stores and one for the table it lists.
 */
#include "platform/vcl/data.h"

#include <algorithm>

#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/backend.h"
#include "platform/vcl/form.h"

namespace vcl {

using tx::EqualsNoCase;

// --- DataSource ------------------------------------------------------------------------------------

DataSource::DataSource(Form* owner, std::string name, dbf::Table* table)
    : Component(owner, std::move(name)) {
  SetDataSet(table);
}

// Unsubscribes first, so no table event can arrive while the links are being released. The links
// are walked in a copy, because a control may unbind others as it clears itself and so change
// links_.
DataSource::~DataSource() {
  Detach();
  auto links = links_;
  links_.clear();
  for (DataLink* l : links) l->SourceGone();
}

// table_ still holds the old address after the table's end, so readers come through here and never
// follow it directly.
dbf::Table* DataSource::DataSet() const { return alive_.expired() ? nullptr : table_; }

void DataSource::Detach() {
  // The subscription number means something only to a living table; after its end there is no
  // observer list left to leave.
  if (table_ && !alive_.expired()) table_->Unsubscribe(subscription_);
  table_ = nullptr;
  subscription_ = -1;
  alive_.reset();
}

void DataSource::SetDataSet(dbf::Table* table) {
  // A new table at the address of a destroyed one is still subscribed to, because DataSet()
  // answers null once the token has expired. Setting null again is not cut short and tells the
  // links once more.
  if (table == DataSet() && table) return;
  Detach();
  table_ = table;
  if (table_) {
    // The only strong reference to the token lives in the table's observer list, so the
    // token expires when the table is destroyed and the source stops touching it.
    auto token = std::make_shared<int>(0);
    alive_ = token;
    subscription_ = table_->Subscribe([this, token](dbf::TableEvent e, int f) { Event(e, f); });
  }
  // Sent for a null table too, so that the controls clear what the former table showed.
  Event(dbf::TableEvent::DataChanged, -1);
}

void DataSource::AddLink(DataLink* l) {
  // A link added twice is kept once, and so hears each event once.
  if (std::find(links_.begin(), links_.end(), l) == links_.end()) links_.push_back(l);
}

void DataSource::RemoveLink(DataLink* l) {
  links_.erase(std::remove(links_.begin(), links_.end(), l), links_.end());
  // Counts calls, even for a link that was not in the list; that costs Event some searches but
  // changes no result.
  ++linkRemovals_;
}

void DataSource::Event(dbf::TableEvent e, int field) {
  if (!links_.empty()) {
    // The links bound when the event came, each while it is still bound: a control may
    // unbind itself or others as it shows the change. The search for it runs only once a
    // link was removed, so a form of many controls is not told in quadratic time.
    const std::uint64_t removals = linkRemovals_;
    // The usual form binds a few dozen controls: their list is copied on the stack.
    constexpr std::size_t kOnStack = 64;
    DataLink* onStack[kOnStack];
    std::vector<DataLink*> onHeap;
    DataLink** links = onStack;
    const std::size_t n = links_.size();
    // 64 links still fit on the stack; the 65th moves the whole copy to the heap. onHeap must live
    // as long as the loop, as links points into it.
    if (n <= kOnStack) {
      std::copy(links_.begin(), links_.end(), onStack);
    } else {
      onHeap = links_;
      links = onHeap.data();
    }
    // n is fixed before the loop, so a link added meanwhile is not told of this event. It has
    // already had a DataChanged of its own from SetDataSource.
    for (std::size_t k = 0; k < n; ++k) {
      DataLink* l = links[k];
      // The pointer is looked up before it is used: a destroyed link has taken itself out through
      // ~DataLink, and its copy here would dangle.
      if (linkRemovals_ != removals && std::find(links_.begin(), links_.end(), l) == links_.end()) continue;
      l->LinkEvent(e, field);
    }
  }
  // Fired after the links, so the program's handler finds the controls already showing the new
  // state.
  if (e != dbf::TableEvent::FieldChanged) Fire(OnDataChange);
}

std::optional<std::string> DataSource::GetProperty(std::string_view name) const {
  if (EqualsNoCase(name, "DataSet")) {
    dbf::Table* t = DataSet();
    return t ? t->ComponentName() : std::string();
  }
  return Component::GetProperty(name);
}

std::vector<std::string> DataSource::PropertyNames() const {
  auto v = Component::PropertyNames();
  v.emplace_back("DataSet");
  return v;
}

// --- DataLink --------------------------------------------------------------------------------------

namespace {
// Sets the flag for its own lifetime, also when the write throws.
class FlagOn {
 public:
  // The former value is not kept: leaving an inner scope on the same flag would clear it for the
  // outer one too. Scopes on one flag must therefore follow each other, not nest.
  explicit FlagOn(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagOn() { flag_ = false; }
  FlagOn(const FlagOn&) = delete;
  FlagOn& operator=(const FlagOn&) = delete;

 private:
  bool& flag_;
};
}  // namespace

DataLink::~DataLink() {
  // SourceGone has set source_ to null if the source ended first, so either side may be destroyed
  // before the other.
  if (source_) source_->RemoveLink(this);
}

// Leaves the old source before joining the new one, then makes the control show the result, or
// nothing for a null source. LinkEvent is virtual and pure here, so this must not be called from a
// DataLink constructor.
void DataLink::SetDataSource(DataSource* s) {
  if (s == source_) return;
  if (source_) source_->RemoveLink(this);
  source_ = s;
  if (source_) source_->AddLink(this);
  LinkEvent(dbf::TableEvent::DataChanged, -1);
}

void DataLink::SetDataField(std::string name) {
  field_ = std::move(name);
  // The cached field is checked by table and stamp but not by name, so a new name has to drop it
  // by hand.
  foundIn_ = nullptr;
  LinkEvent(dbf::TableEvent::DataChanged, -1);
}

dbf::Table* DataLink::Table() const { return source_ ? source_->DataSet() : nullptr; }

// Looks the field up again only when the table or its stamp differs. A name that was not found is
// cached as null as well and is not searched again until then. Correct use rests on FieldsStamp
// changing whenever the table's Field objects are replaced.
dbf::Field* DataLink::Field() const {
  dbf::Table* t = Table();
  if (!t || !t->Active() || field_.empty()) return nullptr;
  if (t != foundIn_ || t->FieldsStamp() != foundStamp_) {
    found_ = t->FindField(field_);
    foundIn_ = t;
    foundStamp_ = t->FieldsStamp();
  }
  return found_;
}

int DataLink::FieldIndex() const {
  dbf::Field* f = Field();
  return f ? f->Index() : -1;
}

// The name is resolved before Edit(), so an unknown field never puts the table into edit state.
// AutoEdit matters only in Browse; a table already being edited takes the write with AutoEdit off.
// source_ needs no check of its own, since Table() is null without it.
dbf::Field* DataLink::BeginEdit(std::string_view fieldName) {
  if (linkReadOnly_) return nullptr;
  dbf::Table* t = Table();
  if (fieldName.empty()) fieldName = field_;
  if (!t || !t->Active() || fieldName.empty()) return nullptr;
  dbf::Field* f = t->FindField(fieldName);
  if (!f) return nullptr;
  auto st = t->State();
  if (st == dbf::TableState::Browse) {
    if (!source_->AutoEdit()) return nullptr;
    {
      FlagOn writing(writing_);
      t->Edit();
    }
    f = t->FindField(fieldName);  // an empty table got a new row: read the field again
  }
  return f;
}

// BeginEdit runs before the text is converted, so on a false result the table may already be in
// edit state with the field untouched. Text fields get the text as typed, blanks included; the
// other types parse the trimmed view, which points into the local copy.
bool DataLink::WriteText(std::string_view typed, std::string_view fieldName) {
  const std::string text(typed);  // the control's own text may be refreshed meanwhile
  dbf::Field* f = BeginEdit(fieldName);
  if (!f) return false;
  std::string_view t = tx::TrimView(text);
  // Set only now because BeginEdit uses a FlagOn on the same flag and clears it on its way out.
  FlagOn writing(writing_);
  switch (f->Type()) {
    case dbf::FieldType::Character:
    case dbf::FieldType::Memo:
      f->SetAsString(text);
      return true;
    case dbf::FieldType::Numeric:
    case dbf::FieldType::Float:
    case dbf::FieldType::Double:
    case dbf::FieldType::Currency:
    case dbf::FieldType::Integer:
    case dbf::FieldType::ShortInt: {
      // Blank input empties the field instead of failing to parse: three blanks trim to nothing,
      // the field is cleared and the result is true.
      if (t.empty()) {
        f->Clear();
        return true;
      }
      auto v = CalcEdit::ParseTyped(t);  // thousands grouped by blanks too
      if (!v) return false;
      f->SetAsFloat(*v);
      return true;
    }
    case dbf::FieldType::Logical: {
      if (t.empty()) {
        f->Clear();
        return true;
      }
      auto b = ParseBool(t);
      if (!b) return false;
      f->SetAsBoolean(*b);
      return true;
    }
    case dbf::FieldType::Date:
    case dbf::FieldType::DateTime: {
      auto d = DateEdit::ParseTyped(t);
      if (!d) return false;
      f->SetAsDate(*d);
      return true;
    }
  }
  return false;
}

void DataLink::WriteField(const std::function<void(dbf::Field&)>& write) {
  dbf::Field* f = BeginEdit();
  if (!f) return;
  FlagOn writing(writing_);
  write(*f);
}

// With the bound field at index 3, a FieldChanged for 3 refreshes and one for 5 does not. Every
// other event refreshes, unless the control is writing.
bool DataLink::Refreshes(dbf::TableEvent e, int field) const {
  if (writing_) return false;
  if (e == dbf::TableEvent::FieldChanged) return field == FieldIndex();
  return true;
}

std::optional<std::string> DataLink::LinkProperty(std::string_view name) const {
  if (EqualsNoCase(name, "DataField")) return field_;
  if (EqualsNoCase(name, "DataSource")) return source_ ? source_->Name() : std::string();
  return std::nullopt;
}

// --- DBEdit ----------------------------------------------------------------------------------------

int CharacterWidth(const dbf::Field* f) {
  return f && f->Type() == dbf::FieldType::Character ? f->Width() : 0;
}

namespace {
// An explicit limit wins; else a character field's width.
int BoundLimit(int maxLength, const dbf::Field* f) {
  // A limit of 10 on a field 20 wide gives 10; no limit gives 20; no limit on a number field gives
  // 0.
  return maxLength > 0 ? maxLength : CharacterWidth(f);
}
}  // namespace

int DBEdit::MaxChars() const { return BoundLimit(MaxLength(), Field()); }

void DBEdit::ShowField(dbf::Field* f) { SetText(f ? f->AsString() : std::string()); }

void DBEdit::UserTextChanged() { WriteText(Text()); }

// --- DBText ----------------------------------------------------------------------------------------

void DBText::ShowField(dbf::Field* f) { SetCaption(f ? f->AsString() : std::string()); }

// --- DBCheckBox --------------------------------------------------------------------------------------

void DBCheckBox::ShowField(dbf::Field* f) {
  // The box is unchecked when there is no field. For non-logical fields, blanks around the text
  // and letter case are ignored, so a stored "TRUE " matches the default "True".
  if (!f) {
    SetChecked(false);
  } else if (f->Type() == dbf::FieldType::Logical) {
    SetChecked(f->AsBoolean());
  } else {
    SetChecked(EqualsNoCase(tx::Trim(f->AsString()), tx::Trim(ValueChecked)));
  }
}

void DBCheckBox::UserToggled() {
  WriteField([this](dbf::Field& f) {
    if (f.Type() == dbf::FieldType::Logical) {
      f.SetAsBoolean(Checked());
    } else {
      f.SetAsString(Checked() ? ValueChecked : ValueUnchecked);
    }
  });
}

// --- DBComboBox --------------------------------------------------------------------------------------

int DBComboBox::MaxChars() const { return BoundLimit(MaxLength(), Field()); }

void DBComboBox::ShowField(dbf::Field* f) { SetText(f ? f->AsString() : std::string()); }

void DBComboBox::UserValueChanged() { WriteText(Text()); }

// --- DBDateEdit --------------------------------------------------------------------------------------

void DBDateEdit::ShowField(dbf::Field* f) { SetDate(f ? f->AsDate() : tx::Date()); }

void DBDateEdit::UserDateChanged() {
  // Hands over the date itself, so none of WriteText's parsing by field type takes part.
  WriteField([this](dbf::Field& f) { f.SetAsDate(Date()); });
}

// --- DBCalcEdit --------------------------------------------------------------------------------------

void DBCalcEdit::ShowField(dbf::Field* f) { SetValue(f ? f->AsFloat() : 0.0); }

void DBCalcEdit::UserValueChanged() {
  WriteField([this](dbf::Field& f) { f.SetAsFloat(Value()); });
}

// --- LookupComboBox ----------------------------------------------------------------------------------

class LookupComboBox::ListLink : public DataLink {
 public:
  explicit ListLink(LookupComboBox& owner) : owner_(owner) {}
  void LinkEvent(dbf::TableEvent e, int) override {
    // Moving the list table's cursor leaves the offered rows as they are. UserSelect moves it on
    // each choice, which should not announce a new list.
    if (e == dbf::TableEvent::FieldChanged || e == dbf::TableEvent::Scrolled) return;
    owner_.Changed(Change::Items);
  }

 private:
  LookupComboBox& owner_;
};

LookupComboBox::LookupComboBox(Container* parent, std::string name)
    : Control(parent, std::move(name)), list_(std::make_unique<ListLink>(*this)) {}

// Defined here because unique_ptr needs the complete ListLink to delete it, and the header only
// declares that class.
LookupComboBox::~LookupComboBox() = default;

DataSource* LookupComboBox::ListSource() const { return list_->GetDataSource(); }

void LookupComboBox::SetListSource(DataSource* s) {
  list_->SetDataSource(s);
  // Also covers setting the same source again, where the link returns early and announces nothing.
  Changed(Change::Items);
}

void LookupComboBox::SetKeyField(std::string f) { Assign(keyField_, std::move(f), Change::Items); }

void LookupComboBox::SetListField(std::string f) { Assign(listField_, std::move(f), Change::Items); }

void LookupComboBox::SetReadOnly(bool r) { Assign(readOnly_, r); }

// The program's way to set the key: it neither writes the bound field nor moves the list table,
// and accepts a key no row has.
void LookupComboBox::SetKeyValue(std::string key) { Assign(key_, std::move(key)); }

namespace {
// A result of 0 or more also proves that the table is there and open; callers use t unchecked
// after it.
int FieldIndexOf(dbf::Table* t, const std::string& name) {
  if (!t || !t->Active() || name.empty()) return -1;
  dbf::Field* f = t->FindField(name);
  return f ? f->Index() : -1;
}
}  // namespace

// An empty result means either a blank key or no usable key field, so ItemIndex and UserSelectKey
// check the field separately.
std::string LookupComboBox::KeyAt(std::int64_t row) const {
  dbf::Table* t = list_->Table();
  int ki = FieldIndexOf(t, keyField_);
  if (ki < 0) return "";
  return tx::Trim(t->ViewCellText(row, ki));
}

std::vector<std::string> LookupComboBox::Items() const {
  std::vector<std::string> out;
  dbf::Table* t = list_->Table();
  int li = FieldIndexOf(t, listField_.empty() ? keyField_ : listField_);
  if (li < 0) return out;
  std::int64_t n = t->ViewCount();
  out.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) out.push_back(tx::Trim(t->ViewCellText(i, li)));
  return out;
}

// Searches the view from the top, so the first of equal keys wins: with rows A, B, B and key "B "
// the result is 1. An empty key counts as no choice, even if some row has a blank key.
int LookupComboBox::ItemIndex() const {
  dbf::Table* t = list_->Table();
  if (FieldIndexOf(t, keyField_) < 0) return -1;
  std::string key = tx::Trim(key_);
  if (key.empty()) return -1;
  std::int64_t n = t->ViewCount();
  for (std::int64_t i = 0; i < n; ++i) {
    if (KeyAt(i) == key) return static_cast<int>(i);
  }
  return -1;
}

std::string LookupComboBox::Text() const {
  int i = ItemIndex();
  if (i < 0) return "";
  auto items = Items();
  // A valid key row can still have no text: with an unknown list field Items() is empty, while
  // ItemIndex() searches by the key field.
  return i < static_cast<int>(items.size()) ? items[i] : std::string();
}

// The field is written first, and a refusal leaves key_, the list table and the events untouched.
// Handlers run last, when key and cursor already agree. A read-only or unusable box ignores the
// call silently; a bad index throws.
void LookupComboBox::UserSelect(int index) {
  Guarded([&] {
    if (!Usable() || readOnly_) return;
    dbf::Table* t = list_->Table();
    if (!t || index < 0 || index >= t->ViewCount()) {
      throw PropertyError(Path() + ": no list row " + std::to_string(index));
    }
    std::string key = KeyAt(index);
    // Must be compared before key_ is replaced below, or OnChange would never fire.
    bool changed = key != tx::Trim(key_);
    if (!DataField().empty()) {
      if (!WriteText(key)) return;  // the bound table cannot take it
    }
    key_ = key;
    t->GotoViewPosition(index);
    Changed();
    if (changed && OnChange) OnChange();
    Fire(OnCloseUp);
  });
}

void LookupComboBox::LinkEvent(dbf::TableEvent e, int field) {
  if (!Refreshes(e, field)) return;
  // Without a bound field the key is the control's own, and a table event must not wipe it.
  if (DataField().empty()) return;
  dbf::Field* f = Field();
  SetKeyValue(f ? tx::Trim(f->AsString()) : std::string());
}

// With nothing chosen ItemIndex() is -1, so Down picks row 0 and Up does nothing. At either end of
// the list the key is reported as not handled.
bool LookupComboBox::DoKeyDefault(Word key, ShiftState shift) {
  if (shift != ssNone) return false;
  dbf::Table* t = list_->Table();
  if (!t) return false;
  int i = ItemIndex();
  if (key == VK_DOWN && i + 1 < t->ViewCount()) {
    UserSelect(i + 1);
    return true;
  }
  if (key == VK_UP && i > 0) {
    UserSelect(i - 1);
    return true;
  }
  return false;
}

// All keys are tried before any shown text, so a whole key wins over a name. With keys 10 and 12,
// "1" matches no key but sets beginsKey; "12" returns row 1. beginsKey covers only the rows passed
// before a match, so it is decisive only when the result is -1.
int LookupComboBox::TypedRow(std::string_view typed, bool* beginsKey) const {
  if (beginsKey) *beginsKey = false;
  if (typed.empty()) return -1;
  const std::string want = tx::Upper(tx::Trim(typed));
  dbf::Table* t = list_->Table();
  const std::int64_t n = FieldIndexOf(t, keyField_) < 0 ? 0 : t->ViewCount();
  for (std::int64_t i = 0; i < n; ++i) {
    const std::string key = tx::Upper(KeyAt(i));
    if (key == want) return static_cast<int>(i);
    if (beginsKey && tx::StartsWith(key, want)) *beginsKey = true;
  }
  return TypedItem(Items(), want);
}

void LookupComboBox::DoCharDefault(char32_t ch) {
  if (readOnly_) return;
  const std::string want = typed_.Next(ch);
  // Taken only while no typed text is kept: later characters may already have picked rows and
  // changed key_.
  if (typed_.Text().empty()) typedFrom_ = tx::Trim(key_);  // the value this typing began on
  if (want.empty()) return;
  // A code is typed whole, so a text that only begins one is kept for the next character.
  // A text that is neither a code nor a name puts back the value the typing began on (its
  // first letters may have picked a name) and the user hears it.
  bool beginsKey = false;
  const int i = TypedRow(want, &beginsKey);
  if (i < 0 && !beginsKey) {
    // Skipped when the key has not moved, since choosing it again would write the field and fire
    // the events for nothing.
    if (tx::Trim(key_) != typedFrom_) UserSelectKey(typedFrom_);
    App().GetBackend().Beep();
    return;
  }
  typed_.Found(want);
  // Typing on within the text of the row already chosen does not write or fire OnCloseUp again.
  if (i >= 0 && i != ItemIndex()) UserSelect(i);
}

// Expects a trimmed key, as KeyAt returns trimmed ones. A key with a row takes the full path
// through UserSelect; one without a row is written and fires OnChange, but the list table stays
// where it is and OnCloseUp is not fired.
void LookupComboBox::UserSelectKey(const std::string& key) {
  dbf::Table* t = list_->Table();
  for (std::int64_t i = 0; t && FieldIndexOf(t, keyField_) >= 0 && i < t->ViewCount(); ++i) {
    if (KeyAt(i) == key) return UserSelect(static_cast<int>(i));
  }
  // A value no row has (none at all, mostly) is written back as it was.
  Guarded([&] {
    if (!Usable() || readOnly_) return;
    if (!DataField().empty() && !WriteText(key)) return;
    key_ = key;
    Changed();
    if (OnChange) OnChange();
  });
}

std::optional<std::string> LookupComboBox::GetProperty(std::string_view name) const {
  if (auto v = LinkProperty(name)) return v;
  if (EqualsNoCase(name, "KeyValue")) return key_;
  if (EqualsNoCase(name, "Text")) return Text();
  if (EqualsNoCase(name, "ItemIndex")) return std::to_string(ItemIndex());
  if (EqualsNoCase(name, "Items")) return JoinLines(Items());
  if (EqualsNoCase(name, "KeyField")) return keyField_;
  if (EqualsNoCase(name, "ListField")) return listField_;
  if (EqualsNoCase(name, "ReadOnly")) return BoolText(readOnly_);
  return Control::GetProperty(name);
}

void LookupComboBox::SetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "KeyValue")) return SetKeyValue(std::string(value));
  if (EqualsNoCase(name, "KeyField")) return SetKeyField(std::string(value));
  if (EqualsNoCase(name, "ListField")) return SetListField(std::string(value));
  if (EqualsNoCase(name, "ReadOnly")) return SetReadOnly(BoolValue(name, value));
  Control::SetProperty(name, value);
}

// Unlike SetProperty, this acts as the user: the value is turned into a row and goes through
// UserSelect, which writes the field and fires the events. Keys must match in case, shown texts
// need not. The range of an ItemIndex is left to UserSelect to check.
void LookupComboBox::UserSetProperty(std::string_view name, std::string_view value) {
  int index = -1;
  if (EqualsNoCase(name, "ItemIndex")) {
    index = IntValue(name, value);
  } else if (EqualsNoCase(name, "KeyValue")) {
    dbf::Table* t = list_->Table();
    std::string key = tx::Trim(value);
    for (std::int64_t i = 0; t && i < t->ViewCount(); ++i) {
      if (KeyAt(i) == key) {
        index = static_cast<int>(i);
        break;
      }
    }
    if (index < 0) ThrowBadValue(name, value);
  } else if (EqualsNoCase(name, "Text")) {
    auto items = Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (EqualsNoCase(items[i], tx::Trim(value))) {
        index = static_cast<int>(i);
        break;
      }
    }
    if (index < 0) ThrowBadValue(name, value);
  } else {
    return SetProperty(name, value);
  }
  // UserSelect would return silently on a read-only box, so the script is told here. A value
  // without a row has already been reported above.
  if (readOnly_) throw ScriptFailure("cannot change " + Path() + ": it is read-only");
  UserSelect(index);
}

std::vector<std::string> LookupComboBox::PropertyNames() const {
  auto v = Control::PropertyNames();
  v.insert(v.end(), {"KeyValue", "Text", "ItemIndex", "Items", "KeyField", "ListField",
                     "ReadOnly", "DataField", "DataSource"});
  return v;
}

}  // namespace vcl
