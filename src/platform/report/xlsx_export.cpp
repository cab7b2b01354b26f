#include "platform/report/xlsx_export.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "platform/report/output_file.h"
#include "platform/report/sheet_grid.h"
#include "platform/report/value.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"

namespace report {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr std::size_t kMaxCellText = 32767;  // Excel's limit of a cell

// Literal text of a number format: runs in double quotes, a quote itself as \".
std::string QuoteLiteral(std::string_view s) {
  std::string out;
  std::size_t b = 0;
  while (b <= s.size()) {
    std::size_t q = s.find('"', b);
    std::string_view part = s.substr(b, q == std::string_view::npos ? std::string_view::npos : q - b);
    if (!part.empty()) out += "\"" + std::string(part) + "\"";
    if (q == std::string_view::npos) break;
    out += "\\\"";
    b = q + 1;
  }
  return out;
}

// Texts for the cells: no control characters but line breaks and tabs (they make the
// file unreadable), no more than a cell holds.
std::string CellText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0, chars = 0;
  while (pos < s.size() && chars < kMaxCellText) {
    char32_t c = tx::NextCodePoint(s, pos);
    if (c == '\r') continue;
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0xFFFE || c == 0xFFFF) c = ' ';
    tx::AppendUtf8(out, c);
    ++chars;
  }
  return out;
}

// A sheet name Excel takes: none of []:*?/\, no apostrophe at either end, 31 characters
// at most, unique in the workbook (compared without regard to case).
std::string SheetName(std::string want, std::set<std::string>& used, const std::string& fallback) {
  std::string clean;
  std::size_t pos = 0;
  while (pos < want.size()) {
    char32_t c = tx::NextCodePoint(want, pos);
    if (c < 0x20 || c == '[' || c == ']' || c == ':' || c == '*' || c == '?' || c == '/' || c == '\\') c = ' ';
    tx::AppendUtf8(clean, c);
  }
  auto trim = [](std::string s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\'')) s.erase(s.begin());
    while (!s.empty() && (s.back() == ' ' || s.back() == '\'')) s.pop_back();
    return s;
  };
  clean = trim(clean);
  if (clean.empty()) clean = fallback;
  std::string base = trim(std::string(tx::LeftChars(clean, 31)));
  std::string name = base;
  for (int n = 2; used.count(tx::Upper(name)); ++n) {
    std::string suffix = " (" + std::to_string(n) + ")";
    name = trim(std::string(tx::LeftChars(base, 31 - suffix.size()))) + suffix;
  }
  used.insert(tx::Upper(name));
  return name;
}

uint8_t BorderStyle(double widthMm) {
  if (widthMm <= 0) return LXW_BORDER_NONE;
  if (widthMm < 0.4) return LXW_BORDER_THIN;
  if (widthMm < 0.8) return LXW_BORDER_MEDIUM;
  return LXW_BORDER_THICK;
}

// The paper a page is printed on, by its size: Excel's codes for A3, A4, A5.
uint8_t PaperOf(const Page& p) {
  double a = std::min(p.width, p.height), b = std::max(p.width, p.height);
  auto near = [&](double w, double h) { return std::fabs(a - w) < 2 && std::fabs(b - h) < 2; };
  if (near(297, 420)) return 8;
  if (near(148, 210)) return 11;
  return 9;
}

class Writer {
 public:
  Writer(lxw_workbook* wb, const XlsxOptions& o) : wb_(wb), options_(o) {}

  void Sheet(const std::string& name, const std::vector<const Page*>& pages) {
    lxw_worksheet* ws = workbook_add_worksheet(wb_, name.c_str());
    if (!ws) throw Error("Не удалось создать лист " + name);
    const Page& first = *pages.front();
    worksheet_set_paper(ws, PaperOf(first));
    if (first.width > first.height) worksheet_set_landscape(ws);
    GridOptions go;
    go.pageBands = options_.pageBands;
    const SheetGrid g = BuildSheetGrid(pages, go);
    if (g.Rows() == 0) return;
    // A sheet holds so much and no more; cells past it would be dropped without a word.
    if (g.Rows() > static_cast<int>(LXW_ROW_MAX) || g.Cols() > static_cast<int>(LXW_COL_MAX))
      throw Error("Отчет не помещается на лист Excel (" + std::to_string(g.Rows()) +
                  " строк); выберите вывод каждой страницы на свой лист");
    const double left = g.colEdges.front(), right = std::max(0.0, first.width - g.colEdges.back());
    worksheet_set_margins(ws, left / kMmPerInch, right / kMmPerInch, 10 / kMmPerInch, 10 / kMmPerInch);
    for (int c = 0; c < g.Cols(); ++c)
      worksheet_set_column_pixels(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                  static_cast<uint32_t>(std::lround(g.ColumnWidth(c) * 96 / kMmPerInch)), nullptr);
    for (int r = 0; r < g.Rows(); ++r) worksheet_set_row(ws, static_cast<lxw_row_t>(r), g.RowHeight(r) * 72 / kMmPerInch, nullptr);
    if (g.pageRows.size() > 1) {
      std::vector<lxw_row_t> breaks;
      for (std::size_t i = 1; i < g.pageRows.size() && breaks.size() < LXW_BREAKS_MAX; ++i)
        breaks.push_back(static_cast<lxw_row_t>(g.pageRows[i]));
      breaks.push_back(0);
      worksheet_set_h_pagebreaks(ws, breaks.data());
    }
    // Writing the cells of many pages takes as long as reading them: the count of the pages
    // goes on by the page each cell comes from.
    for (const GridText& t : g.texts) {
      if (g.pageRows.size() > 1) {
        const auto page = std::upper_bound(g.pageRows.begin(), g.pageRows.end(), t.row) - g.pageRows.begin();
        PagesCounted::Count(static_cast<int>(std::max<std::ptrdiff_t>(page, 1)), static_cast<int>(g.pageRows.size()));
      }
      Text(ws, g, t);
    }
    // Borders of cells no text covers (lines of the page).
    for (int r = 0; r < g.Rows(); ++r)
      for (int c = 0; c < g.Cols(); ++c) {
        if (g.OwnerOf(r, c) >= 0) continue;
        const CellBorders& b = g.Borders(r, c);
        if (b == CellBorders{}) continue;
        worksheet_write_blank(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), Format(nullptr, b, ""));
      }
  }

 private:
  void Text(lxw_worksheet* ws, const SheetGrid& g, const GridText& t) {
    std::string numFormat;
    if (t.number && t.item->date) {
      numFormat = SpreadsheetDateFormat(t.item->format);
    } else if (t.number) {
      numFormat = SpreadsheetNumberFormat(t.item->format);
      // A long whole number (a registration number kept as a number) shows all its digits.
      if (numFormat == "General" && std::fabs(*t.number) >= 1e11 && std::trunc(*t.number) == *t.number) numFormat = "0";
    }
    const auto r0 = static_cast<lxw_row_t>(t.row), r1 = static_cast<lxw_row_t>(t.row + t.rows - 1);
    const auto c0 = static_cast<lxw_col_t>(t.col), c1 = static_cast<lxw_col_t>(t.col + t.cols - 1);
    lxw_format* anchor = Format(t.item, g.Borders(t.row, t.col), numFormat);
    if (r1 > r0 || c1 > c0) {
      if (worksheet_merge_range(ws, r0, c0, r1, c1, "", anchor) != LXW_NO_ERROR)
        throw Error("Не удалось объединить ячейки");
      // Each cell of the range keeps its own part of the frame.
      for (lxw_row_t r = r0; r <= r1; ++r)
        for (lxw_col_t c = c0; c <= c1; ++c)
          if (r != r0 || c != c0) worksheet_write_blank(ws, r, c, Format(t.item, g.Borders(static_cast<int>(r), static_cast<int>(c)), numFormat));
    }
    if (t.number) {
      worksheet_write_number(ws, r0, c0, *t.number, anchor);
    } else if (!t.text.empty()) {
      worksheet_write_string(ws, r0, c0, CellText(t.text).c_str(), anchor);
    } else {
      worksheet_write_blank(ws, r0, c0, anchor);
    }
  }

  // One format per look, shared by every cell that has it.
  lxw_format* Format(const PageItem* it, const CellBorders& b, const std::string& numFormat) {
    std::string key = tx::Format("%g %g %g %g|%s", b.top, b.left, b.bottom, b.right, numFormat);
    if (it) {
      const bool wrap = it->lines.size() > 1 || it->text.find('\n') != std::string::npos;
      key += tx::Format("|%s|%g|%d%d%d|%d%d|%d", it->font.family, it->font.size, it->font.bold, it->font.italic,
                        it->font.underline, static_cast<int>(it->align), static_cast<int>(it->valign), wrap);
    }
    auto found = formats_.find(key);
    if (found != formats_.end()) return found->second;
    lxw_format* f = workbook_add_format(wb_);
    format_set_top(f, BorderStyle(b.top));
    format_set_left(f, BorderStyle(b.left));
    format_set_bottom(f, BorderStyle(b.bottom));
    format_set_right(f, BorderStyle(b.right));
    if (!numFormat.empty()) format_set_num_format(f, numFormat.c_str());
    if (it) {
      format_set_font_name(f, it->font.family.c_str());
      format_set_font_size(f, it->font.size);
      if (it->font.bold) format_set_bold(f);
      if (it->font.italic) format_set_italic(f);
      if (it->font.underline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
      format_set_align(f, it->align == HAlign::Center  ? LXW_ALIGN_CENTER
                          : it->align == HAlign::Right ? LXW_ALIGN_RIGHT
                                                       : LXW_ALIGN_LEFT);
      format_set_align(f, it->valign == VAlign::Center   ? LXW_ALIGN_VERTICAL_CENTER
                          : it->valign == VAlign::Bottom ? LXW_ALIGN_VERTICAL_BOTTOM
                                                         : LXW_ALIGN_VERTICAL_TOP);
      if (it->lines.size() > 1 || it->text.find('\n') != std::string::npos) format_set_text_wrap(f);
    }
    formats_.emplace(std::move(key), f);
    return f;
  }

  lxw_workbook* wb_;
  const XlsxOptions& options_;
  std::map<std::string, lxw_format*> formats_;
};

}  // namespace

std::string SpreadsheetNumberFormat(std::string_view format) {
  const std::string general = "General";
  std::string prefix, suffix, number;
  bool seen = false;
  for (std::size_t i = 0; i < format.size();) {
    if (format[i] != '%') {
      (seen ? suffix : prefix).push_back(format[i++]);
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      (seen ? suffix : prefix).push_back('%');
      i += 2;
      continue;
    }
    if (seen) return general;  // a second conversion
    seen = true;
    ++i;
    bool zero = false, plus = false;
    while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos) {
      zero |= format[i] == '0';
      plus |= format[i] == '+';
      ++i;
    }
    int width = 0, precision = -1;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') width = std::min(width * 10 + (format[i++] - '0'), 64);
    if (i < format.size() && format[i] == '.') {
      precision = 0;
      ++i;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9')
        precision = std::min(precision * 10 + (format[i++] - '0'), 30);
    }
    while (i < format.size() && std::string_view("hlLqjzt").find(format[i]) != std::string_view::npos) ++i;
    if (i >= format.size()) return general;
    const char conv = format[i++];
    if (conv == 'f' || conv == 'F' || conv == 'd' || conv == 'i' || conv == 'u') {
      int decimals = conv == 'f' || conv == 'F' ? (precision < 0 ? 6 : precision) : 0;
      int digits = 1;
      if (zero && width > 0) digits = std::max(1, width - (decimals > 0 ? decimals + 1 : 0));
      // "%2.2i": a whole number of at least two digits, as a month "03".
      if (decimals == 0 && conv != 'f' && conv != 'F' && precision > 0) digits = std::max(digits, precision);
      number = std::string(static_cast<std::size_t>(digits), '0');
      if (decimals > 0) number += "." + std::string(static_cast<std::size_t>(decimals), '0');
    } else if (conv == 'e' || conv == 'E') {
      int decimals = precision < 0 ? 6 : precision;
      number = "0";
      if (decimals > 0) number += "." + std::string(static_cast<std::size_t>(decimals), '0');
      number += "E+00";
    } else {
      return general;
    }
    if (plus) number = "+" + number + ";-" + number + ";" + number;
  }
  if (!seen) return general;
  if (prefix.empty() && suffix.empty()) return number;
  // Each section of the format gets the texts around it.
  std::string out;
  std::size_t b = 0;
  while (true) {
    std::size_t semi = number.find(';', b);
    std::string section = number.substr(b, semi == std::string::npos ? std::string::npos : semi - b);
    if (!out.empty()) out += ";";
    out += QuoteLiteral(prefix) + section + QuoteLiteral(suffix);
    if (semi == std::string::npos) break;
    b = semi + 1;
  }
  return out;
}

std::string SpreadsheetDateFormat(std::string_view pattern) {
  std::string out, literal;
  bool monthName = false;
  auto flush = [&] {
    out += QuoteLiteral(literal);
    literal.clear();
  };
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    if (c == 'd' || c == 'm' || c == 'y') {
      std::size_t n = 0;
      while (i + n < pattern.size() && pattern[i + n] == c) ++n;
      flush();
      if (c == 'd') out += n >= 2 ? "dd" : "d";
      if (c == 'y') out += n >= 4 ? "yyyy" : "yy";
      if (c == 'm') {
        monthName |= n >= 4;
        out += n >= 4 ? "mmmm" : n >= 2 ? "mm" : "m";
      }
      i += n;
    } else if (c == '.' || c == '-' || c == ' ' || c == ',') {
      flush();
      out.push_back(c);
      ++i;
    } else if (c == '/') {
      flush();
      out += "\\/";
      ++i;
    } else {
      literal.push_back(c);
      ++i;
    }
  }
  flush();
  if (out.empty()) return "dd.mm.yyyy";
  // Russian month names in the genitive ("5 марта"), as the printed form has them.
  return monthName ? "[$-FC19]" + out : out;
}

void ExportXlsx(const PreparedReport& report, const std::filesystem::path& path, const XlsxOptions& options) {
  if (report.Empty()) throw Error("В отчете нет страниц");
  const std::string failure = "Не удалось записать файл " + path.string();
  const std::filesystem::path tmp = TempOutput(path);
  lxw_workbook* wb = workbook_new(tmp.string().c_str());
  if (!wb) throw Error(failure);
  try {
    lxw_doc_properties props{};
    std::string title = report.title.empty() ? report.templateName : report.title;
    std::string author = "Tolmarix";
    props.title = title.data();
    props.author = author.data();
    workbook_set_properties(wb, &props);
    Writer w(wb, options);
    std::set<std::string> used;
    if (options.sheetPerPage) {
      report.ForEachPage([&](int i, const Page& p) { w.Sheet(SheetName("Лист " + std::to_string(i + 1), used, "Лист"), {&p}); });
    } else {
      // One grid lays out all pages together (its columns are those of every page), so the
      // pages of one sheet are read in first; the workbook holds all their cells anyway.
      std::vector<Page> pages;
      pages.reserve(static_cast<std::size_t>(report.PageCount()));
      report.ForEachPage([&](int, const Page& p) { pages.push_back(p); });
      std::vector<const Page*> all;
      for (const Page& p : pages) all.push_back(&p);
      w.Sheet(SheetName(title, used, "Отчет"), all);
    }
  } catch (...) {
    workbook_close(wb);
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    throw;
  }
  if (workbook_close(wb) != LXW_NO_ERROR) {
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    throw Error(failure);
  }
  CommitOutput(path, failure);
}

}  // namespace report
