#include "quarterly/Szv6Packets.h"

#include <optional>

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/utils.h"
#include "ledgers/LedgerTables.h"
#include "ledgers/Pens2010.h"
#include "ledgers/Pens2013.h"
#include "packets/HeaderTexts.h"
#include "packets/IndividualInfoRows.h"
#include "packets/PackDescription.h"
#include "packets/PackPosition.h"
#include "packets/PacketFile.h"
#include "packets/PacketState.h"
#include "packets/PersonBlocks.h"
#include "packets/ServiceBlocks.h"
#include "packets/TotalsPass.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "quarterly/PacketText.h"
#include "quarterly/QuarterlyRun.h"
#include "quarterly/QuarterlyState.h"
#include "records/Contribution.h"
#include "reportout/FormSpkPens.h"
#include "reportout/PerOtch.h"
#include "reportout/Printing.h"

namespace quarterly {

namespace fs = std::filesystem;

namespace {

double Amount(dbf::Table& t, const char* stem, int month) {
  return t.FieldByName(ledgers::MonthColumn(stem, month)).AsFloat();
}
std::string Code(dbf::Table& t, const char* stem, int month) {
  return t.FieldByName(ledgers::MonthColumn(stem, month)).AsString();
}

}  // namespace

double ReconcileWithStored(double computed, double stored, bool haveStored) {
  const double rounded = Round2(computed);
  if (haveStored && SameAmount(rounded, stored)) return stored;
  return rounded;
}

Szv6PersonSums ComputeSzv6Sums(dbf::Table& t, dbf::Table* stored, bool reduced, const std::string& code, int first,
                               int count, const ContributionOf& contribution) {
  Szv6PersonSums s;
  double insurance = 0, funded = 0, storedInsurance = 0, storedFunded = 0;
  for (int m = first; m < first + count && m <= 12; ++m) {
    const char *sum, *nls, *nln;
    if (Code(t, "TP", m) == code) {
      sum = "SUM", nls = "NLS", nln = "NLN";
    } else if (reduced && Code(t, "TPN", m) == code) {
      sum = "SUMP", nls = "NLSP", nln = "NLNP";
    } else {
      continue;
    }
    s.paidInsurance += Amount(t, nls, m);
    s.paidFunded += Amount(t, nln, m);
    if (stored) {
      storedInsurance += Amount(*stored, nls, m);
      storedFunded += Amount(*stored, nln, m);
    }
    const double base = Amount(t, sum, m);
    insurance += contribution(base, 1);
    funded += contribution(base, 0);
    if (base != 0 || ::MonthHasService[m] == 1) ++s.monthsWithData;
  }
  s.accruedInsurance = ReconcileWithStored(insurance, storedInsurance, stored != nullptr);
  s.accruedFunded = ReconcileWithStored(funded, storedFunded, stored != nullptr);
  return s;
}

RetireeMonths MonthsOfRetiree(int first, int count, tx::Date pension, int year, int mode) {
  RetireeMonths r{count, count};
  if (pension.Year() == year && pension.Month() >= first && pension.Month() < first + count)
    r.service = r.sums = pension.Month() - first + 1;
  if (mode == 0) r.sums = count;
  if (mode == 1) r.sums = r.service - 1;
  return r;
}

namespace {

// One run of the СЗВ-6 (СПВ-1) packs; the dialogs are behind it.
class Szv6Run {
 public:
  Szv6Run(core::AccountList& main, bool of2013) : main_(main), of2013_(of2013) {}
  void Run();

 private:
  bool HasCategoryMonth(dbf::Table& ledger, const std::string& code) const;
  // Writes the current account's document; false when the next pack of a split could not
  // be opened.
  bool WriteDocument(const std::string& code, int flag, bool haveStored);
  void WriteServicePeriods(const std::string& code, int flag, std::vector<int>& positions);
  void FinishPack(const std::string& code, int flag);
  int KindOf(int flag) const { return flag == 0 ? packets::kSzv61 : packets::kSzv62; }

  core::AccountList& main_;
  bool of2013_;
  bool pens_ = false;
  bool cancelling_ = false;
  Szv6Ledger ledger_;
  tx::Date start_, end_, pension_;
  std::optional<fs::path> save_;
  MissingSumsNotice notice_;
  packets::InsurerCard card_;
};

bool Szv6Run::HasCategoryMonth(dbf::Table& t, const std::string& code) const {
  for (int m = main_.PeriodFirstMonth; m < main_.PeriodFirstMonth + main_.PeriodMonthCount && m <= 12; ++m)
    if (Code(t, "TP", m) == code || (ledger_.reducedTariff && Code(t, "TPN", m) == code)) return true;
  return false;
}

void Szv6Run::Run() {
  pens_ = tx::Trim(PerOtch->ComboBox1->Text()) == "ПЕНС";
  cancelling_ = tx::Trim(PerOtch->ComboBox2->Text()) == "ОТМН";
  if (of2013_) {
    ledger_ = {Pens2013 ? Pens2013->Pn2010 : nullptr, Pens2013 ? Pens2013->Dop_pn : nullptr, false};
  } else {
    ledger_ = {Pens2010 ? Pens2010->Pn2010 : nullptr, Pens2010 ? Pens2010->Dop_pn : nullptr, true};
  }
  const int position = PerOtch->ListBox1->ItemIndex();
  save_ = MakeSaveFolder(main_.SetReportPeriod(position));
  main_.SetReportPeriod(position);
  const std::vector<std::string> codes = ReadCategoryList(main_);
  card_ = packets::ReadInsurerCard();
  PerOtch->XMLGroup->SetItemIndex(1);
  CancellationScope cancellation;
  vcl::Splash splash(kSplashText);
  SelectedAccountsWalk walk(main_);
  dbf::Table& a = *main_.AdsSpsLs;

  for (const std::string& code : codes) {
    for (int flag : {0, 2}) {
      ::PackTotals.Clear();
      DocumentCounter = 0;
      // A СЗВ-6-2 pack carries the territorial conditions chosen in the dialog, if any.
      SetPackTerritory(flag == 2);
      if (OpenPacketFile(main_, KindOf(flag), 0) == -1) return;
      // Each pack's walk counts the selected accounts anew.
      core::SelectedWalkCount count(main_);
      a.First();
      while (!a.Eof()) {
        if (!a.FieldByName("PRIZ").AsBoolean()) {
          a.Next();
          continue;
        }
        count.Step();
        main_.GetPeriodBounds(start_, end_, main_.PeriodFirstMonth, main_.PeriodMonthCount);
        ::FirstReportMonth = main_.PeriodFirstMonth;
        ::ReportMonthCount = main_.PeriodMonthCount;
        dbf::Table* stag = ServicePeriods();
        const int single = stag ? packets::IsSinglePlainStazhPeriod(*stag, start_, end_, main_.DismissedInSzv62 != 0)
                                : (main_.DismissedInSzv62 ? 2 : 0);
        if (single != flag) {
          a.Next();
          continue;
        }
        const double ident = a.FieldByName("IDENT").AsFloat();
        if (!ledger_.sums || !ledgers::LocateLedgerRow(*ledger_.sums, ident)) {
          notice_.Show(a);
          a.Next();
          continue;
        }
        if (!HasCategoryMonth(*ledger_.sums, code)) {
          a.Next();
          continue;
        }
        const bool haveStored = ledger_.stored && ledgers::LocateLedgerRow(*ledger_.stored, ident);
        if (!WriteDocument(code, flag, haveStored)) return;
      }
      if (DocumentCounter == 0)
        DiscardEmptyPack(main_);
      else
        FinishPack(code, flag);
    }
  }
}

bool Szv6Run::WriteDocument(const std::string& code, int flag, bool haveStored) {
  const int year = core::State().ReportYear;
  dbf::Table& a = *main_.AdsSpsLs;
  const int first = main_.PeriodFirstMonth, count = main_.PeriodMonthCount;
  pension_ = PensionDate(a);
  // A retiree's months end with the month of the pension when it falls in the period.
  const RetireeMonths months =
      pens_ ? MonthsOfRetiree(first, count, pension_, year, PensionSumsMode) : RetireeMonths{count, count};
  dbf::Table* stag = ServicePeriods();
  std::vector<int> positions = CoveringPositions(stag, year, first, months.service);

  if (DocumentCounter == 200 && PerOtch->CountCheck->Checked()) {
    FinishPack(code, flag);
    ::PackTotals.Clear();
    DocumentCounter = 0;
    if (OpenPacketFile(main_, KindOf(flag), 0) == -1) return false;
  }

  std::ostream& out = main_.OutputFile;
  ++DocumentCounter;
  const char* element = "СВЕДЕНИЯ_О_СТРАХОВЫХ_ВЗНОСАХ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ";
  Line(out, std::string("<") + element + ">");
  Line(out, tx::Format("<НомерВпачке>%i</НомерВпачке>", DocumentCounter + 1));
  Element(out, "ВидФормы", main_.DocumentName);
  Element(out, "ТипСведений", PacketHeader.InfoTypeText);
  WriteEmployerHead(out, card_);
  WritePersonHead(out, main_, code);
  if (!cancelling_ && !pens_ && !of2013_) {
    Line(out, "<АдресЗЛ>");
    packets::WriteRussianAddress(out, packets::AddressOf(a.FieldByName("ADR_REG").AsString(),
                                                         a.FieldByName("IND_REG").AsInteger()));
    Line(out, "</АдресЗЛ>");
  }

  auto contribution = [&](double base, int part) {
    int group = 0;
    return CalcContributionByCategory(&main_, base, part, group, code);
  };
  Szv6PersonSums sums =
      ComputeSzv6Sums(*ledger_.sums, haveStored ? ledger_.stored : nullptr, ledger_.reducedTariff, code, first, months.sums,
                      contribution);
  ::DocumentSumR = sums.accruedInsurance;
  ::DocumentSumZ = sums.accruedFunded;
  ::DocumentPaidR = sums.paidInsurance;
  ::DocumentPaidZ = sums.paidFunded;
  // A cancelling document states no sums and adds none to the pack's totals: its register
  // row and the inventory show nothing accrued or paid, for either part.
  auto& t = ::PackTotals;
  if (!cancelling_) {
    t.Str += sums.accruedInsurance;
    t.UpStr += sums.paidInsurance;
    t.Nkp += sums.accruedFunded;
    t.UpNkp += sums.paidFunded;
    WriteContributionSums(out, code, sums.accruedInsurance, sums.paidInsurance, sums.accruedFunded, sums.paidFunded);
  } else {
    sums.monthsWithData = 0;
    positions.clear();
    ::NoAddressFlag = 1;
  }
  packets::WriteFillDate(out, PerOtch->DateEdit1->Date());
  if (pens_ || of2013_) Element(out, "ДатаСоставленияНа", DmyText(pension_));

  // СЗВ-6-2: the one period, closed at once.
  tx::Date s, e;
  if (flag == 2 && !cancelling_) {
    if (stag) {
      packets::SeekFirstStazhInPeriod(*stag, start_, end_);
      if (!stag->Eof()) {
        s = stag->FieldByName("DATA_N").AsDate();
        e = stag->FieldByName("DATA_E").AsDate();
        ClipToPeriod(s, e, start_, end_);
        if (pens_ && s < pension_ && e > pension_) e = pension_;
      }
    }
    if (positions.empty() || !stag || stag->Eof()) {
      s = e = tx::Date();
    } else if (!(e < start_) && !(s > end_)) {
      packets::WriteStazhPeriod(out, *stag, 1, 1, s, e);
    }
    positions.clear();
    sums.monthsWithData = 0;
  }
  if (sums.monthsWithData == 0)
    packets::FillSzv6PrintRow(main_, flag, code, s, e);
  else if (positions.empty())
    packets::FillSzv6PrintRow(main_, flag, code, start_, end_);
  else
    WriteServicePeriods(code, flag, positions);
  Line(out, std::string("</") + element + ">");
  packets::AssignPackPosition(main_, 1);
  return true;
}

void Szv6Run::WriteServicePeriods(const std::string& code, int flag, std::vector<int>& positions) {
  dbf::Table* stag = ServicePeriods();
  if (!stag) return;
  dbf::Table& row = *main_.IndsTable;
  WriteServiceBlocks(
      main_.OutputFile, *main_.AdsSpsLs, *stag, positions, start_, end_,
      pens_ ? std::optional<tx::Date>(pension_) : std::nullopt,
      [&](dbf::Table& period, tx::Date s, tx::Date e) {
        packets::FillSzv6PrintRow(main_, flag, code, s, e);
        packets::FillServiceColumns(row, period, false, s, e);
      },
      [&](dbf::Table& item) {
        packets::FillSzv6PrintRow(main_, flag, code, start_, end_);
        packets::FillServiceColumns(row, item, true, tx::Date(), tx::Date());
      });
  positions.clear();
}

void Szv6Run::FinishPack(const std::string& code, int flag) {
  auto& t = ::PackTotals;
  PatchPackTotals2010(main_, code, t.Str, t.Nkp, t.UpStr, t.UpNkp, 4);
  ReplaceWithFinalText(main_, save_);
  // The pack's category and totals as the templates read them.
  PacketHeader.CategoryCode = code;
  Contribution28Total = t.Str;
  FundedPartTotal = t.Nkp;
  dbf::Table& rows = *main_.IndsTable;
  if (pens_ || of2013_) {
    PreviewReport("\\spv1.frf", rows, 0, 0);
  } else {
    PreviewReport(flag == 0 ? "\\inds61.frf" : "\\inds62.frf", rows, 0, 1);
    PreviewReport("\\sps2010.frf", rows, 1, 0);
  }
  packets::FillPackDescription(main_, packets::kDescrQuarterly);
  ++main_.PackNumber;
}

}  // namespace

void BuildSzv6Packets(core::AccountList& main) {
  CorrectionReportPeriod = {};
  DocumentCounter = 0;
  main.PayFilterGroup = 3;
  ::NoAddressFlag = 0;
  if (!PerOtch || PerOtch->ShowInMode(0) != vcl::mrOk) return;
  if (!AskCorrectionPeriod(main)) return;
  PensionSumsMode = -1;
  if (tx::Trim(PerOtch->ComboBox1->Text()) == "ПЕНС") {
    if (!FormSpkPens || FormSpkPens->ShowModal() != vcl::mrOk) return;
    PensionSumsMode = FormSpkPens->RadioGroup1->ItemIndex();
  }
  SetHeaderTexts(true);
  main.PackNumber = static_cast<int>(PerOtch->CSpinEdit1->Value());
  Szv6Run(main, false).Run();
}

void BuildSpv1Packets2013(core::AccountList& main) {
  DocumentCounter = 0;
  main.PayFilterGroup = 3;
  ::NoAddressFlag = 0;
  PensionSumsMode = FormSpkPens ? FormSpkPens->RadioGroup1->ItemIndex() : 0;
  SetHeaderTexts(false);
  main.PackNumber = static_cast<int>(PerOtch->CSpinEdit1->Value());
  Szv6Run(main, true).Run();
}

}  // namespace quarterly
