#pragma once
// Service before 2002, kept per former employer of an account ("Cписок организаций"): the
// employers in old_org.dbf of the year's OLD folder, their periods in OLD_STG.dbf and the
// periods' preferential items in OLD_LGOT.dbf (linked by Ident_pdr = the employer's Poz).
// In old service mode (Spisok_ls->OldServiceMode 1) the service editors work on those
// tables; the legacy packet commands enter the mode, use this window and its routines, and
// leave it again. The totals of the old service are computed here into the tables of
// ItogStag.
#include <cstdint>
#include <map>

#include "core/appform.h"
#include "platform/text/date.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/data.h"
#include "platform/vcl/grid.h"
#include "platform/vcl/menus.h"

class TOrgForm : public core::AppForm {
 public:
  TOrgForm();

  // old_org.dbf of the year's OLD folder: the current account's employers before 2002,
  // index old_org (Poz). The service windows read the current employer's Poz and Cn_stg in
  // old service mode.
  dbf::Table* PodrTable;
  vcl::DataSource* DataSource1;

  vcl::MainMenu* MainMenu1;
  vcl::MenuItem* N1;  // Добавить F7
  vcl::MenuItem* N2;  // Вставить
  vcl::MenuItem* N3;  // Удалить F8
  vcl::MenuItem* N4;  // Стаж
  vcl::MenuItem* N5;  // Итог
  vcl::MenuItem* N6;  // Расчет
  vcl::MenuItem* N7;  // Выход F10
  vcl::DBGrid* DBGridEh1;
  vcl::Panel* Panel1;
  vcl::Label* Label1;   // Наименование организации / (без использования кавычек ...)
  vcl::DBEdit* DBEdit1;  // NAME
  vcl::Label* Label2;   // Вид деятельности (код)
  vcl::LookupComboBox* DBLookupComboBox1;  // VD_WORK over the activity codes

  // 1 while the annual service form is written: the main window's print table IndsTable is
  // then filtered to the current account as well.
  std::uint8_t ReportMode = 0;
  // The same member under the name the packet builders use.
  std::uint8_t& PrintTableFollowsAccount = ReportMode;
  // 1: employers of the activity "ДВСТО" (study) count in the general total. The batch
  // calculation asks and sets it for its run and leaves it 1.
  std::uint8_t IncludeStudy = 1;

  // --- old service mode ---------------------------------------------------------------------
  // Switches the service editors to the OLD tables: OldServiceMode 1, periods and items
  // reopened on OLD_STG.dbf / OLD_LGOT.dbf, old_org and the totals tables opened and filtered
  // to the current account. Mode 1 orders the periods by start date (the annual form), any
  // other value by number.
  void EnterOldServiceMode(int mode);
  // Closes old_org and the totals tables and reopens the current-year service tables on
  // their usual tags (sps_stg, sps_lgot).
  void LeaveOldServiceMode();
  // In old service mode: filters old_org, the three totals tables and, in ReportMode,
  // IndsTable to the main window's current account. Nothing otherwise.
  void FilterOldServiceTables();
  // Recreates the tag old_stg of OLD_STG.dbf (Data_n for mode 1, else Poz) and makes sure
  // OLD_LGOT.dbf has old_lgot (Poz), then opens both tables on them.
  void PrepareOldServiceIndexes(int mode);

  // --- employers ------------------------------------------------------------------------------
  // Adds an employer to the current account with number `number`, or the last employer's
  // number plus one when `number` is 0; the periods follow it; Cn_pr of the account + 1.
  void AddEmployer(int number = 0);
  // Inserts an employer before the current one: it and the employers after it move one
  // number up with their periods and items; the new employer takes the freed number.
  void InsertEmployer();
  // Deletes the current employer with its periods and items, packs the tables and numbers
  // the remaining employers 1, 2, 3 ... with their service; Cn_pr of the account - 1.
  // Nothing happens when the account has no employer.
  void DeleteEmployer();
  // Appends a row to IndsTable for the current employer (Ident_pdr, Ident, Vd_work,
  // NAME_RBD) and leaves it unposted for the caller.
  void AppendEmployerRow();

  // --- totals (into ItogStag's tables) ----------------------------------------------------------
  // Computes the general pre-2002 service of the current account and its totals by
  // territorial condition, special working condition and long-service ground. Every period
  // counts from its start date to its end date, both days included. Returns 1; -1 after the
  // message "Неверно заполнен стаж!ТН: <TN>" when the account has no employer, a counted
  // employer has no period or a period lacks a date; the stored totals are then unchanged.
  int ComputeOldServiceTotals();
  // Packs old_vsl, old_work and old_terr (they stay open).
  void PackOldServiceTotals();

  // --- handlers ---------------------------------------------------------------------------------
  void FormCreate();
  void FormShow();
  void FormClose(vcl::CloseAction& action);
  void PodrTableBeforeOpen();
  void PodrTableAfterScroll();
  void N1Click();
  void N2Click();
  void N3Click();
  void N4Click();
  void N5Click();
  void N6Click();
  void N7Click();

 private:
  // Gives the employers of the current account and their periods and items new numbers
  // (old Poz -> new Poz); numbers not in the map stay.
  void RenumberEmployers(const std::map<int, int>& numbers);
  void AdjustEmployerCount(int delta);
};

extern TOrgForm* OrgForm;

namespace records {

// A length of service in years, months and days.
struct ServiceLength {
  int years = 0;
  int months = 0;
  int days = 0;
  friend bool operator==(const ServiceLength&, const ServiceLength&) = default;
};

// Componentwise difference of two dates (end - start); components may be negative.
ServiceLength DateDifference(tx::Date start, tx::Date end);
// The length a period counts: from its first day through its last, as the days of its first
// month, its whole months and the days of its last month.
ServiceLength PeriodLength(tx::Date start, tx::Date end);
// Brings days into 0..29 and months into 0..11 (30 days a month, 12 months a year).
void NormalizeServiceLength(ServiceLength& l);
void NormalizeServiceLength(int& years, int& months, int& days);

}  // namespace records
