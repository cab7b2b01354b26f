#pragma once
// The main window: the account list of the open year (see core/account_list.h) shown in a
// grid, with the menus, tool bar and panels of every command. It stands on top of every
// subsystem: its handlers call into them, none of them calls back here.
#include <filesystem>
#include <functional>
#include <string>

#include "core/account_list.h"
#include "platform/text/date.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/grid.h"
#include "platform/vcl/menus.h"

class TSpisok_ls : public core::AccountList {
 public:
  TSpisok_ls();
  ~TSpisok_ls() override;

  // --- controls ---------------------------------------------------------------------------
  vcl::MainMenu* MainMenu1;
  vcl::PopupMenu* PopupMenu1;
  vcl::ToolBar* ToolBar1;
  vcl::DBGrid* DBGridEh1;

  // --- events --------------------------------------------------------------------------------
  void FormCreate();
  void FormShow();
  void FormActivate();
  void FormClose(vcl::CloseAction& action);
  void AdsSpsLsBeforeOpen();
  void AdsSpsLsAfterOpen();
  void AdsSpsLsAfterScroll();
  void AdsSpsLsCalcFields();
  void DBGridEh1GetCellParams(const vcl::GridRow& row, const vcl::GridColumn& column,
                              vcl::CellParams& params);
  void DBGridEh1DblClick();
  void DBGridEh1MouseDown(vcl::MouseButton button, vcl::ShiftState shift);
  void DBGridEh1KeyDown(vcl::Word& key, vcl::ShiftState shift);
  void DBGridEh1TitleClick(vcl::GridColumn& column);

  // --- routines of the shell -------------------------------------------------------------------
  // Rebuilds an sps_ls.dbf of an older layout (fewer than 132 fields) in the current one.
  void ConvertAccountList(int fieldCount);
  void PackAccountTable();
  void DetectWindowsVersion();
  // Deletes the current account with its rows in the other tables of the year.
  void DeleteAccount() override;
  std::vector<dbf::Table*> TablesFollowingAccount() override;
  // Personnel card for the current account; OK posts, anything else cancels.
  void EditAccountInCard();
  // Before a window of the current account: the account list as the file holds it now, so
  // that an account another program deleted meanwhile is no longer the current one (its
  // window would write where no view shows it).
  void FollowDeletedAccount() { AdsSpsLs->Refresh(); }

  // --- commands (menu items, tool bar, panels) ---------------------------------------------------
  void N4Click();
  void N2Click();
  void N69Click();
  void N631Click();
  void N3Click();
  void N137Click();
  void N85Click();
  void N1132Click();
  void N17Click();
  void N15Click();
  void N138Click();
  void N144Click();
  void N148Click();
  void N1312Click();
  void N6Click();
  void N16Click();
  void N199Click();
  void N200Click();
  void N201Click();
  void N84Click();
  void N93Click();
  void N94Click();
  void N97Click();
  void N99Click();
  void N39Click();
  void N40Click();
  void N66Click();
  void N146Click();
  void N54Click();
  void N28Click();
  void N128Click();
  void N79Click();
  void N100Click();
  void N101Click();
  void N01Click();
  void N121Click();
  void N220Click();
  void N219Click();
  void N145Click();
  void N51Click();
  void N52Click();
  void N123Click();
  void N133Click();
  void N165Click();
  void N27Click();
  void N55Click();
  void N59Click();
  void N62Click();
  void N80Click();
  void N82Click();
  void N88Click();
  void N6301Click();
  void N1311Click();
  void N158Click();
  void N147Click();
  void N19Click();
  void N632Click();
  void N70Click();
  void N143Click();
  void N1131Click();
  void N29Click();
  void N63Click();
  void N64Click();
  void N96Click();
  void N98Click();
  void N130Click();
  void N58Click();
  void N216Click();
  void N119Click();
  void N53Click();
  void N72Click();
  void N86Click();
  void N89Click();
  void N90Click();
  void N91Click();
  void XML1Click();
  void N26Click();
  void N92Click();
  void N21Click();
  void N61Click();
  void N421Click();
  void N621Click();
  void N6411Click();
  void N611Click();
  void N111Click();
  void N622Click();
  void N633Click();
  void N37Click();
  void N38Click();
  void N56Click();
  void N81Click();
  void N57Click();
  void N65Click();
  void N110Click();
  void N310Click();
  void N120Click();
  void N127Click();
  void N311Click();
  void N125Click();
  void N135Click();
  void N136Click();
  void N132Click();
  void N30Click();
  void N42Click();
  void N46Click();
  void N22Click();
  void N68Click();
  void N83Click();
  void N87Click();
  void N95Click();
  void N634Click();
  void N635Click();
  void N641Click();
  void N112Click();
  void N124Click();
  void N210Click();
  void N222Click();
  void N211Click();
  void N131Click();
  void N212Click();
  void N213Click();
  void N218Click();  // "Проверка НДФЛ": the card's checking program
  void N129Click();
  void N161Click();
  void N221Click();
  void N78Click();
  void N76Click();
  void N77Click();
  void N74Click();
  void N623Click();
  void N139Click();
  void N141Click();
  void N142Click();
  void N150Click();
  void N152Click();
  void N154Click();
  void N159Click();
  void N1310Click();
  void N1310Click1Click();
  void N331Click();
  void N44Click();
  void N214Click();
  void N43Click();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();

  // Applies the year rules of the menus and panels (FormCreate).
  void ApplyYearRules(int year);

  // --- selection commands ------------------------------------------------------------------
  // Each per-record rule sets PRIZ of the current account by its criterion, counts a set
  // mark in SelectedCount and returns 1; the commands walk every account with one of them.
  int SelectWithInsuranceNumber();
  int SelectWithoutInsuranceNumber();
  int SelectWithoutInn();
  int SelectByCategory();            // KAT_PAY equals SelectionArgument
  int SelectByDepartment();          // OTDEL equals "%7s" of the trimmed SelectionArgument
  int SelectBySubdivision();         // trimmed OKATO equals the trimmed SelectionArgument
  int SelectBySimpleService(int kind);  // 1 simple, 2 complex service (with a number)
  int SelectWithoutService();
  int SelectByIncomeTax(bool withIncome);
  int SelectNegativeIncome();
  int InvertSelection();
  // Marks every account whose `field` equals that of the account before it in the order of
  // `tag` ("С одинаковыми СНИЛС", "С одинаковыми ИНН").
  void MarkDuplicates(const char* field, const char* tag);
  // SelectedCount := 0, every account visited with `rule`, the status bar refreshed.
  void RunSelection(const std::function<int()>& rule);

  // Selection by contribution base for a period. The switches steer the shared rules; the
  // period members hold the last period chosen.
  bool ZeroBaseSelection = false;
  bool PreferentialSelection = false;
  tx::Date PeriodStart;
  tx::Date PeriodEnd;
  int PeriodNumber = 0;
  int SelectByBaseBefore2013();
  int SelectByBase2013();
  int SelectByBase2014();
  int SelectByBase2017();
  int SelectByServiceConditions2014();
  int SelectByServiceConditions2017();
  // The base rule (or, with `serviceConditions`, the service-conditions rule) of the open
  // year's era.
  std::function<int()> BaseRuleOfYear(bool serviceConditions);
  // Takes the period of PerOtch's period list into PeriodCode, PeriodNumber and the bounds.
  void TakeReportPeriod(int listPosition);

  // --- search -----------------------------------------------------------------------------
  // Asks a surname (mode 0), personnel number (4) or insurance number (6) and makes the
  // first account whose field begins with it the current one.
  void FindAccount(int mode);
  // Moves to the account of `mode`'s field beginning with `value`; false when none.
  bool LocateAccount(int mode, const std::string& value);

  // --- mass commands ------------------------------------------------------------------------
  // OKATO := trimmed SelectionArgument.
  int SetAccountSubdivision();

  // --- payroll banners --------------------------------------------------------------------
  // Shows the payroll banners and the work-mode panel's "Принять" by the export tables
  // waiting in the card's Import folder (run when the settings are loaded).
  void ShowPayrollBanners();

  // --- report writers of other subsystems used by the work-mode panel -----------------------
  // Income tax: the 6-НДФЛ appendix files of the selected accounts (asks its parameters).
  void WriteNdfl6Appendix1Files();
  // Income tax: the РСВ section 3 file of the selected accounts; `value` goes to the 2020
  // layout unchanged. False when the run failed (said in a box, its table writes put back);
  // true also when it was cancelled or wrote nothing.
  bool WriteRsvSection3File(int value);
  // Quarterly packets: the РСВ-1 section 6 packets of 2014 to 2016 (`value` unused).
  void BuildRsv1Section6Packets(int value);

 private:
  void BuildMenus();
  void BuildToolBar();
  // The packs of "АДВ-11" and "Анкета (АДВ-1)" (the commands name the file made).
  void WritePaymentStatementPack();
  void WriteQuestionnairePack();
  bool activated_ = false;
  // SelectedCount as each running command found it (modal windows' commands nest).
  std::vector<int> selectedAtCommand_;
};

// The main window; Spisok_ls is the same object seen as the account list.
extern TSpisok_ls* MainWindow;

// A year left without sps_ls.dbf by an account-table conversion that an earlier version of
// the program deleted the old table for and was stopped before it renamed the new one:
// the finished new table bak.dbf (current layout) is put in place. True when it was.
bool RecoverAccountListConversion(const std::filesystem::path& yearDir);

// A new year whose accounts are carried over from the year before holds the mark
// "carry-over.pending" until the carry-over is done. ClaimCarryOver is true when the year
// folder has the mark and no other running program is carrying the accounts over; this
// program then holds the mark until EndCarryOver deletes it. A start stopped in between
// leaves the mark, and the next one carries the accounts over (doing it twice gives the same
// accounts).
bool ClaimCarryOver(const std::filesystem::path& yearDir);
void EndCarryOver(const std::filesystem::path& yearDir);

// Deletes a folder with everything in it; returns 1. An empty path does nothing.
int DeleteFolderTree(const std::filesystem::path& path);
