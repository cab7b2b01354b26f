// The average headcount: its calculation over the selected accounts, the per-person list,
// and the statement with its tax-office file NO_SRCHIS.
#include <algorithm>
#include <cstring>

#include "core/account_list.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "core/utils.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "reportout/Card.h"
#include "reportout/PerOtch.h"
#include "tax/FormChsl.h"
#include "tax/Print.h"
#include "tax/TaxFiles.h"

namespace tax {

namespace {

constexpr const char* kListTable = "sr_chsl.DBF";

// Byte-wise comparison in the code page of the file, as the sender's position is tested.
bool GreaterThanZeroText(const std::string& text) {
  return std::strcmp(tx::ToCp1251(text).c_str(), "0") > 0;
}

// Raises the reporting year for one print (the statement speaks of 1 January of the next
// year) and sets it back however the print ends.
class NextYearForPrint {
 public:
  NextYearForPrint() : saved_(core::State().ReportYear) { core::State().ReportYear = saved_ + 1; }
  ~NextYearForPrint() { core::State().ReportYear = saved_; }
  NextYearForPrint(const NextYearForPrint&) = delete;
  NextYearForPrint& operator=(const NextYearForPrint&) = delete;

 private:
  int saved_;
};

}  // namespace

int AddHeadcountOfAccount(core::AccountList& main) {
  dbf::Table& acc = *main.AdsSpsLs;
  const int year = core::State().ReportYear;
  const int months = HeadcountMonths(acc.FieldByName("DATE_POST").AsDate(),
                                     acc.FieldByName("DATE_UVOL").AsDate(), year);
  const double share = months / 12.0;
  if (main.HeadcountTotalsMode == 1) {
    HeadcountTotal += share;
    return 1;
  }
  dbf::Table& t = *main.IndsTable;
  t.Append();
  t.FieldByName("TN").SetAsString(acc.FieldByName("TN").AsRawString());
  t.FieldByName("FAM").SetAsString(tx::Upper(acc.FieldByName("FAM").AsString()));
  t.FieldByName("IMA").SetAsString(tx::Upper(acc.FieldByName("IMA").AsString()));
  t.FieldByName("OTCH").SetAsString(tx::Upper(acc.FieldByName("OTCH").AsString()));
  t.FieldByName("YEAR").SetAsString(std::to_string(year + 1));
  t.FieldByName("MONTH").SetAsString("01");
  t.FieldByName("QUAT_SPS").SetAsFloat(share);
  t.Post();
  return 1;
}

void CalculateHeadcount(core::AccountList& main) {
  main.HeadcountTotalsMode = 1;
  HeadcountTotal = 0;
  main.ForEachSelectedAccount(nullptr, [&main] { return AddHeadcountOfAccount(main); }, 0, 1);
  if (!FormChsl) return;
  FormChsl->RxCalcEdit1->SetValue(RoundHalfUp(HeadcountTotal));
  FormChsl->ShowModal();
}

void EditHeadcount(core::AccountList&) {
  if (!FormChsl) return;
  FormChsl->RxCalcEdit1->SetValue(ReadHeadcountFile(core::State().YearDir));
  FormChsl->ShowModal();
}

void PrintHeadcountList(core::AccountList& main) {
  dbf::Table& t = *main.IndsTable;
  OpenPrintTable(t, kListTable);
  main.HeadcountTotalsMode = 0;
  main.ForEachSelectedAccount(nullptr, [&main] { return AddHeadcountOfAccount(main); }, 0, 1);
  if (HasPrintRows(t)) ShowTemplate(main, "sr_chsl.frf");
  ClosePrintTable(t);
}

// The file of the statement, from the document's first line to "</Файл>".
void WriteHeadcountDocument(std::ostream& out, const std::string& fileId, const std::string& guid,
                            int reportYear, std::int32_t headcount, tx::Date today) {
  WriteTaxLine(out, "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n");
  WriteTaxLine(out, tx::Format("<Файл xmlns:xsi=\"%s\" xsi:noNamespaceSchemaLocation="
                               "\"NO_SRCHIS_1_082_00_04_01_01.XSD\" ИдФайл=\"%s\" ВерсФорм=\"4.01\" "
                               "ТипИнф=\"СВЕДСРСПИСЧИСЛ\" ВерсПрог=\"ПФ %s\" КолДок=\"1\">\n",
                               kXsiNamespace, Xml(fileId), Xml(core::State().Version)));
  const std::string responsible = Card("OTHET");
  if (tx::CharCount(responsible) >= 4) {
    std::string line = "<ИдОтпр";
    const std::string position = Card("DL_OTHET");
    if (GreaterThanZeroText(position)) line += tx::Format(" ДолжОтв=\"%s\"", Xml(position));
    const std::string phone = Card("TEL");
    if (tx::CharCount(phone) >= 4) line += tx::Format(" Тлф=\"%s\"", Xml(phone));
    WriteTaxLine(out, line + ">\n");
    WriteTaxLine(out, tx::Format("<ФИООтв %s/>\n", FormatFioAttributes(responsible)));
    WriteTaxLine(out, "</ИдОтпр>\n");
  }
  WriteTaxLine(out, tx::Format("<Документ ИдДок=\"%s\">\n", guid));
  WriteTaxLine(out, "<СвНП>\n");
  const std::string inn = Card("INN");
  if (tx::CharCount(inn) == 12) {
    WriteTaxLine(out, tx::Format("<НПИП ИННИП=\"%s\">\n", Xml(inn)));
    const std::string fam = Xml(Card("FAMF")), ima = Xml(Card("IMAF")), otch = Xml(Card("OTCHF"));
    if (otch.empty()) {
      WriteTaxLine(out, tx::Format("<ФИОИП Фамилия=\"%s\" Имя=\"%s\"/>\n", fam, ima));
    } else {
      WriteTaxLine(out, tx::Format("<ФИОИП Фамилия=\"%s\" Имя=\"%s\" Отчество=\"%s\"/>\n", fam, ima, otch));
    }
    WriteTaxLine(out, "</НПИП>\n");
  } else {
    WriteTaxLine(out, tx::Format("<НПЮЛ НаимОрг=\"%s\" ИННЮЛ=\"%s\" КПП=\"%s\">\n", XmlOrgName(), Xml(inn),
                                 Xml(Card("KPP"))));
    WriteTaxLine(out, tx::Format("<СвРукОрг %s/>\n", FormatFioAttributes(Card("FIO"))));
    WriteTaxLine(out, "</НПЮЛ>\n");
  }
  WriteTaxLine(out, "</СвНП>\n");
  WriteTaxLine(out, tx::Format("<ОписПерСвед КНД=\"1110018\" ДатаДок=\"%s\"/>\n", today.ToDmy('.')));
  WriteTaxLine(out, tx::Format("<СодПерСвед ДатаСредСпЧисл=\"01.01.%4i\" КолЧел=\"%i\"/>\n", reportYear + 1,
                               headcount));
  WriteTaxLine(out, "</Документ>\n");
  WriteTaxLine(out, "</Файл>");
}

}  // namespace tax

namespace tax {

// "Сведения о среднесписочной численности": the statement print and the file NO_SRCHIS.
void WriteHeadcountReport(core::AccountList& main) {
  if (!FormChsl) return;
  const core::ProgramState& st = core::State();
  FormChsl->RxCalcEdit1->SetValue(tax::ReadHeadcountFile(st.YearDir));
  if (FormChsl->ShowModal() != vcl::mrOk) return;
  const std::int32_t headcount = static_cast<std::int32_t>(FormChsl->RxCalcEdit1->Value());
  main.FileGuid = tx::Format("%6.6i", headcount);

  dbf::Table& t = *main.IndsTable;
  tax::OpenPrintTable(t, "sr_chsl.DBF");
  {
    tax::NextYearForPrint nextYear;
    tax::ShowTemplate(main, "sr_chsl1.frf");
  }
  tax::ClosePrintTable(t);

  if (!tax::ResolveTaxOutputFolder(main, reportout::CardField("EXPORT"))) return;
  // The date of the report dialog names the file; before any report was made it is today.
  tx::Date date = PerOtch ? PerOtch->DateEdit1->Date() : tx::Date();
  if (date.IsEmpty()) date = tx::Date::Today();
  const tax::TaxFile file = tax::MakeTaxFileId(main, "SRCHIS", tax::Card("N_NAL"), date);
  if (!file) return;
  tax::OutputFileHold fileHold(main.OutputFile, file.path);
  tax::WriteHeadcountDocument(main.OutputFile, main.FileGuid, file.guid, st.ReportYear, headcount, tx::Date::Today());
  if (fileHold.Finish({})) core::TellFilesMade({file.path});
}

}  // namespace tax
