#pragma once
// A report object: the program's frReport1 / frReport2. It holds a loaded template (until
// the next load) and the last prepared report (until the next preparation), the data sets
// bound by name, and the program's value and function handlers.
//
//   report::Report r("frReport1");
//   r.BindDataSet("IndsTable", indsTableDataSet);      // not owned
//   r.SetValueHandler(GetValue);                       // name -> value, e.g. "nomer"
//   r.SetFunctionHandler(UserFunction);                // FORMATFLOAT1, SPRINTF, ROUND_PL
//   r.LoadFromFile(reportDir / "szv_m.frf");           // throws report::Error
//   r.Prepare();                                       // throws report::Error
//   r.SavePrepared(folder / "1.frp");
//   r.ShowPreview();                                   // modal in the window program
//
// Names in expressions resolve in this order: Set.Field is a field of a bound data set;
// a plain name goes to the value handler first, then to the variables set with
// SetVariable, then to the built-ins PAGE (page number), PAGES (number of pages), LINE
// (row number of the data band), DATE (today) and TIME ("HH:MM"); a name nobody answers
// is null (prints as nothing) and is listed in Warnings(). A call of a function the
// engine does not know goes to the function handler; if it does not answer, the result
// is null and a warning.
//
// Preparation walks every data band's data set from its first row, so the program sets
// the data sets' order and filter beforehand. When a template prints PAGES it is prepared
// again with the count known (a third time when the count changed the flow), so the
// handlers must give the same answers when asked again.
//
// Errors: a template or a data fault throws report::Error with a message for the user;
// the previous prepared report is then dropped. Both reports of a program may share the
// same handlers; each keeps its own template, data sets and prepared report.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/dataset.h"
#include "platform/report/expression.h"
#include "platform/report/prepared.h"
#include "platform/report/split.h"
#include "platform/report/template.h"
#include "platform/report/value.h"

namespace report {

// Answers a report value by name (compared as the program likes, usually case-sensitive):
// sets `value` and returns true, or returns false to leave the name to the engine.
using ValueHandler = std::function<bool(const std::string& name, Value& value)>;

// Computes a user function: `params` are the parameter texts as the template writes them
// (at most three); `evaluator` turns one into a value in the row being printed. Sets
// `result` and returns true, or returns false when the name is not the program's.
// A report::Error thrown here stops the preparation with its message.
using FunctionHandler = std::function<bool(const std::string& name, const std::vector<std::string>& params,
                                           Evaluator& evaluator, Value& result)>;

class Report {
 public:
  explicit Report(std::string componentName = "frReport1");
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  const std::string& ComponentName() const;

  // --- template -------------------------------------------------------------------------
  // Loads a template file; on failure throws report::Error and no template stays loaded,
  // so a later Prepare cannot print a stale form.
  void LoadFromFile(const std::filesystem::path& path);
  void LoadFromText(std::string_view text, const std::string& name);
  // A template built in code; checked with ValidateTemplate.
  void SetTemplate(Template t);
  void ClearTemplate();
  bool HasTemplate() const;
  // Requires HasTemplate().
  const Template& GetTemplate() const;

  // --- data -----------------------------------------------------------------------------
  // Binds a data set to a name the templates use (compared without regard to case). The
  // first form does not take ownership: the data set must outlive every Prepare.
  void BindDataSet(const std::string& name, DataSet& dataSet);
  void BindDataSet(const std::string& name, std::shared_ptr<DataSet> dataSet);
  void UnbindDataSet(const std::string& name);
  DataSet* FindDataSet(std::string_view name) const;

  void SetValueHandler(ValueHandler handler);
  void SetFunctionHandler(FunctionHandler handler);
  // Values the program fixes for the next preparations (asked after the value handler).
  void SetVariable(const std::string& name, Value value);
  void ClearVariables();
  // Number PAGE gives the first page (default 1).
  void SetFirstPageNumber(int number);
  // Lets a large form be laid out on several threads. The program promises that its value
  // handler answers each name the same through a whole preparation, whatever the row (it
  // is then asked once, on this thread), and that its function handler computes from its
  // parameters alone and may run on any thread. Off by default. Only a form of one data set
  // read through groups is split, at the pages where its outermost group opens; any other,
  // and any data set that cannot give a Snapshot, is prepared on this thread. The pages,
  // their order, the warnings and the errors are the same either way. split.h says which
  // forms are split, and the switch TX_PRINT_THREADS=1 that keeps every form on this thread.
  void AllowParallelPreparation(bool allow);
  // How the last preparation laid its pages out: on how many threads, or why on this one.
  const SplitPlan& LastSplit() const;

  // --- preparing ------------------------------------------------------------------------
  // Throws report::Error: no template, a data band's data set not bound, an expression
  // fault, a value that does not convert, an error from the function handler.
  void Prepare();
  // Loads and prepares; a failure is reported through report::ReportError (preview.h)
  // in the engine's words and gives false, so the command can go on. A print that cannot
  // be written to disk (report::WriteError) is thrown instead.
  bool LoadAndPrepare(const std::filesystem::path& templatePath);
  // Names and functions nobody answered during the last preparation.
  const std::vector<std::string>& Warnings() const;

  const PreparedReport& Prepared() const;
  PreparedReport& Prepared();
  // Writes the prepared report as a .frp file (see prepared.h); throws report::Error.
  void SavePrepared(const std::filesystem::path& path) const;
  // Replaces the prepared report with a .frp file; throws report::Error (the prepared
  // report is then left as it was).
  void LoadPrepared(const std::filesystem::path& path);
  // Shows the prepared report through the preview handler (preview.h).
  void ShowPreview() const;

 private:
  struct Impl;
  friend class Engine;
  friend class EngineRun;
  std::unique_ptr<Impl> impl_;
};

}  // namespace report
