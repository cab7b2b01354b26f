#include "platform/text/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text/codepage.h"

namespace tx {

long long FormatArg::AsInt() const {
  switch (kind_) {
    case Kind::Int: return i_;
    case Kind::Double:
      if (std::isnan(d_)) return 0;
      if (d_ >= 9.2e18) return INT64_MAX;
      if (d_ <= -9.2e18) return INT64_MIN;
      return static_cast<long long>(d_);
    case Kind::Text: break;
  }
  return 0;
}

double FormatArg::AsDouble() const {
  switch (kind_) {
    case Kind::Int: return static_cast<double>(i_);
    case Kind::Double: return d_;
    case Kind::Text: break;
  }
  return 0.0;
}

std::string FormatArg::AsText() const {
  switch (kind_) {
    case Kind::Int: {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, i_);
      return std::string(buf, r.ptr);
    }
    case Kind::Double: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%g", d_);
      return buf;
    }
    case Kind::Text: break;
  }
  return std::string(s_);
}

namespace {

enum Flag : unsigned { kLeft = 1, kPlus = 2, kSpace = 4, kAlt = 8, kZero = 16 };

void AppendPadded(std::string& out, std::string_view s, bool left, long width) {
  const long n = width > 0 ? static_cast<long>(CharCount(s)) : 0;
  if (width <= n) {
    out.append(s);
  } else if (left) {
    out.append(s);
    out.append(static_cast<std::size_t>(width - n), ' ');
  } else {
    out.append(static_cast<std::size_t>(width - n), ' ');
    out.append(s);
  }
}

// A signed number's text as printf lays it out: sign, then `digits`, within `width`;
// zeros fill between sign and digits when asked for and allowed.
void AppendNumber(std::string& out, bool negative, std::string_view digits, unsigned flags, long width,
                  bool zeroFillAllowed) {
  const char sign = negative ? '-' : (flags & kPlus) ? '+' : (flags & kSpace) ? ' ' : '\0';
  const long len = static_cast<long>(digits.size()) + (sign ? 1 : 0);
  const long pad = width > len ? width - len : 0;
  if (flags & kLeft) {
    if (sign) out.push_back(sign);
    out.append(digits);
    out.append(static_cast<std::size_t>(pad), ' ');
  } else if ((flags & kZero) && zeroFillAllowed) {
    if (sign) out.push_back(sign);
    out.append(static_cast<std::size_t>(pad), '0');
    out.append(digits);
  } else {
    out.append(static_cast<std::size_t>(pad), ' ');
    if (sign) out.push_back(sign);
    out.append(digits);
  }
}

// %d and %i.
void AppendInteger(std::string& out, long long v, unsigned flags, long width, long prec) {
  const bool negative = v < 0;
  const unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  char buf[24];
  char* end = std::to_chars(buf, buf + sizeof buf, magnitude).ptr;
  std::string_view digits(buf, static_cast<std::size_t>(end - buf));
  if (prec < 0) {
    AppendNumber(out, negative, digits, flags, width, true);
    return;
  }
  // A precision is the least count of digits; zero with precision 0 prints no digit.
  if (prec == 0 && magnitude == 0) digits = {};
  if (static_cast<long>(digits.size()) >= prec) {
    AppendNumber(out, negative, digits, flags, width, false);
    return;
  }
  std::string padded(static_cast<std::size_t>(prec) - digits.size(), '0');
  padded.append(digits);
  AppendNumber(out, negative, padded, flags, width, false);
}

// %f of a finite value with a modest precision; false leaves it to snprintf.
bool AppendFixed(std::string& out, double v, unsigned flags, long width, long prec) {
  if (!std::isfinite(v) || (flags & kAlt) || prec > 40) return false;
  char buf[400];  // 309 digits of the largest double, the point and the fraction
  const bool negative = std::signbit(v);
  auto r = FixedChars(buf, buf + sizeof buf, negative ? -v : v, static_cast<int>(prec < 0 ? 6 : prec));
  if (r.ec != std::errc()) return false;
  AppendNumber(out, negative, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), flags, width, true);
  return true;
}

}  // namespace

std::to_chars_result FixedChars(char* first, char* last, double v, int precision) {
  const auto general = [&] { return std::to_chars(first, last, v, std::chars_format::fixed, precision); };
  static constexpr std::uint64_t kUnits[] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull,
                                             10000000ull, 100000000ull, 1000000000ull, 10000000000ull,
                                             100000000000ull, 1000000000000ull, 10000000000000ull,
                                             100000000000000ull, 1000000000000000ull};
  if (precision < 0 || precision > 15 || !std::isfinite(v)) return general();
  const bool negative = std::signbit(v);
  // The product is within half a unit of its last place of the exact one (the powers of
  // ten here are exact doubles), so where its fraction is farther than that from a half it
  // rounds to the nearest whole as the exact value does; the fraction itself is exact.
  const double scaled = (negative ? -v : v) * static_cast<double>(kUnits[precision]);
  if (!(scaled < 9e15)) return general();
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole;
  if (std::fabs(fraction - 0.5) <= scaled * 0x1p-52) return general();
  const std::uint64_t units = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
  char buf[40];
  char* p = buf;
  if (negative) *p++ = '-';
  p = std::to_chars(p, buf + sizeof buf, units / kUnits[precision]).ptr;
  if (precision > 0) {
    *p++ = '.';
    std::uint64_t rest = units % kUnits[precision];
    for (int k = precision; k-- > 0;) {
      p[k] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
    p += precision;
  }
  const auto n = static_cast<std::size_t>(p - buf);
  if (n > static_cast<std::size_t>(last - first)) return {last, std::errc::value_too_large};
  std::memcpy(first, buf, n);
  return {first + n, std::errc()};
}

std::string FormatArgs(std::string_view fmt, std::span<const FormatArg> args) {
  std::string out;
  out.reserve(fmt.size() + 16);
  std::size_t next = 0;
  auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };

  std::size_t i = 0;
  while (i < fmt.size()) {
    const std::size_t pct = fmt.find('%', i);
    if (pct == std::string_view::npos) {
      out.append(fmt.substr(i));
      break;
    }
    out.append(fmt.substr(i, pct - i));
    i = pct;
    std::size_t start = i++;
    if (i < fmt.size() && fmt[i] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    unsigned flags = 0;
    for (; i < fmt.size(); ++i) {
      const char f = fmt[i];
      if (f == '-') flags |= kLeft;
      else if (f == '+') flags |= kPlus;
      else if (f == ' ') flags |= kSpace;
      else if (f == '#') flags |= kAlt;
      else if (f == '0') flags |= kZero;
      else break;
    }
    long width = -1;
    if (i < fmt.size() && fmt[i] == '*') {
      const FormatArg* a = take();
      width = a ? static_cast<long>(a->AsInt()) : 0;
      if (width < 0) {
        flags |= kLeft;
        width = -width;
      }
      ++i;
    } else {
      while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
        width = (width < 0 ? 0 : width) * 10 + (fmt[i] - '0');
        if (width > 4096) width = 4096;
        ++i;
      }
    }
    long prec = -1;
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      prec = 0;
      if (i < fmt.size() && fmt[i] == '*') {
        const FormatArg* a = take();
        prec = a ? static_cast<long>(a->AsInt()) : 0;
        if (prec < 0) prec = -1;
        ++i;
      } else {
        while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
          prec = prec * 10 + (fmt[i] - '0');
          if (prec > 4096) prec = 4096;
          ++i;
        }
      }
    }
    while (i < fmt.size() && (fmt[i] == 'l' || fmt[i] == 'h' || fmt[i] == 'L' || fmt[i] == 'q' ||
                              fmt[i] == 'j' || fmt[i] == 'z' || fmt[i] == 't'))
      ++i;
    if (i >= fmt.size()) {
      out.append(fmt.substr(start));
      break;
    }
    char conv = fmt[i++];
    const bool left = (flags & kLeft) != 0;

    // What snprintf is given for the conversions done by it.
    auto spec = [&](const char* length) {
      std::string sp = "%";
      if (flags & kLeft) sp += '-';
      if (flags & kPlus) sp += '+';
      if (flags & kSpace) sp += ' ';
      if (flags & kAlt) sp += '#';
      if (flags & kZero) sp += '0';
      if (width >= 0) sp += std::to_string(width);
      if (prec >= 0) sp += "." + std::to_string(prec);
      sp += length;
      sp.push_back(conv);
      return sp;
    };
    char buf[8192];
    switch (conv) {
      case 's': {
        const FormatArg* a = take();
        std::string number;  // the text of a number given to %s
        std::string_view s;
        if (a && a->kind() == FormatArg::Kind::Text) {
          s = a->TextView();
        } else if (a) {
          number = a->AsText();
          s = number;
        }
        if (prec >= 0) s = LeftChars(s, static_cast<std::size_t>(prec));
        AppendPadded(out, s, left, width);
        break;
      }
      case 'c': {
        const FormatArg* a = take();
        std::string s;
        if (a && a->kind() == FormatArg::Kind::Text)
          s = std::string(LeftChars(a->TextView(), 1));
        else if (a)
          AppendUtf8(s, static_cast<char32_t>(a->AsInt() & 0x1FFFFF));
        AppendPadded(out, s, left, width);
        break;
      }
      case 'd': case 'i': {
        const FormatArg* a = take();
        AppendInteger(out, a ? a->AsInt() : 0, flags, width, prec);
        break;
      }
      case 'u': case 'x': case 'X': case 'o': {
        const FormatArg* a = take();
        long long v = a ? a->AsInt() : 0;
        std::snprintf(buf, sizeof buf, spec("ll").c_str(), v);
        out += buf;
        break;
      }
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A': {
        const FormatArg* a = take();
        double v = a ? a->AsDouble() : 0.0;
        if ((conv == 'f' || conv == 'F') && AppendFixed(out, v, flags, width, prec)) break;
        std::snprintf(buf, sizeof buf, spec("").c_str(), v);
        out += buf;
        break;
      }
      default:
        out.append(fmt.substr(start, i - start));
        break;
    }
  }
  return out;
}

}  // namespace tx
