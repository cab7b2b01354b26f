#pragma once
// Budget-sphere pay records (subsection 1.3 of ЕФС-1): per account, month and position a
// record of the position's conditions in sps_bud.dbf, with its payments in sum_bud.dbf and
// its special working hours in chs_bud.dbf, all three keyed by IDENT, MONTH and POZ.
//
// The tables belong to FormSpsBudg (Budg, SumBud, ChsBud); the routines here take them as
// arguments so that they can be tested apart from the window.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/dbf/table.h"

namespace ledgers {

// "Ident==%15.2f and month==%i" (position < 1) or "... and poz==%i" on `rows`, filtering on.
void FilterBudgetRows(dbf::Table& rows, double ident, int month, int position);
// "Ident==%15.2f and month==%i and poz==%i" whatever the position: one record's rows only.
void FilterRecordRows(dbf::Table& rows, double ident, int month, int position);

// Deletes every row of the current view of `t` (its filter applied).
void DeleteShownRows(dbf::Table& t);

// Gives the rows of `lines` (sum_bud or chs_bud) that belong to the record IDENT+`fromMonth`+
// `fromPosition` the key `toMonth`+`toPosition`, as the record moves there; the filter of
// `lines` is left as it was. A different key is expected: the moved rows leave the view.
void MoveRecordLines(dbf::Table& lines, double ident, int fromMonth, int fromPosition, int toMonth,
                     int toPosition);

// Opens sps_bud.dbf of `yearDir` on `budg` with the tag sps_bd1 ("Data_n", deleted rows
// hidden) current. In a reporting year from 2024 a table of the old layout (declared in
// core::OlderLayouts) is replaced by
// the program folder's template: when it holds rows they are first copied to bak\sps_bud.dbf
// and the user is told to import the budget data again. A template that is missing or of
// the old layout itself is reported and the old table is kept. Returns false when the table
// could not be opened.
bool OpenBudgetRecords(dbf::Table& budg, int reportYear, const std::filesystem::path& yearDir,
                       const std::filesystem::path& programDir);
// sum_bud.dbf / chs_bud.dbf with their tag on "kod" (sum_bd1 / chs_bd1) current.
void OpenBudgetLines(dbf::Table& t, const std::string& fileName, const std::string& tag);

// The position a copy of a record gets: one more than the copied one, raised past any
// position the account already holds in `month` (the rows of `budg`'s view).
int NextFreePosition(dbf::Table& budg, int month, int copiedPosition);

// The harm class as the editor shows it: the shortest decimal text of the number ("3.1",
// "2", "0").
std::string HarmClassText(double v);
// The number a harm-class text denotes; nothing when it is not a number.
std::optional<double> ParseHarmClass(const std::string& text);

// Closes the picker's table, shows FormSprav over `fileName` of the spr folder under
// `caption` and returns the chosen row's TIP (trimmed) on OK; nothing otherwise.
std::optional<std::string> PickBudgetCode(const std::string& caption, const std::string& fileName);

// "Добавить" of the payments and hours dialogs: a new row of `lines` with IDENT, MONTH and
// POZ of the current record of `budg`, left open for the code and the amount.
void AppendBudgetLine(dbf::Table& lines, dbf::Table& budg);

}  // namespace ledgers
