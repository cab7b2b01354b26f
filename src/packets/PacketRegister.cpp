#include "packets/PacketRegister.h"

#include <cctype>

#include "core/program_state.h"
#include "core/tables.h"
#include "packets/FormSpsPchk.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"

namespace packets {

namespace fs = std::filesystem;

std::string RegisterFileName(const fs::path& yearFolder) {
  fs::path p = yearFolder;
  // "C:\...\2014\" names the folder 2014 as well.
  while (!p.empty() && p.filename().empty() && p.has_parent_path() && p.parent_path() != p) p = p.parent_path();
  const std::string last = p.filename().string();
  int year = 0, digits = 0;
  for (char c : last) {
    if (digits == 4 || !std::isdigit(static_cast<unsigned char>(c))) break;
    year = year * 10 + (c - '0');
    ++digits;
  }
  return digits == 4 && year >= 2014 && year <= 2099 ? "pch2014.dbf" : "sps_pch.dbf";
}

void OpenRegister(dbf::Table& reg, const fs::path& yearFolder) {
  reg.Close();
  const std::string name = RegisterFileName(yearFolder);
  core::CopyTemplateIfMissing(name, yearFolder);
  // Another year's register was not looked at when this year opened: rows another tool left
  // past its count are kept in that year's BAK before a row is added over them.
  if (yearFolder != core::State().YearDir) {
    const auto aside = core::SetAsideUncountedRowsOf(os::ResolveName(yearFolder, name), yearFolder);
    if (!aside.empty())
      vcl::MessageBox(core::SetAsideNotice(aside), "Предупреждение", vcl::MB_OK | vcl::MB_ICONWARNING);
  }
  core::PointAt(reg, yearFolder, name);
  reg.SetIndexName("");
  reg.AddIndex({"sps_pch", "STR(KVART)+TYPE", "Deleted()!=true", false});
  reg.Open();
}

dbf::Table* OpenYearRegister() {
  if (!FormSpsPchk) return nullptr;
  dbf::Table& reg = *FormSpsPchk->TableSpsPchk;
  if (!reg.Active()) reg.Open();
  return &reg;
}

bool FindPackRow(dbf::Table& reg, int packNumber) {
  return reg.Locate("PCHK", {dbf::Value(static_cast<double>(packNumber))});
}

bool ConfirmPackNumberReuse(dbf::Table& reg, int packNumber, const std::string& formName, int periodCode,
                            std::optional<bool> correction) {
  if (!FindPackRow(reg, packNumber)) return true;
  const int stored = reg.FieldByName("KVART").AsInteger();
  // A correction taking the number of an original (or the reverse) would replace its file,
  // save copy and row unasked, even within one period.
  const bool otherKind = correction && *correction != reg.FieldByName("PR_OTM").AsBoolean();
  if (stored == periodCode && !otherKind) return true;
  const std::string form = otherKind ? tx::Trim(reg.FieldByName("TP_FORM").AsString()) : formName;
  const std::string text =
      tx::Format("С номером пачки %i уже создавалась форма %s за квартал %i!Продолжить?", packNumber, form, stored);
  return vcl::MessageBox(text, "Подтверждение", vcl::MB_OKCANCEL) == vcl::IDOK;
}

int SuggestPackNumber(dbf::Table& reg, int quarter) {
  static const int kCodes[] = {0, 5, 6, 7, 8};
  if (quarter < 0 || quarter > 4) quarter = 0;
  const int asked = quarter;
  int first = 0, last = 0;
  for (;;) {
    const int code = kCodes[quarter];
    for (reg.First(); !reg.Eof(); reg.Next()) {
      if (reg.FieldByName("KVART").AsInteger() != code) continue;
      const int pack = reg.FieldByName("PCHK").AsInteger();
      if (first == 0) first = pack;
      last = pack;
    }
    if (first != 0 || quarter == 0) break;
    --quarter;
  }
  reg.First();
  if (quarter < asked && last > 0) return last + 2;
  return first == 0 ? 2 : first;
}

void WritePackRegisterRow(dbf::Table& reg, const PackRegisterEntry& e) {
  const bool found = FindPackRow(reg, e.packNumber);
  if (found) {
    reg.Edit();
  } else {
    reg.Append();
    reg.FieldByName("PRZ").SetAsBoolean(false);
  }
  if (!found || !e.periodOnlyInNewRow) {
    reg.FieldByName("PCHK").SetAsInteger(e.packNumber);
    reg.FieldByName("YEAR").SetAsInteger(e.year);
    reg.FieldByName("KVART").SetAsInteger(e.periodCode);
    if (e.writeCorrected) {
      reg.FieldByName("YEAR_KR").SetAsInteger(e.correctedYear);
      reg.FieldByName("KV_KR").SetAsInteger(e.correctedPeriod);
    }
    reg.FieldByName("PR_OTM").SetAsBoolean(e.correction);
    reg.FieldByName("TP_FORM").SetAsString(e.formKind);
  }
  reg.FieldByName("IMA").SetAsString(e.fileName);
  reg.FieldByName("TYPE").SetAsString(e.category);
  reg.FieldByName("STR").SetAsFloat(e.str);
  reg.FieldByName("NKP").SetAsFloat(e.nkp);
  reg.FieldByName("U_STR").SetAsFloat(e.uStr);
  reg.FieldByName("U_NKP").SetAsFloat(e.uNkp);
  if (e.writeBase) reg.FieldByName("BASE").SetAsFloat(e.base);
  reg.FieldByName("CNT").SetAsInteger(e.count);
  reg.FieldByName("DATA_CR").SetAsDate(e.created);
  reg.Post();
}

}  // namespace packets
