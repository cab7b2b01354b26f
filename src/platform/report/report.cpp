#include "platform/report/report.h"

#include "platform/report/preview.h"
#include "platform/report/report_internal.h"

namespace report {

Report::Report(std::string componentName) : impl_(std::make_unique<Impl>()) {
  impl_->componentName = std::move(componentName);
}

Report::~Report() = default;

const std::string& Report::ComponentName() const { return impl_->componentName; }

void Report::LoadFromFile(const std::filesystem::path& path) {
  impl_->tpl.reset();
  impl_->tpl = LoadTemplateFile(path);
}

void Report::LoadFromText(std::string_view text, const std::string& name) {
  impl_->tpl.reset();
  impl_->tpl = ParseTemplate(text, name);
}

void Report::SetTemplate(Template t) {
  impl_->tpl.reset();
  ValidateTemplate(t);
  impl_->tpl = std::move(t);
}

void Report::ClearTemplate() { impl_->tpl.reset(); }
bool Report::HasTemplate() const { return impl_->tpl.has_value(); }
const Template& Report::GetTemplate() const { return *impl_->tpl; }

void Report::BindDataSet(const std::string& name, DataSet& dataSet) {
  impl_->dataSets[name] = std::shared_ptr<DataSet>(&dataSet, [](DataSet*) {});
}

void Report::BindDataSet(const std::string& name, std::shared_ptr<DataSet> dataSet) {
  impl_->dataSets[name] = std::move(dataSet);
}

void Report::UnbindDataSet(const std::string& name) { impl_->dataSets.erase(name); }

DataSet* Report::FindDataSet(std::string_view name) const {
  auto it = impl_->dataSets.find(std::string(name));
  return it == impl_->dataSets.end() ? nullptr : it->second.get();
}

void Report::SetValueHandler(ValueHandler handler) { impl_->valueHandler = std::move(handler); }
void Report::SetFunctionHandler(FunctionHandler handler) { impl_->functionHandler = std::move(handler); }
void Report::SetVariable(const std::string& name, Value value) { impl_->variables[name] = std::move(value); }
void Report::ClearVariables() { impl_->variables.clear(); }
void Report::SetFirstPageNumber(int number) { impl_->firstPage = number; }
void Report::AllowParallelPreparation(bool allow) { impl_->parallel = allow; }

void Report::Prepare() {
  impl_->prepared = PreparedReport();
  impl_->warnings.clear();
  impl_->split = SplitPlan();
  if (!impl_->tpl) throw Error("Шаблон отчета не загружен");
  std::vector<std::string> warnings;
  PreparedReport out;
  try {
    out = Engine::Run(*this, warnings);
  } catch (...) {
    LogSplit(impl_->tpl->name, impl_->split);
    throw;
  }
  LogSplit(impl_->tpl->name, impl_->split);
  impl_->prepared = std::move(out);
  impl_->warnings = std::move(warnings);
}

bool Report::LoadAndPrepare(const std::filesystem::path& templatePath) {
  try {
    LoadFromFile(templatePath);
    Prepare();
    return true;
  } catch (const WriteError&) {
    throw;
  } catch (const Error& e) {
    ReportError(e.what());
    return false;
  }
}

const std::vector<std::string>& Report::Warnings() const { return impl_->warnings; }
const SplitPlan& Report::LastSplit() const { return impl_->split; }
const PreparedReport& Report::Prepared() const { return impl_->prepared; }
PreparedReport& Report::Prepared() { return impl_->prepared; }

void Report::SavePrepared(const std::filesystem::path& path) const { impl_->prepared.Save(path); }

void Report::LoadPrepared(const std::filesystem::path& path) { impl_->prepared = PreparedReport::Load(path); }

void Report::ShowPreview() const { report::ShowPreview(impl_->prepared); }

}  // namespace report
