#pragma once
// ПСВ, the monthly personified data of individuals for the tax office (NO_PERSSVFL, КНД
// 1151162, format 5.01): per selected person the insurance number, the taxpayer number,
// the payments of the month and the name. Printed through psv.frf from psv.DBF and kept in
// the report archive psv\MM\<stamp> with the prepared print form, a copy of the file and
// the list of the accounts.
#include <ostream>
#include <string>

#include "core/statutory_check.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"

namespace core { class AccountList; }

namespace tax {

struct PsvRequest {
  int month = 1;            // 1..12
  tx::Date documentDate;
  int correction = 0;       // "Номер корректировки"
  bool annul = false;       // "Признак аннулирования сведений о физическом лице"
};

// The payments of an account in a month: NS<m> of its bs2017.dbf row plus NS<m> of its
// ml2020.dbf row (0 for a ledger the year or the account does not have).
double PsvPayments(double ident, int month);

// Writes the file from its declaration to "</Файл>" with ИдФайл `fileId`: the selected
// accounts of the account list in its current order, numbered from 1, each with a row of
// `print` when it is given (open), each block noted in `marks` when given. The persons of
// SkippedPersons are left out. Returns the number of persons written.
int WritePsvDocument(core::AccountList& main, std::ostream& out, const PsvRequest& request,
                     const std::string& fileId, dbf::Table* print, core::PersonMarks* marks = nullptr);

}  // namespace tax
