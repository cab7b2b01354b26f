#include "tax/Ndfl6Fragments.h"

#include <algorithm>
#include <bitset>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "core/file_names.h"
#include "core/account_list.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "core/statutory_formats.h"
#include "core/tables.h"
#include "core/utils.h"
#include "platform/dbf/sharing.h"
#include "platform/os/files.h"
#include "platform/os/guid.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "reportout/FormIns.h"
#include "reportout/PerOtch.h"
#include "reportout/PeriodOtchNdfl.h"
#include "reportout/PrintForms.h"
#include "tax/FormNal.h"
#include "tax/NdflCommon.h"
#include "tax/TaxDataChecks.h"
#include "tax/TaxFiles.h"

namespace tax {

namespace {

namespace fs = std::filesystem;

void ZeroDividends(TFormNal& form) {
  form.DividendIncomeTotal = form.DividendTaxableTotal = form.DividendAllowanceTotal = 0;
  form.DividendRecordCount = form.DividendWithheld = form.DividendTransferred = 0;
  form.DividendOverWithheld = form.DividendNotWithheld = form.DividendComputedTax = 0;
}


// The codes of the selected accounts, from the current one on in the walk's order, by the
// fragment they go into: each run of accounts of one code is noted by its first account.
struct Ndfl6Fragment {
  std::string name;  // the fragment's file name; "" when its requisites name no file
  NdflRequisites req;
  std::vector<std::pair<std::string, dbf::Bookmark>> codes;
};

std::vector<Ndfl6Fragment> GroupCodesByFragment(core::AccountList& main, int year, int correction) {
  dbf::Table& acc = *main.AdsSpsLs;
  std::vector<Ndfl6Fragment> out;
  const dbf::Bookmark start = acc.GetBookmark();
  std::string code;
  bool first = true;
  for (; !acc.Eof(); acc.Next()) {
    if (!acc.FieldByName("PRIZ").AsBoolean() || IsSkippedPerson(acc)) continue;
    if (!first && OkatoOf(acc) == code) continue;
    first = false;
    code = OkatoOf(acc);
    const NdflRequisites req = ResolveNdflRequisites(main);
    const std::string name = Ndfl6FragmentName(year, req, correction);
    auto it = std::find_if(out.begin(), out.end(), [&](const Ndfl6Fragment& f) { return !name.empty() && f.name == name; });
    if (it == out.end()) it = out.insert(out.end(), Ndfl6Fragment{name, req, {}});
    it->codes.emplace_back(code, acc.GetBookmark());
  }
  acc.GotoBookmark(start);
  return out;
}

// What the office refuses in the codes a fragment is written under (the payroll program heads
// its calculation with them): an ОКТМО of 8 or 11 digits, a КПП of the layout's form, a tax
// office of 4 digits. The subdivision list takes any text.
std::vector<core::DataProblem> FragmentRequisitesProblems(const NdflRequisites& req) {
  auto digits = [](const std::string& s, std::initializer_list<std::size_t> lengths) {
    return std::find(lengths.begin(), lengths.end(), s.size()) != lengths.end() &&
           s.find_first_not_of("0123456789") == std::string::npos;
  };
  auto kpp = [&digits](const std::string& s) {
    if (s.size() != 9 || !digits(s.substr(0, 4), {4}) || !digits(s.substr(6), {3}) || s.substr(0, 2) == "00") return false;
    return std::all_of(s.begin() + 4, s.begin() + 6, [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); });
  };
  const std::string okato = tx::Trim(req.okato), kppValue = tx::Trim(req.kpp), office = tx::Trim(req.taxOffice);
  const std::string where = "с ОКТМО \"" + okato + "\", КПП \"" + kppValue + "\", кодом налогового органа \"" + office + "\"";
  std::vector<core::DataProblem> out;
  if (!digits(okato, {8, 11}))
    out.push_back(core::SubdivisionProblem(where, "ОКТМО", okato.empty() ? "не заполнено" : "должен состоять из 8 или 11 цифр"));
  if (!kpp(kppValue))
    out.push_back(core::SubdivisionProblem(where, "КПП", kppValue.empty() ? "не заполнено" : "должен состоять из 9 знаков: 4 цифры, 2 цифры или заглавные буквы, 3 цифры"));
  if (!digits(office, {4}))
    out.push_back(core::SubdivisionProblem(where, "Код налогового органа", office.empty() ? "не заполнено" : "должен состоять из 4 цифр"));
  return out;
}

}  // namespace

std::string Ndfl6Kbk(int group, int year, const std::string& kbk) {
  const core::RateGroup* g = core::RateGroupOf(group, year);
  return g && g->fileKbk ? g->fileKbk : kbk;
}

std::string Ndfl6FragmentName(int year, const NdflRequisites& req, int correction) {
  std::string name = tx::Format("%4i-%s-%s-%s", year, tx::Trim(req.taxOffice), tx::Trim(req.kpp), tx::Trim(req.okato));
  if (correction > 0) name += tx::Format("-%i", correction);
  name += ".tmp";
  return os::IsPlainName(name) ? name : std::string();
}

bool WriteNdfl6Certificate(core::AccountList& main, std::ostream& out) {
  if (!FormNal) return true;
  const NdflRequisites req = ResolveNdflRequisites(main);
  TFormNal& form = *FormNal;
  dbf::Table& acc = *main.AdsSpsLs;
  const int year = core::State().ReportYear;
  const bool resident = acc.FieldByName("REZ").AsBoolean();
  ComputeDeductionTotals(&form);
  AddToSavedList(acc);
  const int number = TakeCertificateNumber(main, true);
  WriteTaxLine(out, tx::Format("<СправДох НомСпр=\"%i\" НомКорр=\"%2.2i\">\n", number,
                               acc.FieldByName("KR_NDFL").AsInteger()));
  WriteIncomeRecipient(out, acc, TaxpayerStatus(acc.FieldByName("TP_NDFL").AsInteger()), EmptyElement::SelfClosing,
                       false);

  // Most persons have rows of one or two groups: the others are passed over without a
  // filter of their own.
  const std::bitset<kRateGroups> groups = IncomeGroupsOfAccount(&form);
  double groupZeroAdvance = 0;
  bool anyBlock = false;
  for (int group = 0; group < kRateGroups; ++group) {
    form.DividendIncomeTotal = 0;
    if (group != core::kGroupMain) {
      form.StdDeductionTotal = 0;
      form.PropertyDeductionTotal = 0;
    }
    // Before 2023 the dividends are reported within the main group.
    if (year < 2023) {
      if (group == core::kGroupDividends) continue;
      CollectDividendTotals(&form, group);
    } else {
      ZeroDividends(form);
    }
    if (!groups[static_cast<std::size_t>(group)] && !(year < 2023 && group == core::kGroupMain)) {
      // What the totals of a group without rows come to; it writes no block.
      form.GroupIncomeTotal = form.GroupTaxableTotal = form.GroupAllowanceTotal = 0;
      form.GroupComputedTax = form.GroupRecordCount = 0;
      continue;
    }
    ComputeIncomeTotalsForRate(&form, group);
    // The group's entries stay as they are read here: the block reads no income table.
    const std::vector<IncomeEntry> entries = CertificateIncomeEntries(form, year < 2023 && group == core::kGroupMain);
    if (CountIncomeRowsToWrite(entries) == 0) continue;
    const double rate = GroupRate(group, year, resident);
    const std::string kbk = Ndfl6Kbk(group, year, main.Kbk);
    WriteTaxLine(out, tx::Format("<СведДох Ставка=\"%0.0f\" КБК =\"%s\">\n", rate, Xml(kbk)));
    GroupFigures f = ComputeGroupFigures(main, form, group, rate, groupZeroAdvance);
    const core::RateGroup& g = *core::RateGroupOf(group, year);
    const double offset = g.offsetField ? acc.FieldByName(g.offsetField).AsFloat() : 0;
    f.offset = offset;
    AppendCertificateBlockRows(main, form, req, group, rate, f, number, entries, kbk);
    anyBlock = true;
    if (year <= 2023) {
      WriteTaxLine(out, tx::Format("<СумИтНалПер СумДохОбщ=\"%0.2f\" НалБаза=\"%0.2f\" НалИсчисл=\"%0.0f\" АвансПлатФикс=\"%0.0f\" "
                                   "СумНалПрибЗач=\"%0.0f\" НалУдерж=\"%0.0f\" НалПеречисл=\"%0.0f\" НалУдержЛиш=\"%0.0f\">"
                                   "</СумИтНалПер>\n",
                                   f.incomeTotal, f.taxableTotal, f.computed, f.advance, offset, f.withheld,
                                   f.transferred, f.overWithheld));
    } else {
      WriteTaxLine(out, tx::Format("<СумИтНалПер СумДохОбщ=\"%0.2f\" НалБаза=\"%0.2f\" НалИсчисл=\"%0.0f\" АвансПлатФикс=\"%0.0f\" "
                                   "СумНалПрибЗач=\"%0.0f\" СумНалИнГос=\"0\" НалУдерж=\"%0.0f\" НалУдержЛиш=\"%0.0f\">"
                                   "</СумИтНалПер>\n",
                                   f.incomeTotal, f.taxableTotal, f.computed, f.advance, offset, f.withheld,
                                   f.overWithheld));
    }
    WriteDeductionsAndNotices(form, out, group, f.advance, EmptyElement::SelfClosing);
    double notWithheldIncome = 0, notWithheldTax = 0;
    if (g.InAccountFields()) {
      notWithheldIncome = acc.FieldByName(tx::Format("OLDDNAL%i", g.fieldNumber)).AsFloat();
      notWithheldTax = RoundHalfUp(acc.FieldByName(tx::Format("PEREDNAL%i", g.fieldNumber)).AsFloat());
      // Dividends within the block bring their income and tax not withheld along, as its
      // totals take their tax.
      if (year < 2023 && group == core::kGroupMain && !main.SeparateDividends) {
        const int d = core::RateGroupOf(core::kGroupDividends, year)->fieldNumber;
        notWithheldIncome += acc.FieldByName(tx::Format("OLDDNAL%i", d)).AsFloat();
        notWithheldTax += RoundHalfUp(acc.FieldByName(tx::Format("PEREDNAL%i", d)).AsFloat());
      }
    } else {
      const RateSideValues& side = *form.SideValues(group);
      notWithheldIncome = side.Debt;
      notWithheldTax = RoundHalfUp(side.NotWithheld);
    }
    WriteTaxLine(out, tx::Format("<СумДохНеУд СумДохНеУдерж=\"%0.2f\" СумНеУдНал=\"%i\"/>\n", notWithheldIncome,
                                 static_cast<int>(notWithheldTax)));
    WriteIncomeBlock(entries, out, EmptyElement::SelfClosing);
    WriteTaxLine(out, "</СведДох>\n");
  }
  WriteTaxLine(out, "</СправДох>\n");
  // A certificate without income is in the fragment as written, on paper too, and the writer
  // is told: the person is named and the fragment written again without it.
  if (!anyBlock) AppendCertificateWithoutIncomeRow(main, req, number);
  return anyBlock;
}

void WriteNdfl6Fragments(core::AccountList& main) {
  if (!AskNdflRun(main)) return;
  const core::ProgramState& st = core::State();
  const int year = st.ReportYear;
  const int correction = static_cast<int>(PeriodOtchNdfl->CSpinEdit2->Value());
  const bool print = !PeriodOtchNdfl->CheckBox3->Checked();
  DocumentCounter = static_cast<int>(PerOtch->CSpinEdit1->Value()) - 1;
  // The archive copy of a fragment is named by the file's ИдФайл, which holds them.
  if (!core::CardValuesFitFileName({{"ИНН", Card("INN")}, {"КПП", Card("KPP")}})) return;

  SkippedPersonsScope skip;
  const core::StatutoryFormat& format = core::StatutoryFormatOf(core::StatutoryFormatId::Ndfl6Appendix, year);
  // A certificate whose tax does not add up is named too: before 2023 the dividends are in
  // the main group's block unless they go apart.
  const std::bitset<kRateGroups> groups = CertificateGroups(year >= 2023 || !main.SeparateDividends);
  if (!CheckTaxData(main, "6-НДФЛ (приложение 1)", {}, true, IncomeCheck::AllGroups, &format, false,
                    RequiredNames::SurnameAndName,
                    [&](dbf::Table& acc) { return CertificateTaxProblems(acc, groups); }))
    return;
  SayCodesWithoutPersons(main, "6-НДФЛ (приложение 1)");

  dbf::Table& acc = *main.AdsSpsLs;
  dbf::Table& table = *main.IndsTable;
  NdflWalk walk(main, "tag_okat", true);
  if (!walk.SeekFirstSelectedOrSay()) return;
  PrintTableRelease printRelease{table};
  // The rows of forma_3.DBF are printed and let go within the command.
  MemoryPrintTable printRows(table, "forma_3.DBF");

  const fs::path folder = os::ResolveName(st.ProgramDir, "exp_ndfl");
  os::CreateOutputFolder(folder);
  // Two codes of one run may resolve to the same requisites and so to the same fragment
  // (an empty code and the card's own code): such codes are written together, so that
  // the fragment, its register, its list of accounts and its print forms all hold every
  // certificate of it.
  const std::vector<Ndfl6Fragment> fragments = GroupCodesByFragment(main, year, correction);
  std::vector<fs::path> written;
  core::SelectedWalkCount count(main);
  for (std::size_t n = 0; n < fragments.size(); ++n) {
    const Ndfl6Fragment& fragment = fragments[n];
    const bool last = n + 1 == fragments.size();
    const NdflRequisites& req = fragment.req;
    if (fragment.name.empty()) {
      vcl::MessageBox("Коды подразделения непригодны для имени файла: " + req.taxOffice + "-" + req.kpp + "-" +
                          req.okato + "!",
                      "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
      continue;
    }
    // Codes the office refuses fail their fragment alone: the other codes get theirs.
    if (const std::vector<core::DataProblem> problems = FragmentRequisitesProblems(req); !problems.empty()) {
      core::AskAboutDataProblems(problems, "6-НДФЛ (приложение 1)");
      continue;
    }
    main.FileGuid = tx::Format("NO_NDFL2_%s_%s_%s%s_%s_%s", req.taxOffice, req.taxOffice, Card("INN"), Card("KPP"),
                               NdflDocumentDate().ToDbf(), os::NewGuid());
    const fs::path path = os::ResolveName(folder, fragment.name);
    if (!OpenTaxOutputFile(main.OutputFile, path)) break;
    // A fragment that fails half way is not left for the payroll program to pick up.
    OutputFileHold fileHold(main.OutputFile, path);
    main.OutputFilePath = path.string();
    NdflAttribute = PeriodOtchNdfl->NDFLGroup->ItemIndex() == 1 ? 2 : 1;
    // The fragment may be written again without the persons the schema refuses: each
    // writing starts from the first account of its first code and its first number.
    const int firstNumber = DocumentCounter;
    const std::int64_t countedBefore = count.Done();
    if (!WriteTaxFileOfPersons(main.OutputFile, core::StatutoryFormatId::Ndfl6Appendix,
                               [&](core::PersonMarks& marks) {
                                 DocumentCounter = firstNumber;
                                 count.SetDone(countedBefore);
                                 ResetSavedList();
                                 printRows.Open();
                                 dbf::AppendBatch batch(table);
                                 std::optional<dbf::AppendBatch> listRows;
                                 if (FormIns && FormIns->InsTable->Active()) listRows.emplace(*FormIns->InsTable);
                                 for (const auto& [code, first] : fragment.codes) {
                                   acc.GotoBookmark(first);
                                   ForSelectedOfOkato(
                                       acc, code,
                                       [&] {
                                         BeginPersonMark(marks, main.OutputFile, acc);
                                         if (!WriteNdfl6Certificate(main, main.OutputFile))
                                           marks.Note(CertificateWithoutIncomeProblem(acc));
                                         marks.End(main.OutputFile);
                                       },
                                       0, &count);
                                 }
                                 if (table.State() != dbf::TableState::Browse) table.Post();
                                 batch.Finish();
                                 if (listRows) listRows->Finish();
                               })) {
      DocumentCounter = firstNumber;  // its numbers were taken back with it
      continue;                       // said by its name; the next fragment still gets written
    }
    // Archived and printed, then put under its name; a fault on the way (a full disk) leaves
    // the fragment as it was, said once, and ends the run.
    if (!fileHold.Finish([&] {
          const bool registered = ArchiveNdflFile(main, fileHold, req, format.secondTemplate);
          if (registered) {
            SaveNdfl6PrintForm(1, req.okato, req.kpp, req.taxOffice);
            if (print) main.frReport1.ShowPreview();
          }
          if (table.Active()) table.First();
          if (main.frReport1.LoadAndPrepare(os::Join(st.ReportDir, format.printTemplate))) {
            SaveNdfl6PrintForm(2, req.okato, req.kpp, req.taxOffice);
            if (print) main.frReport1.ShowPreview();
          }
        }))
      break;
    written.push_back(path);
    if (last) walk.Release();
  }
  ResetSavedList();
  std::sort(written.begin(), written.end());
  core::TellFilesMade(written);
}

}  // namespace tax
