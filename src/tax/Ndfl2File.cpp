#include "tax/Ndfl2File.h"

#include <vector>

#include "core/account_list.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "core/statutory_check.h"
#include "core/statutory_formats.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "reportout/Card.h"
#include "reportout/PerOtch.h"
#include "reportout/PeriodOtchNdfl.h"
#include "tax/Dohod2Ndfl.h"
#include "tax/FormNal.h"
#include "tax/NdflCommon.h"
#include "tax/TaxDataChecks.h"
#include "tax/TaxFiles.h"

namespace tax {

namespace {

std::string T(dbf::Table& t, const char* name) { return tx::Trim(t.FieldByName(name).AsString()); }

bool Entrepreneur() { return tx::CharCount(Card("INN")) == 12; }

// "ОКАТО" before 2013, "ОКТМО" from 2013.
const char* TerritoryAttribute(int year) { return year >= 2013 ? "ОКТМО" : "ОКАТО"; }

void WriteEntrepreneurName(std::ostream& out) {
  // An empty patronymic is left out: the format takes none rather than an empty one.
  const std::string otch = Card("OTCHF");
  WriteTaxLine(out, tx::Format("<ФИО Фамилия=\"%s\" Имя=\"%s\"%s></ФИО>\n", Xml(Card("FAMF")), Xml(Card("IMAF")),
                               otch.empty() ? std::string() : tx::Format(" Отчество=\"%s\"", Xml(otch))));
}

// СвНА: the tax agent as it stands in the certificate (before 2018) or the file (from 2018).
void WriteTaxAgent(core::AccountList& main, std::ostream& out, const NdflRequisites& req, int year) {
  const std::string phone = Card("TEL");
  const char* attr = TerritoryAttribute(year);
  if (tx::CharCount(phone) >= 4) {
    WriteTaxLine(out, tx::Format("<СвНА %s=\"%s\" Тлф=\"%s\">\n", attr, Xml(req.okato), Xml(phone)));
  } else {
    WriteTaxLine(out, tx::Format("<СвНА %s=\"%s\">\n", attr, Xml(req.okato)));
  }
  if (Entrepreneur()) {
    WriteTaxLine(out, tx::Format("<СвНАФЛ ИННФЛ=\"%s\">\n", Xml(Card("INN"))));
    WriteEntrepreneurName(out);
    WriteTaxLine(out, "</СвНАФЛ>\n");
  } else {
    WriteOrganisationElement(out,
                             tx::Format("<СвНАЮЛ НаимОрг=\"%s\" ИННЮЛ=\"%s\" КПП=\"%s\"", XmlOrgName(),
                                        Xml(Card("INN")), Xml(req.kpp)),
                             "СвНАЮЛ", main, year);
  }
  WriteTaxLine(out, "</СвНА>\n");
}

TaxSigner SignerOf(const NdflRequisites& req) {
  return {req.signerKind, req.signerName, req.signerDocument, req.signerOrganisation};
}

// The signer's field as a message about one file of several names it.
std::string SignerField(const NdflRequisites& req) {
  return tx::Format("ФИО ответственного лица (ОКТМО %s, КПП %s)", req.okato, req.kpp);
}

void WriteNotice(std::ostream& out, const char* element, dbf::Table& u) {
  WriteTaxLine(out, tx::Format("<%s НомерУвед=\"%s\" ДатаУвед=\"%s\" ИФНСУвед=\"%s\"></%s>\n", element,
                               Xml(T(u, "N_UV")), u.FieldByName("DATA_UV").AsDate().ToDmy('.'),
                               Xml(T(u, "N_NAL")), element));
}

// Group 0 before 2018: the deductions with their notices. The schemas of 2015-2017 list the
// social notices before the property notice.
void WriteDeductionsBefore2018(core::AccountList& main, TFormNal& form, std::ostream& out, int year) {
  if (!HasDeductions(form)) return;
  const double property = form.PropertyDeductionTotal;
  WriteTaxLine(out, "<НалВычССИ>\n");
  WriteDeductionRows(form, out, EmptyElement::Paired);
  if (year >= 2015 && CountNoticesOfKind(&form, 1) > 0) {
    dbf::Table& u = *form.TableUved;
    for (u.First(); !u.Eof(); u.Next())
      if (!T(u, "N_UV").empty()) WriteNotice(out, "УведСоцВыч", u);
  }
  if (property != 0) {
    if (year < 2015) {
      WriteNotice(out, "УведИмущВыч", *main.AdsSpsLs);
    } else if (CountNoticesOfKind(&form, 0) > 0) {
      form.TableUved->First();
      WriteNotice(out, "УведИмущВыч", *form.TableUved);
    }
  }
  WriteTaxLine(out, "</НалВычССИ>\n");
}

void WriteTotals(TFormNal& form, std::ostream& out, int group, int year, const GroupFigures& f) {
  const std::string transferred = year == 2010 ? std::string() : tx::Format(" НалПеречисл=\"%0.0f\"", f.transferred);
  if (year < 2015) {
    // The formats before 2015 know only this element, for every rate.
    WriteTaxLine(out, tx::Format("<СГДНалПер СумДохОбщ=\"%0.2f\" НалБаза=\"%0.2f\" НалИсчисл=\"%0.0f\" НалУдерж=\"%0.0f\"%s "
                                 "НалУдержЛиш=\"%0.0f\" НалНеУдерж=\"%0.0f\"></СГДНалПер>\n",
                                 form.GroupIncomeTotal, f.base, f.computed, f.withheld, transferred, f.overWithheld,
                                 f.notWithheld));
    return;
  }
  const std::string attrs =
      tx::Format("СумДохОбщ=\"%0.2f\" НалБаза=\"%0.2f\" НалИсчисл=\"%0.0f\" АвансПлатФикс=\"%0.0f\" НалУдерж=\"%0.0f\"%s "
                 "НалУдержЛиш=\"%0.0f\" НалНеУдерж=\"%0.0f\"",
                 f.incomeTotal, f.taxableTotal, f.computed, f.advance, f.withheld, transferred, f.overWithheld,
                 f.notWithheld);
  if (year <= 2017 && f.advance > 0 && CountNoticesOfKind(&form, 2) > 0) {
    WriteTaxLine(out, "<СумИтНалПер " + attrs + ">\n");
    form.TableUved->First();
    WriteNotice(out, "УведФиксПлат", *form.TableUved);
    WriteTaxLine(out, "</СумИтНалПер>\n");
    return;
  }
  WriteTaxLine(out, "<СумИтНалПер " + attrs + "></СумИтНалПер>\n");
}

// What the card holds that the file of `year` cannot take (the signer, who may be a
// subdivision's, is checked with each file).
std::vector<core::DataProblem> Ndfl2CardProblems(int year) {
  std::vector<core::DataProblem> out;
  if (year < 2015) return out;
  if (Entrepreneur()) {
    if (Card("FAMF").empty()) out.push_back(core::CardProblem("Фамилия предпринимателя", "не заполнено"));
    if (Card("IMAF").empty()) out.push_back(core::CardProblem("Имя предпринимателя", "не заполнено"));
  }
  return out;
}

}  // namespace

std::string Ndfl2FormatVersion(int year) {
  return core::StatutoryFormatOf(core::StatutoryFormatId::Ndfl2, year).version;
}

void WriteNdfl2Header(core::AccountList& main, std::ostream& out, const NdflRequisites& req) {
  const core::ProgramState& st = core::State();
  const int year = st.ReportYear;
  WriteTaxLine(out, "<?xml version = \"1.0\" encoding = \"windows-1251\"?>\n");
  if (year >= 2018) {
    WriteTaxLine(out, tx::Format("<Файл xmlns:xsi=\"%s\"  ИдФайл=\"%s\" ВерсПрог=\"ПФ %s\" ВерсФорм=\"%s\">\n",
                                 kXsiNamespace, Xml(main.FileGuid), Xml(st.Version), Ndfl2FormatVersion(year)));
  } else {
    WriteTaxLine(out, tx::Format("<Файл ИдФайл=\"%s\" ВерсПрог=\"ПФ %s\" ВерсФорм=\"%s\">\n", Xml(main.FileGuid),
                                 Xml(st.Version), Ndfl2FormatVersion(year)));
  }
  NdflAttribute = PeriodOtchNdfl && PeriodOtchNdfl->NDFLGroup->ItemIndex() == 1 ? 2 : 1;
  if (year >= 2018) {
    WriteTaxLine(out, tx::Format("<Документ КНД=\"1151078\" ДатаДок=\"%s\" ОтчетГод=\"%i\" Признак=\"%i\" КодНО=\"%s\">\n",
                                 NdflDocumentDate().ToDmy('.'), year, NdflAttribute, Xml(req.taxOffice)));
    WriteTaxAgent(main, out, req, year);
    WriteTaxSignerBlock(out, SignerOf(req));
    return;
  }
  if (year == 2017 && PeriodOtchNdfl) NdflAttribute += PeriodOtchNdfl->RadioGroup1->ItemIndex();
  if (year >= 2011) {
    WriteTaxLine(out, tx::Format("<СвРекв %s=\"%s\" ОтчетГод=\"%i\" ПризнакФ=\"%i\">\n", TerritoryAttribute(year),
                                 Xml(req.okato), year, NdflAttribute));
  } else {
    WriteTaxLine(out, tx::Format("<СвРекв ОКАТО=\"%s\" ОтчетГод=\"%i\">\n", Xml(req.okato), year));
  }
  if (Entrepreneur()) {
    if (year >= 2017) {
      WriteTaxLine(out, tx::Format("<СвФЛ ИННФЛ=\"%s\">\n", Xml(Card("INN"))));
      WriteEntrepreneurName(out);
      WriteTaxLine(out, "</СвФЛ>\n");
    } else {
      WriteTaxLine(out, tx::Format("<СвФЛ ИННФЛ=\"%s\"></СвФЛ>\n", Xml(Card("INN"))));
    }
  } else {
    WriteOrganisationElement(out, tx::Format("<СвЮЛ ИННЮЛ=\"%s\" КПП=\"%s\"", Xml(Card("INN")), Xml(req.kpp)), "СвЮЛ",
                             main, year);
  }
  if (year >= 2017) WriteTaxSignerBlock(out, SignerOf(req));
  WriteTaxLine(out, "</СвРекв>\n");
}

bool WriteNdfl2Certificate(core::AccountList& main, std::ostream& out, const NdflRequisites& req) {
  if (!FormNal) return true;
  TFormNal& form = *FormNal;
  dbf::Table& acc = *main.AdsSpsLs;
  const int year = core::State().ReportYear;
  const bool resident = acc.FieldByName("REZ").AsBoolean();
  ComputeDeductionTotals(&form);
  AddToSavedList(acc);
  const int number = TakeCertificateNumber(main, true);
  const int correction = acc.FieldByName("KR_NDFL").AsInteger();
  const std::string date = NdflDocumentDate().ToDmy('.');
  const std::string office = Xml(tx::Trim(req.taxOffice));

  if (year < 2018) {
    if (year < 2015) {
      WriteTaxLine(out, tx::Format("<Документ КНД=\"1151078\" ДатаДок=\"%s\" ОтчетГод=\"%i\" НомСпр=\"%i\" Признак=\"%i\" "
                                   "КодНО=\"%s\">\n",
                                   date, year, number, NdflAttribute, office));
    } else if (year <= 2016) {
      WriteTaxLine(out, tx::Format("<Документ КНД=\"1151078\" ДатаДок=\"%s\" ОтчетГод=\"%i\" НомСпр=\"%i\" НомКорр=\"%2.2i\" "
                                   "Признак=\"%i\" КодНО=\"%s\">\n",
                                   date, year, number, correction, NdflAttribute, office));
      WriteTaxSignerBlock(out, SignerOf(req));
    } else {
      WriteTaxLine(out, tx::Format("<Документ КНД=\"1151078\" ДатаДок=\"%s\" НомСпр=\"%i\" ОтчетГод=\"%i\" Признак=\"%i\" "
                                   "НомКорр=\"%2.2i\" КодНО=\"%s\">\n",
                                   date, number, year, NdflAttribute, correction, office));
    }
    WriteTaxAgent(main, out, req, year);
  } else {
    WriteTaxLine(out, tx::Format("<НДФЛ-2 НомСпр=\"%i\" НомКорр=\"%2.2i\">\n", number, correction));
  }

  int status = resident ? 1 : 2;
  if (year >= 2015) status = TaxpayerStatus(acc.FieldByName("TP_NDFL").AsInteger());
  WriteIncomeRecipient(out, acc, status, EmptyElement::Paired, year < 2017);

  double groupZeroAdvance = 0;
  bool anyBlock = false;
  for (int group = 0; group < kRateGroups; ++group) {
    const bool mainGroup = group == core::kGroupMain;
    if (!mainGroup) {
      form.StdDeductionTotal = 0;
      form.PropertyDeductionTotal = 0;
    }
    // From 2015 the dividends are reported inside the main group (or not in this file).
    if (year >= 2015 && group == core::kGroupDividends) continue;
    CollectDividendTotals(&form, group);
    ComputeIncomeTotalsForRate(&form, group);
    if (CountIncomeRowsToWrite(form, mainGroup) == 0) continue;
    const double rate = GroupRate(group, year, resident);
    WriteTaxLine(out, tx::Format("<СведДох Ставка=\"%0.0f\">\n", rate));
    anyBlock = true;
    const GroupFigures f = ComputeGroupFigures(main, form, group, rate, groupZeroAdvance);
    if (year >= 2018) {
      WriteTotals(form, out, group, year, f);
      AppendCertificateBlockRows(main, form, req, group, rate, f, number, mainGroup);
      WriteDeductionsAndNotices(form, out, group, f.advance, EmptyElement::Paired);
      WriteIncomeBlock(form, out, mainGroup, EmptyElement::Paired);
    } else {
      WriteIncomeBlock(form, out, mainGroup, EmptyElement::Paired);
      if (mainGroup) WriteDeductionsBefore2018(main, form, out, year);
      WriteTotals(form, out, group, year, f);
      AppendCertificateBlockRows(main, form, req, group, rate, f, number, mainGroup);
    }
    WriteTaxLine(out, "</СведДох>\n");
  }
  WriteTaxLine(out, year < 2018 ? "</Документ>\n" : "</НДФЛ-2>\n");
  // A certificate without income is in the file as written, the register lists it too, and
  // the writer is told: the person is named and the file written again without it.
  if (!anyBlock) AppendCertificateWithoutIncomeRow(main, req, number);
  return anyBlock;
}

void WriteNdfl2Trailer(std::ostream& out, int year) {
  if (year >= 2018) WriteTaxLine(out, "</Документ>\n");
  WriteTaxLine(out, "</Файл>\n");
}

void WriteNdfl2Files(core::AccountList& main) {
  // A year the file is no longer filed for is refused before anything is asked (the years
  // before 2010 write the older file below).
  if (std::string no = core::FormatNotWrittenFor(core::StatutoryFormatId::Ndfl2, core::State().ReportYear);
      core::State().ReportYear >= 2010 && !no.empty()) {
    vcl::MessageBox(no, "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
    return;
  }
  if (main.SelectedCount == 0) {
    vcl::MessageBox("Не выделен ни один Лицевой счет!", "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
    return;
  }
  const core::ProgramState& st = core::State();
  const int year = st.ReportYear;
  if (year < 2010) {
    WriteDohod2NdflFile(main);
    return;
  }
  if (!PerOtch || !PeriodOtchNdfl) return;
  PerOtch->ReportDialogMode = 4;
  if (year >= 2014 && Card("OTHET").empty()) {
    vcl::MessageBox("Не заполенено поле \n Справочники->Карточка предприятия->Подписи-> ФИО ответственного лица!",
                    "Подтверждение", vcl::MB_OK);
    return;
  }
  if (PeriodOtchNdfl->ShowModal() != vcl::mrOk) return;
  DocumentCounter = static_cast<int>(PerOtch->CSpinEdit1->Value()) - 1;

  // A refused run leaves no empty ndflYYYY folder.
  os::OutputFolderScope folders;
  SkippedPersonsScope skip;
  // A certificate whose tax does not add up is named too: from 2015 the dividends are in the
  // main group's block unless they go apart.
  const std::bitset<kRateGroups> groups = CertificateGroups(year < 2015 || !main.SeparateDividends);
  if (!CheckTaxData(main, "2-НДФЛ", Ndfl2CardProblems(year), true, IncomeCheck::AllGroups, nullptr, false,
                    RequiredNames::SurnameAndName, [&](dbf::Table& acc) {
                      std::vector<core::DataProblem> p = CertificateTaxProblems(acc, groups);
                      // The formats before 2015 require the birth date too, and no schema of
                      // theirs checks the file as it is written.
                      if (year < 2015 && acc.FieldByName("DAT_BORN").AsDate().IsEmpty())
                        p.push_back(core::PersonProblem(tx::Trim(acc.FieldByName("TN").AsString()),
                                                        tx::Trim(acc.FieldByName("FAM").AsString()),
                                                        acc.FieldByName("IDENT").AsFloat(), "Дата рождения",
                                                        "не заполнено"));
                      return p;
                    }))
    return;
  SayCodesWithoutPersons(main, "2-НДФЛ");

  dbf::Table& acc = *main.AdsSpsLs;
  dbf::Table& print = *main.IndsTable;
  NdflWalk walk(main, "tag_okat", true);
  if (!walk.SeekFirstSelectedOrSay()) return;
  PrintTableRelease printRelease{print};

  const std::string registerTemplate = core::StatutoryFormatOf(core::StatutoryFormatId::Ndfl2, year).printTemplate;
  const std::string subfolder =
      year > 2014 && PeriodOtchNdfl->CheckBox2->Checked() ? tx::Format("ndfl%4.4i", year) : std::string();
  std::vector<std::filesystem::path> made;
  // A file of the versions 5.04 and 5.05 holds 3000 certificates at most: a code with more
  // gets as many files as it needs.
  const std::size_t perFile =
      core::MaxBlocksPerFile(&core::StatutoryFormatOf(core::StatutoryFormatId::Ndfl2, year), "Документ").value_or(0);
  core::SelectedWalkCount count(main);
  WriteFilePerOkato(acc, print, [&](const std::string& code, bool& more) {
    if (!ResolveTaxOutputFolder(main, reportout::CardField("EXPORT"), subfolder)) return false;
    const NdflRequisites req = ResolveNdflRequisites(main);
    // A subdivision's own signer fails its file alone: the other codes get theirs.
    if (year >= 2015 && core::AskAboutDataProblems(
                            SignerProblems(SignerOf(req), SignerField(req), req.signerSubdivision), "2-НДФЛ") ==
                            core::ProblemAnswer::Stop) {
      more = ForSelectedOfOkato(acc, code, [] {}, 0, &count);
      return true;
    }
    const TaxFile file = MakeTaxFileId(main, "NDFL2", req.taxOffice, NdflDocumentDate());
    if (!file) return false;
    OutputFileHold fileHold(main.OutputFile, file.path);
    // The file of the group may be written again without the persons the schema refuses:
    // each writing starts from the group's first account and its first number.
    const dbf::Bookmark groupStart = acc.GetBookmark();
    const int firstNumber = DocumentCounter;
    const std::int64_t countedBefore = count.Done();
    if (!WriteTaxFileOfPersons(main.OutputFile, core::StatutoryFormatId::Ndfl2, [&](core::PersonMarks& marks) {
          acc.GotoBookmark(groupStart);
          DocumentCounter = firstNumber;
          count.SetDone(countedBefore);
          ResetSavedList();
          OpenPrintTable(print, "forma_3.DBF");
          WriteNdfl2Header(main, main.OutputFile, req);
          more = ForSelectedOfOkato(
              acc, code,
              [&] {
                BeginPersonMark(marks, main.OutputFile, acc);
                if (!WriteNdfl2Certificate(main, main.OutputFile, req)) marks.Note(CertificateWithoutIncomeProblem(acc));
                marks.End(main.OutputFile);
              },
              perFile, &count);
          WriteNdfl2Trailer(main.OutputFile, year);
        })) {
      DocumentCounter = firstNumber;  // its numbers were taken back with it
      return true;                    // said by its name; the walk goes on with the next code
    }
    // Archived and printed, then put under its name; a fault on the way (a full disk) leaves
    // no file of the group, said once, and ends the run.
    if (!fileHold.Finish([&] {
          if (ArchiveNdflFile(main, fileHold, req, registerTemplate)) main.frReport1.ShowPreview();
        }))
      return false;
    made.push_back(file.path);
    if (!more) walk.Release();
    return true;
  });
  core::TellFilesMade(made);
}

}  // namespace tax
