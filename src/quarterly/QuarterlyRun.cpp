#include "quarterly/QuarterlyRun.h"

#include <system_error>

#include "core/account_list.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "core/utils.h"
#include "packets/HeaderTexts.h"
#include "packets/PacketState.h"
#include "packets/PersonBlocks.h"
#include "packets/ServiceBlocks.h"
#include "platform/dbf/sharing.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "quarterly/PacketText.h"
#include "quarterly/QuarterlyState.h"
#include "records/FrmStg.h"
#include "records/LgotStg.h"
#include "records/Otdel.h"
#include "reportout/FormKorPer.h"
#include "reportout/PerOtch.h"
#include "reportout/Printing.h"

namespace quarterly {

namespace fs = std::filesystem;

bool AskCorrectionPeriod(core::AccountList&) {
  if (!PerOtch || !IsCorrectionKind(PerOtch->ComboBox2->Text())) return true;
  if (!FormKorPer || FormKorPer->ShowModal() != vcl::mrOk) return false;
  const auto& st = core::State();
  // The year is a number or nothing: the folder looked for is made from the number, never
  // from the typed text.
  const int year = tx::ParseIntOr(tx::Trim(FormKorPer->ComboBox1->Text()), 0);
  if (year < st.ReportYear) {
    vcl::MessageBox("Указан неверный отчетный период!Год должен быть больше или равен периоду за который подается отчет!",
                    "Ошибка", vcl::MB_OK);
    return false;
  }
  if (year > 9999 || !os::FolderExists(os::ResolveName(st.ProgramDir, tx::Format("%4.4i", year)))) {
    vcl::MessageBox(
        "Указанный отчетный период отсутствует.Откройте программу указав этот год.Потом попробуйте пересоздать отчет.",
        "Ошибка", vcl::MB_OK);
    return false;
  }
  const int position = FormKorPer->ListBox1->ItemIndex();
  CorrectionReportPeriod.Year = year;
  CorrectionReportPeriod.Number = PeriodNumberOf(position, year);
  CorrectionReportPeriod.Code = PeriodCodeOfListPosition(position);
  return true;
}

void SetHeaderTexts(bool clearOriginalOnCorrection) {
  const std::string form = tx::Trim(PerOtch->ComboBox1->Text());
  const std::string correction = tx::Trim(PerOtch->ComboBox2->Text());
  const bool correcting = IsCorrectionKind(correction);
  PacketHeader.FormKind = clearOriginalOnCorrection && form == "ИСХД" && correcting ? "" : form;
  PacketHeader.CorrectionKind = correction;
  packets::SetInfoTypeText(PacketHeader.InfoTypeText, PerOtch->ComboBox1->ItemIndex(), core::State().ReportYear);
  PacketHeader.CorrectionKindText.clear();
  packets::SetCorrectionKindText(PacketHeader.CorrectionKindText, PerOtch->ComboBox2->ItemIndex());
  if (!tx::Trim(PacketHeader.CorrectionKindText).empty()) PacketHeader.InfoTypeText = PacketHeader.CorrectionKindText;
  PacketHeader.TerritoryCode.clear();
}

std::vector<std::string> ReadCategoryList(core::AccountList& main) {
  std::vector<std::string> codes;
  dbf::Table* pay = Otdel ? Otdel->AdsPlat : nullptr;
  if (pay && pay->Active()) {
    pay->SetFilter(tx::Format("Pr==\"%1i\"", 1));
    pay->SetFiltered(true);
    for (pay->First(); !pay->Eof(); pay->Next()) codes.push_back(pay->FieldByName("KOD").AsString());
    pay->SetFilter("");
    pay->SetFiltered(false);
  }
  main.PayFilterGroup = 3;
  return codes;
}

fs::path MakeSaveFolder(int periodNumber) {
  const auto& st = core::State();
  const fs::path save = os::ResolveName(st.ProgramDir, "save");
  if (!os::FolderExists(save)) os::CreateOutputFolder(save);
  const fs::path folder = os::ResolveName(save, tx::Format("%2.2i-%4i", periodNumber, st.ReportYear));
  if (!os::FolderExists(folder)) os::CreateOutputFolder(folder);
  return folder;
}

SelectedAccountsWalk::SelectedAccountsWalk(core::AccountList& main)
    : main_(main), index_(main.AdsSpsLs->IndexName()), mark_(main.AdsSpsLs->GetBookmark()) {
  dbf::Table& a = *main.AdsSpsLs;
  a.SetIndexName("tag_pay");
  // The walk passes over the unselected accounts itself: a filter would be worked out again
  // after every pack position posted, which makes a long list slow.
  a.SetFilter("");
  a.SetFiltered(false);
  a.DisableControls();
  a.First();
  if (dbf::Table* stag = ServicePeriods()) stag->SetIndexName("dt_stg1");
}

SelectedAccountsWalk::~SelectedAccountsWalk() {
  try {
    dbf::Table& a = *main_.AdsSpsLs;
    if (a.State() != dbf::TableState::Browse) a.Post();
    a.SetFilter("");
    a.SetFiltered(false);
    a.SetIndexName(index_);
    a.EnableControls();
    if (a.BookmarkValid(mark_)) a.GotoBookmark(mark_);
    if (dbf::Table* stag = ServicePeriods()) stag->SetIndexName("sps_stg");
  } catch (...) {
    // Giving the list back must not hide the fault that ended the run.
  }
}

CancellationScope::~CancellationScope() { NoAddressFlag = 0; }

dbf::Table* ServicePeriods() {
  dbf::Table* t = FrmStg ? FrmStg->AdsStag : nullptr;
  return t && t->Active() ? t : nullptr;
}

dbf::Table* ItemsOfPeriod(dbf::Table& account, dbf::Table& periods) {
  dbf::Table* items = LgotStg ? LgotStg->LgotTable : nullptr;
  if (!items || !items->Active()) return nullptr;
  items->SetFilter(tx::Format("Ident==%15.2f and Ident_stg==%i", account.FieldByName("IDENT").AsFloat(),
                              periods.FieldByName("POZ").AsInteger()));
  items->SetFiltered(true);
  items->First();
  return items;
}

bool CoversMonth(tx::Date start, tx::Date end, int year, int month) {
  return packets::OverlapsPeriod(start, end, tx::FirstDayOfMonth(year, month), tx::LastDayOfMonth(year, month));
}

std::vector<int> CoveringPositions(dbf::Table* periods, int year, int first, int count) {
  std::vector<int> positions;
  for (int m = 1; m <= 12; ++m) MonthHasService[m] = 1;
  for (int m = first; m < first + count && m <= 12; ++m) {
    bool covered = false;
    if (periods) {
      for (periods->First(); !periods->Eof(); periods->Next()) {
        if (!CoversMonth(periods->FieldByName("DATA_N").AsDate(), periods->FieldByName("DATA_E").AsDate(), year, m))
          continue;
        covered = true;
        const int poz = periods->FieldByName("POZ").AsInteger();
        bool known = false;
        for (int p : positions) known = known || p == poz;
        if (!known) positions.push_back(poz);
      }
    }
    if (!covered) MonthHasService[m] = 0;
  }
  return positions;
}

void ClipToPeriod(tx::Date& start, tx::Date& end, tx::Date periodStart, tx::Date periodEnd) {
  if (start < periodStart) start = periodStart;
  if (end.IsEmpty() || end > periodEnd) end = periodEnd;
}

void MissingSumsNotice::Show(dbf::Table& account) {
  const double ident = account.FieldByName("IDENT").AsFloat();
  if (!shown_.insert(ident).second) return;
  vcl::MessageBox(tx::Format("Суммы по ТН %s отсутсвуют!", account.FieldByName("TN").AsString()), "Ошибка", vcl::MB_OK);
}

void WriteEmployerHead(std::ostream& out, const packets::InsurerCard& card) {
  const bool entrepreneur = tx::CharCount(card.Inn) == 12;
  Element(out, "РегистрационныйНомер", card.RegNumber());
  const std::string owner = tx::Trim(tx::Trim(card.Famf) + " " + tx::Trim(card.Imaf) + " " + tx::Trim(card.Otchf));
  Element(out, "НаименованиеКраткое", tx::Upper(entrepreneur ? owner : card.ShortName));
  Line(out, "<НалоговыйНомер>");
  Element(out, "ИНН", card.Inn);
  if (!entrepreneur) Element(out, "КПП", card.Kpp);
  Line(out, "</НалоговыйНомер>");
}

void SetPackTerritory(bool territorial) {
  PacketHeader.TerritoryCode.clear();
  if (territorial && tx::CharCount(tx::Trim(PerOtch->DBLookupComboBox1->Text())) > 1)
    PacketHeader.TerritoryCode = tx::Trim(PerOtch->DBLookupComboBox1->KeyValue());
}

void WritePersonHead(std::ostream& out, core::AccountList& main, const std::string& category) {
  Element(out, "КодКатегории", category);
  packets::WriteReportPeriod(out, 2);
  Element(out, "СтраховойНомер", main.GetCurrentSnils());
  packets::WriteFioBlock(out, *main.AdsSpsLs, 1);
}

void WriteServiceBlocks(std::ostream& out, dbf::Table& account, dbf::Table& periods, const std::vector<int>& positions,
                        tx::Date periodStart, tx::Date periodEnd, std::optional<tx::Date> pension,
                        const std::function<void(dbf::Table&, tx::Date, tx::Date)>& onPeriod,
                        const std::function<void(dbf::Table&)>& onItem) {
  int line = 1;
  for (int poz : positions) {
    for (periods.First(); !periods.Eof(); periods.Next()) {
      if (periods.FieldByName("POZ").AsInteger() != poz) continue;
      tx::Date s = periods.FieldByName("DATA_N").AsDate(), e = periods.FieldByName("DATA_E").AsDate();
      ClipToPeriod(s, e, periodStart, periodEnd);
      if (pension) {
        if (s > *pension) continue;
        if (s < *pension && e > *pension) e = *pension;
      }
      onPeriod(periods, s, e);
      const int own = packets::WriteStazhPeriod(out, periods, 0, line++, s, e);
      const int open = periods.FieldByName("COUNT_LG").AsInteger() + own;
      int number = own;
      if (dbf::Table* items = ItemsOfPeriod(account, periods)) {
        for (items->First(); !items->Eof(); items->Next()) {
          onItem(*items);
          packets::WriteSpecialStazh(out, *items, periods, ++number);
        }
      }
      if (open != 0) Line(out, "</СтажевыйПериод>");
    }
  }
}

void WriteContributionSums(std::ostream& out, const std::string& code, double accruedInsurance, double paidInsurance,
                           double accruedFunded, double paidFunded) {
  Line(out, "<СуммаВзносовНаСтраховую>");
  Line(out, "<Начислено>" + AmountText(accruedInsurance) + "</Начислено>");
  Line(out, "<Уплачено>" + AmountText(paidInsurance) + "</Уплачено>");
  Line(out, "</СуммаВзносовНаСтраховую>");
  const std::string trimmed = tx::Trim(code);
  if (trimmed != "ВЖНР" && trimmed != "ВПНР") {
    Line(out, "<СуммаВзносовНаНакопительную>");
    Line(out, "<Начислено>" + AmountText(accruedFunded) + "</Начислено>");
    Line(out, "<Уплачено>" + AmountText(paidFunded) + "</Уплачено>");
    Line(out, "</СуммаВзносовНаНакопительную>");
  }
}

void ReplaceWithFinalText(core::AccountList& main, const std::optional<fs::path>& saveFolder) {
  main.OutputFile.discard();
  const fs::path bak = os::ResolveName(core::State().YearDir, "bak.txt");
  // Taken away with the run's marks when a later step fails.
  dbf::NoteFileOfCommand(main.OutputFilePath);
  os::CopyFile(bak, main.OutputFilePath);
  if (saveFolder) {
    dbf::NoteFileOfCommand(*saveFolder / main.FileGuid);
    os::CopyFile(bak, *saveFolder / main.FileGuid);
  }
  core::NoteFileMade(main.OutputFilePath);
}

void DiscardEmptyPack(core::AccountList& main) { main.OutputFile.discard(); }

}  // namespace quarterly
