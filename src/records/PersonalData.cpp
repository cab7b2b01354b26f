#include "records/PersonalData.h"

#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"

namespace records {

AddressSplit SplitAddress(std::string_view text) {
  AddressSplit out;
  std::size_t k = 0;
  if (!text.empty() && static_cast<unsigned char>(text[0]) > static_cast<unsigned char>('9')) k = 1;
  std::size_t pos = 0;
  for (; k <= 7; ++k) {
    std::size_t comma = text.find(',', pos);
    if (comma == std::string_view::npos) {
      out.lost = std::string(text.substr(pos));
      return out;
    }
    out.parts[k] = std::string(text.substr(pos, comma - pos));
    pos = comma + 1;
  }
  std::string_view rest = text.substr(pos);
  std::size_t flatBytes = tx::ByteOffsetOfChar(rest, kFlatWidth);
  out.parts[8] = std::string(rest.substr(0, flatBytes));
  out.lost = std::string(rest.substr(flatBytes));
  return out;
}

std::string JoinAddress(const AddressParts& parts) {
  std::string s;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    s += tx::Trim(parts[k]);
    if (k < 8) s += ',';
  }
  return s;
}

std::string FormatExportAddress(dbf::Table& account, int kind) {
  if (kind == 2)
    kind = tx::CharCount(tx::Trim(account.FieldByName("ADR_PRG").AsString())) > 11 ? 1 : 0;
  const std::string address = tx::Trim(account.FieldByName(kind == 1 ? "ADR_PRG" : "ADR_REG").AsString());
  const int index = account.FieldByName(kind == 1 ? "IND_PRG" : "IND_REG").AsInteger();
  std::string code, rest = address;
  auto comma = address.find(',');
  if (!address.empty() && static_cast<unsigned char>(address[0]) < static_cast<unsigned char>('9') &&
      comma != std::string::npos) {
    code = std::string(tx::LeftChars(address.substr(0, comma), 3));
    rest = address.substr(comma + 1);
  }
  return tx::Format("%s,%i,%s", code, index, rest);
}

}  // namespace records
