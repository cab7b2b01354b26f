#include "core/statutory_formats.h"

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

// СЗВ-М is checked with stand-ins of the two type files its schema imports and the Fund
// has not published (see schemas/pfr/README.md).
constexpr StatutoryFormat kFormats[] = {
    // From 2023 the tax office's ПСВ takes its place.
    {Szvm, "СЗВ-М", "2017-01-01", 2016, 2022, kSzvmMenu, kSzvmXsd, nullptr, kUtf8, "szv_m.frf"},

    {SzvStag, "СЗВ-СТАЖ", "2020-08-10", 2017, 2017, kStagMenu, kStagXsd, nullptr, kUtf8, "stg2017.frf"},
    {SzvStag, "СЗВ-СТАЖ", "2020-08-10", 2018, 2022, kStagMenu, kStagXsd, nullptr, kUtf8, "stg2018.frf"},
    {SzvStagKorr, "СЗВ-КОРР", "2020-08-10", 2017, 2022, kStagMenu, kKorrXsd, nullptr, kUtf8, "krr2017.frf"},
    // The year is the corrected one: the schema carries the amounts of the years from 2010 too.
    // The years from 2023 are corrected in ЕФС-1 subsection 1.2 (its КоррОтмПериод starts there).
    {SzvKorr, "СЗВ-КОРР", "2020-08-10", 2010, 2022, kKorrMenu, kKorrXsd, nullptr, kUtf8, "szv_korr.frf"},

    {SzvTd, "СЗВ-ТД", "2020-09-26", 2020, 2022, kTdMenu, kTdXsd, nullptr, kUtf8, "sv_td.frf"},
    {StdR, "СТД-Р", "2020-09-26", 2020, 2022, kStdRMenu, kTdXsd, nullptr, kUtf8, "sv_std.frf"},
    {StdR, "СТД-Р", "2020-09-26", 2023, kOpenEnd, kStdREfsMenu, kTdXsd, nullptr, kUtf8, "sv_std.frf"},

    {Efs11, "ЕФС-1 1.1", "2024-01-01", 2023, kOpenEnd, kEfs11Menu, kEfsXsd, nullptr, kUtf8, "sv_td4.frf"},
    {Efs12, "ЕФС-1 1.2", "2024-01-01", 2023, kOpenEnd, kEfs12Menu, kEfsXsd, nullptr, kUtf8, "stg2024.frf"},
    // The files of 2023 follow the earlier version (no РабНеВклРасчЧисл), whose schema is not published.
    {Efs13, "ЕФС-1 1.3", "2023-01-01", 2023, 2023, kEfs13Menu, nullptr, nullptr, kUtf8, "efs13.frf"},
    {Efs13, "ЕФС-1 1.3", "2024-01-01", 2024, kOpenEnd, kEfs13Menu, kEfsXsd, nullptr, kUtf8, "efs131.frf"},
    // Written in the version 2022-09-22, whose schema is not published.
    {Efs3, "ЕФС-1 3", "2022-09-22", 2023, kOpenEnd, kEfs3Menu, nullptr, nullptr, kUtf8, "dsv2023.frf"},

    {Ndfl2, "2-НДФЛ", "5.03", 2005, 2014, kNdfl2Menu, nullptr, nullptr, kWin, "rs2011.frf"},
    {Ndfl2, "2-НДФЛ", "5.04", 2015, 2016, kNdfl2Menu, "fns/NO_NDFL2_1_399_00_05_04_02.xsd", nullptr, kWin,
     "rs2011.frf"},
    {Ndfl2, "2-НДФЛ", "5.05", 2017, 2017, kNdfl2Menu, "fns/NO_NDFL2_1_399_00_05_05_01.xsd", nullptr, kWin,
     "rs2011.frf"},
    // From 2021 the certificates go to the tax office only inside 6-НДФЛ, as its appendix 1.
    {Ndfl2, "2-НДФЛ", "5.06", 2018, 2020, kNdfl2Menu, "fns/NO_NDFL2_1_399_00_05_06_01.xsd", nullptr, kWin,
     "rs2011.frf"},

    // The certificates written for 2017-2020 (before the appendix was filed) have the layout
    // of 2021-2023; no schema of it is published. The person blocks are held to 5.05 but
    // for the totals attributes: those years write НалПеречисл, 5.05 has СумНалИнГос instead.
    {Ndfl6Appendix, "6-НДФЛ приложение 1", "5.01", 2017, 2020, kNdfl6Menu, "fns/NO_NDFL6.2_1_231_00_05_05_02.xsd",
     "СправДох", kWin, "frm2021.frf", StandIn::VersionAttributes, "НалПеречисл,СумНалИнГос"},
    // The certificates of 2021-2023 follow the versions 5.01-5.03, whose schemas are not
    // among the installed ones (5.05 has other totals attributes).
    {Ndfl6Appendix, "6-НДФЛ приложение 1", "5.03", 2021, 2023, kNdfl6Menu, nullptr, nullptr, kWin, "frm2021.frf"},
    {Ndfl6Appendix, "6-НДФЛ приложение 1", "5.05", 2024, kOpenEnd, kNdfl6Menu, "fns/NO_NDFL6.2_1_231_00_05_05_02.xsd",
     "СправДох", kWin, "frm2024.frf"},

    {RsvSection3, "РСВ раздел 3", "5.01", 2017, 2019, kRsv3Menu, "fns/NO_RASCHSV_1_162_00_05_01_01.xsd",
     "ПерсСвСтрахЛиц", kWin, "ind20172.frf"},
    // The versions of 2020-2024 are not among the schemas found; 5.08 (from 2025: its categories
    // hold ПРОМ and no longer МС) stands in for what did not change. The names of 2023-2024
    // follow the pattern of ПСВ 5.01, published with that year's РСВ and the same as 5.08's.
    {RsvSection3, "РСВ раздел 3", "5.08", 2020, 2022, kRsv3Menu, kRsv508Xsd, "ПерсСвСтрахЛиц", kWin, "ind2020.frf",
     StandIn::CodeListsAndNames},
    {RsvSection3, "РСВ раздел 3", "5.08", 2023, 2024, kRsv3Menu, kRsv508Xsd, "ПерсСвСтрахЛиц", kWin, "ind2023.frf",
     StandIn::CodeLists},
    {RsvSection3, "РСВ раздел 3", "5.08", 2025, kOpenEnd, kRsv3Menu, kRsv508Xsd, "ПерсСвСтрахЛиц", kWin,
     "ind2023.frf"},

    {Psv, "ПСВ", "5.01", 2023, kOpenEnd, kPsvMenu, "fns/NO_PERSSVFL_1_297_00_05_01_02.xsd", nullptr, kWin,
     "psv.frf"},
    // Written in the version 5.07, whose schema is not published.
    {ProfitAppendix, "Декларация по налогу на прибыль, приложение 2", "5.07", 2005, kOpenEnd, kProfitMenu, nullptr,
     nullptr, kWin, nullptr},
    {Headcount, "Сведения о среднесписочной численности", "4.01", 2005, kOpenEnd, kHeadcountMenu, nullptr, nullptr,
     kWin, "sr_chsl.frf"},
};

}  // namespace

std::span<const StatutoryFormat> StatutoryFormats() { return kFormats; }

const StatutoryFormat* FindStatutoryFormat(StatutoryFormatId id, int year) {
  for (const StatutoryFormat& f : kFormats)
    if (f.id == id && year >= f.firstYear && year <= f.lastYear) return &f;
  return nullptr;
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
