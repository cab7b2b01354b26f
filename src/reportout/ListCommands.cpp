// Commands of the account list that print statements and lists without writing a report
// file: "Расчетная ведомость", "Поименный список", "Отклонения (без страховых номеров)",
// "Проверка налогов", "Отчет по льготникам", "Список лиц на которых не представлены
// сведения" and "Список выходящих на пенсию" (which also writes the file for Верилон).
#include <string>

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "platform/os/files.h"
#include "platform/os/process.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/Contribution.h"
#include "records/FrmStg.h"
#include "records/Otdel.h"
#include "reportout/Card.h"
#include "reportout/Lists.h"
#include "reportout/PerOtch.h"
#include "reportout/PerOtchPens2014.h"
#include "reportout/Printing.h"

namespace fs = std::filesystem;
using namespace reportout;

namespace reportout {
std::function<void(const fs::path& program)> StartRetireeEditor = [](const fs::path& program) {
  os::ProcessOptions options;
  options.working_folder = program.parent_path();
  os::RunAndWait(program, {}, options);
};
}  // namespace reportout

namespace {

constexpr const char* kNotDeleted = "Deleted()!=true";

// Points the main window's print component at a table of the report folder (no tag, no
// filter) and empties it; the table is open afterwards.
dbf::Table& OpenPrintTable(core::AccountList& main, const char* fileName) {
  dbf::Table& t = *main.IndsTable;
  t.Close();
  t.SetIndexName("");
  t.SetFilter("");
  t.SetFiltered(false);
  core::PointAt(t, core::State().ReportDir, fileName);
  core::ZapTable(t);
  return t;
}

// Leaves the print component closed and without its tag when the command ends, however.
struct PrintTableRelease {
  dbf::Table& t;
  ~PrintTableRelease() {
    try {
      if (t.Active() && t.State() != dbf::TableState::Browse) t.Post();
      t.SetIndexName("");
      t.Close();
    } catch (...) {
    }
  }
};

void AddTag(dbf::Table& t, const char* name, const char* key) {
  t.AddIndex({name, key, kNotDeleted, false});
  t.SetIndexName(name);
}

// Numbers the selected accounts in DocumentCounter and appends a row of each with
// `append`, summing the contributions of the rows into the report totals.
void AppendContributionRows(core::AccountList& main, const std::function<RowContributions()>& append) {
  DocumentCounter = 0;
  Contribution1Total = Contribution28Total = 0;
  main.ForEachSelectedAccount(nullptr, [&] {
    ++DocumentCounter;
    const RowContributions c = append();
    Contribution1Total += c.funded;
    Contribution28Total += c.insurance;
    return 1;
  }, 0, 0);
}

// Prepares and shows a template also over an empty table (statements of totals only).
void ShowTemplate(core::AccountList& main, dbf::Table& print, const std::string& templateName) {
  if (print.Active() && print.State() != dbf::TableState::Browse) print.Post();
  InstallReportHandlers(main);
  if (main.frReport1.LoadAndPrepare(os::Join(core::State().ReportDir, templateName)))
    main.frReport1.ShowPreview();
}

// The period chosen in PerOtch and the contribution rules of the open year.
StatementSources PeriodSources(core::AccountList& main) {
  StatementSources src;
  src.reportYear = core::State().ReportYear;
  main.SetReportPeriod(PerOtch->ListBox1->ItemIndex());
  tx::Date start, end;
  main.GetPeriodBounds(start, end, src.firstMonth, src.monthCount);
  src.contribution = [&main](double base, int part, int& group) {
    return CalcContributionByCategory(&main, base, part, group, "");
  };
  src.pay = Otdel ? Otdel->AdsPlat : nullptr;
  return src;
}

// Asks the parameters of a statement; false when the user cancelled.
bool AskPeriod() { return PerOtch && PerOtch->ShowModal() != vcl::mrCancel; }

// Rows of the service table, which follows the current account.
int ServicePeriodCount() {
  if (!FrmStg || !FrmStg->AdsStag->Active()) return 0;
  dbf::Table& s = *FrmStg->AdsStag;
  int n = 0;
  for (s.First(); !s.Eof(); s.Next()) ++n;
  s.First();
  return n;
}

CardIdentity CurrentCard() {
  CardIdentity c;
  c.region = tx::Trim(CardField("REGION"));
  c.raion = tx::Trim(CardField("RAION"));
  c.nomer = tx::Trim(CardField("NOMER"));
  c.name = tx::Trim(CardField("NAME"));
  return c;
}

}  // namespace

namespace reportout {

// "Расчетная ведомость": the contributions of the selected accounts by pack (from 2002) or
// as totals (earlier).
void PrintPaymentStatement(core::AccountList& main) {
  DocumentCounter = 0;
  EarningsTotal = BenefitsTotal = Contribution1Total = Contribution28Total = 0;
  PayerCount = 0;
  main.PayFilterGroup = 3;
  if (!AskPeriod()) return;
  main.PackNumber = static_cast<int>(PerOtch->CSpinEdit1->Value());
  const StatementSources src = PeriodSources(main);
  dbf::Table& print = OpenPrintTable(main, "rasch.DBF");
  PrintTableRelease release{print};
  const std::string savedIndex = main.AdsSpsLs->IndexName();
  if (src.reportYear > 2001) {
    PackStatement statement(print, src);
    statement.Start();
    main.AdsSpsLs->AddIndex({"tag_pchk", "PCHK", kNotDeleted, false});
    main.AdsSpsLs->SetIndexName("tag_pchk");
    try {
      main.ForEachSelectedAccount(
          nullptr,
          [&] {
            if (main.AdsSpsLs->FieldByName("PRIZ").AsBoolean()) statement.AddAccount(*main.AdsSpsLs);
            return 1;
          },
          [&] { statement.Finish(); }, 1, 1);
    } catch (...) {
      main.AdsSpsLs->SetIndexName(savedIndex);
      throw;
    }
    main.AdsSpsLs->SetIndexName(savedIndex);
  } else {
    main.ForEachSelectedAccount(nullptr, [&] {
      AddToTotalsStatement(*main.AdsSpsLs, src);
      return 1;
    }, 0, 0);
  }
  ShowTemplate(main, print, SettlementTemplate(src.reportYear));
}

// "Поименный список": the period's earnings and contributions of each selected account.
void PrintNamedList(core::AccountList& main) {
  if (!AskPeriod()) return;
  main.PayFilterGroup = 3;
  main.PackNumber = static_cast<int>(PerOtch->CSpinEdit1->Value());
  const StatementSources src = PeriodSources(main);
  dbf::Table& print = OpenPrintTable(main, "sps_nm.DBF");
  PrintTableRelease release{print};
  AppendContributionRows(main, [&] { return AppendNamedListRow(*main.AdsSpsLs, src, print); });
  if (print.IsEmpty()) return;
  AddTag(print, "poz_sps", "POZ");
  PreviewReport("\\sps_nm.frf", print, 0, 0);
  core::ZapTable(print);
}

// "Отклонения (без страховых номеров)": the selected accounts with their addresses.
void PrintAccountsWithoutInsuranceNumber(core::AccountList& main) {
  if (!AskPeriod()) return;
  const StatementSources src = PeriodSources(main);
  dbf::Table& print = OpenPrintTable(main, "otklon.DBF");
  PrintTableRelease release{print};
  main.PayFilterGroup = 3;
  AppendContributionRows(main, [&] { return AppendDeviationRow(*main.AdsSpsLs, src, print); });
  if (!print.IsEmpty()) PreviewReport("\\otklon.frf", print, 0, 0);
}

// "Проверка налогов": stored against recomputed contributions, by birth-year group and sex.
void PrintContributionCheck(core::AccountList& main) {
  if (!AskPeriod()) return;
  dbf::Table& print = OpenPrintTable(main, "prov_n.DBF");
  PrintTableRelease release{print};
  const StatementSources src = PeriodSources(main);
  DocumentCounter = 0;
  main.ForEachSelectedAccount(nullptr, [&] {
    ++DocumentCounter;
    AppendContributionCheckRow(*main.AdsSpsLs, src, print, DocumentCounter, ServicePeriodCount());
    return 1;
  }, 0, 0);
  AddTag(print, "prov_rep", "PR+SEX");
  ShowTemplate(main, print, "\\prov_n.frf");
}

// "Отчет по льготникам": the quarter's service periods with special conditions or grounds.
void PrintPreferentialServiceReport(core::AccountList& main) {
  if (!PerOtchPens2014 || !PerOtch) return;
  PerOtchPens2014->QuarterOnlyMode = 0;
  if (PerOtchPens2014->ShowModal() == vcl::mrCancel) return;
  main.PackNumber = static_cast<int>(PerOtch->CSpinEdit1->Value());
  dbf::Table& print = OpenPrintTable(main, "rep_lg.DBF");
  PrintTableRelease release{print};
  AddTag(print, "poz_sps1", "POZ");
  main.SetReportPeriod(PerOtch->ListBox1->ItemIndex());
  tx::Date start, end;
  int firstMonth = 0, monthCount = 0;
  main.GetPeriodBounds(start, end, firstMonth, monthCount);
  DocumentCounter = 0;
  const std::string organisation = tx::Trim(CardField("NAME"));
  main.ForEachSelectedAccount(nullptr, [&] {
    ++DocumentCounter;
    std::string department = tx::Trim(FindDepartmentName(tx::Trim(main.AdsSpsLs->FieldByName("OTDEL").AsString())));
    if (department.empty()) department = organisation;
    if (FrmStg) AppendPreferentialRows(*main.AdsSpsLs, *FrmStg->AdsStag, start, end, department, print);
    return 1;
  }, 0, 0);
  if (print.IsEmpty()) return;
  PreviewReport("\\rep_lg.frf", print, 0, 0);
}

// "Список лиц на которых не представлены сведения".
void PrintPersonsWithoutSubmittedInformation(core::AccountList& main) {
  dbf::Table& print = OpenPrintTable(main, "sps_ots.DBF");
  PrintTableRelease release{print};
  DocumentCounter = 0;
  const CardIdentity card = CurrentCard();
  const int year = core::State().ReportYear;
  main.ForEachSelectedAccount(nullptr, [&] {
    AppendMissingInfoRow(*main.AdsSpsLs, FrmStg ? FrmStg->AdsStag : nullptr, card, main.ShortName, year, print);
    return 1;
  }, 0, 0);
  // Printed also with no row: the form then shows its empty table.
  ShowTemplate(main, print, "\\sps_ots.frf");
}

// "Список выходящих на пенсию": the list, the file for Верилон in the str folder, and
// Верилон itself to complete the file.
void PrintRetireesList(core::AccountList& main) {
  DocumentCounter = 0;
  const auto& st = core::State();
  dbf::Table& print = OpenPrintTable(main, "sps_pns.DBF");
  const CardIdentity card = CurrentCard();
  const fs::path strDir = os::ResolveName(st.ProgramDir, "str");
  const std::string fileName = RetireeExportFileName(card);
  // A card whose codes would lead out of the str folder gets no file at all.
  main.OutputFilePath = (strDir / (fileName.empty() ? card.raion + card.nomer : fileName)).string();
  main.OutputFile.discard();
  if (!fileName.empty()) main.OutputFile.open(os::ResolveName(strDir, fileName), std::ios::binary | std::ios::trunc);
  bool written = main.OutputFile.is_open();
  {
    PrintTableRelease release{print};
    main.ForEachSelectedAccount(nullptr, [&] {
      AppendRetireeRow(*main.AdsSpsLs, print);
      // A line break or another space in a name is a blank here too, as in every file.
      if (main.OutputFile.is_open())
        main.OutputFile << tx::ToCp1251(tx::ControlsAsBlanks(RetireeExportLine(*main.AdsSpsLs, card))) << "\r\n";
      return 1;
    }, 0, 0);
    if (main.OutputFile.is_open()) {
      main.OutputFile.close();
      written = written && !main.OutputFile.fail();
    }
    ShowTemplate(main, print, "\\sps_pns.frf");
  }
  if (!written) {
    vcl::MessageBox("Не удалось создать файл " + main.OutputFilePath + "!!", "Предупреждение", vcl::MB_OK);
    return;
  }
  vcl::MessageBox(tx::Format("Используйте Верилон для дополнительной редакции файла %s!", main.OutputFilePath),
                  "Подтверждение", vcl::MB_OK);
  const fs::path editor = os::ResolveName(strDir, "Верилон.exe");
  main.OutputFilePath = editor.string();
  if (!os::FileExists(editor)) {
    vcl::MessageBox("Неверный путь к Верилон!!", "Предупреждение", vcl::MB_OK);
    return;
  }
  main.ShowAccountCount();
  if (StartRetireeEditor) StartRetireeEditor(editor);
}

}  // namespace reportout
