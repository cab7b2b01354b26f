// The income-tax export fr01.dbf: personal and tax fields of the accounts, income lines,
// deductions, notices, the subdivision directory and the rate side files.
//
// A row is one person and one rate group (PR) with up to two income entries; consecutive
// rows of a person and group form a run while each row's second entry is filled. The
// person's data come from its first run, the tax sums of a run from its last row.
#include <optional>

#include "core/account_list.h"
#include "core/program_state.h"
#include "payroll/ExportFields.h"
#include "payroll/ImportSteps.h"
#include "platform/dbf/sharing.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FormPodrazd.h"
#include "records/PersonalData.h"
#include "reportout/PerOtch.h"
#include "tax/FormNal.h"

namespace payroll {

namespace {

constexpr const char* kOutdatedExport =
    "Вы пытаетесь принять файл сброшенный из устаревшей версии программы Тескарон!Пожайлуста "
    "обновите программу и попробуйте еще раз!";
// The keys of the stored lines an added entry is merged into. The rate group is part of the
// income key: an income of one rate must not grow a line taxed at another.
constexpr const char* kIncomeKey = "STR(IDENT,10,2)+STR(PRZ,1)+STR(MES,2)+DOXOD";
constexpr const char* kDeductionKey = "STR(IDENT,10,2)+KOD_VCH";

bool LayoutAccepted(int fieldCount) {
  if (fieldCount > 145) return true;
  for (int n : {75, 78, 80, 81, 85, 88, 91, 100, 101, 104, 105, 106})
    if (fieldCount == n) return true;
  return false;
}

// Why the export of the import folder would be refused as damaged by the run below (a
// layout of the payroll program's versions the run takes); "" when it would not, or when
// there is no export to look at (the run tells that).
std::string DamageBeforeAsking(int year) {
  const std::filesystem::path folder = ImportFolder();
  if (folder.empty() || !os::FileExists(os::ResolveName(folder, "fr01.dbf"))) return {};
  dbf::Table& imp = *Spisok_ls->ImpTable;
  PointImport(imp, folder, "fr01.dbf");
  struct Closer {
    dbf::Table& t;
    ~Closer() { t.Close(); }
  } closer{imp};
  if (std::string fault = TryOpenExport(imp); !fault.empty()) return fault;
  const Columns row = ExportColumns(imp, "fr01.dbf", year);
  if (!LayoutAccepted(row.Count())) return {};
  return ExportFieldFault(row, ReadsOf("fr01.dbf", year), year);
}

dbf::Table& Acc() { return *Spisok_ls->AdsSpsLs; }

void EnsureEditing(dbf::Table& t) {
  if (t.State() == dbf::TableState::Browse) t.Edit();
}

void PostPending(dbf::Table& t) {
  if (t.Active() && (t.State() == dbf::TableState::Edit || t.State() == dbf::TableState::Insert)) t.Post();
}

// DATE_V is text: "DD?MM?YYYY" with any separators; "00/00/0000" means none.
std::optional<tx::Date> IssueDate(const std::string& text) {
  std::string t = tx::Trim(text);
  if (t.size() < 8 || tx::CharCount(t) != t.size()) return std::nullopt;
  t[2] = '/';
  t[5] = '/';
  if (t == "00/00/0000") return std::nullopt;
  return tx::Date::ParseDmy(t);
}

// Table A: personal data besides the names.
void TakePersonalData(const Columns& row) {
  dbf::Table& acc = Acc();
  EnsureEditing(acc);
  auto set = [&acc](const char* field, const std::string& v) { acc.FieldByName(field).SetAsString(v); };
  acc.FieldByName("SEX").SetAsBoolean(IsMale(row.Text("SEX")));
  acc.FieldByName("DAT_BORN").SetAsDate(row.Date("DATE_R"));
  set("TYPE_DOC", row.Text("KOD_DOC"));
  set("SERIA", tx::Upper(row.Text("PSP_SER")));
  set("NOMER", row.Text("PSPN"));
  set("KD_REG", row.Text("KOD_REG"));
  if (auto issued = IssueDate(row.Text("DATE_V"))) acc.FieldByName("DATA_PASP").SetAsDate(*issued);
  set("KOMM_PASP", tx::Upper(row.Text("KEM_VD")));
  acc.FieldByName("IND_REG").SetAsInteger(row.Integer("INDEX"));
  const int state = row.Integer("KOD_STATE");
  acc.FieldByName("GRAGD").SetAsInteger(state != 0 ? state : 643);

  // The address: the stored country code (and region, unless the export gives one) with the
  // export's district, town, settlement, street, house, block and flat.
  records::AddressParts parts = records::SplitAddress(acc.FieldByName("ADR_REG").AsString()).parts;
  if (row.Has("REGION")) parts[1] = tx::Upper(row.Text("REGION"));
  parts[2] = tx::Upper(row.Text("DISTRICT"));
  parts[3] = tx::Upper(row.Text("TOWN"));
  parts[4] = tx::Upper(row.Text("NAS_PNK"));
  parts[5] = tx::Upper(row.Text("STREET"));
  parts[6] = tx::Upper(row.Text("HOUSE"));
  parts[7] = tx::Upper(row.Text("KOR"));
  parts[8] = tx::Upper(row.Text("FLAT"));
  const std::string address = records::JoinAddress(parts);
  // A joined text the field cannot hold would lose its end: the stored address stays.
  if (tx::CharCount(address) <= records::kAddressWidth) set("ADR_REG", address);

  set("TYPE_FORM", "ИСХД");
  if (row.Has("KDSTR") && tx::CharCount(tx::Trim(row.Text("KDSTR"))) > 1) {
    acc.FieldByName("GRAGD").SetAsInteger(tx::ParseIntOr(tx::Trim(row.Text("KDSTR")), 0));
    set("ADR_IN", tx::Trim(tx::Trim(row.Text("INOADR1")) + " " + tx::Trim(row.Text("INOADR2"))));
  }
}

// Table B: the data of every person's first run.
void TakePersonData(const Columns& row) {
  dbf::Table& acc = Acc();
  EnsureEditing(acc);
  if (acc.FieldByName("GRAGD").AsInteger() == 0) {
    const int state = row.Integer("KOD_STATE");
    acc.FieldByName("GRAGD").SetAsInteger(state != 0 ? state : 643);
  }
  const std::string cardOkato = CardText("OKATO");
  const std::string stored = tx::Trim(acc.FieldByName("OKATO").AsString());
  if (tx::CharCount(stored) < 8 || stored == cardOkato) acc.FieldByName("OKATO").SetAsString("");
  const std::string okato = tx::Trim(row.Text("OKATO"));
  const std::string kpp = tx::Trim(row.Text("KPPO"));
  const std::string office = tx::Trim(row.Text("N_NALO"));
  const bool employerItself = okato == cardOkato && kpp == CardText("KPP") && office == CardText("N_NAL");
  if (tx::CharCount(okato) >= 8 && !employerItself && FormPodrazd) {
    int number = 0;
    if (FormPodrazd->FindSubdivision(okato, kpp, office, 1)) {
      number = FormPodrazd->OkatoTable->FieldByName("NM_PDR").AsInteger();
    } else {
      const bool signer = row.Has("FIO");
      number = FormPodrazd->AppendSubdivision(okato, kpp, office, signer ? tx::Trim(row.Text("FIO")) : "",
                                              signer ? row.Integer("PR_FIO") : 0,
                                              signer ? tx::Trim(row.Text("DC_FIO")) : "");
    }
    acc.FieldByName("OKATO").SetAsString(std::to_string(number));
  }
  acc.FieldByName("INN").SetAsString(row.Text("INN"));
  if (tx::CharCount(tx::Trim(row.Text("INN"))) < 12)
    vcl::MessageBox("У ТН: " + tx::Trim(row.Text("TN")) + " Фамилия ЛС " + tx::Trim(row.Text("FAM")) +
                        " Отсутствует ИНН!",
                    kConfirm, vcl::MB_OK);
  acc.FieldByName("KD_REG").SetAsString(row.Text("KOD_REG"));
  const int resident = row.Integer("REZID");
  acc.FieldByName("REZ").SetAsBoolean(resident >= 1);
  acc.FieldByName("TP_NDFL").SetAsInteger(resident);
}

void AppendNotice(dbf::Table& notices, double ident, const std::string& number, tx::Date date,
                  const std::string& office, int kind) {
  notices.Append();
  notices.FieldByName("IDENT").SetAsFloat(ident);
  notices.FieldByName("N_UV").SetAsString(number);
  notices.FieldByName("DATA_UV").SetAsDate(date);
  notices.FieldByName("N_NAL").SetAsString(office);
  notices.FieldByName("PRZ").SetAsInteger(kind);
  notices.Post();
}

// Table C: the notices (from 2015 rows of doc_vch.DBF, before in the account row).
void TakeNotices(const Columns& row, int year) {
  const double ident = CurrentIdent();
  if (year >= 2015) {
    dbf::Table& notices = *FormNal->TableUved;
    if (!notices.Active()) return;
    if (tx::CharCount(tx::Trim(row.Text("NM_UV"))) > 1)
      AppendNotice(notices, ident, row.Text("NM_UV"), row.Date("DT_UV"), row.Text("KD_UV"), 0);
    if (row.Has("NM_UV1"))
      for (int i = 1; i <= 3; ++i)
        if (!tx::Trim(row.Text(Col("NM_UV", i))).empty())
          AppendNotice(notices, ident, row.Text(Col("NM_UV", i)), row.Date(Col("DT_UV", i)),
                       row.Text(Col("KD_UV", i)), 1);
    return;
  }
  dbf::Table& acc = Acc();
  if (!tx::Trim(acc.FieldByName("N_UV").AsString()).empty()) return;
  EnsureEditing(acc);
  acc.FieldByName("N_UV").SetAsString(row.Text("NM_UV"));
  acc.FieldByName("DATA_UV").SetAsDate(row.Date("DT_UV"));
  acc.FieldByName("N_NAL").SetAsString(row.Text("KD_UV"));
}

// Table D: the deduction slots up to the first empty one.
void TakeDeductions(const Columns& row, bool replace) {
  dbf::Table& vch = *FormNal->VchTable;
  const double ident = CurrentIdent();
  for (int i = 1; i <= 12; ++i) {
    const double amount = row.Number(Col("S_V", i));
    if (amount == 0) break;
    const std::string code = row.Text(Col("KOD", i));
    if (!replace && vch.FindKey(dbf::Value(tx::Format("%10.2f%s", ident, code)))) {
      vch.Edit();
      vch.FieldByName("SUM_VCH").SetAsFloat(vch.FieldByName("SUM_VCH").AsFloat() + amount);
      vch.Post();
      continue;
    }
    vch.Append();
    vch.FieldByName("KOD_VCH").SetAsString(code);
    vch.FieldByName("IDENT").SetAsFloat(ident);
    vch.FieldByName("SUM_VCH").SetAsFloat(amount);
    vch.Post();
  }
}

// Table E: one income entry (1 or 2) of the current row.
void TakeIncome(const Columns& row, int entry, int group, bool replace) {
  dbf::Table& dox = *FormNal->DoxTable;
  const double ident = CurrentIdent();
  const std::string code = row.Text(Col("KOD_DOX", entry));
  const int month = row.Integer(Col("MES", entry));
  const double amount = row.Number(Col("SUM_DOX", entry));
  const double allowance = row.Number(Col("SUM_SKD", entry));
  if (!replace && dox.FindKey(dbf::Value(tx::Format("%10.2f%1i%2i%s", ident, group, month, code)))) {
    dox.Edit();
    dox.FieldByName("SUM_DOX").SetAsFloat(dox.FieldByName("SUM_DOX").AsFloat() + amount);
    dox.FieldByName("SUM_SKD").SetAsFloat(dox.FieldByName("SUM_SKD").AsFloat() + allowance);
    dox.Post();
    return;
  }
  dox.Append();
  dox.FieldByName("IDENT").SetAsFloat(ident);
  dox.FieldByName("PRZ").SetAsInteger(group);
  dox.FieldByName("DOXOD").SetAsString(code);
  dox.FieldByName("SUM_DOX").SetAsFloat(amount);
  dox.FieldByName("SKIDKA").SetAsString(row.Text(Col("KOD_SKD", entry)));
  dox.FieldByName("SUM_SKD").SetAsFloat(allowance);
  dox.FieldByName("MES").SetAsInteger(month);
  dox.Post();
}

// The side values of a run: replaced, or added unless the run repeats the group.
void PutSide(double& target, double value, bool replace, bool repeatRun) {
  if (replace)
    target = value;
  else if (!repeatRun)
    target += value;
}

// Table F: the tax sums of a run from its last row.
void TakeTaxSums(const Columns& row, int group, bool replace, bool firstRun, bool repeatRun, int year) {
  dbf::Table& acc = Acc();
  const std::string tn = acc.FieldByName("TN").AsString();
  if (replace && firstRun) DeleteRateSideFiles(FormNal);
  auto put = [&](const std::string& field, double value) {
    EnsureEditing(acc);
    dbf::Field& f = acc.FieldByName(field);
    double v = f.AsFloat();
    PutSide(v, value, replace, repeatRun);
    f.SetAsFloat(v);
  };
  const double tax = row.Number("NALOG");
  const double advance = row.Number("NAL_IN");
  const core::RateGroup* g = core::RateGroupOf(group, year);
  if (!g) return;
  // The fixed advance payments come with the groups that take them; the second one's are
  // kept apart as well.
  if (year >= 2015 && g->advance != core::AdvancePayments::None) put("AVANS_PL1", advance);
  if (year >= 2015 && g->advance == core::AdvancePayments::Rest) put("AVANS_PL2", advance);
  if (g->InAccountFields()) {
    put(Col("PD_NAL", g->fieldNumber), tax);
    put(Col("VZ_NAL", g->fieldNumber), tax);
  }
  // From 2023 the export brings the profit tax offset against the dividends' tax.
  const bool offset = g->offsetField && year >= 2023 && row.Has("PRIB");
  if (offset && g->InAccountFields()) put(g->offsetField, row.Number("PRIB"));
  if (g->InAccountFields()) return;

  // The tax of the other groups is kept in the person's side files.
  EnsureEditing(acc);
  acc.FieldByName("REZ").SetAsBoolean(false);
  acc.Post();
  if (tax::SideFileName(tn, group).empty()) {
    vcl::MessageBox(tx::Format("Табельный номер \"%s\" не годится для имени файла: суммы налога по ставкам "
                               "30%% и 15%% не сохранены!",
                               tx::Trim(tn)),
                    kError, vcl::MB_OK | vcl::MB_ICONERROR);
    return;
  }
  LoadRateSideFile(FormNal, group);
  tax::RateSideValues& side = *FormNal->SideValues(group);
  PutSide(side.Withheld, tax, replace, repeatRun);
  PutSide(side.Transferred, tax, replace, repeatRun);
  SaveRateSideFile(FormNal, group);
  if (offset) put(g->offsetField, row.Number("PRIB"));
}

// The first run of a person: its account, personal data, notices and deductions.
void TakePerson(const Columns& row, ImportRunState& run, int year) {
  dbf::Table& acc = Acc();
  AccountOptions opt;
  opt.reconcile = false;
  opt.missingNotice = false;
  const bool created = FindOrCreateAccount(run, row.Text("TN"), "", opt) == AccountMatch::Created;
  if (created || run.ImportMode == 6) {
    TakeNamesAsked(row.Text("OTCH"), row.Text("FAM"), row.Text("NAME"));
    TakePersonalData(row);
  }
  TakePersonData(row);
  acc.Post();

  FilterIncomeToAccount(FormNal, -1);
  FilterDeductionsToAccount(FormNal);
  dbf::Table& notices = *FormNal->TableUved;
  if (year >= 2015 && notices.Active()) {
    FilterNoticesToAccount(FormNal, -1);
    while (!notices.IsEmpty()) {
      notices.First();
      notices.Delete();
    }
  }
  if (run.ReplaceSums) {
    for (dbf::Table* t : {FormNal->DoxTable, FormNal->VchTable})
      while (!t->IsEmpty()) {
        t->First();
        t->Delete();
      }
  }
  TakeNotices(row, year);
  for (dbf::Table* t : {FormNal->DoxTable, FormNal->VchTable, FormNal->TableUved})
    if (t->Active()) t->SetFiltered(false);
  TakeDeductions(row, run.ReplaceSums);
}

void Walk(const Columns& row, ImportRunState& run, int year) {
  dbf::Table& imp = row.Table();
  dbf::Table& acc = Acc();
  bool havePerson = false;
  int runNumber = 0;
  int previousGroup = -1;
  imp.First();
  while (!imp.Eof()) {
    CountImportRow(imp);
    if (!SameEmployer(row)) {
      vcl::MessageBox(kWrongEmployer, kMessage, vcl::MB_OK);
      return;
    }
    const std::string tn = row.Text("TN");
    const int group = row.Integer("PR");
    if (!havePerson || tn != run.CurrentTn) {
      PostPending(acc);
      runNumber = 0;
      previousGroup = -1;
    }
    const bool repeatRun = group == previousGroup;
    if (!repeatRun) previousGroup = group;
    const bool firstRun = runNumber == 0;
    if (firstRun) TakePerson(row, run, year);

    if (year >= 2015 && tx::CharCount(tx::Trim(row.Text("NM_IN"))) > 1 && FormNal->TableUved->Active())
      AppendNotice(*FormNal->TableUved, CurrentIdent(), row.Text("NM_IN"), row.Date("DT_IN"), row.Text("KD_IN"), 2);

    // The rows of the run: a filled second entry lets the next row of the person and group
    // continue it.
    for (;;) {
      TakeIncome(row, 1, group, run.ReplaceSums);
      if (row.Number("SUM_DOX2") == 0) break;
      TakeIncome(row, 2, group, run.ReplaceSums);
      imp.Next();
      if (imp.Eof()) break;
      if (row.Text("TN") != tn || row.Integer("PR") != group) {
        imp.Prior();
        break;
      }
    }
    TakeTaxSums(row, group, run.ReplaceSums, firstRun, repeatRun, year);
    run.CurrentTn = tn;
    havePerson = true;
    ++runNumber;
    imp.Next();
  }
}

}  // namespace

int ImportIncomeTaxData(int takeAll) {
  if (!Spisok_ls || !PerOtch || !FormNal) return 0;
  const int year = core::State().ReportYear;
  // A damaged export is refused before the user is asked to take it, and kept.
  if (const std::string fault = DamageBeforeAsking(year); !fault.empty()) {
    vcl::MessageBox(DamagedExportMessage("fr01.dbf", fault), kWarning, vcl::MB_OK);
    return 0;
  }
  if (vcl::MessageBox(tx::Format("Вы хотите принять данные по НДФЛ за %i год?!", year), kConfirm,
                      vcl::MB_OKCANCEL) == vcl::IDCANCEL)
    return 0;
  ImportRunState run;
  run.ImportMode = 6;
  if (takeAll == 0) {
    const int result = PerOtch->ShowInMode(2);
    if (result == vcl::mrCancel) return 0;
    run.ImportMode = result;
    vcl::App().ProcessMessages();
  }
  run.ReplaceSums = PerOtch->RadioGroup2->ItemIndex() != 0;

  const std::filesystem::path folder = ImportFolder();
  if (folder.empty() || !os::FolderExists(folder)) {
    vcl::MessageBox(kBadImportPath, kWarning, vcl::MB_OK);
    return 0;
  }
  if (!os::FileExists(os::ResolveName(folder, "fr01.dbf"))) {
    vcl::MessageBox(kNoExportFile, kWarning, vcl::MB_OK);
    return 0;
  }

  dbf::Table& dox = *FormNal->DoxTable;
  dbf::Table& vch = *FormNal->VchTable;
  dbf::Table& imp = *Spisok_ls->ImpTable;
  dbf::Table& acc = Acc();
  auto clearIndexes = [&] {
    for (auto [t, tag] : {std::pair{&dox, "imp_dox"}, std::pair{&vch, "imp_vch"}}) {
      if (!t->Active()) continue;
      t->SetIndexName("");
      t->DeleteIndex(tag);
    }
  };
  for (dbf::Table* t : {&dox, &vch}) PostPending(*t);
  if (!run.ReplaceSums) {
    dox.AddIndex(dbf::IndexDef{"imp_dox", kIncomeKey, kNotDeleted});
    dox.SetIndexName("imp_dox");
    vch.AddIndex(dbf::IndexDef{"imp_vch", kDeductionKey, kNotDeleted});
    vch.SetIndexName("imp_vch");
  }
  bool damaged = false;
  try {
    // The whole file or nothing: a program stopped half way leaves no person taken, so that
    // taking the file again (which adds to the sums before 2014) counts nobody twice. The
    // new accounts reach sps_ls.dbf before their rows reach the other tables.
    dbf::Transaction tx(core::State().YearDir);
    tx.Lead(acc);
    dbf::WriteLock accounts(acc);
    PrepareAccountList(run);
    PointImport(imp, folder, "fr01.dbf");
    // Every row finds the account the rows before it made, also in an empty account list.
    const bool whole = BuildImportTag(imp, "imp_TN", "TN");  // else refused and kept
    acc.SetIndexName("tag_TN");
    const QuietWindows quiet;
    std::optional<vcl::Splash> splash;
    if (!whole) {
      damaged = true;
    } else {
      splash.emplace("Подождите!Идет прием данных для НДФЛ!");
      const Columns row = ExportColumns(imp, "fr01.dbf", year);
      std::string fault;
      if (!LayoutAccepted(row.Count())) {
        vcl::MessageBox(kOutdatedExport, kMessage, vcl::MB_OK);
      } else if (fault = ExportFieldFault(row, ReadsOf("fr01.dbf", year), year); !fault.empty()) {
        // A damaged export is refused whole before anything is written, and kept.
        damaged = true;
        imp.Close();
        vcl::MessageBox(DamagedExportMessage("fr01.dbf", fault), kWarning, vcl::MB_OK);
      } else {
        // The file taken goes with the change: taken again after a stop it would add its
        // sums a second time.
        tx.WhenCertain([&] {
          try {
            os::DeleteFile(os::ResolveName(folder, "fr01.dbf"));
          } catch (const std::exception&) {
            // left for the deletion after the run, which says why
          }
        });
        Walk(row, run, year);
      }
    }
    for (dbf::Table* t : {&dox, &vch}) PostPending(*t);
    FinishAccountList(run);
    tx.Commit();
    splash.reset();
  } catch (...) {
    if (imp.Active()) imp.Close();
    if (!run.SavedIndexName.empty()) RestoreAccountList(run);
    clearIndexes();
    throw;
  }
  DeleteExport(imp, damaged ? std::filesystem::path() : folder, "fr01.dbf", "fr01.cdx");
  clearIndexes();
  return 1;
}

}  // namespace payroll
