#include "efs1/VoluntaryRegister.h"

#include <optional>
#include <set>

#include "core/enterprise_card.h"
#include "core/account_list.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "core/utils.h"
#include "ledgers/FormDpSt.h"
#include "ledgers/FormpPlPor.h"
#include "pfr/CommandSupport.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "reportout/PerOtchDataPchk.h"
#include "reportout/Printing.h"

namespace efs1 {

std::string VoluntaryOrderNumber;
VoluntaryTotalsT VoluntaryTotals;
int VoluntaryRegisterKind = 0;

namespace {

void Line(std::ostream& out, const std::string& text) { WriteEfsLine(out, text); }


std::string Amount(double v) { return FormatAmount(v, core::State().ReportYear); }

std::optional<VoluntaryAmounts> CurrentAccountAmounts() {
  if (!Spisok_ls || !FormDpSt || !FormDpSt->DbrVzn->Active()) return std::nullopt;
  return FindVoluntaryAmounts(*FormDpSt->DbrVzn, Spisok_ls->AdsSpsLs->FieldByName("IDENT").AsFloat(),
                              VoluntaryOrderNumber);
}

}  // namespace

std::optional<VoluntaryAmounts> FindVoluntaryAmounts(dbf::Table& t, double ident, const std::string& orderNumber) {
  if (!t.Active()) return std::nullopt;
  t.SetFilter(core::IdentFilter(ident));
  t.SetFiltered(true);
  const std::string wanted = tx::Trim(orderNumber);
  for (t.First(); !t.Eof(); t.Next()) {
    if (tx::Trim(t.FieldByName("NOMER").AsString()) != wanted) continue;
    // Only the account's first row of the order counts.
    VoluntaryAmounts a{t.FieldByName("SUM_R").AsFloat(), t.FieldByName("SUM_S").AsFloat()};
    if (a.employee == 0 && a.employer == 0) return std::nullopt;
    return a;
  }
  return std::nullopt;
}

int TallyVoluntaryContribution() {
  if (const auto a = CurrentAccountAmounts()) {
    ++DocumentCounter;
    VoluntaryTotals.employee += a->employee;
    VoluntaryTotals.employer += a->employer;
  }
  return 1;
}

int WriteVoluntaryContributionPerson(std::ostream& out, const EfsPerson& p, const VoluntaryAmounts& a, int kind,
                                     dbf::Table* print, const PaymentOrder& order, int& counter) {
  ++counter;
  if (print) {
    dbf::Table& t = *print;
    t.Append();
    t.FieldByName("POZ").SetAsInteger(counter);
    t.FieldByName("FAM").SetAsString(p.fam);
    t.FieldByName("IMA").SetAsString(p.ima);
    t.FieldByName("OTCH").SetAsString(p.otch);
    t.FieldByName("STR_NOM").SetAsString(p.snils);
  }
  Line(out, "<ЗЛ>");
  pfr::WriteNameBlock(out, "УТ2:ФИО", p.fam, p.ima, p.otch);
  Line(out, EfsElement("УТ2:СНИЛС", p.snils));
  if (kind == 0)
    Line(out, EfsElement("СуммаДСВРаботника", Amount(a.employee)));
  else
    Line(out, EfsElement("СуммаВзносовРаботодателя", Amount(a.employer)));
  Line(out, "</ЗЛ>");
  if (print) {
    dbf::Table& t = *print;
    t.FieldByName("SUM_R").SetAsFloat(a.employee);
    t.FieldByName("SUM_S").SetAsFloat(a.employer);
    t.FieldByName("NOMER").SetAsString(order.number);
    t.FieldByName("DATE").SetAsDate(order.date);
    t.FieldByName("DATE_ISP").SetAsDate(order.executed);
    t.Post();
  }
  return 1;
}

std::string PaymentOrderDateFault(const PaymentOrder& order) {
  if (!order.date.IsEmpty() && !order.executed.IsEmpty()) return "";
  const char* missing = order.date.IsEmpty() && order.executed.IsEmpty() ? "не заполнены дата и дата исполнения"
                        : order.date.IsEmpty()                           ? "не заполнена дата"
                                                                         : "не заполнена дата исполнения";
  return "В платежном поручении № " + order.number + " " + missing + "! Файл не сформирован.";
}

void WriteVoluntaryRegisterHead(std::ostream& out, const PaymentOrder& order, const VoluntaryTotalsT& totals,
                                int reportYear, int registerNumber, int kind, int personCount) {
  Line(out, "<ДСВ>");
  Line(out, "<ПлатежноеПоручение>");
  Line(out, "<Реквизиты>");
  Line(out, "<Дата>" + order.date.ToIso() + "</Дата>");
  Line(out, EfsElement("Номер", order.number));
  Line(out, "</Реквизиты>");
  Line(out, "<ДатаИсполнения>" + order.executed.ToIso() + "</ДатаИсполнения>");
  Line(out, EfsElement("СуммаИтогоПП", Amount(totals.employee + totals.employer)));
  Line(out, "</ПлатежноеПоручение>");
  Line(out, tx::Format("<Период>%i</Период>", reportYear));
  Line(out, tx::Format("<НомерРеестра>%i</НомерРеестра>", registerNumber));
  if (kind == 0)
    Line(out, EfsElement("СуммаВсегоДСВРаботника", Amount(totals.employee)));
  else
    Line(out, EfsElement("СуммаВсегоВзносовРаботодателя", Amount(totals.employer)));
  Line(out, tx::Format("<КоличествоЗЛвРеестре>%i</КоличествоЗЛвРеестре>", personCount));
}

void WriteEfsVoluntaryRegister(core::AccountList& main) {
  if (!EfsFiledFor(EfsSection::Voluntary, core::State().ReportYear)) return;
  DocumentCounter = 0;
  PeriodCode = 0;
  VoluntaryTotals = {};
  if (!FormpPlPor || !PerOtchDataPchk || FormpPlPor->ShowModal() != vcl::mrOk) return;
  dbf::Table& orders = *FormpPlPor->PlatTable;
  if (!orders.Active() || orders.IsEmpty()) return;
  PaymentOrder order;
  // The number as the order holds it, without the blanks that pad its field.
  order.number = tx::Trim(orders.FieldByName("NOMER").AsString());
  order.date = orders.FieldByName("DATE").AsDate();
  order.executed = orders.FieldByName("DATE_ISP").AsDate();
  VoluntaryOrderNumber = order.number;
  if (const std::string fault = PaymentOrderDateFault(order); !fault.empty()) {
    vcl::MessageBox(fault, "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
    return;
  }

  PerOtchDataPchk->CSpinEdit1->SetValue(1);
  if (PerOtchDataPchk->ShowModal() != vcl::mrOk) return;
  const tx::Date documentDate = PerOtchDataPchk->DateEdit1->Date();
  const int firstRegister = PerOtchDataPchk->CSpinEdit1->Value();
  main.PackNumber = firstRegister;

  // The persons of the order the Fund would refuse (no surname, an insurance number missing
  // or mistyped) and the card's faults, named before writing: with "Да" the registers and
  // their totals leave the persons out. No published schema checks this file afterwards.
  const EfsEmployer employer = ReadEfsEmployer(main);
  std::set<double> skipped;
  {
    std::vector<core::DataProblem> problems;
    int persons = 0, wrong = 0;
    main.ForEachSelectedAccount(
        nullptr,
        [&] {
          if (!CurrentAccountAmounts()) return 1;
          ++persons;
          const EfsPerson p = CurrentEfsPerson(main);
          const std::size_t before = problems.size();
          if (tx::Trim(p.fam).empty())
            problems.push_back(core::PersonProblem(p.tn, p.fam, p.ident, "Фамилия", "не заполнено"));
          if (auto bad = core::SnilsProblem(p.tn, p.fam, p.ident, p.snils)) problems.push_back(std::move(*bad));
          if (problems.size() > before) ++wrong;
          return 1;
        },
        0, 0);
    // With the card's own faults (an ОГРН of zeros, the head's name), as every file of ЕФС-1.
    if (!EfsDataAccepted(employer, std::move(problems), "ЕФС-1", persons > 0 && wrong == persons, &skipped)) return;
  }
  auto leftOut = [&] { return !skipped.empty() && skipped.count(main.AdsSpsLs->FieldByName("IDENT").AsFloat()) > 0; };

  // Counting pass: the persons of the order and the two totals.
  DocumentCounter = 0;
  main.ForEachSelectedAccount(nullptr, [&] { return leftOut() ? 1 : TallyVoluntaryContribution(); }, 0, 0);

  const core::ProgramState& st = core::State();
  dbf::Table& accounts = *main.AdsSpsLs;
  std::optional<pfr::AccountTableHold> hold(std::in_place, accounts);
  std::optional<vcl::Splash> splash(std::in_place, kSplashText);
  const std::optional<EfsFile> file =
      OpenEfsFile(main, EfsSection::Voluntary, employer.exportFolder, false, 0, documentDate, employer);
  if (!file) return;
  pfr::OutputFileHold fileHold(main.OutputFile, file->path);
  std::ostream& out = main.OutputFile;
  dbf::Table& print = *main.IndsTable;
  pfr::OpenEmptyPrintTable(print, "DSV3.DBF");
  const core::StatutoryFormat& format = EfsFormat(EfsSection::Voluntary, st.ReportYear);
  WriteEfsHead(out, EfsSection::Voluntary, format, employer, true, pfr::NamespaceBase());

  for (int kind = 0; kind <= 1; ++kind) {
    const double total = kind == 0 ? VoluntaryTotals.employee : VoluntaryTotals.employer;
    if (total == 0) continue;
    WriteVoluntaryRegisterHead(out, order, VoluntaryTotals, st.ReportYear, main.PackNumber, kind, DocumentCounter);
    ++main.PackNumber;
    Line(out, "<РеестрДСВ>");
    DocumentCounter = 0;
    VoluntaryRegisterKind = kind;
    // The print rows come with the employee register only.
    dbf::Table* rows = kind == 0 ? &print : nullptr;
    main.ForEachSelectedAccount(
        nullptr,
        [&]() -> int {
          if (leftOut()) return 1;
          if (const auto a = CurrentAccountAmounts())
            WriteVoluntaryContributionPerson(out, CurrentEfsPerson(main), *a, VoluntaryRegisterKind, rows, order,
                                             DocumentCounter);
          return 1;
        },
        0, 0);
    Line(out, "</РеестрДСВ>");
    Line(out, "</ДСВ>");
  }
  WriteEfsTail(out, *file, employer, true, pfr::ClockNow(), st.Version);
  splash.reset();

  // The print and the next register number, then the file under its name; a fault on the
  // way (a full disk) leaves no file, said once. The run keeps no archive; the print rows
  // stay in DSV3.DBF.
  pfr::FileRunEnd end{.emptyPrint = false, .showCount = false};
  pfr::FinishFileRun(main, fileHold, file->path, print, end, [&](const std::optional<std::filesystem::path>&) {
    orders.Locate("NOMER", {dbf::Value(order.number)});
    PreviewReport(format.printTemplate, print, 1, 0);
    if (dbf::Table* open = core::EnterpriseCard(); open && open->Active() && !open->IsEmpty()) {
      dbf::Table& card = *open;
      card.Edit();
      card.FieldByName("NM_PCHK").SetAsInteger(firstRegister + 2);
      card.Post();
    }
    hold.reset();
  });
}

}  // namespace efs1
