#pragma once
// The print rows of the income-tax certificate (forma_3.DBF of the report folder): the
// certificate, its registers, the check list and page 2 of 6-НДФЛ are all printed from
// them. Callers point the main window's IndsTable at forma_3.DBF, open and empty it, set
// DocumentCounter, PrintCertificateNumber and NdflAttribute, call FillNdflPrintRows for
// each account (or AppendNdflPersonRow for rows of their own) and post the last row.
//
// A row is self-contained: the person, the employer's requisites, the certificate and
// block numbers and the totals of one rate group, and at most two income entries (a group
// with more entries continues on further rows repeating everything else).
#include <string>

namespace core { class AccountList; }
class TFormNal;

// Certificate number of the person being printed (Nom_ndfl).
extern int PrintCertificateNumber;
// The 2-НДФЛ attribute: 1 standard, 2 when the tax cannot be withheld (plus 1 for the
// reorganisation data in the years that have it).
extern int NdflAttribute;

namespace tax {

// The requisites a person's certificate is made out with: from the separate subdivision
// the account's OKATO names (pdr2015.dbf), else from the enterprise card and the settings.
struct NdflRequisites {
  std::string okato, kpp, taxOffice;
  std::string signerName, signerDocument, signerOrganisation;
  int signerKind = 1;
  // The subdivision whose row gave the signer, as messages name it ("\"Филиал\"", or by its
  // codes when it has no name); "" when the signer is the enterprise's.
  std::string signerSubdivision;
};
NdflRequisites ResolveNdflRequisites(core::AccountList& main);

// Appends a row to IndsTable with the current account's person columns, the requisites
// and the numbers; the row is left in insert state. `group` is not used.
void AppendNdflPersonRow(core::AccountList& main, int group, const std::string& okato, const std::string& kpp,
                         const std::string& taxOffice, const std::string& signerName,
                         const std::string& signerDocument, const std::string& signerOrganisation,
                         int signerKind);

// The columns of rate group `group` (rate `rate`) of the current account on the row being
// filled: the group's totals, deductions, taxes, notices, PRNAL, PR, PROC and KBK. Needs
// the group's totals (ComputeIncomeTotalsForRate) and the deduction totals just before.
void WriteNdflGroupColumns(core::AccountList& main, TFormNal& form, int group, double rate);

// The per-account step: the rows of every rate group with income of the current account.
// A group's first row raises DocumentCounter (its block number), the person's first row
// PrintCertificateNumber. Returns 1.
int FillNdflPrintRows(core::AccountList& main);

}  // namespace tax
