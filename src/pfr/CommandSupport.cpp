#include "pfr/CommandSupport.h"

#include <algorithm>

#include "core/account_list.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "platform/dbf/table.h"
#include "platform/os/error.h"
#include "platform/os/files.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "reportout/FormIns.h"
#include "reportout/Printing.h"
#include "reportout/ReportArchive.h"

namespace pfr {

namespace fs = std::filesystem;

bool OpenOutputFile(os::AtomicOutputFile& out, const fs::path& file) {
  out.open(file, std::ios::binary | std::ios::trunc);
  if (out.is_open()) return true;
  Say("Не удалось создать файл сброса " + file.string() + "!!", "Предупреждение");
  return false;
}

bool ReadCheckedCard(EnterpriseCard& card, std::string_view headOfFormat) {
  card = ReadEnterpriseCard();
  const std::string wrong = CheckRegistrationNumber(card);
  if (!wrong.empty()) {
    Say(wrong, "Ошибка");
    return false;
  }
  return headOfFormat.empty() ||
         core::AskAboutDataProblems(HeadProblems(card.Dolg, card.Fio), headOfFormat) != core::ProblemAnswer::Stop;
}

std::vector<core::DataProblem> HeadProblems(std::string_view post, std::string_view fullName) {
  std::vector<core::DataProblem> out;
  if (tx::Trim(post).empty()) out.push_back(core::CardProblem("Должность руководителя", "не заполнено"));
  if (tx::Trim(fullName).empty()) out.push_back(core::CardProblem("ФИО руководителя", "не заполнено"));
  return out;
}

bool OutputFolderThere(std::string_view folderText) {
  const std::string folder = tx::Trim(folderText);
  bool exists = false;
  try {
    exists = !folder.empty() && os::FolderExists(folder);
  } catch (const os::Error&) {
  }
  if (!exists) Say(core::WrongOutputFolderText(folder), "Предупреждение");
  return exists;
}

std::optional<EdpfrOutput> PrepareEdpfrOutput(core::AccountList& main, std::string_view folderText, bool separate,
                                              EdpfrForm folderForm, EdpfrForm fileForm, int month, int year,
                                              const EnterpriseCard& card, tx::Date documentDate) {
  EdpfrOutput o;
  o.guid = NewFileGuid();
  std::string folder;
  if (!PrepareOutputFolder(folderText, separate, folderForm, month, year, folder)) {
    Say(core::WrongOutputFolderText(folderText), "Предупреждение");
    return std::nullopt;
  }
  main.OutputFilePath = folder;
  o.fileName = MakeEdpfrFileName(fileForm, card, documentDate, o.guid);
  o.path = fs::path(folder + o.fileName);
  return o;
}

void Say(const std::string& text, const char* caption) {
  const std::string c = caption;
  const int icon = c == "Ошибка"           ? vcl::MB_ICONERROR
                   : c == "Предупреждение" ? vcl::MB_ICONWARNING
                                           : vcl::MB_ICONINFORMATION;
  vcl::MessageBox(text, caption, vcl::MB_OK | icon);
}

bool TemplateAvailable(const std::string& templateName) {
  const fs::path folder = core::State().ReportDir;
  if (os::FileExists(os::ResolveName(folder, templateName))) return true;
  Say("Не найден шаблон печатной формы " + (folder / templateName).string() + "!!", "Предупреждение");
  return false;
}

bool FinishFileRun(core::AccountList& main, OutputFileHold& hold, const fs::path& file, dbf::Table& print,
                   const FileRunEnd& end, const std::function<void(const std::optional<fs::path>& folder)>& prints,
                   const std::function<void()>& afterCopy) {
  const bool finished = hold.Finish(
      [&] {
        std::optional<fs::path> folder;
        if (end.archiveKind && std::all_of(end.archivedOnlyWith.begin(), end.archivedOnlyWith.end(),
                                           [](const std::string& t) { return TemplateAvailable(t); })) {
          folder = reportout::CreateReportArchiveFolder(end.archiveKind, end.month, reportout::ArchiveTimeNow());
          if (folder) hold.Archive(*folder);
        }
        prints(folder);
        if (folder) {
          hold.CopyTo(*folder / end.fileName);
          if (end.leftOut) SaveArchivedSelection(FormIns, *folder / "1.amb", 0, *end.leftOut);
        }
        if (afterCopy) afterCopy();
      },
      [&] {
        if (end.emptyPrint) core::ZapTable(print);
        print.Close();
        print.SetIndexName("");
        if (end.showCount) main.ShowAccountCount();
      });
  if (finished) core::TellFilesMade({file});
  return finished;
}

bool PrepareKeptPrint(core::AccountList& main, const std::string& templateName, const fs::path& folder) {
  if (!TemplateAvailable(templateName)) return false;
  InstallReportHandlers(main);
  if (!main.frReport1.LoadAndPrepare(os::Join(core::State().ReportDir, templateName))) return false;
  main.frReport1.SavePrepared(folder / "1.frp");
  return true;
}

}  // namespace pfr
