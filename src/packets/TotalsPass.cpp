#include "packets/TotalsPass.h"

#include <fstream>
#include <sstream>

#include "app/Spisok_ls.h"
#include "app/core/program_state.h"
#include "app/core/utils.h"
#include "packets/PacketLines.h"
#include "platform/os/error.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "reportout/PerOtch.h"

namespace packets {

namespace fs = std::filesystem;

int RewritePacketLines(const fs::path& packet, const fs::path& bak, const std::map<int, std::string>& replacements,
                       const std::string& append) {
  const std::string bytes = os::ReadFile(packet);
  std::string out;
  out.reserve(bytes.size() + 256);
  int n = 0;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    std::string line = bytes.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? bytes.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto r = replacements.find(n);
    out += r != replacements.end() ? r->second : line;
    out += "\r\n";
    ++n;
  }
  out += append;
  os::WriteFile(bak, out);
  return n;
}

fs::path BakFilePath() { return os::ResolveName(core::State().YearDir, "bak.txt"); }

namespace {

std::string Win(std::string_view utf8) { return tx::ToCp1251(utf8); }

// The name of a payer category in type_pay.dbf; empty when the code is not there.
std::string CategoryName(dbf::Table& typePay, const std::string& code) {
  if (!typePay.Active()) return "";
  if (!typePay.Locate("TYPE", {dbf::Value(tx::Trim(code))})) return "";
  return tx::Trim(typePay.FieldByName("NAME").AsString());
}

// The line `n` of a file as stored (without its line end); "" when there is none.
std::string StoredLine(const std::string& bytes, int n) {
  std::size_t pos = 0;
  for (int i = 0; i < n && pos != std::string::npos; ++i) {
    pos = bytes.find('\n', pos);
    if (pos != std::string::npos) ++pos;
  }
  if (pos == std::string::npos || pos >= bytes.size()) return "";
  std::size_t end = bytes.find('\n', pos);
  std::string line = bytes.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

}  // namespace packets

void PatchPackTotals(TSpisok_ls& main, const std::string& category, const std::string& territory,
                     const std::string& formKind, const std::string& correctionKind, double sum, double sum2,
                     double str, double nkp, int passKind) {
  using namespace packets;
  const int reportYear = core::State().ReportYear;
  const bool xml = PerOtch && PerOtch->XMLGroup->ItemIndex() == 1;
  int year = 0;
  if (passKind == kPassSzv1) {
    year = reportYear;
  } else {
    sum = 0;
    sum2 = 0;
  }
  if (passKind == kPassSzv41 || passKind == kPassSzv42) {
    sum = RoundHalfUp(sum);
    sum2 = RoundHalfUp(sum2);
    str = RoundHalfUp(str);
    nkp = RoundHalfUp(nkp);
  }
  auto amount = [&](double x) { return FormatAmount(x, reportYear); };
  main.OutputFile.flush();
  const fs::path packet = main.OutputFilePath;

  std::map<int, std::string> lines;
  std::string append;
  if (!xml) {
    const std::string stored = os::ReadFile(packet);
    const std::string record = tx::FromCp1251(StoredLine(stored, 2));
    lines[2] = tx::ToCp866(record + tx::Format("%s,\"\",%s,%s,%s,%i,%i,%s,%s,%s,%s,0,0,0", Quoted(category),
                                               Quoted(territory), Quoted(formKind), Quoted(correctionKind),
                                               PeriodCode, year, amount(sum), amount(sum2), amount(str),
                                               amount(nkp)));
    if (passKind != kPassAdv11) lines[3] = StoredLine(stored, 3).substr(0, 14) + std::to_string(DocumentCounter);
  } else {
    if (passKind != kPassAdv11) lines[34] = Win(tx::Format("<Количество>%i</Количество>", DocumentCounter));
    if (passKind == kPassSzv41 || passKind == kPassSzv42) {
      lines[41] = Win("<КодКатегории>" + Xml(category) + "</КодКатегории>");
      lines[42] = Win("<НазваниеКатегории>" + Xml(CategoryName(*main.ImpTable, category)) + "</НазваниеКатегории>");
      lines[45] = Win("<ОснованиеТУ>" + Xml(territory) + "</ОснованиеТУ>");
      lines[50] = Win("<Страховые>" + amount(str) + "</Страховые>");
      lines[51] = Win("<Накопительные>" + amount(nkp) + "</Накопительные>");
    }
    if (passKind == kPassSzv1) {
      lines[43] = Win("<НачисленоВсего>" + amount(sum) + "</НачисленоВсего>");
      lines[44] = Win("<НачисленоПоБольничным>" + amount(sum2) + "</НачисленоПоБольничным>");
    }
    append = Win("</ПачкаВходящихДокументов>\r\n</ФайлПФР>\r\n");
  }
  RewritePacketLines(packet, BakFilePath(), lines, append);
}
