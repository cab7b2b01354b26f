#include "records/PersonalData.h"

#include <vector>

#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"

namespace records {

namespace {

// The characters of a text (UTF-8 code points), so that positions count characters.
std::vector<char32_t> Chars(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t p = 0; p < s.size();) out.push_back(tx::NextCodePoint(s, p));
  return out;
}

int DigitAt(const std::vector<char32_t>& c, std::size_t pos1) {
  if (pos1 == 0 || pos1 > c.size()) return 0;
  char32_t ch = c[pos1 - 1];
  return ch >= U'0' && ch <= U'9' ? static_cast<int>(ch - U'0') : 0;
}

constexpr std::size_t kDigitPositions[9] = {1, 2, 3, 5, 6, 7, 9, 10, 11};

// Numbers up to this one carry no checked control digits.
constexpr long kLastUncheckedNumber = 1001998;

}  // namespace

int InsuranceControlNumber(std::string_view stored) {
  auto c = Chars(stored);
  int sum = 0;
  for (int i = 0; i < 9; ++i) sum += (9 - i) * DigitAt(c, kDigitPositions[i]);
  int control = sum % 101;
  return control == 100 ? 0 : control;
}

long InsuranceNumberValue(std::string_view stored) {
  auto c = Chars(stored);
  long v = 0;
  for (std::size_t pos : kDigitPositions) v = v * 10 + DigitAt(c, pos);
  return v;
}

int InsuranceStoredControl(std::string_view stored) {
  auto c = Chars(stored);
  std::size_t i = 12;  // position 13
  std::size_t end = std::min<std::size_t>(c.size(), 14);
  while (i < end && c[i] == U' ') ++i;
  int v = 0;
  for (; i < end && c[i] >= U'0' && c[i] <= U'9'; ++i) v = v * 10 + static_cast<int>(c[i] - U'0');
  return v;
}

bool InsuranceNumberValid(std::string_view stored) {
  if (InsuranceNumberValue(stored) <= kLastUncheckedNumber) return true;
  return InsuranceControlNumber(stored) == InsuranceStoredControl(stored);
}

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
