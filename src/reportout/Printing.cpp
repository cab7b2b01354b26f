#include "reportout/Printing.h"

#include <functional>
#include <map>
#include <optional>

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/utils.h"
#include "platform/os/files.h"
#include "platform/report/preview.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "reportout/Card.h"
#include "reportout/CommandSupport.h"
#include "reportout/PerOtch.h"
#include "reportout/PrintForms.h"

double EarningsTotal = 0.0;
double BenefitsTotal = 0.0;
double Contribution1Total = 0.0;
double Contribution28Total = 0.0;
double FundedPartTotal = 0.0;
int PayerCount = 0;
PacketHeaderText PacketHeader;
FileHeadingText FileHeading;

namespace {

using report::Value;
using Answer = std::optional<Value>;
using Source = std::function<Answer()>;

Answer Card(const char* field) { return Value(reportout::CardField(field)); }

// A value of the main window; nothing while no year is open.
template <class F>
Answer FromMain(F f) {
  if (!Spisok_ls) return std::nullopt;
  return Value(f(*Spisok_ls));
}

const std::map<std::string, Source>& ValueTable() {
  static const std::map<std::string, Source> table = [] {
    std::map<std::string, Source> t;
    t["tom"] = [] { return FromMain([](core::AccountList& m) { return m.PackNumber; }); };
    t["count"] = [] { return Answer(Value(DocumentCounter)); };
    t["summ_otch"] = [] { return Answer(Value(EarningsTotal)); };
    t["summ_b"] = [] { return Answer(Value(BenefitsTotal)); };
    t["summ_obl"] = [] { return Answer(Value(EarningsTotal - BenefitsTotal)); };
    t["summ1"] = [] { return Answer(Value(Contribution1Total)); };
    t["summ28"] = [] { return Answer(Value(Contribution28Total)); };
    t["summ_nal"] = [] { return Answer(Value(Contribution1Total + Contribution28Total)); };
    t["kvart"] = [] { return Answer(Value(PeriodCode)); };
    t["name"] = t["NAME"] = [] { return Card("NAME"); };
    t["nomer"] = [] {
      return Answer(Value(reportout::CardField("REGION") + "-" + reportout::CardField("RAION") +
                          "-" + reportout::CardField("NOMER")));
    };
    t["year"] = [] { return Answer(Value(core::State().ReportYear)); };
    t["date_sozd"] = []() -> Answer {
      if (!PerOtch) return std::nullopt;
      return Value(PerOtch->DateEdit1->Date());
    };
    t["dolg"] = [] { return Card("DOLG"); };
    t["fio"] = [] { return Card("FIO"); };
    t["inn"] = t["INN"] = [] { return Card("INN"); };
    t["kpp"] = t["KPP"] = [] { return Card("KPP"); };
    t["cnt_plt"] = [] { return Answer(Value(PayerCount)); };
    t["type"] = [] { return Answer(Value(PacketHeader.CategoryCode)); };
    t["date_sost"] = [] { return Answer(Value(PacketHeader.StatementDate)); };
    t["tarif"] = [] { return Answer(Value(PacketHeader.TariffSign)); };
    t["sum_nak"] = [] { return Answer(Value(FundedPartTotal)); };
    t["type_otch"] = [] { return Answer(Value(PacketHeader.FormKind)); };
    t["tp_form"] = [] { return Answer(Value(FileHeading.FormType)); };
    t["year_otch"] = [] { return Answer(Value(FileHeading.ReportYear)); };
    t["year_korr"] = [] { return Answer(Value(FileHeading.CorrectedYear)); };
    t["nm_rbd"] = [] { return Answer(Value(FileHeading.ShortName)); };
    t["nach_vz"] = [] { return Answer(Value::Bool(FileHeading.Accrued)); };
    t["dp_vz"] = [] { return Answer(Value::Bool(FileHeading.Tariff)); };
    t["dolg_ot"] = [] { return Card("DL_OTHET"); };
    t["fio_ot"] = [] { return Card("OTHET"); };
    t["fio_bux"] = [] { return Card("BUHG"); };
    t["telefon"] = [] { return Card("TEL"); };
    t["kod_nal"] = [] { return Card("N_NAL"); };
    t["GUID"] = [] { return FromMain([](core::AccountList& m) { return m.FileGuid; }); };
    t["cnt_ndfl"] = []() -> Answer {
      if (!PerOtch) return std::nullopt;
      return Value(static_cast<long long>(DocumentCounter) - PerOtch->CSpinEdit1->Value() + 1);
    };
    t["OKATO"] = [] { return Card("OKATO"); };
    auto trimmed = [](std::string core::AccountList::*member) {
      return [member] { return FromMain([member](core::AccountList& m) { return tx::Trim(m.*member); }); };
    };
    auto held = [](std::string core::AccountList::*member) {
      return [member] { return FromMain([member](core::AccountList& m) { return m.*member; }); };
    };
    t["INN_R"] = trimmed(&core::AccountList::ReorgInn);
    t["KPP_R"] = trimmed(&core::AccountList::ReorgKpp);
    t["STR_R"] = trimmed(&core::AccountList::ReorgRegNumber);
    t["NAME_R"] = trimmed(&core::AccountList::ReorgName);
    t["inn_o"] = trimmed(&core::AccountList::OldInn);
    t["kpp_o"] = trimmed(&core::AccountList::OldKpp);
    t["str_o"] = trimmed(&core::AccountList::OldRegNumber);
    t["name_o"] = trimmed(&core::AccountList::OldName);
    t["OKFS"] = held(&core::AccountList::Okfs);
    t["OKGU"] = held(&core::AccountList::Okogu);
    t["OKPO"] = held(&core::AccountList::Okpo);
    t["OKVED"] = held(&core::AccountList::Okved);
    t["OGRN"] = held(&core::AccountList::Ogrn);
    t["e_mail"] = held(&core::AccountList::Email);
    t["kat_ip"] = held(&core::AccountList::InsuredCategoryCode);
    return t;
  }();
  return table;
}

// One conversion of a format text: its type letter, or 0 when the format is unusable.
enum class ArgKind { None, Text, Double, Integer };

// The kind of argument the format's single conversion takes; None when the format holds
// no conversion, more than one, a width or precision taken from the arguments ("*"), or a
// conversion that takes no plain value (%n, %p, %c ...).
ArgKind SingleConversion(std::string_view f) {
  ArgKind found = ArgKind::None;
  int count = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    if (i + 1 < f.size() && f[i + 1] == '%') {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < f.size() && std::string_view("-+ #0").find(f[j]) != std::string_view::npos) ++j;
    while (j < f.size() && f[j] >= '0' && f[j] <= '9') ++j;
    if (j < f.size() && f[j] == '.') {
      ++j;
      while (j < f.size() && f[j] >= '0' && f[j] <= '9') ++j;
    }
    while (j < f.size() && std::string_view("hlLqjzt").find(f[j]) != std::string_view::npos) ++j;
    if (j >= f.size()) return ArgKind::None;
    ArgKind kind;
    switch (f[j]) {
      case 's': kind = ArgKind::Text; break;
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': kind = ArgKind::Double; break;
      case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': kind = ArgKind::Integer; break;
      default: return ArgKind::None;
    }
    found = kind;
    ++count;
    i = j;
  }
  return count == 1 ? found : ArgKind::None;
}

}  // namespace

bool frReport1GetValue(const std::string& name, report::Value& value) {
  const auto& table = ValueTable();
  auto it = table.find(name);
  if (it == table.end()) return false;
  Answer a = it->second();
  if (!a) return false;
  value = std::move(*a);
  return true;
}

std::string SprintfValue(std::string_view format, const report::Value& value, int kind) {
  // The rules of the value's kind, each later one replacing the earlier.
  ArgKind argKind = ArgKind::None;
  std::string text;
  double number = 0;
  long long whole = 0;
  if (value.IsText()) {
    argKind = ArgKind::Text;
    text = value.Text();
  }
  if (kind == 1 || value.IsNumeric()) {
    number = value.ToNumber();
    argKind = ArgKind::Double;
  }
  if (kind == 2) {
    whole = value.ToInt();
    argKind = ArgKind::Integer;
  }
  if (argKind == ArgKind::None || SingleConversion(format) != argKind) return "";
  switch (argKind) {
    case ArgKind::Text: return tx::Format(format, text);
    case ArgKind::Double: return tx::Format(format, number);
    case ArgKind::Integer: return tx::Format(format, whole);
    case ArgKind::None: break;
  }
  return "";
}

bool frReport1UserFunction(const std::string& name, const std::vector<std::string>& params,
                           report::Evaluator& evaluator, report::Value& result) {
  auto param = [&](std::size_t i) { return i < params.size() ? params[i] : std::string(); };
  if (name == "FORMATFLOAT1") {
    double v = evaluator.Evaluate(param(0)).ToNumber();
    // The flag is taken as written; a flag that is not a plain number is evaluated.
    std::optional<int> flag = tx::ParseInt(param(1));
    long long f = flag ? *flag : evaluator.Evaluate(param(1)).ToInt();
    result = Value(tx::Trim(tx::Format(f != 0 ? "%13.2f" : "%8.0f", v)));
    return true;
  }
  if (name == "SPRINTF") {
    Value format = evaluator.Evaluate(param(0));
    Value v = evaluator.Evaluate(param(1));
    long long kind = params.size() > 2 ? evaluator.Evaluate(param(2)).ToInt() : 0;
    result = Value(SprintfValue(format.ToText(), v, static_cast<int>(kind)));
    return true;
  }
  if (name == "ROUND_PL") {
    result = Value(RoundHalfUp(evaluator.Evaluate(param(0)).ToNumber()));
    return true;
  }
  return false;
}

void InstallReportHandlers(core::AccountList& form) {
  for (report::Report* r : {&form.frReport1, &form.frReport2}) {
    r->SetValueHandler(frReport1GetValue);
    r->SetFunctionHandler(frReport1UserFunction);
    // The answers above are fixed through a print and the functions compute from their
    // parameters alone: a large form may be laid out on several threads.
    r->AllowParallelPreparation(true);
  }
  report::SetErrorHandler([](const std::string& message) {
    vcl::MessageBox(message, "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
  });
}

void PreviewReport(const std::string& templateName, dbf::Table& dataSet, int keepFile, int n) {
  if (!Spisok_ls) return;
  core::AccountList& main = *Spisok_ls;
  if (!keepFile) reportout::CommitOutputFile(main.OutputFile);
  const bool pending = dataSet.Active() && dataSet.State() != dbf::TableState::Browse;
  if (!pending && (!dataSet.Active() || dataSet.IsEmpty())) return;
  if (pending) dataSet.Post();
  InstallReportHandlers(main);
  std::filesystem::path path = os::Join(core::State().ReportDir, templateName);
  if (!main.frReport1.LoadAndPrepare(path)) return;
  if (n > 0) SavePrintForm(n, 1);
  main.frReport1.ShowPreview();
}
