#pragma once
// Data-aware controls: a data source stands for one table of the table engine, and the
// controls bound to it (DataSource + DataField) show the field of the table's current row
// and write what a user types into it.
//
//   DataSource1 = Add<vcl::DataSource>("DataSource1", &AdsSpsLs);
//   DBEdit1 = Add<vcl::DBEdit>("DBEdit1");
//   DBEdit1->SetDataSource(DataSource1);
//   DBEdit1->SetDataField("FAM");
//   DBEdit1->SetCharCase(vcl::CharCase::Upper);
//
// Showing: a control shows the field of the current row and follows every scroll, post,
// cancel and change of the table; with no table, a closed table, an empty view or an unknown
// field it shows nothing (and stays usable for the program's own reads).
//
// Writing: a user's change is written into the field at once (on each change, before the
// control's OnChange runs), putting the table into edit state first when it is browsing and
// the source's AutoEdit is on; an empty table gets a new row. Writing never posts: the
// program posts or cancels (the caller of a dialog on OK / Cancel, a handler "posting on
// change", or the table when its cursor moves). Text that does not convert to the field
// (letters in a number field) is kept in the control and not written.
//
// Lifetimes: a data source may outlive its table (it notices the table's end and then
// shows nothing), and controls may outlive or predecease their data source.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/vcl/controls.h"

namespace vcl {

class DataLink;

class DataSource : public Component {
 public:
  DataSource(Form* owner, std::string name, dbf::Table* table = nullptr);
  ~DataSource() override;
  const char* ClassName() const override { return "TDataSource"; }

  // The table, or null when none is set or it has been destroyed.
  dbf::Table* DataSet() const;
  // Points the source at another table (or none); every bound control shows it at once.
  void SetDataSet(dbf::Table* table);
  bool AutoEdit() const { return autoEdit_; }
  void SetAutoEdit(bool on) { autoEdit_ = on; }

  // The current row, the rows or the table's state changed (not fired for field edits).
  std::function<void()> OnDataChange;

  // --- internal: links ---------------------------------------------------------------------------
  void AddLink(DataLink* l);
  void RemoveLink(DataLink* l);

  std::optional<std::string> GetProperty(std::string_view name) const override;
  std::vector<std::string> PropertyNames() const override;

 private:
  void Event(dbf::TableEvent e, int field);
  void Detach();

  dbf::Table* table_ = nullptr;
  int subscription_ = -1;
  std::weak_ptr<int> alive_;  // expires with the table's observer list
  bool autoEdit_ = true;
  std::vector<DataLink*> links_;
  std::uint64_t linkRemovals_ = 0;  // RemoveLink calls, so that Event knows when to look again
};

// The binding of one control to a field of a data source. Data-aware controls inherit it
// (most through DataControl below).
class DataLink {
 public:
  DataLink() = default;
  DataLink(const DataLink&) = delete;
  DataLink& operator=(const DataLink&) = delete;
  virtual ~DataLink();

  DataSource* GetDataSource() const { return source_; }
  void SetDataSource(DataSource* s);
  const std::string& DataField() const { return field_; }
  void SetDataField(std::string name);

  // The table of the source; null when there is none.
  dbf::Table* Table() const;
  // The bound field of the current row; null when there is no open table or no such field.
  dbf::Field* Field() const;
  // Puts the table into edit state when needed (AutoEdit) and returns the field to write
  // (the bound one, or `fieldName` when given); null when it cannot be written (no open
  // table, unknown field, AutoEdit off in browse state, or the link is read-only).
  dbf::Field* BeginEdit(std::string_view fieldName = {});
  bool LinkReadOnly() const { return linkReadOnly_; }
  void SetLinkReadOnly(bool r) { linkReadOnly_ = r; }

  // --- called by the source ---------------------------------------------------------------------------
  // `field` is the field index for FieldChanged, else -1.
  virtual void LinkEvent(dbf::TableEvent e, int field) = 0;
  void SourceGone() { source_ = nullptr; LinkEvent(dbf::TableEvent::Closed, -1); }

 protected:
  // True while the control writes its own value (its own FieldChanged is not read back).
  bool writing_ = false;
  // Writes a text into the field (the bound one, or `fieldName`) by its type; false when
  // the field cannot be written or the text does not convert.
  bool WriteText(std::string_view text, std::string_view fieldName = {});
  // Hands the bound field to `write` (after BeginEdit) while writing_ is set; nothing when
  // the field cannot be written.
  void WriteField(const std::function<void(dbf::Field&)>& write);
  // Whether an event means the shown value must be read again: never while the control
  // writes its own value (the table's state change on the way would put the old value back
  // over what the user typed), and a field change only for the bound field.
  bool Refreshes(dbf::TableEvent e, int field) const;
  // Index of the bound field in the table, -1 when none.
  int FieldIndex() const;
  // Answers the DataField/DataSource properties for the control.
  std::optional<std::string> LinkProperty(std::string_view name) const;

 private:
  DataSource* source_ = nullptr;
  std::string field_;
  bool linkReadOnly_ = false;
  // The bound field as last looked up, for that table and opening of it (FieldsStamp):
  // a control resolves its field once per opening, not at every event.
  mutable const dbf::Table* foundIn_ = nullptr;
  mutable std::uint64_t foundStamp_ = 0;
  mutable dbf::Field* found_ = nullptr;
};

// A control of class Base bound to a field: Base's properties plus DataField and
// DataSource. It shows the bound field of the current row (ShowField) whenever a change of
// the table can have touched it.
template <class Base>
class DataControl : public Base, public DataLink {
 public:
  using Base::Base;
  void LinkEvent(dbf::TableEvent e, int field) override {
    if (Refreshes(e, field)) ShowField(Field());
  }
  std::optional<std::string> GetProperty(std::string_view name) const override {
    if (auto v = LinkProperty(name)) return v;
    return Base::GetProperty(name);
  }

 protected:
  // Shows the field; null when there is no open table, no row or no such field.
  virtual void ShowField(dbf::Field* f) = 0;
};

// The width of a character field in characters (one per code-page character, as the
// table stores them); 0 for another field or none.
int CharacterWidth(const dbf::Field* f);

// Edit bound to a field. Properties as Edit plus DataField, DataSource. Bound to a
// character field, it takes no more characters than the field holds (MaxChars).
class DBEdit : public DataControl<Edit> {
 public:
  using DataControl::DataControl;
  const char* ClassName() const override { return "TDBEdit"; }
  int MaxChars() const override;

 protected:
  void ShowField(dbf::Field* f) override;
  void UserTextChanged() override;
};

// Label showing a field.
class DBText : public DataControl<Label> {
 public:
  using DataControl::DataControl;
  const char* ClassName() const override { return "TDBText"; }

 protected:
  void ShowField(dbf::Field* f) override;
};

// Check box bound to a field: a logical field is checked when true; any other field when
// its text equals ValueChecked (writing stores ValueChecked / ValueUnchecked).
class DBCheckBox : public DataControl<CheckBox> {
 public:
  using DataControl::DataControl;
  const char* ClassName() const override { return "TDBCheckBox"; }
  std::string ValueChecked = "True";
  std::string ValueUnchecked = "False";

 protected:
  void ShowField(dbf::Field* f) override;
  void UserToggled() override;
};

// Combo box whose text is a field (list of offered values in Items).
class DBComboBox : public DataControl<ComboBox> {
 public:
  using DataControl::DataControl;
  const char* ClassName() const override { return "TDBComboBox"; }
  int MaxChars() const override;

 protected:
  void ShowField(dbf::Field* f) override;
  void UserValueChanged() override;
};

class DBDateEdit : public DataControl<DateEdit> {
 public:
  using DataControl::DataControl;
  const char* ClassName() const override { return "TDBDateEdit"; }

 protected:
  void ShowField(dbf::Field* f) override;
  void UserDateChanged() override;
};

// Calculator edit bound to a number field; writes the value rounded to its decimals.
class DBCalcEdit : public DataControl<CalcEdit> {
 public:
  using DataControl::DataControl;
  const char* ClassName() const override { return "TRxDBCalcEdit"; }

 protected:
  void ShowField(dbf::Field* f) override;
  void UserValueChanged() override;
};

// Lookup box: offers the rows of a list table (ListSource) by their ListField and stands
// for the KeyField value of the chosen row. When DataSource/DataField are set, the key is
// the value of that field (shown and written like a data-aware edit); otherwise KeyValue
// is the control's own. Properties: KeyValue, Text (the list text shown), ItemIndex,
// Items, KeyField, ListField. A user's choice writes the key, moves the list table to the
// chosen row and fires OnChange (when the key changed) and OnCloseUp. A key without a list
// row shows no text.
class LookupComboBox : public Control, public DataLink {
 public:
  LookupComboBox(Container* parent, std::string name);
  ~LookupComboBox() override;
  const char* ClassName() const override { return "TDBLookupComboBox"; }
  bool TakesFocus() const override { return true; }

  DataSource* ListSource() const;
  void SetListSource(DataSource* s);
  const std::string& KeyField() const { return keyField_; }
  void SetKeyField(std::string f);
  const std::string& ListField() const { return listField_; }
  void SetListField(std::string f);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool r);

  const std::string& KeyValue() const { return key_; }
  void SetKeyValue(std::string key);
  // The list texts, one per row of the list table's view.
  std::vector<std::string> Items() const;
  int ItemIndex() const;
  std::string Text() const;

  std::function<void()> OnChange;
  std::function<void()> OnCloseUp;
  void UserSelect(int index);

  void LinkEvent(dbf::TableEvent e, int field) override;
  bool DoKeyDefault(Word key, ShiftState shift) override;
  // The row a typed text picks: the row whose key it is (any case, blanks around aside),
  // else the row its shown text picks (TypedItem, controls.h); -1 when none. `beginsKey`
  // tells whether some key begins with the text.
  int TypedRow(std::string_view typed, bool* beginsKey = nullptr) const;
  // Typed characters pick a list row by its key, else by its shown text (TypeAhead,
  // controls.h); a text that picks nothing puts back the value the typing began on, and
  // beeps.
  void DoCharDefault(char32_t ch) override;
  std::optional<std::string> GetProperty(std::string_view name) const override;
  void SetProperty(std::string_view name, std::string_view value) override;
  void UserSetProperty(std::string_view name, std::string_view value) override;
  std::vector<std::string> PropertyNames() const override;

 private:
  class ListLink;
  std::string KeyAt(std::int64_t row) const;
  void UserSelectKey(const std::string& key);
  std::unique_ptr<ListLink> list_;
  std::string keyField_;
  std::string listField_;
  std::string key_;
  bool readOnly_ = false;
  TypeAhead typed_;
  std::string typedFrom_;
};

// Makes a lookup combo without data binding of its own (a plain lookup edit).
using LookupEdit = LookupComboBox;

}  // namespace vcl
