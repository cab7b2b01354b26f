#pragma once
// The archive of prepared print forms: a report writer keeps the print form of the file it
// wrote under the file's name (otch\<name>\1.frp, 2.frp ...) or, for a 6-НДФЛ fragment,
// under its tax-office keys (ndfl6\<OKTMO>-<KPP>-<office>-<correction>\); the packet
// register shows them again. Numbers count from 1; number 1 starts the folder afresh.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/files.h"

// Keeps the prepared report of frReport2 (which == 2) or frReport1 (any other value) as
// print form n of the output file in Spisok_ls->OutputFilePath. A file name that gives no
// usable folder name (too short, or holding path characters) keeps nothing and says
// "Печатная форма отчета не была сохранена!!"; the result is false then.
bool SavePrintForm(int n, int which);

// Keeps frReport1's prepared report as print form n of a 6-НДФЛ fragment; the correction
// number is PeriodOtchNdfl->CSpinEdit2. Codes that would not make a plain folder name
// keep nothing and say so, as above.
bool SaveNdfl6PrintForm(int n, const std::string& oktmo, const std::string& kpp,
                        const std::string& taxOffice);

// Shows the print forms 1.frp, 2.frp ... of a packet-register row (its file name `ima`, form
// type `tpForm` and corrected year `yearKr`) one after the other, each after the previous
// preview closed. A missing folder or 1.frp says "Печатная форма отчета не была
// сохранена!!" under "Предупреждение".
void ShowSavedPrintForms(const std::string& ima, const std::string& tpForm, int yearKr);

namespace reportout {

// The print forms of one run of a report writer. While a hold lives, a folder that a save
// starts afresh (number 1) is made anew under a hidden name beside it (os::ReplacingFolder),
// and the run's further forms go there: Keep() (or Commit()) puts it in place of the earlier
// forms once the run's file is made, and a hold that ends without Keep (the run failed)
// deletes it, the earlier forms untouched. Two programs writing the forms of one name at
// once thus leave the whole set of one of them, never pages of both.
// Holds nest; the innermost takes the saves. reportout::OutputFileHold holds one.
class PrintFormsHeld {
 public:
  PrintFormsHeld();
  ~PrintFormsHeld();
  PrintFormsHeld(const PrintFormsHeld&) = delete;
  PrintFormsHeld& operator=(const PrintFormsHeld&) = delete;
  // Puts the run's folders in place, the earlier ones set aside; throws os::Error when a
  // folder cannot be moved. TakeBack still puts the earlier ones back.
  void Commit();
  // Commit, then the earlier folders are deleted.
  void Keep();
  void TakeBack() noexcept;
  // The folder a save into `folder` writes to; `fresh` (number 1) starts it afresh
  // (internal: SavePrintForm).
  std::filesystem::path SaveFolder(const std::filesystem::path& folder, bool fresh);

 private:
  std::vector<std::unique_ptr<os::ReplacingFolder>> folders_;
  bool done_ = false;
};

// The folder name of the print forms of an output file: the file-name part of `path`
// (after the last "\" or "/") without its last four characters (".XML"). Nothing when
// that leaves no plain folder name.
std::optional<std::string> PrintFormFolderName(const std::string& outputFilePath);

// The folder of a 6-НДФЛ fragment: "%s-%s-%s-%i" of the trimmed codes and the correction
// number; nothing when it is no plain folder name.
std::optional<std::string> Ndfl6FolderName(const std::string& oktmo, const std::string& kpp,
                                           const std::string& taxOffice, int correction);

// The folder in which a register row's print forms lie (see ShowSavedPrintForms); nothing
// when the file name gives no plain folder name.
std::optional<std::filesystem::path> SavedPrintFormFolder(const std::string& ima,
                                                          const std::string& tpForm, int yearKr);

// Loads a prepared report file into frReport1 and shows it; returns when the preview is
// closed. A print form kept by the earlier program (its own binary format), or one whose
// bytes are no print form at all, cannot be read: a message box names the file, and the
// result is false.
bool ShowPreparedFile(const std::filesystem::path& file);

}  // namespace reportout
