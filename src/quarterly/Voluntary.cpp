#include "quarterly/Voluntary.h"

#include "core/account_list.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "efs1/VoluntaryRegister.h"
#include "ledgers/FormDpSt.h"
#include "ledgers/FormpPlPor.h"
#include "packets/PackDescription.h"
#include "packets/PacketFile.h"
#include "packets/PacketLines.h"
#include "packets/PersonBlocks.h"
#include "pfr/CommandSupport.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "quarterly/PacketText.h"
#include "reportout/Card.h"
#include "reportout/CommandSupport.h"
#include "reportout/PerOtch.h"
#include "reportout/PerOtchDataPchk.h"
#include "reportout/Printing.h"

namespace quarterly {

namespace {

std::string Text(dbf::Table& t, const char* f) { return tx::Trim(t.FieldByName(f).AsString()); }

// The dialog's date; today when it was emptied (a file is filled in the day it is made).
tx::Date FillDate() {
  const tx::Date d = PerOtch ? PerOtch->DateEdit1->Date() : tx::Date();
  return d.IsEmpty() ? tx::Date::Today() : d;
}

// The file name of these packs takes the open year: no correction left by another command
// may name it after a year of its own.
void ClearCorrection() {
  PacketHeader.CorrectionKind.clear();
  PacketHeader.CorrectionKindText.clear();
}

// Asks the pack number (preset 1) and the date; false on Cancel.
bool AskPackNumber(core::AccountList& main) {
  if (!PerOtch || !PerOtchDataPchk) return false;
  PerOtch->CSpinEdit1->SetValue(1);
  PerOtchDataPchk->CSpinEdit1->SetValue(1);
  if (PerOtchDataPchk->ShowModal() != vcl::mrOk) return false;
  main.PackNumber = static_cast<int>(PerOtch->CSpinEdit1->Value());
  return true;
}

// The print, the file closed also when there was nothing to print, the card's next number.
void FinishPack(core::AccountList& main, const char* templateName, pfr::OutputFileHold& hold) {
  main.OutputFile.flush();
  hold.Keep();
  PreviewReport(templateName, *main.IndsTable, 0, 0);
  reportout::CommitOutputFile(main.OutputFile);
  core::NoteFileMade(main.OutputFilePath);
}

}  // namespace

const char* GenitiveMonth(int month) {
  static const char* const kNames[] = {"Января", "Февраля", "Марта",    "Апреля",  "Мая",    "Июня",
                                       "Июля",   "Августа", "Сентября", "Октября", "Ноября", "Декабря"};
  return month >= 1 && month <= 12 ? kNames[month - 1] : "";
}

int WriteDsv1Application(core::AccountList& main) {
  dbf::Table& a = *main.AdsSpsLs;
  dbf::Table& row = *main.IndsTable;
  std::ostream& out = main.OutputFile;
  ++DocumentCounter;
  row.Append();
  row.FieldByName("POZ").SetAsInteger(DocumentCounter);
  row.FieldByName("DATE").SetAsDate(FillDate());
  for (const char* f : {"FAM", "IMA", "OTCH"}) row.FieldByName(f).SetAsString(a.FieldByName(f).AsString());

  Line(out, "<" + main.DocumentName + ">");
  Line(out, tx::Format("<НомерВпачке>%i</НомерВпачке>", DocumentCounter + 1));
  std::string office = tx::Upper(Text(a, "NAME_PF"));
  if (tx::CharCount(office) < 2) office = tx::Upper(tx::Trim(reportout::CardField("NAME_PF")));
  Element(out, "НаименованиеТерриториальногоОрганаПФР", office);
  row.FieldByName("NAME_PF").SetAsString(office);
  packets::WriteFioBlock(out, a, 1);
  const std::string snils = main.GetCurrentSnils();
  Element(out, "СтраховойНомер", snils);
  row.FieldByName("STR_NOM").SetAsString(snils);
  row.FieldByName("ADR_REG").SetAsString(a.FieldByName("ADR_REG").AsString());
  row.FieldByName("IND_REG").SetAsInteger(a.FieldByName("IND_REG").AsInteger());
  row.FieldByName("ADR_PRG").SetAsString(a.FieldByName("ADR_PRG").AsString());
  row.FieldByName("IND_PRG").SetAsInteger(a.FieldByName("IND_PRG").AsInteger());
  row.FieldByName("TELEF").SetAsString(a.FieldByName("TELEF").AsString());

  Line(out, "<АдресМестаЖительства>");
  packets::WriteRussianAddress(out, packets::AddressOf(a.FieldByName("ADR_REG").AsString(),
                                                       a.FieldByName("IND_REG").AsInteger()));
  Line(out, "</АдресМестаЖительства>");
  // An application without its own date is dated by the pack: the Fund's reader needs one.
  const tx::Date stored = a.FieldByName("DATA_DBR").AsDate();
  const tx::Date date = stored.IsEmpty() ? FillDate() : stored;
  Element(out, "ДатаЗаполнения", DmyText(date));
  row.FieldByName("DATA_DEAF").SetAsDate(stored);
  if (!date.IsEmpty()) {
    row.FieldByName("YEAR").SetAsString(tx::Format("%4i", date.Year()));
    row.FieldByName("DAY").SetAsString(tx::Format("%2.2i", date.Day()));
    row.FieldByName("MONTH").SetAsString(GenitiveMonth(date.Month()));
  }
  Line(out, "</" + main.DocumentName + ">");
  row.Post();
  return 1;
}

int WriteDsv3RegisterRow(core::AccountList& main) {
  if (!FormDpSt || !FormpPlPor) return 1;
  dbf::Table& a = *main.AdsSpsLs;
  const auto amounts = efs1::FindVoluntaryAmounts(*FormDpSt->DbrVzn, a.FieldByName("IDENT").AsFloat(),
                                                  efs1::VoluntaryOrderNumber);
  if (!amounts) return 1;
  dbf::Table& orders = *FormpPlPor->PlatTable;
  dbf::Table& row = *main.IndsTable;
  std::ostream& out = main.OutputFile;
  ++DocumentCounter;
  row.Append();
  row.FieldByName("POZ").SetAsInteger(DocumentCounter);
  for (const char* f : {"FAM", "IMA", "OTCH"}) row.FieldByName(f).SetAsString(a.FieldByName(f).AsString());
  Line(out, "<" + main.DocumentName + ">");
  Line(out, tx::Format("<НомерВпачке>%i</НомерВпачке>", DocumentCounter + 1));
  const std::string snils = main.GetCurrentSnils();
  Element(out, "СтраховойНомер", snils);
  row.FieldByName("STR_NOM").SetAsString(snils);
  packets::WriteFioBlock(out, a, 1);
  Line(out, "<Работодатель>");
  packets::WriteInsurerBlock(out, packets::ReadInsurerCard(), core::State().ReportYear);
  Line(out, "</Работодатель>");
  Line(out, "<СуммаДСВРаботника>" + AmountText(amounts->employee) + "</СуммаДСВРаботника>");
  Line(out, "<СуммаДСВРаботодателя>" + AmountText(amounts->employer) + "</СуммаДСВРаботодателя>");
  Line(out, "</" + main.DocumentName + ">");
  row.FieldByName("SUM_R").SetAsFloat(amounts->employee);
  row.FieldByName("SUM_S").SetAsFloat(amounts->employer);
  row.FieldByName("NOMER").SetAsString(efs1::VoluntaryOrderNumber);
  if (orders.Active() && !orders.IsEmpty()) {
    row.FieldByName("DATE").SetAsDate(orders.FieldByName("DATE").AsDate());
    row.FieldByName("DATE_ISP").SetAsDate(orders.FieldByName("DATE_ISP").AsDate());
  }
  row.Post();
  return 1;
}

}  // namespace quarterly

namespace quarterly {

// "Добровольное страхование (ДСВ-1)".
void BuildDsv1Applications(core::AccountList& main) {
  using namespace quarterly;
  DocumentCounter = 0;
  PeriodCode = 0;
  if (!AskPackNumber(main)) return;
  ClearCorrection();
  if (OpenPacketFile(main, packets::kVoluntary, 0) == -1) return;
  pfr::OutputFileHold hold(main.OutputFile, main.OutputFilePath);
  main.ForEachSelectedAccount(nullptr, [&main] { return WriteDsv1Application(main); }, 0, 0);
  Line(main.OutputFile, "</ПачкаВходящихДокументов>");
  Line(main.OutputFile, "</ФайлПФР>");
  const int used = main.PackNumber;
  FinishPack(main, "\\rep_dobr.frf", hold);
  packets::FillPackDescription(main, packets::kDescrVoluntary);
  packets::StoreNextPackNumber(used + 1);
}

// "Перечисления на добровольное страхование (ДСВ-3)": the register of one payment order.
void BuildDsv3Register(core::AccountList& main) {
  using namespace quarterly;
  DocumentCounter = 0;
  PeriodCode = 0;
  efs1::VoluntaryTotals = {};
  if (!FormpPlPor || !FormDpSt || FormpPlPor->ShowModal() != vcl::mrOk) return;
  dbf::Table& orders = *FormpPlPor->PlatTable;
  // Without an order there is nothing to register.
  if (!orders.Active() || orders.IsEmpty()) return;
  efs1::VoluntaryOrderNumber = tx::Trim(orders.FieldByName("NOMER").AsString());
  const tx::Date orderDate = orders.FieldByName("DATE").AsDate();
  const tx::Date executed = orders.FieldByName("DATE_ISP").AsDate();
  if (const std::string fault = efs1::PaymentOrderDateFault({efs1::VoluntaryOrderNumber, orderDate, executed});
      !fault.empty()) {
    vcl::MessageBox(fault, "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
    return;
  }
  if (!AskPackNumber(main)) return;

  DocumentCounter = 0;
  main.ForEachSelectedAccount(nullptr, [] { return efs1::TallyVoluntaryContribution(); }, 0, 0);
  const int persons = DocumentCounter;
  // A register of nobody would be counted as the selected accounts in its inventory; the
  // order simply has nothing to report for them.
  if (persons == 0) {
    vcl::MessageBox("У выделенных ЛС нет сумм по этому платежному поручению!", "Предупреждение", vcl::MB_OK);
    return;
  }
  ClearCorrection();
  if (OpenPacketFile(main, packets::kVoluntaryRegister, persons) == -1) return;
  pfr::OutputFileHold hold(main.OutputFile, main.OutputFilePath);
  std::ostream& out = main.OutputFile;
  const auto& totals = efs1::VoluntaryTotals;
  Line(out, "<РеестрДСВ>");
  Line(out, "<ПлатежноеПоручение>");
  Line(out, "<ДатаПоручения>" + orderDate.ToDmy('.') + "</ДатаПоручения>");
  Element(out, "НомерПоручения", efs1::VoluntaryOrderNumber);
  Line(out, "<ДатаИсполненияПоручения>" + executed.ToDmy('.') + "</ДатаИсполненияПоручения>");
  Line(out, "</ПлатежноеПоручение>");
  Line(out, tx::Format("<Год>%i</Год>", core::State().ReportYear));
  Line(out, tx::Format("<КоличествоСтрок>%i</КоличествоСтрок>", persons));
  Line(out, "<СуммаДСВРаботника>" + AmountText(totals.employee) + "</СуммаДСВРаботника>");
  Line(out, "<СуммаДСВРаботодателя>" + AmountText(totals.employer) + "</СуммаДСВРаботодателя>");
  Line(out, "<СуммаДСВОбщая>" + AmountText(totals.employee + totals.employer) + "</СуммаДСВОбщая>");
  Line(out, "</РеестрДСВ>");
  Line(out, "</ВХОДЯЩАЯ_ОПИСЬ_РЕЕСТРА>");

  DocumentCounter = 0;
  main.ForEachSelectedAccount(nullptr, [&main] { return WriteDsv3RegisterRow(main); }, 0, 0);
  Line(out, "</ПачкаВходящихДокументов>");
  Line(out, "</ФайлПФР>");
  orders.Locate("NOMER", {dbf::Value(efs1::VoluntaryOrderNumber)});
  const int used = main.PackNumber;
  FinishPack(main, "\\dsv3.frf", hold);
  packets::StoreNextPackNumber(used + 1);
}

}  // namespace quarterly
