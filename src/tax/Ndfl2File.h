#pragma once
// The 2-НДФЛ certificates of the selected accounts as tax-office files NO_NDFL2 (formats
// 5.01 to 5.06 by reporting year): one file per run of accounts with one territory code in
// the order OKATO+FAM, addressed to the separate subdivision the code names or to the
// enterprise; every file is archived in ndfl2 with its register. Years up to 2009 write
// the older ДОХОД_2НДФЛ instead (Dohod2Ndfl.h).
#include <ostream>
#include <string>

#include "tax/NdflPrintRows.h"

namespace core { class AccountList; }

namespace tax {

// ВерсФорм of a reporting year.
std::string Ndfl2FormatVersion(int reportYear);

// The declaration, root line and the lines written once per file, up to the first
// certificate. Sets NdflAttribute.
void WriteNdfl2Header(core::AccountList& main, std::ostream& out, const NdflRequisites& req);

// The certificate of the current account with its print rows (the print table open in
// IndsTable); appends the account to FormIns.InsTable and numbers it. False when it holds
// no income block (the office refuses such a certificate: CertificateWithoutIncomeProblem).
bool WriteNdfl2Certificate(core::AccountList& main, std::ostream& out, const NdflRequisites& req);

// The closing lines of a file.
void WriteNdfl2Trailer(std::ostream& out, int reportYear);

// The command "Подготовка файла".
void WriteNdfl2Files(core::AccountList& main);

}  // namespace tax
