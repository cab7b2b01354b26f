#include "tax/NdflPrintRows.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/rate_groups.h"
#include "core/utils.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "records/FormPodrazd.h"
#include "records/PersonalData.h"
#include "reportout/PeriodOtchNdfl.h"
#include "tax/FormNal.h"
#include "tax/IncomeNetting.h"
#include "tax/IncomeTax.h"
#include "tax/TaxDataChecks.h"
#include "tax/TaxFiles.h"

int PrintCertificateNumber = 0;
int NdflAttribute = 1;

namespace tax {

namespace {

// forma_3.DBF has four triples of social-deduction notices, numbered 2 to 5; later
// notices are not printed.
constexpr int kLastSocialNotice = 5;

void SetText(dbf::Table& t, const std::string& field, const std::string& v) {
  t.FieldByName(field).SetAsString(v);
}

// Fields of a table by a fixed list of names, looked up once per opening of the table:
// the print rows are set field by field for every person of a run.
template <std::size_t N>
class KeptFields {
 public:
  explicit KeptFields(const std::array<const char*, N>& names) : names_(names) {}
  // Each name is looked up when first used, so a field a layout lacks fails only where it
  // is used.
  dbf::Field& operator()(dbf::Table& t, std::size_t i) {
    if (stamp_ != t.FieldsStamp()) {
      fields_.fill(nullptr);
      stamp_ = t.FieldsStamp();
    }
    if (!fields_[i]) fields_[i] = &t.FieldByName(names_[i]);
    return *fields_[i];
  }

 private:
  std::array<const char*, N> names_;
  std::array<dbf::Field*, N> fields_{};
  std::uint64_t stamp_ = 0;
};

// The account's fields the person columns read, in the order of kAccountNames.
enum AccountField : std::size_t {
  aTN, aFAM, aIMA, aOTCH, aDAT_BORN, aSEX, aGRAGD, aREZ, aADR_IN, aTYPE_DOC, aSERIA, aNOMER, aDATA_PASP,
  aKOMM_PASP, aIND_REG, aADR_REG, aKD_REG, aTP_NDFL, aPZ_NDFL, aKR_NDFL, kAccountFieldCount
};
constexpr std::array<const char*, kAccountFieldCount> kAccountNames = {
    "TN",      "FAM",   "IMA",   "OTCH",      "DAT_BORN",  "SEX",     "GRAGD",  "REZ",     "ADR_IN",  "TYPE_DOC",
    "SERIA",   "NOMER", "DATA_PASP", "KOMM_PASP", "IND_REG", "ADR_REG", "KD_REG", "TP_NDFL", "PZ_NDFL", "KR_NDFL"};

// The print table's person columns, in the order of kPrintNames.
enum PrintField : std::size_t {
  pTN, pFAM, pNAME, pOTCH, pOKATO1, pKPP1, pN_NDFL1, pFIO_OT, pORG_OT, pDOC_OT, pPR_FAM, pDATE_R, pSEX,
  pKOD_STATE, pKOD_STATE1, pADR_IN, pKOD_DOC, pPSP_SER, pPSPN, pDATE_V, pKEM_VD, pINDEX, pDISTRICT, pTOWN,
  pNAS_PNK, pSTREET, pHOUSE, pKOR, pFLAT, pINN, pKOD_REG, pREZID, pSTATUS, pNOM_POZ, pNOM_NDFL, pKOR_NDFL,
  pPRZ_PLT, kPrintFieldCount
};
constexpr std::array<const char*, kPrintFieldCount> kPrintNames = {
    "TN",      "FAM",     "NAME",     "OTCH",    "OKATO1",  "KPP1",   "N_NDFL1",  "FIO_OT",  "ORG_OT",   "DOC_OT",
    "PR_FAM",  "DATE_R",  "SEX",      "KOD_STATE", "KOD_STATE1", "ADR_IN", "KOD_DOC", "PSP_SER", "PSPN", "DATE_V",
    "KEM_VD",  "INDEX",   "DISTRICT", "TOWN",    "NAS_PNK", "STREET", "HOUSE",    "KOR",     "FLAT",     "INN",
    "KOD_REG", "REZID",   "STATUS",   "NOM_POZ", "NOM_NDFL", "KOR_NDFL", "PRZ_PLT"};

void WriteNotice(dbf::Table& print, dbf::Table& notices, const std::string& suffix) {
  SetText(print, "NM_UV" + suffix, notices.FieldByName("N_UV").AsString());
  print.FieldByName("DT_UV" + suffix).SetAsDate(notices.FieldByName("DATA_UV").AsDate());
  SetText(print, "KD_UV" + suffix, notices.FieldByName("N_NAL").AsString());
}

}  // namespace

NdflRequisites ResolveNdflRequisites(core::AccountList& main) {
  dbf::Table& acc = *main.AdsSpsLs;
  NdflRequisites r;
  const std::string own = tx::Trim(acc.FieldByName("OKATO").AsString());
  r.okato = own.empty() ? Card("OKATO") : own;
  auto fromSettings = [&] {
    r.signerName = Card("OTHET");
    r.signerOrganisation = tx::Trim(main.RepresentativeOrganisation);
    r.signerDocument = tx::Trim(main.RepresentativeDocument);
    r.signerKind = main.SignerKind;
  };
  if (!own.empty() && FormPodrazd && FormPodrazd->FindSubdivision(own, "", "", 0)) {
    dbf::Table& pdr = *FormPodrazd->OkatoTable;
    auto f = [&](const char* name) { return tx::Trim(pdr.FieldByName(name).AsString()); };
    r.okato = f("OKATO");
    r.kpp = f("KPP");
    r.taxOffice = f("N_NAL");
    r.signerName = f("FIO");
    r.signerOrganisation = f("ORG");
    r.signerDocument = f("DOC");
    const int kind = pdr.FieldByName("PR").AsInteger();
    r.signerKind = kind != 0 ? kind : main.SignerKind;
    if (r.signerName.empty()) {
      fromSettings();
    } else {
      const std::string name = f("PODR");
      r.signerSubdivision =
          name.empty() ? tx::Format("с ОКТМО %s, КПП %s", r.okato, r.kpp) : "\"" + name + "\"";
    }
    return r;
  }
  r.kpp = Card("KPP");
  r.taxOffice = Card("N_NAL");
  fromSettings();
  return r;
}

void AppendNdflPersonRow(core::AccountList& main, int, const std::string& okato, const std::string& kpp,
                         const std::string& taxOffice, const std::string& signerName,
                         const std::string& signerDocument, const std::string& signerOrganisation,
                         int signerKind) {
  static KeptFields<kAccountFieldCount> accountFields(kAccountNames);
  static KeptFields<kPrintFieldCount> printFields(kPrintNames);
  dbf::Table& acc = *main.AdsSpsLs;
  dbf::Table& t = *main.IndsTable;
  auto a = [&](AccountField f) -> dbf::Field& { return accountFields(acc, f); };
  auto p = [&](PrintField f) -> dbf::Field& { return printFields(t, f); };
  t.Append();
  p(pTN).SetAsString(a(aTN).AsRawString());
  p(pFAM).SetAsString(tx::Upper(a(aFAM).AsString()));
  p(pNAME).SetAsString(tx::Upper(a(aIMA).AsString()));
  p(pOTCH).SetAsString(tx::Upper(a(aOTCH).AsString()));
  p(pOKATO1).SetAsString(okato);
  p(pKPP1).SetAsString(kpp);
  p(pN_NDFL1).SetAsString(taxOffice);
  p(pFIO_OT).SetAsString(signerName);
  p(pORG_OT).SetAsString(signerOrganisation);
  p(pDOC_OT).SetAsString(signerDocument);
  p(pPR_FAM).SetAsInteger(signerKind);
  p(pDATE_R).SetAsDate(a(aDAT_BORN).AsDate());
  p(pSEX).SetAsString(a(aSEX).AsBoolean() ? "1" : "0");
  const int citizenship = a(aGRAGD).AsInteger();
  p(pKOD_STATE).SetAsInteger(citizenship == 0 ? 643 : citizenship);
  const int foreign = (citizenship == 643 || citizenship == 0 || a(aREZ).AsBoolean()) ? 0 : citizenship;
  p(pKOD_STATE1).SetAsInteger(foreign);
  if (foreign != 0) p(pADR_IN).SetAsString(a(aADR_IN).AsString());
  p(pKOD_DOC).SetAsString(a(aTYPE_DOC).AsString());
  p(pPSP_SER).SetAsString(a(aSERIA).AsString());
  p(pPSPN).SetAsString(a(aNOMER).AsString());
  p(pDATE_V).SetAsString(DateToStr(a(aDATA_PASP).AsDate()));
  p(pKEM_VD).SetAsString(a(aKOMM_PASP).AsString());
  p(pINDEX).SetAsInteger(a(aIND_REG).AsInteger());
  const records::AddressSplit address = records::SplitAddress(a(aADR_REG).AsString());
  p(pDISTRICT).SetAsString(address.parts[2]);
  p(pTOWN).SetAsString(address.parts[3]);
  p(pNAS_PNK).SetAsString(address.parts[4]);
  p(pSTREET).SetAsString(address.parts[5]);
  p(pHOUSE).SetAsString(address.parts[6]);
  p(pKOR).SetAsString(address.parts[7]);
  p(pFLAT).SetAsString(address.parts[8]);
  p(pINN).SetAsString(WrittenPersonInn(acc));
  p(pKOD_REG).SetAsString(a(aKD_REG).AsString());
  p(pREZID).SetAsInteger(a(aREZ).AsBoolean() ? 1 : 0);
  // The taxpayer's status as the certificate files state it.
  p(pSTATUS).SetAsInteger(core::State().ReportYear < 2015 ? (a(aREZ).AsBoolean() ? 1 : 2)
                                                          : TaxpayerStatus(a(aTP_NDFL).AsInteger()));
  p(pNOM_POZ).SetAsInteger(DocumentCounter);
  if (PeriodOtchNdfl && PeriodOtchNdfl->CheckBox1->Checked()) PrintCertificateNumber = a(aPZ_NDFL).AsInteger();
  p(pNOM_NDFL).SetAsInteger(PrintCertificateNumber);
  if (core::State().ReportYear > 2014) p(pKOR_NDFL).SetAsInteger(a(aKR_NDFL).AsInteger());
  p(pPRZ_PLT).SetAsInteger(NdflAttribute);
}

// The columns of one rate group, repeated on every row of the group.
void WriteNdflGroupColumns(core::AccountList& main, TFormNal& form, int group, double rate) {
  dbf::Table& acc = *main.AdsSpsLs;
  dbf::Table& t = *main.IndsTable;
  const int year = core::State().ReportYear;
  const core::RateGroup& g = *core::RateGroupOf(group, year);
  auto a = [&](const char* stem) { return acc.FieldByName(tx::Format("%s%i", stem, g.fieldNumber)).AsFloat(); };

  if (group == core::kGroupMain && form.StdDeductionTotal + form.PropertyDeductionTotal > 0) {
    // One column a code, as the totals count it: a code below 0 counts nothing.
    int i = 0;
    for (const DeductionCodeTotal& d : DeductionCodeTotals(&form)) {
      if (d.sum < 0) continue;
      if (++i > 12) break;
      t.FieldByName(tx::Format("S_V%i", i)).SetAsFloat(d.sum);
      SetText(t, tx::Format("KOD%i", i), d.code);
    }
  }
  const double base = form.GroupTaxableTotal - form.StdDeductionTotal - form.PropertyDeductionTotal;
  // Nothing is stated above the group's income: a deduction beyond it was not given.
  const double standard = std::max(0.0, std::min(form.StdDeductionTotal, form.GroupTaxableTotal));
  t.FieldByName("DOX").SetAsFloat(form.GroupIncomeTotal);
  t.FieldByName("OBDX").SetAsFloat(base > 0 ? base : 0);
  t.FieldByName("VCH").SetAsFloat(standard);
  t.FieldByName("VCHS").SetAsFloat(std::max(0.0, std::min(form.PropertyDeductionTotal, form.GroupTaxableTotal - standard)));

  if (g.InAccountFields()) {
    t.FieldByName("NALOG").SetAsFloat(a("PD_NAL"));
    t.FieldByName("VZ_NAL").SetAsFloat(a("VZ_NAL"));
    t.FieldByName("IZLNAL").SetAsFloat(a("IZLNAL"));
    t.FieldByName("PEREDNAL").SetAsFloat(a("PEREDNAL"));
    // From 2022 the offset column holds only a profit tax offset.
    if (year < 2022 || g.offsetField) t.FieldByName("ZCH_NAL").SetAsFloat(a("ZCH_NAL"));
    t.FieldByName("OLDUNAL").SetAsFloat(a("OLDUNAL"));
    t.FieldByName("OLDDNAL").SetAsFloat(a("OLDDNAL"));
  } else {
    LoadRateSideFile(&form, group);
    const RateSideValues& v = *form.SideValues(group);
    t.FieldByName("NALOG").SetAsFloat(v.Withheld);
    t.FieldByName("VZ_NAL").SetAsFloat(v.Transferred);
    t.FieldByName("IZLNAL").SetAsFloat(v.OverWithheld);
    t.FieldByName("PEREDNAL").SetAsFloat(v.NotWithheld);
    if (g.offsetField) t.FieldByName("ZCH_NAL").SetAsFloat(acc.FieldByName(g.offsetField).AsFloat());
  }

  t.FieldByName("PRNAL").SetAsBoolean(main.MonthlyNdfl && rate != 13);
  // Most persons have no notices at all: one look answers for every kind.
  const bool notices = year >= 2015 && CountNoticesOfKind(&form, -1) > 0;
  if (g.advance != core::AdvancePayments::None && year >= 2015) {
    t.FieldByName("NAL_IN").SetAsFloat(acc.FieldByName("AVANS_PL1").AsFloat());
    if (notices && CountNoticesOfKind(&form, 2) > 0) {
      form.TableUved->First();
      WriteNotice(t, *form.TableUved, "1");
    }
  }
  if (form.PropertyDeductionTotal > 0) {
    if (year < 2015) {
      SetText(t, "NM_UV", acc.FieldByName("N_UV").AsString());
      t.FieldByName("DT_UV").SetAsDate(acc.FieldByName("DATA_UV").AsDate());
      SetText(t, "KD_UV", acc.FieldByName("N_NAL").AsString());
    } else if (notices && CountNoticesOfKind(&form, 0) > 0) {
      form.TableUved->First();
      WriteNotice(t, *form.TableUved, "");
    }
  }
  if (year > 2015 && notices && CountNoticesOfKind(&form, 1) > 0) {
    dbf::Table& u = *form.TableUved;
    int n = 2;
    for (u.First(); !u.Eof() && n <= kLastSocialNotice; u.Next()) {
      if (tx::Trim(u.FieldByName("N_UV").AsString()).empty()) continue;
      WriteNotice(t, u, std::to_string(n++));
    }
  }
  t.FieldByName("PR").SetAsInteger(group);
  t.FieldByName("PROC").SetAsFloat(rate);
  SetText(t, "KBK", g.printKbk ? std::string(g.printKbk) : main.Kbk);
  // The computed tax as the window states it: the stored tax with monthly income tax at a
  // rate other than 13 (the tax of its rows while none is stored), else the rate's share of
  // the base.
  double computed = TaxOf(base > 0 ? base : 0, rate);
  if (t.FieldByName("PRNAL").AsBoolean()) {
    computed = t.FieldByName("NALOG").AsFloat();
    if (computed == 0) computed = form.GroupComputedTax;
  }
  t.FieldByName("NAL_ISCH").SetAsFloat(computed);
}

int FillNdflPrintRows(core::AccountList& main) {
  if (!FormNal) return 1;
  TFormNal& form = *FormNal;
  dbf::Table& acc = *main.AdsSpsLs;
  const NdflRequisites req = ResolveNdflRequisites(main);
  const bool resident = acc.FieldByName("REZ").AsBoolean();
  const int year = core::State().ReportYear;
  ComputeDeductionTotals(&form);
  bool personStarted = false;
  double groupZeroAdvance = 0;
  for (int group = 0; group < kRateGroups; ++group) {
    if (group != core::kGroupMain) {
      form.StdDeductionTotal = 0;
      form.PropertyDeductionTotal = 0;
    }
    ComputeIncomeTotalsForRate(&form, group);
    const double rate = GroupRate(group, year, resident);
    // The rows as the certificate lists them: reversals netted, a deduction up to its
    // income; a row the netting emptied is not printed (a row of 0 as recorded still is).
    std::vector<IncomeEntry> entries = NettedIncomeEntries(*form.DoxTable);
    std::erase_if(entries, [](const IncomeEntry& e) { return e.amount == 0 && e.recorded != 0; });
    const core::AdvancePayments advances = core::RateGroupOf(group, year)->advance;
    const bool advanceColumn = year >= 2015 && advances != core::AdvancePayments::None;
    double advance = 0;
    int slot = 0;
    int k = 0;
    for (const IncomeEntry& e : entries) {
      dbf::Table& t = *main.IndsTable;
      if (k == 0 || slot == 2) {
        if (k == 0) {
          ++DocumentCounter;
          if (!personStarted) ++PrintCertificateNumber;
          personStarted = true;
        }
        AppendNdflPersonRow(main, group, req.okato, req.kpp, req.taxOffice, req.signerName,
                            req.signerDocument, req.signerOrganisation, req.signerKind);
        WriteNdflGroupColumns(main, form, group, rate);
        if (advanceColumn) {
          // The fixed advance payments as the certificate files credit them, not the whole
          // sum paid: up to the group's tax still due (computed less withheld in group 0,
          // less transferred in the 30 % group), what group 0 took not offered again.
          if (k == 0) {
            const bool first = advances == core::AdvancePayments::First;
            const double paid = RoundHalfUp(t.FieldByName(first ? "NALOG" : "VZ_NAL").AsFloat());
            const double offered =
                RoundHalfUp(acc.FieldByName("AVANS_PL1").AsFloat()) - (first ? 0 : groupZeroAdvance);
            advance = std::max(0.0, std::min(offered, t.FieldByName("NAL_ISCH").AsFloat() - paid));
            if (first) groupZeroAdvance = advance;
          }
          t.FieldByName("NAL_IN").SetAsFloat(advance);
        }
        slot = 0;
      }
      const std::string n = std::to_string(slot + 1);
      t.FieldByName("MES" + n).SetAsInteger(e.month);
      SetText(t, "KOD_DOX" + n, e.code);
      t.FieldByName("SUM_DOX" + n).SetAsFloat(e.amount);
      SetText(t, "KOD_SKD" + n, e.allowanceCode);
      t.FieldByName("SUM_SKD" + n).SetAsFloat(e.allowance);
      ++slot;
      ++k;
    }
  }
  return 1;
}

}  // namespace tax
