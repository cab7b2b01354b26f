#pragma once
// A report template: the page, the bands and the objects on them, as read from a template
// file (install/report/README.md describes the text format; ParseTemplate reads it).
//
// The structures are plain data: a program or a test may also build a template in code
// and give it to Report::SetTemplate. Lengths are millimetres, object positions are
// relative to the top left corner of their band, which starts at the left page margin.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/style.h"

namespace report {

struct TemplateObject {
  enum class Kind { Text, Line };
  Kind kind = Kind::Text;
  double x = 0, y = 0, w = 0, h = 0;  // Line: from (x, y) to (x + w, y + h)
  std::string text;                   // literal text with [expressions]
  FontSpec font;
  HAlign align = HAlign::Left;
  VAlign valign = VAlign::Top;
  bool wrap = false;                  // break lines between words to fit the width
  bool stretch = false;               // grow downwards (and the band with it) to fit the text
  Frame frame;
  double lineWidth = 0.2;             // Line objects
  std::string format;                 // display format of numbers and dates, see FormatValue
  bool hideZero = false;              // numeric zero and the empty date print as ""
  int sourceLine = 0;
};

struct TemplateBand {
  BandKind kind = BandKind::MasterData;
  std::string name;       // optional; data bands are referred to by it
  double height = 5;
  std::string dataset;    // MasterData, DetailData: the data set walked, one instance per row
  std::string master;     // DetailData: its MasterData band ("" = the nearest one above it)
  std::string filter;     // DetailData: rows printed are those where this is true ("" = all)
  std::string data;       // ColumnHeader, GroupHeader: their MasterData band ("" = the next one below)
  std::string key;        // GroupHeader: a new group starts where this value changes
  std::string group;      // GroupFooter: its GroupHeader ("" = the innermost group without a
                          // footer of the nearest MasterData band above)
  std::string condition;  // any band: printed only where this is true ("" = always)
  bool newPage = false;   // each instance starts on a fresh page
  bool repeat = false;    // GroupHeader: printed again at the top of every page of the group
  bool onFirstPage = true;  // PageHeader, PageFooter
  std::vector<TemplateObject> objects;
  int sourceLine = 0;
};

struct PageSetup {
  double width = 210, height = 297;  // portrait A4
  double left = 10, top = 10, right = 10, bottom = 10;
};

struct Template {
  std::string name;   // file name, e.g. "szv_m.frf"
  std::string title;  // shown in the preview's caption
  PageSetup page;
  FontSpec font;      // default of every text object
  std::vector<TemplateBand> bands;
};

// Reads a template from its text. `name` is used in messages and kept in Template::name.
// Throws report::Error naming the template and the line for every fault: a text that is
// not a template of this program (for instance a binary file of another report engine),
// a newer format version, an unknown statement or attribute, a bad number, an expression
// with a syntax error, a band that refers to a band that does not exist.
Template ParseTemplate(std::string_view text, const std::string& name);

// Reads a template file (UTF-8). The file name is matched without regard to case when the
// exact name is missing. A missing or unreadable file throws report::Error
// ("Не найден файл шаблона ...").
Template LoadTemplateFile(const std::filesystem::path& path);

// Structural checks that ParseTemplate runs, for templates built in code: throws
// report::Error when a band refers to a missing band or lacks its data set or key.
void ValidateTemplate(const Template& t);

}  // namespace report
