#include "core/statutory_formats.h"

#include <stdexcept>

#include "core/program_state.h"

namespace core {

namespace {

using enum StatutoryFormatId;

constexpr const char* kUtf8 = "UTF-8";
constexpr const char* kWin = "windows-1251";

constexpr const char* kSzvmMenu = "Отчеты/Сопровождаемые сбросом в файл/Помесячный отчет (СЗВ-М)/Создать отчет";
constexpr const char* kStagMenu = "Отчеты/Сопровождаемые сбросом в файл/СЗВ-СТАЖ (ОДВ-1)/Создать отчет";
constexpr const char* kKorrMenu = "Отчеты/Сопровождаемые сбросом в файл/СЗВ-КОРР";
constexpr const char* kTdMenu = "Отчеты/Трудовые книжки/Трудовые книжки (СЗВ-ТД)";
constexpr const char* kStdRMenu =
    "Отчеты/Трудовые книжки/Сведения о трудовой деятельности, предоставляемые работнику работодателем (СТД-Р)";
constexpr const char* kStdREfsMenu =
    "Отчеты/ЕФС-1/1.1 (Трудовые книжки СЗВ-ТД)/Сведения о трудовой деятельности, предоставляемые работнику "
    "работодателем (СТД-Р)";
constexpr const char* kEfs11Menu = "Отчеты/ЕФС-1/1.1 (Трудовые книжки СЗВ-ТД)/Создать отчет";
constexpr const char* kEfs12Menu = "Отчеты/ЕФС-1/1.2 Стаж/Создать отчет";
constexpr const char* kEfs13Menu = "Отчеты/ЕФС-1/1.3 (Бюджет)/Создать отчет";
constexpr const char* kEfs3Menu = "Отчеты/ЕФС-1/Подраздел 3 (дсв-3 Добровольное страхование )";
constexpr const char* kNdfl2Menu = "Отчеты/НДФЛ/Сброс в файл/Подготовка файла";
constexpr const char* kNdfl6Menu = "Отчеты/НДФЛ/Сброс в файл/Приложение 1 НДФЛ6";
constexpr const char* kRsv3Menu = "Отчеты/Сопровождаемые сбросом в файл/Раздел 3 (ИФНС)";
constexpr const char* kPsvMenu = "Отчеты/Персонифицированные сведения о физических лицах (ПСВ)/Создать отчет";
constexpr const char* kProfitMenu = "Отчеты/НДФЛ/Сброс в декларацию о прибыли  (Приложение 2)";
constexpr const char* kHeadcountMenu = "Отчеты/НДФЛ/Сведения о среднесписочной численности";

constexpr const char* kSzvmXsd = "pfr/СЗВ-М_2017-01-01.xsd";
constexpr const char* kStagXsd = "pfr/СЗВ-СТАЖ_2020-08-10.xsd";
constexpr const char* kKorrXsd = "pfr/СЗВ-КОРР_2020-08-10.xsd";
constexpr const char* kTdXsd = "pfr/СЗВ-ТД_2020-09-26.xsd";
constexpr const char* kEfsXsd = "pfr/ЕФС-1_2024-01-01.xsd";
constexpr const char* kRsv508Xsd = "fns/NO_RASCHSV_1_162_00_05_08_02.xsd";

constexpr const char* kEfsNs = "ЕФС-1/2024-01-01";
constexpr const char* kNdfl6Xsd = "fns/NO_NDFL6.2_1_231_00_05_05_02.xsd";

// СЗВ-М is checked with stand-ins of the two type files its schema imports and the Fund
// has not published (see schemas/pfr/README.md).
constexpr StatutoryFormat kFormats[] = {
    // From 2023 the tax office's ПСВ takes its place.
    {.id = Szvm, .name = "СЗВ-М", .version = "2017-01-01", .xmlNamespace = "ВС/СЗВ-М/2017-01-01", .firstYear = 2016,
     .lastYear = 2022, .menuPath = kSzvmMenu, .schema = kSzvmXsd, .encoding = kUtf8, .printTemplate = "szv_m.frf"},

    {.id = SzvStag, .name = "СЗВ-СТАЖ", .version = "2020-08-10", .xmlNamespace = "СЗВ-СТАЖ/2020-08-10",
     .firstYear = 2017, .lastYear = 2017, .menuPath = kStagMenu, .schema = kStagXsd, .encoding = kUtf8,
     .printTemplate = "stg2017.frf", .secondTemplate = "odv.frf"},
    {.id = SzvStag, .name = "СЗВ-СТАЖ", .version = "2020-08-10", .xmlNamespace = "СЗВ-СТАЖ/2020-08-10",
     .firstYear = 2018, .lastYear = 2022, .menuPath = kStagMenu, .schema = kStagXsd, .encoding = kUtf8,
     .printTemplate = "stg2018.frf", .secondTemplate = "odv.frf"},
    {.id = SzvStagKorr, .name = "СЗВ-КОРР", .version = "2020-08-10", .xmlNamespace = "СЗВ-КОРР/2020-08-10",
     .firstYear = 2017, .lastYear = 2022, .menuPath = kStagMenu, .schema = kKorrXsd, .encoding = kUtf8,
     .printTemplate = "krr2017.frf", .secondTemplate = "odv1.frf"},
    // The year is the corrected one: the schema carries the amounts of the years from 2010 too.
    // The years from 2023 are corrected in ЕФС-1 subsection 1.2 (its КоррОтмПериод starts there).
    {.id = SzvKorr, .name = "СЗВ-КОРР", .version = "2020-08-10", .xmlNamespace = "СЗВ-КОРР/2020-08-10",
     .firstYear = 2010, .lastYear = 2022, .menuPath = kKorrMenu, .schema = kKorrXsd, .encoding = kUtf8,
     .printTemplate = "szv_korr.frf", .secondTemplate = "odv1.frf"},

    {.id = SzvTd, .name = "СЗВ-ТД", .version = "2020-09-26", .xmlNamespace = "СЗВ-ТД/2020-09-26", .firstYear = 2020,
     .lastYear = 2022, .menuPath = kTdMenu, .schema = kTdXsd, .encoding = kUtf8, .printTemplate = "sv_td.frf"},
    {.id = StdR, .name = "СТД-Р", .version = "2020-09-26", .xmlNamespace = "СЗВ-ТД/2020-09-26", .firstYear = 2020,
     .lastYear = 2022, .menuPath = kStdRMenu, .schema = kTdXsd, .encoding = kUtf8, .printTemplate = "sv_std.frf"},
    {.id = StdR, .name = "СТД-Р", .version = "2020-09-26", .xmlNamespace = "СЗВ-ТД/2020-09-26", .firstYear = 2023,
     .lastYear = kOpenEnd, .menuPath = kStdREfsMenu, .schema = kTdXsd, .encoding = kUtf8,
     .printTemplate = "sv_std.frf"},

    {.id = Efs11, .name = "ЕФС-1 1.1", .version = "2024-01-01", .xmlNamespace = kEfsNs, .firstYear = 2023,
     .lastYear = kOpenEnd, .menuPath = kEfs11Menu, .schema = kEfsXsd, .encoding = kUtf8, .printTemplate = "sv_td4.frf"},
    {.id = Efs12, .name = "ЕФС-1 1.2", .version = "2024-01-01", .xmlNamespace = kEfsNs, .firstYear = 2023,
     .lastYear = kOpenEnd, .menuPath = kEfs12Menu, .schema = kEfsXsd, .encoding = kUtf8, .printTemplate = "stg2024.frf",
     .secondTemplate = "odv23.frf"},
    // The files of 2023 carry the namespaces of 2024-01-01 but not РабНеВклРасчЧисл, which
    // came with the form of 2024 and which that schema requires: they are not checked.
    {.id = Efs13, .name = "ЕФС-1 1.3", .version = "2024-01-01", .xmlNamespace = kEfsNs, .firstYear = 2023,
     .lastYear = 2023, .menuPath = kEfs13Menu, .encoding = kUtf8, .printTemplate = "efs13.frf"},
    {.id = Efs13, .name = "ЕФС-1 1.3", .version = "2024-01-01", .xmlNamespace = kEfsNs, .firstYear = 2024,
     .lastYear = kOpenEnd, .menuPath = kEfs13Menu, .schema = kEfsXsd, .encoding = kUtf8, .printTemplate = "efs131.frf"},
    // Written in the version 2022-09-22, whose schema is not published.
    {.id = Efs3, .name = "ЕФС-1 3", .version = "2022-09-22", .xmlNamespace = "ЕФС-1/2022-09-22", .firstYear = 2023,
     .lastYear = kOpenEnd, .menuPath = kEfs3Menu, .encoding = kUtf8, .printTemplate = "dsv2023.frf"},

    // Before 2010 the certificates go into the older file ДОХОД_2НДФЛ.
    {.id = Ndfl2, .name = "2-НДФЛ", .version = "4.00001", .firstYear = kFirstYear, .lastYear = 2009,
     .menuPath = kNdfl2Menu, .encoding = kWin, .printTemplate = "reestr.frf"},
    {.id = Ndfl2, .name = "2-НДФЛ", .version = "5.01", .firstYear = 2010, .lastYear = 2010, .menuPath = kNdfl2Menu,
     .encoding = kWin, .printTemplate = "rs2010.frf"},
    {.id = Ndfl2, .name = "2-НДФЛ", .version = "5.02", .firstYear = 2011, .lastYear = 2012, .menuPath = kNdfl2Menu,
     .encoding = kWin, .printTemplate = "rs2011.frf"},
    {.id = Ndfl2, .name = "2-НДФЛ", .version = "5.03", .firstYear = 2013, .lastYear = 2014, .menuPath = kNdfl2Menu,
     .encoding = kWin, .printTemplate = "rs2011.frf"},
    {.id = Ndfl2, .name = "2-НДФЛ", .version = "5.04", .firstYear = 2015, .lastYear = 2016, .menuPath = kNdfl2Menu,
     .schema = "fns/NO_NDFL2_1_399_00_05_04_02.xsd", .encoding = kWin, .printTemplate = "rs2011.frf"},
    {.id = Ndfl2, .name = "2-НДФЛ", .version = "5.05", .firstYear = 2017, .lastYear = 2017, .menuPath = kNdfl2Menu,
     .schema = "fns/NO_NDFL2_1_399_00_05_05_01.xsd", .encoding = kWin, .printTemplate = "rs2011.frf"},
    // From 2021 the certificates go to the tax office only inside 6-НДФЛ, as its appendix 1.
    {.id = Ndfl2, .name = "2-НДФЛ", .version = "5.06", .firstYear = 2018, .lastYear = 2020, .menuPath = kNdfl2Menu,
     .schema = "fns/NO_NDFL2_1_399_00_05_06_01.xsd", .encoding = kWin, .printTemplate = "rs2011.frf"},

    // The command is offered for every year; the certificates of the years before 2017 have
    // the layout of 2021-2023 too and are not checked.
    {.id = Ndfl6Appendix, .name = "6-НДФЛ приложение 1", .version = "5.01", .firstYear = kFirstYear, .lastYear = 2016,
     .menuPath = kNdfl6Menu, .encoding = kWin, .printTemplate = "frm2021.frf", .secondTemplate = "rs2011.frf"},
    // The certificates written for 2017-2020 (before the appendix was filed) have the layout
    // of 2021-2023; no schema of it is published. The person blocks are held to 5.05 but
    // for the totals attributes: those years write НалПеречисл, 5.05 has СумНалИнГос instead.
    {.id = Ndfl6Appendix, .name = "6-НДФЛ приложение 1", .version = "5.01", .firstYear = 2017, .lastYear = 2020,
     .menuPath = kNdfl6Menu, .schema = kNdfl6Xsd, .element = "СправДох", .encoding = kWin,
     .printTemplate = "frm2021.frf", .secondTemplate = "rs2011.frf", .standIn = StandIn::VersionAttributes,
     .versionAttributes = "НалПеречисл,СумНалИнГос"},
    // The certificates of 2021-2023 follow the versions 5.01-5.03, whose schemas are not
    // among the installed ones (5.05 has other totals attributes).
    {.id = Ndfl6Appendix, .name = "6-НДФЛ приложение 1", .version = "5.03", .firstYear = 2021, .lastYear = 2023,
     .menuPath = kNdfl6Menu, .encoding = kWin, .printTemplate = "frm2021.frf", .secondTemplate = "rs2011.frf"},
    {.id = Ndfl6Appendix, .name = "6-НДФЛ приложение 1", .version = "5.05", .firstYear = 2024, .lastYear = kOpenEnd,
     .menuPath = kNdfl6Menu, .schema = kNdfl6Xsd, .element = "СправДох", .encoding = kWin,
     .printTemplate = "frm2024.frf", .secondTemplate = "rs2011.frf"},

    // The register of the first quarter of 2020 is still the one of 2017-2019 (the row of
    // 2019 gives it).
    {.id = RsvSection3, .name = "РСВ раздел 3", .version = "5.01", .firstYear = 2017, .lastYear = 2019,
     .menuPath = kRsv3Menu, .schema = "fns/NO_RASCHSV_1_162_00_05_01_01.xsd", .element = "ПерсСвСтрахЛиц",
     .encoding = kWin, .printTemplate = "ind20172.frf", .secondTemplate = "sps2017.frf"},
    // The versions of 2020-2024 are not among the schemas found; 5.08 (from 2025: its categories
    // hold ПРОМ and no longer МС) stands in for what did not change. The names of 2023-2024
    // follow the pattern of ПСВ 5.01, published with that year's РСВ and the same as 5.08's.
    {.id = RsvSection3, .name = "РСВ раздел 3", .version = "5.08", .firstYear = 2020, .lastYear = 2022,
     .menuPath = kRsv3Menu, .schema = kRsv508Xsd, .element = "ПерсСвСтрахЛиц", .encoding = kWin,
     .printTemplate = "ind2020.frf", .secondTemplate = "sps2020.frf", .standIn = StandIn::CodeListsAndNames},
    {.id = RsvSection3, .name = "РСВ раздел 3", .version = "5.08", .firstYear = 2023, .lastYear = 2024,
     .menuPath = kRsv3Menu, .schema = kRsv508Xsd, .element = "ПерсСвСтрахЛиц", .encoding = kWin,
     .printTemplate = "ind2023.frf", .secondTemplate = "sps2020.frf", .standIn = StandIn::CodeLists},
    {.id = RsvSection3, .name = "РСВ раздел 3", .version = "5.08", .firstYear = 2025, .lastYear = kOpenEnd,
     .menuPath = kRsv3Menu, .schema = kRsv508Xsd, .element = "ПерсСвСтрахЛиц", .encoding = kWin,
     .printTemplate = "ind2023.frf", .secondTemplate = "sps2020.frf"},

    {.id = Psv, .name = "ПСВ", .version = "5.01", .firstYear = 2023, .lastYear = kOpenEnd, .menuPath = kPsvMenu,
     .schema = "fns/NO_PERSSVFL_1_297_00_05_01_02.xsd", .encoding = kWin, .printTemplate = "psv.frf"},
    // Written in the version 5.07, whose schema is not published.
    {.id = ProfitAppendix, .name = "Декларация по налогу на прибыль, приложение 2", .version = "5.07",
     .firstYear = kFirstYear, .lastYear = kOpenEnd, .menuPath = kProfitMenu, .encoding = kWin},
    {.id = Headcount, .name = "Сведения о среднесписочной численности", .version = "4.01", .firstYear = kFirstYear,
     .lastYear = kOpenEnd, .menuPath = kHeadcountMenu, .encoding = kWin, .printTemplate = "sr_chsl1.frf"},
};

// A row that leaves out a member every row needs does not compile.
consteval bool EveryRowWhole() {
  for (const StatutoryFormat& f : kFormats)
    if (!f.name || !f.version || !f.menuPath || !f.encoding || f.firstYear < kFirstYear || f.lastYear < f.firstYear)
      return false;
  return true;
}
static_assert(EveryRowWhole(), "a row of the formats table lacks its name, version, years, menu or encoding");

}  // namespace

std::span<const StatutoryFormat> StatutoryFormats() { return kFormats; }

const StatutoryFormat* FindStatutoryFormat(StatutoryFormatId id, int year) {
  for (const StatutoryFormat& f : kFormats)
    if (f.id == id && year >= f.firstYear && year <= f.lastYear) return &f;
  return nullptr;
}

const StatutoryFormat& StatutoryFormatOf(StatutoryFormatId id, int year) {
  if (const StatutoryFormat* f = FindStatutoryFormat(id, year)) return *f;
  const char* name = "";
  for (const StatutoryFormat& f : kFormats)
    if (f.id == id) name = f.name;
  throw std::runtime_error(std::string("Формат файла ") + name + " за " + std::to_string(year) +
                           " год программе не известен!");
}

std::string FormatNotWrittenFor(StatutoryFormatId id, int year) {
  if (FindStatutoryFormat(id, year) != nullptr) return {};
  const StatutoryFormat* first = nullptr;
  const StatutoryFormat* last = nullptr;
  for (const StatutoryFormat& f : kFormats) {
    if (f.id != id) continue;
    if (!first) first = &f;
    last = &f;
  }
  if (!first) return {};
  const std::string head = std::string("Форма ") + first->name + " за " + std::to_string(year) +
                           " год не представляется";
  if (year > last->lastYear) {
    const std::string from = std::to_string(last->lastYear + 1);
    switch (id) {
      case Szvm:
        return head + ": с " + from +
               " года вместо нее в налоговый орган представляются Персонифицированные сведения о физических "
               "лицах (ПСВ)!";
      case SzvStag:
      case SzvStagKorr:
        return head + ": с " + from + " года сведения о стаже представляются в форме ЕФС-1, подраздел 1.2!";
      case SzvKorr:
        return head + ": сведения о стаже с " + from + " года корректируются в форме ЕФС-1, подраздел 1.2!";
      case SzvTd:
        return head + ": с " + from +
               " года сведения о трудовой деятельности представляются в форме ЕФС-1, подраздел 1.1!";
      case Ndfl2:
        return head + ": с " + from +
               " года справки о доходах представляются в налоговый орган только в составе расчета 6-НДФЛ "
               "(Отчеты/НДФЛ/Сброс в файл/Приложение 1 НДФЛ6)! Справку для работника печатает "
               "Отчеты/НДФЛ/2-НДФЛ для работника.";
      default: break;
    }
    return head + ": она представлялась по " + std::to_string(last->lastYear) + " год!";
  }
  const std::string since = std::to_string(first->firstYear);
  switch (id) {
    case Efs11: return head + ": она представляется с " + since + " года, за прежние годы - форма СЗВ-ТД!";
    case Efs12: return head + ": она представляется с " + since + " года, за прежние годы - форма СЗВ-СТАЖ!";
    default: break;
  }
  return head + ": она представляется с " + since + " года!";
}

std::filesystem::path SchemaFolder() {
  const std::filesystem::path& program = State().ProgramDir;
  return (program.empty() ? std::filesystem::current_path() : program) / "schemas";
}

std::filesystem::path SchemaPath(const StatutoryFormat& format) {
  if (format.schema == nullptr) return {};
  return SchemaFolder() / format.schema;
}

}  // namespace core
