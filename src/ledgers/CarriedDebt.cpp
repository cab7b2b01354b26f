#include "ledgers/CarriedDebt.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/account_list.h"
#include "core/layouts.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "core/utils.h"
#include "ledgers/LedgerTables.h"
#include "ledgers/Pens2013.h"
#include "platform/dbf/sharing.h"
#include "platform/os/files.h"
#include "platform/report/table_dataset.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "reportout/Printing.h"

namespace ledgers {

namespace {

// The personal fields the debt file carries, as they are named in the account table.
const char* const kTextFields[] = {"FAM", "IMA", "OTCH", "TN", "ADR_REG", "ADR_PRG", "STR_NOM"};

void CopyPersonalFields(dbf::Table& from, dbf::Table& to) {
  for (const char* f : kTextFields) to.FieldByName(f).SetAsString(from.FieldByName(f).AsString());
  to.FieldByName("SEX").SetAsBoolean(from.FieldByName("SEX").AsBoolean());
  to.FieldByName("DAT_BORN").SetAsDate(from.FieldByName("DAT_BORN").AsDate());
  to.FieldByName("DATE_UVOL").SetAsDate(from.FieldByName("DATE_UVOL").AsDate());
  to.FieldByName("IND_REG").SetAsFloat(from.FieldByName("IND_REG").AsFloat());
  to.FieldByName("IND_PRG").SetAsFloat(from.FieldByName("IND_PRG").AsFloat());
}

// The category of the last month that has one.
std::string LastCategory(const YearFigures& months) {
  std::string category;
  for (const MonthFigures& f : months)
    if (f.present[kStandardBase]) category = f.category[kStandardBase];
  return category;
}

bool LocateRows(const CheckSources& src, bool& hasRecorded) {
  const double ident = src.account->FieldByName("IDENT").AsFloat();
  if (!LocateLedgerRow(*src.tables.ledger, ident)) return false;
  hasRecorded = src.tables.recorded && LocateLedgerRow(*src.tables.recorded, ident);
  return true;
}

double Owed(double amount) { return std::max(0.0, Round2(amount)); }

void AppendDebtRow(const CheckSources& src, dbf::Table& out, const std::string& category) {
  out.Append();
  CopyPersonalFields(*src.account, out);
  out.FieldByName("TYPE_PAY").SetAsString(category);
  out.FieldByName("YEAR").SetAsInteger(src.reportYear);
}

}  // namespace

bool ExportDebtRowPens2010(const CheckSources& src, dbf::Table& out) {
  bool hasRecorded = false;
  if (!LocateRows(src, hasRecorded)) return false;
  const YearFigures months = ReadYearFigures(
      *src.tables.ledger, hasRecorded ? src.tables.recorded : nullptr, src.reportYear, src.contribution);
  const YearCheck check = ComputeYearCheck(months, src.reportYear, hasRecorded);
  const CarriedDebt carried = CarriedDebtOf(*src.account, *src.tables.ledger, src.reportYear);
  const double insurance = Owed(check.accruedInsurance + carried.insurance - check.paidInsurance);
  const double funded = Owed(check.accruedFunded + carried.funded - check.paidFunded);
  if (insurance == 0 && funded == 0) return false;
  AppendDebtRow(src, out, LastCategory(months));
  out.FieldByName("STR").SetAsFloat(insurance);
  out.FieldByName("NAK").SetAsFloat(funded);
  return true;
}

bool ExportDebtRowPens2013(const CheckSources& src, dbf::Table& out) {
  bool hasRecorded = false;
  if (!LocateRows(src, hasRecorded)) return false;
  const YearFigures months = ReadYearFigures(
      *src.tables.ledger, hasRecorded ? src.tables.recorded : nullptr, src.reportYear, src.contribution);
  // Per part: employment contract e, civil-law contract c; the recorded accrual of a
  // quarter holds both.
  double e[2] = {}, c[2] = {}, stored[2] = {}, yearE[2] = {}, yearC[2] = {}, paidE[2] = {},
         paidC[2] = {};
  for (int m = 1; m <= 12; ++m) {
    const MonthFigures& f = months[m - 1];
    if (f.present[kStandardBase]) {
      for (int p = 0; p < 2; ++p) {
        e[p] += f.accrued[kStandardBase][p];
        c[p] += f.accrued[kSecondBase][p];
        stored[p] += f.stored[kStandardBase][p];
        paidE[p] += f.paid[kStandardBase][p];
        paidC[p] += f.paid[kSecondBase][p];
      }
    }
    if (m % 3 == 0) {
      for (int p = 0; p < 2; ++p) {
        e[p] = Round2(e[p]);
        c[p] = Round2(c[p]);
        if (hasRecorded && SameAmount(e[p] + c[p], stored[p])) e[p] = stored[p] - c[p];
        yearE[p] += e[p];
        yearC[p] += c[p];
        e[p] = c[p] = stored[p] = 0;
      }
    }
  }
  dbf::Table& ledger = *src.tables.ledger;
  auto carried = [&ledger](const char* f) { return ledger.FieldByName(f).AsFloat(); };
  const double insurance = Owed(Round2(yearE[kInsurancePart]) + carried("DOLG_S") - paidE[kInsurancePart]);
  const double funded = Owed(Round2(yearE[kFundedPart]) + carried("DOLG_N") - paidE[kFundedPart]);
  const double insuranceCivil = Owed(Round2(yearC[kInsurancePart]) + carried("DOLG_SD") - paidC[kInsurancePart]);
  const double fundedCivil = Owed(Round2(yearC[kFundedPart]) + carried("DOLG_ND") - paidC[kFundedPart]);
  if (insurance == 0 && funded == 0 && insuranceCivil == 0 && fundedCivil == 0) return false;
  AppendDebtRow(src, out, LastCategory(months));
  out.FieldByName("STR").SetAsFloat(insurance);
  out.FieldByName("NAK").SetAsFloat(funded);
  out.FieldByName("STRD").SetAsFloat(insuranceCivil);
  out.FieldByName("NAKD").SetAsFloat(fundedCivil);
  return true;
}

bool DebtFileFitsYear(int fileYear, int reportYear) {
  return fileYear == reportYear - 1 && fileYear >= 2010;
}

DebtImportResult ImportCarriedDebt(DebtImport& in) {
  DebtImportResult result;
  dbf::Table& accounts = *in.accounts;
  dbf::Table& file = *in.file;
  dbf::Table& ledger = *in.ledger;
  const bool era2013 = in.reportYear >= 2013;
  const bool hasCivil[2] = {file.FindField("STRD") != nullptr, file.FindField("NAKD") != nullptr};
  // Accounts this import has written, by Ident in kopecks.
  std::map<long long, bool> written;

  auto newLedgerRow = [&](double ident, const std::string& category) {
    ledger.Append();
    ledger.FieldByName("IDENT").SetAsFloat(ident);
    for (int m = 1; m <= 12; ++m) ledger.FieldByName(MonthColumn("TP", m)).SetAsString(category);
  };
  // The row's value replaces what the account carried, also what an earlier row of the same
  // personnel number put there: the later row of the file is the one that counts.
  auto put = [](dbf::Field& f, double v) { f.SetAsFloat(v); };

  for (file.First(); !file.Eof(); file.Next()) {
    // The rows of the file walked, of all of them.
    if (const std::int64_t at = file.ViewPosition() + 1, rows = file.ViewCount(); at > 0)
      vcl::ShowProgress(at, at <= rows ? rows : 0);
    bool created = false;
    if (core::FindAccountByTn(accounts, file.FieldByName("TN").AsRawString())) {
      accounts.Edit();
    } else {
      in.lastIdent = Round2(in.lastIdent + 0.01);
      accounts.Append();
      accounts.FieldByName("IDENT").SetAsFloat(in.lastIdent);
      core::SetNewAccountValues(accounts);
      CopyPersonalFields(file, accounts);
      accounts.FieldByName("KAT_PAY").SetAsString(file.FieldByName("TYPE_PAY").AsString());
      created = true;
      ++result.createdAccounts;
    }
    const double ident = accounts.FieldByName("IDENT").AsFloat();
    const long long key = std::llround(ident * 100);
    const bool again = written.count(key) > 0;
    const std::string tn = tx::Trim(file.FieldByName("TN").AsString());
    if (again && std::find(result.repeatedTn.begin(), result.repeatedTn.end(), tn) == result.repeatedTn.end())
      result.repeatedTn.push_back(tn);
    written[key] = true;
    const std::string category = accounts.FieldByName("KAT_PAY").AsString();
    const double str = file.FieldByName("STR").AsFloat();
    const double nak = file.FieldByName("NAK").AsFloat();
    if (era2013) {
      if (LocateLedgerRow(ledger, ident))
        ledger.Edit();
      else
        newLedgerRow(ident, category);
      put(ledger.FieldByName("DOLG_S"), str);
      put(ledger.FieldByName("DOLG_N"), nak);
      if (hasCivil[0]) put(ledger.FieldByName("DOLG_SD"), file.FieldByName("STRD").AsFloat());
      if (hasCivil[1]) put(ledger.FieldByName("DOLG_ND"), file.FieldByName("NAKD").AsFloat());
      ledger.Post();
    } else {
      put(accounts.FieldByName("PR_SUM2"), str);
      put(accounts.FieldByName("PR_SUM3"), nak);
      if (!LocateLedgerRow(ledger, ident)) {
        newLedgerRow(ident, category);
        ledger.Post();
      }
    }
    accounts.Post();
    if (created) {
      file.Edit();
      file.FieldByName("PR").SetAsInteger(1);
      file.Post();
    }
  }
  return result;
}

void ClearCarriedDebt(dbf::Table& account, dbf::Table* ledger, int reportYear) {
  if (account.State() == dbf::TableState::Browse) account.Edit();
  account.FieldByName("PR_SUM2").SetAsFloat(0);
  account.FieldByName("PR_SUM3").SetAsFloat(0);
  account.Post();
  if (reportYear < 2013 || !ledger || !ledger->Active()) return;
  if (!LocateLedgerRow(*ledger, account.FieldByName("IDENT").AsFloat())) return;
  ledger->Edit();
  for (const char* f : {"DOLG_S", "DOLG_N", "DOLG_SD", "DOLG_ND"}) ledger->FieldByName(f).SetAsFloat(0);
  ledger->Post();
}

namespace {

std::filesystem::path ExportFolder() { return os::ResolveName(core::State().ProgramDir, "export"); }

// Prints `table` with a template that reads it as IndsTable, then gives the name back.
void PrintThrough(core::AccountList& main, dbf::Table& table, const std::string& templateName) {
  InstallReportHandlers(main);
  report::BindTable(main.frReport1, "IndsTable", table);
  struct Rebind {
    core::AccountList& m;
    ~Rebind() { report::BindTable(m.frReport1, "IndsTable", *m.IndsTable); }
  } rebind{main};
  if (main.frReport1.LoadAndPrepare(os::Join(core::State().ReportDir, templateName)))
    main.frReport1.ShowPreview();
}

void PointAtDebtFile(dbf::Table& t, const char* name = "vpl_dl.dbf") {
  t.Close();
  t.SetIndexName("");
  t.SetFilter("");
  t.SetFiltered(false);
  core::PointAt(t, ExportFolder(), name);
}

// The export is filled under this name and takes its own when whole: a program stopped half
// way leaves no part of the debts where the next year's import reads all of them. A work file
// a stopped run left goes as a table rewrite's does.
constexpr const char* kDebtWorkFile = "vpl_dl.dbf.tmp~";

}  // namespace

void ExportCarriedDebt(core::AccountList& main) {
  const int year = core::State().ReportYear;
  CheckSources src{main.AdsSpsLs, PaidTablesOfYear(year), year, ProgramContribution(), nullptr};
  if (!src.tables.ledger) return;
  dbf::Table& out = *main.ImpTable;
  out.Close();
  // The file starts empty every time; a failed start is an error, never a file that still
  // holds the rows of an earlier export.
  const auto folder = ExportFolder();
  os::CreateFolder(folder);
  const auto target = os::ResolveName(folder, "vpl_dl.dbf");
  const auto work = folder / kDebtWorkFile;
  const auto templ = os::ResolveName(core::State().ProgramDir, "vpl_dl.dbf");
  // An export that fails on the way takes its file back, or the next year's import would read
  // a part of the debts as all of them.
  dbf::NoteFileOfCommand(target);
  dbf::NoteFileOfCommand(work);
  if (os::FileExists(templ))
    core::CopyTableFile(templ, work);
  else
    dbf::Table::CreateFile(work, core::LayoutOf("vpl_dl.dbf").fields);
  PointAtDebtFile(out, kDebtWorkFile);
  out.Open();
  struct Closer {
    dbf::Table& t;
    ~Closer() {
      try {
        t.Close();
      } catch (...) {
      }
    }
  } closer{out};
  auto row = year > 2012 ? &ExportDebtRowPens2013 : &ExportDebtRowPens2010;
  main.ForEachSelectedAccount(nullptr, [&] {
    row(src, out);
    return 1;
  }, 0, 0);
  if (out.State() != dbf::TableState::Browse) out.Post();
  out.Close();
  os::ReplaceFile(work, target);
  PointAtDebtFile(out);
  out.Open();
  PrintThrough(main, out, year > 2012 ? "vpl_dl2.frf" : "vpl_dl.frf");
  // The next year's import reads it from there.
  core::TellFilesMade({target});
}

void ImportCarriedDebtFile(core::AccountList& main) {
  const int year = core::State().ReportYear;
  const auto path = os::ResolveName(ExportFolder(), "vpl_dl.dbf");
  if (!os::FileExists(path)) {
    vcl::MessageBox(
        "Отсутствует файл импорта!Для его создания зайдите в предыдущий период,сброьсте "
        "информацию о задолженности Массовая работа->Экспорт задолженности !",
        "Предупреждение", vcl::MB_OK);
    return;
  }
  PaidTables tables = PaidTablesOfYear(year);
  if (!tables.ledger) return;
  dbf::Table& file = *main.ImpTable;
  PointAtDebtFile(file);
  // The debts of the year before are taken whole or not at all.
  if (const std::string fault = core::OpenWholeTable(file); !fault.empty()) {
    vcl::MessageBox("Файл импорта " + file.FilePath().string() + " поврежден: " + fault +
                        ". Задолженность не принята, файл оставлен как был. Сбросьте ее заново в предыдущем периоде: "
                        "Массовая работа->Экспорт задолженности!",
                    "Предупреждение", vcl::MB_OK);
    return;
  }
  file.First();
  const int fileYear = file.IsEmpty() ? 0 : file.FieldByName("YEAR").AsInteger();
  if (!DebtFileFitsYear(fileYear, year)) {
    vcl::MessageBox("Файл импорта не соответствет отчетному периоду!", "Ошибка", vcl::MB_OK);
    file.Close();
    return;
  }

  dbf::Table& accounts = *main.AdsSpsLs;
  if (accounts.State() != dbf::TableState::Browse) accounts.Post();
  const std::string savedIndex = accounts.IndexName();
  const bool savedFiltered = accounts.Filtered();
  DebtImportResult result;
  {
    vcl::Splash splash("Подождите!Идет обработка Лицевых счетов!");
    // Every account of the year counts, whatever the grid shows: a filtered-out account
    // must neither be created again nor lose its Ident to a new one.
    accounts.SetFiltered(false);
    struct Restore {
      dbf::Table& t;
      std::string index;
      bool filtered;
      ~Restore() {
        try {
          if (t.State() != dbf::TableState::Browse) t.Cancel();
          t.SetIndexName(index);
          t.SetFiltered(filtered);
        } catch (...) {
        }
      }
    } restore{accounts, savedIndex, savedFiltered};
    // New accounts take their Idents under the write lock, above every Ident in use.
    dbf::WriteLock lock(accounts);
    DebtImport in{&accounts, tables.ledger, &file, year, core::LargestIdentInUse(accounts)};
    accounts.SetIndexName("tag_TN");
    result = ImportCarriedDebt(in);
  }
  main.ShowAccountCount();
  if (!result.repeatedTn.empty()) {
    std::string list;
    for (const auto& tn : result.repeatedTn) list += (list.empty() ? "" : ", ") + tn;
    vcl::MessageBox("В файле задолженности несколько строк с одним ТН, принята последняя: " + list,
                    "Предупреждение", vcl::MB_OK);
  }
  PrintThrough(main, file, "vpl_dl1.frf");
  // Only a file that was taken in whole is removed.
  file.Close();
  os::DeleteFile(path);
}

void ClearCarriedDebtOfAll(core::AccountList& main) {
  main.ForEachSelectedAccount(nullptr, ClearCarriedDebtRow, 1, 0);
}

}  // namespace ledgers

int ClearCarriedDebtRow() {
  if (!Spisok_ls) return 1;
  const int year = core::State().ReportYear;
  ledgers::ClearCarriedDebt(*Spisok_ls->AdsSpsLs, ledgers::PaidTablesOfYear(year).ledger, year);
  return 1;
}
