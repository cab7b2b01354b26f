#pragma once
// The statutory formats: every file the program writes for the Pension Fund and the tax
// office, one row a format version, as data. The writers take the version they write, the
// namespace of the form and the print templates from the row of the reporting year, and the
// check of a written file against its published schema takes the row. Three tests walk this
// table: every row whole, its schema and templates installed; every row's file written at
// both ends of its years; every format made on a working day through its row's menu
// command. A new format (or a new version of one) is thus a new row and its schema.
//
// A row names the format, the reporting years it is written for, the menu command that
// writes it (the captions' path from the main menu, as vcl::Form finds an item), the
// published schema it is checked against (a path inside the program folder's "schemas"
// folder, or none) and the print templates printed with it. A file that holds only a part
// of a document (the 6-НДФЛ appendix certificates, РСВ section 3) names the element of the
// schema its parts are checked against, and its encoding.
//
//   const core::StatutoryFormat& f = core::StatutoryFormatOf(core::StatutoryFormatId::SzvTd, 2021);
//   ... f.version, f.printTemplate; if (f.schema) ... core::SchemaPath(f) ...
#include <filesystem>
#include <span>
#include <string>

namespace core {

enum class StatutoryFormatId {
  Szvm,            // СЗВ-М
  SzvStag,         // СЗВ-СТАЖ with ОДВ-1 (types Исходная, Дополняющая, Назначение пенсии)
  SzvStagKorr,     // СЗВ-КОРР written by the СЗВ-СТАЖ command (the correcting types)
  SzvKorr,         // СЗВ-КОРР
  SzvTd,           // СЗВ-ТД
  StdR,            // СТД-Р (the same file as СЗВ-ТД, another print form)
  Efs11,           // ЕФС-1 subsection 1.1
  Efs12,           // ЕФС-1 subsection 1.2
  Efs13,           // ЕФС-1 subsection 1.3
  Efs3,            // ЕФС-1 subsection 3 (ДСВ-3)
  Ndfl2,           // 2-НДФЛ
  Ndfl6Appendix,   // 6-НДФЛ appendix 1 certificates for the payroll program
  RsvSection3,     // РСВ section 3 for the payroll program
  Psv,             // ПСВ
  ProfitAppendix,  // appendix 2 of the profit tax declaration
  Headcount,       // average headcount
};

// The last year of a format still written.
inline constexpr int kOpenEnd = 9999;
// The first reporting year the program opens: a command offered for every year has its
// first row start there.
inline constexpr int kFirstYear = 1997;

// A row whose schema is a later version standing in for the file's own, which is not
// published: what of the later schema is not held against the file.
enum class StandIn {
  None,               // the schema is the file's own
  CodeLists,          // its code lists (enumerations), which the versions change
  CodeListsAndNames,  // those and the patterns of the names, which came with a later version
  VersionAttributes,  // the attributes one version has and the other has not (`versionAttributes`)
};

// A row is written with the members named, in this order ({.id = Szvm, .name = "СЗВ-М", ...});
// a member a row leaves out has the value given here (nullptr: none). id, name, version,
// the years, menuPath and encoding every row names (checked when the table is compiled).
struct StatutoryFormat {
  StatutoryFormatId id;
  const char* name = nullptr;  // as the office calls it: "СЗВ-СТАЖ", "2-НДФЛ"
  // What the file says its version is: ВерсФорм of a tax-office file ("5.06"), the date
  // that ends the form's namespace of a Pension Fund file ("2020-08-10").
  const char* version = nullptr;
  // A Pension Fund file: the form's namespace below the Fund's namespace base, ending in
  // the version ("СЗВ-СТАЖ/2020-08-10"); nullptr for a file without one.
  const char* xmlNamespace = nullptr;
  int firstYear = 0, lastYear = 0;  // the reporting years of this row (lastYear kOpenEnd: still written)
  const char* menuPath = nullptr;   // "Отчеты/Сопровождаемые сбросом в файл/СЗВ-СТАЖ (ОДВ-1)/Создать отчет"
  const char* schema = nullptr;     // "pfr/СЗВ-СТАЖ_2020-08-10.xsd" in the schemas folder; nullptr: none published
  const char* element = nullptr;    // a part of a document: the schema's element its parts are; else nullptr
  const char* encoding = nullptr;   // the file's encoding: "UTF-8" or "windows-1251"
  const char* printTemplate = nullptr;  // "stg2017.frf"; nullptr when the command prints none
  // The second print of the command, when it has one: the ОДВ-1 of a service file, the
  // register of the 6-НДФЛ appendix and of РСВ section 3.
  const char* secondTemplate = nullptr;
  StandIn standIn = StandIn::None;
  // StandIn::VersionAttributes: the attributes, comma-separated, whose presence or absence
  // is the difference of the versions ("НалПеречисл,СумНалИнГос").
  const char* versionAttributes = nullptr;
};

// Every row, grouped by format, versions in year order.
std::span<const StatutoryFormat> StatutoryFormats();

// The row of `id` for reporting year `year`, or nullptr when the format is not written
// for that year.
const StatutoryFormat* FindStatutoryFormat(StatutoryFormatId id, int year);
// The row a writer writes by. A command refuses a year without a row before it writes
// (FormatNotWrittenFor), so none is missing here; when one is, this throws
// std::runtime_error with a message naming the format and the year, and nothing is written.
const StatutoryFormat& StatutoryFormatOf(StatutoryFormatId id, int year);

// Why a file of `id` is not written for reporting year `year`, and what is filed instead,
// as the command says it before any work ("Форма СЗВ-М за 2024 год не представляется: ...");
// empty when a row covers the year.
std::string FormatNotWrittenFor(StatutoryFormatId id, int year);

// The program folder's folder of published schemas: <program folder>/schemas.
std::filesystem::path SchemaFolder();
// The full path of a row's schema (empty when it has none).
std::filesystem::path SchemaPath(const StatutoryFormat& format);

}  // namespace core
