#pragma once
// Subsection 3 of ЕФС-1, "Подраздел 3 (дсв-3 Добровольное страхование )": the voluntary
// contributions to the funded pension transferred with one payment order, as a register
// of the employees' own contributions and one of the employer's (ДСВ), each listing the
// persons of the order; the print table DSV3.DBF printed through dsv2023.frf; the card's
// next pack number moved on. No archive.
#include <optional>
#include <ostream>
#include <string>

#include "efs1/EfsFile.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"

namespace core { class AccountList; }

namespace efs1 {

// The running totals of a register run: the employees' and the employer's contributions
// of the persons of the order.
struct VoluntaryTotalsT {
  double employee = 0;
  double employer = 0;
};

// The shared state of the run, read by the per-account steps (the ДСВ-3 register of the
// quarterly packets counts the same way).
extern std::string VoluntaryOrderNumber;
extern VoluntaryTotalsT VoluntaryTotals;
extern int VoluntaryRegisterKind;  // 0 the employees' register, 1 the employer's

// The payment order of the run.
struct PaymentOrder {
  std::string number;  // NOMER as stored
  tx::Date date, executed;
};

// Why no register can be made of the order: an empty date of the order or of its
// execution, which a register never writes as a date ("В платежном поручении № 15 не
// заполнена дата исполнения! Файл не сформирован."); "" when both are there.
std::string PaymentOrderDateFault(const PaymentOrder& order);

// An account's contributions under the order: its first row of `contributions` (DOBR.DBF)
// with that order number; nothing when it has none or both amounts are 0.
struct VoluntaryAmounts {
  double employee = 0;  // SUM_R
  double employer = 0;  // SUM_S
};
std::optional<VoluntaryAmounts> FindVoluntaryAmounts(dbf::Table& contributions, double ident,
                                                     const std::string& orderNumber);

// The counting step of the current account: counts a person of the order in
// DocumentCounter and adds the amounts to VoluntaryTotals. Returns 1.
int TallyVoluntaryContribution();
// The register step of one person of the order: counts it in `counter`, writes its ЗЛ of
// the register of `kind` (0 the employees', 1 the employer's) and, when `print` is given,
// its row of DSV3.DBF. Returns 1.
int WriteVoluntaryContributionPerson(std::ostream& out, const EfsPerson& person, const VoluntaryAmounts& amounts,
                                     int kind, dbf::Table* print, const PaymentOrder& order, int& counter);

// The head of one ДСВ element, up to КоличествоЗЛвРеестре: the order (with the total of both
// registers), the year, the register number and the register's own total.
void WriteVoluntaryRegisterHead(std::ostream& out, const PaymentOrder& order, const VoluntaryTotalsT& totals,
                                int reportYear, int registerNumber, int kind, int personCount);

// The command (menu item N331).
void WriteEfsVoluntaryRegister(core::AccountList& main);

}  // namespace efs1
