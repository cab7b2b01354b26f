/*
 * Turns message-box answers, shortcuts and colours into text and back, and tells which key presses
 * type. Reading ignores case and answers unknown text with a neutral value (0, the empty shortcut
 * or clDefault) instead of an error. Shortcuts are read and written through one key table, so a
 * new key name needs a single entry there.
 */
#include "platform/vcl/types.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/text/strings.h"

namespace vcl {

const char* AnswerName(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDYES: return "Yes";
    case IDNO: return "No";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    default: return "";
  }
}

int AnswerFromName(const std::string& name) {
  // Trying the ids through AnswerName keeps the spellings in one place. None of these ids has an
  // empty name, so empty text ends at 0, which is no answer id.
  for (int id : {IDOK, IDCANCEL, IDYES, IDNO, IDABORT, IDRETRY, IDIGNORE}) {
    if (tx::EqualsNoCase(name, AnswerName(id))) return id;
  }
  return 0;
}

namespace {

struct KeyName {
  const char* name;
  Word key;
};

// First name of a key is the one ShortCutText writes.
constexpr KeyName kKeyNames[] = {
    {"Enter", VK_RETURN},   {"Return", VK_RETURN},    {"Esc", VK_ESCAPE},
    {"Escape", VK_ESCAPE},  {"Ins", VK_INSERT},       {"Insert", VK_INSERT},
    {"Del", VK_DELETE},     {"Delete", VK_DELETE},    {"Tab", VK_TAB},
    {"Space", VK_SPACE},    {"BkSp", VK_BACK},        {"Backspace", VK_BACK},
    {"Up", VK_UP},          {"Down", VK_DOWN},        {"Left", VK_LEFT},
    {"Right", VK_RIGHT},    {"Home", VK_HOME},        {"End", VK_END},
    {"PgUp", VK_PRIOR},     {"PageUp", VK_PRIOR},     {"PgDn", VK_NEXT},
    {"PageDown", VK_NEXT},  {"NumPlus", VK_ADD},      {"Add", VK_ADD},
    {"NumMinus", VK_SUBTRACT}, {"Subtract", VK_SUBTRACT}, {"NumMul", VK_MULTIPLY},
    {"NumDiv", VK_DIVIDE},  {"NumDot", VK_DECIMAL},
};

// Needs a non-empty name, since n[0] is read unchecked once the length is not 1; ParseShortCut
// ensures this. Returns 0 for an unknown name.
Word KeyFromName(std::string_view n) {
  if (n.size() == 1) {
    char c = n[0];
    if (c >= 'a' && c <= 'z') return static_cast<Word>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<Word>(c);
    return 0;
  }
  // "F5" gives VK_F1 + 4 = 0x74. "F13" fails the range test, goes on to the table and ends as
  // unknown.
  if ((n[0] == 'F' || n[0] == 'f') && n.size() <= 3) {
    auto num = tx::ParseInt(n.substr(1));
    if (num && *num >= 1 && *num <= 12) return static_cast<Word>(VK_F1 + *num - 1);
  }
  for (const auto& k : kKeyNames) {
    if (tx::EqualsNoCase(n, k.name)) return k.key;
  }
  return 0;
}

}  // namespace

// Peels modifiers off the front until no separating "+" is left. "Ctrl+Alt+Del" sets ssCtrl, then
// ssAlt, and leaves "Del" for KeyFromName.
ShortCut ParseShortCut(const std::string& text) {
  std::string_view s = tx::TrimView(text);
  ShortCut sc;
  if (s.empty()) return sc;
  // "Ctrl++" style is not used; a "+" separates modifiers from the key.
  while (true) {
    auto plus = s.find('+');
    // A trailing "+" does not separate anything, so "Ctrl+" goes whole to KeyFromName and gives
    // the empty shortcut.
    if (plus == std::string_view::npos || plus + 1 >= s.size()) break;
    std::string_view mod = tx::TrimView(s.substr(0, plus));
    if (tx::EqualsNoCase(mod, "Ctrl") || tx::EqualsNoCase(mod, "Control")) {
      sc.shift |= ssCtrl;
    } else if (tx::EqualsNoCase(mod, "Shift")) {
      sc.shift |= ssShift;
    } else if (tx::EqualsNoCase(mod, "Alt")) {
      sc.shift |= ssAlt;
    } else {
      return {};
    }
    s = tx::TrimView(s.substr(plus + 1));
  }
  sc.key = KeyFromName(s);
  // Returns a fresh value so that modifiers already collected do not survive without a key.
  if (sc.key == 0) return {};
  return sc;
}

// Modifiers come out in a fixed order whatever order was read: "alt+ctrl+del" is written back as
// "Ctrl+Alt+Del".
std::string ShortCutText(ShortCut sc) {
  if (sc.empty()) return "";
  std::string out;
  if (sc.shift & ssCtrl) out += "Ctrl+";
  if (sc.shift & ssShift) out += "Shift+";
  if (sc.shift & ssAlt) out += "Alt+";
  if (sc.key >= VK_F1 && sc.key <= VK_F12) return out + "F" + std::to_string(sc.key - VK_F1 + 1);
  if ((sc.key >= 'A' && sc.key <= 'Z') || (sc.key >= '0' && sc.key <= '9')) {
    return out + static_cast<char>(sc.key);
  }
  for (const auto& k : kKeyNames) {
    if (k.key == sc.key) return out + k.name;
  }
  // A key without a name shows its decimal code, so 0x90 becomes "#144".
  return out + "#" + std::to_string(sc.key);
}

namespace {
struct ColorName {
  const char* name;
  Color c;
};
constexpr ColorName kColors[] = {
    {"clBlack", clBlack}, {"clWhite", clWhite},   {"clRed", clRed},     {"clGreen", clGreen},
    {"clNavy", clNavy},   {"clBlue", clBlue},     {"clGray", clGray},   {"clGrey", clGray},
    {"clSilver", clSilver}, {"clYellow", clYellow}, {"clMaroon", clMaroon},
};
}  // namespace

std::string ColorText(Color c) {
  // Must come before the mask below, which would turn clDefault into "#000000", the text of black.
  if (c == clDefault) return "default";
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(c & 0xFFFFFF));
  return buf;
}

Color ParseColor(const std::string& text) {
  std::string_view s = tx::TrimView(text);
  if (s.empty() || tx::EqualsNoCase(s, "default") || tx::EqualsNoCase(s, "clDefault")) {
    return clDefault;
  }
  if (s[0] == '#' && s.size() == 7) {
    char* end = nullptr;
    std::string hex(s.substr(1));
    unsigned long v = std::strtoul(hex.c_str(), &end, 16);
    // The end pointer must reach the terminator: "#00FF0G" stops at "G" and gives clDefault.
    if (end && *end == '\0') return static_cast<Color>(v);
    return clDefault;
  }
  for (const auto& n : kColors) {
    if (tx::EqualsNoCase(s, n.name)) return n.c;
  }
  // Decimal 255 gives 0x0000FF, clBlue. The mask clears the top byte, so a number can never turn
  // into clDefault.
  if (auto v = tx::ParseInt(s); v && *v >= 0) return static_cast<Color>(*v) & 0xFFFFFF;
  return clDefault;
}

bool KeyTypes(Word key, ShiftState shift) {
  // Shift alone does not matter here, because a shifted character key still types.
  if (shift & (ssCtrl | ssAlt)) return false;
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return true;
  // F2 (0x71) lies just past the keypad range tested below, so it has to be listed here.
  if (key == VK_SPACE || key == VK_BACK || key == VK_DELETE || key == VK_RETURN || key == VK_F2) return true;
  // Keypad digits and signs, punctuation keys (the OEM range).
  return (key >= 0x60 && key <= 0x6F) || (key >= 0xBA && key <= 0xE2);
}

}  // namespace vcl
