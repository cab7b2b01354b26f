#pragma once
// The parts of a ФайлПФР 07.00 document that do not depend on the form: the person's name,
// Russian address and identity document, the insurer, the fill date; and the short address
// text of the print tables. Each writer appends whole lines to `out` (PacketLines.h) and
// writes nothing else; values from the data are escaped.
#include <ostream>
#include <string>
#include <string_view>

#include "packets/PacketLines.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"
#include "records/PersonalData.h"

namespace packets {

// <Фамилия>, <Имя>, <Отчество> of the current row of `account` (FAM, IMA, OTCH trimmed and
// upper-cased; the patronymic also when empty), inside <ФИО> when `wrapper` is not 0.
void WriteFioBlock(std::ostream& out, dbf::Table& account, int wrapper);

// <ТипМестаРождения>'s text of a stored kind of birthplace: "СТАНДАРТ" is written
// "СТАНДАРТНОЕ", any other kind as it stands; trimmed and upper-cased.
std::string BirthPlaceKind(std::string_view stored);

// A geographic name split at its last blank into the name and the abbreviation
// ("Нижний Новгород г"): <ГеографическоеНазвание> and <Сокращение>, both always.
void WriteGeoName(std::ostream& out, std::string_view text);
// <Сокращение> with the abbreviation, then <Номер> with the number.
void WriteAbbrevNumber(std::ostream& out, std::string_view number, std::string_view abbrev);

// One Russian address: <ТипАдреса>РОССИЙСКИЙ, <Индекс> (empty for 0), <РоссийскийАдрес>
// with the region, street and house always, the district, town, settlement, block and flat
// only when given. Parts are trimmed.
struct RussianAddress {
  int index = 0;
  std::string region, district, town, settlement, street, house, block, flat;
};
void WriteRussianAddress(std::ostream& out, const RussianAddress& a);
// The address of a stored nine-part text (country code first, not written) and its index.
RussianAddress AddressOf(std::string_view stored, int index);

// The insurer: <НалоговыйНомер> with <ИНН> and <КПП> (an empty line instead of the КПП for
// an entrepreneur, whose INN has 12 characters), before 2014 <КодЕГРИП>/<КодЕГРЮЛ> and
// <Форма>, the names and <РегистрационныйНомер>. Always 9 lines before 2014 and 7 from
// 2014: the totals pass counts on it. Sets InsurerIsEntrepreneur.
void WriteInsurerBlock(std::ostream& out, const InsurerCard& card, int reportYear);

// <УдостоверяющийДокумент> of the current account: the type and name from DOCS.DBF
// (`docs`, may be null: empty type and name), the series split into its Roman and Russian
// parts, the number when given, the issue date and the issuer.
void WriteIdDocument(std::ostream& out, dbf::Table& account, dbf::Table* docs);
// The identity document of the current account into the current row of a print table: the
// type's Kod_pf into `codeField` and its name into NAME_DOC when DOCS.DBF (`docs`) holds the
// type, then SERIA, NOMER, DATA_PASP and KOMM_PASP as stored.
void CopyIdDocument(dbf::Table& row, const char* codeField, dbf::Table& account, dbf::Table* docs);
// The series as the document block splits it: at the first "-", or else the first blank.
void SplitSeries(std::string_view series, std::string& roman, std::string& russian);

// <ДатаЗаполнения> as DD.MM.YYYY; an empty date is today.
void WriteFillDate(std::ostream& out, tx::Date date);

// The short address of the print tables (records/PersonalData.h).
using records::FormatExportAddress;

// Name of the identity document type of the account (DOCS.DBF): the trimmed Kod_pf, and the
// name (`Name`, or Nm_doc for the code "ИНОЕ"). False when the type is not in the table.
bool LookupDocumentType(dbf::Table* docs, std::string_view typeCode, std::string& kodPf,
                        std::string& name, bool nameFromTable);

// The country of a citizenship code from State.dbf; "" for 0 and 643 (Russia) and for a code
// the table does not hold.
std::string CitizenshipName(int code);

}  // namespace packets
