#pragma once
// "Список платежных поручений": the year's payment orders, plat.dbf of the year folder. The
// list serves for keeping the orders and for choosing one: closed with OK (F10, "Выход") it
// leaves the chosen order as the current row of PlatTable; Esc closes it with Cancel.
// Orders are added and changed through FormEditPoruch; the list deletes none, since
// voluntary contributions refer to them by number. Created with the year.
#include "app/core/appform.h"
#include "platform/vcl/data.h"
#include "platform/vcl/grid.h"
#include "platform/vcl/menus.h"

class TFormpPlPor : public core::AppForm {
 public:
  TFormpPlPor();

  dbf::Table* PlatTable;  // plat.dbf: NOMER, DATE, DATE_ISP, SUMMA, PACHK, DATE_P
  vcl::DataSource* DataSource1;
  vcl::DBGrid* DBGridEh1;
  vcl::PopupMenu* PopupMenu1;
  vcl::MenuItem* N1;  // "Добавить" (F7)
  vcl::MenuItem* N2;  // "Изменить" (F4)
  vcl::MainMenu* MainMenu1;
  vcl::MenuItem* N3;  // "Добавить"
  vcl::MenuItem* N4;  // "Изменить"
  vcl::MenuItem* N5;  // "Выход"

  enum class OrderEdit { Add, Change };

  void FormCreate();
  void FormShow();
  void PlatTableBeforeOpen();
  void DBGridEh1KeyDown(vcl::Word& key, vcl::ShiftState shift);
  void N5Click();
  // Shows FormEditPoruch for a new order or for the current one and stores what it returns.
  // A new order needs a number: without one the dialog comes again with what was typed.
  // Returns true when an order was stored. Changing an empty list does nothing.
  bool EditPaymentOrder(OrderEdit mode);
};

extern TFormpPlPor* FormpPlPor;
