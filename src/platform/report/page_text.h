#pragma once
// Private to the report engine: the words of the .frp statements (prepared.cpp describes
// the layout), shared by the writer of whole items and the engine, which writes the
// statements of its pages from pieces it keeps per template object.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/report/style.h"

namespace report::pagetext {

inline void PutInt(std::string& out, long long n) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

// A blank and the shortest form that reads back as the same number. Millimetres of a form
// mostly have at most three decimals (positions are kept to a micrometre): those are
// written straight, the same text std::to_chars gives (below 10 000 such a number has one
// shortest form, and fixed notation is never longer than the exponent form); any other
// goes through std::to_chars.
inline void PutNumber(std::string& out, double v) {
  out.push_back(' ');
  if (std::fabs(v) < 10000) {
    // v in thousandths, rounded half away from zero (the fraction of a double is exact).
    const double s = v * 1000;
    long long n = static_cast<long long>(s);
    const double frac = s - static_cast<double>(n);
    if (frac >= 0.5) ++n;
    else if (frac <= -0.5) --n;
    if (static_cast<double>(n) / 1000 == v) {
      if (std::signbit(v)) out.push_back('-');
      if (n < 0) n = -n;
      PutInt(out, n / 1000);
      if (const long long f = n % 1000; f != 0) {
        const char digits[3] = {static_cast<char>('0' + f / 100), static_cast<char>('0' + f / 10 % 10),
                                static_cast<char>('0' + f % 10)};
        std::size_t len = 3;
        while (digits[len - 1] == '0') --len;
        out.push_back('.');
        out.append(digits, len);
      }
      return;
    }
  }
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// A blank and the string in double quotes, with \" \\ \n \r \t escapes.
inline void PutString(std::string& out, std::string_view s) {
  out += " \"";
  std::size_t from = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const char* escaped = c == '"'    ? "\\\""
                          : c == '\\' ? "\\\\"
                          : c == '\n' ? "\\n"
                          : c == '\r' ? "\\r"
                          : c == '\t' ? "\\t"
                                      : nullptr;
    if (!escaped) continue;
    out.append(s.data() + from, i - from);
    out += escaped;
    from = i + 1;
  }
  out.append(s.data() + from, s.size() - from);
  out.push_back('"');
}

// The statement of a text's alignment ("align right top"); nothing for left, top.
inline void PutAlign(std::string& out, HAlign h, VAlign v) {
  if (h == HAlign::Left && v == VAlign::Top) return;
  out += "align ";
  out += h == HAlign::Center ? "center" : h == HAlign::Right ? "right" : "left";
  out += ' ';
  out += v == VAlign::Center ? "center" : v == VAlign::Bottom ? "bottom" : "top";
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
