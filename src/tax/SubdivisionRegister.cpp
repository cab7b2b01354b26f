#include "tax/SubdivisionRegister.h"

#include <algorithm>

#include "core/account_list.h"
#include "core/program_state.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "records/FormPodrazd.h"
#include "reportout/PerOtch.h"
#include "reportout/PeriodOtchNdfl.h"
#include "tax/FormNal.h"
#include "tax/NdflPrint.h"
#include "tax/NdflPrintRows.h"
#include "tax/Print.h"
#include "tax/TaxFiles.h"

namespace tax {

namespace {

void Add(dbf::Table& t, const char* field, double v) {
  dbf::Field& f = t.FieldByName(field);
  f.SetAsFloat(f.AsFloat() + v);
}

}  // namespace

int AddAccountToSubdivisionRegister(core::AccountList& main) {
  if (!FormNal) return 1;
  TFormNal& form = *FormNal;
  dbf::Table& acc = *main.AdsSpsLs;
  dbf::Table& t = *main.IndsTable;
  const int year = core::State().ReportYear;
  const bool resident = acc.FieldByName("REZ").AsBoolean();

  const std::string own = tx::Trim(acc.FieldByName("OKATO").AsString());
  std::string key, okato = own.empty() ? Card("OKATO") : own, kpp = Card("KPP"), office = Card("N_NAL"), name;
  if (!own.empty() && FormPodrazd && FormPodrazd->FindSubdivision(own, "", "", 0)) {
    dbf::Table& pdr = *FormPodrazd->OkatoTable;
    key = own;
    okato = tx::Trim(pdr.FieldByName("OKATO").AsString());
    kpp = tx::Trim(pdr.FieldByName("KPP").AsString());
    office = tx::Trim(pdr.FieldByName("N_NAL").AsString());
    name = pdr.FieldByName("PODR").AsString();
  }

  ComputeDeductionTotals(&form);
  const double advance = acc.FieldByName("AVANS_PL1").AsFloat();
  double credited = 0;
  for (int group = 0; group < kRateGroups; ++group) {
    const core::RateGroup& g = *core::RateGroupOf(group, year);
    if (group != core::kGroupMain) {
      form.StdDeductionTotal = 0;
      form.PropertyDeductionTotal = 0;
    }
    // Until 2010 a non-resident's income of every group stands on the register's 30 % line.
    const int pr = (!resident && year < 2011) ? core::kGroup30 : group;
    const int rate = g.Rate(resident);
    ComputeIncomeTotalsForRate(&form, group);

    if (t.Locate("OKATO1;PR", {dbf::Value(key), dbf::Value(static_cast<double>(pr))})) {
      t.Edit();
    } else {
      t.Append();
      t.FieldByName("OKATO1").SetAsString(key);
      t.FieldByName("PR").SetAsInteger(pr);
      t.FieldByName("KPPO").SetAsString(kpp);
      t.FieldByName("N_NALO").SetAsString(office);
      t.FieldByName("OKATO").SetAsString(okato);
      t.FieldByName("PROC").SetAsFloat(rate);
      if (!key.empty()) t.FieldByName("NAME").SetAsString(name);
      for (const char* f : {"SUM_VAL", "SUM_VCH", "SUM_OB", "RAS_NAL", "SUM_NAL", "AVANS"}) t.FieldByName(f).SetAsFloat(0);
    }
    double base = form.GroupTaxableTotal - form.StdDeductionTotal - form.PropertyDeductionTotal;
    if (base < 0) base = 0;
    const double tax = TaxOf(base, rate);
    // The standard and property deductions as far as the income takes them, as the
    // certificates count them: the rest is not a deduction given, and income less deductions
    // stays the base beside it.
    const double taxable = std::max(0.0, form.GroupTaxableTotal);
    const double standard = std::min(form.StdDeductionTotal, taxable);
    const double property = std::min(form.PropertyDeductionTotal, taxable - standard);
    Add(t, "SUM_VAL", form.GroupIncomeTotal);
    Add(t, "SUM_VCH", form.GroupAllowanceTotal + standard + property);
    Add(t, "SUM_OB", base);
    Add(t, "RAS_NAL", tax);

    double withheld = 0;
    if (g.InAccountFields()) {
      const std::string n = std::to_string(g.fieldNumber);
      withheld = acc.FieldByName("PD_NAL" + n).AsFloat();
      if (g.advance == core::AdvancePayments::First) {
        const double due =
            tax - withheld + acc.FieldByName("IZLNAL" + n).AsFloat() - acc.FieldByName("PEREDNAL" + n).AsFloat();
        credited = std::max(0.0, std::min(advance, due));
        Add(t, "AVANS", credited);
      }
    } else {
      LoadRateSideFile(&form, group);
      withheld = form.SideValues(group)->Withheld;
      if (g.advance == core::AdvancePayments::Rest)
        Add(t, "AVANS", std::max(0.0, std::min(advance - credited, tax - withheld)));
    }
    Add(t, "SUM_NAL", withheld);
    t.Post();
  }
  return 1;
}

}  // namespace tax
