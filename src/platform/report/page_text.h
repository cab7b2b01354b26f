#pragma once
// Private to the report engine: the words of the .frp statements (prepared.cpp describes
// the layout), shared by the writer of whole items and the engine, which writes the
// statements of its pages from pieces it keeps per template object.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/report/style.h"

namespace report::pagetext {

inline void PutInt(std::string& out, long long n) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

// A blank and the shortest form that reads back as the same number, the text std::to_chars
// gives. Millimetres and amounts of a form mostly have at most three decimals: below a
// billion such a number's digits are its shortest form (another number of at most three
// decimals lies a thousandth away, far more than the doubles apart there), written straight;
// an amount of whole tens is written in the exponent form where that is shorter, as
// std::to_chars writes it. Any other number goes through std::to_chars. The words are made
// in a buffer and added in one go: a page has thousands of them.
inline void PutNumber(std::string& out, double v) {
  char buf[40];
  char* p = buf;
  *p++ = ' ';
  if (std::fabs(v) < 1e9) {
    // v in thousandths, rounded half away from zero (the fraction of a double is exact).
    const double s = v * 1000;
    long long n = static_cast<long long>(s);
    const double frac = s - static_cast<double>(n);
    if (frac >= 0.5) ++n;
    else if (frac <= -0.5) --n;
    if (static_cast<double>(n) / 1000 == v) {
      if (std::signbit(v)) *p++ = '-';
      if (n < 0) n = -n;
      const long long whole = n / 1000, f = n % 1000;
      char* digits = p;
      p = std::to_chars(p, buf + sizeof buf, whole).ptr;
      if (f != 0) {
        *p++ = '.';
        *p++ = static_cast<char>('0' + f / 100);
        if (f % 100 != 0) {
          *p++ = static_cast<char>('0' + f / 10 % 10);
          if (f % 10 != 0) *p++ = static_cast<char>('0' + f % 10);
        }
      } else if (whole >= 10000) {
        // "d.ddde+XX" when shorter than the digits (a tie keeps the digits).
        const auto length = static_cast<int>(p - digits);
        int significant = length;
        while (significant > 1 && digits[significant - 1] == '0') --significant;
        if (significant + (significant > 1 ? 1 : 0) + 4 < length) {
          char* e = digits + 1;
          if (significant > 1) {
            std::memmove(digits + 2, digits + 1, static_cast<std::size_t>(significant - 1));
            digits[1] = '.';
            e = digits + significant + 1;
          }
          const int exponent = length - 1;
          e[0] = 'e';
          e[1] = '+';
          e[2] = static_cast<char>('0' + exponent / 10);
          e[3] = static_cast<char>('0' + exponent % 10);
          p = e + 4;
        }
      }
      out.append(buf, static_cast<std::size_t>(p - buf));
      return;
    }
  }
  p = std::to_chars(p, buf + sizeof buf, v).ptr;
  out.append(buf, static_cast<std::size_t>(p - buf));
}

// The bytes of a quoted text that need an escape, none above the backslash.
inline bool NeedsEscape(char c) {
  return static_cast<unsigned char>(c) <= '\\' && (c == '"' || c == '\\' || c == '\n' || c == '\r' || c == '\t');
}

// Where the first byte of s that needs an escape is, s.size() when none: sixteen bytes at a
// look where the processor has the instructions for it (a form's texts are mostly long
// enough), then one at a time.
inline std::size_t FirstToEscape(std::string_view s) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), lf = _mm_set1_epi8('\n'),
                cr = _mm_set1_epi8('\r'), tab = _mm_set1_epi8('\t');
  for (; i + 16 <= s.size(); i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                                     _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, lf), _mm_cmpeq_epi8(x, cr)),
                                                  _mm_cmpeq_epi8(x, tab)));
    if (const int mask = _mm_movemask_epi8(hit)) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  while (i < s.size() && !NeedsEscape(s[i])) ++i;
  return i;
}

// A blank and the string in double quotes, with \" \\ \n \r \t escapes.
inline void PutString(std::string& out, std::string_view s) {
  std::size_t i = FirstToEscape(s);
  if (i == s.size()) {
    const std::size_t at = out.size();
    out.resize(at + s.size() + 3);
    char* p = out.data() + at;
    p[0] = ' ';
    p[1] = '"';
    if (!s.empty()) std::memcpy(p + 2, s.data(), s.size());
    p[s.size() + 2] = '"';
    return;
  }
  out += " \"";
  std::size_t from = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (!NeedsEscape(c)) continue;
    const char* escaped = c == '"'    ? "\\\""
                          : c == '\\' ? "\\\\"
                          : c == '\n' ? "\\n"
                          : c == '\r' ? "\\r"
                                      : "\\t";
    out.append(s.data() + from, i - from);
    out.append(escaped, 2);
    from = i + 1;
  }
  out.append(s.data() + from, s.size() - from);
  out.push_back('"');
}

// The statement of a text's alignment ("align right top"); nothing for left, top.
inline void PutAlign(std::string& out, HAlign h, VAlign v) {
  if (h == HAlign::Left && v == VAlign::Top) return;
  using namespace std::string_view_literals;  // lengths known here, not counted a word at a time
  out += "align "sv;
  out += h == HAlign::Center ? "center"sv : h == HAlign::Right ? "right"sv : "left"sv;
  out += ' ';
  out += v == VAlign::Center ? "center"sv : v == VAlign::Bottom ? "bottom"sv : "top"sv;
  out += '\n';
}

// The style and frame words of a text ("bi", "lt"; "-" for none).
inline void PutStyle(std::string& out, const FontSpec& f) {
  if (!f.bold && !f.italic && !f.underline) out += '-';
  if (f.bold) out += 'b';
  if (f.italic) out += 'i';
  if (f.underline) out += 'u';
}
inline void PutFrame(std::string& out, const Frame& f) {
  if (!f.left && !f.top && !f.right && !f.bottom) out += '-';
  if (f.left) out += 'l';
  if (f.top) out += 't';
  if (f.right) out += 'r';
  if (f.bottom) out += 'b';
}

}  // namespace report::pagetext
