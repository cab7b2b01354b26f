#pragma once
// "Форма СЗВ-КОРР": the corrected period, form type, document date and output folder of
// the correction report.
#include <string>
#include <vector>

#include "platform/text/date.h"
#include "platform/vcl/controls.h"
#include "reportout/DialogParts.h"

// A corrected period: its months and the code of the period in the corrected year.
struct KorrPeriod {
  int firstMonth = 1;
  int monthCount = 12;
  int code = 0;
  tx::Date start;
  tx::Date end;
};

// The period items offered for a corrected year (none from 2002 to 2009: the whole year).
std::vector<std::string> KorrPeriodItems(int year);
// The corrected period of item `index` of KorrPeriodItems(year); an index that is no item
// gives the whole year.
KorrPeriod ComputeKorrPeriod(int year, int index);

class TFormSpkKorr : public reportout::ExportDialog {
 public:
  TFormSpkKorr();

  int KorrFirstMonth = 1;
  int KorrMonthCount = 12;
  int KorrPeriodCode = 0;
  tx::Date KorrPeriodStart;
  tx::Date KorrPeriodEnd;

  vcl::Label* Label1;
  vcl::ComboBox* ComboBox1;  // period
  vcl::Label* Label5;
  vcl::ComboBox* ComboBox2;  // form type

  void FormShow();
  void Button5Click();
};

extern TFormSpkKorr* FormSpkKorr;
