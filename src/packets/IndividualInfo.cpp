#include "packets/IndividualInfo.h"

#include <algorithm>
#include <optional>

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "core/utils.h"
#include "packets/HeaderTexts.h"
#include "packets/PackDescription.h"
#include "packets/PacketFile.h"
#include "packets/PacketState.h"
#include "packets/TotalsPass.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/Contribution.h"
#include "records/FrmStg.h"
#include "records/Otdel.h"
#include "reportout/FormFnd.h"
#include "reportout/PerOtch.h"
#include "reportout/Printing.h"

namespace packets {

bool PeriodCoversMonth(tx::Date start, tx::Date end, int year, int month) {
  return (start.IsEmpty() || start <= tx::LastDayOfMonth(year, month)) &&
         (end.IsEmpty() || end >= tx::FirstDayOfMonth(year, month));
}

namespace {

std::string Text(dbf::Table& t, const char* f) { return tx::Trim(t.FieldByName(f).AsString()); }

std::string CategoryName(core::AccountList& main, const std::string& category) {
  dbf::Table& types = *main.ImpTable;
  if (!types.Active() || !types.Locate("TYPE", {dbf::Value(category)})) return "";
  return Text(types, "NAME");
}

// The employee rate of a category before 2001 (PROC2 of PAY.DBF); 0 for a category the table
// does not hold, never the rate of the account before.
double EmployeeRate(const std::string& category) {
  dbf::Table* pay = Otdel ? Otdel->AdsPlat : nullptr;
  if (!pay || !pay->Active() || !pay->Locate("KOD", {dbf::Value(category)})) return 0;
  return pay->FieldByName("PROC2").AsFloat();
}

}  // namespace

void ComputePersonValues(core::AccountList& main, IndividualInfoRun& run, PersonValues& v) {
  dbf::Table& a = *main.AdsSpsLs;
  v = PersonValues{};
  v.category = Text(a, "KAT_PAY");
  v.categoryName = CategoryName(main, v.category);
  for (int m = 1; m <= 12; ++m) MonthHasService[m] = 1;
  tx::Date start, end;
  main.GetPeriodBounds(start, end, FirstReportMonth, ReportMonthCount);
  const int last = std::min(12, FirstReportMonth + ReportMonthCount - 1);

  // Months of the period covered by a service period; the covering periods in the order found.
  dbf::Table* stag = FrmStg ? FrmStg->AdsStag : nullptr;
  for (int m = FirstReportMonth; m <= last; ++m) {
    bool covered = false;
    if (stag && stag->Active()) {
      for (stag->First(); !stag->Eof(); stag->Next()) {
        if (!PeriodCoversMonth(stag->FieldByName("DATA_N").AsDate(), stag->FieldByName("DATA_E").AsDate(), run.year,
                               m))
          continue;
        covered = true;
        const int poz = stag->FieldByName("POZ").AsInteger();
        if (std::find(v.covering.begin(), v.covering.end(), poz) == v.covering.end()) v.covering.push_back(poz);
      }
    }
    if (!covered) MonthHasService[m] = 0;
  }
  v.periodCount = static_cast<int>(v.covering.size());

  ++DocumentCounter;
  if (!run.xml) v.form = run.mode == 1 ? Text(a, "TYPE_FORM") : run.correctionKind;
  if (run.year < 2001) run.employeeRate = EmployeeRate(v.category);

  double sum1 = 0, sum0 = 0, before1 = 0, before0 = 0;
  int group = 0;
  auto due = [&](double base, int part) { return CalcContributionByCategory(&main, base, part, group, v.category); };
  if (v.form != "ОТМН") {
    for (int m = 1; m <= last; ++m) {
      const double s = a.FieldByName("SUMMA" + std::to_string(m)).AsFloat();
      const double b = a.FieldByName("SUM_B" + std::to_string(m)).AsFloat();
      if (m < FirstReportMonth) {
        // From 2001 the base runs from 1 January; before, from the period's start.
        if (run.year > 2000) {
          v.base += s - b;
          before1 = due(v.base, 1);
          before0 = due(v.base, 0);
        }
        continue;
      }
      v.base += s - b;
      const double step1 = due(v.base, 1) - (sum1 + before1);
      const double step0 = due(v.base, 0) - (sum0 + before0);
      sum1 += step1;
      sum0 += step0;
      v.earnings += s;
      v.sickPay += b;
      if (s != 0 || b != 0 || MonthHasService[m] == 1) ++v.monthLines;
    }
  }
  const bool cancelling = run.correctionKind == "ОТМН";
  DocumentSumR = Round2(sum1 + before1);
  DocumentSumZ = Round2(sum0 + before0);
  // A cancelling pack carries no sums in its documents; its totals stay 0 as well.
  if (!cancelling) {
    ComputedInsuranceTotal += DocumentSumR;
    PackTotals.Nkp += DocumentSumZ;
  }
  // Self-employed payers: what they paid themselves.
  if (v.category == "НРЕД" || v.category == "ИПЕД") DocumentSumR = a.FieldByName("SUM1").AsFloat();
  if (!cancelling) {
    PackTotals.Sum += v.earnings;
    PackTotals.Sum2 += v.sickPay;
    PackTotals.Str += DocumentSumR;
  }
  if (run.mode == 1)
    DocumentSumZ = run.year < 2001 ? (v.earnings - v.sickPay) * run.employeeRate * 0.01 : v.base;
  if (run.mode != 1 && v.form == "ОТМН") DocumentSumR = DocumentSumZ = 0;
}

namespace {

constexpr const char* kSplashText = "Подождите!Идет обработка Лицевых счетов!";

int KindOfMode(int mode) { return mode == 1 ? kOldIndividualInfo : mode == 0 ? kSzv41 : kSzv42; }
int DescriptionOfMode(int mode) { return mode == 1 ? kDescrOldInfo : mode == 0 ? kDescrSzv41 : kDescrSzv42; }

// Completes, prints and describes the pack in hand, then puts the completed copy in place.
void ClosePack(core::AccountList& main, const IndividualInfoRun& run, const std::string& packCategory) {
  PacketHeader.CategoryCode = run.mode == 1 ? "" : packCategory;
  if (run.mode == 1)
    PatchPackTotals(main, "", "", "", "", PackTotals.Sum, PackTotals.Sum2, 0, 0, kPassSzv1);
  else
    PatchPackTotals(main, packCategory, PacketHeader.TerritoryCode, PacketHeader.FormKind,
                    PacketHeader.CorrectionKind, PackTotals.Sum, PackTotals.Sum2, PackTotals.Str, PackTotals.Nkp,
                    run.mode);
  main.OutputFile.discard();  // bak.txt is the pack now
  // The pack's totals as the templates read them.
  EarningsTotal = PackTotals.Sum;
  BenefitsTotal = PackTotals.Sum2;
  Contribution28Total = ComputedInsuranceTotal;
  FundedPartTotal = PackTotals.Nkp;
  std::string first, second;
  if (run.mode == 1) {
    first = run.year <= 2000 ? "\\inds.frf" : "\\inds3.frf";
    if (run.year > 2000) second = "\\sps_nm1.frf";
  } else {
    first = run.mode == 0 ? "\\inds41.frf" : "\\inds42.frf";
    second = "\\sps_nm2.frf";
  }
  PreviewReport(first, *main.IndsTable, 0, 0);
  if (!second.empty()) PreviewReport(second, *main.IndsTable, 1, 0);
  FillPackDescription(main, DescriptionOfMode(run.mode));
  os::CopyFile(BakFilePath(), main.OutputFilePath);
  PackTotals.Clear();
  ComputedInsuranceTotal = 0;
}

void OpenTypePay(core::AccountList& main) {
  dbf::Table& t = *main.ImpTable;
  const auto& spr = core::State().SprDir;
  core::PointAt(t, spr, "type_pay.dbf");
  t.SetFiltered(false);
  t.SetFilter("");
  t.SetIndexName("");
  if (os::FileExists(os::ResolveName(spr, "type_pay.dbf"))) t.Open();
}

// Puts the account list, the service table and the spare table back as the run found them.
class RunRestore {
 public:
  explicit RunRestore(core::AccountList& main)
      : main_(main), index_(main.AdsSpsLs->IndexName()), mark_(main.AdsSpsLs->GetBookmark()) {}
  ~RunRestore() {
    try {
      dbf::Table& a = *main_.AdsSpsLs;
      a.SetFiltered(false);
      a.SetFilter("");
      a.SetIndexName(index_);
      if (a.BookmarkValid(mark_)) a.GotoBookmark(mark_);
      main_.ImpTable->Close();
      if (FrmStg && FrmStg->AdsStag->Active()) FrmStg->AdsStag->SetIndexName("sps_stg");
    } catch (...) {
      // Restoring must not hide the fault that ended the run.
    }
  }

 private:
  core::AccountList& main_;
  std::string index_;
  dbf::Bookmark mark_;
};

}  // namespace

}  // namespace packets

void WriteIndividualInfoPackets(core::AccountList& main, int mode) {
  using namespace packets;
  auto& st = core::State();
  IndividualInfoMode = mode;
  DocumentCounter = 0;
  PackTotals.Clear();
  ComputedInsuranceTotal = 0;
  main.PayFilterGroup = 3;
  NoAddressFlag = 0;
  auto question = vcl::MakeForm<TFormFnd>();
  if (!PerOtch || PerOtch->ShowInMode(0) != vcl::mrOk) return;

  IndividualInfoRun run;
  run.mode = mode;
  run.xml = PerOtch->XMLGroup->ItemIndex() == 1;
  run.year = st.ReportYear;
  run.fillDate = PerOtch->DateEdit1->Date();
  const std::string info = tx::Trim(PerOtch->ComboBox1->Text());
  run.correctionKind = tx::Trim(PerOtch->ComboBox2->Text());
  const bool correcting = run.correctionKind == "КОРР" || run.correctionKind == "ОТМН";
  PacketHeader.FormKind = info == "ИСХД" && correcting ? "" : info;
  SetInfoTypeText(PacketHeader.InfoTypeText, PerOtch->ComboBox1->ItemIndex(), run.year);
  PacketHeader.CorrectionKind = run.correctionKind;
  PacketHeader.CorrectionKindText.clear();
  SetCorrectionKindText(PacketHeader.CorrectionKindText, PerOtch->ComboBox2->ItemIndex());
  PacketHeader.TerritoryCode.clear();
  if (mode == 2 && tx::CharCount(PerOtch->DBLookupComboBox1->Text()) > 1)
    PacketHeader.TerritoryCode = tx::Trim(PerOtch->DBLookupComboBox1->KeyValue());
  PacketHeader.CategoryCode.clear();
  main.PackNumber = static_cast<int>(PerOtch->CSpinEdit1->Value());
  main.SetReportPeriod(PerOtch->ListBox1->ItemIndex());
  int first = 0, count = 0;
  main.GetPeriodBounds(run.periodStart, run.periodEnd, first, count);

  RunRestore restore(main);
  // Bound controls of the accounts and of the tables following them show the run's end
  // only, not every person.
  std::vector<dbf::Table*> shown = main.TablesFollowingAccount();
  shown.insert(shown.begin(), main.AdsSpsLs);
  dbf::ControlsHeld held(shown);
  const int kind = KindOfMode(mode);
  if (OpenPacketFile(main, kind, 0) == -1) return;
  std::optional<vcl::Splash> splash;
  splash.emplace(kSplashText);

  dbf::Table& acc = *main.AdsSpsLs;
  const bool limit = !run.xml || PerOtch->CountCheck->Checked();
  std::string packCategory;
  // The two walks part the selected accounts between them: one count over both.
  core::SelectedWalkCount walked(acc);
  for (int walk = 0; walk < 2; ++walk) {
    acc.SetFilter(walk == 0 ? "prz=true and Priz=true" : "prz=false and Priz=true");
    acc.SetFiltered(true);
    acc.SetIndexName("tag_pay");
    acc.First();
    if (walk == 0 && !acc.Eof()) packCategory = Text(acc, "KAT_PAY");
    OpenTypePay(main);
    if (FrmStg && FrmStg->AdsStag->Active()) FrmStg->AdsStag->SetIndexName("dt_stg1");
    bool firstOfWalk = true;
    while (!acc.Eof()) {
      if (!acc.FieldByName("PRIZ").AsBoolean()) {
        acc.Next();
        continue;
      }
      walked.Step();
      const std::string category = Text(acc, "KAT_PAY");
      const bool newWalk = walk == 1 && firstOfWalk;
      firstOfWalk = false;
      if (newWalk && DocumentCounter == 0) packCategory = category;
      const bool boundary = (DocumentCounter == 200 && limit) ||
                            (category != packCategory && DocumentCounter > 0 && run.year >= 2001) ||
                            (newWalk && DocumentCounter > 0);
      if (boundary) {
        const dbf::Bookmark inHand = acc.GetBookmark();
        ClosePack(main, run, packCategory);
        splash.reset();
        DocumentCounter = 0;
        question->FindDialogMode = 2;
        if (question->ShowModal() != vcl::mrOk) return;
        splash.emplace(kSplashText);
        ++main.PackNumber;
        if (OpenPacketFile(main, kind, 0) == -1) return;
        acc.SetIndexName("tag_pay");
        if (acc.BookmarkValid(inHand)) acc.GotoBookmark(inHand);
        packCategory = category;
      }
      NoAddressFlag = 0;
      PersonValues v;
      ComputePersonValues(main, run, v);
      WriteIndividualInfoDocument(main, run, v);
    }
  }
  ClosePack(main, run, packCategory);
}
