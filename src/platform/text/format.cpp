#include "platform/text/format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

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
  char buf[64];
  switch (kind_) {
    case Kind::Int: std::snprintf(buf, sizeof buf, "%lld", i_); return buf;
    case Kind::Double: std::snprintf(buf, sizeof buf, "%g", d_); return buf;
    case Kind::Text: break;
  }
  return std::string(s_);
}

namespace {

std::string PadChars(std::string s, bool left, long width) {
  long n = static_cast<long>(CharCount(s));
  if (width <= n) return s;
  std::string pad(static_cast<std::size_t>(width - n), ' ');
  return left ? s + pad : pad + s;
}

}  // namespace

std::string FormatArgs(std::string_view fmt, std::span<const FormatArg> args) {
  std::string out;
  out.reserve(fmt.size() + 16);
  std::size_t next = 0;
  auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };

  std::size_t i = 0;
  while (i < fmt.size()) {
    char c = fmt[i];
    if (c != '%') {
      out.push_back(c);
      ++i;
      continue;
    }
    std::size_t start = i++;
    if (i < fmt.size() && fmt[i] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    std::string flags;
    while (i < fmt.size() && (fmt[i] == '-' || fmt[i] == '+' || fmt[i] == ' ' || fmt[i] == '#' || fmt[i] == '0')) {
      // one of each is enough for snprintf; "%   i" means the same as "% i"
      if (flags.find(fmt[i]) == std::string::npos) flags.push_back(fmt[i]);
      ++i;
    }
    long width = -1;
    if (i < fmt.size() && fmt[i] == '*') {
      const FormatArg* a = take();
      width = a ? static_cast<long>(a->AsInt()) : 0;
      if (width < 0) {
        if (flags.find('-') == std::string::npos) flags.push_back('-');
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
    bool left = flags.find('-') != std::string::npos;

    std::string spec = "%" + flags;
    if (width >= 0) spec += std::to_string(width);
    if (prec >= 0) spec += "." + std::to_string(prec);

    char buf[8192];
    switch (conv) {
      case 's': {
        const FormatArg* a = take();
        std::string s = a ? a->AsText() : std::string();
        if (prec >= 0) s = std::string(LeftChars(s, static_cast<std::size_t>(prec)));
        out += PadChars(std::move(s), left, width);
        break;
      }
      case 'c': {
        const FormatArg* a = take();
        std::string s;
        if (a && a->kind() == FormatArg::Kind::Text)
          s = std::string(LeftChars(a->AsText(), 1));
        else if (a)
          AppendUtf8(s, static_cast<char32_t>(a->AsInt() & 0x1FFFFF));
        out += PadChars(std::move(s), left, width);
        break;
      }
      case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': {
        const FormatArg* a = take();
        long long v = a ? a->AsInt() : 0;
        spec += "ll";
        spec.push_back(conv);
        std::snprintf(buf, sizeof buf, spec.c_str(), v);
        out += buf;
        break;
      }
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A': {
        const FormatArg* a = take();
        double v = a ? a->AsDouble() : 0.0;
        spec.push_back(conv);
        std::snprintf(buf, sizeof buf, spec.c_str(), v);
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
