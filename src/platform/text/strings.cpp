#include "platform/text/strings.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/text/codepage.h"

namespace tx {

char32_t UpperChar(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;  // а..я
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;  // ѐ..џ, ё among them
  return c;
}

char32_t LowerChar(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

namespace {
template <typename F>
std::string MapChars(std::string_view s, F f) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[pos]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(f(c)));
      ++pos;
      continue;
    }
    std::size_t start = pos;
    char32_t cp = NextCodePoint(s, pos);
    if (cp == 0xFFFD && pos == start + 1)
      out.push_back(s[start]);  // keep invalid bytes as they were
    else
      AppendUtf8(out, f(cp));
  }
  return out;
}
}  // namespace

std::string Upper(std::string_view s) { return MapChars(s, UpperChar); }
std::string Lower(std::string_view s) { return MapChars(s, LowerChar); }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (UpperChar(NextCodePoint(a, i)) != UpperChar(NextCodePoint(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

namespace {

// The length in UTF-8 of the character at s[i] that the files and prints write as a blank
// (IsControlChar or IsOtherSpace), 0 when none starts there.
std::size_t BlankLikeAt(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x20 || b == 0x7F) return 1;
  if (b < 0xC2) return 0;
  auto at = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
  const unsigned n = at(1);
  switch (b) {
    case 0xC2:  // U+0080..U+009F, U+00A0
      return n >= 0x80 && n <= 0xA0 ? 2 : 0;
    case 0xE2: {  // U+2000..U+200A, U+2028, U+2029, U+202F, U+205F
      const unsigned t = at(2);
      if (n == 0x80) return (t >= 0x80 && t <= 0x8A) || t == 0xA8 || t == 0xA9 || t == 0xAF ? 3 : 0;
      return n == 0x81 && t == 0x9F ? 3 : 0;
    }
    case 0xE3:  // U+3000
      return n == 0x80 && at(2) == 0x80 ? 3 : 0;
    default:
      return 0;
  }
}

// The bytes BlankLikeAt may find a character at: the controls, and the first bytes of the
// others. Any other byte (a letter, Latin or Cyrillic, a digit, a sign) is passed at one look.
constexpr std::array<bool, 256> kMayStartBlankLike = [] {
  std::array<bool, 256> a{};
  for (int b = 0; b < 0x20; ++b) a[b] = true;
  a[0x7F] = a[0xC2] = a[0xE2] = a[0xE3] = true;
  return a;
}();

inline bool MayStartBlankLike(char c) { return kMayStartBlankLike[static_cast<unsigned char>(c)]; }

// The length of the blank-like character that ends s, 0 when s ends otherwise.
std::size_t BlankLikeAtEnd(std::string_view s) {
  const auto last = static_cast<unsigned char>(s.back());
  // Most texts end in a letter or a digit: an ASCII one, or a Cyrillic one (D0 or D1 and a
  // continuation byte), which no blank-like character ends with.
  if (last > 0x20 && last < 0x7F) return 0;
  if ((last & 0xC0) == 0x80 && s.size() >= 2) {
    const auto lead = static_cast<unsigned char>(s[s.size() - 2]);
    if (lead == 0xD0 || lead == 0xD1) return 0;
  }
  for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n)
    if (BlankLikeAt(s, s.size() - n) == n) return n;
  return 0;
}

}  // namespace

std::string_view TrimLeftView(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t n = s[i] == ' ' ? 1 : MayStartBlankLike(s[i]) ? BlankLikeAt(s, i) : 0;
    if (n == 0) break;
    i += n;
  }
  return s.substr(i);
}
std::string_view TrimRightView(std::string_view s) {
  while (!s.empty()) {
    const std::size_t n = s.back() == ' ' ? 1 : BlankLikeAtEnd(s);
    if (n == 0) break;
    s.remove_suffix(n);
  }
  return s;
}
std::string_view TrimView(std::string_view s) { return TrimRightView(TrimLeftView(s)); }
std::string Trim(std::string_view s) { return std::string(TrimView(s)); }
std::string TrimLeft(std::string_view s) { return std::string(TrimLeftView(s)); }
std::string TrimRight(std::string_view s) { return std::string(TrimRightView(s)); }

bool IsControlChar(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool IsOtherSpace(char32_t c) {
  return c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

void AppendControlsAsBlanks(std::string& to, std::string_view s) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < s.size();) {
    // Plain text (ASCII above the controls, Cyrillic) passes a byte a look.
    while (i < s.size() && !MayStartBlankLike(s[i])) ++i;
    if (i == s.size()) break;
    const std::size_t n = BlankLikeAt(s, i);
    if (n == 0) {
      ++i;
      continue;
    }
    to.append(s.substr(from, i - from));
    to += ' ';
    i += n;
    from = i;
  }
  to.append(s.substr(from));
}

std::string ControlsAsBlanks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  AppendControlsAsBlanks(out, s);
  return out;
}

std::string NameParts(std::string_view s) {
  const std::string text = ControlsAsBlanks(s);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool IsUnseenChar(char32_t c) {
  return IsControlChar(c) || c == 0xA0 || c == 0xAD || (c >= 0x2000 && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F) || c == 0x3000 || c == 0xFEFF;
}

std::string PadRight(std::string_view s, std::size_t width) {
  std::size_t n = CharCount(s);
  if (n >= width) return std::string(LeftChars(s, width));
  return std::string(s) + std::string(width - n, ' ');
}

std::string PadLeft(std::string_view s, std::size_t width) {
  std::size_t n = CharCount(s);
  if (n >= width) return std::string(LeftChars(s, width));
  return std::string(width - n, ' ') + std::string(s);
}

std::optional<int> ParseInt(std::string_view s) {
  s = TrimView(s);
  if (s.empty()) return std::nullopt;
  std::size_t i = 0;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return std::nullopt;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
  }
  if (neg) v = -v;
  if (v > INT_MAX || v < INT_MIN) return std::nullopt;
  return static_cast<int>(v);
}

int ParseIntOr(std::string_view s, int fallback) {
  auto v = ParseInt(s);
  return v ? *v : fallback;
}

std::optional<double> ParseDouble(std::string_view s) {
  std::string t(TrimView(s));
  if (t.empty()) return std::nullopt;
  for (char& c : t)
    if (c == ',') c = '.';
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || errno == ERANGE) return std::nullopt;
  // strtod also takes "inf", "nan" and hex: none of them is a number of ours.
  for (char c : t)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return std::nullopt;
  return v;
}

std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t p = s.find(sep, start);
    if (p == std::string_view::npos) {
      out.emplace_back(s.substr(start));
      return out;
    }
    out.emplace_back(s.substr(start, p - start));
    start = p + 1;
  }
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool EndsWith(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
  if (from.empty()) return s;
  std::size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
  return s;
}

}  // namespace tx
