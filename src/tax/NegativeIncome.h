#pragma once
// Offsetting negative income: a negative income amount without an allowance (a correction
// of income paid earlier) is moved onto the person's other income rows of the same income
// code and rate group, whatever their month.
class TFormNal;

namespace tax {

// For the current account: each negative row without allowance is set to 0 and its amount
// taken off the rows of its code and rate group without an allowance, in table order (a row
// goes down to 0 at most); what no row could take is appended as a new row of that code,
// month and rate group. Any number of negative rows is handled, the account's rows written
// together (one dbf::Transaction). The income table's filter is cleared afterwards.
void OffsetNegativeIncome(TFormNal* form);

}  // namespace tax
