#include "tax/NdflPrintRows.h"

#include <algorithm>
#include <vector>

#include "core/account_list.h"
#include "core/program_state.h"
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
  dbf::Table& acc = *main.AdsSpsLs;
  dbf::Table& t = *main.IndsTable;
  auto a = [&](const char* name) -> dbf::Field& { return acc.FieldByName(name); };
  t.Append();
  SetText(t, "TN", a("TN").AsRawString());
  SetText(t, "FAM", tx::Upper(a("FAM").AsString()));
  SetText(t, "NAME", tx::Upper(a("IMA").AsString()));
  SetText(t, "OTCH", tx::Upper(a("OTCH").AsString()));
  SetText(t, "OKATO1", okato);
  SetText(t, "KPP1", kpp);
  SetText(t, "N_NDFL1", taxOffice);
  SetText(t, "FIO_OT", signerName);
  SetText(t, "ORG_OT", signerOrganisation);
  SetText(t, "DOC_OT", signerDocument);
  t.FieldByName("PR_FAM").SetAsInteger(signerKind);
  t.FieldByName("DATE_R").SetAsDate(a("DAT_BORN").AsDate());
  SetText(t, "SEX", a("SEX").AsBoolean() ? "1" : "0");
  const int citizenship = a("GRAGD").AsInteger();
  t.FieldByName("KOD_STATE").SetAsInteger(citizenship == 0 ? 643 : citizenship);
  const int foreign = (citizenship == 643 || citizenship == 0 || a("REZ").AsBoolean()) ? 0 : citizenship;
  t.FieldByName("KOD_STATE1").SetAsInteger(foreign);
  if (foreign != 0) SetText(t, "ADR_IN", a("ADR_IN").AsString());
  SetText(t, "KOD_DOC", a("TYPE_DOC").AsString());
  SetText(t, "PSP_SER", a("SERIA").AsString());
  SetText(t, "PSPN", a("NOMER").AsString());
  SetText(t, "DATE_V", DateToStr(a("DATA_PASP").AsDate()));
  SetText(t, "KEM_VD", a("KOMM_PASP").AsString());
  t.FieldByName("INDEX").SetAsInteger(a("IND_REG").AsInteger());
  const records::AddressSplit address = records::SplitAddress(a("ADR_REG").AsString());
  SetText(t, "DISTRICT", address.parts[2]);
  SetText(t, "TOWN", address.parts[3]);
  SetText(t, "NAS_PNK", address.parts[4]);
  SetText(t, "STREET", address.parts[5]);
  SetText(t, "HOUSE", address.parts[6]);
  SetText(t, "KOR", address.parts[7]);
  SetText(t, "FLAT", address.parts[8]);
  SetText(t, "INN", WrittenPersonInn(acc));
  SetText(t, "KOD_REG", a("KD_REG").AsString());
  t.FieldByName("REZID").SetAsInteger(a("REZ").AsBoolean() ? 1 : 0);
  // The taxpayer's status as the certificate files state it.
  t.FieldByName("STATUS").SetAsInteger(core::State().ReportYear < 2015 ? (a("REZ").AsBoolean() ? 1 : 2)
                                                                       : TaxpayerStatus(a("TP_NDFL").AsInteger()));
  t.FieldByName("NOM_POZ").SetAsInteger(DocumentCounter);
  if (PeriodOtchNdfl && PeriodOtchNdfl->CheckBox1->Checked()) PrintCertificateNumber = a("PZ_NDFL").AsInteger();
  t.FieldByName("NOM_NDFL").SetAsInteger(PrintCertificateNumber);
  if (core::State().ReportYear > 2014) t.FieldByName("KOR_NDFL").SetAsInteger(a("KR_NDFL").AsInteger());
  t.FieldByName("PRZ_PLT").SetAsInteger(NdflAttribute);
}

// The columns of one rate group, repeated on every row of the group.
void WriteNdflGroupColumns(core::AccountList& main, TFormNal& form, int group, double rate) {
  dbf::Table& acc = *main.AdsSpsLs;
  dbf::Table& t = *main.IndsTable;
  const int year = core::State().ReportYear;
  auto a = [&](const char* stem) { return acc.FieldByName(tx::Format("%s%i", stem, group + 1)).AsFloat(); };

  if (group == 0 && form.StdDeductionTotal + form.PropertyDeductionTotal > 0) {
    FilterDeductionsToAccount(&form);
    dbf::Table& vch = *form.VchTable;
    int i = 0;
    for (vch.First(); !vch.Eof() && i < 12; vch.Next()) {
      ++i;
      t.FieldByName(tx::Format("S_V%i", i)).SetAsFloat(vch.FieldByName("SUM_VCH").AsFloat());
      SetText(t, tx::Format("KOD%i", i), vch.FieldByName("KOD_VCH").AsString());
    }
  }
  const double base = form.GroupTaxableTotal - form.StdDeductionTotal - form.PropertyDeductionTotal;
  const double standard = std::min(form.StdDeductionTotal, form.GroupTaxableTotal);
  t.FieldByName("DOX").SetAsFloat(form.GroupIncomeTotal);
  t.FieldByName("OBDX").SetAsFloat(base > 0 ? base : 0);
  t.FieldByName("VCH").SetAsFloat(standard);
  t.FieldByName("VCHS").SetAsFloat(std::min(form.PropertyDeductionTotal, form.GroupTaxableTotal - standard));

  if (group <= 2) {
    t.FieldByName("NALOG").SetAsFloat(a("PD_NAL"));
    t.FieldByName("VZ_NAL").SetAsFloat(a("VZ_NAL"));
    t.FieldByName("IZLNAL").SetAsFloat(a("IZLNAL"));
    t.FieldByName("PEREDNAL").SetAsFloat(a("PEREDNAL"));
    if (year < 2022 || group == 2) t.FieldByName("ZCH_NAL").SetAsFloat(a("ZCH_NAL"));
    t.FieldByName("OLDUNAL").SetAsFloat(a("OLDUNAL"));
    t.FieldByName("OLDDNAL").SetAsFloat(a("OLDDNAL"));
  } else {
    if (group == 3) {
      LoadRate30SideFile(&form);
    } else {
      LoadRate15SideFiles(&form);
    }
    const RateSideValues& v = *form.SideValues(group);
    t.FieldByName("NALOG").SetAsFloat(v.Withheld);
    t.FieldByName("VZ_NAL").SetAsFloat(v.Transferred);
    t.FieldByName("IZLNAL").SetAsFloat(v.OverWithheld);
    t.FieldByName("PEREDNAL").SetAsFloat(v.NotWithheld);
    if (group == 5) t.FieldByName("ZCH_NAL").SetAsFloat(acc.FieldByName("ZCH_NAL2").AsFloat());
  }

  t.FieldByName("PRNAL").SetAsBoolean(main.MonthlyNdfl && rate != 13);
  if ((group == 0 || group == 3) && year >= 2015) {
    t.FieldByName("NAL_IN").SetAsFloat(acc.FieldByName("AVANS_PL1").AsFloat());
    if (CountNoticesOfKind(&form, 2) > 0) {
      form.TableUved->First();
      WriteNotice(t, *form.TableUved, "1");
    }
  }
  if (form.PropertyDeductionTotal > 0) {
    if (year < 2015) {
      SetText(t, "NM_UV", acc.FieldByName("N_UV").AsString());
      t.FieldByName("DT_UV").SetAsDate(acc.FieldByName("DATA_UV").AsDate());
      SetText(t, "KD_UV", acc.FieldByName("N_NAL").AsString());
    } else if (CountNoticesOfKind(&form, 0) > 0) {
      form.TableUved->First();
      WriteNotice(t, *form.TableUved, "");
    }
  }
  if (year > 2015 && CountNoticesOfKind(&form, 1) > 0) {
    dbf::Table& u = *form.TableUved;
    int n = 2;
    for (u.First(); !u.Eof() && n <= kLastSocialNotice; u.Next()) {
      if (tx::Trim(u.FieldByName("N_UV").AsString()).empty()) continue;
      WriteNotice(t, u, std::to_string(n++));
    }
  }
  t.FieldByName("PR").SetAsInteger(group);
  t.FieldByName("PROC").SetAsFloat(rate);
  SetText(t, "KBK", rate == 15 ? std::string("18210102080011000110") : main.Kbk);
  // The computed tax as the window states it: the stored tax with monthly income tax at a
  // rate other than 13, else the rate's share of the base.
  t.FieldByName("NAL_ISCH").SetAsFloat(t.FieldByName("PRNAL").AsBoolean() ? t.FieldByName("NALOG").AsFloat()
                                                                           : TaxOf(base > 0 ? base : 0, rate));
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
  for (int group = 0; group < kRateGroups; ++group) {
    if (group > 0) {
      form.StdDeductionTotal = 0;
      form.PropertyDeductionTotal = 0;
    }
    ComputeIncomeTotalsForRate(&form, group);
    const double rate = GroupRate(group, year, resident);
    // The rows as the certificate lists them: reversals netted; a row the netting emptied
    // is not printed (a row of 0 as recorded still is).
    std::vector<IncomeEntry> entries = NettedIncomeEntries(*form.DoxTable);
    std::erase_if(entries, [](const IncomeEntry& e) { return e.amount == 0 && e.recorded != 0; });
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
