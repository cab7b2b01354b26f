#pragma once
// "Добровольные страховые взносы": the voluntary contributions of the current account, one
// line per payment order with the person's and the employer's amount (dobr.dbf of the year
// folder). A line is added by choosing an order from FormpPlPor; an order occurs at most
// once per account. Amounts are typed into the grid. Leaving with OK ("Выход", F10) keeps
// a line still being typed, Esc drops it. Created with the year.
#include "ledgers/YearListForm.h"

class TFormDpSt : public TYearListForm {
 public:
  TFormDpSt();

  dbf::Table* DbrVzn;  // dobr.dbf: IDENT, NOMER, SUM_R, SUM_S
  // N2, N4: "Удалить" (F8)

  void FormShow();
  void FormClose(vcl::CloseAction& action);
  // Adds a line for an order chosen from the list of payment orders.
  void AddLine();
  // Deletes the current line.
  void DeleteLine();
};

extern TFormDpSt* FormDpSt;

// Restricts DbrVzn of `form` to the current account of the main window.
void FilterVoluntaryContributions(TFormDpSt* form);
