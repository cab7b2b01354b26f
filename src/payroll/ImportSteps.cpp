// The steps the payroll imports share.
#include "payroll/ImportSteps.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "core/enterprise_card.h"
#include "core/account_list.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "core/utils.h"
#include "ledgers/FormSpsBudg.h"
#include "platform/dbf/sharing.h"
#include "ledgers/LedgerTables.h"
#include "ledgers/Pens2010.h"
#include "ledgers/Pens2011.h"
#include "ledgers/Pens2013.h"
#include "ledgers/Pens2014.h"
#include "ledgers/Pens2017.h"
#include "ledgers/Pens2020.h"
#include "records/FormPodrazd.h"
#include "records/FormTrKng.h"
#include "tax/FormNal.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FrmStg.h"
#include "records/LgotStg.h"
#include "reportout/PerOtch.h"

namespace payroll {

namespace {

std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

dbf::Table& Accounts() { return *Spisok_ls->AdsSpsLs; }

bool Editing(const dbf::Table& t) { return t.State() != dbf::TableState::Browse && t.State() != dbf::TableState::Inactive; }

}  // namespace

std::string BadFolderText(const std::string& folder) { return "Неверный путь " + folder + " к файлу приема!!"; }

// --- columns ---------------------------------------------------------------------------------

namespace {
std::unordered_set<std::string>* g_recordReads = nullptr;
}  // namespace

void testing::RecordExportReads(std::unordered_set<std::string>* names) { g_recordReads = names; }

Columns::Columns(dbf::Table& t) : table_(&t) {
  count_ = t.DataFieldCount();
  for (int i = 0; i < count_; ++i) byName_.emplace(AsciiUpper(t.FieldDefAt(i).name), &t.FieldAt(i));
}

Columns::Columns(dbf::Table& t, const std::vector<std::string>& declared) : Columns(t) {
  auto names = std::make_shared<std::unordered_set<std::string>>();
  for (const std::string& n : declared) names->insert(AsciiUpper(n));
  declared_ = std::move(names);
}

dbf::Field* Columns::Find(std::string_view name) const {
  const std::string key = AsciiUpper(name);
  if (declared_) {
    if (!declared_->count(key))
      throw std::logic_error(table_->TableName() + ": the import reads the column " + key +
                             ", which the declaration of what it reads lacks");
    if (g_recordReads) g_recordReads->insert(key);
  }
  auto it = byName_.find(key);
  return it == byName_.end() ? nullptr : it->second;
}

dbf::Field& Columns::Get(std::string_view name) const {
  if (dbf::Field* f = Find(name)) return *f;
  return table_->FieldByName(name);  // throws, naming the table and the field
}

std::string Columns::Text(std::string_view name) const {
  dbf::Field* f = Find(name);
  return f ? f->AsString() : std::string();
}

double Columns::Number(std::string_view name) const {
  dbf::Field* f = Find(name);
  return f ? f->AsFloat() : 0.0;
}

int Columns::Integer(std::string_view name) const {
  dbf::Field* f = Find(name);
  return f ? f->AsInteger() : 0;
}

tx::Date Columns::Date(std::string_view name) const {
  dbf::Field* f = Find(name);
  return f ? f->AsDate() : tx::Date();
}

bool Columns::Logical(std::string_view name) const {
  dbf::Field* f = Find(name);
  return f ? f->AsBoolean() : false;
}

std::vector<std::string> MissingFields(const Columns& c, std::initializer_list<const char*> wanted) {
  std::vector<std::string> out;
  for (const char* w : wanted)
    if (!c.Has(w)) out.emplace_back(w);
  return out;
}

std::vector<std::string> MissingFields(const Columns& c, const std::vector<std::string>& wanted) {
  std::vector<std::string> out;
  for (const std::string& w : wanted)
    if (!c.Has(w)) out.push_back(w);
  return out;
}

void PutSum(dbf::Field& target, double value, bool replace) {
  target.SetAsFloat(replace ? value : target.AsFloat() + value);
}

bool PutSumColumn(const Columns& exp, const std::string& from, const Columns& target, const std::string& to,
                  bool replace, const std::string& plus) {
  dbf::Field* src = exp.Find(from);
  if (!src) return false;
  dbf::Field* dst = target.Find(to);
  if (!dst) return false;
  double v = src->AsFloat();
  if (!plus.empty())
    if (dbf::Field* p = exp.Find(plus)) v += p->AsFloat();
  PutSum(*dst, v, replace);
  return true;
}

bool PutTextColumn(const Columns& exp, const std::string& from, const Columns& target, const std::string& to) {
  dbf::Field* src = exp.Find(from);
  dbf::Field* dst = src ? target.Find(to) : nullptr;
  if (!dst) return false;
  dst->SetAsString(src->AsString());
  return true;
}

std::string Col(std::string_view stem, int month) { return std::string(stem) + std::to_string(month); }

std::int64_t Fixed(double amount) { return std::llround(amount * 10000.0); }

void EditLedgerRow(dbf::Table& t, double ident) {
  if (Editing(t)) t.Post();
  ledgers::EnsureLedgerRow(t, ident);
  t.Edit();
}

void PostLedgerRow(dbf::Table& t, bool onlyModified) {
  if (!Editing(t)) return;
  if (!onlyModified || t.Modified())
    t.Post();
  else
    t.Cancel();
}

double CurrentIdent() { return Accounts().FieldByName("IDENT").AsFloat(); }

void TakeDatesAndPost(const Columns& row) {
  dbf::Table& acc = Accounts();
  if (!Editing(acc)) acc.Edit();
  acc.FieldByName("DATE_POST").SetAsDate(row.Date("DATA_POST"));
  acc.FieldByName("DATE_UVOL").SetAsDate(row.Date("DATA_UVOL"));
  acc.Post();
}

// --- the export table ----------------------------------------------------------------------

std::filesystem::path ImportFolder() {
  std::filesystem::path folder = FindPayrollFolder(ImportFolderText());
  // The folder the user chose for the exports, where a taken export is deleted: the user's,
  // wherever a link of theirs leads it.
  if (!folder.empty()) os::AddOwnFolder(folder);
  return folder;
}

std::string ImportFolderText() {
  dbf::Table* card = core::EnterpriseCard();
  if (!card || !card->Active()) return {};
  return card->FieldByName("IMPORT").AsString();
}

std::string CardText(const char* field) {
  dbf::Table* card = core::EnterpriseCard();
  if (!card || !card->Active()) return {};
  dbf::Field* f = card->FindField(field);
  return f ? tx::Trim(f->AsString()) : std::string();
}

void PointImport(dbf::Table& imp, const std::filesystem::path& folder, const std::string& file) {
  if (imp.Active()) imp.Close();
  imp.SetExclusive(false);
  imp.SetFiltered(false);
  imp.SetFilter("");
  imp.SetIndexName("");
  core::PointAt(imp, folder, file);
}

std::string DamagedExportMessage(const std::string& file, const std::string& fault) {
  return "Файл приема " + file + " поврежден: " + fault +
         ". Данные не приняты, файл оставлен в папке приема. Повторите экспорт из программы Тескарон!";
}

std::string TryOpenExport(dbf::Table& imp, bool exclusive) { return core::OpenWholeTable(imp, exclusive); }

bool OpenExport(dbf::Table& imp, bool exclusive) {
  const std::string fault = TryOpenExport(imp, exclusive);
  if (!fault.empty()) {
    vcl::MessageBox(DamagedExportMessage(imp.TableName(), fault), kWarning, vcl::MB_OK);
    return false;
  }
  // An export of no row has no period to judge it by: said as what it is, and kept.
  if (imp.IsEmpty()) {
    imp.Close();
    vcl::MessageBox(tx::Format(kEmptyExport, imp.TableName()), kWarning, vcl::MB_OK);
    return false;
  }
  return true;
}

bool BuildImportTag(dbf::Table& imp, const std::string& tag, const std::string& expression) {
  if (imp.Active()) imp.Close();
  imp.SetIndexName("");
  // The export is taken only when the payroll program is not writing it.
  if (!OpenExport(imp, true)) return false;
  imp.Close();
  imp.SetExclusive(false);
  imp.Open();
  // The tag is for this import only: it goes when the spare component is closed.
  try {
    imp.AddIndex(dbf::IndexDef{tag, expression, kNotDeleted});
    imp.SetIndexName(tag);
  } catch (const dbf::Error&) {
    // A key field the export lacks: the rows stay in file order and the field check of the
    // run refuses the export.
  }
  imp.First();
  return true;
}

void DeleteExport(dbf::Table& imp, const std::filesystem::path& folder, const std::string& file,
                  const std::string& cdx) {
  if (imp.Active()) imp.Close();
  imp.SetExclusive(false);
  imp.SetIndexName("");
  if (folder.empty()) return;
  for (const std::string& name : {file, cdx}) {
    std::filesystem::path p = os::ResolveName(folder, name);
    if (os::FileExists(p)) os::DeleteFile(p);
  }
}

bool CheckImportFile(const std::string& file, MissingFolderText folderText, bool* fileMissing) {
  if (fileMissing) *fileMissing = false;
  const std::filesystem::path folder = ImportFolder();
  if (folder.empty() || !os::FolderExists(folder)) {
    vcl::MessageBox(folderText == MissingFolderText::Named ? BadFolderText(ImportFolderText()) : kBadImportPath,
                    kWarning, vcl::MB_OK);
    return false;
  }
  if (!os::FileExists(os::ResolveName(folder, file))) {
    vcl::MessageBox(kNoExportFile, kWarning, vcl::MB_OK);
    if (fileMissing) *fileMissing = true;
    return false;
  }
  return true;
}

// --- windows ----------------------------------------------------------------------------------

QuietWindows::QuietWindows() {
  std::vector<dbf::Table*> all;
  if (Spisok_ls) all.push_back(Spisok_ls->AdsSpsLs);
  if (FrmStg) all.push_back(FrmStg->AdsStag);
  if (LgotStg) all.push_back(LgotStg->LgotTable);
  if (Pens2010) all.insert(all.end(), {Pens2010->Pn2010, Pens2010->Dop_pn});
  if (Pens2011) all.push_back(Pens2011->Pn2011);
  if (Pens2013) all.insert(all.end(), {Pens2013->Pn2010, Pens2013->Dop_pn});
  if (Pens2014) all.insert(all.end(), {Pens2014->Pn2010, Pens2014->Dop_pn, Pens2014->LgVzn});
  if (Pens2017) all.insert(all.end(), {Pens2017->Pn2010, Pens2017->Dop_pn, Pens2017->LgVzn, Pens2017->Lgot2017});
  if (Pens2020) all.push_back(Pens2020->Pn2010);
  if (FormNal) all.insert(all.end(), {FormNal->DoxTable, FormNal->VchTable, FormNal->TableUved});
  if (FormSpsBudg) all.insert(all.end(), {FormSpsBudg->Budg, FormSpsBudg->SumBud, FormSpsBudg->ChsBud});
  if (FormTrKng) all.push_back(FormTrKng->TrdKng);
  if (FormPodrazd) all.push_back(FormPodrazd->OkatoTable);
  for (dbf::Table* t : all) {
    t->DisableControls();
    tables_.push_back(t);
  }
}

QuietWindows::~QuietWindows() {
  for (dbf::Table* t : tables_) t->EnableControls();
}

// --- the account list ---------------------------------------------------------------------

void PrepareAccountList(ImportRunState& run) {
  dbf::Table& acc = Accounts();
  if (Editing(acc)) acc.Post();
  run.SavedIndexName = acc.IndexName();
  run.SavedFiltered = acc.Filtered();
  acc.SetFiltered(false);
  acc.SetIndexName("tag_sps_ls");
  acc.Last();
  run.LastIdent = acc.IsEmpty() ? 0.0 : acc.FieldByName("IDENT").AsFloat();
  acc.First();
  acc.SetIndexName("tag_TN");
}

void FinishAccountList(const ImportRunState& run) {
  dbf::Table& acc = Accounts();
  if (Editing(acc)) acc.Post();
  acc.First();
  RestoreAccountList(run);
  Spisok_ls->ShowAccountCount();
}

void RestoreAccountList(const ImportRunState& run) {
  dbf::Table& acc = Accounts();
  acc.SetIndexName(run.SavedIndexName);
  if (run.SavedFiltered) acc.SetFiltered(true);
}

void CountImportRow(const dbf::Table& imp) {
  const std::int64_t rows = imp.ViewCount(), at = imp.ViewPosition() + 1;
  if (at > 0) vcl::ShowProgress(at, at <= rows ? rows : 0);
}

void WalkOnAccountList(dbf::Table& imp, const ImportRunState& run, const std::function<void()>& walk) {
  try {
    // The ledger rows of the whole run reach the tables together, or none when the program
    // stops half way; the new accounts reach sps_ls.dbf before their rows reach the other
    // tables, so no reader sees a row without its account. The account table is the run's
    // to add to until it ends.
    dbf::Transaction tx(core::State().YearDir);
    tx.Lead(Accounts());
    dbf::WriteLock accounts(Accounts());
    const QuietWindows quiet;
    std::optional<vcl::Splash> splash;
    splash.emplace(kSplashAccounts);
    walk();
    FinishAccountList(run);
    tx.Commit();
    splash.reset();
  } catch (...) {
    if (imp.Active()) imp.Close();
    RestoreAccountList(run);
    throw;
  }
}

bool SameEmployer(const Columns& row) { return CardText("INN") == tx::Trim(row.Text("INNO")); }

AccountMatch FindOrCreateAccount(ImportRunState& run, const std::string& tn, const std::string& snils,
                                 AccountOptions opt) {
  dbf::Table& acc = Accounts();
  if (Editing(acc)) acc.Post();
  const bool noSnils = tx::CharCount(tx::Trim(snils)) < 10;
  // One number in two notations (eleven digits from the payroll, "NNN-NNN-NNN NN" kept) is
  // the same number.
  const std::string imported = StoredSnils(snils);
  const std::string missing = "Страховой номер ЛС ТН: " + tx::Trim(tn) +
                              " в зарплате отсутствует.Необходимо уточнить кадровые данные еще раз и "
                              "повторить сброс для этого ЛС или ввести страховой номер вручную!";
  // A year other DBF tools saved holds its personnel numbers left-justified: the person is
  // the same whatever blanks pad the number.
  if (core::FindAccountByTn(acc, tn)) {
    const std::string stored = StoredSnils(acc.FieldByName("STR_NOM").AsString());
    if (opt.reconcile && tx::CharCount(tx::Trim(stored)) >= 11 && tx::CharCount(tx::Trim(imported)) >= 11 &&
        tx::Trim(stored) != tx::Trim(imported)) {
      vcl::MessageBox("Страховой номер ЛС ТН: " + tx::Trim(acc.FieldByName("TN").AsString()) +
                          " в Пенсионном фонде и зарплате не совпадает и принят не будет.Необходимо "
                          "уточнить кадровые данные еще раз и повторить сброс для этого ЛС!",
                      kMessage, vcl::MB_OK);
      return AccountMatch::Conflict;
    }
    if (opt.missingNotice && noSnils) vcl::MessageBox(missing, kMessage, vcl::MB_OK);
    acc.Edit();
    return AccountMatch::Found;
  }
  if (opt.missingNotice && noSnils) vcl::MessageBox(missing, kMessage, vcl::MB_OK);
  // Another program may have added accounts before the run took the table's write lock.
  if (!run.IdentRechecked) {
    run.LastIdent = std::max(run.LastIdent, core::LargestIdentInUse(acc));
    run.IdentRechecked = true;
  }
  // Adding hundredths one by one would drift; the Ident is a number of two decimals.
  run.LastIdent = Round2(run.LastIdent + 0.01);
  acc.Append();
  acc.Edit();  // the scroll handling may have posted the blank row already
  acc.FieldByName("IDENT").SetAsFloat(run.LastIdent);
  core::SetNewAccountValues(acc);
  acc.FieldByName("TN").SetAsString(tn);
  FilterServiceToAccount(1);
  return AccountMatch::Created;
}

void TakeName(NameField which, const std::string& exportValue) {
  dbf::Table& acc = Accounts();
  const char* field = which == NameField::Otch ? "OTCH" : which == NameField::Fam ? "FAM" : "IMA";
  const std::string value = tx::Upper(exportValue);
  const std::string stored = acc.FieldByName(field).AsString();
  const bool silent = which == NameField::Otch ? tx::Trim(acc.FieldByName("FAM").AsString()).empty()
                                               : tx::Trim(stored).empty();
  if (!Editing(acc)) acc.Edit();
  if (!silent) {
    if (tx::TrimRight(value) == tx::TrimRight(stored)) return;
    const char* middle = which == NameField::Otch  ? "Отчество ЛС в Пенсионном фонде "
                         : which == NameField::Fam ? "Фамилия ЛС в Пенсионном фонде "
                                                   : "Имя ЛС в Пенсионном фонде ";
    const char* end = which == NameField::Otch
                          ? " не совпадает!Принять отчество из зп (OK) или оставить старую (Отмена)?"
                      : which == NameField::Fam
                          ? " не совпадает!Принять фамилию из зп (OK) или оставить старую (Отмена)?"
                          : " не совпадает!Принять имя из зп (OK) или оставить старую (Отмена)?";
    const std::string question = "ТН: " + tx::Trim(acc.FieldByName("TN").AsString()) + middle +
                                 tx::Trim(stored) + " и зарплате " + value + end;
    if (vcl::MessageBox(question, kConfirm, vcl::MB_OKCANCEL) == vcl::IDCANCEL) return;
  }
  acc.FieldByName(field).SetAsString(value);
}

void TakeNamesAsked(const std::string& otch, const std::string& fam, const std::string& ima) {
  TakeName(NameField::Otch, otch);
  TakeName(NameField::Fam, fam);
  TakeName(NameField::Ima, ima);
}

std::string SeriesOf(const std::string& series, bool cut, double number) {
  std::string s = tx::Upper(tx::Trim(series));
  if (cut && number == 0) {
    auto blank = s.find(' ');
    if (blank != std::string::npos) s.resize(blank);
  }
  return s;
}

std::string MoneyOf(const std::string& text) { return tx::CharCount(tx::Trim(text)) > 2 ? text : "РУБ"; }
std::string CategoryOf(const std::string& text) { return tx::CharCount(tx::Trim(text)) > 1 ? text : "НР"; }
bool IsMale(const std::string& text) {
  std::string t = tx::Trim(text);
  return t == "м" || t == "М";
}

void TakePensionPersonalData(const Columns& row, const PersonalDataOptions& opt) {
  dbf::Table& acc = Accounts();
  if (!Editing(acc)) acc.Edit();
  auto set = [&acc](const char* field, const std::string& v) { acc.FieldByName(field).SetAsString(v); };
  set("OTDEL", row.Text("PODRAZD"));
  acc.FieldByName("SEX").SetAsBoolean(IsMale(row.Text("SEX")));
  acc.FieldByName("DAT_BORN").SetAsDate(row.Date("DATA_BORN"));
  set("TYPE_DOC", row.Text("TYPE_DOC"));
  if (opt.blFromGosSl && row.Has("GOS_SL")) acc.FieldByName("BL_D").SetAsInteger(row.Integer("GOS_SL"));
  set("SERIA", SeriesOf(row.Text("SERIA"), opt.cutSeries, opt.cutSeries ? row.Number("NOMER") : 0));
  set("NOMER", row.Text("NOM1"));
  acc.FieldByName("DATA_PASP").SetAsDate(row.Date("DATA_PASP"));
  set("KOMM_PASP", tx::Upper(row.Text("KOMM_PASP")));
  acc.FieldByName("IND_REG").SetAsInteger(row.Integer("INDEX"));
  set("ADR_REG", tx::Upper(row.Text("ADRR")));
  set("TELEF", tx::Upper(row.Text("TELEF")));
  set("STR_NOM", StoredSnils(row.Text("STR_NOM")));
  if (opt.inn && row.Has("INN")) set("INN", row.Text("INN"));
  set("TYPE_FORM", "ИСХД");
  set("MONEY", MoneyOf(row.Text("MON")));
  set("KAT_PAY", CategoryOf(row.Text("KAT_PAY")));
  if (opt.dolg) set("DOLG", row.Text("DOLG"));
}

// --- service periods ------------------------------------------------------------------------

int ChosenPeriodIndex() { return PerOtch ? PerOtch->ListBox1->ItemIndex() : -1; }

void ChosenPeriodBounds(tx::Date& s, tx::Date& e) {
  Spisok_ls->SetReportPeriod(ChosenPeriodIndex());
  int firstMonth = 0, monthCount = 0;
  Spisok_ls->GetPeriodBounds(s, e, firstMonth, monthCount);
}

namespace {

void PostIfEditing(dbf::Table& t) {
  if (Editing(t)) t.Post();
}

int LargestPosition(dbf::Table& stag) {
  int top = 0;
  for (stag.First(); !stag.Eof(); stag.Next()) top = std::max(top, stag.FieldByName("POZ").AsInteger());
  return top;
}

// A copy of the current period for the days after the window (with copies of its
// preferential items), so that cutting the window out of a longer period keeps both ends.
void AppendTail(dbf::Table& stag, tx::Date from, int newPoz) {
  const int oldPoz = stag.FieldByName("POZ").AsInteger();
  const double ident = stag.FieldByName("IDENT").AsFloat();
  std::vector<dbf::Value> values;
  for (int i = 0; i < stag.DataFieldCount(); ++i) values.push_back(stag.FieldAt(i).AsValue());
  stag.Append();
  for (int i = 0; i < stag.DataFieldCount(); ++i) stag.FieldAt(i).SetValue(values[i]);
  stag.FieldByName("POZ").SetAsInteger(newPoz);
  stag.FieldByName("DATA_N").SetAsDate(from);
  stag.Post();

  if (!LgotStg || !LgotStg->LgotTable->Active()) return;
  dbf::Table& lg = *LgotStg->LgotTable;
  PostIfEditing(lg);
  lg.SetFilter(tx::Format("Ident==%15.2f and Ident_stg==%i", ident, oldPoz));
  lg.SetFiltered(true);
  std::vector<std::vector<dbf::Value>> items;
  for (lg.First(); !lg.Eof(); lg.Next()) {
    items.emplace_back();
    for (int i = 0; i < lg.DataFieldCount(); ++i) items.back().push_back(lg.FieldAt(i).AsValue());
  }
  for (const auto& item : items) {
    lg.Append();
    for (int i = 0; i < lg.DataFieldCount(); ++i) lg.FieldAt(i).SetValue(item[i]);
    lg.FieldByName("IDENT_STG").SetAsInteger(newPoz);
    lg.Post();
  }
  FrmStg->FilterPreferentialItems();
}

}  // namespace

void ServiceRebuild::CutStoredPeriods(ImportPersonState& p, tx::Date s, tx::Date e) {
  dbf::Table& stag = *FrmStg->AdsStag;
  dbf::Table& acc = Accounts();
  PostIfEditing(stag);
  // A change can move a period in the table's order, so the walk starts again after each.
  for (bool changed = true; changed;) {
    changed = false;
    for (stag.First(); !stag.Eof(); stag.Next()) {
      const tx::Date n = stag.FieldByName("DATA_N").AsDate();
      const tx::Date d = stag.FieldByName("DATA_E").AsDate();
      if (n >= s && d <= e) {
        FrmStg->DeleteServicePeriod();
        --p.PeriodCount;
      } else if (n < s && d > e) {
        // Both ends outside the window: the part after it is kept as a period of its own.
        const dbf::Bookmark mark = stag.GetBookmark();
        const int newPoz = LargestPosition(stag) + 1;
        stag.GotoBookmark(mark);
        AppendTail(stag, e.AddDays(1), newPoz);
        stag.GotoBookmark(mark);
        stag.Edit();
        stag.FieldByName("DATA_E").SetAsDate(s.AddDays(-1));
        stag.Post();
        ++p.PeriodCount;
        if (!acc.IsEmpty()) {
          acc.Edit();
          acc.FieldByName("COUNT_STG").SetAsInteger(acc.FieldByName("COUNT_STG").AsInteger() + 1);
          acc.Post();
        }
      } else if (n < s && d >= s) {
        // A period that reaches the window's first day ends the day before it.
        stag.Edit();
        stag.FieldByName("DATA_E").SetAsDate(s.AddDays(-1));
        stag.Post();
      } else if (n <= e && d > e) {
        stag.Edit();
        stag.FieldByName("DATA_N").SetAsDate(e.AddDays(1));
        stag.Post();
      } else {
        continue;
      }
      changed = true;
      break;
    }
  }
}

void ServiceRebuild::OpenWindow(ImportPersonState& p, tx::Date s, tx::Date e) {
  dbf::Table& acc = Accounts();
  dbf::Table& stag = *FrmStg->AdsStag;
  PostIfEditing(acc);
  p.PeriodCount = acc.FieldByName("COUNT_STG").AsInteger();
  if (rules_.deleteAll) {
    PostIfEditing(stag);
    for (stag.First(); !stag.IsEmpty(); stag.First()) {
      FrmStg->DeleteServicePeriod();
      --p.PeriodCount;
    }
  } else {
    CutStoredPeriods(p, s, e);
  }
  const tx::Date hired = acc.FieldByName("DATE_POST").AsDate();
  const tx::Date dismissed = acc.FieldByName("DATE_UVOL").AsDate();
  p.InWindow = true;
  if (hired > e) p.InWindow = false;
  if (dismissed && dismissed < s) p.InWindow = false;
  p.WindowStart = hired > s ? hired : s;
  p.WindowEnd = dismissed && dismissed < e ? dismissed : e;
  p.Cursor = p.WindowStart;
  // Nothing covered yet: a person whose rows add nothing inside the window still gets the
  // window's plain period at the closing.
  p.LastEnd = p.WindowStart.AddDays(-1);
  p.Position = LargestPosition(stag) + 1;
  if (p.PeriodCount < 0) p.PeriodCount = 0;
}

bool ServiceRebuild::Append(ImportPersonState& p, tx::Date from, tx::Date to, const std::string& code, int copy) {
  if (!AppendServicePeriodWith(copy == 1 ? &row_ : nullptr, from, to, p.Position, code, p.CivilServiceType))
    return false;
  ++p.Position;
  ++p.PeriodCount;
  return true;
}

void ServiceRebuild::Store(ImportPersonState& p, const std::string& tn) {
  PostIfEditing(*FrmStg->AdsStag);
  if (rules_.overflowNotice && p.Position > 99) vcl::MessageBox("1  " + tn, kMessage, vcl::MB_OK);
  dbf::Table& acc = Accounts();
  acc.Edit();
  acc.FieldByName("COUNT_STG").SetAsInteger(p.PeriodCount);
  acc.Post();
}

void ServiceRebuild::RowPeriods(ImportPersonState& p, const std::string& tn) {
  const tx::Date n = row_.Date("DATA_N");
  const tx::Date f = row_.Date("DATA_F");
  const std::string code = tx::Trim(row_.Text("TP_BL"));
  if (f && f < p.WindowStart) return;
  // A row without a period of its own inside the window adds none: the window's plain days
  // come from the gaps before the other rows' periods and from the closing, so a person
  // with such a row beside dated ones gets no day twice.
  if (!n || (n > p.WindowEnd && p.Position == 1)) return;
  const tx::Date lastDay = tx::LastDayOfMonth(core::State().ReportYear, 12);
  if (n > p.Cursor && n <= lastDay && !p.ContractOnly) {
    const tx::Date gapEnd = std::min(n.AddDays(-1), p.WindowEnd);
    if (p.Cursor > gapEnd) {
      Store(p, tn);
      return;
    }
    Append(p, p.Cursor, gapEnd, "", 0);
    p.Cursor = n;
    p.LastEnd = gapEnd;
  }
  // A contract period that began before the window starts at the window: its days before
  // lie in the periods the cut kept.
  if (p.ContractOnly) p.Cursor = std::max(p.Cursor, n);
  if (n > p.WindowEnd) {
    Store(p, tn);
    return;
  }
  // A period without an end runs to the end of the window.
  const tx::Date end = f ? std::min(f, p.WindowEnd) : p.WindowEnd;
  // A row whose days an earlier row already gave (the same period twice, a continuation
  // certificate inside the first) adds none, and the days covered stay as they are.
  if (end < p.Cursor) {
    Store(p, tn);
    return;
  }
  if (code != "УВОЛЕН") Append(p, p.Cursor, end, code, 1);
  p.Cursor = end.AddDays(1);
  p.LastEnd = end;
  Store(p, tn);
}

void ServiceRebuild::CloseWindow(ImportPersonState& p, const std::string& tn) {
  if (!p.InWindow || p.ContractOnly || p.LastEnd >= p.WindowEnd) return;
  Append(p, p.LastEnd.AddDays(1), p.WindowEnd, "", 0);
  Store(p, tn);
}

}  // namespace payroll
