#include "pfr/Edpfr.h"

#include <ctime>
#include <filesystem>

#include "core/program_state.h"
#include "platform/os/files.h"
#include "platform/os/guid.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/text/xml_escape.h"
#include "reportout/Card.h"

namespace pfr {

namespace {

namespace fs = std::filesystem;

constexpr const char* kXsi = "http://www.w3.org/2001/XMLSchema-instance";

std::string Trimmed(const std::string& s) { return tx::Trim(s); }

bool AllDigits(std::string_view s, std::size_t count) {
  if (s.size() != count) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::string NamespaceBase() {
  try {
    fs::path file = os::ResolveName(core::State().SprDir, kNamespaceBaseFile);
    if (os::FileExists(file)) {
      std::string text = tx::FromCp1251(os::ReadFile(file));
      std::string line = tx::Trim(text.substr(0, text.find_first_of("\r\n")));
      if (!line.empty()) return line;
    }
  } catch (const os::Error&) {
    // An unreadable setting leaves the published base.
  }
  return kDefaultNamespaceBase;
}

std::string RootStartTag(EdpfrForm form, const core::StatutoryFormat& format, std::string_view rawBase) {
  const std::string base = XmlAttribute(rawBase);
  auto ns = [&](std::string_view prefix, std::string_view path) {
    std::string attr = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
    return attr + "=\"" + base + "/" + std::string(path) + "\"";
  };
  const std::string xsi = std::string("xmlns:xsi=\"") + kXsi + "\"";
  const std::string_view own = format.xmlNamespace ? format.xmlNamespace : "";
  std::vector<std::string> attrs;
  switch (form) {
    case EdpfrForm::Szvm:
      attrs = {ns("УТ", "унифицированныеТипы/2014-01-01"), ns("АФ", "АФ"), ns("АФ2", "АФ/2017-01-01"), xsi,
               ns("", own)};
      break;
    case EdpfrForm::SzvStag:
      attrs = {ns("СЗВ-СТАЖ", own), xsi, ns("ВС2", "ВС/типы/2017-10-23"), ns("АФ5", "АФ/2018-12-07"),
               ns("УТ2", "УТ/2017-08-21"), ns("ИС5", "ВС/ИС/2020-08-10"), ns("", own)};
      break;
    case EdpfrForm::SzvKorr:
      attrs = {xsi, ns("ВС2", "ВС/типы/2017-10-23"), ns("АФ5", "АФ/2018-12-07"), ns("УТ2", "УТ/2017-08-21"),
               ns("ИС5", "ВС/ИС/2020-08-10"), ns("СЗВ-КОРР", own), ns("", own)};
      break;
    case EdpfrForm::SzvTd:
      attrs = {xsi, ns("АФ5", "АФ/2018-12-07"), ns("УТ2", "УТ/2017-08-21"), ns("", own)};
      break;
  }
  std::string tag = "<ЭДПФР";
  for (const std::string& a : attrs) tag += " " + a;
  return tag + ">";
}

EnterpriseCard ReadEnterpriseCard() {
  using reportout::CardField;
  EnterpriseCard c;
  c.Region = CardField("REGION");
  c.Raion = CardField("RAION");
  c.Nomer = CardField("NOMER");
  c.Name = CardField("NAME");
  c.Inn = CardField("INN");
  c.Kpp = CardField("KPP");
  c.Dolg = CardField("DOLG");
  c.Fio = CardField("FIO");
  return c;
}

std::string CheckRegistrationNumber(const EnterpriseCard& card) {
  struct Part {
    const std::string& value;
    std::size_t digits;
    const char* what;
  };
  const Part parts[] = {{card.Region, 3, "код региона"},
                        {card.Raion, 3, "код района"},
                        {card.Nomer, 6, "номер страхователя"}};
  for (const Part& p : parts) {
    if (AllDigits(p.value, p.digits)) continue;
    return tx::Format("Регистрационный номер в данных предприятия: %s \"%s\" должен состоять из %i цифр!",
                      p.what, p.value, static_cast<int>(p.digits));
  }
  return "";
}

std::string SeparateFolderName(EdpfrForm form, int month, int year) {
  switch (form) {
    case EdpfrForm::Szvm: return tx::Format("szvm-%2.2i-%4.4i", month, year);
    case EdpfrForm::SzvStag: return tx::Format("stag-%4.4i", year);
    case EdpfrForm::SzvKorr: return tx::Format("korr-%4.4i", year);
    case EdpfrForm::SzvTd: return tx::Format("td-%2.2i-%4.4i", month, year);
  }
  return "";
}

bool PrepareOutputFolder(std::string_view folderText, bool separate, EdpfrForm form, int month,
                         int year, std::string& outputFilePath) {
  std::string text = tx::Trim(folderText);
  try {
    if (text.empty() || !os::FolderExists(text)) return false;
  } catch (const os::Error&) {
    return false;
  }
  // The folder the user chose for reports: nothing is written through a link out of it.
  os::AddOwnFolder(text);
  if (text.back() != '/' && text.back() != '\\') text += fs::path::preferred_separator;
  if (separate) {
    fs::path sub = os::ResolveName(text, SeparateFolderName(form, month, year));
    try {
      if (!os::FolderExists(sub)) os::CreateOutputFolder(sub);
    } catch (const os::Error&) {
      // Not said here: the file that cannot be created in it is.
    }
    text = sub.string() + static_cast<char>(fs::path::preferred_separator);
  }
  outputFilePath = text;
  return true;
}

std::string NewFileGuid() { return os::NewGuid(); }

std::string MakeEdpfrFileName(EdpfrForm form, const EnterpriseCard& card, tx::Date documentDate,
                              std::string_view guid) {
  const std::string date = documentDate.ToDbf();
  if (form == EdpfrForm::SzvTd)
    return tx::Format("ПФР_%s-%s-%s_СЗВ-ТД_%s_%s.XML", card.Region, card.Raion, card.Nomer, date, guid);
  const char* kind = form == EdpfrForm::Szvm      ? "СЗВ-М"
                     : form == EdpfrForm::SzvStag ? "СЗВ-СТАЖ"
                                                  : "СЗВ-КОРР";
  return tx::Format("ПФР_%s-%s-%s_%s%s_%s_%s_%s.XML", card.Region, card.Raion, card.Nomer, card.Region,
                    card.Raion, kind, date, guid);
}

std::string XmlText(std::string_view value) { return tx::XmlEscape(value); }
std::string XmlAttribute(std::string_view value) { return tx::XmlEscape(value, tx::XmlEscapeMode::Attribute); }

std::string EdpfrLineBytes(std::string_view line) {
  std::string bytes = tx::FromCp1251(tx::ToCp1251(line));
  bytes += "\r\n";
  return bytes;
}

void WriteEdpfrLine(std::ostream& out, std::string_view line) { out << EdpfrLineBytes(line); }

void WriteEdpfrText(std::ostream& out, std::string_view text) {
  out << tx::FromCp1251(tx::ToCp1251(text));
}

void WriteEdpfrHead(std::ostream& out, EdpfrForm form, const core::StatutoryFormat& format, std::string_view base) {
  WriteEdpfrLine(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  WriteEdpfrLine(out, RootStartTag(form, format, base));
}

LocalClock ClockNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  LocalClock c;
  c.hour = local.tm_hour;
  c.minute = local.tm_min;
  c.second = local.tm_sec;
  c.utcOffsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
  return c;
}

std::string DateTimeText(tx::Date documentDate, const LocalClock& clock) {
  int offset = clock.utcOffsetMinutes;
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  return tx::Format("%sT%2.2i:%2.2i:%2.2i%s%2.2i:%2.2i", documentDate.ToIso(), clock.hour, clock.minute,
                    clock.second, std::string(1, sign), offset / 60, offset % 60);
}

void WriteServiceInfo(std::ostream& out, std::string_view guid, tx::Date documentDate,
                      ServiceInfoVariant variant, const LocalClock& clock, std::string_view version) {
  const bool szvm = variant == ServiceInfoVariant::Szvm;
  const char* idPrefix = szvm ? "АФ" : "АФ5";
  const char* programPrefix = szvm ? "АФ2" : "АФ5";
  WriteEdpfrLine(out, "<СлужебнаяИнформация>");
  WriteEdpfrLine(out, tx::Format("<%s:GUID>%s</%s:GUID>", idPrefix, XmlText(guid), idPrefix));
  WriteEdpfrLine(out, tx::Format("<%s:ДатаВремя>%s</%s:ДатаВремя>", idPrefix,
                                 DateTimeText(documentDate, clock), idPrefix));
  if (variant != ServiceInfoVariant::Af5Signed)
    WriteEdpfrLine(out, tx::Format("<%s:ПрограммаПодготовки>Tolmarix %s</%s:ПрограммаПодготовки>",
                                   programPrefix, XmlText(version), programPrefix));
  WriteEdpfrLine(out, "</СлужебнаяИнформация>");
}

std::string EdpfrElement(std::string_view name, std::string_view value) {
  const std::string n(name);
  return "<" + n + ">" + XmlText(value) + "</" + n + ">";
}

void WriteNameBlock(std::ostream& out, const char* element, const std::string& fam, const std::string& ima,
                    const std::string& otch) {
  WriteEdpfrLine(out, tx::Format("<%s>", element));
  // The schemas take no empty part of a name, and each part is optional: a person whose
  // document gives no first name (or patronymic) gets no element for it.
  if (const std::string f = tx::Trim(fam); !f.empty()) WriteEdpfrLine(out, EdpfrElement("УТ2:Фамилия", f));
  if (const std::string i = tx::Trim(ima); !i.empty()) WriteEdpfrLine(out, EdpfrElement("УТ2:Имя", i));
  if (const std::string o = tx::Trim(otch); !o.empty()) WriteEdpfrLine(out, EdpfrElement("УТ2:Отчество", o));
  WriteEdpfrLine(out, tx::Format("</%s>", element));
}

std::string CardRegNumber(const EnterpriseCard& card) {
  return tx::Format("%s-%s-%s", Trimmed(card.Region), Trimmed(card.Raion), Trimmed(card.Nomer));
}

void WriteReportingPeriod(std::ostream& out, int code, int year) {
  WriteEdpfrLine(out, "<ОтчетныйПериод>");
  WriteEdpfrLine(out, tx::Format("<Код>%i</Код>", code));
  WriteEdpfrLine(out, tx::Format("<Год>%i</Год>", year));
  WriteEdpfrLine(out, "</ОтчетныйПериод>");
}

void WriteEmployerBlock(std::ostream& out, EmployerVariant variant, const EnterpriseCard& card) {
  const std::string reg = XmlText(CardRegNumber(card));
  const std::string name = XmlText(tx::Upper(Trimmed(card.Name)));
  const std::string inn = XmlText(Trimmed(card.Inn));
  const std::string kpp = Trimmed(card.Kpp);
  const bool withKpp = tx::CharCount(kpp) == 9;
  switch (variant) {
    case EmployerVariant::M:
      WriteEdpfrLine(out, "<Страхователь>");
      WriteEdpfrLine(out, "<РегНомер>" + reg + "</РегНомер>");
      WriteEdpfrLine(out, "<НаименованиеКраткое>" + name + "</НаименованиеКраткое>");
      WriteEdpfrLine(out, "<ИНН>" + inn + "</ИНН>");
      if (withKpp) WriteEdpfrLine(out, "<КПП>" + XmlText(kpp) + "</КПП>");
      WriteEdpfrLine(out, "</Страхователь>");
      break;
    case EmployerVariant::S:
      WriteEdpfrLine(out, "<Страхователь>");
      WriteEdpfrLine(out, "<УТ2:РегНомер>" + reg + "</УТ2:РегНомер>");
      WriteEdpfrLine(out, "<УТ2:ИНН>" + inn + "</УТ2:ИНН>");
      if (withKpp) WriteEdpfrLine(out, "<УТ2:КПП>" + XmlText(kpp) + "</УТ2:КПП>");
      WriteEdpfrLine(out, "<ИС5:Наименование>" + name + "</ИС5:Наименование>");
      WriteEdpfrLine(out, "</Страхователь>");
      break;
    case EmployerVariant::T:
      WriteEdpfrLine(out, "<Работодатель>");
      WriteEdpfrLine(out, "<УТ2:РегНомер>" + reg + "</УТ2:РегНомер>");
      WriteEdpfrLine(out, "<НаименованиеОрганизации>" + name + "</НаименованиеОрганизации>");
      WriteEdpfrLine(out, "<УТ2:ИНН>" + inn + "</УТ2:ИНН>");
      if (withKpp) WriteEdpfrLine(out, "<УТ2:КПП>" + XmlText(kpp) + "</УТ2:КПП>");
      WriteEdpfrLine(out, "</Работодатель>");
      break;
  }
}

void WriteHeadBlock(std::ostream& out, HeadVariant variant, const EnterpriseCard& card) {
  const std::string position = XmlText(tx::Upper(Trimmed(card.Dolg)));
  const std::string fio = Trimmed(card.Fio);
  WriteEdpfrLine(out, "<Руководитель>");
  if (variant == HeadVariant::S) {
    WriteEdpfrLine(out, "<Должность>" + position + "</Должность>");
    WriteFioFromFullName(out, fio, 0);
  } else {
    WriteFioFromFullName(out, fio, 1);
    WriteEdpfrLine(out, "<УТ2:Должность>" + position + "</УТ2:Должность>");
  }
  WriteEdpfrLine(out, "</Руководитель>");
}

FullName SplitFullName(std::string_view written) {
  // Split at the blanks the file shows: a no-break space between two parts is one of them,
  // and two blanks are one.
  const std::string text = tx::NameParts(written);
  const std::string_view full = text;
  FullName n;
  std::size_t first = full.find(' ');
  if (first == std::string_view::npos) {
    n.surname = full;
    return n;
  }
  n.surname = full.substr(0, first);
  std::string_view rest = full.substr(first + 1);
  std::size_t second = rest.find(' ');
  if (second == std::string_view::npos) {
    n.name = rest;
    return n;
  }
  n.name = rest.substr(0, second);
  n.patronymic = rest.substr(second + 1);
  return n;
}

int WriteFioFromFullName(std::ostream& out, std::string_view full, int prefixFlag) {
  FullName n = SplitFullName(full);
  const char* block = prefixFlag == 0 ? "ФИО" : "УТ2:ФИО";
  WriteEdpfrLine(out, tx::Format("<%s>", block));
  if (!tx::Trim(n.surname).empty())
    WriteEdpfrLine(out, "<УТ2:Фамилия>" + XmlText(tx::Upper(n.surname)) + "</УТ2:Фамилия>");
  // A head known by one word has no first name: the element is left out, as is an absent
  // patronymic.
  if (!tx::Trim(n.name).empty()) WriteEdpfrLine(out, "<УТ2:Имя>" + XmlText(tx::Upper(n.name)) + "</УТ2:Имя>");
  if (!tx::Trim(n.patronymic).empty())
    WriteEdpfrLine(out, "<УТ2:Отчество>" + XmlText(tx::Upper(n.patronymic)) + "</УТ2:Отчество>");
  WriteEdpfrLine(out, tx::Format("</%s>", block));
  return 1;
}

}  // namespace pfr
