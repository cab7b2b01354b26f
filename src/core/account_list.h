#pragma once
// The account list every command works on: sps_ls.dbf of the open year, the spare table
// components the reports point at their files, the report objects, the working members of
// the file writers, the program settings, and the walk over the selected accounts.
//
// The main window (TSpisok_ls, on top of every subsystem) is this list with its grid, menus
// and commands; the subsystems see only this part of it, through the global Spisok_ls:
//
//   Spisok_ls->ForEachSelectedAccount(nullptr, [] { return WriteOnePerson(); }, 0, 0);
//
// Spisok_ls is null before a year is open (tests of single routines).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/appform.h"
#include "platform/os/atomic_file.h"
#include "platform/report/report.h"
#include "platform/text/date.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/data.h"

// The period a correcting report is submitted for (chosen in the correction dialog).
struct CorrectionPeriod {
  int Year = 0;
  int Number = 0;
  int Code = 0;
};

// Values shared by the commands.
extern int DocumentCounter;              // running number of the persons/documents of a walk
extern std::string SelectionArgument;    // argument of the per-record callbacks
extern CorrectionPeriod CorrectionReportPeriod;
extern double HeadcountTotal;            // running headcount sum

namespace core {

class AccountList : public AppForm {
 public:
  AccountList(const std::string& name, const std::string& caption) : AppForm(name, caption) {}
  ~AccountList() override;

  // --- tables ---------------------------------------------------------------------------
  dbf::Table* AdsSpsLs = nullptr;       // sps_ls.dbf, the personal accounts
  dbf::Table* ConvTable = nullptr;      // spare components pointed at files for one command
  dbf::Table* ConvTable2 = nullptr;
  dbf::Table* ConvTable3 = nullptr;
  dbf::Table* ImpTable = nullptr;
  dbf::Table* IndsTable = nullptr;      // print table of the report folder
  dbf::Table* KorrTable = nullptr;      // sps_kr.dbf (from 2010)
  dbf::Table* KorrTable2017 = nullptr;  // SPS_kor.DBF
  dbf::Table* KorrDopTable = nullptr;   // SPS_ko_dp.DBF
  dbf::Table* SumVznData = nullptr;     // memory tables of the correction print forms
  dbf::Table* KorrData = nullptr;
  dbf::Table* DopVznData = nullptr;
  dbf::Table* StgReport = nullptr;
  dbf::Table* StagGos = nullptr;        // work list of the state-service rebuild

  vcl::DataSource* DataSource1 = nullptr;  // over AdsSpsLs
  vcl::DataSource* IndsSource = nullptr;   // over IndsTable

  // --- reports ----------------------------------------------------------------------------
  report::Report frReport1{"frReport1"};
  report::Report frReport2{"frReport2"};

  // --- panels the commands show and hide --------------------------------------------------
  vcl::Panel* Panel1 = nullptr;   // payroll banner: pension-fund data
  vcl::Label* Label2 = nullptr;
  vcl::Button* Button1 = nullptr;
  vcl::Panel* Panel2 = nullptr;   // payroll banner: income-tax data
  vcl::Label* Label3 = nullptr;
  vcl::Button* Button2 = nullptr;
  vcl::Panel* Panel5 = nullptr;   // payroll banner: service data
  vcl::Label* Label1 = nullptr;
  vcl::Button* Button5 = nullptr;
  vcl::Panel* Panel4 = nullptr;   // work-mode panel
  vcl::Button* Button3 = nullptr;
  vcl::Button* Button4 = nullptr;
  vcl::Label* Label6 = nullptr;   // work-mode panel: an export that cannot be taken in
  vcl::Panel* Panel3 = nullptr;
  vcl::Label* Label5 = nullptr;   // version label
  vcl::Label* Label4 = nullptr;   // settings notice line
  vcl::StatusBar* StatusBar1 = nullptr;

  // --- members ------------------------------------------------------------------------------
  int WorkYear = 0;
  int PackNumber = 1;
  int SelectedCount = 0;
  int PayFilterGroup = 3;
  std::uint8_t OldServiceMode = 0;
  std::string FileGuid;
  std::uint8_t BoldSelectionOnly = 0;
  std::uint8_t UseWinHelp = 0;
  std::uint8_t AutoFonts = 0;
  std::uint8_t DblClickSelects = 0;
  int WindowsVersionIndex = 0;
  int SegoeUiInstalled = 0;
  os::AtomicOutputFile OutputFile;  // the one open output file of every file writer
  std::string OutputFilePath;      // its folder, then its full path
  std::string DocumentName;        // XML document element of the packet kind
  int PaidSumsMode = 0;
  int AddressUpdateMode = 0;
  int HeadcountTotalsMode = 0;
  int PeriodFirstMonth = 0;
  int PeriodMonthCount = 0;

  // --- program settings (settings files) -----------------------------------------------------
  std::string Ogrn;
  std::string ShortName;
  int SignerKind = 1;
  std::string RepresentativeDocument;
  std::string RepresentativeOrganisation;
  int ReorganisationCode = 0;
  std::string ReorgInn, ReorgKpp, ReorgRegNumber, ReorgName;
  std::string OldInn, OldKpp, OldRegNumber, OldName;
  std::string Kbk = "18210102010011000110";
  std::uint8_t MonthlyNdfl = 0;
  std::uint8_t SeparateDividends = 0;
  std::uint8_t DismissedInSzv62 = 0;
  std::uint8_t FullRsv1Section6 = 1;
  std::string Email;
  std::string Okfs, Okogu, Okpo, Okved, BudgetOrgType, InsuredCategoryCode;

  // --- the walk and the selection ------------------------------------------------------------
  // Visits the accounts: with `visitAll` every account in the current order, else the
  // selected ones under tag_insert (or, with `keepIndex`, in the current order skipping the
  // others). The prologue may refuse (-1: nothing visited, result -1); the walk ends early
  // when `perRecord` returns anything but 1. The index and the current record are given
  // back afterwards, also when a callback throws. Callbacks take no arguments and read the
  // shared state of their command (SelectionArgument and the like).
  int ForEachSelectedAccount(const std::function<int()>& prologue,
                             const std::function<int()>& perRecord,
                             const std::function<void()>& epilogue, int visitAll, int keepIndex);
  int ForEachSelectedAccount(const std::function<int()>& prologue,
                             const std::function<int()>& perRecord, int visitAll, int keepIndex) {
    return ForEachSelectedAccount(prologue, perRecord, nullptr, visitAll, keepIndex);
  }
  // SelectedCount from the PRIZ flags of every account.
  void RecountSelection();
  // The accounts whose PRIZ is set, counted in the table's view without moving it (the
  // count a long walk shows its progress against; SelectedCount may be one kept from an
  // earlier run).
  std::int64_t MarkedAccounts() const;
  // Flips the selection of the current account.
  void ToggleSelection();
  // "%   i / %i" of the rows and the selected accounts in the status bar.
  void ShowAccountCount();
  // The selection-marking callback: reads SelectionArgument ("" select, "-1" unselect,
  // "1" the current pack number, else a payer category).
  int SelectByCriterion();
  // Deletes the current account with its rows in the other tables of the year.
  virtual void DeleteAccount() = 0;
  // The tables that follow the current account (service periods and their items): a walk
  // holds their controls too.
  virtual std::vector<dbf::Table*> TablesFollowingAccount() { return {}; }

  // Writes (or updates) the ZIP archive of the open year's folder in ProgramDir\arc, under
  // the splash (see core/year_archive.h), then names it in a notice (core/notices.h).
  void ArchiveYearData();

  // --- small services --------------------------------------------------------------------------
  // Insurance number of the current account, as the reports write it.
  std::string GetCurrentSnils();
  bool ApplyModernFont(vcl::Form* form);
  // Opens the guide at `topic` through vcl::Application::ShowHelp (core::OpenHelpTopic once
  // the program installed it); returns 1.
  int ShowHelpTopic(int topic);
  void SetReportPeriodBounds();  // PeriodFirstMonth/PeriodMonthCount from PeriodCode
  int SetReportPeriod(int listPosition);
  // Bounds of PeriodCode in ReportYear (GetPeriodBounds) or in the correction year.
  void GetPeriodBounds(tx::Date& start, tx::Date& end, int& firstMonth, int& monthCount);
  void GetCorrectedPeriodBounds(tx::Date& start, tx::Date& end, int& firstMonth, int& monthCount);
};

// The count a walk over the selected accounts shows on the command's wait panel: each
// Step() is one more of them ("Обработано 1 880 из 5 002", vcl::ShowProgress). A writer
// counts the accounts it walks, also those it leaves out; one that writes again from the
// start (without the persons the schema refused) goes back with SetDone.
//
//   core::SelectedWalkCount count(main);
//   for (acc.First(); !acc.Eof(); acc.Next()) { if (!PRIZ) continue; count.Step(); ... }
class SelectedWalkCount {
 public:
  explicit SelectedWalkCount(const AccountList& list) : total_(list.MarkedAccounts()) {}
  // The same over an account table (sps_ls.dbf) a writer is given.
  explicit SelectedWalkCount(dbf::Table& accounts);
  void Step();
  std::int64_t Done() const { return done_; }
  void SetDone(std::int64_t done) { done_ = done; }

 private:
  std::int64_t total_ = 0, done_ = 0;
};

// Takes the per-row hooks of the account table (AfterScroll, OnCalcFields) off for a walk
// that reads the account's own fields alone: the service and item tables do not follow
// every row, and the month totals are not summed. At the end the hooks go back and run once
// for the row the table stands on, so whatever shows the current account shows it right.
//
//   core::AccountHooksHeld quiet(*Spisok_ls->AdsSpsLs);
class AccountHooksHeld {
 public:
  explicit AccountHooksHeld(dbf::Table& accounts);
  ~AccountHooksHeld();
  AccountHooksHeld(const AccountHooksHeld&) = delete;
  AccountHooksHeld& operator=(const AccountHooksHeld&) = delete;

 private:
  dbf::Table& t_;
  std::function<void(dbf::Table&)> afterScroll_, calcFields_;
};

}  // namespace core

extern core::AccountList* Spisok_ls;
