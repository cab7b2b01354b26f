#include "tax/ProfitAppendix.h"

#include "core/account_list.h"
#include "core/notices.h"
#include "core/statutory_check.h"
#include "core/program_state.h"
#include "core/statutory_formats.h"
#include "core/utils.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "reportout/Card.h"
#include "reportout/PerOtch.h"
#include "reportout/PeriodOtchNdfl.h"
#include "tax/FormNal.h"
#include "tax/NdflCommon.h"
#include "tax/TaxDataChecks.h"
#include "tax/TaxFiles.h"

namespace tax {

namespace {

std::string T(dbf::Table& t, const char* name) { return tx::Trim(t.FieldByName(name).AsString()); }

// A certificate lists the income codes with a sum; one without any (dividend rows of 0, as
// an import leaves them) would be an empty СпрДохФЛ, which the format refuses.
bool HasDividendsToWrite(TFormNal& form) {
  if (form.GroupRecordCount <= 0) return false;
  dbf::Table& div = *form.DivData;
  for (div.First(); !div.Eof(); div.Next())
    if (div.FieldByName("SUM_DOX").AsFloat() != 0) return true;
  return false;
}

}  // namespace

void WriteProfitAppendixHeader(core::AccountList& main, std::ostream& out) {
  const core::ProgramState& st = core::State();
  dbf::Table& acc = *main.AdsSpsLs;
  NdflAttribute = PeriodOtchNdfl && PeriodOtchNdfl->NDFLGroup->ItemIndex() == 1 ? 2 : 1;
  if (PeriodOtchNdfl) NdflAttribute += PeriodOtchNdfl->RadioGroup1->ItemIndex();
  WriteTaxLine(out, tx::Format("<Документ КНД=\"1151006\" ДатаДок=\"%s\" Период=\"34\" ОтчетГод=\"%i\" Признак=\"%i\" "
                               "НомКорр=\"%2.2i\" КодНО=\"%s\" ПоМесту=\"214\">\n",
                               NdflDocumentDate().ToDmy('.'), st.ReportYear, NdflAttribute,
                               acc.FieldByName("KR_NDFL").AsInteger(), Xml(Card("N_NAL"))));
  // ОКВЭД is required by the format: the code of the settings, empty when none is set.
  WriteTaxLine(out, tx::Format("<СвНП ОКВЭД=\"%s\">\n", Xml(tx::Trim(main.Okved))));
  WriteOrganisationElement(out,
                           tx::Format("<НПЮЛ НаимОрг=\"%s\" ИННЮЛ=\"%s\" КПП=\"%s\"", XmlOrgName(), Xml(Card("INN")),
                                      Xml(Card("KPP"))),
                           "НПЮЛ", main, st.ReportYear, true);
  WriteTaxLine(out, "</СвНП>\n");
  // Every version of the declaration requires its signer, whatever the year.
  WriteTaxSignerBlock(out, {main.SignerKind, Card("OTHET"), tx::Trim(main.RepresentativeDocument),
                            tx::Trim(main.RepresentativeOrganisation)});
  WriteTaxLine(out, "<Прибыль>\n");
}

void WriteProfitAppendixCertificate(core::AccountList& main, std::ostream& out) {
  if (!FormNal) return;
  TFormNal& form = *FormNal;
  dbf::Table& acc = *main.AdsSpsLs;
  const int number = TakeCertificateNumber(main, false);
  WriteTaxLine(out, tx::Format("<СведДохФЛ ДатаСправ=\"%s\" НомерСправ=\"%i\" Тип=\"00\">\n",
                               NdflDocumentDate().ToDmy('.'), number));
  WriteTaxLine(out, tx::Format("<ФЛПолучДох%s СтатусНП=\"%i\" ДатаРожд=\"%s\" Гражд=\"%s\" КодВидДок=\"%s\" "
                               "СерНомДок=\"%s\">\n",
                               PersonInnAttribute(acc), TaxpayerStatus(acc.FieldByName("TP_NDFL").AsInteger()),
                               acc.FieldByName("DAT_BORN").AsDate().ToDmy('.'),
                               CitizenshipCode(acc.FieldByName("GRAGD").AsInteger()), Xml(T(acc, "TYPE_DOC")),
                               Xml(DocumentSeriesNumber(T(acc, "SERIA"), T(acc, "NOMER")))));
  WriteTaxLine(out, PersonFioStart(acc) + "></ФИО>\n");
  WriteTaxLine(out, RussianAddressLine(acc));
  WriteTaxLine(out, ForeignAddressLine(acc));
  WriteTaxLine(out, "</ФЛПолучДох>\n");
  const double base = form.GroupTaxableTotal < 0 ? 0 : form.GroupTaxableTotal;
  const core::RateGroup& dividends = *core::RateGroupOf(core::kGroupDividends, core::State().ReportYear);
  const int n = dividends.fieldNumber;
  // The stored tax in whole roubles, half up as the computed tax (1300.50 is 1301).
  auto field = [&](const char* stem) { return RoundHalfUp(acc.FieldByName(tx::Format("%s%i", stem, n)).AsFloat()); };
  // The dividends' rate of the year (9 % before 2015), as the window computes their tax.
  WriteTaxLine(out, tx::Format("<ДохНалПер Ставка=\"%i\" СумДохОбщ=\"%0.2f\" НалБаза=\"%0.2f\" НалИсчисл=\"%0.0f\" "
                               "НалУдерж=\"%0.0f\" НалУплач=\"%0.0f\" НалУдержЛиш=\"%0.0f\" НалНеУдерж=\"%0.0f\"/>\n",
                               dividends.rate, form.GroupIncomeTotal, base,
                               TaxOf(base, dividends.rate), field("PD_NAL"), field("VZ_NAL"), field("IZLNAL"),
                               field("PEREDNAL")));
  WriteTaxLine(out, "<СпрДохФЛ>\n");
  dbf::Table& div = *form.DivData;
  for (div.First(); !div.Eof(); div.Next()) {
    const double amount = div.FieldByName("SUM_DOX").AsFloat();
    if (amount == 0) continue;
    const std::string start =
        tx::Format("<СумДох КодДоход=\"%s\" СумДоход=\"%0.2f\"", Xml(div.FieldByName("DOXOD").AsString()), amount);
    const double allowance = div.FieldByName("SUM_SKD").AsFloat();
    if (allowance == 0) {
      WriteTaxLine(out, start + "/>\n");
      continue;
    }
    WriteTaxLine(out, start + ">\n");
    WriteTaxLine(out, tx::Format("<СумВыч КодВычет=\"%s\" СумВычет=\"%0.2f\"/>\n",
                                 Xml(div.FieldByName("SKIDKA").AsString()), allowance));
    WriteTaxLine(out, "</СумДох>\n");
  }
  WriteTaxLine(out, "</СпрДохФЛ>\n");
  WriteTaxLine(out, "</СведДохФЛ>\n");
}

void WriteProfitAppendixFile(core::AccountList& main) {
  if (!AskNdflRun(main)) return;
  const core::ProgramState& st = core::State();
  // The declaration's checks refuse an empty ОКВЭД, a signer without a first name and a
  // person without one: said before anything is written.
  SkippedPersonsScope skip;
  std::vector<core::DataProblem> card =
      SignerProblems({main.SignerKind, Card("OTHET"), main.RepresentativeDocument, main.RepresentativeOrganisation});
  if (tx::Trim(main.Okved).empty()) card.insert(card.begin(), core::CardProblem("Код ОКВЭД", "не заполнено"));
  // The certificates state the dividends: one whose tax does not add up is named too.
  if (!CheckTaxData(main, "декларации по налогу на прибыль (приложение 2)", std::move(card), true,
                    IncomeCheck::Dividends, nullptr, false, RequiredNames::SurnameAndName,
                    [](dbf::Table& acc) {
                      return CertificateTaxProblems(acc, std::bitset<kRateGroups>().set(core::kGroupDividends));
                    }))
    return;
  DocumentCounter = static_cast<int>(PerOtch->CSpinEdit1->Value()) - 1;

  dbf::Table& acc = *main.AdsSpsLs;
  NdflWalk walk(main, "tag_fam", false);
  if (!walk.SeekFirstSelectedOrSay()) return;
  const std::string subfolder =
      st.ReportYear > 2014 && PeriodOtchNdfl->CheckBox2->Checked() ? tx::Format("ndfl%4.4i", st.ReportYear) : "";
  if (!ResolveTaxOutputFolder(main, reportout::CardField("EXPORT"), subfolder)) return;
  const TaxFile file = MakeTaxFileId(main, "PRIB", Card("N_NAL"), NdflDocumentDate());
  if (!file) return;
  OutputFileHold fileHold(main.OutputFile, file.path);
  std::ostream& out = main.OutputFile;
  WriteTaxLine(out, "<?xml version = \"1.0\" encoding = \"windows-1251\"?>\n");
  WriteTaxLine(out, tx::Format("<Файл xmlns:xsi=\"%s\" ИдФайл=\"%s\" ВерсПрог=\"ПФ %s\" ВерсФорм=\"%s\">\n",
                               kXsiNamespace, Xml(main.FileGuid), Xml(st.Version),
                               core::StatutoryFormatOf(core::StatutoryFormatId::ProfitAppendix, st.ReportYear).version));
  WriteProfitAppendixHeader(main, out);
  // The selected persons the file holds no certificate of: named with the file.
  std::vector<core::DataProblem> without;
  for (; !acc.Eof(); acc.Next()) {
    if (!acc.FieldByName("PRIZ").AsBoolean() || IsSkippedPerson(acc) || !FormNal) continue;
    GroupDividendRowsByIncomeCode(FormNal);
    ComputeIncomeTotalsForRate(FormNal, core::kGroupDividends);
    if (HasDividendsToWrite(*FormNal)) {
      WriteProfitAppendixCertificate(main, out);
      continue;
    }
    without.push_back(core::PersonProblem(T(acc, "TN"), T(acc, "FAM"), acc.FieldByName("IDENT").AsFloat(),
                                          "Дивиденды",
                                          FormNal->GroupRecordCount > 0 ? "суммы за год равны нулю"
                                                                        : "нет доходов в виде дивидендов за год"));
  }
  walk.Release();
  WriteTaxLine(out, "</Прибыль>\n");
  WriteTaxLine(out, "</Документ>\n");
  WriteTaxLine(out, "</Файл>\n");
  if (!CloseOutputFile(main.OutputFile, file.path)) return;
  fileHold.Keep();
  if (without.empty()) {
    core::TellFilesMade({file.path});
    return;
  }
  vcl::MessageBox(core::MadeText("Сформирован файл", {file.path}) + "\n\nСправки не составлены, в файл не вошли:\n" +
                      core::DescribeDataProblems(without),
                  "Сообщение", vcl::MB_OK | vcl::MB_ICONINFORMATION);
}

}  // namespace tax
