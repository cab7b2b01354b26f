#include "quarterly/Rsv1PrintRows.h"

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/utils.h"
#include "packets/IndividualInfoRows.h"
#include "packets/PacketLines.h"
#include "packets/PacketState.h"
#include "packets/PersonBlocks.h"
#include "platform/os/files.h"
#include "platform/text/strings.h"
#include "quarterly/QuarterlyState.h"
#include "records/Otdel.h"
#include "reportout/CommandSupport.h"
#include "reportout/FormSpkStr.h"
#include "reportout/PerOtch.h"
#include "reportout/PrintForms.h"
#include "reportout/Printing.h"

namespace quarterly {

namespace {

std::string Text(dbf::Table& t, const char* f) { return tx::Trim(t.FieldByName(f).AsString()); }

// The name of a payer category in the year's PAY.DBF; "" when it has none.
std::string CategoryName(const std::string& code) {
  dbf::Table* pay = Otdel ? Otdel->AdsPlat : nullptr;
  if (!pay || !pay->Active() || code.empty()) return "";
  if (!pay->Locate("KOD", {dbf::Value(code)})) return "";
  return pay->FieldByName("NAME").AsString();
}

}  // namespace

int& StartPage() {
  static int fallback = 0;
  return FormSpkStr ? FormSpkStr->StartPageNumber : fallback;
}

void FillRsv1Section6PrintRow(core::AccountList& main, const std::string& category, int dismissed, double contributions,
                              AccrualFlags flags) {
  dbf::Table& a = *main.AdsSpsLs;
  dbf::Table& row = *main.IndsTable;
  packets::AppendPersonRow(main, row);
  int& page = StartPage();
  row.FieldByName("POZ1").SetAsInteger(page);
  row.FieldByName("POZ2").SetAsInteger(page + 1);
  page += 2;
  packets::FillPeriodColumns(row, IsCorrectionKind(PacketHeader.CorrectionKind));
  row.FieldByName("NAIM_P").SetAsString(CategoryName(category.empty() ? Text(a, "KAT_PAY") : category));
  row.FieldByName("T_FRM").SetAsInteger(CorrectionCode(PacketHeader.CorrectionKind));
  if (NoAddressFlag) return;
  row.FieldByName("ADRR").SetAsString(packets::FormatExportAddress(a, 2));
  row.FieldByName("SUMM_R").SetAsFloat(contributions);
  row.FieldByName("DAT_PENS").SetAsDate(PensionDate(a));
  row.FieldByName("PCHK").SetAsInteger(main.PackNumber);
  row.FieldByName("PR_UP").SetAsBoolean(flags.ops);
  row.FieldByName("PR_DOP").SetAsBoolean(flags.tariff);
  row.FieldByName("KAT_P").SetAsString(category);
  row.FieldByName("UVOL").SetAsInteger(dismissed);
}

void AddServicePrintRow(core::AccountList& main) {
  dbf::Table& t = *main.StgReport;
  t.Append();
  t.FieldByName("POZ").SetAsInteger(DocumentCounter);
}

void FillStgReportRow(core::AccountList& main, dbf::Table& source, bool item, tx::Date start, tx::Date end, bool village) {
  dbf::Table& row = *main.StgReport;
  if (!item) {
    row.FieldByName("DATE_N").SetAsString(start.ToDmy('/'));
    row.FieldByName("DATE_E").SetAsString(end.ToDmy('/'));
  }
  packets::FillServiceConditions(row, source, item);
  if (village && Text(source, "TERR_USL") == "СЕЛ") row.FieldByName("TER_US").SetAsString("СЕЛО");
}

std::vector<int> InterleavedPageOrder(int n) {
  std::vector<int> order;
  const int half = n / 2;
  for (int k = 0; k < half; ++k) {
    order.push_back(k);
    order.push_back(half + k);
  }
  // A template that does not give two pages per person leaves one page over: it goes last.
  for (int p = 2 * half; p < n; ++p) order.push_back(p);
  return order;
}

void PrintRsv1IndividualForms(core::AccountList& main) {
  dbf::Table& print = *main.IndsTable;
  const bool pending = print.Active() && print.State() != dbf::TableState::Browse;
  if (!pending && (!print.Active() || print.IsEmpty())) return;
  if (pending) print.Post();
  const int year = core::State().ReportYear;
  const bool quarter = PerOtch && PerOtch->ListBox1->ItemIndex() > 2;
  const char* name = year > 2015 || (year == 2015 && quarter) ? "ind20152.frf" : "ind20142.frf";
  InstallReportHandlers(main);
  if (!main.frReport1.LoadAndPrepare(os::Join(core::State().ReportDir, name))) return;
  // The first pages of all persons, then their second pages: the second report takes them
  // person by person.
  report::PreparedReport interleaved = main.frReport1.Prepared();
  interleaved.ReorderPages(InterleavedPageOrder(interleaved.PageCount()));
  if (!main.frReport2.LoadAndPrepare(os::Join(core::State().ReportDir, name))) return;
  main.frReport2.Prepared() = std::move(interleaved);
  reportout::CommitOutputFile(main.OutputFile);
  SavePrintForm(1, 2);
  main.frReport2.ShowPreview();
}

}  // namespace quarterly
