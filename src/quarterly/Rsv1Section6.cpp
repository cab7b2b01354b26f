#include "quarterly/Rsv1Section6.h"

#include <cmath>
#include <optional>

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "ledgers/LedgerTables.h"
#include "ledgers/Pens2014.h"
#include "packets/HeaderTexts.h"
#include "packets/PackDescription.h"
#include "packets/PackPosition.h"
#include "packets/PacketFile.h"
#include "packets/PacketRegister.h"
#include "packets/PacketState.h"
#include "packets/PersonBlocks.h"
#include "packets/ServiceBlocks.h"
#include "packets/TotalsPass.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "quarterly/PacketText.h"
#include "quarterly/QuarterlyRun.h"
#include "quarterly/QuarterlyState.h"
#include "quarterly/Rsv1PrintRows.h"
#include "reportout/FormSpkStr.h"
#include "reportout/PerOtch.h"
#include "reportout/PerOtchPens2014.h"
#include "reportout/Printing.h"

namespace quarterly {

namespace fs = std::filesystem;

namespace {

double Amount(dbf::Table& t, const char* stem, int month) {
  return t.FieldByName(ledgers::MonthColumn(stem, month)).AsFloat();
}
std::string Code(dbf::Table& t, int month) { return t.FieldByName(ledgers::MonthColumn("TP", month)).AsString(); }

void AppendPozRow(dbf::Table* t, int poz) {
  if (!t) return;
  t->Append();
  t->FieldByName("POZ").SetAsInteger(poz);
  t->Post();
}

void AmountLine(std::ostream& out, const char* name, double x) {
  Line(out, std::string("<") + name + ">" + AmountText(x) + "</" + name + ">");
}

}  // namespace

PaymentGroupsResult WritePaymentGroups(std::ostream& out, dbf::Table& t, dbf::Table* contributions,
                                       const std::vector<std::string>& categories, int first, int count,
                                       bool cancelling, dbf::Table* sums, int poz) {
  PaymentGroupsResult r;
  int row = 0, group = -1;
  const int last = std::min(12, first + count - 1);
  const char* element = "СведенияОсуммеВыплатИвознагражденийВпользуЗЛ";
  for (const std::string& code : categories) {
    double ns = 0, sum = 0, sump = 0, nn = 0;
    bool any = false;
    for (int m = 1; m <= last; ++m) {
      if (Code(t, m) != code) continue;
      any = true;
      ns += Amount(t, "NS", m), sum += Amount(t, "SUM", m), sump += Amount(t, "SUMP", m), nn += Amount(t, "NN", m);
    }
    if (!any) continue;
    ++group;
    const int base = 400 + 10 * group;
    Line(out, std::string("<") + element + ">");
    Line(out, tx::Format("<НомерСтроки>%d</НомерСтроки>", ++row));
    Line(out, "<ТипСтроки>ИТОГ</ТипСтроки>");
    Line(out, tx::Format("<КодСтроки>%d</КодСтроки>", base));
    Element(out, "КодКатегории", code);
    if (!cancelling) {
      AmountLine(out, "СуммаВыплатИныхВознаграждений", ns);
      AmountLine(out, "НеПревышающиеВсего", sum);
      AmountLine(out, "НеПревышающиеПоДоговорам", sump);
      AmountLine(out, "ПревышающиеПредельную", nn);
    }
    Line(out, std::string("</") + element + ">");
    if (sums) {
      sums->Append();
      sums->FieldByName("POZ").SetAsInteger(poz);
      sums->FieldByName("KAT").SetAsString(code);
      sums->FieldByName("NM_STR").SetAsString(std::to_string(base));
      sums->FieldByName("NS_BS").SetAsFloat(ns);
      sums->FieldByName("SUM").SetAsFloat(sum);
      sums->FieldByName("SUMP").SetAsFloat(sump);
      sums->FieldByName("NN").SetAsFloat(nn);
    }
    if (!cancelling) {
      for (int k = 1; k <= count && first + k - 1 <= 12; ++k) {
        const int m = first + k - 1;
        if (Code(t, m) != code) continue;
        const double mns = Amount(t, "NS", m), msum = Amount(t, "SUM", m), msump = Amount(t, "SUMP", m),
                     mnn = Amount(t, "NN", m);
        if (mns != 0 || msum != 0 || msump != 0 || mnn != 0) {
          Line(out, std::string("<") + element + ">");
          Line(out, tx::Format("<НомерСтроки>%d</НомерСтроки>", ++row));
          Line(out, "<ТипСтроки>МЕСЦ</ТипСтроки>");
          Line(out, tx::Format("<Месяц>%d</Месяц>", m));
          Line(out, tx::Format("<КодСтроки>%d</КодСтроки>", base + k));
          Element(out, "КодКатегории", code);
          AmountLine(out, "СуммаВыплатИныхВознаграждений", mns);
          AmountLine(out, "НеПревышающиеВсего", msum);
          AmountLine(out, "НеПревышающиеПоДоговорам", msump);
          AmountLine(out, "ПревышающиеПредельную", mnn);
          Line(out, std::string("</") + element + ">");
        }
        if (sums) {
          const std::string n = std::to_string(k);
          sums->FieldByName("NS" + n).SetAsFloat(mns);
          sums->FieldByName("SUM" + n).SetAsFloat(msum);
          sums->FieldByName("SUMP" + n).SetAsFloat(msump);
          sums->FieldByName("NN" + n).SetAsFloat(mnn);
        }
        r.withinLimit += msum;
        if (contributions) r.contributions += Amount(*contributions, "NLS", m);
        if (msum != 0 || MonthHasService[m] == 1) ++r.activeMonths;
      }
    }
    if (sums) sums->Post();
  }
  return r;
}

void WriteCorrections(std::ostream& out, dbf::Table* c, int periodNumber, dbf::Table* korr, int poz) {
  auto filed = [&] { return c->FieldByName("KVART").AsInteger() == periodNumber; };
  // The quarter has corrections when one of its rows is of a year after 1990; then every row
  // of the quarter is written, so that none of its amounts is lost.
  int found = 0;
  if (c)
    for (c->First(); !c->Eof(); c->Next()) found += filed() && c->FieldByName("YEAR_KR").AsInteger() > 1990 ? 1 : 0;
  if (found == 0) {
    AppendPozRow(korr, poz);
    return;
  }
  int n = 1;
  double ops = 0, insurance = 0, funded = 0;
  bool anyOps = false, anyOld = false;
  const char* element = "СведенияОкорректировках";
  for (c->First(); !c->Eof(); c->Next()) {
    if (!filed()) continue;
    const int year = c->FieldByName("YEAR_KR").AsInteger();
    const int quarter = c->FieldByName("KV_KR").AsInteger();
    const double str = c->FieldByName("STR").AsFloat(), nkp = c->FieldByName("NKP").AsFloat();
    Line(out, std::string("<") + element + ">");
    Line(out, tx::Format("<НомерСтроки>%d</НомерСтроки>", n++));
    Line(out, "<ТипСтроки>МЕСЦ</ТипСтроки>");
    Line(out, tx::Format("<Квартал>%d</Квартал>", quarter));
    Line(out, tx::Format("<Год>%i</Год>", year));
    if (korr) {
      korr->Append();
      korr->FieldByName("POZ").SetAsInteger(poz);
      korr->FieldByName("YEAR").SetAsInteger(year);
      korr->FieldByName("KVART").SetAsInteger(quarter);
    }
    if (year > 2013) {
      AmountLine(out, "СуммаДоначисленныхВзносовОПС", str);
      ops += str;
      anyOps = true;
      if (korr) korr->FieldByName("OPS").SetAsFloat(str);
    } else {
      AmountLine(out, "СуммаДоначисленныхВзносовНаСтраховую", str);
      AmountLine(out, "СуммаДоначисленныхВзносовНаНакопительную", nkp);
      insurance += str;
      funded += nkp;
      anyOld = true;
      if (korr) {
        korr->FieldByName("STR").SetAsFloat(str);
        korr->FieldByName("NAK").SetAsFloat(nkp);
      }
    }
    Line(out, std::string("</") + element + ">");
    if (korr) korr->Post();
  }
  Line(out, std::string("<") + element + ">");
  Line(out, tx::Format("<НомерСтроки>%d</НомерСтроки>", n));
  Line(out, "<ТипСтроки>ИТОГ</ТипСтроки>");
  if (anyOps) AmountLine(out, "СуммаДоначисленныхВзносовОПС", ops);
  if (anyOld) {
    AmountLine(out, "СуммаДоначисленныхВзносовНаСтраховую", insurance);
    AmountLine(out, "СуммаДоначисленныхВзносовНаНакопительную", funded);
  }
  Line(out, std::string("</") + element + ">");
}

const std::vector<TariffSource>& TariffSources() {
  static const std::vector<TariffSource> sources = {
      {"", -1}, {"О4", 0}, {"В3.4", 4}, {"В3.3", 3}, {"В3.2", 2}, {"В3.1", 1}};
  return sources;
}

void TariffAmounts(const TariffSource& s, dbf::Table& ledger, dbf::Table* tariffs, int m, double& a, double& b) {
  if (s.subclass < 0) {
    a = Amount(ledger, "NSS", m);
    b = Amount(ledger, "NNS", m);
    return;
  }
  a = b = 0;
  if (!tariffs) return;
  a = tariffs->FieldByName(ledgers::TariffColumn(s.subclass, 1, m)).AsFloat();
  b = tariffs->FieldByName(ledgers::TariffColumn(s.subclass, 2, m)).AsFloat();
}

void WriteAdditionalTariffs(std::ostream& out, dbf::Table& ledger, dbf::Table* tariffs, int first, int count,
                            dbf::Table* dop, int poz) {
  int row = 0, group = -1;
  const int last = std::min(12, first + count - 1);
  const char* element = "СведенияОсуммеВыплатИвознагражденийПоДопТарифу";
  for (const TariffSource& s : TariffSources()) {
    double t1 = 0, t2 = 0;
    bool inQuarter = false;
    for (int m = 1; m <= last; ++m) {
      double a = 0, b = 0;
      TariffAmounts(s, ledger, tariffs, m, a, b);
      t1 += a, t2 += b;
      if (m >= first && (a != 0 || b != 0)) inQuarter = true;
    }
    if (!inQuarter) continue;
    ++group;
    const int base = 700 + 10 * group;
    Line(out, std::string("<") + element + ">");
    Line(out, tx::Format("<НомерСтроки>%d</НомерСтроки>", ++row));
    Line(out, "<ТипСтроки>ИТОГ</ТипСтроки>");
    Line(out, tx::Format("<КодСтроки>%d</КодСтроки>", base));
    Element(out, "КодСпециальнойОценкиУсловийТруда", s.code);
    AmountLine(out, "СуммаВыплатПоДопТарифу27-1", t1);
    AmountLine(out, "СуммаВыплатПоДопТарифу27-2-18", t2);
    Line(out, std::string("</") + element + ">");
    if (dop) {
      dop->Append();
      dop->FieldByName("POZ").SetAsInteger(poz);
      dop->FieldByName("DP1").SetAsFloat(t1);
      dop->FieldByName("DP2").SetAsFloat(t2);
      dop->FieldByName("KAT").SetAsString(s.code);
      dop->FieldByName("NM_STR").SetAsString(std::to_string(base));
    }
    for (int k = 1; k <= count && first + k - 1 <= 12; ++k) {
      const int m = first + k - 1;
      double a = 0, b = 0;
      TariffAmounts(s, ledger, tariffs, m, a, b);
      if (a == 0 && b == 0) continue;
      Line(out, std::string("<") + element + ">");
      Line(out, tx::Format("<НомерСтроки>%d</НомерСтроки>", ++row));
      Line(out, "<ТипСтроки>МЕСЦ</ТипСтроки>");
      Line(out, tx::Format("<Месяц>%d</Месяц>", m));
      Line(out, tx::Format("<КодСтроки>%d</КодСтроки>", base + k));
      Element(out, "КодСпециальнойОценкиУсловийТруда", s.code);
      AmountLine(out, "СуммаВыплатПоДопТарифу27-1", a);
      AmountLine(out, "СуммаВыплатПоДопТарифу27-2-18", b);
      Line(out, std::string("</") + element + ">");
      if (dop) {
        dop->FieldByName("DP1" + std::to_string(k)).SetAsFloat(a);
        dop->FieldByName("DP2" + std::to_string(k)).SetAsFloat(b);
      }
    }
    if (dop) dop->Post();
  }
  if (group < 0) AppendPozRow(dop, poz);
}

namespace {

// The frame of both runs: the walk over the accounts, and the pack in hand with its opening
// and closing.
class Section6Frame {
 public:
  Section6Frame(core::AccountList& main, bool pens) : main_(main), pens_(pens) {}

 protected:
  // Asks whether the pack number may be used for the period (of filing for a correction) and
  // kind of pack, opens the pack and empties the print bands. False when the user declines or
  // the file cannot be opened.
  bool OpenPack() {
    if (!packets::ConfirmQuarterlyPackNumber(main_)) return false;
    if (OpenPacketFile(main_, packets::kRsv1Section6, 0) == -1) return false;
    for (dbf::Table* t : {main_.SumVznData, main_.KorrData, main_.DopVznData, main_.StgReport}) core::EmptyMemoryTable(*t);
    return true;
  }
  // One document for every selected account with a ledger row of `year`, in packs of 200
  // when the dialog asks; the contributions ledger is looked up only when `stored`.
  void WriteAccounts(int year, int noAddress, bool stored) {
    codes_ = ReadCategoryList(main_);
    card_ = packets::ReadInsurerCard();
    PerOtch->XMLGroup->SetItemIndex(1);
    NoAddressFlag = noAddress;
    CancellationScope cancellation;
    vcl::Splash splash(kSplashText);
    SelectedAccountsWalk walk(main_);
    PackTotals.Clear();
    DocumentCounter = 0;
    if (!OpenPack()) return;
    const ledgers::YearLedgers l = ledgers::LedgersOfYear(year);
    dbf::Table& a = *main_.AdsSpsLs;
    core::SelectedWalkCount count(main_);
    a.First();
    while (!a.Eof()) {
      if (!a.FieldByName("PRIZ").AsBoolean()) {
        a.Next();
        continue;
      }
      count.Step();
      main_.GetPeriodBounds(start_, end_, main_.PeriodFirstMonth, main_.PeriodMonthCount);
      const double ident = a.FieldByName("IDENT").AsFloat();
      if (!l.main || !ledgers::LocateLedgerRow(*l.main, ident)) {
        notice_.Show(a);
        a.Next();
        continue;
      }
      const bool haveStored = stored && l.contributions && ledgers::LocateLedgerRow(*l.contributions, ident);
      const bool haveTariffs = l.tariffs && ledgers::LocateLedgerRow(*l.tariffs, ident);
      if (DocumentCounter == 200 && PerOtch->CountCheck->Checked()) {
        ClosePack();
        PackTotals.Clear();
        DocumentCounter = 0;
        ++main_.PackNumber;
        if (!OpenPack()) return;
      }
      WriteDocument(l, haveStored, haveTariffs);
    }
    if (DocumentCounter == 0) {
      DiscardEmptyPack(main_);
      return;
    }
    ClosePack();
    ++main_.PackNumber;
  }
  // The current account's document; the ledgers stand on its rows where `have…` says so.
  virtual void WriteDocument(const ledgers::YearLedgers& l, bool haveStored, bool haveTariffs) = 0;
  // Writes the pack's totals, puts its final text in place and prints its forms.
  virtual void ClosePack() = 0;
  // The service periods of the current account within the period (cut at the pension date
  // when `pension` is given), with their StgReport rows; the rows without any get one row of
  // POZ only.
  void WriteService(const std::vector<int>& positions, bool write, std::optional<tx::Date> pension, bool village) {
    dbf::Table* stag = ServicePeriods();
    if (!write || positions.empty() || !stag) {
      AddServicePrintRow(main_);
      main_.StgReport->Post();
      return;
    }
    auto printRow = [&](dbf::Table& source, bool item, tx::Date s, tx::Date e) {
      AddServicePrintRow(main_);
      FillStgReportRow(main_, source, item, s, e, village);
      main_.StgReport->Post();
    };
    WriteServiceBlocks(
        main_.OutputFile, *main_.AdsSpsLs, *stag, positions, start_, end_, pension,
        [&](dbf::Table& period, tx::Date s, tx::Date e) { printRow(period, false, s, e); },
        [&](dbf::Table& item) { printRow(item, true, tx::Date(), tx::Date()); });
  }

  core::AccountList& main_;
  bool pens_;
  tx::Date start_, end_;
  std::optional<fs::path> save_;
  MissingSumsNotice notice_;
  packets::InsurerCard card_;
  std::vector<std::string> codes_;
};

class Section6Run : public Section6Frame {
 public:
  explicit Section6Run(core::AccountList& main) : Section6Frame(main, false) {}
  void Run();

 private:
  void WriteDocument(const ledgers::YearLedgers& l, bool haveStored, bool haveTariffs) override;
  void ClosePack() override;

  bool cancelling_ = false;
  bool quarterly2015_ = false;
  int periodNumber_ = 0;
};

void Section6Run::Run() {
  const int year = core::State().ReportYear;
  cancelling_ = tx::Trim(PerOtch->ComboBox2->Text()) == "ОТМН";
  SetHeaderTexts(true);
  main_.PackNumber = static_cast<int>(PerOtch->CSpinEdit1->Value());
  const int position = PerOtch->ListBox1->ItemIndex();
  periodNumber_ = main_.SetReportPeriod(position);
  save_ = MakeSaveFolder(periodNumber_);
  quarterly2015_ = year > 2015 || (year == 2015 && position > 2);
  WriteAccounts(year, 0, true);
}

void Section6Run::WriteDocument(const ledgers::YearLedgers& l, bool haveStored, bool haveTariffs) {
  const int year = core::State().ReportYear;
  const int first = main_.PeriodFirstMonth, count = main_.PeriodMonthCount;
  dbf::Table& a = *main_.AdsSpsLs;
  std::vector<int> positions = CoveringPositions(ServicePeriods(), year, first, count);
  std::ostream& out = main_.OutputFile;
  ++DocumentCounter;
  const char* element = "СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ";
  Line(out, std::string("<") + element + ">");
  Line(out, tx::Format("<НомерВпачке>%i</НомерВпачке>", DocumentCounter + 1));
  Element(out, "ТипСведений", PacketHeader.InfoTypeText);
  Element(out, "РегистрационныйНомер", card_.RegNumber());
  Element(out, "СтраховойНомер", main_.GetCurrentSnils());
  packets::WriteFioBlock(out, a, 1);
  int dismissed = 0;
  const tx::Date dismissal = a.FieldByName("DATE_UVOL").AsDate();
  if (quarterly2015_ && !dismissal.IsEmpty() && !(dismissal < start_) && !(dismissal > end_)) {
    Line(out, "<СведенияОбУвольнении>УВОЛЕН</СведенияОбУвольнении>");
    dismissed = 1;
  }
  packets::WriteReportPeriod(out, 2);
  const PaymentGroupsResult groups =
      WritePaymentGroups(out, *l.main, haveStored ? l.contributions : nullptr, codes_, first, count, cancelling_,
                         main_.SumVznData, DocumentCounter);
  PackTotals.PayoutsWithinLimit += groups.withinLimit;
  Line(out, "<СуммаВзносовНаОПС>" + (cancelling_ ? std::string("0.00") : AmountText(groups.contributions)) +
                "</СуммаВзносовНаОПС>");
  // The corrections are written for a cancelling document too; its additional tariffs only
  // when the person has a row of them.
  dbf::Table* corrections = nullptr;
  if (Pens2014 && l.corrections) {
    Pens2014->ApplyCorrectionFilter2014();
    corrections = l.corrections;
  }
  WriteCorrections(out, corrections, periodNumber_, main_.KorrData, DocumentCounter);
  if (!cancelling_ || haveTariffs)
    WriteAdditionalTariffs(out, *l.main, haveTariffs ? l.tariffs : nullptr, first, count, main_.DopVznData,
                           DocumentCounter);

  DocumentSumR = groups.contributions;
  FillRsv1Section6PrintRow(main_, "", dismissed, groups.contributions);
  // From the print row of the first cancelling document on, the rows leave out the address
  // and the sums.
  if (cancelling_) NoAddressFlag = 1;
  PackTotals.Str += groups.contributions;
  const bool service = !cancelling_ && groups.activeMonths > 0;
  WriteService(positions, service, std::nullopt, true);
  packets::WriteFillDate(out, PerOtch->DateEdit1->Date());
  Line(out, std::string("</") + element + ">");
  packets::AssignPackPosition(main_, 1);
}

void Section6Run::ClosePack() {
  auto& t = PackTotals;
  PatchPackTotalsRsv1(main_, "", t.Str, t.Nkp, t.UpStr, t.UpNkp);
  ReplaceWithFinalText(main_, save_);
  dbf::Table& rows = *main_.IndsTable;
  if (main_.FullRsv1Section6) {
    PrintRsv1IndividualForms(main_);
    PreviewReport("\\sps2014.frf", rows, 1, 2);
    return;
  }
  PreviewReport(quarterly2015_ ? "\\ind2015.frf" : "\\ind2014.frf", rows, 0, 1);
  vcl::MessageBox("Печать второй страницы индивидуальных сведений!", "Подтверждение", vcl::MB_OK);
  PreviewReport("\\ind20141.frf", rows, 1, 2);
  PreviewReport("\\sps2014.frf", rows, 1, 3);
}

class Spv2Run : public Section6Frame {
 public:
  explicit Spv2Run(core::AccountList& main) : Section6Frame(main, true) {}
  void Run();

 private:
  void WriteDocument(const ledgers::YearLedgers& l, bool haveStored, bool haveTariffs) override;
  void ClosePack() override;
  std::string category_;  // of the last person written
};

void Spv2Run::Run() {
  SetHeaderTexts(false);
  main_.PackNumber = static_cast<int>(PerOtch->CSpinEdit1->Value());
  save_ = MakeSaveFolder(main_.SetReportPeriod(PerOtch->ListBox1->ItemIndex()));
  WriteAccounts(core::State().ReportYear, 0, false);
}

void Spv2Run::WriteDocument(const ledgers::YearLedgers& l, bool, bool haveTariffs) {
  dbf::Table& t = *l.main;
  dbf::Table* tariffs = haveTariffs ? l.tariffs : nullptr;
  const int year = core::State().ReportYear;
  const int first = main_.PeriodFirstMonth, count = main_.PeriodMonthCount;
  dbf::Table& a = *main_.AdsSpsLs;
  const tx::Date pension = PensionDate(a);
  int months = count;
  if (pension.Year() == year && pension.Month() >= first && pension.Month() < first + count)
    months = pension.Month() - first + 1;
  std::vector<int> positions = CoveringPositions(ServicePeriods(), year, first, months);
  std::ostream& out = main_.OutputFile;
  ++DocumentCounter;
  const char* element = "СВЕДЕНИЯ_О_СТРАХОВОМ_СТАЖЕ_ЗЛ_ДЛЯ_УСТАНОВЛЕНИЯ_ПЕНСИИ";
  Line(out, std::string("<") + element + ">");
  Line(out, tx::Format("<НомерВпачке>%i</НомерВпачке>", DocumentCounter + 1));
  Line(out, "<ТипСведений>ИСХОДНАЯ</ТипСведений>");
  WriteEmployerHead(out, card_);

  DocumentSumR = DocumentSumZ = DocumentPaidR = DocumentPaidZ = 0;
  // The category of the person: the last of the list met up to the last month counted.
  AccrualFlags flags;
  std::string category;
  int matches = 0;
  const int last = std::min(12, first + months - 1);
  for (const std::string& code : codes_) {
    for (int m = 1; m <= last; ++m) {
      if (t.FieldByName(ledgers::MonthColumn("TP", m)).AsString() != code) continue;
      flags.ops = true;
      category = code;
      if (Amount(t, "SUM", m) != 0 || MonthHasService[m] == 1) ++matches;
    }
  }
  // Payments at additional tariffs in the period (the ledger's own among them), looked at
  // only for a person with a row of additional tariffs.
  if (tariffs) {
    for (const TariffSource& s : TariffSources()) {
      for (int m = first; m <= last; ++m) {
        double x = 0, y = 0;
        TariffAmounts(s, t, tariffs, m, x, y);
        if (x != 0 || y != 0) flags.tariff = true;
      }
    }
  }
  FillRsv1Section6PrintRow(main_, category, 0, 0, flags);
  WritePersonHead(out, main_, category);
  packets::WriteFillDate(out, PerOtch->DateEdit1->Date());
  Element(out, "ДатаСоставленияНа", DmyText(pension));
  WriteService(positions, matches > 0, pension, false);
  Line(out, std::string("<ПризнакНачисленияВзносовОПС>") + (flags.ops ? "ДА" : "НЕТ") +
                "</ПризнакНачисленияВзносовОПС>");
  Line(out, std::string("<ПризнакНачисленияВзносовПоДопТарифу>") + (flags.tariff ? "ДА" : "НЕТ") +
                "</ПризнакНачисленияВзносовПоДопТарифу>");
  Line(out, std::string("</") + element + ">");
  category_ = category;
  packets::AssignPackPosition(main_, 1);
}

void Spv2Run::ClosePack() {
  auto& t = PackTotals;
  PatchPackTotalsRsv1(main_, "", t.Str, t.Nkp, t.UpStr, t.UpNkp);
  ReplaceWithFinalText(main_, save_);
  PacketHeader.CategoryCode = category_;
  PreviewReport("\\spv2.frf", *main_.IndsTable, 0, 0);
  packets::FillPackDescription(main_, packets::kDescrQuarterly);
}

}  // namespace

void BuildRsv1Section6(core::AccountList& main) {
  if (main.SelectedCount == 0) {
    vcl::MessageBox("Не выделен ни один Лицевой счет!", "Ошибка", vcl::MB_OK);
    return;
  }
  DocumentCounter = 0;
  CorrectionReportPeriod = {};
  main.PayFilterGroup = 3;
  NoAddressFlag = 0;
  if (!PerOtchPens2014 || !PerOtch || PerOtchPens2014->ShowModal() != vcl::mrOk) return;
  const bool pens = tx::Trim(PerOtch->ComboBox1->Text()) == "ПЕНС";
  if (!pens) {
    if (!FormSpkStr || FormSpkStr->ShowModal() != vcl::mrOk) return;
    StartPage() = static_cast<int>(std::floor(FormSpkStr->RxSpinEdit1->Value()));
  }
  if (!AskCorrectionPeriod(main)) return;
  if (pens) {
    BuildSpv2Packets(main);
    return;
  }
  Section6Run(main).Run();
}

void BuildSpv2Packets(core::AccountList& main) { Spv2Run(main).Run(); }

}  // namespace quarterly
