#pragma once
// "Добровольные страховые взносы": the voluntary contributions of the current account, one
// line per payment order with the person's and the employer's amount (dobr.dbf of the year
// folder). A line is added by choosing an order from FormpPlPor; an order occurs at most
// once per account. Amounts are typed into the grid. Leaving with OK ("Выход", F10) keeps
// a line still being typed, Esc drops it. Created with the year.
#include "app/core/appform.h"
#include "platform/vcl/data.h"
#include "platform/vcl/grid.h"
#include "platform/vcl/menus.h"

class TFormDpSt : public core::AppForm {
 public:
  TFormDpSt();

  dbf::Table* DbrVzn;  // dobr.dbf: IDENT, NOMER, SUM_R, SUM_S
  vcl::DataSource* DataSource1;
  vcl::DBGrid* DBGridEh1;
  vcl::PopupMenu* PopupMenu1;
  vcl::MenuItem* N1;  // "Добавить" (F7)
  vcl::MenuItem* N2;  // "Удалить" (F8)
  vcl::MainMenu* MainMenu1;
  vcl::MenuItem* N3;  // "Добавить"
  vcl::MenuItem* N4;  // "Удалить"
  vcl::MenuItem* N5;  // "Выход"

  void FormCreate();
  void FormShow();
  void FormClose(vcl::CloseAction& action);
  void DbrVznBeforeOpen();
  void DBGridEh1KeyDown(vcl::Word& key, vcl::ShiftState shift);
  // Adds a line for an order chosen from the list of payment orders.
  void AddLine();
  // Deletes the current line.
  void DeleteLine();
  void N5Click();
};

extern TFormDpSt* FormDpSt;

// Restricts DbrVzn of `form` to the current account of the main window.
void FilterVoluntaryContributions(TFormDpSt* form);
