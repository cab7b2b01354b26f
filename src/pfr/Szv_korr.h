#pragma once
// The correction report "СЗВ-КОРР": for the selected accounts, what was reported earlier for
// one period of the open year — earnings and contributions by month (SPS_kor.DBF),
// additional-tariff payments (SPS_ko_dp.DBF) and the service periods overlapping the period —
// as one ЭДПФР file: ОДВ-1 (with the employer's debt blocks for an "Особая" form of a year
// before 2017) and one СЗВ-КОРР per account; printed through szv_korr.frf (persons, with
// the memory tables SumVznData, DopVznData and StgReport as details) and odv1.frf. No
// archive is kept. Also the small commands of the corrections: the grounds dialog and the
// corrections editor.
#include <ostream>
#include <string>
#include <vector>

#include "pfr/Edpfr.h"
#include "pfr/PersonFields.h"
#include "pfr/ServiceBlock.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"

namespace core { class AccountList; }

namespace pfr {

// "Янв" ... "Дек" as the format spells them (March "Мрт", November "Нбр"); "" outside 1..12.
std::string KorrMonthName(int month);

// Тип of a person's СЗВ-КОРР for the form type of the dialog: 1 Отменяющая, 2 Особая, 0 any
// other.
int KorrTypeCode(int formType);

struct KorrSettings {
  int formType = 0;    // the dialog's item index (5 Особая)
  int filingYear = 0;
  int dataYear = 0;    // the open year, whose period is corrected
  int firstMonth = 1, monthCount = 12, periodCode = 0;
  tx::Date periodStart, periodEnd;
  EnterpriseCard card;
  std::string shortName;
  std::string oldInn, oldKpp, oldRegNumber;  // the previous requisites; oldInn empty: unchanged
};

struct KorrPerson : PersonFields {
  std::string katPay, nomDoc, typePay, dopTar;
  tx::Date dataDoc;
};

// The print table szv_korr.DBF and the three memory tables the person's rows go to (each may
// be null).
struct KorrPrintTables {
  dbf::Table* persons = nullptr;
  dbf::Table* sums = nullptr;        // SumVznData
  dbf::Table* tariffSums = nullptr;  // DopVznData
  dbf::Table* service = nullptr;     // StgReport
};

// Writes the person's СЗВ-КОРР. `corrections` (SPS_kor.DBF) and `tariffCorrections`
// (SPS_ko_dp.DBF) show the account's rows in month order; `rows` are its service periods.
// Advances `documentCounter`; the new value is the person's POZ in every print row.
void WriteCorrectionPersonBlock(std::ostream& out, const KorrPerson& person, const KorrSettings& s,
                                dbf::Table& corrections, dbf::Table& tariffCorrections,
                                const std::vector<ServiceRow>& rows, const KorrPrintTables& print,
                                int& documentCounter);

// The employer's debt at the start, accrued, paid and debt at the end for the three parts
// (insurance, funded, additional tariff).
struct DebtBlocks {
  double start[3] = {0, 0, 0};
  double accrued[3] = {0, 0, 0};
  double paid[3] = {0, 0, 0};
};
// Sums Sum_str, Sum_nak and Sum_dop over every row of dolg.dbf (the debt at the start) and
// of uplat.dbf (paid); a missing or closed table adds nothing.
DebtBlocks SumDebtTables(dbf::Table* dolg, dbf::Table* uplat, const double accrued[3]);
// Страховая, Накопительная, ТарифСВ, each with the four amounts.
void WriteDebtBlocks(std::ostream& out, const DebtBlocks& d);

// The commands: N132Click, N136Click (grounds dialog), N137Click (corrections editor).
void CreateSzvKorrReport(core::AccountList& main);
void ShowPreferentialGrounds();
void ShowCorrectionsEditor(core::AccountList& main);

}  // namespace pfr
