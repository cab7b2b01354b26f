/*
 * Keeps the state and behaviour of the standard controls, from labels and edits to tabs and status
 * bars, apart from any widget; a peer is merely told what changed. A change takes one of two
 * routes: a plain setter stores it and fires no event, while a user action checks the input,
 * stores the result, tells the peer and fires the event last, so that handlers see the new state.
 * Typed characters and keys arrive in DoCharDefault and DoKeyDefault and end in the same code as
 * the user actions. Properties by name are matched against the control's own names first, and the
 * rest goes to the base class. An index that names no item is stored as -1, nothing chosen.
 */
#include "platform/vcl/controls.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/form.h"
#include "platform/vcl/menus.h"

namespace vcl {

using tx::EqualsNoCase;

namespace {

// Component::IntValue and BoolValue with messages that say what a control's value must be.
int ParseIntValue(const Component& c, std::string_view name, std::string_view value) {
  auto v = tx::ParseInt(value);
  if (!v) throw PropertyError(c.Path() + "." + std::string(name) + ": \"" + std::string(value) +
                              "\" is not a whole number");
  return *v;
}

bool ParseBoolValue(const Component& c, std::string_view name, std::string_view value) {
  auto v = ParseBool(value);
  if (!v) throw PropertyError(c.Path() + "." + std::string(name) + ": \"" + std::string(value) +
                              "\" is not True or False");
  return *v;
}

std::string ApplyCase(std::string_view s, CharCase cc) {
  switch (cc) {
    case CharCase::Upper: return tx::Upper(s);
    case CharCase::Lower: return tx::Lower(s);
    default: return std::string(s);
  }
}

// Zero or a negative limit means no limit. The limit counts characters and not bytes, so a letter
// of several UTF-8 bytes counts once: "abcdef" cut to 4 is "abcd".
std::string CutTo(std::string_view s, int maxChars) {
  if (maxChars <= 0) return std::string(s);
  return std::string(tx::LeftChars(s, static_cast<std::size_t>(maxChars)));
}

std::string DropLastChar(const std::string& s) {
  // An empty text must leave here, because the unsigned n - 1 below would wrap around at 0.
  if (s.empty()) return s;
  std::size_t n = tx::CharCount(s);
  return std::string(tx::LeftChars(s, n - 1));
}

// `text` once `ch` is typed at its end (a backspace takes the last character); nothing for
// a key that types no character.
std::optional<std::string> AfterTyping(const std::string& text, char32_t ch) {
  // Backspace is itself below 32, so it has to be tested before the next line turns control
  // characters away. On an empty text it gives an empty text, not nothing.
  if (ch == U'\b') return DropLastChar(text);
  // Enter and Tab end here and type nothing; a Memo gets its line breaks from DoKeyDefault
  // instead.
  if (ch < 32) return std::nullopt;
  std::string t = text;
  tx::AppendUtf8(t, ch);
  return t;
}

// Whether `i` is the index of an element of `v`.
template <class T>
bool InRange(const std::vector<T>& v, int i) {
  return i >= 0 && i < static_cast<int>(v.size());
}

// The item at `i`; "" when there is none.
std::string ItemAt(const std::vector<std::string>& items, int i) {
  return InRange(items, i) ? items[i] : std::string();
}

// An exact match anywhere wins over one that differs in case: in {"ab", "AB"} the text "AB" finds
// 1 and "Ab" finds 0. Among equal items the first is taken, and -1 means none.
int FindItem(const std::vector<std::string>& items, std::string_view text) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == text) return static_cast<int>(i);
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (EqualsNoCase(items[i], text)) return static_cast<int>(i);
  }
  return -1;
}

// Answers the item names shared by the list-like controls; nothing lets the caller go on to its
// base class.
std::optional<std::string> ItemsProperty(const std::vector<std::string>& items,
                                         std::string_view name) {
  if (EqualsNoCase(name, "Items") || EqualsNoCase(name, "Tabs")) return JoinLines(items);
  if (EqualsNoCase(name, "Items.Count") || EqualsNoCase(name, "Tabs.Count")) {
    return std::to_string(items.size());
  }
  // Items[i]
  if ((tx::StartsWith(tx::Upper(name), "ITEMS[") || tx::StartsWith(tx::Upper(name), "TABS[")) &&
      name.back() == ']') {
    // For "Items[12]" the bracket stands at 5 and the size is 9, so two characters from position 6
    // are read. An index that is no number or out of range reads as an empty text, not as an
    // unknown property.
    auto open = name.find('[');
    auto i = tx::ParseInt(name.substr(open + 1, name.size() - open - 2));
    return i ? ItemAt(items, *i) : std::string();
  }
  return std::nullopt;
}

// The names of an enumerated property's values: the plain one and the classic one.
template <class E>
struct EnumName {
  E value;
  const char* name;
  const char* classic;
};

// Reading gives the plain name, while writing accepts the plain and the classic one, both without
// regard to case.
constexpr EnumName<CharCase> kCharCases[] = {
    {CharCase::Normal, "Normal", "ecNormal"},
    {CharCase::Upper, "Upper", "ecUpperCase"},
    {CharCase::Lower, "Lower", "ecLowerCase"},
};

constexpr EnumName<ComboStyle> kComboStyles[] = {
    {ComboStyle::DropDown, "DropDown", "csDropDown"},
    {ComboStyle::DropDownList, "DropDownList", "csDropDownList"},
};

// A value missing from the table reads as its first row, so the first row should hold the default.
template <class E, std::size_t N>
std::string EnumText(const EnumName<E> (&names)[N], E value) {
  for (const auto& n : names) {
    if (n.value == value) return n.name;
  }
  return names[0].name;
}

// Either name of a value, without regard to case; nothing for another text.
template <class E, std::size_t N>
std::optional<E> ParseEnum(const EnumName<E> (&names)[N], std::string_view text) {
  for (const auto& n : names) {
    if (EqualsNoCase(text, n.name) || EqualsNoCase(text, n.classic)) return n.value;
  }
  return std::nullopt;
}

}  // namespace

// --- picking an item by typing ---------------------------------------------------------------

std::int64_t TypedItem(std::int64_t count, const std::function<std::string(std::int64_t)>& itemAt,
                       std::string_view typed) {
  // Every item starts with the empty text, so without this test an empty input would choose the
  // first one.
  if (typed.empty()) return -1;
  const std::string want = tx::Upper(typed);
  std::int64_t first = -1;
  // A full match wins over an earlier item that merely starts with the text: typing "1" in {"10",
  // "1"} gives 1, not 0. So the loop reads on after a prefix match, up to the last item if no full
  // match comes.
  for (std::int64_t i = 0; i < count; ++i) {
    // The item is trimmed and the typed text is not, so leading blanks in a list do not hinder the
    // search.
    const std::string item = tx::Upper(tx::Trim(itemAt(i)));
    if (item == want) return i;
    if (first < 0 && tx::StartsWith(item, want)) first = i;
  }
  return first;
}

int TypedItem(const std::vector<std::string>& items, std::string_view typed) {
  return static_cast<int>(TypedItem(
      static_cast<std::int64_t>(items.size()), [&](std::int64_t i) { return items[static_cast<std::size_t>(i)]; },
      typed));
}

// Returns the text to search for, in upper case, without storing it. The caller reports it through
// Found once an item matches; a letter that leads nowhere is thus forgotten and the next one is
// tried on the old text.
std::string TypeAhead::Next(char32_t ch) {
  using Clock = std::chrono::steady_clock;
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
  // After a pause of more than 1500 ms the next letter starts a new word. The steady clock keeps
  // this right when the system time is changed.
  if (now - at_ > 1500) text_.clear();
  at_ = now;
  const std::optional<std::string> want = AfterTyping(text_, ch);
  // A key that types no character gives an empty text, which TypedItem answers with -1.
  return want ? tx::Upper(*want) : std::string();
}

// Takes both "\n" and "\r\n" as line ends, and an ending at the very end adds no empty line:
// "a\r\nb\n" gives "a" and "b", while "a\n\n" gives "a" and "". An empty text has no lines at all.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  std::size_t start = 0;
  while (true) {
    auto nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.emplace_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
    if (start == text.size()) break;
  }
  return out;
}

// No line end follows the last line. An empty list and a list with one empty line both give an
// empty text, which SplitLines reads back as no lines.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

// Rounds halves away from zero. Negative decimals count as 0, and above 12 the value comes back
// unrounded.
double RoundTo(double v, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 12) return v;
  double scale = std::pow(10.0, decimals);
  double x = v * scale;
  // A value such as 2.675 is stored a hair below its decimal text; a few units of the last
  // place push the half the way it is written. Capped: at fifteen digits a share of the value
  // would itself be kopecks.
  double eps = std::clamp(std::fabs(x) * 1e-14, 1e-9, 1e-3);
  // For 1.005 at two decimals x is a hair below 100.5; eps is at its lower bound of 1e-9 and lifts
  // the sum past 101, giving 1.01 where a plain floor would give 1.00. Negative values are
  // mirrored, so -2.5 becomes -3 as 2.5 becomes 3.
  double r = x >= 0 ? std::floor(x + 0.5 + eps) : -std::floor(-x + 0.5 + eps);
  double out = r / scale;
  return out == 0 ? 0.0 : out;  // no "-0.00"
}

// Writes a number by a picture: ",0.00" turns 1234567.5 into "1 234 567.50". Only digits, the
// comma and the point of the picture have a meaning here; other characters are passed over and do
// not appear in the result.
std::string FormatFloat(std::string_view picture, double v) {
  auto semi = picture.find(';');
  // Only the first section of the picture is used; negative values take its form with a minus in
  // front.
  if (semi != std::string_view::npos) picture = picture.substr(0, semi);
  auto dot = picture.find('.');
  std::string_view intPart = picture.substr(0, dot);
  std::string_view fracPart = dot == std::string_view::npos ? "" : picture.substr(dot + 1);
  // A 0 fixes its place and those before it, a # allows a digit that is dropped when it is a
  // trailing zero. "0.0#" gives minFrac 1 and maxFrac 2, so 1.5 reads "1.5" and 1.25 reads "1.25".
  int minFrac = 0, maxFrac = 0;
  for (char c : fracPart) {
    if (c == '0') {
      ++maxFrac;
      minFrac = maxFrac;
    } else if (c == '#') {
      ++maxFrac;
    }
  }
  int minInt = 0;
  bool groups = false;
  for (char c : intPart) {
    if (c == '0') ++minInt;
    // One comma anywhere before the point turns on grouping by three; its position does not
    // matter.
    if (c == ',') groups = true;
  }
  // The sign is taken from the rounded value, so -0.001 with two decimals gives "0.00" and not
  // "-0.00".
  double r = RoundTo(v, maxFrac);
  bool negative = r < 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", maxFrac, std::fabs(r));
  std::string s = buf;
  std::string ip = s, fp;
  if (auto p = s.find('.'); p != std::string::npos) {
    ip = s.substr(0, p);
    fp = s.substr(p + 1);
  }
  while (static_cast<int>(fp.size()) > minFrac && !fp.empty() && fp.back() == '0') fp.pop_back();
  // Without a 0 before the point the lone zero goes: "#.##" writes 0.5 as ".5".
  if (ip == "0" && minInt == 0) ip.clear();
  while (static_cast<int>(ip.size()) < minInt) ip.insert(ip.begin(), '0');
  if (groups && ip.size() > 3) {
    std::string g;
    int count = 0;
    for (auto it = ip.rbegin(); it != ip.rend(); ++it) {
      // Digits are counted from the right and a space is put in before the fourth, the seventh and
      // so on, so no space ends up in front of the number.
      if (count && count % 3 == 0) g.insert(g.begin(), ' ');
      g.insert(g.begin(), *it);
      ++count;
    }
    ip = g;
  }
  std::string out = ip;
  if (!fp.empty()) out += "." + fp;
  // Reached by 0 under a picture such as "#.##", where both parts have been emptied.
  if (out.empty()) out = "0";
  if (negative) out.insert(out.begin(), '-');
  return out;
}

// --- Label ---------------------------------------------------------------------------------------

Label::Label(Container* parent, std::string name, std::string caption)
    : Control(parent, std::move(name)), caption_(std::move(caption)) {}

void Label::SetCaption(std::string c) { Assign(caption_, std::move(c)); }

void Label::SetWordWrap(bool w) { Assign(wordWrap_, w); }

void Label::SetAlignment(Alignment a) { Assign(alignment_, a); }

// Text is a second name for Caption, for reading and for writing; PropertyNames lists only
// Caption.
std::optional<std::string> Label::GetProperty(std::string_view name) const {
  if (EqualsNoCase(name, "Caption") || EqualsNoCase(name, "Text")) return caption_;
  if (EqualsNoCase(name, "WordWrap")) return BoolText(wordWrap_);
  return Control::GetProperty(name);
}

void Label::SetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "Caption") || EqualsNoCase(name, "Text")) {
    return SetCaption(std::string(value));
  }
  if (EqualsNoCase(name, "WordWrap")) return SetWordWrap(ParseBoolValue(*this, name, value));
  Control::SetProperty(name, value);
}

std::vector<std::string> Label::PropertyNames() const {
  auto v = Control::PropertyNames();
  v.insert(v.end(), {"Caption", "WordWrap"});
  return v;
}

// --- Button ----------------------------------------------------------------------------------------

Button::Button(Container* parent, std::string name, std::string caption)
    : Control(parent, std::move(name)) {
  // Set through the setter and not the initialiser list, so that a caption with a line break turns
  // on word wrap from the start.
  SetCaption(std::move(caption));
}

void Button::SetCaption(std::string c) {
  caption_ = std::move(c);
  // Only ever turns the wrap on: a later caption of one line leaves it as it is, and
  // SetWordWrap(false) holds until the next caption with a line break.
  if (caption_.find('\n') != std::string::npos) wordWrap_ = true;
  Changed();
}

void Button::SetDefault(bool d) { Assign(default_, d); }

void Button::SetCancel(bool c) { Assign(cancel_, c); }

void Button::SetWordWrap(bool w) { Assign(wordWrap_, w); }

// The modal result is set before the handler runs, so the handler has the last word and can, for
// instance, put it back to mrNone to keep the dialog open.
void Button::DoClick() {
  Form* f = OwnerForm();
  ModalResult before = f ? f->GetModalResult() : mrNone;
  if (modalResult_ != mrNone && f) f->SetModalResult(modalResult_);
  try {
    Fire(OnClick);
  } catch (...) {
    // A failed handler must not let the dialog close as if it had succeeded.
    if (f && modalResult_ != mrNone) f->SetModalResult(before);
    // Thrown on after the result is restored, so that the guard around the click still learns of
    // the error.
    throw;
  }
}

std::optional<std::string> Button::GetProperty(std::string_view name) const {
  if (EqualsNoCase(name, "Caption")) return caption_;
  if (EqualsNoCase(name, "Default")) return BoolText(default_);
  if (EqualsNoCase(name, "Cancel")) return BoolText(cancel_);
  if (EqualsNoCase(name, "ModalResult")) return std::to_string(modalResult_);
  if (EqualsNoCase(name, "WordWrap")) return BoolText(wordWrap_);
  return Control::GetProperty(name);
}

void Button::SetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "Caption")) return SetCaption(std::string(value));
  if (EqualsNoCase(name, "Default")) return SetDefault(ParseBoolValue(*this, name, value));
  if (EqualsNoCase(name, "Cancel")) return SetCancel(ParseBoolValue(*this, name, value));
  if (EqualsNoCase(name, "ModalResult")) return SetModalResult(ParseIntValue(*this, name, value));
  if (EqualsNoCase(name, "WordWrap")) return SetWordWrap(ParseBoolValue(*this, name, value));
  Control::SetProperty(name, value);
}

std::vector<std::string> Button::PropertyNames() const {
  auto v = Control::PropertyNames();
  v.insert(v.end(), {"Caption", "Default", "Cancel", "ModalResult", "WordWrap"});
  return v;
}

// --- Edit ------------------------------------------------------------------------------------------

Edit::Edit(Container* parent, std::string name, std::string text)
    : Control(parent, std::move(name)), text_(std::move(text)) {}

// The program's text is stored as given: character case, mask and length limit are applied only to
// what a user types.
void Edit::SetText(std::string t) {
  if (t == text_) return;
  text_ = std::move(t);
  Changed();
}

void Edit::SetReadOnly(bool r) { Assign(readOnly_, r); }

// The case is changed before the cut, so the limit applies to the text as it will be stored.
std::string Edit::Normalize(std::string_view typed) const {
  return CutTo(ApplyCase(typed, charCase_), MaxChars());
}

// The common end of all typing into an edit; true only when the text really changed. It enters no
// guard itself, so callers have to bring one. UserTextChanged runs before OnChange, which lets a
// subclass finish its part before the program's handler looks.
bool Edit::ApplyTyped(std::string_view text) {
  if (readOnly_) return false;
  std::string n = Normalize(text);
  // With upper case set and "AB" stored, typing "ab" ends here: no event, but the peer is told so
  // that the widget shows "AB" again.
  if (n == text_) {
    Changed();  // the widget may show what was typed before normalising
    return false;
  }
  text_ = std::move(n);
  Changed();
  UserTextChanged();
  Fire(OnChange);
  return true;
}

void Edit::UserSetText(std::string_view text) {
  Guarded([&] {
    if (Usable()) ApplyTyped(text);
  });
}

// There is no caret at this level: a character goes to the end of the text. With MaxLength 3 and
// "abc" stored, typing "d" is cut back to "abc" and fires nothing.
void Edit::DoCharDefault(char32_t ch) {
  if (auto t = AfterTyping(text_, ch)) ApplyTyped(*t);
}

std::optional<std::string> Edit::GetProperty(std::string_view name) const {
  if (EqualsNoCase(name, "Text")) return text_;
  if (EqualsNoCase(name, "MaxLength")) return std::to_string(maxLength_);
  if (EqualsNoCase(name, "ReadOnly")) return BoolText(readOnly_);
  if (EqualsNoCase(name, "CharCase")) return EnumText(kCharCases, charCase_);
  return Control::GetProperty(name);
}

void Edit::SetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "Text")) return SetText(std::string(value));
  if (EqualsNoCase(name, "MaxLength")) return SetMaxLength(ParseIntValue(*this, name, value));
  if (EqualsNoCase(name, "ReadOnly")) return SetReadOnly(ParseBoolValue(*this, name, value));
  if (EqualsNoCase(name, "CharCase")) {
    auto c = ParseEnum(kCharCases, value);
    if (!c) ThrowBadValue(name, value);
    return SetCharCase(*c);
  }
  Control::SetProperty(name, value);
}

void Edit::UserSetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "Text")) {
    // ApplyTyped would only return false for a read-only edit and the script would never notice,
    // so the refusal is thrown here.
    if (readOnly_) {
      throw ScriptFailure("cannot type into " + Path() + ": it is read-only");
    }
    ApplyTyped(value);
    return;
  }
  SetProperty(name, value);
}

std::vector<std::string> Edit::PropertyNames() const {
  auto v = Control::PropertyNames();
  v.insert(v.end(), {"Text", "MaxLength", "ReadOnly", "CharCase"});
  return v;
}

// --- MaskEdit --------------------------------------------------------------------------------------

MaskEdit::MaskEdit(Container* parent, std::string name, std::string mask)
    : Edit(parent, std::move(name)), mask_(std::move(mask)) {}

// Text already in the field is not reshaped; the new mask applies from the next typing on.
void MaskEdit::SetEditMask(std::string m) { Assign(mask_, std::move(m)); }

// The length limit comes last and therefore also counts the literals that the mask has put in.
std::string MaskEdit::Normalize(std::string_view typed) const {
  return CutTo(ApplyMask(mask_, ApplyCase(typed, GetCharCase())), MaxChars());
}

// Pours the typed characters into the places of the mask. Under "00.00" both "1234" and "12.34"
// give "12.34"; with a 0 in the second section, as in "00.00;0", the point is left out and the
// result is "1234". Places without input are filled with spaces, so "12" gives "12." and two
// spaces. An empty mask returns the text untouched.
std::string MaskEdit::ApplyMask(std::string_view mask, std::string_view typed) {
  if (mask.empty()) return std::string(typed);
  // Split "body;save;blank" at unescaped semicolons.
  std::string body;
  std::size_t i = 0;
  for (; i < mask.size(); ++i) {
    // An escaped character keeps its backslash in the body, since the second pass must still see
    // that it is a literal. It also lets a semicolon stand in the body without ending it.
    if (mask[i] == '\\' && i + 1 < mask.size()) {
      body += mask[i];
      body += mask[++i];
      continue;
    }
    if (mask[i] == ';') break;
    body += mask[i];
  }
  // Literals are kept unless the second section starts with 0; a mask without that section keeps
  // them too.
  bool saveLiterals = true;
  if (i < mask.size() && i + 1 < mask.size() && mask[i + 1] == '0') saveLiterals = false;

  std::vector<char32_t> in;
  for (std::size_t p = 0; p < typed.size();) in.push_back(tx::NextCodePoint(typed, p));
  auto isDigit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
  // Letters are the plain Latin ones and the Cyrillic block; an accented Latin letter does not fit
  // a letter place.
  auto isLetter = [](char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= 0x400 && c <= 0x4FF);
  };
  std::string out;
  bool filled = false;  // some place holds a typed character
  std::size_t j = 0;
  int caseMode = 0;  // 1 upper, -1 lower
  std::vector<char32_t> maskChars;
  for (std::size_t p = 0; p < body.size();) maskChars.push_back(tx::NextCodePoint(body, p));
  for (std::size_t k = 0; k < maskChars.size(); ++k) {
    char32_t m = maskChars[k];
    if (m == U'\\' && k + 1 < maskChars.size()) {
      char32_t lit = maskChars[++k];
      if (saveLiterals) tx::AppendUtf8(out, lit);
      // A literal the user typed as well is used up here; otherwise it would be offered to the
      // next place as input.
      if (j < in.size() && in[j] == lit) ++j;
      continue;
    }
    if (m == U'>') {
      // ">" starts upper case and "<" lower case, while the pair "<" right after ">" ends both and
      // is taken in one step. Under ">L<ll" the input "iva" becomes "Iva".
      caseMode = (k + 1 < maskChars.size() && maskChars[k + 1] == U'<') ? (++k, 0) : 1;
      continue;
    }
    if (m == U'<') {
      caseMode = -1;
      continue;
    }
    // Accepted in a mask but without any effect on the result.
    if (m == U'!') continue;
    // An optional place differs from a required one in a single way: it accepts a typed space as
    // its content. A required place left without input is not refused but filled with a space.
    bool optional = false;
    std::function<bool(char32_t)> fits;
    switch (m) {
      case U'0': fits = isDigit; break;
      case U'9': fits = isDigit; optional = true; break;
      case U'L': fits = isLetter; break;
      case U'l': fits = isLetter; optional = true; break;
      case U'A': fits = [&](char32_t c) { return isLetter(c) || isDigit(c); }; break;
      case U'a':
        fits = [&](char32_t c) { return isLetter(c) || isDigit(c); };
        optional = true;
        break;
      case U'C': fits = [](char32_t c) { return c != U' '; }; break;
      case U'c': fits = [](char32_t) { return true; }; optional = true; break;
      default: break;
    }
    // No test was chosen for this mask character, so it stands for itself.
    if (!fits) {  // literal
      if (saveLiterals) tx::AppendUtf8(out, m);
      if (j < in.size() && in[j] == m) ++j;
      continue;
    }
    while (j < in.size() && !fits(in[j]) && !(optional && in[j] == U' ')) ++j;
    // Characters that do not fit have been skipped by the loop above, so "1a2" under "00" gives
    // "12". An optional place stops at a space and keeps the positions: "1 .23" stays as it is
    // under "99.99" but becomes "12.3 " under "00.00".
    if (j < in.size()) {
      char32_t c = in[j++];
      if (caseMode > 0) c = tx::UpperChar(c);
      if (caseMode < 0) c = tx::LowerChar(c);
      // A space does not count as input, even one that was typed.
      if (c != U' ') filled = true;
      tx::AppendUtf8(out, c);
    } else {
      out += ' ';
    }
  }
  // With no place filled, the bare literals are dropped and the field reads as empty instead of,
  // say, a lone point between blanks.
  return filled ? out : std::string();
}

std::optional<std::string> MaskEdit::GetProperty(std::string_view name) const {
  if (EqualsNoCase(name, "EditMask")) return mask_;
  return Edit::GetProperty(name);
}

void MaskEdit::SetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "EditMask")) return SetEditMask(std::string(value));
  Edit::SetProperty(name, value);
}

// --- ButtonEdit and friends -----------------------------------------------------------------------

ButtonEdit::ButtonEdit(Container* parent, std::string name, std::string text)
    : Edit(parent, std::move(name), std::move(text)) {}

// The program's handler runs before the built-in action, so a text it sets is the one the file and
// folder dialogs below start from.
void ButtonEdit::UserButtonClick() {
  Guarded([this] {
    if (!Usable()) return;
    OwnerForm()->SetActiveControl(this);
    Fire(OnButtonClick);
    DoButtonClick();
  });
}

// ApplyTyped turns away text for a read-only field, so the flag is lifted for the call: a field
// closed to typing can still be filled by its button. The choice is normalised and fires OnChange
// like typed text.
void ButtonEdit::TakeChoice(std::string_view text) {
  bool ro = ReadOnly();
  SetReadOnly(false);
  ApplyTyped(text);
  SetReadOnly(ro);
}

// A cancelled dialog leaves the text as it was and fires nothing.
void DirectoryEdit::DoButtonClick() {
  FolderDialog dlg(OwnerForm(), Name());
  dlg.FileName = Text();
  if (dlg.Execute()) TakeChoice(dlg.FileName);
}

void FileEdit::DoButtonClick() {
  OpenDialog dlg(OwnerForm(), Name());
  dlg.FileName = Text();
  dlg.Filter = filter_;
  if (dlg.Execute()) TakeChoice(dlg.FileName);
}

// --- Memo ------------------------------------------------------------------------------------------

std::vector<std::string> Memo::Lines() const { return SplitLines(Text()); }

void Memo::SetLines(const std::vector<std::string>& lines) { SetText(JoinLines(lines)); }

// The line break is put before the new line and only when there is text already, so the first line
// does not leave an empty one above it. As a change by the program it fires no OnChange.
void Memo::AddLine(std::string_view line) {
  std::string t = Text();
  if (!t.empty()) t += '\n';
  t += line;
  SetText(std::move(t));
}

// Enter without modifiers adds a line break at the end of the text. The key counts as consumed
// even when the memo is read-only and nothing was added.
bool Memo::DoKeyDefault(Word key, ShiftState shift) {
  if (key == VK_RETURN && shift == ssNone) {
    ApplyTyped(Text() + "\n");
    return true;
  }
  return false;
}

// --- ComboBox --------------------------------------------------------------------------------------

ComboBox::ComboBox(Container* parent, std::string name) : Control(parent, std::move(name)) {}

// The choice is found again by its text, since positions may have moved: "B" chosen in {"A", "B"}
// has index 0 after {"B", "C"} is set. Text that is no longer in the list survives in DropDown
// style and is cleared in DropDownList style.
void ComboBox::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  itemIndex_ = FindItem(items_, text_);
  if (itemIndex_ < 0 && style_ == ComboStyle::DropDownList) text_.clear();
  Changed(Change::Items);
}

void ComboBox::AddItem(std::string item) {
  items_.push_back(std::move(item));
  // A text set before its item was loaded gets its index as soon as the item arrives. An index
  // already found stays valid, because items are added at the end.
  if (itemIndex_ < 0 && !text_.empty()) itemIndex_ = FindItem(items_, text_);
  Changed(Change::Items);
}

void ComboBox::ClearItems() {
  items_.clear();
  itemIndex_ = -1;
  if (style_ == ComboStyle::DropDownList) text_.clear();
  Changed(Change::Items);
}

// An index out of range clears the text too, even in DropDown style where free text is otherwise
// kept.
void ComboBox::SetItemIndex(int i) {
  if (!InRange(items_, i)) {
    itemIndex_ = -1;
    text_.clear();
  } else {
    itemIndex_ = i;
    text_ = items_[i];
  }
  Changed();
}

// DropDownList can hold only a text from its list, so an unknown one leaves the box empty;
// DropDown keeps it with index -1. A match that differs in case stores the text as given, not as
// the item spells it.
void ComboBox::SetText(std::string t) {
  int idx = FindItem(items_, t);
  if (style_ == ComboStyle::DropDownList && idx < 0) {
    itemIndex_ = -1;
    text_.clear();
  } else {
    itemIndex_ = idx;
    text_ = std::move(t);
  }
  Changed();
}

void ComboBox::SetStyle(ComboStyle s) { Assign(style_, s); }

void ComboBox::UserSelect(int index) {
  Guarded([&] {
    if (!Usable()) return;
    if (!InRange(items_, index)) {
      throw PropertyError(Path() + ": no item " + std::to_string(index) + " (it has " +
                          std::to_string(items_.size()) + ")");
    }
    // The text is compared too: after "red" was stored for the item "Red", choosing that item
    // changes the text although the index stays the same.
    bool changed = index != itemIndex_ || text_ != items_[index];
    SetItemIndex(index);
    if (changed) {
      UserValueChanged();
      Fire(OnChange);
    }
    // These two fire even when the item was already chosen, as picking it again still ends the
    // list; UserValueChanged and OnChange need a real change.
    Fire(OnSelect);
    Fire(OnCloseUp);
  });
}

void ComboBox::UserSetText(std::string_view text) {
  Guarded([&] {
    if (!Usable()) return;
    if (style_ == ComboStyle::DropDownList) {
      int idx = FindItem(items_, text);
      if (idx < 0) {
        throw PropertyError(Path() + ": \"" + std::string(text) + "\" is not one of its items");
      }
      // UserSelect enters the guard again from within this one and fires its full set of events.
      UserSelect(idx);
      return;
    }
    TypeText(text);
  });
}

void ComboBox::TypeText(std::string_view text) {
  std::string t = CutTo(ApplyCase(text, charCase_), MaxChars());
  if (t == text_) return;
  text_ = t;
  // Free text may hit an item by chance: typing "red" with "Red" in the list gives that item's
  // index, while the text stays as typed.
  itemIndex_ = FindItem(items_, text_);
  Changed();
  UserValueChanged();
  Fire(OnChange);
}

// In DropDown style a key edits the text; in DropDownList style it looks for an item. With
// {"Bern", "Basel"}, "b" chooses Bern and a quick "a" after it searches for "BA" and moves to
// Basel.
void ComboBox::DoCharDefault(char32_t ch) {
  if (style_ == ComboStyle::DropDown) {
    if (auto t = AfterTyping(text_, ch)) TypeText(*t);
    return;
  }
  const std::string want = typed_.Next(ch);
  const int i = TypedItem(items_, want);
  // Found is not called for a key without a match, so the letters that did match stay in force.
  if (i < 0) return;
  typed_.Found(want);
  if (i != itemIndex_) UserSelect(i);
}

// From index -1 Down chooses the first item. At either end the key is left unconsumed and may
// serve something else on the form.
bool ComboBox::DoKeyDefault(Word key, ShiftState shift) {
  if (shift != ssNone || items_.empty()) return false;
  if (key == VK_DOWN && itemIndex_ + 1 < static_cast<int>(items_.size())) {
    UserSelect(itemIndex_ + 1);
    return true;
  }
  if (key == VK_UP && itemIndex_ > 0) {
    UserSelect(itemIndex_ - 1);
    return true;
  }
  return false;
}

std::optional<std::string> ComboBox::GetProperty(std::string_view name) const {
  if (EqualsNoCase(name, "Text")) return text_;
  if (EqualsNoCase(name, "ItemIndex")) return std::to_string(itemIndex_);
  if (EqualsNoCase(name, "Style")) return EnumText(kComboStyles, style_);
  if (EqualsNoCase(name, "MaxLength")) return std::to_string(maxLength_);
  if (auto v = ItemsProperty(items_, name)) return v;
  return Control::GetProperty(name);
}

void ComboBox::SetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "Text")) return SetText(std::string(value));
  if (EqualsNoCase(name, "ItemIndex")) return SetItemIndex(ParseIntValue(*this, name, value));
  if (EqualsNoCase(name, "Items")) return SetItems(SplitLines(value));
  if (EqualsNoCase(name, "MaxLength")) return SetMaxLength(ParseIntValue(*this, name, value));
  if (EqualsNoCase(name, "Style")) {
    auto style = ParseEnum(kComboStyles, value);
    if (!style) ThrowBadValue(name, value);
    return SetStyle(*style);
  }
  Control::SetProperty(name, value);
}

void ComboBox::UserSetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "Text")) return UserSetText(value);
  if (EqualsNoCase(name, "ItemIndex")) return UserSelect(ParseIntValue(*this, name, value));
  SetProperty(name, value);
}

std::vector<std::string> ComboBox::PropertyNames() const {
  auto v = Control::PropertyNames();
  v.insert(v.end(), {"Text", "ItemIndex", "Items", "Items.Count", "Style", "MaxLength"});
  return v;
}

// --- CheckBox --------------------------------------------------------------------------------------

CheckBox::CheckBox(Container* parent, std::string name, std::string caption)
    : Control(parent, std::move(name)), caption_(std::move(caption)) {}

void CheckBox::SetCaption(std::string c) { Assign(caption_, std::move(c)); }

void CheckBox::SetChecked(bool c) {
  if (checked_ == c) return;
  checked_ = c;
  Changed();
}

void CheckBox::SetReadOnly(bool r) { Assign(readOnly_, r); }

// The state flips before the hook and the handler run, so OnClick reads the new value.
void CheckBox::DoClick() {
  if (readOnly_) {
    Changed();  // the widget may have toggled by itself
    return;
  }
  checked_ = !checked_;
  Changed();
  UserToggled();
  Fire(OnClick);
}

bool CheckBox::DoKeyDefault(Word key, ShiftState shift) {
  if (key == VK_SPACE && shift == ssNone) {
    DoClick();
    return true;
  }
  return false;
}

std::optional<std::string> CheckBox::GetProperty(std::string_view name) const {
  if (EqualsNoCase(name, "Caption")) return caption_;
  if (EqualsNoCase(name, "Checked")) return BoolText(checked_);
  if (EqualsNoCase(name, "ReadOnly")) return BoolText(readOnly_);
  return Control::GetProperty(name);
}

void CheckBox::SetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "Caption")) return SetCaption(std::string(value));
  if (EqualsNoCase(name, "Checked")) return SetChecked(ParseBoolValue(*this, name, value));
  if (EqualsNoCase(name, "ReadOnly")) return SetReadOnly(ParseBoolValue(*this, name, value));
  Control::SetProperty(name, value);
}

// A click can only toggle, so it is made only when the wanted value differs. Asking a read-only
// box for the value it already has is therefore no error.
void CheckBox::UserSetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "Checked")) {
    bool want = ParseBoolValue(*this, name, value);
    if (readOnly_ && want != checked_) {
      throw ScriptFailure("cannot change " + Path() + ": it is read-only");
    }
    if (want != checked_) DoClick();
    return;
  }
  SetProperty(name, value);
}

std::vector<std::string> CheckBox::PropertyNames() const {
  auto v = Control::PropertyNames();
  v.insert(v.end(), {"Caption", "Checked", "ReadOnly"});
  return v;
}

// --- RadioGroup ------------------------------------------------------------------------------------

RadioGroup::RadioGroup(Container* parent, std::string name, std::string caption)
    : Control(parent, std::move(name)), caption_(std::move(caption)) {}

void RadioGroup::SetCaption(std::string c) { Assign(caption_, std::move(c)); }

// The choice is kept by position, not by text as in ComboBox: index 1 stays 1 whatever item now
// stands there, and it is dropped only when the new list is too short.
void RadioGroup::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  if (itemIndex_ >= static_cast<int>(items_.size())) itemIndex_ = -1;
  Changed(Change::Items);
}

void RadioGroup::AddItem(std::string item) {
  items_.push_back(std::move(item));
  Changed(Change::Items);
}

void RadioGroup::SetItemIndex(int i) { Assign(itemIndex_, InRange(items_, i) ? i : -1); }

// Zero and negative counts become 1. The peer hears Items, as it does when the list itself
// changes.
void RadioGroup::SetColumns(int c) {
  columns_ = std::max(1, c);
  Changed(Change::Items);
}

// Choosing the item already chosen does nothing, whereas ListBox fires OnClick again in that case.
void RadioGroup::UserSelect(int index) {
  Guarded([&] {
    if (!Usable()) return;
    if (!InRange(items_, index)) throw PropertyError(Path() + ": no item " + std::to_string(index));
    if (index == itemIndex_) return;
    SetItemIndex(index);
    UserChose();
    Fire(OnClick);
  });
}

std::optional<std::string> RadioGroup::GetProperty(std::string_view name) const {
  if (EqualsNoCase(name, "Caption")) return caption_;
  if (EqualsNoCase(name, "ItemIndex")) return std::to_string(itemIndex_);
  if (EqualsNoCase(name, "Columns")) return std::to_string(columns_);
  if (EqualsNoCase(name, "Text")) return ItemAt(items_, itemIndex_);
  if (auto v = ItemsProperty(items_, name)) return v;
  return Control::GetProperty(name);
}

void RadioGroup::SetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "Caption")) return SetCaption(std::string(value));
  if (EqualsNoCase(name, "ItemIndex")) return SetItemIndex(ParseIntValue(*this, name, value));
  if (EqualsNoCase(name, "Items")) return SetItems(SplitLines(value));
  if (EqualsNoCase(name, "Columns")) return SetColumns(ParseIntValue(*this, name, value));
  Control::SetProperty(name, value);
}

void RadioGroup::UserSetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "ItemIndex")) return UserSelect(ParseIntValue(*this, name, value));
  // Text can be written only on this route, where it picks an item by its caption. SetProperty
  // does not know it, so there it is reported as read-only.
  if (EqualsNoCase(name, "Text")) {
    int idx = FindItem(items_, value);
    if (idx < 0) ThrowBadValue(name, value);
    return UserSelect(idx);
  }
  SetProperty(name, value);
}

std::vector<std::string> RadioGroup::PropertyNames() const {
  auto v = Control::PropertyNames();
  v.insert(v.end(), {"Caption", "ItemIndex", "Items", "Items.Count", "Columns", "Text"});
  return v;
}

// --- ListBox ---------------------------------------------------------------------------------------

ListBox::ListBox(Container* parent, std::string name) : Control(parent, std::move(name)) {}

// As in RadioGroup, the choice is kept by position and lost only when it lies beyond the new end.
void ListBox::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  if (itemIndex_ >= static_cast<int>(items_.size())) itemIndex_ = -1;
  Changed(Change::Items);
}

void ListBox::AddItem(std::string item) {
  items_.push_back(std::move(item));
  Changed(Change::Items);
}

void ListBox::ClearItems() {
  items_.clear();
  itemIndex_ = -1;
  Changed(Change::Items);
}

void ListBox::SetItemIndex(int i) { Assign(itemIndex_, InRange(items_, i) ? i : -1); }

// OnClick fires even when the row was already chosen, since a click on it is still a click.
void ListBox::UserSelect(int index) {
  Guarded([&] {
    if (!Usable()) return;
    if (!InRange(items_, index)) throw PropertyError(Path() + ": no item " + std::to_string(index));
    SetItemIndex(index);
    Fire(OnClick);
  });
}

// With nothing chosen, Up and Down both lead to the first row. At the ends the key is consumed
// without an event: with three rows and index 2, Down gives min(3, 2) = 2. Any other key leaves
// the target at -1 and is passed on.
bool ListBox::DoKeyDefault(Word key, ShiftState shift) {
  if (shift != ssNone || items_.empty()) return false;
  int n = static_cast<int>(items_.size());
  int to = -1;
  if (key == VK_DOWN) to = std::min(itemIndex_ + 1, n - 1);
  if (key == VK_UP) to = std::max(itemIndex_ - 1, 0);
  if (key == VK_HOME) to = 0;
  if (key == VK_END) to = n - 1;
  if (to < 0) return false;
  if (to != itemIndex_) UserSelect(to);
  return true;
}

void ListBox::DoCharDefault(char32_t ch) {
  const std::string want = typed_.Next(ch);
  const int i = TypedItem(items_, want);
  if (i < 0) return;
  // Stored only after a match, so a wrong letter does not spoil the word typed so far.
  typed_.Found(want);
  if (i != itemIndex_) UserSelect(i);
}

std::optional<std::string> ListBox::GetProperty(std::string_view name) const {
  if (EqualsNoCase(name, "ItemIndex")) return std::to_string(itemIndex_);
  if (EqualsNoCase(name, "Text")) return ItemAt(items_, itemIndex_);
  if (auto v = ItemsProperty(items_, name)) return v;
  return Control::GetProperty(name);
}

void ListBox::SetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "ItemIndex")) return SetItemIndex(ParseIntValue(*this, name, value));
  if (EqualsNoCase(name, "Items")) return SetItems(SplitLines(value));
  Control::SetProperty(name, value);
}

void ListBox::UserSetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "ItemIndex")) return UserSelect(ParseIntValue(*this, name, value));
  if (EqualsNoCase(name, "Text")) {
    int idx = FindItem(items_, value);
    if (idx < 0) ThrowBadValue(name, value);
    return UserSelect(idx);
  }
  SetProperty(name, value);
}

std::vector<std::string> ListBox::PropertyNames() const {
  auto v = Control::PropertyNames();
  v.insert(v.end(), {"ItemIndex", "Items", "Items.Count", "Text"});
  return v;
}

// --- SpinEdit --------------------------------------------------------------------------------------

SpinEdit::SpinEdit(Container* parent, std::string name) : Control(parent, std::move(name)) {}

// Both bounds at 0 mean no limit. std::clamp needs its upper bound not below the lower one, so a
// maximum under the minimum is raised to it: with 5 and 0 every value becomes 5.
long long SpinEdit::Clamp(long long v) const {
  if (min_ == 0 && max_ == 0) return v;
  return std::clamp(v, min_, std::max(min_, max_));
}

void SpinEdit::SetValue(long long v) { Assign(value_, Clamp(v)); }

// The value may move to fit the new range; the peer learns of it but no OnChange fires.
void SpinEdit::SetRange(long long min, long long max) {
  min_ = min;
  max_ = max;
  value_ = Clamp(value_);
  Changed();
}

std::string SpinEdit::Text() const { return std::to_string(value_); }

void SpinEdit::UserSetValue(long long v) {
  Guarded([&] {
    if (!Usable()) return;
    long long n = Clamp(v);
    // With a range of 1 to 10 and 10 stored, typing 99 comes out as 10 again: no event, but the
    // peer is told so that the widget drops the 99.
    if (n == value_) {
      Changed();
      return;
    }
    value_ = n;
    Changed();
    Fire(OnChange);
  });
}

// The arrows step through UserSetValue, which keeps the range; at a limit the key is still
// consumed.
bool SpinEdit::DoKeyDefault(Word key, ShiftState shift) {
  if (shift != ssNone) return false;
  if (key == VK_UP) {
    UserSetValue(value_ + increment_);
    return true;
  }
  if (key == VK_DOWN) {
    UserSetValue(value_ - increment_);
    return true;
  }
  return false;
}

std::optional<std::string> SpinEdit::GetProperty(std::string_view name) const {
  if (EqualsNoCase(name, "Value") || EqualsNoCase(name, "Text")) return Text();
  if (EqualsNoCase(name, "MinValue")) return std::to_string(min_);
  if (EqualsNoCase(name, "MaxValue")) return std::to_string(max_);
  if (EqualsNoCase(name, "Increment")) return std::to_string(increment_);
  return Control::GetProperty(name);
}

void SpinEdit::SetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "Value") || EqualsNoCase(name, "Text")) {
    return SetValue(ParseIntValue(*this, name, value));
  }
  // One bound is changed at a time and the value is clamped at once, so between the two writes the
  // minimum may exceed the maximum, a case Clamp allows for.
  if (EqualsNoCase(name, "MinValue")) return SetRange(ParseIntValue(*this, name, value), max_);
  if (EqualsNoCase(name, "MaxValue")) return SetRange(min_, ParseIntValue(*this, name, value));
  if (EqualsNoCase(name, "Increment")) return SetIncrement(ParseIntValue(*this, name, value));
  Control::SetProperty(name, value);
}

void SpinEdit::UserSetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "Value") || EqualsNoCase(name, "Text")) {
    return UserSetValue(ParseIntValue(*this, name, value));
  }
  SetProperty(name, value);
}

std::vector<std::string> SpinEdit::PropertyNames() const {
  auto v = Control::PropertyNames();
  v.insert(v.end(), {"Value", "Text", "MinValue", "MaxValue", "Increment"});
  return v;
}

// --- DateEdit --------------------------------------------------------------------------------------

DateEdit::DateEdit(Container* parent, std::string name) : Control(parent, std::move(name)) {}

void DateEdit::SetDate(tx::Date d) { Assign(date_, d); }

void DateEdit::SetReadOnly(bool r) { Assign(readOnly_, r); }

// Tells three outcomes apart: a date, no date, and nothing for a text that is neither. A text of
// only blanks, points, slashes or underscores, such as "__.__.____", is an unfilled field and
// gives a default Date. Day-first order is tried before the ISO form.
std::optional<tx::Date> DateEdit::ParseTyped(std::string_view text) {
  std::string_view t = tx::TrimView(text);
  bool blank = std::all_of(t.begin(), t.end(),
                           [](char c) { return c == ' ' || c == '.' || c == '_' || c == '/'; });
  if (blank) return tx::Date();
  if (auto d = tx::Date::ParseDmy(t)) return d;
  if (auto d = tx::Date::ParseIso(t)) return d;
  return std::nullopt;
}

void DateEdit::UserSetDate(tx::Date d) {
  Guarded([&] {
    // A read-only field ignores the call without a word; UserSetProperty tests for that beforehand
    // and throws, so a script hears of it.
    if (!Usable() || readOnly_) return;
    if (d == date_) return;
    date_ = d;
    Changed();
    UserDateChanged();
    Fire(OnChange);
  });
}

std::optional<std::string> DateEdit::GetProperty(std::string_view name) const {
  if (EqualsNoCase(name, "Date") || EqualsNoCase(name, "Text")) return Text();
  if (EqualsNoCase(name, "ReadOnly")) return BoolText(readOnly_);
  return Control::GetProperty(name);
}

void DateEdit::SetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "Date") || EqualsNoCase(name, "Text")) {
    auto d = ParseTyped(value);
    if (!d) ThrowBadValue(name, value);
    return SetDate(*d);
  }
  if (EqualsNoCase(name, "ReadOnly")) return SetReadOnly(ParseBoolValue(*this, name, value));
  Control::SetProperty(name, value);
}

void DateEdit::UserSetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "Date") || EqualsNoCase(name, "Text")) {
    auto d = ParseTyped(value);
    if (!d) ThrowBadValue(name, value);
    if (readOnly_) throw ScriptFailure("cannot type into " + Path() + ": it is read-only");
    return UserSetDate(*d);
  }
  SetProperty(name, value);
}

std::vector<std::string> DateEdit::PropertyNames() const {
  auto v = Control::PropertyNames();
  v.insert(v.end(), {"Date", "Text", "ReadOnly"});
  return v;
}

// --- CalcEdit --------------------------------------------------------------------------------------

CalcEdit::CalcEdit(Container* parent, std::string name) : Control(parent, std::move(name)) {}

// The stored value keeps its full precision and is rounded on each reading: 1.239 reads 1.24 with
// two decimals and 1.239 again once Decimals is set to 3.
double CalcEdit::Value() const { return RoundTo(value_, decimals_); }

void CalcEdit::SetValue(double v) { Assign(value_, v); }

// Twelve is also the highest count at which RoundTo still rounds.
void CalcEdit::SetDecimals(int d) { Assign(decimals_, std::clamp(d, 0, 12)); }

void CalcEdit::SetDisplayFormat(std::string f) { Assign(displayFormat_, std::move(f)); }

// Only stores the bounds; UserSetValue applies them to a user's input, and SetValue does not. The
// minimum must not exceed the maximum, because std::clamp requires that order.
void CalcEdit::SetRange(double min, double max) {
  min_ = min;
  max_ = max;
}

void CalcEdit::SetReadOnly(bool r) { Assign(readOnly_, r); }

// The value is rounded to Decimals before the picture is applied: 1.239 with two decimals under
// "0.000" reads "1.240".
std::string CalcEdit::Text() const {
  if (!displayFormat_.empty()) return FormatFloat(displayFormat_, Value());
  return tx::Format("%.*f", decimals_, Value());
}

// Undoes the grouping that FormatFloat writes, so "1 234.50" gives 1234.5. An empty field counts
// as 0, and nothing is returned for a text that is no number.
std::optional<double> CalcEdit::ParseTyped(std::string_view text) {
  std::string t;
  for (char c : tx::TrimView(text)) {
    if (c != ' ') t += c;
  }
  // A non-breaking space groups thousands in some copies.
  t = tx::ReplaceAll(t, "\xC2\xA0", "");
  if (t.empty()) return 0.0;
  return tx::ParseDouble(t);
}

void CalcEdit::UserSetValue(double v) {
  Guarded([&] {
    if (!Usable() || readOnly_) return;
    // Equal bounds mean no range.
    if (min_ != max_) v = std::clamp(v, min_, max_);
    double before = Value();
    value_ = v;
    Changed();
    // Compared as rounded: going from 1.231 to 1.234 with two decimals stores the new value and
    // tells the peer but fires nothing, since both read 1.23.
    if (Value() == before) return;
    UserValueChanged();
    Fire(OnChange);
  });
}

std::optional<std::string> CalcEdit::GetProperty(std::string_view name) const {
  // A plain number without grouping, whatever DisplayFormat says; Text gives the formatted one.
  if (EqualsNoCase(name, "Value")) return tx::Format("%.*f", decimals_, Value());
  if (EqualsNoCase(name, "Text")) return Text();
  if (EqualsNoCase(name, "Decimals")) return std::to_string(decimals_);
  if (EqualsNoCase(name, "DisplayFormat")) return displayFormat_;
  if (EqualsNoCase(name, "ReadOnly")) return BoolText(readOnly_);
  return Control::GetProperty(name);
}

void CalcEdit::SetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "Value") || EqualsNoCase(name, "Text")) {
    auto v = ParseTyped(value);
    if (!v) ThrowBadValue(name, value);
    return SetValue(*v);
  }
  if (EqualsNoCase(name, "Decimals")) return SetDecimals(ParseIntValue(*this, name, value));
  if (EqualsNoCase(name, "DisplayFormat")) return SetDisplayFormat(std::string(value));
  if (EqualsNoCase(name, "ReadOnly")) return SetReadOnly(ParseBoolValue(*this, name, value));
  Control::SetProperty(name, value);
}

void CalcEdit::UserSetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "Value") || EqualsNoCase(name, "Text")) {
    auto v = ParseTyped(value);
    if (!v) ThrowBadValue(name, value);
    if (readOnly_) throw ScriptFailure("cannot type into " + Path() + ": it is read-only");
    return UserSetValue(*v);
  }
  SetProperty(name, value);
}

std::vector<std::string> CalcEdit::PropertyNames() const {
  auto v = Control::PropertyNames();
  v.insert(v.end(), {"Value", "Text", "Decimals", "DisplayFormat", "ReadOnly"});
  return v;
}

// --- Panel -----------------------------------------------------------------------------------------

Panel::Panel(Container* parent, std::string name, std::string caption)
    : Container(parent, std::move(name)), caption_(std::move(caption)) {}

void Panel::SetCaption(std::string c) { Assign(caption_, std::move(c)); }

std::optional<std::string> Panel::GetProperty(std::string_view name) const {
  if (EqualsNoCase(name, "Caption")) return caption_;
  return Container::GetProperty(name);
}

void Panel::SetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "Caption")) return SetCaption(std::string(value));
  Container::SetProperty(name, value);
}

std::vector<std::string> Panel::PropertyNames() const {
  auto v = Container::PropertyNames();
  v.emplace_back("Caption");
  return v;
}

// --- TabSheet and PageControl ---------------------------------------------------------------------

TabSheet::TabSheet(Container* parent, std::string name, std::string caption)
    : Container(parent, std::move(name)), caption_(std::move(caption)) {
  // The first page added becomes the active one, without an event. The base constructor has
  // already put this page among the children, and by now it counts as a TabSheet, so PageIndex can
  // find it.
  if (PageControl* pc = Owner(); pc && pc->active_ < 0) pc->active_ = PageIndex();
}

PageControl* TabSheet::Owner() const { return dynamic_cast<PageControl*>(Parent()); }

// The position among the pages only: children of other kinds are left out, pages with a hidden tab
// are counted. Outside a PageControl it is -1.
int TabSheet::PageIndex() const {
  PageControl* pc = Owner();
  if (!pc) return -1;
  auto pages = pc->Pages();
  auto it = std::find(pages.begin(), pages.end(), this);
  return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

void TabSheet::SetCaption(std::string c) {
  caption_ = std::move(c);
  Changed();
  // The caption is shown on the tab, which belongs to the page control, so its peer has to hear of
  // the change as well.
  if (PageControl* pc = Owner()) pc->Changed(Change::Items);
}

void TabSheet::SetTabVisible(bool v) {
  if (tabVisible_ == v) return;
  // Set before the search below, so that the page being hidden is not found as its own successor.
  tabVisible_ = v;
  PageControl* pc = Owner();
  // When the active page is hidden, the first page with a visible tab takes over, not the
  // neighbour: hiding C in A, B, C leads to A. With no such page the index becomes -1. OnChange
  // does not fire, and showing a tab again does not activate it.
  if (pc && !v && pc->ActivePage() == this) {
    auto pages = pc->Pages();
    int next = -1;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (pages[i]->TabVisible()) {
        next = static_cast<int>(i);
        break;
      }
    }
    pc->active_ = next;
  }
  Changed();
  if (pc) pc->Changed(Change::Items);
}

std::optional<std::string> TabSheet::GetProperty(std::string_view name) const {
  if (EqualsNoCase(name, "Caption")) return caption_;
  if (EqualsNoCase(name, "TabVisible")) return BoolText(tabVisible_);
  if (EqualsNoCase(name, "PageIndex")) return std::to_string(PageIndex());
  return Container::GetProperty(name);
}

void TabSheet::SetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "Caption")) return SetCaption(std::string(value));
  if (EqualsNoCase(name, "TabVisible")) return SetTabVisible(ParseBoolValue(*this, name, value));
  Container::SetProperty(name, value);
}

std::vector<std::string> TabSheet::PropertyNames() const {
  auto v = Container::PropertyNames();
  v.insert(v.end(), {"Caption", "TabVisible", "PageIndex"});
  return v;
}

PageControl::PageControl(Container* parent, std::string name)
    : Container(parent, std::move(name)) {}

// Built anew on each call from the children in declared order; page indexes everywhere refer to
// positions in this list.
std::vector<TabSheet*> PageControl::Pages() const {
  std::vector<TabSheet*> out;
  for (Control* c : Controls()) {
    if (auto* p = dynamic_cast<TabSheet*>(c)) out.push_back(p);
  }
  return out;
}

TabSheet* PageControl::Page(int i) const {
  auto pages = Pages();
  return InRange(pages, i) ? pages[i] : nullptr;
}

TabSheet* PageControl::ActivePage() const { return Page(active_); }

void PageControl::SetActivePage(TabSheet* page) {
  SetActivePageIndex(page ? page->PageIndex() : -1);
}

// The program may activate a page whose tab is hidden; UserSelectPage refuses that.
void PageControl::SetActivePageIndex(int i) { Assign(active_, Page(i) ? i : -1); }

void PageControl::UserSelectPage(int i) {
  Guarded([&] {
    if (!Usable()) return;
    TabSheet* p = Page(i);
    // A person can choose only a page that can be seen, so the tab's flag and the page's own are
    // both required.
    if (!p || !p->TabVisible() || !p->Visible()) {
      throw PropertyError(Path() + ": page " + std::to_string(i) + " cannot be chosen");
    }
    if (i == active_) return;
    active_ = i;
    Changed();
    Fire(OnChange);
  });
}

std::optional<std::string> PageControl::GetProperty(std::string_view name) const {
  if (EqualsNoCase(name, "ActivePageIndex")) return std::to_string(active_);
  if (EqualsNoCase(name, "ActivePage")) {
    TabSheet* p = ActivePage();
    return p ? p->Name() : std::string();
  }
  if (EqualsNoCase(name, "PageCount")) return std::to_string(PageCount());
  return Container::GetProperty(name);
}

namespace {
// A page answers to its name or its caption, with or without blanks around it. Pages are tried in
// order, so the caption of an earlier page wins over the name of a later one.
int PageIndexOf(const PageControl& pc, std::string_view value) {
  auto pages = pc.Pages();
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (EqualsNoCase(pages[i]->Name(), value) || EqualsNoCase(pages[i]->Caption(), value) ||
        EqualsNoCase(tx::Trim(pages[i]->Caption()), tx::Trim(value))) {
      return static_cast<int>(i);
    }
  }
  return -1;
}
}  // namespace

void PageControl::SetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "ActivePageIndex")) {
    return SetActivePageIndex(ParseIntValue(*this, name, value));
  }
  if (EqualsNoCase(name, "ActivePage")) {
    int i = PageIndexOf(*this, value);
    if (i < 0) ThrowBadValue(name, value);
    return SetActivePageIndex(i);
  }
  Container::SetProperty(name, value);
}

void PageControl::UserSetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "ActivePageIndex")) {
    return UserSelectPage(ParseIntValue(*this, name, value));
  }
  if (EqualsNoCase(name, "ActivePage")) {
    int i = PageIndexOf(*this, value);
    if (i < 0) ThrowBadValue(name, value);
    return UserSelectPage(i);
  }
  SetProperty(name, value);
}

std::vector<std::string> PageControl::PropertyNames() const {
  auto v = Container::PropertyNames();
  v.insert(v.end(), {"ActivePageIndex", "ActivePage", "PageCount"});
  return v;
}

// --- TabControl ------------------------------------------------------------------------------------

TabControl::TabControl(Container* parent, std::string name) : Container(parent, std::move(name)) {}

// The index is kept while it still fits, and otherwise the first tab is chosen: index 3 becomes 0
// when only two tabs remain. Only an empty list leaves -1. No event fires.
void TabControl::SetTabs(std::vector<std::string> tabs) {
  tabs_ = std::move(tabs);
  if (tabIndex_ >= static_cast<int>(tabs_.size())) tabIndex_ = tabs_.empty() ? -1 : 0;
  if (tabIndex_ < 0 && !tabs_.empty()) tabIndex_ = 0;
  Changed(Change::Items);
}

void TabControl::SetTabIndex(int i) { Assign(tabIndex_, InRange(tabs_, i) ? i : -1); }

// Only the index changes here; showing other contents for the new tab is left to the OnChange
// handler.
void TabControl::UserSelectTab(int i) {
  Guarded([&] {
    if (!Usable()) return;
    if (!InRange(tabs_, i)) throw PropertyError(Path() + ": no tab " + std::to_string(i));
    if (i == tabIndex_) return;
    tabIndex_ = i;
    Changed();
    Fire(OnChange);
  });
}

std::optional<std::string> TabControl::GetProperty(std::string_view name) const {
  if (EqualsNoCase(name, "TabIndex")) return std::to_string(tabIndex_);
  if (auto v = ItemsProperty(tabs_, name)) return v;
  return Container::GetProperty(name);
}

void TabControl::SetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "TabIndex")) return SetTabIndex(ParseIntValue(*this, name, value));
  if (EqualsNoCase(name, "Tabs")) return SetTabs(SplitLines(value));
  Container::SetProperty(name, value);
}

void TabControl::UserSetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "TabIndex")) return UserSelectTab(ParseIntValue(*this, name, value));
  SetProperty(name, value);
}

std::vector<std::string> TabControl::PropertyNames() const {
  auto v = Container::PropertyNames();
  v.insert(v.end(), {"TabIndex", "Tabs", "Tabs.Count"});
  return v;
}

// --- StatusBar -------------------------------------------------------------------------------------

StatusBar::StatusBar(Container* parent, std::string name) : Control(parent, std::move(name)) {
  SetAlign(Align::Bottom);
}

void StatusBar::AddPanel(int width) {
  panels_.push_back({"", width});
  Changed(Change::Items);
}

std::string StatusBar::PanelText(int i) const {
  return InRange(panels_, i) ? panels_[i].text : std::string();
}

// Writing past the end adds empty panels up to the index: with two panels, index 4 makes five. A
// negative index is ignored.
void StatusBar::SetPanelText(int i, std::string text) {
  if (i < 0) return;
  bool grew = false;
  while (static_cast<int>(panels_.size()) <= i) {
    panels_.push_back({});
    grew = true;
  }
  panels_[i].text = std::move(text);
  // New panels change the make-up of the bar and not just a text, so the peer is told Items in
  // that case.
  Changed(grew ? Change::Items : Change::Properties);
}

void StatusBar::SetSimpleText(std::string t) { Assign(simpleText_, std::move(t)); }

namespace {
std::optional<int> PanelIndex(std::string_view name) {
  std::string up = tx::Upper(name);
  if (!tx::StartsWith(up, "PANELS[") || up.back() != ']') return std::nullopt;
  // "PANELS[" takes seven characters and the closing bracket one: for "Panels[2]" the size is 9,
  // and one character is read from position 7. The test above guarantees at least eight
  // characters, so the subtraction cannot wrap.
  return tx::ParseInt(std::string_view(up).substr(7, up.size() - 8));
}
}  // namespace

std::optional<std::string> StatusBar::GetProperty(std::string_view name) const {
  // A panel that does not exist reads as an empty text, while writing to it creates it.
  if (auto i = PanelIndex(name)) return PanelText(*i);
  if (EqualsNoCase(name, "Panels.Count")) return std::to_string(panels_.size());
  if (EqualsNoCase(name, "SimpleText")) return simpleText_;
  return Control::GetProperty(name);
}

void StatusBar::SetProperty(std::string_view name, std::string_view value) {
  if (auto i = PanelIndex(name)) return SetPanelText(*i, std::string(value));
  if (EqualsNoCase(name, "SimpleText")) return SetSimpleText(std::string(value));
  Control::SetProperty(name, value);
}

std::vector<std::string> StatusBar::PropertyNames() const {
  auto v = Control::PropertyNames();
  // "Panels[i]" is a pattern for the reader of an error message; the real name has a number in the
  // brackets.
  v.insert(v.end(), {"Panels[i]", "Panels.Count", "SimpleText"});
  return v;
}

}  // namespace vcl
