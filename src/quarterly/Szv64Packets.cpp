#include "quarterly/Szv64Packets.h"

#include <optional>

#include "core/account_list.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "core/utils.h"
#include "ledgers/LedgerTables.h"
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
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "quarterly/PacketText.h"
#include "quarterly/QuarterlyRun.h"
#include "quarterly/QuarterlyState.h"
#include "quarterly/Szv6Packets.h"
#include "records/Contribution.h"
#include "records/Otdel.h"
#include "reportout/FormSpkPens.h"
#include "reportout/PerOtch.h"
#include "reportout/Printing.h"

namespace quarterly {

namespace fs = std::filesystem;

namespace {

double Amount(dbf::Table& t, const char* stem, int month) {
  return t.FieldByName(ledgers::MonthColumn(stem, month)).AsFloat();
}
bool IsCategoryMonth(dbf::Table& t, const std::string& code, int month) {
  return t.FieldByName(ledgers::MonthColumn("TP", month)).AsString() == code;
}
bool AnyNonZero(dbf::Table& t, std::initializer_list<const char*> stems, int month) {
  for (const char* s : stems)
    if (Amount(t, s, month) != 0) return true;
  return false;
}

// Ledger columns of the payments of a contract type: in total, within the limit (the base),
// above it.
struct PayoutColumns {
  const char *total, *within, *over, *paidInsurance, *paidFunded;
};
PayoutColumns ColumnsOf(int contract) {
  if (contract == kCivilContract) return {"NSD", "SUMP", "NND", "NLSP", "NLNP"};
  return {"NS", "SUM", "NN", "NLS", "NLN"};
}

std::string ContractText(int contract) {
  return contract == kCivilContract ? "ГРАЖДАНСКО-ПРАВОВОЙ" : "ТРУДОВОЙ";
}

// The name of a payer category in the year's PAY.DBF ("" when it has none).
std::string CategoryName(const std::string& code) {
  dbf::Table* pay = Otdel ? Otdel->AdsPlat : nullptr;
  if (!pay || !pay->Active() || tx::Trim(code).empty()) return "";
  if (!pay->Locate("KOD", {dbf::Value(code)})) return "";
  return pay->FieldByName("NAME").AsString();
}

dbf::Table* Ledger2013() { return Pens2013 ? Pens2013->Pn2010 : nullptr; }
dbf::Table* Stored2013() { return Pens2013 ? Pens2013->Dop_pn : nullptr; }

}  // namespace

Szv64Scan ScanSzv64Months(dbf::Table& t, const std::string& code, int first, int count) {
  Szv64Scan s;
  for (int m = first; m < first + count && m <= 12; ++m) {
    if (!IsCategoryMonth(t, code, m)) continue;
    ++s.categoryMonths;
    s.labourSums = s.labourSums || AnyNonZero(t, {"SUM", "NLS", "NLN", "NS", "NN"}, m);
    s.extraTariff = s.extraTariff || AnyNonZero(t, {"NSS", "NNS"}, m);
    s.civilSums = s.civilSums || AnyNonZero(t, {"NSD", "NND", "SUMP", "NLSP", "NLNP"}, m);
    s.labourBase = s.labourBase || AnyNonZero(t, {"SUM", "NS", "NN"}, m);
  }
  return s;
}

bool WritesSzv64Document(const Szv64Scan& s, int contract) {
  if (contract == kCivilContract) return s.civilSums;
  return s.labourSums || (s.categoryMonths > 0 && !s.civilSums);
}

double ReconcileLabourContribution(double computed, double civilShare, double stored, bool haveStored) {
  const double rounded = Round2(computed);
  if (!haveStored) return rounded;
  const double share = Round2(civilShare);
  if (SameAmount(rounded + share, stored)) return stored - share;
  return rounded;
}

void FillSzv64PrintRow(core::AccountList& main, int contract, const std::string& category, tx::Date start, tx::Date end) {
  dbf::Table& a = *main.AdsSpsLs;
  dbf::Table& row = *main.IndsTable;
  packets::AppendPersonRow(main, row);
  row.FieldByName("KAT_P").SetAsString(category);
  row.FieldByName("DOG").SetAsInteger(contract);
  packets::FillPeriodColumns(row, IsCorrectionKind(PacketHeader.CorrectionKind));
  // The name of the pack's own category, wherever the rate lookups left PAY.DBF.
  row.FieldByName("NAIM_P").SetAsString(CategoryName(category));
  row.FieldByName("T_FRM").SetAsInteger(CorrectionCode(PacketHeader.CorrectionKind));
  if (NoAddressFlag) return;
  row.FieldByName("ADRR").SetAsString(packets::FormatExportAddress(a, 2));
  dbf::Table* ledger = Ledger2013();
  const PayoutColumns c = ColumnsOf(contract);
  const int first = main.PeriodFirstMonth;
  for (int n = 1; n <= main.PeriodMonthCount && first + n - 1 <= 12; ++n) {
    const int m = first + n - 1;
    if (!ledger || !IsCategoryMonth(*ledger, category, m)) continue;
    const std::string pos = std::to_string(n);
    row.FieldByName("NS" + pos).SetAsFloat(Amount(*ledger, c.total, m));
    row.FieldByName("NN" + pos).SetAsFloat(Amount(*ledger, c.over, m));
    row.FieldByName("SUM" + pos).SetAsFloat(Amount(*ledger, c.within, m));
    if (contract == kLabourContract) {
      row.FieldByName("NSS" + pos).SetAsFloat(Amount(*ledger, "NSS", m));
      row.FieldByName("NNS" + pos).SetAsFloat(Amount(*ledger, "NNS", m));
    }
    if (MonthHasService[m] == 1) {
      row.FieldByName("S_STR" + std::to_string(m)).SetAsString(tx::Format("%15.2f", 0.0));
      row.FieldByName("B_STR" + std::to_string(m)).SetAsString(tx::Format("%15.2f", 0.0));
    }
  }
  row.FieldByName("SUMM_R").SetAsFloat(DocumentSumR);
  row.FieldByName("SUMM_Z").SetAsFloat(DocumentSumZ);
  row.FieldByName("UPL_R").SetAsFloat(DocumentPaidR);
  row.FieldByName("UPL_Z").SetAsFloat(DocumentPaidZ);
  row.FieldByName("SUM_IT").SetAsFloat(0);
  row.FieldByName("SUM_IT2").SetAsFloat(0);
  row.FieldByName("DAT_PENS").SetAsDate(PensionDate(a));
  if (contract == kCivilContract) {
    if (start.Serial() > 0)
      row.FieldByName("DATE_N").SetAsDate(start);
    else
      row.FieldByName("DATE_N").Clear();
    if (end.Serial() > 0)
      row.FieldByName("DATE_E").SetAsDate(end);
    else
      row.FieldByName("DATE_E").Clear();
  }
}

void FillSzv64PackDescription(core::AccountList& main) {
  const auto& st = core::State();
  core::NoteFileMade(main.OutputFilePath);
  dbf::Table& t = packets::OpenPackDescriptionRow(main);
  const packets::InsurerCard card = packets::ReadInsurerCard();
  auto set = [&](const char* f, double v) {
    if (dbf::Field* field = t.FindField(f)) field->SetAsFloat(v);
  };
  const auto& p = PackTotals;
  const bool rounded = PerOtch && PerOtch->ItogCheck->Checked();
  auto total = [&](double x) { return rounded ? RoundHalfUp(x) : x; };
  t.FieldByName("NAME").SetAsString(card.Name);
  t.FieldByName("REG_NOM").SetAsString(card.RegNumber());
  set("PERIOD", PeriodCode);
  set("NUM", main.PackNumber);
  for (const char* f : {"ANK", "OBM", "SVD", "DUB", "SMRT", "KONV", "DOBR"}) set(f, 0);
  set("CZV4", DocumentCounter);
  set("COUNT", DocumentCounter);
  set("CZV1", DocumentCounter);
  set("STR", total(p.Str));
  set("NKP", total(p.Nkp));
  set("UP_STR", total(p.UpStr));
  set("UP_NKP", total(p.UpNkp));
  t.FieldByName("TERR").SetAsString(PacketHeader.TerritoryCode);
  t.FieldByName("TYP_SV").SetAsString(PacketHeader.FormKind);
  t.FieldByName("TYP_KOR").SetAsString(PacketHeader.CorrectionKind);
  t.FieldByName("KAT").SetAsString(PacketHeader.CategoryCode);
  set("YEAR", st.ReportYear);
  set("PER_KOR", 0);
  set("YEAR_KOR", 0);
  if (IsCorrectionKind(PacketHeader.CorrectionKind)) {
    set("PERIOD", CorrectionReportPeriod.Code);
    set("YEAR", CorrectionReportPeriod.Year);
    set("PER_KOR", PeriodCode);
    set("YEAR_KOR", st.ReportYear);
  }
  set("SUM", p.PayoutsTotal);
  set("SUM2", p.PayoutsWithinLimit);
  set("MAX", p.PayoutsOverLimit);
  set("DOG", PackContractKind);
  t.Post();
  InstallReportHandlers(main);
  if (main.frReport1.LoadAndPrepare(os::Join(st.ReportDir, "dsc2013.frf"))) main.frReport1.ShowPreview();
}

namespace {

class Szv64Run {
 public:
  explicit Szv64Run(core::AccountList& main) : main_(main) {}
  void Run();

 private:
  bool WriteDocument(const std::string& code, int contract, const Szv64Scan& scan, bool haveStored);
  void FinishPack(const std::string& code, int contract);

  core::AccountList& main_;
  bool cancelling_ = false;
  tx::Date start_, end_;
  std::optional<fs::path> save_;
  MissingSumsNotice notice_;
  packets::InsurerCard card_;
};

void Szv64Run::Run() {
  cancelling_ = tx::Trim(PerOtch->ComboBox2->Text()) == "ОТМН";
  const int position = PerOtch->ListBox1->ItemIndex();
  save_ = MakeSaveFolder(main_.SetReportPeriod(position));
  const std::vector<std::string> codes = ReadCategoryList(main_);
  card_ = packets::ReadInsurerCard();
  PerOtch->XMLGroup->SetItemIndex(1);
  CancellationScope cancellation;
  vcl::Splash splash(kSplashText);
  SelectedAccountsWalk walk(main_);
  dbf::Table& a = *main_.AdsSpsLs;
  dbf::Table* ledger = Ledger2013();
  dbf::Table* stored = Stored2013();

  for (const std::string& code : codes) {
    for (int contract : {kLabourContract, kCivilContract}) {
      PackTotals.Clear();
      DocumentCounter = 0;
      SetPackTerritory(contract == kCivilContract);
      if (OpenPacketFile(main_, packets::kSzv64, 0) == -1) return;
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
        FirstReportMonth = main_.PeriodFirstMonth;
        ReportMonthCount = main_.PeriodMonthCount;
        const double ident = a.FieldByName("IDENT").AsFloat();
        if (!ledger || !ledgers::LocateLedgerRow(*ledger, ident)) {
          notice_.Show(a);
          a.Next();
          continue;
        }
        const bool haveStored = stored && ledgers::LocateLedgerRow(*stored, ident);
        const Szv64Scan scan = ScanSzv64Months(*ledger, code, main_.PeriodFirstMonth, main_.PeriodMonthCount);
        if (!WritesSzv64Document(scan, contract)) {
          a.Next();
          continue;
        }
        if (!WriteDocument(code, contract, scan, haveStored)) return;
      }
      if (DocumentCounter == 0)
        DiscardEmptyPack(main_);
      else
        FinishPack(code, contract);
    }
  }
}

bool Szv64Run::WriteDocument(const std::string& code, int contract, const Szv64Scan& scan, bool haveStored) {
  const int year = core::State().ReportYear;
  const int first = main_.PeriodFirstMonth, count = main_.PeriodMonthCount;
  dbf::Table& a = *main_.AdsSpsLs;
  dbf::Table& t = *Ledger2013();
  dbf::Table* stored = haveStored ? Stored2013() : nullptr;
  dbf::Table* stag = ServicePeriods();
  std::vector<int> positions = CoveringPositions(stag, year, first, count);
  // The service periods go with the labour document.
  if (contract == kCivilContract && scan.labourBase) positions.clear();

  if (DocumentCounter == 200 && PerOtch->CountCheck->Checked()) {
    FinishPack(code, contract);
    PackTotals.Clear();
    DocumentCounter = 0;
    if (OpenPacketFile(main_, packets::kSzv64, 0) == -1) return false;
  }

  std::ostream& out = main_.OutputFile;
  ++DocumentCounter;
  const char* element = "СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_О_СТРАХОВЫХ_ВЗНОСАХ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ";
  Line(out, std::string("<") + element + ">");
  Line(out, tx::Format("<НомерВпачке>%i</НомерВпачке>", DocumentCounter + 1));
  Element(out, "ТипСведений", PacketHeader.InfoTypeText);
  WriteEmployerHead(out, card_);
  WritePersonHead(out, main_, code);
  Line(out, "<ТипДоговора>" + ContractText(contract) + "</ТипДоговора>");

  double insurance = 0, funded = 0, civilInsurance = 0, civilFunded = 0;
  double paidInsurance = 0, paidFunded = 0, storedInsurance = 0, storedFunded = 0;
  int monthsWithData = 0;
  auto due = [&](double base, int part) {
    int group = 0;
    return CalcContributionByCategory(&main_, base, part, group, code);
  };
  if (!cancelling_) {
    const PayoutColumns c = ColumnsOf(contract);
    double total = 0, within = 0, over = 0;
    for (int m = first; m < first + count && m <= 12; ++m) {
      if (!IsCategoryMonth(t, code, m)) continue;
      const double mt = Amount(t, c.total, m), mw = Amount(t, c.within, m), mo = Amount(t, c.over, m);
      Line(out, "<СуммаВыплатИвознагражденийВпользуЗЛ>");
      Line(out, "<ТипСтроки>МЕСЦ</ТипСтроки>");
      Line(out, tx::Format("<Месяц>%i</Месяц>", m));
      Line(out, "<СуммаВыплатВсего>" + AmountText(mt) + "</СуммаВыплатВсего>");
      Line(out, "<СуммаВыплатНачисленыСтраховыеВзносыНеПревышающие>" + AmountText(mw) +
                    "</СуммаВыплатНачисленыСтраховыеВзносыНеПревышающие>");
      Line(out, "<СуммаВыплатНачисленыСтраховыеВзносыПревышающие>" + AmountText(mo) +
                    "</СуммаВыплатНачисленыСтраховыеВзносыПревышающие>");
      Line(out, "</СуммаВыплатИвознагражденийВпользуЗЛ>");
      total += mt, within += mw, over += mo;
      paidInsurance += Amount(t, c.paidInsurance, m);
      paidFunded += Amount(t, c.paidFunded, m);
      if (stored && contract == kLabourContract) {
        storedInsurance += Amount(*stored, "NLS", m);
        storedFunded += Amount(*stored, "NLN", m);
      }
      insurance += due(mw, 1);
      funded += due(mw, 0);
      if (contract == kLabourContract) {
        const double civilBase = Amount(t, "SUMP", m);
        civilInsurance += due(civilBase, 1);
        civilFunded += due(civilBase, 0);
      }
      if (mw != 0 || MonthHasService[m] == 1) ++monthsWithData;
    }
    Line(out, "<СуммаВыплатИвознагражденийВпользуЗЛ>");
    Line(out, "<ТипСтроки>ИТОГ</ТипСтроки>");
    Line(out, "<СуммаВыплатВсего>" + AmountText(total) + "</СуммаВыплатВсего>");
    Line(out, "<СуммаВыплатНачисленыСтраховыеВзносыНеПревышающие>" + AmountText(within) +
                  "</СуммаВыплатНачисленыСтраховыеВзносыНеПревышающие>");
    Line(out, "<СуммаВыплатНачисленыСтраховыеВзносыПревышающие>" + AmountText(over) +
                  "</СуммаВыплатНачисленыСтраховыеВзносыПревышающие>");
    Line(out, "</СуммаВыплатИвознагражденийВпользуЗЛ>");
    PackTotals.PayoutsTotal += total;
    PackTotals.PayoutsWithinLimit += within;
    PackTotals.PayoutsOverLimit += over;

    // The additional-tariff bases of the category's months: the months of another category
    // belong to that category's document.
    if (contract == kLabourContract && scan.extraTariff) {
      double t1 = 0, t2 = 0;
      for (int m = first; m < first + count && m <= 12; ++m) {
        if (!IsCategoryMonth(t, code, m)) continue;
        const double b1 = Amount(t, "NSS", m), b2 = Amount(t, "NNS", m);
        Line(out, "<СуммаВыплатИвознагражденийПоДопТарифу>");
        Line(out, "<ТипСтроки>МЕСЦ</ТипСтроки>");
        Line(out, tx::Format("<Месяц>%i</Месяц>", m));
        Line(out, "<СуммаВыплатПоДопТарифу27-1>" + AmountText(b1) + "</СуммаВыплатПоДопТарифу27-1>");
        Line(out, "<СуммаВыплатПоДопТарифу27-2-18>" + AmountText(b2) + "</СуммаВыплатПоДопТарифу27-2-18>");
        Line(out, "</СуммаВыплатИвознагражденийПоДопТарифу>");
        t1 += b1, t2 += b2;
      }
      Line(out, "<СуммаВыплатИвознагражденийПоДопТарифу>");
      Line(out, "<ТипСтроки>ИТОГ</ТипСтроки>");
      Line(out, "<СуммаВыплатПоДопТарифу27-1>" + AmountText(t1) + "</СуммаВыплатПоДопТарифу27-1>");
      Line(out, "<СуммаВыплатПоДопТарифу27-2-18>" + AmountText(t2) + "</СуммаВыплатПоДопТарифу27-2-18>");
      Line(out, "</СуммаВыплатИвознагражденийПоДопТарифу>");
    }
  }

  // The stored accruals of pn2012.dbf cover both contracts: the labour document is
  // reconciled with them less what the civil-law payments gave of the same part.
  double accruedInsurance = 0, accruedFunded = 0;
  if (contract == kLabourContract) {
    accruedInsurance = ReconcileLabourContribution(insurance, civilInsurance, storedInsurance, stored != nullptr);
    accruedFunded = ReconcileLabourContribution(funded, civilFunded, storedFunded, stored != nullptr);
  } else {
    accruedInsurance = Round2(insurance);
    accruedFunded = Round2(funded);
  }
  DocumentSumR = accruedInsurance;
  DocumentSumZ = accruedFunded;
  DocumentPaidR = paidInsurance;
  DocumentPaidZ = paidFunded;
  PackTotals.Str += accruedInsurance;
  PackTotals.Nkp += accruedFunded;
  PackTotals.UpStr += paidInsurance;
  PackTotals.UpNkp += paidFunded;
  if (!cancelling_) {
    WriteContributionSums(out, code, accruedInsurance, paidInsurance, accruedFunded, paidFunded);
  } else {
    monthsWithData = 0;
    positions.clear();
    NoAddressFlag = 1;
  }

  // Service periods and print rows.
  tx::Date s, e;
  if (contract == kCivilContract && !cancelling_) {
    if (stag) {
      packets::SeekFirstStazhInPeriod(*stag, start_, end_);
      if (!stag->Eof()) {
        s = stag->FieldByName("DATA_N").AsDate();
        e = stag->FieldByName("DATA_E").AsDate();
        ClipToPeriod(s, e, start_, end_);
      }
    }
    if (positions.empty() || !stag || stag->Eof())
      s = e = tx::Date();
    else
      packets::WriteStazhPeriod(out, *stag, 1, 1, s, e);
    monthsWithData = 0;
    positions.clear();
  }
  if (contract == kLabourContract && monthsWithData > 0 && !positions.empty()) {
    dbf::Table& row = *main_.IndsTable;
    WriteServiceBlocks(
        out, a, *stag, positions, start_, end_, std::nullopt,
        [&](dbf::Table& period, tx::Date ps, tx::Date pe) {
          FillSzv64PrintRow(main_, contract, code, ps, pe);
          packets::FillServiceColumns(row, period, false, ps, pe);
        },
        [&](dbf::Table& item) {
          FillSzv64PrintRow(main_, contract, code, start_, end_);
          packets::FillServiceColumns(row, item, true, tx::Date(), tx::Date());
        });
  } else if (contract == kLabourContract && monthsWithData > 0) {
    FillSzv64PrintRow(main_, contract, code, start_, end_);
  } else {
    FillSzv64PrintRow(main_, contract, code, s, e);
  }
  packets::WriteFillDate(out, PerOtch->DateEdit1->Date());
  Line(out, std::string("</") + element + ">");
  packets::AssignPackPosition(main_, 1);
  return true;
}

void Szv64Run::FinishPack(const std::string& code, int contract) {
  auto& t = PackTotals;
  PatchPackTotalsSzv64(main_, code, t.Str, t.Nkp, t.UpStr, t.UpNkp, 4, contract);
  ReplaceWithFinalText(main_, save_);
  PacketHeader.CategoryCode = code;
  PackContractKind = contract;
  Contribution28Total = t.Str;
  FundedPartTotal = t.Nkp;
  PreviewReport("\\inds64.frf", *main_.IndsTable, 0, 1);
  PreviewReport("\\sps2010.frf", *main_.IndsTable, 1, 0);
  FillSzv64PackDescription(main_);
  ++main_.PackNumber;
}

}  // namespace

void BuildSzv64Packets(core::AccountList& main) {
  CorrectionReportPeriod = {};
  DocumentCounter = 0;
  NoAddressFlag = 0;
  InsurerIsEntrepreneur = 0;
  main.PayFilterGroup = 3;
  if (!PerOtch || PerOtch->ShowInMode(0) != vcl::mrOk) return;
  if (!AskCorrectionPeriod(main)) return;
  if (tx::Trim(PerOtch->ComboBox1->Text()) == "ПЕНС") {
    if (FormSpkPens && FormSpkPens->ShowModal() == vcl::mrOk) BuildSpv1Packets2013(main);
    return;
  }
  SetHeaderTexts(true);
  main.PackNumber = static_cast<int>(PerOtch->CSpinEdit1->Value());
  Szv64Run(main).Run();
}

}  // namespace quarterly
