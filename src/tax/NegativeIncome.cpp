#include "tax/NegativeIncome.h"

#include <string>
#include <vector>

#include "core/account_list.h"
#include "core/program_state.h"
#include "platform/dbf/sharing.h"
#include "platform/vcl/application.h"
#include "tax/FormNal.h"

namespace tax {

namespace {

struct Pending {
  std::string code;
  double amount = 0;
  int month = 0;
  int group = 0;
};

}  // namespace

void OffsetNegativeIncome(TFormNal* form) {
  if (!form || !Spisok_ls || !form->DoxTable->Active()) return;
  dbf::Table& t = *form->DoxTable;
  FilterIncomeToAccount(form, -1);
  dbf::Field& code = t.FieldByName("DOXOD");
  dbf::Field& dox = t.FieldByName("SUM_DOX");
  dbf::Field& skd = t.FieldByName("SUM_SKD");
  // The account's rows change together: a program stopped half way never leaves a reversal
  // zeroed with its income not yet lowered.
  dbf::Transaction tx(core::State().YearDir);

  std::vector<Pending> list;
  for (t.First(); !t.Eof(); t.Next()) {
    if (dox.AsFloat() < 0 && skd.AsFloat() == 0) {
      list.push_back({code.AsString(), dox.AsFloat(), t.FieldByName("MES").AsInteger(),
                      t.FieldByName("PRZ").AsInteger()});
      t.Edit();
      dox.SetAsFloat(0);
      t.Post();
    }
  }

  // A reversal is taken only off the same income of its own rate group: income of another
  // group is taxed at another rate (13 % and 15 % from 2021), and moving it there would change
  // both groups' tax. A row with an allowance is left as it is, so that its allowance never
  // stands above what is left of its income.
  dbf::Field& group = t.FieldByName("PRZ");
  for (t.First(); !t.Eof(); t.Next()) {
    if (skd.AsFloat() != 0) continue;
    for (Pending& p : list) {
      if (p.amount == 0 || p.code != code.AsString() || p.group != group.AsInteger()) continue;
      const double s = dox.AsFloat() + p.amount;
      t.Edit();
      if (s >= 0) {
        dox.SetAsFloat(s);
        p.amount = 0;
      } else {
        dox.SetAsFloat(0);
        p.amount = s;
      }
      t.Post();
    }
  }

  const double ident = Spisok_ls->AdsSpsLs->FieldByName("IDENT").AsFloat();
  for (const Pending& p : list) {
    if (p.amount == 0) continue;
    t.Append();
    t.FieldByName("IDENT").SetAsFloat(ident);
    t.FieldByName("PRZ").SetAsInteger(p.group);
    dox.SetAsFloat(p.amount);
    code.SetAsString(p.code);
    t.FieldByName("MES").SetAsInteger(p.month);
    t.Post();
  }
  tx.Commit();
  t.SetFilter("");
  t.SetFiltered(false);
}

}  // namespace tax
