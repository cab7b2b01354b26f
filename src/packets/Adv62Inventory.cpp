#include "packets/Adv62Inventory.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/account_list.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "core/utils.h"
#include "packets/FormSpsPchk.h"
#include "packets/HeaderTexts.h"
#include "packets/PacketFile.h"
#include "packets/PacketLines.h"
#include "packets/PacketRegister.h"
#include "packets/PersonBlocks.h"
#include "packets/TotalsPass.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "reportout/CommandSupport.h"
#include "reportout/PerOtch.h"
#include "reportout/PrintForms.h"
#include "reportout/Printing.h"

namespace packets {

namespace {

void X(std::ostream& out, std::string_view line) { WriteXmlLine(out, line); }
void Element(std::ostream& out, const std::string& name, const std::string& value) {
  X(out, "<" + name + ">" + value + "</" + name + ">");
}

bool Marked(dbf::Table& reg) { return reg.FieldByName("PRZ").AsBoolean(); }
bool IsCorrectionPack(dbf::Table& reg) { return reg.FieldByName("PR_OTM").AsBoolean(); }

InventorySums SumsOf(dbf::Table& reg) {
  InventorySums s;
  s.str = reg.FieldByName("STR").AsFloat();
  s.uStr = reg.FieldByName("U_STR").AsFloat();
  s.nkp = reg.FieldByName("NKP").AsFloat();
  s.uNkp = reg.FieldByName("U_NKP").AsFloat();
  s.count = reg.FieldByName("CNT").AsInteger();
  return s;
}

enum class LineKind { Pack, Category, Employer };

void WriteLine(std::ostream& out, bool correcting, int year, int number, LineKind kind, const std::string& category,
               const InventorySums& s, const std::string& fileName) {
  const std::string wrapper = correcting ? "СведенияОкорректирующихСведениях" : "СведенияОбИсходныхСведениях";
  auto amount = [&](double x) { return FormatAmount(x, year); };
  X(out, "<" + wrapper + ">");
  Element(out, "ПорядковыйНомер", std::to_string(number));
  Element(out, "ТипСтрокиОсведениях",
          kind == LineKind::Pack ? "ПО ПАЧКЕ" : kind == LineKind::Category ? "ПО КАТЕГОРИИ" : "ПО СТРАХОВАТЕЛЮ");
  if (kind != LineKind::Employer) Element(out, "КодКатегории", Xml(category));
  if (correcting) {
    Element(out, "ДоначисленоНаСтраховую", amount(s.str));
    Element(out, "ДоначисленоНаНакопительную", amount(s.nkp));
    Element(out, "ДоуплаченоНаСтраховую", amount(s.uStr));
    Element(out, "ДоуплаченоНаНакопительную", amount(s.uNkp));
  } else {
    X(out, "<СуммаВзносовНаСтраховую>");
    Element(out, "Начислено", amount(s.str));
    Element(out, "Уплачено", amount(s.uStr));
    X(out, "</СуммаВзносовНаСтраховую>");
    X(out, "<СуммаВзносовНаНакопительную>");
    Element(out, "Начислено", amount(s.nkp));
    Element(out, "Уплачено", amount(s.uNkp));
    X(out, "</СуммаВзносовНаНакопительную>");
  }
  Element(out, "КоличествоЗЛ", std::to_string(s.count));
  if (kind == LineKind::Pack) Element(out, "ИмяФайла", Xml(fileName));
  X(out, "</" + wrapper + ">");
}

}  // namespace

int ListPositionOfPeriodCode(int code) {
  for (int p = 0; p <= 6; ++p)
    if (PeriodCodeOfListPosition(p) == code) return p;
  return -1;
}

InventoryPlan PlanInventory(dbf::Table& reg, int packNumber) {
  InventoryPlan plan;
  bool first = true;
  for (reg.First(); !reg.Eof(); reg.Next()) {
    if (!Marked(reg)) continue;
    const int code = reg.FieldByName("KVART").AsInteger();
    if (first) {
      plan.period = code;
      first = false;
    } else if (code != plan.period && !IsCorrectionPack(reg)) {
      plan.refusal = "В опись должны попадать пачки за один период!";
      return plan;
    }
    (IsCorrectionPack(reg) ? plan.corrections : plan.originals) += 1;
  }
  if (first) {
    plan.refusal = "Не выделено ни одной пачки!";
    return plan;
  }
  // The number of an earlier inventory of the period is taken again, and that inventory
  // replaced; the number of a pack of data is not: its file has the inventory's name and
  // would be written over.
  for (reg.First(); !reg.Eof(); reg.Next()) {
    if (reg.FieldByName("PCHK").AsInteger() != packNumber) continue;
    if (reg.FieldByName("KVART").AsInteger() != plan.period || tx::Trim(reg.FieldByName("TYPE").AsString()) != "АДВ6") {
      plan.refusal = "Этот номер пачки уже использовался в этом году!";
      plan.numberTaken = true;
      return plan;
    }
  }
  return plan;
}

InventorySums WriteInventorySection(std::ostream& out, dbf::Table& reg, bool correcting, int year, dbf::Table* print,
                                    const InventoryPlan& plan, const std::string& shortName,
                                    const std::string& regNumber) {
  // A category has one line, after all its packs, however the register holds them: the
  // packs are taken category by category, each category where its first pack comes, its
  // packs in record order.
  struct PackRow {
    std::string category, type, ima;
    InventorySums sums;
  };
  std::vector<std::string> categories;
  std::vector<std::vector<PackRow>> byCategory;
  for (reg.First(); !reg.Eof(); reg.Next()) {
    if (!Marked(reg) || IsCorrectionPack(reg) != correcting) continue;
    PackRow r{tx::Trim(reg.FieldByName("TYPE").AsString()), reg.FieldByName("TYPE").AsString(),
              reg.FieldByName("IMA").AsString(), SumsOf(reg)};
    auto at = std::find(categories.begin(), categories.end(), r.category);
    if (at == categories.end()) {
      categories.push_back(r.category);
      byCategory.emplace_back();
      at = categories.end() - 1;
    }
    byCategory[static_cast<std::size_t>(at - categories.begin())].push_back(std::move(r));
  }

  InventorySums section;
  int number = 1;
  for (std::size_t c = 0; c < categories.size(); ++c) {
    InventorySums run;
    for (const PackRow& pack : byCategory[c]) {
      if (print) {
        dbf::Table& p = *print;
        p.Append();
        p.FieldByName("CNT_OSN").SetAsInteger(plan.originals);
        p.FieldByName("CNT_CORR").SetAsInteger(plan.corrections);
        p.FieldByName("TYPE").SetAsString(pack.type);
        p.FieldByName("IMA").SetAsString(pack.ima);
        p.FieldByName("STR").SetAsFloat(pack.sums.str);
        p.FieldByName("U_STR").SetAsFloat(pack.sums.uStr);
        p.FieldByName("NKP").SetAsFloat(pack.sums.nkp);
        p.FieldByName("U_NKP").SetAsFloat(pack.sums.uNkp);
        p.FieldByName("CNT").SetAsInteger(pack.sums.count);
        p.FieldByName("PERIOD").SetAsInteger(plan.period);
        p.FieldByName("PRZ").SetAsBoolean(correcting);
        p.FieldByName("YEAR").SetAsInteger(year);
        p.FieldByName("NM_RBD").SetAsString(shortName);
        p.FieldByName("KOD_RBD").SetAsString(regNumber);
        p.FieldByName("POZ").SetAsInteger(number);
        p.Post();
      }
      run.Add(pack.sums);
      section.Add(pack.sums);
      WriteLine(out, correcting, year, number++, LineKind::Pack, pack.category, pack.sums, tx::Trim(pack.ima));
    }
    WriteLine(out, correcting, year, number++, LineKind::Category, categories[c], run, "");
  }
  if (!categories.empty()) WriteLine(out, correcting, year, number, LineKind::Employer, "", section, "");
  return section;
}

}  // namespace packets

void TFormSpsPchk::Button1Click() {
  using namespace packets;
  auto& st = core::State();
  const int year = st.ReportYear;
  dbf::Table& reg = *TableSpsPchk;
  if (!reg.Active()) reg.Open();
  if (year >= 2014) {
    if (reg.IsEmpty()) return;
    ShowSavedPrintForms(reg.FieldByName("IMA").AsString(), reg.FieldByName("TP_FORM").AsString(),
                        reg.FieldByName("YEAR_KR").AsInteger());
    return;
  }
  if (!Spisok_ls || !PerOtch) return;
  core::AccountList& main = *Spisok_ls;
  if (reg.State() != dbf::TableState::Browse) reg.Post();
  const int packNumber = static_cast<int>(CSpinEdit1->Value());
  const InventoryPlan plan = PlanInventory(reg, packNumber);
  if (!plan.refusal.empty()) {
    vcl::MessageBox(plan.refusal, "Ошибка", vcl::MB_OK);
    if (plan.numberTaken) CSpinEdit1->SetFocus();
    return;
  }
  const int position = ListPositionOfPeriodCode(plan.period);
  if (position < 0) {
    vcl::MessageBox(tx::Format("Неизвестный период %i у отмеченной пачки!", plan.period), "Ошибка", vcl::MB_OK);
    return;
  }
  main.PackNumber = packNumber;
  // The inventory is dated as the year's packs are, by the report dialog; this command
  // shows no dialog, so before any other command has shown one the date is today's.
  if (PerOtch->DateEdit1->Date().IsEmpty()) PerOtch->DateEdit1->SetDate(tx::Date::Today());
  PerOtch->ListBox1->SetItemIndex(position);
  PeriodCode = plan.period;
  SetInfoTypeOriginal();
  // The inventory exists only as ФайлПФР 07.00.
  PerOtch->XMLGroup->SetItemIndex(1);
  if (OpenPacketFile(main, kAdv62, 1) == -1) return;

  const InsurerCard card = ReadInsurerCard();
  std::ostream& out = main.OutputFile;
  X(out, "<ОПИСЬ_СВЕДЕНИЙ_ПЕРЕДАВАЕМЫХ_СТРАХОВАТЕЛЕМ>");
  X(out, "<НомерВпачке>2</НомерВпачке>");
  X(out, "<Страхователь>");
  WriteInsurerBlock(out, card, year);
  X(out, "</Страхователь>");
  WriteReportPeriod(out, 1);
  Element(out, "ЧислоИсходныхПачек", std::to_string(plan.originals));
  Element(out, "ЧислоКорректирующихПачек", std::to_string(plan.corrections));
  const tx::Date date = PerOtch->DateEdit1->Date();
  WriteFillDate(out, date);
  dbf::Table* print = main.IndsTable->Active() ? main.IndsTable : nullptr;
  InventorySums totals;
  if (plan.originals > 0)
    totals = WriteInventorySection(out, reg, false, year, print, plan, card.ShortName, card.RegNumber());
  // The row of the inventory carries the totals of the last section written.
  if (plan.corrections > 0)
    totals = WriteInventorySection(out, reg, true, year, print, plan, card.ShortName, card.RegNumber());
  X(out, "</ОПИСЬ_СВЕДЕНИЙ_ПЕРЕДАВАЕМЫХ_СТРАХОВАТЕЛЕМ>");
  X(out, "</ПачкаВходящихДокументов>");
  X(out, "</ФайлПФР>");
  out.flush();

  PreviewReport("\\adv62.frf", *main.IndsTable, 0, 0);
  reportout::CommitOutputFile(main.OutputFile);
  os::CopyFile(main.OutputFilePath, BakFilePath());

  PackRegisterEntry e;
  e.packNumber = packNumber;
  e.year = year;
  e.periodCode = plan.period;
  e.category = "АДВ6";
  e.formKind = "АДВ6";
  e.correction = false;
  e.fileName = main.FileGuid;
  e.str = totals.str, e.nkp = totals.nkp, e.uStr = totals.uStr, e.uNkp = totals.uNkp;
  e.count = totals.count;
  e.created = date;
  WritePackRegisterRow(reg, e);
  // Said once the archive is made too: a full disk under it puts the file back.
  core::HeldNotices notices;
  core::TellFilesMade({main.OutputFilePath});
  main.ArchiveYearData();
  notices.Release();
}
