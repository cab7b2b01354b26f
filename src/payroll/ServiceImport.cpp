// The service export pf_stg.dbf: personal data of every person and, when the user agrees,
// each person's service periods of the whole reporting year anew from the export's rows.
#include "core/account_list.h"
#include "core/program_state.h"
#include "core/utils.h"
#include "payroll/ExportFields.h"
#include "payroll/PersonWalk.h"
#include "platform/os/files.h"
#include "platform/vcl/application.h"

namespace payroll {

void ImportServicePeriodData(int importMode) {
  PersonImportSpec spec;
  spec.file = "pf_stg.dbf";
  spec.cdx = "pf_stg.cdx";
  // The only check of the content is the year.
  spec.civil = CivilService::PerPerson;
  spec.contract = ContractFlag::Required;
  spec.window = [](tx::Date& s, tx::Date& e) {
    PeriodCode = 0;
    int firstMonth = 0, monthCount = 0;
    Spisok_ls->GetPeriodBounds(s, e, firstMonth, monthCount);
  };
  spec.rules.deleteAll = true;
  spec.personalData = [](const Columns& row, const ImportRunState& run, const ImportPersonState& p) {
    if (p.NewAccount || run.ImportMode == 6) {
      TakeNamesAsked(row.Text("OTCH"), row.Text("FAM"), row.Text("IMA"));
      TakePensionPersonalData(row, PersonalDataOptions{});
    }
    Spisok_ls->AdsSpsLs->FieldByName("BL_D").SetAsInteger(p.CivilServiceType);
    TakeDatesAndPost(row);
  };
  RunPersonImport(spec, importMode);
}

}  // namespace payroll
