#include "packets/OldServicePackets.h"

#include <cmath>

#include "core/account_list.h"
#include "core/program_state.h"
#include "packets/PackDescription.h"
#include "packets/PacketFile.h"
#include "packets/PacketLines.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FrmStg.h"
#include "records/ItogStag.h"
#include "records/LgotStg.h"
#include "records/OrgForm.h"
#include "reportout/CommandSupport.h"
#include "reportout/PerOtch.h"
#include "reportout/Printing.h"

namespace packets {

namespace {

std::string Text(dbf::Table& t, const char* field) { return tx::Trim(t.FieldByName(field).AsString()); }
std::string Q(dbf::Table& t, const char* field) { return Quoted(Text(t, field)); }
std::string QUpper(dbf::Table& t, const char* field) { return Quoted(tx::Upper(Text(t, field))); }
int Whole(dbf::Table& t, const char* field) { return t.FieldByName(field).AsInteger(); }
std::string Rk(dbf::Table& t) { return tx::Format("%3.2f", t.FieldByName("RK").AsFloat()); }
std::string Share(dbf::Table& t) { return tx::Trim(tx::Format("%7.2f", t.FieldByName("VSL3").AsFloat())); }
std::string Date(dbf::Table& t, const char* field) { return t.FieldByName(field).AsDate().ToDmy('/'); }

// "%<width>i" of a figure, empty for 0.
std::string Figure(int value, int width) { return value == 0 ? "" : tx::Format("%*i", width, value); }

// The service columns of a print row just appended by AppendEmployerRow.
void FillServiceRow(dbf::Table& row, dbf::Table& src, const char* workField, const char* basisField) {
  row.FieldByName("RK").SetAsFloat(src.FieldByName("RK").AsFloat());
  row.FieldByName("POZ").SetAsInteger(Whole(src, "POZ"));
  row.FieldByName("TER_US").SetAsString(Text(src, "TERR_USL"));
  row.FieldByName("WORK").SetAsString(Text(src, workField));
  row.FieldByName("OSN_ST").SetAsString(Text(src, basisField));
  const int stag0 = Whole(src, "STAG0");
  row.FieldByName("S_PAR0").SetAsString(stag0 != 0 ? std::to_string(stag0) : "");
  row.FieldByName("S_PAR1").SetAsString(Figure(Whole(src, "STAG1"), 5));
  row.FieldByName("S_PAR2").SetAsString(Figure(Whole(src, "STAG2"), 2));
  row.FieldByName("S_PAR3").SetAsString(Text(src, "STAG3"));
  row.FieldByName("OSN_VS").SetAsString(Text(src, "OSN_VSL"));
  row.FieldByName("V_PAR1").SetAsString(Figure(Whole(src, "VSL1"), 5));
  row.FieldByName("V_PAR2").SetAsString(Figure(Whole(src, "VSL2"), 4));
  const double share = src.FieldByName("VSL3").AsFloat();
  row.FieldByName("V_PAR3").SetAsString(share == 0 ? "" : tx::Format("%7.2f", share));
  row.FieldByName("POZ_SPS").SetAsString(Text(src, "POZ_SPS"));
  row.FieldByName("DOLGN").SetAsString(Text(src, "DOLGN"));
}

// The fields a period ("ПСТЖ" from field 5) and an item ("ПЛГТ" from field 3) share.
std::string Conditions(dbf::Table& t, const char* workField, const char* basisField) {
  return tx::Format("%s,%s,%s,%i,%i,%i,%s,%s,%i,%i,%s,%s,%s,%s", Q(t, workField), Q(t, "POZ_SPS"), Q(t, basisField),
                    Whole(t, "STAG0"), Whole(t, "STAG1"), Whole(t, "STAG2"), Q(t, "STAG3"), Q(t, "OSN_VSL"),
                    Whole(t, "VSL1"), Whole(t, "VSL2"), Share(t), Q(t, "TERR_USL"), Rk(t), QUpper(t, "DOLGN"));
}

// Leaves the old service mode however the command ends.
struct OldServiceScope {
  explicit OldServiceScope(int order) { OrgForm->EnterOldServiceMode(order); }
  ~OldServiceScope() {
    try {
      OrgForm->LeaveOldServiceMode();
    } catch (...) {
      // The error that ended the command is the one to show.
    }
  }
};

}  // namespace

int SzvkPageCount(int lines) {
  double h = lines * 17.4;
  int pages = 1;
  if (h > 146) {
    pages = 2;
    h -= 225;
    if (h > 185) {
      h -= 185;
      pages += static_cast<int>(std::ceil(h / 263));
    }
  }
  return pages;
}

int WriteSzvkDocument(core::AccountList& main, const std::string& formKind) {
  dbf::Table& a = *main.AdsSpsLs;
  dbf::Table& employers = *OrgForm->PodrTable;
  dbf::Table& periods = *FrmStg->AdsStag;
  dbf::Table& items = *LgotStg->LgotTable;
  dbf::Table& print = *main.IndsTable;
  std::ostream& out = main.OutputFile;
  OrgForm->FilterOldServiceTables();
  ++DocumentCounter;
  int lines = 0;
  const tx::Date fill = PerOtch ? PerOtch->DateEdit1->Date() : tx::Date::Today();
  WriteDosLine(out, tx::Format("\"КОНВ\",%i,%s,%s,%s,%s,%s,\"СТАНДАРТ\",%s,0,0,0,%s,%s,%i,%i,%i,%s,%i,%i,%i,%i",
                               DocumentCounter, Quoted(formKind), Quoted(main.GetCurrentSnils()), QUpper(a, "FAM"),
                               QUpper(a, "IMA"), QUpper(a, "OTCH"), Quoted(Date(a, "DAT_BORN")),
                               QUpper(a, "TERR_USL"), Rk(a), Whole(a, "YEAR"), Whole(a, "MONTH"), Whole(a, "DAY"),
                               Quoted(fill.ToDmy('/')), Whole(a, "CN_PR"), Whole(a, "CN_TER"), Whole(a, "CN_WK"),
                               Whole(a, "CN_VS")));
  for (employers.First(); !employers.Eof(); employers.Next()) {
    FilterServiceToAccount(0);
    periods.SetFilterCountsRows(true);
    // The periods and items as they are, not as the stored counters say: a counter left
    // behind by an edit would otherwise drop periods or repeat the last one.
    const int periodCount = static_cast<int>(periods.RecordCount());
    lines += 2;
    WriteDosLine(out, tx::Format("\"ДЕЯТ\",%i,%s,%s,%i", Whole(employers, "POZ"), QUpper(employers, "NAME"),
                                 Q(employers, "VD_WORK"), periodCount));
    int i = 0;
    for (periods.First(); !periods.Eof(); periods.Next()) {
      FrmStg->FilterPreferentialItems();
      items.SetFilterCountsRows(true);
      const int itemCount = static_cast<int>(items.RecordCount());
      ++lines;
      WriteDosLine(out, tx::Format("\"ПСТЖ\",%i,%s,%s,%s,%i", ++i, Quoted(Date(periods, "DATA_N")),
                                   Quoted(Date(periods, "DATA_E")), Conditions(periods, "OS_USL", "OSN_STAG"),
                                   itemCount));
      OrgForm->AppendEmployerRow();
      FillServiceRow(print, periods, "OS_USL", "OSN_STAG");
      print.FieldByName("DATE_N").SetAsString(Date(periods, "DATA_N"));
      print.FieldByName("DATE_E").SetAsString(Date(periods, "DATA_E"));
      print.Post();
      for (items.First(); !items.Eof(); items.Next()) {
        OrgForm->AppendEmployerRow();
        FillServiceRow(print, items, "USL_WORK", "OSN_STG");
        print.FieldByName("IDENT").SetAsFloat(periods.FieldByName("IDENT").AsFloat());
        print.Post();
        ++lines;
        WriteDosLine(out, tx::Format("\"ПЛГТ\",%i,%s", Whole(items, "POZ"), Conditions(items, "USL_WORK", "OSN_STG")));
      }
    }
  }
  if (ItogStag) {
    const std::pair<dbf::Table*, const char*> totals[] = {
        {ItogStag->TerrItog, "ТЕРР"}, {ItogStag->OsItog, "ОСОБ"}, {ItogStag->VslItTable, "ВЫСЛ"}};
    for (auto [t, tag] : totals) {
      if (!t->Active()) continue;
      for (t->First(); !t->Eof(); t->Next()) {
        if (Whole(*t, "POZ") == 0) continue;
        WriteDosLine(out, tx::Format("\"%s\",%i,%s,%i,%i,%i", tag, Whole(*t, "POZ"), Q(*t, "KOD"), Whole(*t, "YEAR"),
                                     Whole(*t, "MONTH"), Whole(*t, "DAY")));
      }
    }
  }
  a.Edit();
  a.FieldByName("PR_SUM1").SetAsInteger(SzvkPageCount(lines));
  a.Post();
  return 1;
}

}  // namespace packets

namespace packets {

// "Стаж за прошлые периоды (СЗВ-К)": the employers form on the current account's OLD tables.
void EditOldServiceOfAccount(core::AccountList&) {
  if (!OrgForm || !FrmStg) return;
  packets::OldServiceScope mode(0);
  OrgForm->ShowModal();
}

// "Расчет старого стажа".
void CalculateOldService(core::AccountList& main) {
  if (!OrgForm || !FrmStg) return;
  OrgForm->IncludeStudy =
      vcl::MessageBox("Включать учебу в общий стаж?", "Подтверждение", vcl::MB_OKCANCEL) == vcl::IDOK ? 1 : 0;
  {
    packets::OldServiceScope mode(0);
    main.ForEachSelectedAccount(nullptr, [] { return OrgForm->ComputeOldServiceTotals(); }, 0, 0);
    OrgForm->IncludeStudy = 1;
    // Packed while the totals tables are still open.
    OrgForm->PackOldServiceTotals();
  }
  OrgForm->IncludeStudy = 1;
}

// "Сведения о трудовом стаже (СЗВ-К)".
void BuildSzvKPackets(core::AccountList& main) {
  using namespace packets;
  if (core::State().ReportYear < 2003 || !PerOtch || !OrgForm || !FrmStg || !LgotStg) return;
  if (RefusedWithoutSelection(main)) return;
  if (PerOtch->ShowInMode(0) != vcl::mrOk) return;
  const std::string correction = tx::Trim(PerOtch->ComboBox2->Text());
  PacketHeader.CorrectionKind = correction;
  PacketHeader.FormKind = tx::CharCount(correction) < 2 ? tx::Trim(PerOtch->ComboBox1->Text()) : "";
  main.PackNumber = static_cast<int>(PerOtch->CSpinEdit1->Value());
  if (OpenPacketFile(main, kOldService, main.SelectedCount) == -1) return;
  const std::string formKind = tx::CharCount(correction) < 2 ? PacketHeader.FormKind : correction;

  dbf::Table& a = *main.AdsSpsLs;
  const std::string index = a.IndexName();
  struct Restore {
    core::AccountList& main;
    std::string index;
    ~Restore() {
      OrgForm->PrintTableFollowsAccount = 0;
      main.IndsTable->SetFiltered(false);
      main.IndsTable->SetFilter("");
      main.AdsSpsLs->SetFiltered(false);
      main.AdsSpsLs->SetFilter("");
      main.AdsSpsLs->SetIndexName(index);
    }
  } restore{main, index};
  OrgForm->PrintTableFollowsAccount = 1;
  packets::OldServiceScope mode(1);
  a.First();
  DocumentCounter = 0;
  main.ForEachSelectedAccount(nullptr, [&main, &formKind] { return WriteSzvkDocument(main, formKind); }, 0, 0);
  if (DocumentCounter == 0) {
    DropEmptyPack(main);
    return;
  }
  main.OutputFile.flush();

  a.SetFilter("Priz==true");
  a.SetFiltered(true);
  a.SetIndexName("tag_insert");
  a.First();
  PreviewReport("\\old_stg.frf", a, 1, 0);
  reportout::CommitOutputFile(main.OutputFile);
  PreviewReport("\\sps_nm3.frf", a, 1, 0);
  main.IndsTable->SetFiltered(false);
  main.IndsTable->SetFilter("");
  FillPackDescription(main, kDescrOldService);
}

}  // namespace packets
