#include "packets/TotalsPass.h"

#include <fstream>
#include <sstream>

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/utils.h"
#include "packets/PacketLines.h"
#include "packets/PacketRegister.h"
#include "packets/PacketState.h"
#include "platform/os/error.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "reportout/PerOtch.h"
#include "reportout/Printing.h"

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

fs::path WrittenPacket(core::AccountList& main) {
  if (!main.OutputFile.is_open()) return main.OutputFilePath;
  main.OutputFile.flush();
  return main.OutputFile.temp_path();
}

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

void PatchPackTotals(core::AccountList& main, const std::string& category, const std::string& territory,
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
  const fs::path packet = WrittenPacket(main);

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

namespace packets {

bool WritePackRegisterEntry(int registerYear, const PackRegisterEntry& entry) {
  const auto& st = core::State();
  if (registerYear == st.ReportYear) {
    dbf::Table* reg = OpenYearRegister();
    if (!reg) return false;
    WritePackRegisterRow(*reg, entry);
    return true;
  }
  const fs::path folder = os::ResolveName(st.ProgramDir, std::to_string(registerYear));
  if (!os::FolderExists(folder)) {
    vcl::MessageBox(tx::Format("Нет папки %i года: пачка %i не внесена в список пачек!", registerYear,
                               entry.packNumber),
                    "Ошибка", vcl::MB_OK);
    return false;
  }
  dbf::Table other("TableSpsPchk");
  OpenRegister(other, folder);
  WritePackRegisterRow(other, entry);
  other.Close();
  return true;
}

namespace {

struct PassContext {
  int year = 0;
  bool rounding = false;
  std::string correction;  // "КОРР", "ОТМН" or empty
  std::map<int, std::string> lines;

  bool Correcting() const { return correction == "КОРР" || correction == "ОТМН"; }
  double Total(double x) const { return rounding ? RoundHalfUp(x) : x; }
  std::string Amount(double x) const { return FormatAmount(x, year); }
  void Set(int n, const std::string& utf8) { lines[n] = tx::ToCp1251(utf8); }
  void SetAmount(int n, const char* element, double x) {
    Set(n, std::string("<") + element + ">" + Amount(x) + "</" + element + ">");
  }
};

PassContext StartPass() {
  PassContext p;
  p.year = core::State().ReportYear;
  p.rounding = PerOtch && PerOtch->ItogCheck->Checked();
  p.correction = tx::Trim(PacketHeader.CorrectionKind);
  return p;
}

void FinishPass(core::AccountList& main, const PassContext& p) {
  RewritePacketLines(WrittenPacket(main), BakFilePath(), p.lines,
                     tx::ToCp1251("</ПачкаВходящихДокументов>\r\n</ФайлПФР>\r\n"));
}

std::string ContractTypeLine(int contractType) {
  return contractType == 2 ? "<ТипДоговора>ГРАЖДАНСКО-ПРАВОВОЙ</ТипДоговора>" : "<ТипДоговора>ТРУДОВОЙ</ТипДоговора>";
}

tx::Date PackDate() { return PerOtch ? PerOtch->DateEdit1->Date() : tx::Date::Today(); }

// The register row of a quarterly pack and the year whose register takes it.
PackRegisterEntry QuarterlyEntry(core::AccountList& main, const PassContext& p, const std::string& category,
                                 bool correctedAfter2013Only, int& registerYear) {
  PackRegisterEntry e;
  e.packNumber = main.PackNumber;
  e.fileName = main.FileGuid;
  e.category = category;
  e.count = DocumentCounter;
  e.created = PackDate();
  registerYear = p.year;
  if (p.Correcting()) {
    const int corrYear = CorrectionReportPeriod.Year;
    e.year = corrYear;
    e.periodCode = CorrectionReportPeriod.Code;
    if (!correctedAfter2013Only || corrYear > 2013) {
      e.writeCorrected = true;
      e.correctedYear = p.year;
      e.correctedPeriod = PeriodCode;
    }
    e.correction = true;
    e.formKind = p.correction;
    registerYear = corrYear;
  } else {
    e.year = p.year;
    e.periodCode = PeriodCode;
    e.correction = false;
    e.formKind = tx::Trim(PacketHeader.FormKind);
  }
  return e;
}

}  // namespace

bool ConfirmQuarterlyPackNumber(core::AccountList& main) {
  const PassContext p = StartPass();
  int registerYear = p.year;
  const PackRegisterEntry e = QuarterlyEntry(main, p, "", false, registerYear);
  const auto& st = core::State();
  if (registerYear == st.ReportYear) {
    dbf::Table* reg = OpenYearRegister();
    return !reg || ConfirmPackNumberReuse(*reg, e.packNumber, "", e.periodCode, e.correction);
  }
  const fs::path folder = os::ResolveName(st.ProgramDir, std::to_string(registerYear));
  if (!os::FolderExists(folder) || !os::FileExists(os::ResolveName(folder, RegisterFileName(folder)))) return true;
  dbf::Table other("TableSpsPchk");
  OpenRegister(other, folder);
  const bool go = ConfirmPackNumberReuse(other, e.packNumber, "", e.periodCode, e.correction);
  other.Close();
  return go;
}

}  // namespace packets

void PatchPackTotals2010(core::AccountList& main, const std::string& category, double a, double b, double c, double d,
                         int) {
  using namespace packets;
  PassContext p = StartPass();
  a = p.Total(a), b = p.Total(b), c = p.Total(c), d = p.Total(d);
  p.Set(34, tx::Format("<Количество>%i</Количество>", DocumentCounter));
  p.Set(39, "<КодКатегории>" + Xml(category) + "</КодКатегории>");
  if (!p.Correcting()) {
    p.SetAmount(46, "Начислено", a);
    p.SetAmount(47, "Уплачено", c);
    p.SetAmount(50, "Начислено", b);
    p.SetAmount(51, "Уплачено", d);
  } else if (p.correction == "КОРР") {
    p.SetAmount(51, "Начислено", a);
    p.SetAmount(52, "Уплачено", c);
    p.SetAmount(55, "Начислено", b);
    p.SetAmount(56, "Уплачено", d);
  }
  FinishPass(main, p);
  if (p.year < 2010) return;
  int registerYear = p.year;
  PackRegisterEntry e = QuarterlyEntry(main, p, category, true, registerYear);
  e.str = a, e.nkp = b, e.uStr = c, e.uNkp = d;
  // A row already in the register keeps the period it was made for.
  e.periodOnlyInNewRow = true;
  WritePackRegisterEntry(registerYear, e);
}

void PatchPackTotalsSzv63(core::AccountList& main, const std::string& category, double total, double charged, int,
                          int contractType) {
  using namespace packets;
  PassContext p = StartPass();
  total = p.Total(total), charged = p.Total(charged);
  PackContractKind = contractType;
  p.Set(34, tx::Format("<Количество>%i</Количество>", DocumentCounter));
  p.Set(39, "<КодКатегории>" + Xml(category) + "</КодКатегории>");
  p.Set(40, ContractTypeLine(contractType));
  p.SetAmount(44, "СуммаВыплатВсего", total);
  p.SetAmount(45, "СуммаВыплатНачисленыСтраховыеВзносы", charged);
  FinishPass(main, p);
}

void PatchPackTotalsSzv64(core::AccountList& main, const std::string& category, double a, double b, double c, double d, int,
                          int contractType) {
  using namespace packets;
  PassContext p = StartPass();
  a = p.Total(a), b = p.Total(b), c = p.Total(c), d = p.Total(d);
  PackContractKind = contractType;
  auto payouts = [&](int from) {
    p.SetAmount(from, "СуммаВыплатВсего", PackTotals.PayoutsTotal);
    p.SetAmount(from + 1, "СуммаВыплатНачисленыСтраховыеВзносыНеПревышающие", PackTotals.PayoutsWithinLimit);
    p.SetAmount(from + 2, "СуммаВыплатНачисленыСтраховыеВзносыПревышающие", PackTotals.PayoutsOverLimit);
  };
  p.Set(34, tx::Format("<Количество>%i</Количество>", DocumentCounter));
  p.Set(39, "<КодКатегории>" + Xml(category) + "</КодКатегории>");
  if (!p.Correcting()) {
    p.Set(45, ContractTypeLine(contractType));
    payouts(48);
    p.SetAmount(53, "Начислено", a);
    p.SetAmount(54, "Уплачено", c);
    p.SetAmount(57, "Начислено", b);
    p.SetAmount(58, "Уплачено", d);
  } else {
    p.Set(50, ContractTypeLine(contractType));
    if (p.correction == "КОРР") {
      payouts(53);
      p.SetAmount(58, "Начислено", a);
      p.SetAmount(59, "Уплачено", c);
      p.SetAmount(62, "Начислено", b);
      p.SetAmount(63, "Уплачено", d);
    }
  }
  FinishPass(main, p);
  int registerYear = p.year;
  PackRegisterEntry e = QuarterlyEntry(main, p, category, true, registerYear);
  e.str = a, e.nkp = b, e.uStr = c, e.uNkp = d;
  WritePackRegisterEntry(registerYear, e);
}

void PatchPackTotalsRsv1(core::AccountList& main, const std::string& category, double a, double b, double c, double d, int,
                         int) {
  using namespace packets;
  PassContext p = StartPass();
  a = p.Total(a), b = p.Total(b), c = p.Total(c), d = p.Total(d);
  const double base = PackTotals.PayoutsWithinLimit;
  const bool pens = PerOtch && tx::Trim(PerOtch->ComboBox1->Text()) == "ПЕНС";
  p.Set(32, tx::Format("<Количество>%i</Количество>", DocumentCounter));
  if (!pens) {
    const int at = p.Correcting() ? 47 : 42;
    p.SetAmount(at, "БазаДляНачисленияСтраховыхВзносовНеПревышающаяПредельную", base);
    p.SetAmount(at + 1, "СтраховыхВзносовОПС", a);
  }
  FinishPass(main, p);
  if (p.correction == "ПЕНС") return;
  int registerYear = p.year;
  PackRegisterEntry e = QuarterlyEntry(main, p, category, false, registerYear);
  // A cancelling pack takes back what the pack it cancels added up.
  const double s = p.correction == "ОТМН" ? -1 : 1;
  if (p.correction == "ОТМН") e.formKind = "КОРР";
  // "+ 0.0" keeps a zero from turning into "-0.00" in the register.
  e.str = s * a + 0.0, e.nkp = s * b + 0.0, e.uStr = s * c + 0.0, e.uNkp = s * d + 0.0;
  e.writeBase = true;
  e.base = s * base + 0.0;
  WritePackRegisterEntry(registerYear, e);
}
