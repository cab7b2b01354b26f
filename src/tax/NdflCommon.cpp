#include "tax/NdflCommon.h"

#include <algorithm>
#include <vector>

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "core/utils.h"
#include "platform/dbf/sharing.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/PersonalData.h"
#include "reportout/FormIns.h"
#include "reportout/PerOtch.h"
#include "reportout/PeriodOtchNdfl.h"
#include "reportout/Printing.h"
#include "reportout/ReportArchive.h"
#include "tax/FormNal.h"
#include "tax/TaxDataChecks.h"
#include "tax/TaxFiles.h"

namespace tax {

namespace {

std::string TrimmedField(dbf::Table& t, const char* name) { return tx::Trim(t.FieldByName(name).AsString()); }

}  // namespace

bool AskNdflRun(core::AccountList& main) {
  if (main.SelectedCount == 0) {
    vcl::MessageBox("Не выделен ни один Лицевой счет!", "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
    return false;
  }
  if (!PerOtch || !PeriodOtchNdfl) return false;
  PerOtch->ReportDialogMode = 4;
  return PeriodOtchNdfl->ShowModal() == vcl::mrOk;
}

tx::Date NdflDocumentDate() {
  const tx::Date d = PerOtch ? PerOtch->DateEdit1->Date() : tx::Date();
  return d.IsEmpty() ? tx::Date::Today() : d;
}

bool TakeAssignedNumbers() { return PeriodOtchNdfl && PeriodOtchNdfl->CheckBox1->Checked(); }

int TakeCertificateNumber(core::AccountList& main, bool store) {
  dbf::Table& acc = *main.AdsSpsLs;
  if (TakeAssignedNumbers()) {
    DocumentCounter = acc.FieldByName("PZ_NDFL").AsInteger();
    if (DocumentCounter == 0)
      vcl::MessageBox("Номер справки ТН: " + TrimmedField(acc, "TN") +
                          " отсутствует и будет равен 0!!Проверьте номер в данных для НДФЛ или сбросьте без признака "
                          "<<Брать просвоенный номер>> тогда номер справки будет присвоен автоматически!!!",
                      "Сообщение", vcl::MB_OK);
    return DocumentCounter;
  }
  ++DocumentCounter;
  if (store) {
    if (acc.State() == dbf::TableState::Browse) acc.Edit();
    acc.FieldByName("PZ_NDFL").SetAsInteger(DocumentCounter);
  }
  return DocumentCounter;
}

std::string CitizenshipCode(int gragd) { return tx::Format("%3.3i", gragd < 1 ? 643 : gragd); }

std::string PersonInnAttribute(dbf::Table& acc) {
  const std::string inn = WrittenPersonInn(acc);
  return inn.empty() ? std::string() : tx::Format(" ИННФЛ=\"%s\"", Xml(inn));
}

std::string PersonFioStart(dbf::Table& acc, bool optionalName) {
  const std::string otch = TrimmedField(acc, "OTCH"), ima = TrimmedField(acc, "IMA");
  std::string s = tx::Format("<ФИО Фамилия=\"%s\"", Xml(TrimmedField(acc, "FAM")));
  if (!ima.empty() || !optionalName) s += tx::Format(" Имя=\"%s\"", Xml(ima));
  if (!otch.empty()) s += tx::Format(" Отчество=\"%s\"", Xml(otch));
  return s;
}

std::string AddressAttributes(dbf::Table& acc) {
  const records::AddressSplit address = records::SplitAddress(acc.FieldByName("ADR_REG").AsString());
  const std::pair<const char*, int> parts[] = {{"Район", 2}, {"Город", 3}, {"НаселПункт", 4}, {"Улица", 5},
                                               {"Дом", 6},   {"Корпус", 7}, {"Кварт", 8}};
  std::string out;
  for (const auto& [name, index] : parts) {
    const std::string v = tx::Trim(address.parts[index]);
    if (!v.empty()) out += tx::Format(" %s=\"%s\"", name, Xml(v));
  }
  return out;
}

std::string EmptyElementEnd(const std::string& name, EmptyElement style) {
  return style == EmptyElement::SelfClosing ? "/>\n" : "></" + name + ">\n";
}

void WriteIncomeRecipient(std::ostream& out, dbf::Table& acc, int status, EmptyElement style, bool addresses) {
  WriteTaxLine(out, tx::Format("<ПолучДох%s Статус=\"%i\" ДатаРожд=\"%s\" Гражд=\"%s\">\n", PersonInnAttribute(acc), status,
                               acc.FieldByName("DAT_BORN").AsDate().ToDmy('.'),
                               CitizenshipCode(acc.FieldByName("GRAGD").AsInteger())));
  WriteTaxLine(out, PersonFioStart(acc) + EmptyElementEnd("ФИО", style));
  WriteTaxLine(out, tx::Format("<УдЛичнФЛ КодУдЛичн=\"%s\" СерНомДок=\"%s\"", Xml(TrimmedField(acc, "TYPE_DOC")),
                               Xml(DocumentSeriesNumber(TrimmedField(acc, "SERIA"), TrimmedField(acc, "NOMER")))) +
                        EmptyElementEnd("УдЛичнФЛ", style));
  if (addresses) {
    WriteTaxLine(out, RussianAddressLine(acc));
    WriteTaxLine(out, ForeignAddressLine(acc));
  }
  WriteTaxLine(out, "</ПолучДох>\n");
}

void WriteIncomeRow(std::ostream& out, const IncomeEntry& e, EmptyElement style) {
  if (e.amount == 0) return;
  const std::string start = tx::Format("<СвСумДох Месяц=\"%2.2i\" КодДоход=\"%s\" СумДоход=\"%0.2f\"", e.month,
                                       Xml(e.code), e.amount);
  if (e.allowance == 0) {
    WriteTaxLine(out, start + EmptyElementEnd("СвСумДох", style));
    return;
  }
  WriteTaxLine(out, start + ">\n");
  WriteTaxLine(out, tx::Format("<СвСумВыч КодВычет=\"%s\" СумВычет=\"%0.2f\"", Xml(e.allowanceCode), e.allowance) +
                        EmptyElementEnd("СвСумВыч", style));
  WriteTaxLine(out, "</СвСумДох>\n");
}

std::vector<IncomeEntry> CertificateIncomeEntries(TFormNal& form, bool dividends) {
  std::vector<IncomeEntry> out = NettedIncomeEntries(*form.DoxTable);
  if (dividends && form.DividendRecordCount > 0) {
    std::vector<IncomeEntry> div = NettedIncomeEntries(*form.DivData);
    out.insert(out.end(), div.begin(), div.end());
  }
  return out;
}

void WriteIncomeBlock(const std::vector<IncomeEntry>& entries, std::ostream& out, EmptyElement style) {
  WriteTaxLine(out, "<ДохВыч>\n");
  for (const IncomeEntry& e : entries) WriteIncomeRow(out, e, style);
  WriteTaxLine(out, "</ДохВыч>\n");
}

void WriteIncomeBlock(TFormNal& form, std::ostream& out, bool dividends, EmptyElement style) {
  WriteIncomeBlock(CertificateIncomeEntries(form, dividends), out, style);
}

int CountIncomeRowsToWrite(const std::vector<IncomeEntry>& entries) {
  int n = 0;
  for (const IncomeEntry& e : entries)
    if (e.amount != 0) ++n;
  return n;
}

int CountIncomeRowsToWrite(TFormNal& form, bool dividends) {
  return CountIncomeRowsToWrite(CertificateIncomeEntries(form, dividends));
}

bool HasDeductions(const TFormNal& form) {
  return form.DeductionRecordCount > 0 && (form.StdDeductionTotal != 0 || form.PropertyDeductionTotal != 0);
}

void WriteDeductionRows(TFormNal& form, std::ostream& out, EmptyElement style) {
  // One row a code, as the totals count it: a code below 0 counts nothing.
  for (const DeductionCodeTotal& d : DeductionCodeTotals(&form)) {
    if (d.sum <= 0) continue;
    WriteTaxLine(out, tx::Format("<ПредВычССИ КодВычет=\"%s\" СумВычет=\"%0.2f\"", Xml(d.code), d.sum) +
                          EmptyElementEnd("ПредВычССИ", style));
  }
}

void WriteDeductionsAndNotices(TFormNal& form, std::ostream& out, int group, double advance, EmptyElement style) {
  const bool deductions = group == core::kGroupMain && HasDeductions(form);
  const double property = form.PropertyDeductionTotal;
  const bool notices = CountNoticesOfKind(&form, -1) > 0;
  if (!notices && !deductions) return;
  WriteTaxLine(out, "<НалВычССИ>\n");
  if (deductions) WriteDeductionRows(form, out, style);
  if (notices) {
    // The notice table is still filtered to the account's notices of every kind.
    dbf::Table& u = *form.TableUved;
    for (u.First(); !u.Eof(); u.Next()) {
      const std::string number = TrimmedField(u, "N_UV");
      if (number.empty()) continue;
      const int kind = u.FieldByName("PRZ").AsInteger();
      if ((kind == 0 && property > 0) || kind == 1 || (kind == 2 && advance > 0))
        WriteTaxLine(out, tx::Format("<УведВыч КодВидУвед=\"%i\" НомерУвед=\"%s\" ДатаУвед=\"%s\" НОУвед=\"%s\"", kind + 1,
                                     Xml(number), u.FieldByName("DATA_UV").AsDate().ToDmy('.'),
                                     Xml(TrimmedField(u, "N_NAL"))) +
                              EmptyElementEnd("УведВыч", style));
    }
  }
  WriteTaxLine(out, "</НалВычССИ>\n");
}

std::string RussianAddressLine(dbf::Table& acc) {
  const std::string region = acc.FieldByName("KD_REG").AsString();
  if (tx::CharCount(tx::Trim(region)) < 2) return "";
  // A postal index the account does not have is left out: "0" is no index.
  const int index = acc.FieldByName("IND_REG").AsInteger();
  const std::string indexText = index > 0 ? tx::Format(" Индекс=\"%6.6i\"", index) : std::string();
  return tx::Format("<АдрМЖРФ%s КодРегион=\"%s\"%s></АдрМЖРФ>\n", indexText, Xml(region), AddressAttributes(acc));
}

std::string ForeignAddressLine(dbf::Table& acc) {
  const std::string foreign = TrimmedField(acc, "ADR_IN");
  if (tx::CharCount(foreign) < 11 || acc.FieldByName("REZ").AsBoolean()) return "";
  return tx::Format("<АдрИНО КодСтр=\"%s\" АдрТекст=\"%s\"></АдрИНО>\n",
                    CitizenshipCode(acc.FieldByName("GRAGD").AsInteger()), Xml(foreign));
}

double StoredWithheld(core::AccountList& main, TFormNal& form, int group) {
  const core::RateGroup& g = *core::RateGroupOf(group);
  if (g.InAccountFields()) return main.AdsSpsLs->FieldByName(tx::Format("PD_NAL%i", g.fieldNumber)).AsFloat();
  return form.SideValues(group)->Withheld;
}

GroupFigures ComputeGroupFigures(core::AccountList& main, TFormNal& form, int group, double rate,
                                 double& groupZeroAdvance) {
  dbf::Table& acc = *main.AdsSpsLs;
  const int year = core::State().ReportYear;
  const core::RateGroup& g = *core::RateGroupOf(group, year);
  // The stored tax in whole roubles, rounded half up as the computed tax is: 1300.50
  // withheld is 1301 beside a computed 1301.
  auto a = [&](const char* stem) {
    return RoundHalfUp(acc.FieldByName(tx::Format("%s%i", stem, g.fieldNumber)).AsFloat());
  };
  GroupFigures f;
  f.base = form.GroupTaxableTotal - form.StdDeductionTotal - form.PropertyDeductionTotal;
  if (f.base <= 0) f.base = 0;

  const RateSideValues* side = nullptr;
  if (!g.InAccountFields()) {
    LoadRateSideFile(&form, group);
    side = form.SideValues(group);
  }

  // A deduction above the dividends lowers their base to nothing, never the salary's.
  const double dividendBase = std::max(0.0, form.DividendTaxableTotal);
  // The tax of the group's own income, without the dividends reported in its block: the
  // fixed advance payments lower only this one.
  double ownComputed = 0;
  if (g.InAccountFields()) {
    ownComputed = TaxOf(f.base, rate);
    f.computed = ownComputed + TaxOf(dividendBase, rate);
    if (main.MonthlyNdfl && rate != 13) {
      ownComputed = f.computed = a("PD_NAL");
      if (year >= 2018 && f.computed == 0) ownComputed = f.computed = form.GroupComputedTax;
      if (year >= 2015)
        f.computed += form.DividendWithheld != 0 ? form.DividendWithheld : form.DividendComputedTax;
    }
    f.withheld = a("PD_NAL") + form.DividendWithheld;
    f.transferred = a("VZ_NAL") + form.DividendTransferred;
    f.overWithheld = a("IZLNAL") + form.DividendOverWithheld;
    f.notWithheld = a("PEREDNAL") + form.DividendNotWithheld;
    f.incomeTotal = form.GroupIncomeTotal + form.DividendIncomeTotal;
    f.taxableTotal = f.base + dividendBase;
  } else {
    f.computed = TaxOf(f.base, rate);
    f.withheld = RoundHalfUp(side->Withheld);
    if (main.MonthlyNdfl) f.computed = f.withheld != 0 ? f.withheld : form.GroupComputedTax;
    f.transferred = RoundHalfUp(side->Transferred);
    f.overWithheld = RoundHalfUp(side->OverWithheld);
    f.notWithheld = RoundHalfUp(side->NotWithheld);
    f.incomeTotal = form.GroupIncomeTotal;
    f.taxableTotal = f.base;
  }

  if (year >= 2015) {
    const double avans = RoundHalfUp(acc.FieldByName("AVANS_PL1").AsFloat());
    if (g.advance == core::AdvancePayments::First) {
      f.advance = avans;
      const double due = ownComputed - a("PD_NAL");
      if (f.advance > 0 && due < f.advance) f.advance = due;
      if (f.advance < 0) f.advance = 0;
      groupZeroAdvance = f.advance;
    } else if (g.advance == core::AdvancePayments::Rest) {
      f.advance = avans - groupZeroAdvance;
      if (f.advance < 0) f.advance = 0;
      const double due = f.computed - f.transferred;
      if (f.advance > 0 && due < f.advance) f.advance = due;
      if (f.advance < 0) f.advance = 0;
    }
  }
  return f;
}

void AppendCertificateBlockRows(core::AccountList& main, TFormNal& form, const NdflRequisites& req, int group,
                                double rate, const GroupFigures& f, int number, bool dividends,
                                const std::string& kbk) {
  // The entries first: the columns of a row read the other tables of the form.
  AppendCertificateBlockRows(main, form, req, group, rate, f, number, CertificateIncomeEntries(form, dividends), kbk);
}

void AppendCertificateBlockRows(core::AccountList& main, TFormNal& form, const NdflRequisites& req, int group,
                                double rate, const GroupFigures& f, int number,
                                const std::vector<IncomeEntry>& all, const std::string& kbk) {
  std::vector<const IncomeEntry*> entries;
  for (const IncomeEntry& e : all)
    if (e.amount != 0) entries.push_back(&e);
  dbf::Table& t = *main.IndsTable;
  auto startRow = [&] {
    AppendNdflPersonRow(main, group, req.okato, req.kpp, req.taxOffice, req.signerName, req.signerDocument,
                        req.signerOrganisation, req.signerKind);
    WriteNdflGroupColumns(main, form, group, rate);
    t.FieldByName("NOM_POZ").SetAsInteger(number);
    t.FieldByName("NOM_NDFL").SetAsInteger(number);
    t.FieldByName("DOX").SetAsFloat(f.incomeTotal);
    t.FieldByName("OBDX").SetAsFloat(f.taxableTotal);
    t.FieldByName("NAL_ISCH").SetAsFloat(f.computed);
    t.FieldByName("NAL_IN").SetAsFloat(f.advance);
    t.FieldByName("NALOG").SetAsFloat(f.withheld);
    t.FieldByName("VZ_NAL").SetAsFloat(f.transferred);
    t.FieldByName("IZLNAL").SetAsFloat(f.overWithheld);
    t.FieldByName("PEREDNAL").SetAsFloat(f.notWithheld);
    if (!kbk.empty()) t.FieldByName("KBK").SetAsString(kbk);
    if (f.offset) t.FieldByName("ZCH_NAL").SetAsFloat(*f.offset);
  };
  startRow();
  int slot = 0;
  for (const IncomeEntry* entry : entries) {
    const IncomeEntry& e = *entry;
    if (slot == 2) {
      startRow();
      slot = 0;
    }
    const std::string n = std::to_string(++slot);
    t.FieldByName("MES" + n).SetAsInteger(e.month);
    t.FieldByName("KOD_DOX" + n).SetAsString(e.code);
    t.FieldByName("SUM_DOX" + n).SetAsFloat(e.amount);
    t.FieldByName("KOD_SKD" + n).SetAsString(e.allowanceCode);
    t.FieldByName("SUM_SKD" + n).SetAsFloat(e.allowance);
  }
}

void AppendCertificateWithoutIncomeRow(core::AccountList& main, const NdflRequisites& req, int number) {
  AppendNdflPersonRow(main, 0, req.okato, req.kpp, req.taxOffice, req.signerName, req.signerDocument,
                      req.signerOrganisation, req.signerKind);
  dbf::Table& t = *main.IndsTable;
  t.FieldByName("NOM_POZ").SetAsInteger(number);
  t.FieldByName("NOM_NDFL").SetAsInteger(number);
  t.FieldByName("PR").SetAsInteger(0);
  t.FieldByName("PROC").SetAsFloat(0);
}

NdflWalk::NdflWalk(core::AccountList& main, const std::string& tag, bool resetList) : main_(main) {
  dbf::Table& acc = *main.AdsSpsLs;
  quiet_.emplace(acc);
  hold_.emplace(acc);
  acc.SetIndexName(tag);
  splash_.emplace("Подождите!Идет обработка Лицевых счетов!");
  sideFiles_.emplace();
  acc.First();
  if (resetList) ResetSavedList();
}

NdflWalk::~NdflWalk() {
  try {
    Release();
  } catch (...) {
    // Already failing: the error that ends the command is the one to show.
  }
}

bool NdflWalk::SeekFirstSelected() {
  dbf::Table& acc = *main_.AdsSpsLs;
  for (acc.First(); !acc.Eof(); acc.Next())
    if (acc.FieldByName("PRIZ").AsBoolean() && !IsSkippedPerson(acc)) return true;
  return false;
}

bool NdflWalk::SeekFirstSelectedOrSay() {
  if (SeekFirstSelected()) return true;
  Release();
  vcl::MessageBox("Отсутствуют выделенные ЛС!", "Подтверждение", vcl::MB_OK);
  return false;
}

void NdflWalk::Release() {
  dbf::Table& acc = *main_.AdsSpsLs;
  if (acc.Active() && acc.State() != dbf::TableState::Browse) acc.Post();
  splash_.reset();
  sideFiles_.reset();
  if (hold_) {
    hold_->Release();
    hold_.reset();
  }
  // The hooks come back on the row the list was given back on.
  quiet_.reset();
}

std::string OkatoOf(dbf::Table& acc) { return tx::Trim(acc.FieldByName("OKATO").AsString()); }

bool ForSelectedOfOkato(dbf::Table& acc, const std::string& code, const std::function<void()>& write,
                        std::size_t limit, core::SelectedWalkCount* count) {
  // Each certificate may store its number in the account: the numbers reach the file
  // together, rows near each other in one write, not a write a number.
  dbf::EditBatch numbers(acc);
  bool more = false;
  std::size_t written = 0;
  for (; !acc.Eof(); acc.Next()) {
    numbers.Turn();
    if (!acc.FieldByName("PRIZ").AsBoolean()) continue;
    if (IsSkippedPerson(acc)) {
      if (count && OkatoOf(acc) == code) count->Step();
      continue;
    }
    if (OkatoOf(acc) != code || (limit != 0 && written == limit)) {
      more = true;
      break;
    }
    if (count) count->Step();
    write();
    ++written;
  }
  numbers.Finish();
  return more;
}

void WriteFilePerOkato(dbf::Table& acc, dbf::Table& print,
                       const std::function<bool(const std::string& code, bool& more)>& writeFile) {
  // `more`, not the table: the file may give the account list back once its walk is over.
  for (std::string code = OkatoOf(acc);; code = OkatoOf(acc)) {
    bool more = false;
    if (!writeFile(code, more)) return;
    if (!more) break;
    ResetSavedList();
    core::ZapTable(print);
  }
  ResetSavedList();
}

void SayCodesWithoutPersons(core::AccountList& main, std::string_view formatName) {
  if (SkippedPersons.empty()) return;
  dbf::Table& acc = *main.AdsSpsLs;
  struct Code {
    std::string code, requisites;
    bool written = false;
  };
  std::vector<Code> codes;
  {
    AccountListHold hold(acc);
    for (acc.First(); !acc.Eof(); acc.Next()) {
      if (!acc.FieldByName("PRIZ").AsBoolean()) continue;
      const std::string code = OkatoOf(acc);
      auto it = std::find_if(codes.begin(), codes.end(), [&](const Code& c) { return c.code == code; });
      if (it == codes.end()) {
        const NdflRequisites req = ResolveNdflRequisites(main);
        codes.push_back({code, tx::Format("ОКТМО %s, КПП %s", req.okato, req.kpp)});
        it = codes.end() - 1;
      }
      if (!IsSkippedPerson(acc)) it->written = true;
    }
  }
  // Codes that name the same subdivision (an empty code and the card's own) share its file:
  // the subdivision is named only when none of its codes has a person written.
  std::string list;
  for (const Code& c : codes) {
    const bool named = std::any_of(codes.begin(), codes.end(), [&](const Code& other) {
      return other.requisites == c.requisites && (other.written || &other < &c);
    });
    if (!named) list += c.requisites + "\n";
  }
  if (list.empty()) return;
  vcl::MessageBox("Файл " + std::string(formatName) + " не будет сформирован для подразделений:\n" + list +
                      "все их выделенные лица исключены из-за ошибок в данных.",
                  "Сообщение", vcl::MB_OK | vcl::MB_ICONINFORMATION);
}

void ResetSavedList() {
  if (!FormIns) return;
  FormIns->InsTable->Close();
  FormIns->InsTable->Open();
}

void AddToSavedList(dbf::Table& acc) {
  if (!FormIns) return;
  dbf::Table& list = *FormIns->InsTable;
  list.Append();
  list.FieldByName("TN").SetAsString(reportout::SelectionLine(acc.FieldByName("TN").AsRawString()));
  list.Post();
}

bool ArchiveNdflFile(core::AccountList& main, OutputFileHold& hold, const NdflRequisites& req,
                     const std::string& registerTemplate) {
  dbf::Table& print = *main.IndsTable;
  if (print.Active() && print.State() != dbf::TableState::Browse) print.Post();
  const auto folder = reportout::CreateReportArchiveFolder("ndfl2", 0, reportout::ArchiveTimeNow(), req.okato,
                                                           req.kpp, req.taxOffice);
  InstallReportHandlers(main);
  if (print.Active()) print.First();
  const bool prepared = main.frReport1.LoadAndPrepare(os::Join(core::State().ReportDir, registerTemplate));
  if (!folder) {
    // The requisites hold characters no folder name may have: the file stays, unarchived.
    vcl::MessageBox("Архив отчета не создан: коды подразделения непригодны для имени папки!", "Предупреждение",
                    vcl::MB_OK | vcl::MB_ICONWARNING);
    return prepared;
  }
  hold.Archive(*folder);
  if (prepared) main.frReport1.SavePrepared(*folder / "1.frp");
  hold.CopyTo(*folder / (main.FileGuid + ".xml"));
  SaveArchivedSelection(FormIns, *folder / "1.amb", 1);
  return prepared;
}

}  // namespace tax
