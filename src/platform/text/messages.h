#pragma once
// Russian words for the faults the platform layers report: the system's reason for a failed
// file or process call, and the test the headless runs make of every box text.
//
// Every text a user sees is Russian. The platform layers word their faults themselves with
// these helpers: a file's path and a field's name stay as they are, the system's reason
// (errno) becomes a Russian phrase that says what happened and, where there is something to
// do, what the user can do ("на диске нет свободного места: освободите место и повторите").
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tx {

// The Russian phrase for an errno value (ENOENT, EACCES, EROFS, ENOSPC, ...), without a
// final full stop; "системная ошибка N" for a value it does not know.
std::string SystemReason(int err);
// The same for an error code of the generic or system category; its own message otherwise.
std::string SystemReason(const std::error_code& ec);

// The Latin words of a text meant for a user that are none of what may stay Latin in it: paths
// and file names ("/home/…/2024/sps_ls.dbf", "pf.dbf", "C:\…"), addresses ("https://…",
// "name@host"), programs ("xdg-open"), field and form names written in capitals with digits or
// "_" ("NOMER", "TP_NDFL", "SUMMA1", "XML", "ZIP", "СЗВ-М"), words with a capital (a surname in
// Latin letters, "ImpTable"), and what stands in quotes ("…", «…», '…': data the user typed),
// and a line set in by four blanks or a tab (a command the user copies). The English of a
// message shows in its small words ("cannot", "the", "is"); an empty answer means the text
// holds none.
std::vector<std::string> LatinWords(std::string_view text);

}  // namespace tx
