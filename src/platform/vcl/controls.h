#pragma once
// The plain controls: labels, buttons, edits (plain, mask, button, folder and file edits,
// memo), combo boxes, check boxes, radio groups, list boxes, spin, date and calculator
// edits, panels, group boxes, page and tab controls, the status bar.
//
// Constructors are called through Form::Add<T>(parent?, name, ...); the extra argument is
// the caption or text where a control has one.
//
// Setters change the state without events; the User* calls (and UserSetProperty, see
// component.h) act as a person would and fire OnChange/OnClick. Every control answers to
// the common properties (Visible, Showing, Enabled, Hint, Left, Top, Width, Height, Bold,
// FontColor, FontName, FontSize, Color, Focused) and to those listed with it below.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/date.h"
#include "platform/vcl/component.h"

namespace vcl {

// --- picking an item by typing -------------------------------------------------------------
// Every list a person picks from by typing (a combo box that takes no text of its own, a
// lookup box, a list box, a grid's code picker) picks alike: the characters typed within
// 1.5 s of each other make one text, and that text picks the item it equals (any case,
// blanks around the item ignored), and only when no item equals it the first item that
// begins with it. "НР" typed picks "НР", never "НРИВ" listed before it.

// The item `typed` picks among `count` items (`itemAt` gives item i); -1 when none equals
// or begins with it, or when `typed` is empty.
std::int64_t TypedItem(std::int64_t count, const std::function<std::string(std::int64_t)>& itemAt,
                       std::string_view typed);
int TypedItem(const std::vector<std::string>& items, std::string_view typed);

// The text typed so far into one list.
class TypeAhead {
 public:
  // The text to seek once `ch` is typed: what was typed before (unless 1.5 s passed since),
  // then `ch`; a backspace takes the last character back. Empty when nothing is left to
  // seek or `ch` is no character to seek.
  std::string Next(char32_t ch);
  // The text found an item: the next character adds to it. A text that found nothing is
  // not kept, so a mistyped character does not spoil the next one.
  void Found(std::string text) { text_ = std::move(text); }
  void Clear() { text_.clear(); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::int64_t at_ = 0;  // steady clock, milliseconds, of the last character
};

// Label. Properties: Caption, WordWrap. A caption may hold line breaks ("\n" or "\r\n").
class Label : public Control {
 public:
  Label(Container* parent, std::string name, std::string caption = "");
  const char* ClassName() const override { return "TLabel"; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string c);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool w);
  Alignment GetAlignment() const { return alignment_; }
  void SetAlignment(Alignment a);

  std::optional<std::string> GetProperty(std::string_view name) const override;
  void SetProperty(std::string_view name, std::string_view value) override;
  std::vector<std::string> PropertyNames() const override;

 private:
  std::string caption_;
  bool wordWrap_ = false;
  Alignment alignment_ = Alignment::Left;
};

// Push button. Properties: Caption, Default, Cancel, ModalResult, WordWrap.
// A click first gives the form the button's ModalResult (when not mrNone), then runs
// OnClick, so a handler that refuses can keep the form open by setting the form's result
// back to mrNone. When OnClick throws, the form's result goes back to what it was before
// the click, so a dialog never closes as if a failed command had succeeded. Enter in the
// form presses the Default button, Esc the Cancel button.
// A caption holding "\n" is shown on several lines (WordWrap is then set by itself).
class Button : public Control {
 public:
  Button(Container* parent, std::string name, std::string caption = "");
  const char* ClassName() const override { return "TButton"; }
  bool TakesFocus() const override { return true; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string c);
  bool Default() const { return default_; }
  void SetDefault(bool d);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool c);
  ModalResult GetModalResult() const { return modalResult_; }
  void SetModalResult(ModalResult r) { modalResult_ = r; }
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool w);

  void DoClick() override;
  std::optional<std::string> GetProperty(std::string_view name) const override;
  void SetProperty(std::string_view name, std::string_view value) override;
  std::vector<std::string> PropertyNames() const override;

 private:
  std::string caption_;
  bool default_ = false;
  bool cancel_ = false;
  bool wordWrap_ = false;
  ModalResult modalResult_ = mrNone;
};

// A flat button of a tool bar or panel that takes no focus (speed button). Hint is shown
// as its tool tip.
class SpeedButton : public Button {
 public:
  using Button::Button;
  const char* ClassName() const override { return "TSpeedButton"; }
  bool TakesFocus() const override { return false; }
};

enum class CharCase { Normal, Upper, Lower };

// One-line edit. Properties: Text, MaxLength (characters, 0 = no limit), CharCase
// (Normal/Upper/Lower), ReadOnly.
// Typing (UserSetText, UserChar) converts the case, cuts the text to MaxLength and fires
// OnChange when the text changed; a read-only edit ignores typing. SetText stores the text
// as given.
class Edit : public Control {
 public:
  Edit(Container* parent, std::string name, std::string text = "");
  const char* ClassName() const override { return "TEdit"; }
  bool TakesFocus() const override { return true; }

  const std::string& Text() const { return text_; }
  void SetText(std::string t);
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int n) { maxLength_ = n; }
  // The most characters typing may leave (0 = no limit): MaxLength, or for an edit bound
  // to a character field that field's width when MaxLength is not set.
  virtual int MaxChars() const { return maxLength_; }
  CharCase GetCharCase() const { return charCase_; }
  void SetCharCase(CharCase c) { charCase_ = c; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool r);

  std::function<void()> OnChange;

  // As typed by a user (inside the guard). The text goes through Normalize first.
  void UserSetText(std::string_view text);
  // The text a user's typing would leave: case converted, cut to MaxLength (mask edits
  // also fit it to the mask).
  virtual std::string Normalize(std::string_view typed) const;

  void DoCharDefault(char32_t ch) override;
  std::optional<std::string> GetProperty(std::string_view name) const override;
  void SetProperty(std::string_view name, std::string_view value) override;
  void UserSetProperty(std::string_view name, std::string_view value) override;
  std::vector<std::string> PropertyNames() const override;

 protected:
  // Called after a user changed the text, before OnChange (data-aware edits write here).
  virtual void UserTextChanged() {}
  // Applies a typed text without the guard; true when it changed.
  bool ApplyTyped(std::string_view text);

 private:
  std::string text_;
  int maxLength_ = 0;
  CharCase charCase_ = CharCase::Normal;
  bool readOnly_ = false;
};

// Edit with an input mask in the classic notation "mask;save;blank": 0 digit, 9 digit or
// blank, L letter, l letter or blank, A letter or digit, a letter, digit or blank, C any
// character, c any or blank, > and < turn what follows to upper / lower case, \ makes the
// next character a literal; other characters are literals. With save "1" (the default)
// Text keeps the literals ("999-999-999999;1;_" gives "087-123-456789"), with "0" it holds
// only the typed places. Typed text is fitted to the mask: literals are put in, characters
// that do not fit their place are skipped, unfilled places read as blanks. A text with
// nothing typed is "" (not a row of literals).
class MaskEdit : public Edit {
 public:
  MaskEdit(Container* parent, std::string name, std::string mask = "");
  const char* ClassName() const override { return "TMaskEdit"; }
  const std::string& EditMask() const { return mask_; }
  void SetEditMask(std::string m);
  std::string Normalize(std::string_view typed) const override;
  // The text fitted to a mask (exposed for tests of the mask rules).
  static std::string ApplyMask(std::string_view mask, std::string_view typed);

  std::optional<std::string> GetProperty(std::string_view name) const override;
  void SetProperty(std::string_view name, std::string_view value) override;

 private:
  std::string mask_;
};

// Edit with a small button beside it (combo edit). Pressing the button (UserButtonClick;
// the scenario runner's "click" on such an edit) runs OnButtonClick, then the button's own
// action (folder and file edits browse). ReadOnly keeps the text from typing while the
// button still works (a pick-only field).
class ButtonEdit : public Edit {
 public:
  ButtonEdit(Container* parent, std::string name, std::string text = "");
  const char* ClassName() const override { return "TComboEdit"; }
  std::function<void()> OnButtonClick;
  void UserButtonClick();
  // The button's own action after OnButtonClick; nothing for a plain button edit.
  virtual void DoButtonClick() {}

 protected:
  // Takes a choice of the button's dialog as typed, also in a pick-only (read-only) edit.
  void TakeChoice(std::string_view text);
};

// Folder edit: Text is a folder path; the button opens the folder dialog of the backend
// (headless: an answer queued under this control's name) and a choice sets Text as typed.
class DirectoryEdit : public ButtonEdit {
 public:
  using ButtonEdit::ButtonEdit;
  const char* ClassName() const override { return "TDirectoryEdit"; }
  void DoButtonClick() override;
};

// File edit: like the folder edit with a file dialog; Filter as in the open dialog
// ("Файлы XML|*.xml|Все файлы|*.*").
class FileEdit : public ButtonEdit {
 public:
  using ButtonEdit::ButtonEdit;
  const char* ClassName() const override { return "TFilenameEdit"; }
  const std::string& Filter() const { return filter_; }
  void SetFilter(std::string f) { filter_ = std::move(f); }
  void DoButtonClick() override;

 private:
  std::string filter_;
};

// Multi-line edit. Text holds the lines joined by "\n"; Lines gives them split.
class Memo : public Edit {
 public:
  using Edit::Edit;
  const char* ClassName() const override { return "TMemo"; }
  std::vector<std::string> Lines() const;
  void SetLines(const std::vector<std::string>& lines);
  void AddLine(std::string_view line);
  bool DoKeyDefault(Word key, ShiftState shift) override;  // keeps Enter
};

enum class ComboStyle { DropDown, DropDownList };

// Combo box. Properties: Items (lines joined by "\n"), ItemIndex (-1 = none), Text, Style
// (DropDown = editable, DropDownList = choice only), MaxLength, Items.Count.
// SetItemIndex sets Text to the item; SetText selects the item equal to the text, or else
// equal without regard to case (else -1, and a DropDownList box drops the text).
// A user's choice or typing fires OnChange, and a choice from the list also OnSelect and
// OnCloseUp. In DropDownList style a typed text must equal an item (PropertyError if not),
// and characters typed into the box pick an item (TypeAhead); in DropDown style they are
// added to the text, which selects the item it equals and never completes to a longer one.
class ComboBox : public Control {
 public:
  ComboBox(Container* parent, std::string name);
  const char* ClassName() const override { return "TComboBox"; }
  bool TakesFocus() const override { return true; }

  const std::vector<std::string>& Items() const { return items_; }
  void SetItems(std::vector<std::string> items);
  void AddItem(std::string item);
  void ClearItems();
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int i);
  const std::string& Text() const { return text_; }
  void SetText(std::string t);
  ComboStyle Style() const { return style_; }
  void SetStyle(ComboStyle s);
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int n) { maxLength_ = n; }
  // As Edit::MaxChars.
  virtual int MaxChars() const { return maxLength_; }
  CharCase GetCharCase() const { return charCase_; }
  void SetCharCase(CharCase c) { charCase_ = c; }

  std::function<void()> OnChange;
  std::function<void()> OnSelect;
  std::function<void()> OnCloseUp;

  void UserSelect(int index);
  void UserSetText(std::string_view text);

  bool DoKeyDefault(Word key, ShiftState shift) override;
  void DoCharDefault(char32_t ch) override;
  std::optional<std::string> GetProperty(std::string_view name) const override;
  void SetProperty(std::string_view name, std::string_view value) override;
  void UserSetProperty(std::string_view name, std::string_view value) override;
  std::vector<std::string> PropertyNames() const override;

 protected:
  virtual void UserValueChanged() {}

 private:
  void TypeText(std::string_view text);
  std::vector<std::string> items_;
  int itemIndex_ = -1;
  std::string text_;
  TypeAhead typed_;
  ComboStyle style_ = ComboStyle::DropDown;
  int maxLength_ = 0;
  CharCase charCase_ = CharCase::Normal;
};

// Check box. Properties: Caption, Checked, ReadOnly. A click toggles Checked (unless
// read-only) and fires OnClick; SetChecked fires nothing.
class CheckBox : public Control {
 public:
  CheckBox(Container* parent, std::string name, std::string caption = "");
  const char* ClassName() const override { return "TCheckBox"; }
  bool TakesFocus() const override { return true; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string c);
  bool Checked() const { return checked_; }
  void SetChecked(bool c);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool r);

  void DoClick() override;
  bool DoKeyDefault(Word key, ShiftState shift) override;  // Space toggles
  std::optional<std::string> GetProperty(std::string_view name) const override;
  void SetProperty(std::string_view name, std::string_view value) override;
  void UserSetProperty(std::string_view name, std::string_view value) override;
  std::vector<std::string> PropertyNames() const override;

 protected:
  virtual void UserToggled() {}

 private:
  std::string caption_;
  bool checked_ = false;
  bool readOnly_ = false;
};

// Group of radio buttons. Properties: Caption, Items, ItemIndex, Columns, Text. A user's
// choice of another item sets ItemIndex and fires OnClick.
class RadioGroup : public Control {
 public:
  RadioGroup(Container* parent, std::string name, std::string caption = "");
  const char* ClassName() const override { return "TRadioGroup"; }
  bool TakesFocus() const override { return true; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string c);
  const std::vector<std::string>& Items() const { return items_; }
  void SetItems(std::vector<std::string> items);
  void AddItem(std::string item);
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int i);
  int Columns() const { return columns_; }
  void SetColumns(int c);

  void UserSelect(int index);

  std::optional<std::string> GetProperty(std::string_view name) const override;
  void SetProperty(std::string_view name, std::string_view value) override;
  void UserSetProperty(std::string_view name, std::string_view value) override;
  std::vector<std::string> PropertyNames() const override;

 protected:
  virtual void UserChose() {}

 private:
  std::string caption_;
  std::vector<std::string> items_;
  int itemIndex_ = -1;
  int columns_ = 1;
};

// List box. Properties: Items, ItemIndex, Items.Count. A user's choice fires OnClick;
// Up/Down/Home/End move the choice.
class ListBox : public Control {
 public:
  ListBox(Container* parent, std::string name);
  const char* ClassName() const override { return "TListBox"; }
  bool TakesFocus() const override { return true; }
  const std::vector<std::string>& Items() const { return items_; }
  void SetItems(std::vector<std::string> items);
  void AddItem(std::string item);
  void ClearItems();
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int i);

  void UserSelect(int index);

  bool DoKeyDefault(Word key, ShiftState shift) override;
  // Typed characters pick an item (TypeAhead).
  void DoCharDefault(char32_t ch) override;
  std::optional<std::string> GetProperty(std::string_view name) const override;
  void SetProperty(std::string_view name, std::string_view value) override;
  void UserSetProperty(std::string_view name, std::string_view value) override;
  std::vector<std::string> PropertyNames() const override;

 private:
  std::vector<std::string> items_;
  int itemIndex_ = -1;
  TypeAhead typed_;
};

// Whole-number spin edit. Properties: Value, MinValue, MaxValue (both 0 = no limits),
// Increment, Text. Values are kept within the limits; Up/Down step by Increment. A user's
// change fires OnChange; text that is not a whole number is refused (PropertyError).
class SpinEdit : public Control {
 public:
  SpinEdit(Container* parent, std::string name);
  const char* ClassName() const override { return "TSpinEdit"; }
  bool TakesFocus() const override { return true; }
  long long Value() const { return value_; }
  void SetValue(long long v);
  long long MinValue() const { return min_; }
  long long MaxValue() const { return max_; }
  void SetRange(long long min, long long max);
  long long Increment() const { return increment_; }
  void SetIncrement(long long i) { increment_ = i; }
  std::string Text() const;

  std::function<void()> OnChange;
  void UserSetValue(long long v);

  bool DoKeyDefault(Word key, ShiftState shift) override;
  std::optional<std::string> GetProperty(std::string_view name) const override;
  void SetProperty(std::string_view name, std::string_view value) override;
  void UserSetProperty(std::string_view name, std::string_view value) override;
  std::vector<std::string> PropertyNames() const override;

 private:
  long long Clamp(long long v) const;
  long long value_ = 0;
  long long min_ = 0, max_ = 0;
  long long increment_ = 1;
};

// Date edit with a four-digit year. Properties: Date / Text ("DD.MM.YYYY", "" for the
// empty date, which is day 0). A user may type "DD.MM.YYYY", "D.M.YYYY", "YYYY-MM-DD" or
// nothing; any other text is refused (PropertyError). A user's change fires OnChange.
class DateEdit : public Control {
 public:
  DateEdit(Container* parent, std::string name);
  const char* ClassName() const override { return "TDateEdit"; }
  bool TakesFocus() const override { return true; }
  tx::Date Date() const { return date_; }
  void SetDate(tx::Date d);
  std::string Text() const { return date_.ToDmy(); }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool r);

  std::function<void()> OnChange;
  void UserSetDate(tx::Date d);
  // Reads a typed date; nothing when the text is neither empty nor a date.
  static std::optional<tx::Date> ParseTyped(std::string_view text);

  std::optional<std::string> GetProperty(std::string_view name) const override;
  void SetProperty(std::string_view name, std::string_view value) override;
  void UserSetProperty(std::string_view name, std::string_view value) override;
  std::vector<std::string> PropertyNames() const override;

 protected:
  virtual void UserDateChanged() {}

 private:
  tx::Date date_;
  bool readOnly_ = false;
};

// Calculator edit for amounts. Properties: Value, Text (the shown text), Decimals (default
// 2), DisplayFormat (",0.00" style; "" = fixed with Decimals), ReadOnly. SetRange limits
// what a user enters (equal limits, such as the default 0 and 0: none).
// Value() is always rounded half away from zero to Decimals places, whatever was set or
// typed. A user may type "1234,5" or "1 234.50"; text that is not a number is refused.
class CalcEdit : public Control {
 public:
  CalcEdit(Container* parent, std::string name);
  const char* ClassName() const override { return "TRxCalcEdit"; }
  bool TakesFocus() const override { return true; }
  double Value() const;
  void SetValue(double v);
  int Decimals() const { return decimals_; }
  void SetDecimals(int d);
  const std::string& DisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(std::string f);
  double MinValue() const { return min_; }
  double MaxValue() const { return max_; }
  void SetRange(double min, double max);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool r);
  std::string Text() const;

  std::function<void()> OnChange;
  void UserSetValue(double v);
  static std::optional<double> ParseTyped(std::string_view text);

  std::optional<std::string> GetProperty(std::string_view name) const override;
  void SetProperty(std::string_view name, std::string_view value) override;
  void UserSetProperty(std::string_view name, std::string_view value) override;
  std::vector<std::string> PropertyNames() const override;

 protected:
  virtual void UserValueChanged() {}

 private:
  double value_ = 0;
  int decimals_ = 2;
  std::string displayFormat_;
  double min_ = 0, max_ = 0;
  bool readOnly_ = false;
};

// Rounds half away from zero to `decimals` places (the value a calculator edit returns).
double RoundTo(double v, int decimals);
// Number text by a picture in the classic notation: "0" a digit always shown, "#" a digit
// shown when needed, "," in the integer part groups thousands with a blank, "." the decimal
// point. "#0.00" of 1234.5 is "1234.50"; ",0.00" is "1 234.50"; "0.####" of 2.5 is "2.5".
std::string FormatFloat(std::string_view picture, double v);

// Panel and group box: containers with a caption. Panels are often shown and hidden as a
// whole and aligned to an edge of the form (SetAlign).
class Panel : public Container {
 public:
  Panel(Container* parent, std::string name, std::string caption = "");
  const char* ClassName() const override { return "TPanel"; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string c);
  std::optional<std::string> GetProperty(std::string_view name) const override;
  void SetProperty(std::string_view name, std::string_view value) override;
  std::vector<std::string> PropertyNames() const override;

 private:
  std::string caption_;
};

class GroupBox : public Panel {
 public:
  using Panel::Panel;
  const char* ClassName() const override { return "TGroupBox"; }
};

class PageControl;

// One page of a page control; its controls are added with the page as parent. TabVisible
// off removes the page's tab (the page can then not be chosen).
class TabSheet : public Container {
 public:
  TabSheet(Container* parent, std::string name, std::string caption = "");
  const char* ClassName() const override { return "TTabSheet"; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string c);
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool v);
  PageControl* Owner() const;
  int PageIndex() const;
  std::optional<std::string> GetProperty(std::string_view name) const override;
  void SetProperty(std::string_view name, std::string_view value) override;
  std::vector<std::string> PropertyNames() const override;

 private:
  std::string caption_;
  bool tabVisible_ = true;
};

// Page control: pages are added with Form::Add<TabSheet>(pageControl, name, caption).
// Properties: ActivePageIndex (-1 when no page), ActivePage (page name), PageCount.
// A user's choice of a page fires OnChange; choosing a hidden page is refused.
// The active page stays as it was between showings of the form.
class PageControl : public Container {
 public:
  PageControl(Container* parent, std::string name);
  const char* ClassName() const override { return "TPageControl"; }
  bool TakesFocus() const override { return true; }
  std::vector<TabSheet*> Pages() const;
  int PageCount() const { return static_cast<int>(Pages().size()); }
  TabSheet* Page(int i) const;
  TabSheet* ActivePage() const;
  int ActivePageIndex() const { return active_; }
  void SetActivePage(TabSheet* page);
  void SetActivePageIndex(int i);

  std::function<void()> OnChange;
  void UserSelectPage(int i);

  std::optional<std::string> GetProperty(std::string_view name) const override;
  void SetProperty(std::string_view name, std::string_view value) override;
  void UserSetProperty(std::string_view name, std::string_view value) override;
  std::vector<std::string> PropertyNames() const override;

 private:
  friend class TabSheet;
  int active_ = -1;
};

// Tab control: a row of tabs over one area of controls (the program switches what the
// area shows in OnChange). Properties: Tabs, TabIndex.
class TabControl : public Container {
 public:
  TabControl(Container* parent, std::string name);
  const char* ClassName() const override { return "TTabControl"; }
  bool TakesFocus() const override { return true; }
  const std::vector<std::string>& Tabs() const { return tabs_; }
  void SetTabs(std::vector<std::string> tabs);
  int TabIndex() const { return tabIndex_; }
  void SetTabIndex(int i);

  std::function<void()> OnChange;
  void UserSelectTab(int i);

  std::optional<std::string> GetProperty(std::string_view name) const override;
  void SetProperty(std::string_view name, std::string_view value) override;
  void UserSetProperty(std::string_view name, std::string_view value) override;
  std::vector<std::string> PropertyNames() const override;

 private:
  std::vector<std::string> tabs_;
  int tabIndex_ = -1;
};

// Status bar with panels. Properties: "Panels[i]" (text of panel i), Panels.Count, SimpleText.
// Setting the text of a panel past the last one adds panels up to it.
class StatusBar : public Control {
 public:
  StatusBar(Container* parent, std::string name);
  const char* ClassName() const override { return "TStatusBar"; }
  struct PanelInfo {
    std::string text;
    int width = 0;  // pixels; 0 = share the rest
  };
  const std::vector<PanelInfo>& Panels() const { return panels_; }
  void AddPanel(int width = 0);
  std::string PanelText(int i) const;
  void SetPanelText(int i, std::string text);
  const std::string& SimpleText() const { return simpleText_; }
  void SetSimpleText(std::string t);

  std::optional<std::string> GetProperty(std::string_view name) const override;
  void SetProperty(std::string_view name, std::string_view value) override;
  std::vector<std::string> PropertyNames() const override;

 private:
  std::vector<PanelInfo> panels_;
  std::string simpleText_;
};

// Lines of a text split at "\n" (a "\r" before it is dropped); an empty text has no lines.
std::vector<std::string> SplitLines(std::string_view text);
std::string JoinLines(const std::vector<std::string>& lines);

}  // namespace vcl
