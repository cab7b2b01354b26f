#include "pfr/PersonFields.h"

#include "core/account_list.h"
#include "platform/dbf/table.h"

namespace pfr {

PersonFields CurrentPersonFields(core::AccountList& main) {
  dbf::Table& a = *main.AdsSpsLs;
  PersonFields p;
  p.tn = a.FieldByName("TN").AsRawString();
  p.fam = a.FieldByName("FAM").AsString();
  p.ima = a.FieldByName("IMA").AsString();
  p.otch = a.FieldByName("OTCH").AsString();
  p.inn = a.FieldByName("INN").AsString();
  p.snils = main.GetCurrentSnils();
  p.born = a.FieldByName("DAT_BORN").AsDate();
  p.dismissal = a.FieldByName("DATE_UVOL").AsDate();
  p.gragd = a.FieldByName("GRAGD").AsInteger();
  p.ident = a.FieldByName("IDENT").AsFloat();
  return p;
}

}  // namespace pfr
