// The main window's commands of the report output (src/reportout): each asks what it
// needs and runs the subsystem's work.
#include "app/Spisok_ls.h"

#include <string>

#include "core/program_state.h"
#include "core/tables.h"
#include "platform/os/files.h"
#include "platform/os/process.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/Contribution.h"
#include "records/FrmStg.h"
#include "records/Otdel.h"
#include "reportout/Card.h"
#include "reportout/FormOldOtch.h"
#include "reportout/Lists.h"
#include "reportout/PerOtch.h"
#include "reportout/PerOtchPens2014.h"
#include "reportout/Printing.h"
#include "reportout/ReportArchive.h"

using namespace reportout;

namespace {

void OpenSentReports(int kind) {
  if (FormOldOtch) FormOldOtch->OpenSentReports(kind);
}

}  // namespace

// --- archive of created reports ----------------------------------------------------------
void TSpisok_ls::N127Click() { OpenSentReports(reportout::kSentSzvm); }

void TSpisok_ls::N129Click() { OpenSentReports(reportout::kSentNdfl2); }

void TSpisok_ls::N135Click() { OpenSentReports(reportout::kSentStag); }

void TSpisok_ls::N152Click() { OpenSentReports(reportout::kSentPsv); }

void TSpisok_ls::N1310Click1Click() { OpenSentReports(reportout::kSentEfs13); }

// --- statements and lists ----------------------------------------------------------------
// "Расчетная ведомость": the contributions of the selected accounts by pack (from 2002) or
// as totals (earlier).
void TSpisok_ls::N30Click() { reportout::PrintPaymentStatement(*this); }

// "Поименный список": the period's earnings and contributions of each selected account.
void TSpisok_ls::N42Click() { reportout::PrintNamedList(*this); }

// "Отклонения (без страховых номеров)": the selected accounts with their addresses.
void TSpisok_ls::N22Click() { reportout::PrintAccountsWithoutInsuranceNumber(*this); }

// "Проверка налогов": stored against recomputed contributions, by birth-year group and sex.
void TSpisok_ls::N68Click() { reportout::PrintContributionCheck(*this); }

// "Отчет по льготникам": the quarter's service periods with special conditions or grounds.
void TSpisok_ls::N46Click() { reportout::PrintPreferentialServiceReport(*this); }

// "Список лиц на которых не представлены сведения".
void TSpisok_ls::N83Click() { reportout::PrintPersonsWithoutSubmittedInformation(*this); }

// "Список выходящих на пенсию": the list, the file for Верилон in the str folder, and
// Верилон itself to complete the file.
void TSpisok_ls::N81Click() { reportout::PrintRetireesList(*this); }
