#pragma once
// The start window: the choice of the reporting year, and the state of the running
// program (ProgramState) that every subsystem reads through the global `Period`.
#include <filesystem>

#include "core/appform.h"
#include "core/program_state.h"
#include "platform/vcl/controls.h"

class TPeriod : public core::AppForm, public core::ProgramState {
 public:
  TPeriod();

  vcl::Label* Label1;
  vcl::Label* Label2;
  vcl::ComboBox* ComboBox1;
  vcl::Button* Button6;
  vcl::Button* Button1;
  vcl::Button* Button2;
  vcl::Label* Label3;
  vcl::Button* Button4;
  vcl::Button* Button5;
  vcl::Button* Button7;
  vcl::Label* Label4;

  void FormShow();
  void Button1Click();  // "Продолжить"
  void Button2Click();  // "Отказаться"
  void Button4Click();  // "Установка справочников"
  void Button5Click();  // "Обновить модуль ПФ и НДФЛ"
  void Button6Click();  // "Выбрать другой год"
  void Button7Click();  // "Проверка версии"

  // Opens the year in the year list: folders, templates, carry-over question, OLD folder,
  // vers.amb, the year's forms; hides the start window. On refusal the window stays.
  void OpenReportYear();

 private:
  bool shown_ = false;
};

extern TPeriod* Period;

// How long the opening of a year waits for another program that is writing the year's
// account table before it gives up (ten minutes unless set).
void SetYearOpenWait(int ms);

// The year preset of the start window: the current year, the previous one in January and
// February.
int DefaultReportYear(tx::Date today);

// Reads the command-line arguments 2 to 4 into WorkMode, WorkQuarter and CallerYear.
void ReadCommandLine(core::ProgramState& s, const std::string& a2, const std::string& a3,
                     const std::string& a4);
