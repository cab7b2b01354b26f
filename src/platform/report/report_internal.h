#pragma once
// Private to the report engine: the state of a Report, shared by report.cpp and engine.cpp.
#include <map>
#include <optional>

#include "platform/report/report.h"
#include "platform/text/strings.h"

namespace report {

struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return tx::Upper(a) < tx::Upper(b); }
};

struct Report::Impl {
  std::string componentName;
  std::optional<Template> tpl;
  std::map<std::string, std::shared_ptr<DataSet>, NoCaseLess> dataSets;
  ValueHandler valueHandler;
  FunctionHandler functionHandler;
  std::map<std::string, Value> variables;
  int firstPage = 1;
  bool parallel = false;  // AllowParallelPreparation
  SplitPlan split;        // of the last preparation
  PreparedReport prepared;
  std::vector<std::string> warnings;
};

class Engine {
 public:
  // Prepares the loaded template of `r`; throws report::Error.
  static PreparedReport Run(Report& r, std::vector<std::string>& warnings);
};

}  // namespace report
