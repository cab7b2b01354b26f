#include "packets/PacketFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/account_list.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "core/utils.h"
#include "packets/HeaderTexts.h"
#include "packets/PacketState.h"
#include "packets/PersonBlocks.h"
#include "platform/dbf/sharing.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "reportout/FormKorPer.h"
#include "reportout/PerOtch.h"
#include "reportout/PerOtchDataPchk.h"
#include "reportout/PerOtchPens2014.h"
#include "reportout/Printing.h"

namespace packets {

namespace fs = std::filesystem;

bool IsPlaceholderKind(int kind) {
  switch (kind) {
    case 2: case 7: case 8: case 13: case 14: case 16: case 17: case 18: return true;
    default: return false;
  }
}

std::string TxtTypeCode(int kind, int reportYear) {
  switch (kind) {
    case 1: return "АНКТ";
    case 2: return reportYear < 2001 ? "ИН20" : "ИН30";
    case 3: return "ОБМН";
    case 4: return "ДУБЛ";
    case 5: return "СВОД";
    case 6: return "СМРТ";
    case 7: return "ИН41";
    case 8: return "ИН42";
    case 9: return "ВУПЛ";
    case 10: return "КОНВ";
    default: return "";
  }
}

std::string DocumentNameOf(int kind, int reportYear, const std::string& formKind) {
  const bool pens = tx::Trim(formKind) == "ПЕНС";
  switch (kind) {
    case 1: return "АНКЕТА_ЗЛ";
    case 2: return reportYear < 2001 ? "СТАРЫЕ_ИС_СЗВ-1" : "СТАРЫЕ_ИС_СЗВ-3";
    case 3: return "ЗАЯВЛЕНИЕ_ОБ_ОБМЕНЕ";
    case 4: return "ЗАЯВЛЕНИЕ_О_ДУБЛИКАТЕ";
    case 5: return "СВОДНАЯ_ВЕДОМОСТЬ";
    case 6: return "АДВ-8";
    case 7: return "ИС_СЗВ-4-1";
    case 8: return "ИС_СЗВ-4-2";
    case 9: return "ВЕДОМОСТЬ_УПЛАТЫ";
    case 10: return "КОНВЕРТАЦИЯ";
    case 11: return "ЗАЯВЛЕНИЕ_О_ДОБРОВОЛЬНОМ_ВСТУПЛЕНИИ_В_ПРАВООТНОШЕНИЯ_В_ЦЕЛЯХ_УПЛАТЫ_ДСВ";
    case 12: return "РЕЕСТР_ДСВ_РАБОТОДАТЕЛЬ";
    case 13: return pens ? "СПВ-1" : "СЗВ-6-1";
    case 14: return pens ? "СПВ-1" : "СЗВ-6-2";
    case 15: return "АДВ-6-2";
    case 16: return "СЗВ-6-3";
    case 17: return pens ? "СПВ-1" : "СЗВ-6-4";
    case 18: return pens ? "СПВ-2" : "СЗВ-6-4";
    default: return "";
  }
}

std::string PrintTableOf(int kind) {
  switch (kind) {
    case 1: case 6: return "PENS1.DBF";
    case 2: case 7: case 8: case 13: case 14: case 17: case 18: return "PENS2.DBF";
    case 3: case 4: case 5: return "CHECK.DBF";
    case 9: return "VEDOM.DBF";
    case 10: return "rep_old.DBF";
    case 11: return "rep_dobr.DBF";
    case 12: return "DSV3.DBF";
    case 15: return "ADV62.DBF";
    case 16: return "PN63.DBF";
    default: return "";
  }
}

std::string FillChars(char c, int n) { return std::string(n > 0 ? n : 0, c); }

std::string PacketFileName(bool xml, int year, const InsurerCard& card, int packNumber) {
  if (xml)
    return tx::Format("PFR-700-Y-%i-ORG-%s-%s-%s-DCK-%5.5i-DPT-000000-DCK-00000.XML", year, card.Region,
                      card.Raion, card.Nomer, packNumber);
  std::string digits = std::to_string(packNumber);
  std::string name = card.Nomer + FillChars('0', 5 - static_cast<int>(digits.size())) + digits;
  // A Nomer of fewer than four characters leaves no eighth character to follow.
  if (tx::CharCount(name) > 8) name.insert(tx::ByteOffsetOfChar(name, 8), ".");
  return name;
}

std::string MakePacketFileName(core::AccountList& main) {
  const int year = core::State().ReportYear;
  const bool xml = PerOtch && PerOtch->XMLGroup->ItemIndex() == 1;
  const int nameYear = IsCorrectingPack(year) ? CorrectionReportPeriod.Year : year;
  return PacketFileName(xml, nameYear, ReadInsurerCard(), main.PackNumber);
}

bool AskNextPackNumber() {
  if (!PerOtch || !PerOtchDataPchk) return false;
  PerOtch->ReportDialogMode = 1;
  const int next = ReadInsurerCard().NextPackNumber;
  PerOtch->CSpinEdit1->SetValue(next);
  PerOtchDataPchk->CSpinEdit1->SetValue(next);
  return PerOtchDataPchk->ShowModal() == vcl::mrOk;
}

bool RefusedWithoutSelection(const core::AccountList& main) {
  if (main.SelectedCount != 0) return false;
  vcl::MessageBox("Не выделен ни один Лицевой счет!", "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
  return true;
}

void DropEmptyPack(core::AccountList& main) {
  main.OutputFile.discard();
  vcl::MessageBox("Ни одного документа не записано, пачка не сформирована.", "Сообщение", vcl::MB_OK);
}

namespace {

constexpr const char* kWarning = "Предупреждение";

void Warn(const std::string& text) { vcl::MessageBox(text, kWarning, vcl::MB_OK); }

std::string FormKindOfDialog() { return PerOtch ? tx::Trim(PerOtch->ComboBox1->Text()) : ""; }
bool CancellingInDialog() { return PerOtch && tx::Trim(PerOtch->ComboBox2->Text()) == "ОТМН"; }

// The inventory element opened at line 13.
std::string InventoryElement(int kind) {
  switch (kind) {
    case 12: return "ВХОДЯЩАЯ_ОПИСЬ_РЕЕСТРА";
    case 13: case 14: case 15: return "ВХОДЯЩАЯ_ОПИСЬ_ПО_СТРАХОВЫМ_ВЗНОСАМ";
    case 16: return "ВХОДЯЩАЯ_ОПИСЬ_ПО_СУММАМ_ВЫПЛАТ";
    case 17: return "ВХОДЯЩАЯ_ОПИСЬ_ПО_СУММАМ_ВЫПЛАТ_И_ПО_СТРАХОВЫМ_ВЗНОСАМ";
    case 18: return FormKindOfDialog() == "ПЕНС" ? "ВХОДЯЩАЯ_ОПИСЬ" : "СВЕДЕНИЯ_ПО_ПАЧКЕ_ДОКУМЕНТОВ_РАЗДЕЛА_6";
    default: return "ВХОДЯЩАЯ_ОПИСЬ";
  }
}

std::string DocumentTypeLine(int kind, const std::string& documentName) {
  std::string type = documentName;
  switch (kind) {
    case 13: case 14: type = "СВЕДЕНИЯ_О_СТРАХОВЫХ_ВЗНОСАХ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ"; break;
    case 15: type = "ОПИСЬ_СВЕДЕНИЙ_ПЕРЕДАВАЕМЫХ_СТРАХОВАТЕЛЕМ"; break;
    case 16: type = "СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_И_ВОЗНАГРАЖДЕНИЙ"; break;
    case 17: type = "СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_О_СТРАХОВЫХ_ВЗНОСАХ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ"; break;
    case 18:
      type = FormKindOfDialog() == "ПЕНС" ? "СВЕДЕНИЯ_О_СТРАХОВОМ_СТАЖЕ_ЗЛ_ДЛЯ_УСТАНОВЛЕНИЯ_ПЕНСИИ"
                                          : "СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ";
      break;
    default: break;
  }
  return "<ТипДокумента>" + type + "</ТипДокумента>";
}

void X(std::ostream& out, std::string_view line) { WriteXmlLine(out, line); }

// XML lines 0 to 32 (30 from 2014): the file header, the inventory element, the composer
// of the pack and the pack number, up to <НаличиеДокументов>.
void WriteXmlHeaderTop(std::ostream& out, int kind, const std::string& fileName, const InsurerCard& card,
                       int year, int packNumber) {
  X(out, R"(<?xml version="1.0" encoding="windows-1251" ?>)");
  const bool ns = kind == 1 || kind == 3 || kind == 4 || kind == 12 || kind == 18;
  X(out, ns ? R"(<ФайлПФР xmlns="http://schema.pfr.ru">)" : "<ФайлПФР>");
  X(out, "<ИмяФайла>" + Xml(fileName) + "</ИмяФайла>");
  X(out, "<ЗаголовокФайла>");
  X(out, "<ВерсияФормата>07.00</ВерсияФормата>");
  X(out, "<ТипФайла>ВНЕШНИЙ</ТипФайла>");
  X(out, "<ПрограммаПодготовкиДанных>");
  X(out, "<НазваниеПрограммы>ПФ</НазваниеПрограммы>");
  X(out, "<Версия>" + Xml(core::State().Version) + "</Версия>");
  X(out, "</ПрограммаПодготовкиДанных>");
  X(out, "<ИсточникДанных>СТРАХОВАТЕЛЬ</ИсточникДанных>");
  X(out, "</ЗаголовокФайла>");
  X(out, R"(<ПачкаВходящихДокументов Окружение="В составе файла" Стадия="До обработки">)");
  X(out, "<" + InventoryElement(kind) + ">");
  X(out, "<НомерВпачке>1</НомерВпачке>");
  X(out, "<ТипВходящейОписи>ОПИСЬ ПАЧКИ</ТипВходящейОписи>");
  X(out, "<СоставительПачки>");
  WriteInsurerBlock(out, card, year);
  X(out, "</СоставительПачки>");
  X(out, "<НомерПачки>");
  X(out, tx::Format(kind >= 13 ? "<Основной>%5.5i</Основной>" : "<Основной>%i</Основной>", packNumber));
  X(out, "</НомерПачки>");
  X(out, "<СоставДокументов>");
  X(out, "<Количество>1</Количество>");
  X(out, "<НаличиеДокументов>");
}

void Empty(std::ostream& out, int n) {
  for (int i = 0; i < n; ++i) X(out, "");
}

// The sum blocks of the 2010-2013 inventories: an opening tag, two placeholders, the close.
void SumBlock(std::ostream& out, const char* element) {
  X(out, std::string("<") + element + ">");
  Empty(out, 2);
  X(out, std::string("</") + element + ">");
}

// XML from the document-type line on: the count, the date and the kind's block.
void WriteXmlInventoryRest(std::ostream& out, int kind, const std::string& documentName, int count,
                           tx::Date packDate, int year) {
  X(out, DocumentTypeLine(kind, documentName));
  if (IsPlaceholderKind(kind))
    Empty(out, 1);
  else if (kind == 5)
    X(out, "<Количество>1</Количество>");
  else
    X(out, tx::Format("<Количество>%i</Количество>", count));
  X(out, "</НаличиеДокументов>");
  X(out, "</СоставДокументов>");
  X(out, "<ДатаСоставления>" + packDate.ToDmy('.') + "</ДатаСоставления>");

  const std::string infoType = "<ТипСведений>" + Xml(PacketHeader.InfoTypeText) + "</ТипСведений>";
  switch (kind) {
    case 2:
      X(out, "<ПачкаСтарыхИС>");
      WriteReportPeriod(out, 0);
      Empty(out, 2);
      X(out, "</ПачкаСтарыхИС>");
      break;
    case 7:
    case 8:
      X(out, "<ПачкаСЗВ4>");
      X(out, tx::Format("<РасчетныйПериод>%i</РасчетныйПериод>", year));
      X(out, "<ТарифСтраховыхВзносов>");
      Empty(out, 2);
      X(out, "</ТарифСтраховыхВзносов>");
      X(out, "<ТерриториальныеУсловия>");
      Empty(out, 1);
      X(out, "</ТерриториальныеУсловия>");
      WriteInfoTypeAndCorrection(out);
      X(out, "<ИтогоСуммаВзносов>");
      Empty(out, 2);
      X(out, "</ИтогоСуммаВзносов>");
      X(out, "</ПачкаСЗВ4>");
      break;
    case 13:
    case 14:
      X(out, infoType);
      Empty(out, 1);
      WriteReportPeriod(out, 1);
      if (!CancellingInDialog()) {
        SumBlock(out, "СуммаВзносовНаСтраховую");
        SumBlock(out, "СуммаВзносовНаНакопительную");
      }
      break;
    case 16:
      X(out, infoType);
      Empty(out, 2);
      X(out, tx::Format("<ОтчетныйГод>%i</ОтчетныйГод>", year));
      X(out, "<СуммаВыплатИвознаграждений>");
      X(out, "<ТипСтроки>ИТОГО ПО ПАЧКЕ</ТипСтроки>");
      Empty(out, 2);
      X(out, "</СуммаВыплатИвознаграждений>");
      break;
    case 17:
      X(out, infoType);
      Empty(out, 1);
      WriteReportPeriod(out, 1);
      Empty(out, 1);
      if (!CancellingInDialog()) {
        X(out, "<СуммаВыплатИвознагражденийВпользуЗЛ>");
        X(out, "<ТипСтроки>ИТОГ</ТипСтроки>");
        Empty(out, 3);
        X(out, "</СуммаВыплатИвознагражденийВпользуЗЛ>");
        SumBlock(out, "СуммаВзносовНаСтраховую");
        SumBlock(out, "СуммаВзносовНаНакопительную");
      }
      break;
    case 18:
      if (FormKindOfDialog() != "ПЕНС") {
        X(out, infoType);
        WriteReportPeriod(out, 1);
        Empty(out, 2);
      }
      break;
    default: break;
  }
  // The register's inventory stays open: the ДСВ-3 builder writes its entries into it.
  if (kind != 12) X(out, "</" + InventoryElement(kind) + ">");
}

// Text lines 0 to 2: the file header and the inventory record of the pack.
void WriteTxtHeaderTop(std::ostream& out, int kind, const InsurerCard& card, int packNumber, tx::Date packDate,
                       int year) {
  WriteDosLine(out, R"("ЗГЛВ","04.00","TOLMARIX","3.0")");
  const std::string kpp = tx::CharCount(card.Kpp) < 2 ? "0" : card.Kpp;
  WriteDosLine(out, tx::Format("\"РБТД\",\"РБТД\",%s,%s,%s,%s", Quoted(card.RegNumber()), card.Inn, kpp,
                               Quoted(tx::Trim(tx::Upper(tx::TrimRight(card.Name))))));
  std::string inventory = tx::Format("%i,\"ОПИСЬ\",\"ОП61\",\"%10s\",1,", packNumber, packDate.ToDmy('/'));
  switch (kind) {
    case 2: inventory += "0,"; break;
    case 7: case 8: case 9: inventory += tx::Format("%i,", year); break;
    case 5: inventory += tx::Format("0,\"\",\"\",\"\",\"\",\"\",%i,%i,0,0,0,0,0,0,0", PeriodCode, year); break;
    case 10:
      inventory += tx::Format("%i,\"\",\"\",\"\",%s,%s,0,0,0,0,0,0,0,0,0", year, Quoted(PacketHeader.FormKind),
                              Quoted(PacketHeader.CorrectionKind));
      break;
    default: inventory += "0,\"\",\"\",\"\",\"\",\"\",0,0,0,0,0,0,0,0,0"; break;
  }
  PackInventoryLength = static_cast<int>(tx::CharCount(inventory)) + 1;
  const std::string record = "\"ПАЧК\"," + inventory;
  // The records the totals pass completes stay in the Windows code page until it converts them.
  if (kind == 2 || kind == 7 || kind == 8 || kind == 9)
    WriteWindowsLine(out, record);
  else
    WriteDosLine(out, record);
}

void WriteTxtTypeLine(std::ostream& out, int kind, int year, int count) {
  std::string record = "\"ТИПД\"," + Quoted(TxtTypeCode(kind, year)) + ",";
  if (kind != 2 && kind != 7 && kind != 8) record += std::to_string(count);
  WriteDosLine(out, record);
}

// Drops the file of a refused call: a header without documents is no pack.
void DiscardFile(core::AccountList& main) { main.OutputFile.discard(); }

bool ExistingFolder(const std::string& text) {
  try {
    return !text.empty() && os::FolderExists(text);
  } catch (const os::Error&) {
    return false;
  }
}

}  // namespace

}  // namespace packets

int OpenPacketFile(core::AccountList& main, int kind, int count) {
  using namespace packets;
  auto& st = core::State();
  const int year = st.ReportYear;
  const bool xml = PerOtch && PerOtch->XMLGroup->ItemIndex() == 1;
  const tx::Date packDate = PerOtch ? PerOtch->DateEdit1->Date() : tx::Date::Today();
  if (count == 0 && kind != 2) count = main.SelectedCount;

  const InsurerCard card = ReadInsurerCard();
  const std::string name = MakePacketFileName(main);
  main.FileGuid = name;
  if (!ExistingFolder(card.Export)) {
    Warn(core::WrongOutputFolderText(card.Export));
    return -1;
  }
  // The name is made of card values: it must stay one file inside the output folder.
  if (!os::IsPlainName(name)) {
    Warn("Неверный регистрационный номер в карточке предприятия: " + card.RegNumber());
    return -1;
  }
  // The folder the user chose for reports: nothing is written through a link out of it.
  os::AddOwnFolder(card.Export);
  fs::path folder = card.Export;
  if (kind == 18 && year >= 2015 && PerOtchPens2014 && PerOtchPens2014->CheckBox1->Checked()) {
    int quarter = 0, subYear = year;
    if (IsCorrectingPack(year) && FormKorPer) {
      quarter = std::max(0, FormKorPer->ListBox1->ItemIndex() - 2);
      subYear = tx::ParseIntOr(tx::Trim(FormKorPer->ComboBox1->Text()), 0);
    } else {
      quarter = PerOtchPens2014->RadioGroup1->ItemIndex() + 1;
    }
    folder = os::ResolveName(folder, tx::Format("pf-%2.2i-%4.4i", quarter, subYear));
    try {
      if (!os::FolderExists(folder)) os::CreateOutputFolder(folder);
    } catch (const os::Error&) {
      // The file that cannot be made in it says so below.
    }
  }
  main.OutputFilePath = os::ResolveName(folder, name).string();
  // A run that fails later (its marks and register rows put back) takes its pack away too.
  dbf::NoteFileOfCommand(main.OutputFilePath);
  main.OutputFile.open(main.OutputFilePath, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!main.OutputFile.is_open()) {
    Warn("Не удается создать файл " + main.OutputFilePath + "!");
    return -1;
  }
  if (xml && (kind == 10 || kind == 6)) {
    DiscardFile(main);
    Warn("Для этих форм формат 7.0 еще не готов,используйте формат TXT (4.0)!!");
    return -1;
  }

  if (xml)
    WriteXmlHeaderTop(main.OutputFile, kind, name, card, year, main.PackNumber);
  else
    WriteTxtHeaderTop(main.OutputFile, kind, card, main.PackNumber, packDate, year);

  dbf::Table& print = *main.IndsTable;
  const std::string table = PrintTableOf(kind);
  print.Close();
  print.SetFiltered(false);
  print.SetFilter("");
  print.SetIndexName("");
  if (!table.empty()) {
    core::PointAt(print, st.ReportDir, table);
    if (kind != 5) print.Open();
  }
  main.DocumentName = xml || kind >= 13 ? DocumentNameOf(kind, year, FormKindOfDialog()) : "";

  if (count > 200) {
    if (!IsPlaceholderKind(kind)) {
      DiscardFile(main);
      Warn("Количество документов должно быть меньше 200!");
      return -1;
    }
    count = 200;
  }
  if (xml)
    WriteXmlInventoryRest(main.OutputFile, kind, main.DocumentName, count, packDate, year);
  else
    WriteTxtTypeLine(main.OutputFile, kind, year, count);
  main.OutputFile.flush();
  if (kind != 5 && !table.empty()) core::ZapTable(print);
  return 0;
}
