#include "quarterly/Szv63Packets.h"

#include <optional>

#include "core/account_list.h"
#include "core/program_state.h"
#include "ledgers/LedgerTables.h"
#include "ledgers/Pens2011.h"
#include "packets/PackDescription.h"
#include "packets/PacketFile.h"
#include "packets/PacketState.h"
#include "packets/PersonBlocks.h"
#include "packets/TotalsPass.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "quarterly/PacketText.h"
#include "quarterly/QuarterlyRun.h"
#include "quarterly/QuarterlyState.h"
#include "quarterly/Szv64Packets.h"
#include "reportout/PerOtch.h"
#include "reportout/Printing.h"

namespace quarterly {

namespace {

double Amount(dbf::Table& t, const char* stem, int month) {
  return t.FieldByName(ledgers::MonthColumn(stem, month)).AsFloat();
}
std::string Code(dbf::Table& t, const char* stem, int month) {
  return t.FieldByName(ledgers::MonthColumn(stem, month)).AsString();
}

dbf::Table* Szv63Ledger() { return Pens2011 ? Pens2011->Pn2011 : nullptr; }

}  // namespace

Szv63Month Szv63MonthOf(dbf::Table& t, const std::string& code, int contract, int m) {
  const bool civil = contract == kCivilContract;
  if (Code(t, "TP", m) == code)
    return {true, Amount(t, civil ? "NLN" : "SUM", m), Amount(t, civil ? "OB_D" : "NLS", m)};
  if (Code(t, "TPN", m) == code)
    return {true, Amount(t, civil ? "NLNP" : "SUMP", m), Amount(t, civil ? "OB_DN" : "NLSP", m)};
  return {};
}

bool HasSzv63AmountsOf(dbf::Table& t, const std::string& code, int contract) {
  const bool civil = contract == kCivilContract;
  for (int m = 1; m <= 12; ++m) {
    if (Code(t, "TP", m) == code &&
        (Amount(t, civil ? "NLN" : "SUM", m) != 0 || Amount(t, civil ? "OB_D" : "NLS", m) != 0))
      return true;
    if (Code(t, "TPN", m) == code &&
        (Amount(t, civil ? "NLNP" : "SUMP", m) != 0 || Amount(t, civil ? "OB_DN" : "NLSP", m) != 0))
      return true;
  }
  return false;
}

namespace {

class Szv63Run {
 public:
  explicit Szv63Run(core::AccountList& main) : main_(main) {}
  void Run();

 private:
  void WriteDocument(const std::string& code, int contract);
  void FinishPack(const std::string& code, int contract);

  core::AccountList& main_;
  packets::InsurerCard card_;
};

void Szv63Run::Run() {
  const std::vector<std::string> codes = ReadCategoryList(main_);
  card_ = packets::ReadInsurerCard();
  PerOtch->XMLGroup->SetItemIndex(1);
  vcl::Splash splash(kSplashText);
  SelectedAccountsWalk walk(main_);
  dbf::Table& a = *main_.AdsSpsLs;
  dbf::Table* ledger = Szv63Ledger();
  for (const std::string& code : codes) {
    for (int contract : {kLabourContract, kCivilContract}) {
      PackTotals.Clear();
      DocumentCounter = 0;
      if (OpenPacketFile(main_, packets::kSzv63, 0) == -1) return;
      // Each pack's walk counts the selected accounts anew.
      core::SelectedWalkCount count(main_);
      for (a.First(); !a.Eof(); a.Next()) {
        if (!a.FieldByName("PRIZ").AsBoolean()) continue;
        count.Step();
        if (!ledger || !ledgers::LocateLedgerRow(*ledger, a.FieldByName("IDENT").AsFloat())) continue;
        if (!HasSzv63AmountsOf(*ledger, code, contract)) continue;
        if (DocumentCounter == 200 && PerOtch->CountCheck->Checked()) {
          FinishPack(code, contract);
          PackTotals.Clear();
          DocumentCounter = 0;
          if (OpenPacketFile(main_, packets::kSzv63, 0) == -1) return;
        }
        WriteDocument(code, contract);
      }
      if (DocumentCounter == 0)
        DiscardEmptyPack(main_);
      else
        FinishPack(code, contract);
    }
  }
}

void Szv63Run::WriteDocument(const std::string& code, int contract) {
  dbf::Table& a = *main_.AdsSpsLs;
  dbf::Table& t = *Szv63Ledger();
  dbf::Table& row = *main_.IndsTable;
  std::ostream& out = main_.OutputFile;
  const int year = core::State().ReportYear;
  ++DocumentCounter;
  const std::string snils = main_.GetCurrentSnils();
  row.Append();
  for (const char* f : {"FAM", "IMA", "OTCH"}) row.FieldByName(f).SetAsString(tx::Upper(a.FieldByName(f).AsString()));
  row.FieldByName("POZ").SetAsInteger(DocumentCounter);
  row.FieldByName("KAT_P").SetAsString(code);
  row.FieldByName("STR_NOM").SetAsString(snils);
  row.FieldByName("DOG").SetAsInteger(contract);
  row.FieldByName("YEAR").SetAsInteger(year);
  row.FieldByName("NM_RBD").SetAsString(main_.ShortName);
  row.FieldByName("KOD_RBD").SetAsString(card_.RegNumber());
  row.FieldByName("T_FRM").SetAsInteger(CorrectionCode(PacketHeader.CorrectionKind));

  const char* element = "СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_И_ВОЗНАГРАЖДЕНИЙ";
  Line(out, std::string("<") + element + ">");
  Line(out, tx::Format("<НомерВпачке>%i</НомерВпачке>", DocumentCounter + 1));
  Element(out, "ТипСведений", PacketHeader.InfoTypeText);
  Element(out, "СтраховойНомер", snils);
  packets::WriteFioBlock(out, a, 1);
  WriteEmployerHead(out, card_);
  Element(out, "КодКатегории", code);
  Line(out, contract == kCivilContract ? "<ТипДоговора>ГРАЖДАНСКО-ПРАВОВОЙ</ТипДоговора>"
                                       : "<ТипДоговора>ТРУДОВОЙ</ТипДоговора>");
  Line(out, tx::Format("<ОтчетныйГод>%i</ОтчетныйГод>", year));
  packets::WriteFillDate(out, PerOtch->DateEdit1->Date());
  double paid = 0, charged = 0;
  auto sumRow = [&](const char* type, int month, double a1, double b1) {
    Line(out, "<СуммаВыплатИвознаграждений>");
    Line(out, std::string("<ТипСтроки>") + type + "</ТипСтроки>");
    if (month > 0) Line(out, tx::Format("<Месяц>%i</Месяц>", month));
    Line(out, "<СуммаВыплатВсего>" + AmountText(a1) + "</СуммаВыплатВсего>");
    Line(out, "<СуммаВыплатНачисленыСтраховыеВзносы>" + AmountText(b1) + "</СуммаВыплатНачисленыСтраховыеВзносы>");
    Line(out, "</СуммаВыплатИвознаграждений>");
  };
  for (int m = 1; m <= 12; ++m) {
    const Szv63Month s = Szv63MonthOf(t, code, contract, m);
    if (!s.ofCategory) continue;
    paid += s.paid;
    charged += s.charged;
    if (s.paid == 0 && s.charged == 0) continue;
    sumRow("МЕСЯЦ", m, s.paid, s.charged);
    row.FieldByName("SUM" + std::to_string(m)).SetAsFloat(s.paid);
    row.FieldByName("SUM_OB" + std::to_string(m)).SetAsFloat(s.charged);
  }
  sumRow("ИТОГО", 0, paid, charged);
  Line(out, std::string("</") + element + ">");
  PackTotals.Sum += paid;
  PackTotals.Sum2 += charged;
  row.Post();
}

void Szv63Run::FinishPack(const std::string& code, int contract) {
  PatchPackTotalsSzv63(main_, code, PackTotals.Sum, PackTotals.Sum2, 4, contract);
  ReplaceWithFinalText(main_, std::nullopt);
  PacketHeader.CategoryCode = code;
  PackContractKind = contract;
  PreviewReport("\\inds63.frf", *main_.IndsTable, 0, 0);
  PreviewReport("\\sps2011.frf", *main_.IndsTable, 0, 0);
  packets::FillPackDescription(main_, packets::kDescrSzv63);
  ++main_.PackNumber;
}

}  // namespace

}  // namespace quarterly

namespace quarterly {

// "Формирование пачек СЗВ-6-3".
void BuildSzv63Packs(core::AccountList& main) {
  using namespace quarterly;
  CorrectionReportPeriod = {};
  DocumentCounter = 0;
  main.PayFilterGroup = 3;
  if (!PerOtch || PerOtch->ShowInMode(3) != vcl::mrOk) return;
  SetHeaderTexts(true);
  main.PackNumber = static_cast<int>(PerOtch->CSpinEdit1->Value());
  // The hidden period list (the first quarter after 2010) gives the period code that the
  // pack description records.
  main.SetReportPeriod(PerOtch->ListBox1->ItemIndex());
  const int year = core::State().ReportYear;
  // A correcting or cancelling pack is named by its year, the year the documents report.
  if (IsCorrectionKind(PacketHeader.CorrectionKind)) CorrectionReportPeriod = {year, 0, 0};
  Szv63Run(main).Run();
}

// "Суммы СЗВ-6-3" of the account menu: the account's СЗВ-6-3 sums in their editor.
void EditSzv63Sums(core::AccountList& main) {
  if (!Pens2011 || !Pens2011->Pn2011->Active()) return;
  if (main.AdsSpsLs->IsEmpty()) {
    vcl::MessageBox("Нет ни одного ЛС!", "Подтверждение", vcl::MB_OK);
    return;
  }
  dbf::Table& t = *Pens2011->Pn2011;
  const double ident = main.AdsSpsLs->FieldByName("IDENT").AsFloat();
  if (!ledgers::LocateLedgerRow(t, ident)) {
    vcl::MessageBox("Суммы по ЛС отсутсвуют!", "Подтверждение", vcl::MB_OK);
    ledgers::EnsureLedgerRow(t, ident);
  }
  const bool ok = Pens2011->ShowModal() == vcl::mrOk;
  if (t.State() == dbf::TableState::Browse) return;
  if (ok)
    t.Post();
  else
    t.Cancel();
}

}  // namespace quarterly
