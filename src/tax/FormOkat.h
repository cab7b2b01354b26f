#pragma once
// "ОКАТО": the split of a person's tax of one rate group among territory codes, each
// share with its budget classification code (OKATO.DBF of the year folder). The window
// works on the current account and on the rate group of the income-tax window's tab.
#include <cstdint>
#include <string>

#include "core/appform.h"
#include "platform/vcl/data.h"
#include "platform/vcl/grid.h"
#include "platform/vcl/menus.h"

namespace tax {
// The КБК a new share of a rate group gets (the rate groups table's): the main group by
// residency, 35 %, dividends; "" for the groups 3..5.
std::string DefaultKbk(int group, bool resident);
}  // namespace tax

class TFormOkat : public core::AppForm {
 public:
  TFormOkat();

  dbf::Table* OkatTable;  // OKATO.DBF
  vcl::DataSource* DataSource1;
  vcl::DBGrid* GridOkato;
  vcl::PopupMenu* PopupMenu1;
  vcl::MenuItem* N1;  // Добавить
  vcl::MenuItem* N2;  // Удалить

  std::int32_t OkatoSplitCount = 0;

  void FormCreate();
  void FormShow();
  void N1Click();
  void N2Click();
  void GridOkatoKeyDown(vcl::Word& key, vcl::ShiftState shift);

  // The rate group the window works on: the income-tax window's current tab.
  int CurrentGroup() const;
};

extern TFormOkat* FormOkat;

// The current account's shares (group < 0: of every group); the filter stays on.
void FilterOkatoSplitToAccount(TFormOkat* form, int group);
// The filter above and OkatoSplitCount = the number of its rows.
void CountOkatoSplitRows(TFormOkat* form, int group);
// Appends and posts a share of the current account and group with the default КБК.
void AppendOkatoSplitRow(TFormOkat* form);
