#include "packets/PacketLines.h"

#include "core/enterprise_card.h"
#include "core/account_list.h"
#include "pfr/Edpfr.h"
#include "platform/text/codepage.h"
#include "platform/text/strings.h"
#include "reportout/Card.h"

namespace packets {

void WriteXmlLine(std::ostream& out, std::string_view line) { out << tx::ToCp1251(line) << "\r\n"; }

void WriteDosLine(std::ostream& out, std::string_view record) { out << tx::ToCp866(record) << "\r\n"; }

void WriteWindowsLine(std::ostream& out, std::string_view record) { WriteXmlLine(out, record); }

std::string Xml(std::string_view value) { return pfr::XmlText(value); }

std::string Quoted(std::string_view value) {
  std::string s = "\"";
  for (char c : tx::ControlsAsBlanks(value)) s += c == '"' ? '\'' : c;
  return s + "\"";
}

InsurerCard ReadInsurerCard() {
  using reportout::CardField;
  InsurerCard c;
  c.Name = tx::Trim(CardField("NAME"));
  c.Inn = tx::Trim(CardField("INN"));
  c.Kpp = tx::Trim(CardField("KPP"));
  c.Region = tx::Trim(CardField("REGION"));
  c.Raion = tx::Trim(CardField("RAION"));
  c.Nomer = tx::Trim(CardField("NOMER"));
  c.Famf = tx::Trim(CardField("FAMF"));
  c.Imaf = tx::Trim(CardField("IMAF"));
  c.Otchf = tx::Trim(CardField("OTCHF"));
  c.Export = tx::Trim(CardField("EXPORT"));
  c.NextPackNumber = tx::ParseIntOr(CardField("NM_PCHK"), 0);
  if (Spisok_ls) {
    c.Ogrn = tx::Trim(Spisok_ls->Ogrn);
    c.ShortName = tx::Trim(Spisok_ls->ShortName);
  }
  return c;
}

bool StoreNextPackNumber(int number) {
  dbf::Table* card = core::EnterpriseCard();
  if (!card || !card->Active()) return false;
  dbf::Table& tun = *card;
  if (tun.IsEmpty()) return false;
  tun.First();
  if (tun.State() == dbf::TableState::Browse) tun.Edit();
  tun.FieldByName("NM_PCHK").SetAsInteger(number);
  tun.Post();
  return true;
}

}  // namespace packets
