#include "packets/PersonBlocks.h"

#include "packets/PacketState.h"
#include "records/Otdel.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"

namespace packets {

namespace {

void Line(std::ostream& out, std::string_view line) { WriteXmlLine(out, line); }

void Element(std::ostream& out, std::string_view name, std::string_view value) {
  Line(out, "<" + std::string(name) + ">" + Xml(value) + "</" + std::string(name) + ">");
}

std::string Field(dbf::Table& t, const char* name) { return tx::Trim(t.FieldByName(name).AsString()); }

}  // namespace

void WriteFioBlock(std::ostream& out, dbf::Table& account, int wrapper) {
  if (wrapper != 0) Line(out, "<ФИО>");
  Element(out, "Фамилия", tx::Upper(Field(account, "FAM")));
  Element(out, "Имя", tx::Upper(Field(account, "IMA")));
  Element(out, "Отчество", tx::Upper(Field(account, "OTCH")));
  if (wrapper != 0) Line(out, "</ФИО>");
}

std::string BirthPlaceKind(std::string_view stored) {
  const std::string t = tx::Trim(stored);
  return tx::Upper(t == "СТАНДАРТ" ? "СТАНДАРТНОЕ" : t);
}

void WriteGeoName(std::ostream& out, std::string_view text) {
  std::string t = tx::Trim(text);
  std::string name = t, abbrev;
  auto blank = t.rfind(' ');
  if (blank != std::string::npos) {
    name = tx::TrimRight(t.substr(0, blank));
    abbrev = t.substr(blank + 1);
  }
  Element(out, "ГеографическоеНазвание", name);
  Element(out, "Сокращение", abbrev);
}

void WriteAbbrevNumber(std::ostream& out, std::string_view number, std::string_view abbrev) {
  Element(out, "Сокращение", abbrev);
  Element(out, "Номер", number);
}

void WriteRussianAddress(std::ostream& out, const RussianAddress& a) {
  auto geo = [&](const char* tag, const std::string& part, bool always) {
    std::string t = tx::Trim(part);
    if (t.empty() && !always) return;
    Line(out, std::string("<") + tag + ">");
    WriteGeoName(out, t);
    Line(out, std::string("</") + tag + ">");
  };
  auto number = [&](const char* tag, const std::string& part, const char* abbrev, bool always) {
    std::string t = tx::Trim(part);
    if (t.empty() && !always) return;
    Line(out, std::string("<") + tag + ">");
    WriteAbbrevNumber(out, t, t.empty() ? "" : abbrev);
    Line(out, std::string("</") + tag + ">");
  };
  Line(out, "<ТипАдреса>РОССИЙСКИЙ</ТипАдреса>");
  Element(out, "Индекс", a.index != 0 ? std::to_string(a.index) : std::string());
  Line(out, "<РоссийскийАдрес>");
  geo("Регион", a.region, true);
  geo("Район", a.district, false);
  geo("Город", a.town, false);
  geo("НаселенныйПункт", a.settlement, false);
  geo("Улица", a.street, true);
  number("Дом", a.house, "Д", true);
  number("Корпус", a.block, "КОРП", false);
  number("Квартира", a.flat, "КВ", false);
  Line(out, "</РоссийскийАдрес>");
}

RussianAddress AddressOf(std::string_view stored, int index) {
  const records::AddressParts p = records::SplitAddress(stored).parts;
  RussianAddress a;
  a.index = index;
  a.region = p[1];
  a.district = p[2];
  a.town = p[3];
  a.settlement = p[4];
  a.street = p[5];
  a.house = p[6];
  a.block = p[7];
  a.flat = p[8];
  return a;
}

void WriteInsurerBlock(std::ostream& out, const InsurerCard& card, int reportYear) {
  InsurerIsEntrepreneur = tx::CharCount(card.Inn) == 12 ? 1 : 0;
  const bool ip = InsurerIsEntrepreneur == 1;
  Line(out, "<НалоговыйНомер>");
  Element(out, "ИНН", card.Inn);
  if (ip)
    Line(out, "");  // keeps the block's line count for the totals pass
  else
    Element(out, "КПП", card.Kpp);
  Line(out, "</НалоговыйНомер>");
  if (reportYear < 2014) {
    Element(out, ip ? "КодЕГРИП" : "КодЕГРЮЛ", card.Ogrn);
    Line(out, ip ? "<Форма>ИП</Форма>" : "<Форма>?</Форма>");
  }
  const std::string owner = card.Famf + " " + card.Imaf + " " + card.Otchf;
  Element(out, "НаименованиеОрганизации", tx::Upper(ip ? owner : card.Name));
  Element(out, "НаименованиеКраткое", tx::Upper(ip ? tx::Trim(owner) : card.ShortName));
  Element(out, "РегистрационныйНомер", card.RegNumber());
}

bool LookupDocumentType(dbf::Table* docs, std::string_view typeCode, std::string& kodPf,
                        std::string& name, bool nameFromTable) {
  kodPf.clear();
  name.clear();
  if (!docs || !docs->Active()) return false;
  if (!docs->Locate("KOD_DOC", {dbf::Value(std::string(tx::TrimRight(typeCode)))})) return false;
  kodPf = Field(*docs, "KOD_PF");
  if (kodPf == "ИНОЕ")
    name = Field(*docs, "NM_DOC");
  else
    name = nameFromTable ? Field(*docs, "NAME") : kodPf;
  return true;
}

void SplitSeries(std::string_view series, std::string& roman, std::string& russian) {
  const std::string s = tx::Upper(tx::Trim(series));
  auto split = [&](char sep) -> std::size_t {
    auto p = s.find(sep);
    return p == std::string::npos ? s.size() : p;
  };
  std::size_t p = split('-');
  if (p == 0 || p == s.size()) p = split(' ');
  if (p != 0 && p != s.size()) {
    roman = s.substr(0, p);
    russian = s.substr(p + 1);
  } else {
    roman = s;
    russian.clear();
  }
}

void WriteIdDocument(std::ostream& out, dbf::Table& account, dbf::Table* docs) {
  std::string type, name;
  LookupDocumentType(docs, account.FieldByName("TYPE_DOC").AsString(), type, name, false);
  std::string roman, russian;
  SplitSeries(account.FieldByName("SERIA").AsString(), roman, russian);
  const std::string number = Field(account, "NOMER");
  Line(out, "<УдостоверяющийДокумент>");
  Element(out, "ТипУдостоверяющего", type);
  Line(out, "<Документ>");
  Element(out, "НаименованиеУдостоверяющего", name);
  Element(out, "СерияРимскиеЦифры", roman);
  Element(out, "СерияРусскиеБуквы", russian);
  if (!number.empty()) Element(out, "НомерУдостоверяющего", number);
  // An empty issue date is written as day 0 of the date system, as the Fund's reader expects
  // a date here.
  const tx::Date issued = account.FieldByName("DATA_PASP").AsDate();
  Element(out, "ДатаВыдачи", issued.IsEmpty() ? "30.12.1899" : issued.ToDmy('.'));
  Element(out, "КемВыдан", tx::Upper(Field(account, "KOMM_PASP")));
  Line(out, "</Документ>");
  Line(out, "</УдостоверяющийДокумент>");
}

void CopyIdDocument(dbf::Table& row, const char* codeField, dbf::Table& account, dbf::Table* docs) {
  std::string kodPf, docName;
  if (LookupDocumentType(docs, account.FieldByName("TYPE_DOC").AsString(), kodPf, docName, true)) {
    row.FieldByName(codeField).SetAsString(kodPf);
    row.FieldByName("NAME_DOC").SetAsString(docName);
  }
  row.FieldByName("SERIA").SetAsString(account.FieldByName("SERIA").AsString());
  row.FieldByName("NOMER").SetAsString(account.FieldByName("NOMER").AsString());
  row.FieldByName("DATA_PASP").SetAsDate(account.FieldByName("DATA_PASP").AsDate());
  row.FieldByName("KOMM_PASP").SetAsString(account.FieldByName("KOMM_PASP").AsString());
}

void WriteFillDate(std::ostream& out, tx::Date date) {
  // A file is filled in the day it is made: an emptied date of the dialog is today.
  Element(out, "ДатаЗаполнения", (date.IsEmpty() ? tx::Date::Today() : date).ToDmy('.'));
}

// The country name of a citizenship code other than 0 and 643 (Russia); "" for those, and
// for a code State.dbf does not hold.
std::string CitizenshipName(int code) {
  if (code == 0 || code == 643) return "";
  dbf::Table* states = Otdel ? Otdel->CntrTable : nullptr;
  if (!states || !states->Active() || !states->Locate("KOD", {dbf::Value(static_cast<double>(code))})) return "";
  return Field(*states, "NAME");
}

}  // namespace packets
