#include "app/Program.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <filesystem>

#include "app/Forms.h"
#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "core/layouts.h"
#include "core/utils.h"
#include "efs1/VoluntaryRegister.h"
#include "packets/PacketState.h"
#include "platform/report/preview.h"
#include "platform/vcl/application.h"
#include "quarterly/QuarterlyState.h"
#include "records/ServiceTools.h"
#include "reportout/Printing.h"
#include "tax/NdflPrintRows.h"

namespace app {

void ResetSharedState() {
  DateSeparator = '.';
  PeriodCode = 0;
  DocumentCounter = 0;
  SelectionArgument.clear();
  CorrectionReportPeriod = {};
  HeadcountTotal = 0.0;
  // The working values of the subsystems' commands.
  EarningsTotal = BenefitsTotal = Contribution1Total = Contribution28Total = FundedPartTotal = 0.0;
  PayerCount = 0;
  PacketHeader = {};
  PackTotals.Clear();
  PackContractKind = PackInventoryLength = IndividualInfoMode = NoAddressFlag = 0;
  DocumentSumR = DocumentSumZ = DocumentPaidR = DocumentPaidZ = ComputedInsuranceTotal = 0.0;
  FirstReportMonth = 1;
  ReportMonthCount = 12;
  std::fill(std::begin(MonthHasService), std::end(MonthHasService), 0);
  ApplicationPacketKind = 3;
  InsurerIsEntrepreneur = 0;
  PrintCertificateNumber = 0;
  NdflAttribute = 1;
  efs1::VoluntaryOrderNumber.clear();
  efs1::VoluntaryTotals = {};
  efs1::VoluntaryRegisterKind = 0;
  quarterly::PensionSumsMode = -1;
  records::RenumberedPeriodCount = 0;
}

vcl::ScenarioHooks MakeScenarioHooks() {
  vcl::ScenarioHooks hooks;
  hooks.start = [] {
    // A second "start" is a new run of the program: the windows of the first one go and
    // the run starts again in the program folder.
    if (Period) {
      std::filesystem::path programDir = Period->ProgramDir;
      vcl::App().DestroyForms();
      if (!programDir.empty()) std::filesystem::current_path(programDir);
    }
    ResetSharedState();
    // As the window program does: a fault of the report engine is an error box.
    report::SetErrorHandler([](const std::string& message) { vcl::MessageBox(message, "Ошибка", vcl::MB_OK); });
    CreateStartForms();
    vcl::App().Run();
  };
  return hooks;
}

}  // namespace app
