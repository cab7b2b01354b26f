// Commands of the main window that open the archive of created reports.
#include "app/Spisok_ls.h"
#include "reportout/FormOldOtch.h"
#include "reportout/ReportArchive.h"

namespace {
void OpenSentReports(int kind) {
  if (FormOldOtch) FormOldOtch->OpenSentReports(kind);
}
}  // namespace

void TSpisok_ls::N127Click() { OpenSentReports(reportout::kSentSzvm); }
void TSpisok_ls::N129Click() { OpenSentReports(reportout::kSentNdfl2); }
void TSpisok_ls::N135Click() { OpenSentReports(reportout::kSentStag); }
void TSpisok_ls::N152Click() { OpenSentReports(reportout::kSentPsv); }
void TSpisok_ls::N1310Click1Click() { OpenSentReports(reportout::kSentEfs13); }
