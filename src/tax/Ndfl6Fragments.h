#pragma once
// The appendix-1 certificates (СправДох) of 6-НДФЛ for the payroll program: one fragment
// per territory code in <program folder>\exp_ndfl\<year>-<office>-<KPP>-<code>[-<corr>].tmp,
// the certificates one after the other without declaration or root, windows-1251, CR LF.
// Every fragment is archived in ndfl2 with its register, and its register and certificate
// prints are kept as print forms 1 and 2 of ndfl6\<code>-<KPP>-<office>-<corr>.
#include <filesystem>
#include <ostream>
#include <string>

#include "tax/NdflPrintRows.h"

namespace core { class AccountList; }

namespace tax {

// The КБК of a rate group's block.
std::string Ndfl6Kbk(int group, int reportYear, const std::string& kbkSetting);

// The fragment's file name (no folder); empty when the requisites cannot name a file.
std::string Ndfl6FragmentName(int reportYear, const NdflRequisites& req, int correction);

// The certificate of the current account and its print rows. False when it holds no income
// block (the office refuses such a certificate: CertificateWithoutIncomeProblem).
bool WriteNdfl6Certificate(core::AccountList& main, std::ostream& out);

// The whole command (also called by the work-mode panel).
void WriteNdfl6Fragments(core::AccountList& main);

}  // namespace tax
