// A service period appended by a payroll import.
#include <string>

#include "core/account_list.h"
#include "core/program_state.h"
#include "payroll/ImportSteps.h"
#include "platform/text/codepage.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FrmStg.h"
#include "records/ServiceTools.h"

namespace payroll {

namespace {

std::string Cut(const std::string& text, std::size_t chars) {
  return std::string(tx::LeftChars(tx::Trim(text), chars));
}

}  // namespace

bool AppendServicePeriodWith(const Columns* conditions, tx::Date start, tx::Date end, int position,
                             const std::string& code, int civilServiceType) {
  if (!Spisok_ls || !FrmStg || !FrmStg->AdsStag->Active()) return false;
  const int year = core::State().ReportYear;
  if (start.Year() != year || end.Year() != year) {
    vcl::MessageBox("Ошибка при добавлении стажа ЛС !Еще раз сбросьте данные из Тескарон!", kError, vcl::MB_OK);
    return false;
  }
  dbf::Table& stag = *FrmStg->AdsStag;
  if (stag.State() != dbf::TableState::Browse) stag.Post();
  if (position > 99) {
    records::RenumberAccountService();
    position = records::RenumberedPeriodCount + 1;
  }
  const double ident = Spisok_ls->AdsSpsLs->FieldByName("IDENT").AsFloat();
  stag.Append();
  stag.FieldByName("POZ").SetAsInteger(position);
  stag.FieldByName("IDENT").SetAsFloat(ident);
  stag.FieldByName("COUNT_LG").SetAsInteger(0);
  stag.FieldByName("DATA_N").SetAsDate(start);
  stag.FieldByName("DATA_E").SetAsDate(end);

  std::string stag3 = tx::Trim(code);
  if (tx::CharCount(stag3) < 3 && civilServiceType >= 1 && civilServiceType <= 5)
    stag3 = records::StateServiceCode(civilServiceType);
  stag.FieldByName("STAG3").SetAsString(Cut(stag3, 9));

  if (conditions) {
    const Columns& row = *conditions;
    auto text = [&](const char* to, const char* from, std::size_t chars) {
      if (dbf::Field* f = row.Find(from)) stag.FieldByName(to).SetAsString(Cut(f->AsString(), chars));
    };
    auto whole = [&](const char* to, const char* from) {
      if (dbf::Field* f = row.Find(from)) stag.FieldByName(to).SetAsInteger(f->AsInteger());
    };
    text("TERR_USL", "TER_COD", 3);
    text("OS_USL", "WORK", 8);
    text("OSN_STAG", "COD_STAG", 7);
    text("OSN_VSL", "KOD_VUS", 8);
    if (dbf::Field* f = row.Find("VUS3")) stag.FieldByName("VSL3").SetAsFloat(f->AsFloat());
    text("POZ_SPS", "POZICIA", 20);
    whole("VSL1", "VUS1");
    whole("VSL2", "VUS2");
    whole("STAG2", "PAR2");
    whole("STAG1", "PAR1");
  }
  return true;
}

bool AppendServicePeriodFromImport(tx::Date start, tx::Date end, int position, const std::string& code,
                                   int copyFlag, int civilServiceType) {
  if (copyFlag != 1 || !Spisok_ls) return AppendServicePeriodWith(nullptr, start, end, position, code, civilServiceType);
  const Columns row(*Spisok_ls->ImpTable);
  return AppendServicePeriodWith(&row, start, end, position, code, civilServiceType);
}

}  // namespace payroll
