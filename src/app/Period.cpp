#include "app/Period.h"

#include "platform/text/strings.h"
#include "platform/vcl/application.h"

TPeriod* Period = nullptr;

TPeriod::TPeriod() : AppForm("Period", "Работа с отчетностью в ПФ и НДФЛ") {
  SetHelpTopic(10);
  SetCentered(true);
  Label1 = Add<vcl::Label>("Label1", "Отчетный год");
  Label2 = Add<vcl::Label>("Label2", "");
  Label2->SetBold(true);
  ComboBox1 = Add<vcl::ComboBox>("ComboBox1");
  std::vector<std::string> years;
  for (int y = 1996; y <= 2030; ++y) years.push_back(std::to_string(y));
  ComboBox1->SetItems(years);
  ComboBox1->SetMaxLength(4);
  ComboBox1->SetVisible(false);
  Button6 = Add<vcl::Button>("Button6", "Выбрать другой год");
  Button1 = Add<vcl::Button>("Button1", "Продолжить");
  Button1->SetDefault(true);
  Button1->SetBold(true);
  Button2 = Add<vcl::Button>("Button2", "Отказаться");
  Button2->SetCancel(true);
  Label3 = Add<vcl::Label>("Label3", "Дополнительные сервисы");
  Button4 = Add<vcl::Button>("Button4", "Установка\nсправочников");
  Button5 = Add<vcl::Button>("Button5", "Обновить модуль\nПФ и НДФЛ");
  Button7 = Add<vcl::Button>("Button7", "Проверка версии");
  Label4 = Add<vcl::Label>("Label4", "");

  OnShow = [this] { FormShow(); };
  Button1->OnClick = [this] { Button1Click(); };
  Button2->OnClick = [this] { Button2Click(); };
  Button4->OnClick = [this] { Button4Click(); };
  Button5->OnClick = [this] { Button5Click(); };
  Button6->OnClick = [this] { Button6Click(); };
  Button7->OnClick = [this] { Button7Click(); };
}

int DefaultReportYear(tx::Date today) {
  return today.Month() <= 2 ? today.Year() - 1 : today.Year();
}

void ReadCommandLine(core::ProgramState& s, const std::string& a2, const std::string& a3,
                     const std::string& a4) {
  s.CallerYear = s.WorkQuarter = s.WorkMode = 0;
  s.WorkMode = tx::ParseIntOr(a2, 0);
  if (s.WorkMode < 0 || s.WorkMode > 10) s.WorkMode = 0;
  s.WorkQuarter = tx::ParseIntOr(a3, 0);
  if (s.WorkQuarter < 0 || s.WorkQuarter > 10) s.WorkQuarter = 0;
  s.CallerYear = tx::ParseIntOr(a4, 0);
  if (s.CallerYear < 2014 || s.CallerYear > 3000) s.CallerYear = 0;
  // A work mode counts only together with a valid year.
  if (s.CallerYear == 0) s.WorkMode = s.WorkQuarter = 0;
}

void TPeriod::FormShow() {
  if (shown_) return;
  shown_ = true;
  Version = core::kVersion;
  std::string year = std::to_string(DefaultReportYear(tx::Date::Today()));
  ComboBox1->SetText(year);
  Label2->SetCaption(year);
  auto& app = vcl::App();
  ReadCommandLine(*this, app.ParamStr(2), app.ParamStr(3), app.ParamStr(4));
  if (CallerYear != 0) {
    ComboBox1->SetText(std::to_string(CallerYear));
    Button6->SetEnabled(false);
    Label2->SetCaption(std::to_string(CallerYear));
  }
  Label4->SetCaption("");
}

void TPeriod::Button1Click() { OpenReportYear(); }

void TPeriod::Button2Click() { Close(); }

void TPeriod::Button6Click() { ComboBox1->SetVisible(true); }
