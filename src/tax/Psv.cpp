#include "tax/Psv.h"

#include <algorithm>
#include <optional>

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/statutory_formats.h"
#include "ledgers/LedgerTables.h"
#include "ledgers/Pens2017.h"
#include "ledgers/Pens2020.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "reportout/FormIns.h"
#include "reportout/FormSpkMonth.h"
#include "reportout/Printing.h"
#include "reportout/ReportArchive.h"
#include "tax/Print.h"
#include "tax/TaxDataChecks.h"
#include "tax/TaxFiles.h"

namespace tax {

namespace {

double MonthValue(dbf::Table* t, double ident, int month) {
  if (!t || !t->Active()) return 0;
  if (!ledgers::LocateLedgerRow(*t, ident)) return 0;
  return t->FieldByName(ledgers::MonthColumn("NS", month)).AsFloat();
}

// The format's names are optional and never empty: a part the person's document lacks
// (a first name, a patronymic) is left out.
std::string PsvFioAttributes(const std::string& fam, const std::string& ima, const std::string& otch) {
  std::string out;
  if (!fam.empty()) out += tx::Format(" Фамилия=\"%s\"", Xml(fam));
  if (!ima.empty()) out += tx::Format(" Имя=\"%s\"", Xml(ima));
  if (!otch.empty()) out += tx::Format(" Отчество=\"%s\"", Xml(otch));
  return out;
}

}  // namespace

double PsvPayments(double ident, int month) {
  return MonthValue(Pens2017 ? Pens2017->Pn2010 : nullptr, ident, month) +
         MonthValue(Pens2020 ? Pens2020->Pn2010 : nullptr, ident, month);
}

int WritePsvDocument(core::AccountList& main, std::ostream& out, const PsvRequest& r, const std::string& fileId,
                     dbf::Table* print, core::PersonMarks* marks) {
  const core::ProgramState& st = core::State();
  WriteTaxLine(out, "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n");
  WriteTaxLine(out, tx::Format("<Файл ВерсПрог=\"ПФ %s\" ВерсФорм=\"%s\" ИдФайл=\"%s\">\n", Xml(st.Version),
                               core::StatutoryFormatOf(core::StatutoryFormatId::Psv, st.ReportYear).version,
                               Xml(fileId)));
  WriteTaxLine(out, tx::Format("<Документ КНД=\"1151162\" ДатаДок=\"%s\" НомКорр=\"%i\" Период=\"%2.2i\" "
                               "ОтчетГод=\"%i\" КодНО=\"%s\" ПоМесту=\"214\">\n",
                               r.documentDate.ToDmy('.'), r.correction, r.month, st.ReportYear,
                               Xml(Card("N_NAL"))));
  const std::string phone = Card("TEL");
  WriteTaxLine(out, tx::CharCount(phone) >= 4 ? tx::Format("<СвНП Тлф=\"%s\">\n", Xml(phone))
                                              : std::string("<СвНП>\n"));
  const std::string inn = Card("INN");
  const bool entrepreneur = tx::CharCount(inn) == 12;
  if (entrepreneur) {
    WriteTaxLine(out, tx::Format("<НПФЛ ИННФЛ=\"%s\" ОГРНИП=\"%s\">\n", Xml(inn), Xml(tx::Trim(main.Ogrn))));
    WriteTaxLine(out, "<ФИО" + PsvFioAttributes(Card("FAMF"), Card("IMAF"), Card("OTCHF")) + "/>\n");
    WriteTaxLine(out, "</НПФЛ>\n");
  } else {
    WriteTaxLine(out, tx::Format("<НПЮЛ НаимОрг=\"%s\" ИННЮЛ=\"%s\" КПП=\"%s\"/>\n", XmlOrgName(), Xml(inn),
                                 Xml(Card("KPP"))));
  }
  WriteTaxLine(out, "</СвНП>\n");
  WriteTaxSignerBlock(out, {main.SignerKind, Card("OTHET"), main.RepresentativeDocument,
                            main.RepresentativeOrganisation});

  dbf::Table& acc = *main.AdsSpsLs;
  const std::string month = tx::Format("%2.2i", r.month);
  int written = 0;
  core::SelectedWalkCount count(main);
  for (acc.First(); !acc.Eof(); acc.Next()) {
    if (!acc.FieldByName("PRIZ").AsBoolean()) continue;
    count.Step();
    if (IsSkippedPerson(acc)) continue;
    if (marks) BeginPersonMark(*marks, out, acc);
    const double payments = PsvPayments(acc.FieldByName("IDENT").AsFloat(), r.month);
    const std::string paymentText = tx::Trim(tx::Format("%-12.2f", payments));
    const std::string personInn = WrittenPersonInn(acc);
    const std::string snils = main.GetCurrentSnils();
    std::string line = "<ПерсСвФЛ ";
    if (r.annul) line += "ПрАннулир=\"1\" ";
    if (!personInn.empty()) line += tx::Format("ИННФЛ=\"%s\" ", Xml(personInn));
    line += tx::Format("СНИЛС=\"%s\" СумВыпл=\"%s\">\n", Xml(snils), paymentText);
    WriteTaxLine(out, line);
    const std::string fam = tx::Trim(acc.FieldByName("FAM").AsString());
    const std::string ima = tx::Trim(acc.FieldByName("IMA").AsString());
    const std::string otch = tx::Trim(acc.FieldByName("OTCH").AsString());
    WriteTaxLine(out, "<ФИО" + PsvFioAttributes(fam, ima, otch) + (otch.empty() ? " ></ФИО>\n" : "></ФИО>\n"));
    WriteTaxLine(out, "</ПерсСвФЛ>\n");
    if (marks) marks->End(out);
    ++written;

    if (print) {
      print->Append();
      print->FieldByName("FAM").SetAsString(tx::Upper(fam));
      print->FieldByName("NAME").SetAsString(tx::Upper(ima));
      print->FieldByName("OTCH").SetAsString(tx::Upper(otch));
      print->FieldByName("POZ").SetAsInteger(written);
      print->FieldByName("SNILS").SetAsString(snils);
      print->FieldByName("INN").SetAsString(personInn);
      print->FieldByName("NM_RBD").SetAsString(main.ShortName);
      print->FieldByName("MONTH").SetAsString(month);
      if (entrepreneur) print->FieldByName("OGRN").SetAsString(main.Ogrn);
      print->FieldByName("SUMMA").SetAsFloat(payments);
      print->FieldByName("PR_FIO").SetAsInteger(main.SignerKind);
      print->Post();
    }
  }
  WriteTaxLine(out, "</Документ>\n");
  WriteTaxLine(out, "</Файл>\n");
  return written;
}

}  // namespace tax
