#include "platform/report/value.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "platform/report/style.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"

namespace report {

namespace {

const char* const kMonthsGenitive[] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                       "июля",   "августа", "сентября", "октября", "ноября", "декабря"};

std::string DatePattern(tx::Date d, std::string_view p) {
  if (d.IsEmpty()) return "";
  int y = 0, m = 0, dd = 0;
  d.ToYmd(y, m, dd);
  std::string out;
  std::size_t i = 0;
  auto run = [&](char c) {
    std::size_t n = 0;
    while (i + n < p.size() && p[i + n] == c) ++n;
    return n;
  };
  while (i < p.size()) {
    char c = p[i];
    if (c == 'd') {
      std::size_t n = run('d');
      out += n >= 2 ? tx::Format("%02d", dd) : std::to_string(dd);
      i += n;
    } else if (c == 'm') {
      std::size_t n = run('m');
      if (n >= 4) out += kMonthsGenitive[m - 1];
      else out += n >= 2 ? tx::Format("%02d", m) : std::to_string(m);
      i += n;
    } else if (c == 'y') {
      std::size_t n = run('y');
      out += n >= 4 ? tx::Format("%04d", y) : tx::Format("%02d", y % 100);
      i += n;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string NumberText(double v) {
  if (std::isnan(v) || std::isinf(v)) return "0";
  char buf[64];
  auto r = tx::FixedChars(buf, buf + sizeof buf, v, 10);
  std::string s(buf, r.ptr);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

double Value::ToNumber() const {
  switch (kind_) {
    case Kind::Null: return 0;
    case Kind::Int: return static_cast<double>(i_);
    case Kind::Number: return d_;
    case Kind::Bool: return static_cast<double>(i_);
    case Kind::Date: return static_cast<double>(i_);
    case Kind::Text: {
      std::string_view t = tx::TrimView(s_);
      if (t.empty()) return 0;
      if (auto d = tx::ParseDouble(t)) return *d;
      throw Error("Значение '" + s_ + "' не является числом");
    }
  }
  return 0;
}

std::int64_t Value::ToInt() const {
  if (kind_ == Kind::Int || kind_ == Kind::Bool || kind_ == Kind::Date) return i_;
  if (kind_ == Kind::Text) {
    std::string_view t = tx::TrimView(s_);
    if (auto n = tx::ParseInt(t)) return *n;
    double d = 0;
    try {
      d = ToNumber();
    } catch (const Error&) {
      throw Error("Значение '" + s_ + "' не является целым числом");
    }
    return static_cast<std::int64_t>(std::llround(d));
  }
  double d = ToNumber();
  if (std::isnan(d)) return 0;
  if (d >= 9.2e18) return INT64_MAX;
  if (d <= -9.2e18) return INT64_MIN;
  return static_cast<std::int64_t>(std::llround(d));
}

std::string Value::ToText() const {
  switch (kind_) {
    case Kind::Null: return "";
    case Kind::Int: return std::to_string(i_);
    case Kind::Number: return NumberText(d_);
    case Kind::Text: return s_;
    case Kind::Bool: return i_ ? "True" : "False";
    case Kind::Date: return tx::Date(static_cast<int>(i_)).ToDmy();
  }
  return "";
}

bool Value::ToBool() const {
  switch (kind_) {
    case Kind::Null: return false;
    case Kind::Int: case Kind::Bool: case Kind::Date: return i_ != 0;
    case Kind::Number: return d_ != 0;
    case Kind::Text: {
      std::string u = tx::Upper(tx::TrimView(s_));
      return u == "T" || u == "TRUE" || u == "Y" || u == "YES" || u == "1" || u == "Д" || u == "ДА";
    }
  }
  return false;
}

tx::Date Value::ToDate() const {
  switch (kind_) {
    case Kind::Null: return tx::Date();
    case Kind::Int: case Kind::Date: return tx::Date(static_cast<int>(i_));
    case Kind::Number: return tx::Date(static_cast<int>(std::floor(d_)));
    case Kind::Bool: break;
    case Kind::Text: {
      std::string_view t = tx::TrimView(s_);
      if (t.empty()) return tx::Date();
      if (auto d = tx::Date::ParseDmy(t)) return *d;
      if (auto d = tx::Date::ParseIso(t)) return *d;
      if (t.size() == 8) {
        tx::Date d = tx::Date::FromDbf(t);
        if (!d.IsEmpty()) return d;
      }
      break;
    }
  }
  throw Error("Значение '" + ToText() + "' не является датой");
}

bool operator==(const Value& a, const Value& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Value::Kind::Null: return true;
    case Value::Kind::Number: return a.d_ == b.d_;
    case Value::Kind::Text: return a.s_ == b.s_;
    default: return a.i_ == b.i_;
  }
}

namespace {

// The formats templates use most, written without the general conversion: "%.Nf" of a
// number (the same text printf gives) and "%d" or "%i" of a whole number.
bool FormatPlain(const Value& v, std::string_view format, std::string& out) {
  const bool numeric = v.kind() == Value::Kind::Number || v.kind() == Value::Kind::Int;
  if (numeric && format.size() == 4 && format[0] == '%' && format[1] == '.' && format[2] >= '0' && format[2] <= '9' &&
      format[3] == 'f') {
    char buf[64];
    auto r = tx::FixedChars(buf, buf + sizeof buf, v.ToNumber(), format[2] - '0');
    if (r.ec != std::errc()) return false;  // a number too long for the buffer
    out.assign(buf, r.ptr);
    return true;
  }
  if (v.kind() == Value::Kind::Int && (format == "%d" || format == "%i")) {
    out = std::to_string(v.ToInt());
    return true;
  }
  return false;
}

}  // namespace

void AppendValueText(std::string& to, std::string_view text) { tx::AppendControlsAsBlanks(to, text); }

std::string FormatValue(const Value& v, std::string_view format, bool hideZero) {
  if (hideZero) {
    if (v.IsNumeric() && v.ToNumber() == 0) return "";
    if (v.kind() == Value::Kind::Date && v.ToDate().IsEmpty()) return "";
  }
  if (format.empty() || v.IsNull()) return v.ToText();
  if (std::string plain; FormatPlain(v, format, plain)) return plain;
  if (format.find('%') != std::string_view::npos) {
    switch (v.kind()) {
      case Value::Kind::Int: return tx::Format(format, static_cast<long long>(v.ToInt()));
      case Value::Kind::Number: return tx::Format(format, v.ToNumber());
      default: return tx::Format(format, v.ToText());
    }
  }
  if (v.kind() == Value::Kind::Date) return DatePattern(v.ToDate(), format);
  return v.ToText();
}

namespace {

// "1234.50", "-0,75": an amount as the print tables write it; nullopt for anything else.
std::optional<double> AmountText(std::string_view t) {
  std::size_t i = 0;
  const bool minus = i < t.size() && t[i] == '-';
  if (minus) ++i;
  const std::size_t whole = i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  const std::size_t digits = i - whole;
  if (digits == 0 || (digits > 1 && t[whole] == '0') || digits > 15) return std::nullopt;
  if (i + 3 != t.size() || (t[i] != '.' && t[i] != ',')) return std::nullopt;
  if (t[i + 1] < '0' || t[i + 1] > '9' || t[i + 2] < '0' || t[i + 2] > '9') return std::nullopt;
  std::string plain(t);
  plain[i] = '.';
  return tx::ParseDouble(plain);
}

// "05.03.2024" or "05/03/2024" (one separator throughout): the date; nullopt otherwise.
std::optional<tx::Date> DateText(std::string_view t, char& separator) {
  if (t.size() != 10 || (t[2] != '.' && t[2] != '/') || t[5] != t[2]) return std::nullopt;
  for (std::size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
  separator = t[2];
  auto num = [&](std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t k = 0; k < n; ++k) v = v * 10 + (t[at + k] - '0');
    return v;
  };
  return tx::Date::FromYmd(num(6, 4), num(3, 2), num(0, 2));
}

}  // namespace

SheetCell SheetValue(const Value& v, std::string_view format, std::string_view printed) {
  SheetCell cell;
  if (tx::TrimView(printed).empty()) return cell;
  if (v.IsNumeric()) {
    const double n = v.ToNumber();
    if (!std::isfinite(n)) return cell;
    cell.kind = SheetCell::Kind::Number;
    cell.value = n;
    cell.format = std::string(format);
    return cell;
  }
  if (v.kind() == Value::Kind::Date) {
    // A date put through a C format prints as text, and stays text.
    const tx::Date d = v.ToDate();
    if (d.IsEmpty() || format.find('%') != std::string_view::npos) return cell;
    cell.kind = SheetCell::Kind::Date;
    cell.value = d.Serial();
    cell.format = format.empty() ? "dd.mm.yyyy" : std::string(format);
    return cell;
  }
  if (!v.IsText()) return cell;
  const std::string_view t = tx::TrimView(printed);
  if (auto n = AmountText(t)) {
    cell.kind = SheetCell::Kind::Number;
    cell.value = *n;
    cell.format = "%.2f";
    return cell;
  }
  char sep = '.';
  if (auto d = DateText(t, sep)) {
    cell.kind = SheetCell::Kind::Date;
    cell.value = d->Serial();
    cell.format = sep == '/' ? "dd/mm/yyyy" : "dd.mm.yyyy";
  }
  return cell;
}

const char* BandKindName(BandKind kind) {
  switch (kind) {
    case BandKind::ReportTitle: return "ReportTitle";
    case BandKind::PageHeader: return "PageHeader";
    case BandKind::ColumnHeader: return "ColumnHeader";
    case BandKind::GroupHeader: return "GroupHeader";
    case BandKind::MasterData: return "MasterData";
    case BandKind::DetailData: return "DetailData";
    case BandKind::GroupFooter: return "GroupFooter";
    case BandKind::PageFooter: return "PageFooter";
    case BandKind::ReportSummary: return "ReportSummary";
  }
  return "MasterData";
}

bool ParseBandKind(const std::string& name, BandKind& kind) {
  static const BandKind all[] = {BandKind::ReportTitle,  BandKind::PageHeader, BandKind::ColumnHeader,
                                 BandKind::GroupHeader,  BandKind::MasterData, BandKind::DetailData,
                                 BandKind::GroupFooter,  BandKind::PageFooter, BandKind::ReportSummary};
  for (BandKind k : all) {
    if (tx::EqualsNoCase(name, BandKindName(k))) {
      kind = k;
      return true;
    }
  }
  return false;
}

}  // namespace report
