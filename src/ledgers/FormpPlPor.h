#pragma once
// "Список платежных поручений": the year's payment orders, plat.dbf of the year folder. The
// list serves for keeping the orders and for choosing one: closed with OK (F10, "Выход") it
// leaves the chosen order as the current row of PlatTable; Esc closes it with Cancel.
// Orders are added and changed through FormEditPoruch; the list deletes none, since
// voluntary contributions refer to them by number. Created with the year.
#include "ledgers/YearListForm.h"

class TFormpPlPor : public TYearListForm {
 public:
  TFormpPlPor();

  dbf::Table* PlatTable;  // plat.dbf: NOMER, DATE, DATE_ISP, SUMMA, PACHK, DATE_P
  // N2, N4: "Изменить" (F4)

  enum class OrderEdit { Add, Change };

  void FormShow();
  // Shows FormEditPoruch for a new order or for the current one and stores what it returns.
  // A new order needs a number: without one the dialog comes again with what was typed.
  // Returns true when an order was stored. Changing an empty list does nothing.
  bool EditPaymentOrder(OrderEdit mode);
};

extern TFormpPlPor* FormpPlPor;
