/*
 * Turns the selected accounts into one pack of applications, from the question about the pack
 * number to the print and the next free number. RunApplicationPack sets the kind and the address
 * mode that the later steps read; the account walk then gets OpenApplicationPack as its prologue
 * and WriteChangeApplication as its step. DocumentCounter ties the steps together: zeroed at
 * opening, raised for a person who is not skipped, used to number the document and its CHECK.DBF
 * row, and read at the end to correct the inventory count or drop the pack. The order within a
 * person matters, because the application quotes the old data that storing then overwrites.
 */
#include "packets/CertificateExchange.h"

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/utils.h"
#include "packets/Chang_date.h"
#include "packets/PackDescription.h"
#include "packets/PacketFile.h"
#include "packets/PacketLines.h"
#include "packets/PacketState.h"
#include "packets/PersonBlocks.h"
#include "packets/TotalsPass.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/Otdel.h"
#include "reportout/CommandSupport.h"
#include "reportout/PerOtch.h"
#include "reportout/PerOtchDataPchk.h"
#include "reportout/Printing.h"

namespace packets {

std::string IntToText(int value) { return std::to_string(value); }

// A number too big for int gives 0, just like a text without one: "190000 СПБ" gives 190000, "СПБ"
// gives 0.
int LeadingInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    // Tested after each digit, so v is at most one digit past the int limit when the loop leaves
    // and cannot overflow long long.
    if (v > 2147483647LL) return 0;  // not an index anyway
  }
  return static_cast<int>(negative ? -v : v);
}

// Each part brings its own leading comma, so blank parts keep their place: region А and flat 5
// alone give ",А,,,,,,,5". Eight blank parts still make a text of 8 characters, which the length
// limits in StoreApplication have to allow for.
std::string BuildAddressText(const std::string (&parts)[8]) {
  std::string s;
  for (const std::string& p : parts) s += "," + tx::Trim(p);
  return s;
}

namespace {

std::string Text(dbf::Table& t, const char* f) { return tx::Trim(t.FieldByName(f).AsString()); }
std::string Given(const vcl::Edit* e) { return tx::Trim(e->Text()); }

void X(std::ostream& out, std::string_view line) { WriteXmlLine(out, line); }
// The value goes through Xml, the name does not, so the name must be a ready tag.
void Element(std::ostream& out, std::string_view name, std::string_view value) {
  X(out, "<" + std::string(name) + ">" + Xml(value) + "</" + std::string(name) + ">");
}

// The order of `parts` is fixed: region, district, town, settlement, street, house, block, flat.
// WriteChangedAddress and BuildAddressText go by position, so two swapped edits would put text
// under the wrong element without any error. The edits are borrowed from the dialog.
struct AddressEdits {
  vcl::Edit* parts[8];
  vcl::Edit* index;
};

// Region and index decide whether there is an address at all: with a blank region and an index of
// 0 or less the element is left out, whatever the other parts hold.
void WriteChangedAddress(std::ostream& out, const char* element, const AddressEdits& e) {
  const int index = LeadingInt(e.index->Text());
  if (Given(e.parts[0]).empty() && index <= 0) return;
  X(out, std::string("<") + element + ">");
  RussianAddress a;
  a.index = index;
  std::string* fields[8] = {&a.region, &a.district, &a.town, &a.settlement, &a.street, &a.house, &a.block, &a.flat};
  for (int i = 0; i < 8; ++i) *fields[i] = e.parts[i]->Text();
  WriteRussianAddress(out, a);
  X(out, std::string("</") + element + ">");
}

std::string AddressText(const AddressEdits& e) {
  std::string parts[8];
  for (int i = 0; i < 8; ++i) parts[i] = e.parts[i]->Text();
  return BuildAddressText(parts);
}

// Takes the data of the present certificate from the account and the changes from the dialog, so
// it must run while the account still has its old values.
void WriteApplication(core::AccountList& main, TChang_date& d, int kind) {
  dbf::Table& a = *main.AdsSpsLs;
  std::ostream& out = main.OutputFile;
  X(out, "<" + main.DocumentName + ">");
  // DocumentCounter is already raised for this person, so the first application gets number 2; the
  // inventory stands before it in the pack.
  X(out, tx::Format("<НомерВпачке>%i</НомерВпачке>", DocumentCounter + 1));
  Element(out, "СтраховойНомер", main.GetCurrentSnils());
  const std::string master = tx::Trim(d.Master->Text());
  // A blank choice writes no mark; any text other than "ПРЕДСТАВЛ" counts as data still to be
  // submitted.
  if (kind == kDuplicate && !master.empty())
    Element(out, "ОтметкаОпредставленииСведений", master == "ПРЕДСТАВЛ" ? "ПРЕДСТАВЛЕНЫ РАНЕЕ" : "БУДУТ ПРЕДСТАВЛЕНЫ");
  X(out, "<ФИОизСтрахового>");
  WriteFioBlock(out, a, 0);
  X(out, "</ФИОизСтрахового>");
  if (kind == kDuplicate) {
    X(out, a.FieldByName("SEX").AsBoolean() ? "<ПолИзСтрахового>М</ПолИзСтрахового>" : "<ПолИзСтрахового>Ж</ПолИзСтрахового>");
    Element(out, "ДатаРожденияИзСтрахового", a.FieldByName("DAT_BORN").AsDate().ToDmy('.'));
    X(out, "<МестоРожденияИзСтрахового>");
    Element(out, "ТипМестаРождения", BirthPlaceKind(a.FieldByName("TYPE_BORN").AsString()));
    Element(out, "ГородРождения", tx::Upper(Text(a, "PNK_BRN")));
    Element(out, "РайонРождения", tx::Upper(Text(a, "RYN_BRN")));
    Element(out, "РегионРождения", tx::Upper(Text(a, "OBL_BRN")));
    Element(out, "СтранаРождения", tx::Upper(Text(a, "CONT_BRN")));
    X(out, "</МестоРожденияИзСтрахового>");
  }
  X(out, "<ИзменившиесяДанные>");
  const std::string fam = Given(d.FAMEdit), ima = Given(d.NameEdit), otch = Given(d.OtchEdit);
  // Only the changed parts of the name are written: a new surname alone gives a ФИО group with
  // Фамилия and nothing else.
  if (!fam.empty() || !ima.empty() || !otch.empty()) {
    X(out, "<ФИО>");
    if (!fam.empty()) Element(out, "Фамилия", tx::Upper(fam));
    if (!ima.empty()) Element(out, "Имя", tx::Upper(ima));
    if (!otch.empty()) Element(out, "Отчество", tx::Upper(otch));
    X(out, "</ФИО>");
  }
  if (!d.Sex().empty()) Element(out, "Пол", d.Sex());
  if (d.DateBorn->Date().Serial() != 0) Element(out, "ДатаРождения", d.DateBorn->Date().ToDmy('.'));
  const std::string kindText = tx::Trim(d.TypeBorn->Text());
  // One filled field brings out the whole group, and unlike in the name group the blank fields are
  // then written too.
  if (!kindText.empty() || !Given(d.TownBorn).empty() || !Given(d.RaionBorn).empty() || !Given(d.OblBorn).empty() ||
      !Given(d.ContBorn).empty()) {
    X(out, "<МестоРождения>");
    Element(out, "ТипМестаРождения", BirthPlaceKind(kindText));
    Element(out, "ГородРождения", tx::Upper(Given(d.TownBorn)));
    Element(out, "РайонРождения", tx::Upper(Given(d.RaionBorn)));
    Element(out, "РегионРождения", tx::Upper(Given(d.OblBorn)));
    Element(out, "СтранаРождения", tx::Upper(Given(d.ContBorn)));
    X(out, "</МестоРождения>");
  }
  WriteChangedAddress(out, "АдресРегистрации",
                      {{d.OblEd, d.RaiEd, d.TownEd, d.NasEd, d.StrEd, d.HousEd, d.KrpEd, d.FltEd}, d.IndEd});
  WriteChangedAddress(out, "АдресФактический",
                      {{d.OblEd1, d.RaiEd1, d.TownEd1, d.NasEd1, d.StrEd1, d.HousEd1, d.KrpEd1, d.FltEd1}, d.Ind2});
  X(out, "</ИзменившиесяДанные>");
  if (d.CheckBox1->Checked()) X(out, "<ПризнакОтменыОтчества>ОТМЕНЕНО</ПризнакОтменыОтчества>");
  if (d.CheckBox2->Checked()) X(out, "<ПризнакОтменыМестаРождения>ОТМЕНЕНО</ПризнакОтменыМестаРождения>");
  // The identity document is read from the account, not from the dialog's edits: the "Паспорт"
  // page is bound to the account's fields, so what was typed there is already in them.
  WriteIdDocument(out, a, Otdel ? Otdel->AdsDocs : nullptr);
  WriteFillDate(out, PerOtch ? PerOtch->DateEdit1->Date() : tx::Date::Today());
  X(out, "</" + main.DocumentName + ">");
}

// The CHECK.DBF row of the application and, outside the address update, the confirmed data
// stored in the account.
void StoreApplication(core::AccountList& main, TChang_date& d, int kind) {
  dbf::Table& a = *main.AdsSpsLs;
  dbf::Table& row = *main.IndsTable;
  row.Append();
  row.FieldByName("POZ").SetAsInteger(DocumentCounter);
  // The old name goes into FAM1, IMA1 and OTCH1 here, before the account's fields are overwritten
  // below; copied later, these columns would show the new name. The same holds for the old sex,
  // birth date and birthplace of a duplicate.
  for (const char* f : {"FAM", "IMA", "OTCH"})
    row.FieldByName(std::string(f) + "1").SetAsString(a.FieldByName(f).AsString());
  if (kind == kDuplicate) {
    row.FieldByName("SEX1").SetAsString(a.FieldByName("SEX").AsBoolean() ? "М" : "Ж");
    row.FieldByName("DATA_R1").SetAsDate(a.FieldByName("DAT_BORN").AsDate());
    const std::pair<const char*, const char*> born[] = {{"TYPE_BORN1", "TYPE_BORN"}, {"PNK_BORN1", "PNK_BRN"},
                                                        {"RYN_BORN1", "RYN_BRN"},     {"OBL_BORN1", "OBL_BRN"},
                                                        {"CONT_BORN1", "CONT_BRN"}};
    for (auto [to, from] : born) row.FieldByName(to).SetAsString(a.FieldByName(from).AsString());
  }
  row.FieldByName("FAM").SetAsString(d.FAMEdit->Text());
  row.FieldByName("IMA").SetAsString(d.NameEdit->Text());
  row.FieldByName("OTCH").SetAsString(d.OtchEdit->Text());

  // The bound "Паспорт" page may have put the account into editing already; its pending changes
  // are then kept and saved together with those made here.
  if (a.State() == dbf::TableState::Browse) a.Edit();
  // A one-character name is written into the application but not stored.
  auto longer = [](const std::string& s, std::size_t n) { return tx::CharCount(s) > n; };
  if (longer(Given(d.FAMEdit), 1)) a.FieldByName("FAM").SetAsString(Given(d.FAMEdit));
  if (longer(Given(d.NameEdit), 1)) a.FieldByName("IMA").SetAsString(Given(d.NameEdit));
  // A checked cancellation stores the patronymic even when the edit is blank, which is what clears
  // it in the account. Without the check a blank edit leaves the old one.
  if (longer(Given(d.OtchEdit), 1) || d.CheckBox1->Checked()) a.FieldByName("OTCH").SetAsString(Given(d.OtchEdit));

  const tx::Date born = d.DateBorn->Date();
  if (!born.IsEmpty() && born.Year() >= 1900) row.FieldByName("DATE_R").SetAsDate(born);
  if (born.Serial() > 0) a.FieldByName("DAT_BORN").SetAsDate(born);
  const std::string sex = d.Sex();
  // Every letter but "М" is stored as false, so this relies on the dialog letting only М and Ж
  // through. A blank sex leaves the account's value alone.
  if (!sex.empty()) a.FieldByName("SEX").SetAsBoolean(sex == "М");
  row.FieldByName("SEX").SetAsString(sex);

  const std::pair<const char*, vcl::Edit*> placeEdits[] = {
      {"TOWNBORN", d.TownBorn}, {"RAIONBORN", d.RaionBorn}, {"OBLBORN", d.OblBorn}, {"CONTBORN", d.ContBorn}};
  row.FieldByName("TYPEBORN").SetAsString(d.TypeBorn->Text());
  for (auto [field, edit] : placeEdits) row.FieldByName(field).SetAsString(edit->Text());
  // The row above takes the birthplace as typed, while the account takes the trimmed value and
  // only from two characters on, so a blank edit does not wipe what is stored.
  const std::pair<const char*, std::string> stored[] = {{"TYPE_BORN", tx::Trim(d.TypeBorn->Text())},
                                                        {"PNK_BRN", Given(d.TownBorn)},
                                                        {"RYN_BRN", Given(d.RaionBorn)},
                                                        {"OBL_BRN", Given(d.OblBorn)},
                                                        {"CONT_BRN", Given(d.ContBorn)}};
  for (const auto& [field, value] : stored)
    if (longer(value, 1)) a.FieldByName(field).SetAsString(value);

  row.FieldByName("GRAGD").SetAsString(CitizenshipName(a.FieldByName("GRAGD").AsInteger()));
  row.FieldByName("STR_NOM").SetAsString(main.GetCurrentSnils());
  CopyIdDocument(row, "KOD_DOC", a, Otdel ? Otdel->AdsDocs : nullptr);

  if (main.AddressUpdateMode == 0) {
    // A blank address is still 8 commas, so the limit of 12 below means at least five characters
    // of real text: region МОСКВА alone gives 8 + 6 = 14 and is stored, a lone house number 7
    // gives 9 and is not. The row takes the text in either case.
    const std::string registered =
        AddressText({{d.OblEd, d.RaiEd, d.TownEd, d.NasEd, d.StrEd, d.HousEd, d.KrpEd, d.FltEd}, d.IndEd});
    const std::string actual =
        AddressText({{d.OblEd1, d.RaiEd1, d.TownEd1, d.NasEd1, d.StrEd1, d.HousEd1, d.KrpEd1, d.FltEd1}, d.Ind2});
    // A text of only commas and a house number or so is no address to keep.
    if (longer(registered, 12)) a.FieldByName("ADR_REG").SetAsString(registered);
    row.FieldByName("ADR_REG").SetAsString(registered);
    row.FieldByName("IND_REG").SetAsInteger(LeadingInt(d.IndEd->Text()));
    row.FieldByName("IND_PRG").SetAsInteger(LeadingInt(d.Ind2->Text()));
    // A blank index edit puts 0 into the row but must not replace the index the account already
    // has.
    if (!Given(d.IndEd).empty()) a.FieldByName("IND_REG").SetAsInteger(LeadingInt(d.IndEd->Text()));
    if (!Given(d.Ind2).empty()) a.FieldByName("IND_PRG").SetAsInteger(LeadingInt(d.Ind2->Text()));
    if (longer(actual, 12)) a.FieldByName("ADR_PRG").SetAsString(actual);
    row.FieldByName("ADR_PRG").SetAsString(actual);
    a.Post();
  } else {
    // No dialog was shown in the address update, so the edit begun above is dropped and the row
    // takes the addresses the account holds.
    if (a.State() != dbf::TableState::Browse) a.Cancel();
    row.FieldByName("ADR_REG").SetAsString(a.FieldByName("ADR_REG").AsString());
    row.FieldByName("IND_REG").SetAsInteger(a.FieldByName("IND_REG").AsInteger());
    row.FieldByName("IND_PRG").SetAsInteger(a.FieldByName("IND_PRG").AsInteger());
    // With its eight commas an address needs three characters of text to pass the limit of 10; a
    // shorter one is left blank in the row.
    const std::string actual = Text(a, "ADR_PRG");
    row.FieldByName("ADR_PRG").SetAsString(tx::CharCount(actual) > 10 ? a.FieldByName("ADR_PRG").AsString() : "");
  }
  row.FieldByName("TELEFON").SetAsString(Text(a, "TELEF"));
  if (kind == kDuplicate) row.FieldByName("INF").SetAsString(tx::Trim(d.Master->Text()));
}

}  // namespace

int OpenApplicationPack(core::AccountList& main) {
  // Reset before anything can fail, so the count of an earlier pack never numbers documents of
  // this one.
  DocumentCounter = 0;
  if (!AskNextPackNumber()) return -1;
  main.PackNumber = static_cast<int>(PerOtchDataPchk->CSpinEdit1->Value());
  if (OpenPacketFile(main, ApplicationPacketKind, 0) == -1) return -1;
  return 1;
}

int WriteChangeApplication(core::AccountList& main) {
  // A new form for each person: the unbound edits start empty, and nothing typed for the previous
  // person carries over.
  auto dialog = vcl::MakeForm<TChang_date>();
  // Publishes the form in Chang_date while it lives. Being declared after `dialog`, it is
  // destroyed before it, so the pointer is null again by the time the form goes, on the early
  // return as well.
  struct Instance {
    explicit Instance(TChang_date* d) { Chang_date = d; }
    ~Instance() { Chang_date = nullptr; }
  } instance(dialog.get());
  const int kind = ApplicationPacketKind;
  dbf::Table& a = *main.AdsSpsLs;
  if (main.AddressUpdateMode == 0) {
    dialog->Master->SetVisible(kind == kDuplicate);
    dialog->Label25->SetVisible(kind == kDuplicate);
    if (dialog->ShowModal() != vcl::mrOk) {
      // A person skipped gets no document; what was typed on the "Паспорт" page went into
      // the account itself and is kept.
      if (a.State() != dbf::TableState::Browse) a.Post();
      return 1;
    }
  }
  // Raised only past the dialog, so a skipped person leaves no gap: with the second of three
  // skipped, the other two get POZ 1 and 2.
  ++DocumentCounter;
  // Writing comes before storing, because the application states the old name and, for a
  // duplicate, the old sex and birth data from the same account fields that StoreApplication
  // replaces.
  WriteApplication(main, *dialog, kind);
  StoreApplication(main, *dialog, kind);
  return 1;
}

void FinishApplicationPack(core::AccountList& main, const std::string& templateName, int descriptionType) {
  const int year = core::State().ReportYear;
  // Every person skipped: no pack, and its number stays free.
  if (DocumentCounter == 0) {
    DropEmptyPack(main);
    return;
  }
  // The closing tags go out first, so that the pack is complete when it is copied with the
  // corrected count. With five persons selected and two skipped, the count becomes 3.
  if (PerOtch && PerOtch->XMLGroup->ItemIndex() == 1) {
    WriteXmlLine(main.OutputFile, "</ПачкаВходящихДокументов>");
    WriteXmlLine(main.OutputFile, "</ФайлПФР>");
    // The inventory was written with the number of selected persons; skipped ones have no
    // document, and the count must say what the pack holds. The corrected copy is the one
    // put under the pack's name.
    const int countLine = year < 2014 ? 34 : 32;
    // The count is found by its line number alone, so a line added or removed above it in the
    // pack's opening has to be matched in countLine for the years concerned.
    RewritePacketLines(WrittenPacket(main), main.OutputFilePath,
                       {{countLine, tx::ToCp1251(tx::Format("<Количество>%i</Количество>", DocumentCounter))}}, "");
    main.OutputFile.discard();
  }
  PreviewReport(templateName, *main.IndsTable, 0, 0);
  reportout::CommitOutputFile(main.OutputFile);
  FillPackDescription(main, descriptionType);
  // The pack number is used: the next pack gets the one after, so no packet file is replaced.
  StoreNextPackNumber(main.PackNumber + 1);
}

void RunApplicationPack(core::AccountList& main, int kind, int addressUpdate, const std::string& templateName,
                        int descriptionType) {
  // Comes before the assignments, so a refused command leaves the kind, period and address mode as
  // they were.
  if (RefusedWithoutSelection(main)) return;
  PeriodCode = 0;
  ApplicationPacketKind = kind;
  main.AddressUpdateMode = addressUpdate;
  const int walked = main.ForEachSelectedAccount([&main] { return OpenApplicationPack(main); },
                                                 [&main] { return WriteChangeApplication(main); }, 0, 0);
  // After a walk that returned -1 there is no print, no description and no new pack number.
  if (walked != -1) FinishApplicationPack(main, templateName, descriptionType);
  // Also a cancelled run leaves the mode: the next exchange must show its dialog again.
  main.AddressUpdateMode = 0;
}

}  // namespace packets
