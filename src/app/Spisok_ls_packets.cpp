// The main window's commands of the legacy pension packets (src/packets): each asks what it
// needs and runs the subsystem's work.
#include "app/Spisok_ls.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/Banners.h"
#include "app/FrmPrd.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "core/utils.h"
#include "ledgers/PrchSum.h"
#include "packets/CertificateExchange.h"
#include "packets/Chang_date.h"
#include "packets/FormSpsPchk.h"
#include "packets/HeaderTexts.h"
#include "packets/IndividualInfo.h"
#include "packets/OldServicePackets.h"
#include "packets/PackDescription.h"
#include "packets/PackPosition.h"
#include "packets/PacketFile.h"
#include "packets/PacketLines.h"
#include "packets/PacketRegister.h"
#include "packets/PacketState.h"
#include "packets/PaymentStatement.h"
#include "packets/PersonBlocks.h"
#include "packets/Questionnaire.h"
#include "packets/SummaryStatement.h"
#include "packets/TotalsPass.h"
#include "platform/os/files.h"
#include "platform/report/table_dataset.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/Contribution.h"
#include "records/FrmStg.h"
#include "records/ItogStag.h"
#include "records/LgotStg.h"
#include "records/OrgForm.h"
#include "records/Otdel.h"
#include "reportout/FormFnd.h"
#include "reportout/PerOtch.h"
#include "reportout/PerOtchDataPchk.h"
#include "reportout/Printing.h"

// --- АДВ-11 ------------------------------------------------------------------------------
// "Ведомость уплаты страх.взносов (АДВ-11)".
void TSpisok_ls::N111Click() {
  core::RunTellingFiles([this] { WritePaymentStatementPack(); });
}

void TSpisok_ls::WritePaymentStatementPack() {
  using namespace packets;
  const auto& st = core::State();
  if (!PerOtch || PerOtch->ShowInMode(0) != vcl::mrOk) return;
  PackNumber = static_cast<int>(PerOtch->CSpinEdit1->Value());
  PerOtch->CSpinEdit1->SetValue(PackNumber + 1);
  // A statement that is not made leaves its number to the next one.
  struct NumberKept {
    int number;
    bool made = false;
    ~NumberKept() {
      if (!made && PerOtch) PerOtch->CSpinEdit1->SetValue(number);
    }
  } numberKept{PackNumber};
  if (st.ReportYear < 2001) return;
  SetReportPeriod(PerOtch->ListBox1->ItemIndex());
  AdsSpsLs->First();
  PaymentStatementTally tally;
  DocumentCounter = 0;
  PayFilterGroup = 3;
  if (OpenPacketFile(*this, kPaymentStatement, 1) == -1) return;
  const bool xml = PerOtch->XMLGroup->ItemIndex() == 1;
  ForEachSelectedAccount(nullptr, [this, &tally] { return AddAccountToPaymentStatement(*this, tally); }, 0, 0);

  PaymentStatement s;
  s.year = st.ReportYear;
  s.fillDate = PerOtch->DateEdit1->Date();
  s.tariffSign = TariffSign();
  PaidSumsMode = 1;
  {
    auto dialog = vcl::MakeForm<TPrchSum>();
    dialog->StrEdit->SetValue(RoundHalfUp(tally.insurance));
    dialog->NakEdit->SetValue(RoundHalfUp(tally.funded));
    dialog->RxSpinEdit1->SetValue(static_cast<long long>(tally.packs.size()));
    dialog->RxSpinEdit2->SetValue(tally.persons);
    dialog->DateEdit1->SetDate(tx::Date::YmdOrEmpty(s.year, 12, 31));
    dialog->ShowModal();
    s.packs = static_cast<int>(dialog->RxSpinEdit1->Value());
    s.accruedInsurance = dialog->StrEdit->Value();
    s.accruedFunded = dialog->NakEdit->Value();
    s.accruedAdditional = dialog->DobEdit->Value();
    s.persons = static_cast<int>(dialog->RxSpinEdit2->Value());
    s.statementDate = dialog->DateEdit1->Date();
    const std::array<double, 3>* groups[3] = {&dialog->DebtTotals, &dialog->PaymentTotals, &dialog->BalanceTotals};
    for (int g = 0; g < 3; ++g)
      for (int k = 0; k < 3; ++k) s.groupSums[g][k] = (*groups[g])[k];
    s.groupRows[0] = dialog->DebtLineCount;
    s.groupRows[1] = dialog->PaymentLineCount;
    s.groupRows[2] = dialog->BalanceLineCount;
  }
  s.category = tally.category;
  DocumentCounter = tally.persons;
  // The print shows the category, the statement date and the tariff sign of the header.
  PacketHeader.CategoryCode = tally.category;
  PacketHeader.StatementDate = s.statementDate.ToDmy('/');
  PacketHeader.TariffSign = s.tariffSign;

  dbf::Table& rows = *IndsTable;
  if (xml) {
    dbf::Table& typePay = *ImpTable;
    typePay.Close();
    core::PointAt(typePay, st.SprDir, "type_pay.dbf");
    try {
      typePay.Open();
      // A code the table lacks gets no name rather than the name of another category.
      if (typePay.Locate("TYPE", {dbf::Value(tx::Trim(tally.category))}))
        s.categoryName = tx::Trim(typePay.FieldByName("NAME").AsString());
    } catch (const dbf::Error&) {
    }
    typePay.Close();
    WritePaymentStatementXml(OutputFile, s, rows, DocumentName);
  } else {
    WritePaymentStatementText(OutputFile, s, rows);
  }
  PatchPackTotals(*this, tally.category, "", "", "", 0, 0, 0, 0, kPassAdv11);
  OutputFile.discard();  // bak.txt is the pack now
  PreviewReport("\\vedom.frf", rows, 0, 0);
  os::CopyFile(BakFilePath(), OutputFilePath);
  core::NoteFileMade(OutputFilePath);
  numberKept.made = true;
}

// --- certificate exchange and duplicates -------------------------------------------------
void TSpisok_ls::N37Click() {
  core::RunTellingFiles(
      [this] { packets::RunApplicationPack(*this, packets::kExchange, 0, "\\check1.frf", packets::kDescrExchange); });
}

void TSpisok_ls::N38Click() {
  core::RunTellingFiles(
      [this] { packets::RunApplicationPack(*this, packets::kDuplicate, 0, "\\check2.frf", packets::kDescrDuplicate); });
}

// "Актуализация адресной части": the exchange pack of the selected accounts with their
// stored addresses, no dialog per person.
void TSpisok_ls::N57Click() {
  core::RunTellingFiles(
      [this] { packets::RunApplicationPack(*this, packets::kExchange, 1, "\\check1.frf", packets::kDescrExchange); });
}

// --- pre-2002 service, СЗВ-К -------------------------------------------------------------
// "Стаж за прошлые периоды (СЗВ-К)" (its menu item is never shown).
void TSpisok_ls::N63Click() {
  FollowDeletedAccount();
  packets::EditOldServiceOfAccount(*this);
}

// "Расчет старого стажа".
void TSpisok_ls::N64Click() { packets::CalculateOldService(*this); }

// "Сведения о трудовом стаже (СЗВ-К)".
void TSpisok_ls::N65Click() {
  core::RunTellingFiles([this] { packets::BuildSzvKPackets(*this); });
}

// --- АДВ-10 ------------------------------------------------------------------------------
// "Сводная ведомость по предприятию  (АДВ-10)".
void TSpisok_ls::N56Click() {
  core::RunTellingFiles([this] { packets::BuildAdv10Statement(*this); });
}

// --- packet register ---------------------------------------------------------------------
// "Опись сведений, передаваемых страхователем (АДВ-6-2)" / "Список пачек с ИС".
void TSpisok_ls::N622Click() {
  if (FormSpsPchk) FormSpsPchk->ShowModal();
}

// --- individual information packets ------------------------------------------------------
void TSpisok_ls::N21Click() {
  core::RunTellingFiles([this] { WriteIndividualInfoPackets(*this, 1); });
}

void TSpisok_ls::N61Click() {
  core::RunTellingFiles([this] { WriteIndividualInfoPackets(*this, 0); });
}

void TSpisok_ls::N421Click() {
  core::RunTellingFiles([this] { WriteIndividualInfoPackets(*this, 2); });
}

// --- АДВ-1 -------------------------------------------------------------------------------
// "Анкета (АДВ-1)".
void TSpisok_ls::N26Click() {
  core::RunTellingFiles([this] { WriteQuestionnairePack(); });
}

void TSpisok_ls::WriteQuestionnairePack() {
  using namespace packets;
  DocumentCounter = 0;
  PeriodCode = 0;
  PackTotals.Sum = PackTotals.Sum2 = PackTotals.Str = PackTotals.Nkp = 0;
  if (RefusedWithoutSelection(*this)) return;
  if (!AskNextPackNumber()) return;
  PackNumber = static_cast<int>(PerOtch->CSpinEdit1->Value());
  if (OpenPacketFile(*this, kQuestionnaire, 0) == -1) return;
  ForEachSelectedAccount(nullptr, [this] { return WriteQuestionnaireDocument(*this); }, 0, 0);
  if (DocumentCounter == 0) {
    DropEmptyPack(*this);
    return;
  }
  WriteXmlLine(OutputFile, "</ПачкаВходящихДокументов>");
  WriteXmlLine(OutputFile, "</ФайлПФР>");
  PreviewReport("\\ankt.frf", *IndsTable, 0, 0);
  OutputFile.close();
  FillPackDescription(*this, kDescrQuestionnaire);
  StoreNextPackNumber(static_cast<int>(PerOtch->CSpinEdit1->Value()) + 1);
}

// --- pack positions ----------------------------------------------------------------------
// "Очистка номера пачки для ПФ у выделенных ЛС": the selected accounts, as the item says;
// the grid keeps its order and current row.
void TSpisok_ls::N53Click() {
  ForEachSelectedAccount(nullptr, [this] { return packets::ClearPackPosition(*this); }, 0, 0);
}
