#include "pfr/CommandSupport.h"

#include "core/account_list.h"
#include "core/program_state.h"
#include "platform/os/files.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"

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

std::optional<EdpfrOutput> PrepareEdpfrOutput(core::AccountList& main, std::string_view folderText, bool separate,
                                              EdpfrForm folderForm, EdpfrForm fileForm, int month, int year,
                                              const EnterpriseCard& card, tx::Date documentDate) {
  EdpfrOutput o;
  o.guid = NewFileGuid();
  std::string folder;
  if (!PrepareOutputFolder(folderText, separate, folderForm, month, year, folder)) {
    Say("Неверный путь к файлу сброса!!", "Предупреждение");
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

}  // namespace pfr
