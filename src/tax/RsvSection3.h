#pragma once
// Section 3 of the quarterly contribution calculation РСВ for the payroll program: the
// person blocks (ПерсСвСтрахЛиц) of the selected accounts in surname order, in
// <program folder>\exp_rsv\QQ-YYYY[-N].tmp (no declaration, no root, windows-1251, CR LF),
// with the count file QQ-YYYY[-N].inf (the report date as a day number, the number of
// blocks), the section-3 sheets and the register printed from pens3.DBF and kept as print
// forms of otch\QQ-YYYY. Layouts of 2017-2019 and from 2020.
#include <ostream>
#include <set>
#include <string>

#include "platform/text/date.h"

namespace core { class AccountList; }

namespace dbf {
class Table;
}

namespace tax {

struct RsvRequest {
  int year = 0;
  int quarter = 1;          // 1..4
  int periodCode = 21;      // Период
  int firstMonth = 1;
  int monthCount = 3;
  tx::Date date;            // the report date
  int correction = 0;       // N
  bool personnelCorrection = false;  // "Корректировка кадровых данных"
  // From 2020 the payer categories the program knows for the year (WriteRsvSection3 fills
  // it): a month whose code is not among them gets no line. Empty: every code is written.
  std::set<std::string> categories;
};

// The insurance number `snils` (as GetCurrentSnils gives it, "NNN-NNN-NNN NN") in the form
// of the layout of `year`: before 2020 with a hyphen before the check digits.
std::string RsvSnils(const std::string& snils, int year);

// "%17.2f" without its blanks.
std::string RsvAmount(double v);

// The fragment's file name without folder ("02-2019.tmp", "02-2019-1.tmp"); `extension`
// ".tmp" or ".inf".
std::string RsvFragmentName(const RsvRequest& r, const char* extension, bool withCorrection = true);

// The count file's text: the report date as a day number and the block count, CR LF each.
std::string RsvCountFileText(tx::Date date, int blocks);

// The person block of the current account, the ledgers positioned on it; fills the month
// columns of the pens3 row in `print` (in insert state) when given. `annulled` writes
// НомКорр 0 (2017-2019). Writes nothing of the payments when no month of the quarter has
// a payer category.
void WriteRsvPersonBlock(core::AccountList& main, std::ostream& out, const RsvRequest& r, bool annulled, dbf::Table* print);

// The annulment block of the current account from the values of FormKorrLs.
void WriteRsvAnnulmentBlock(core::AccountList& main, std::ostream& out, const RsvRequest& r);

// The whole command after the dialogs were answered: returns the number of blocks
// written (0: nothing printed, no count file, an earlier fragment left as it was; -1: the
// fragment could not be made, said in a box, and the tables are as before the run).
int WriteRsvSection3(core::AccountList& main, const RsvRequest& r, int startPage);

}  // namespace tax
