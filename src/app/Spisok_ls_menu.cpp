// The menus and the tool bar of the main window, and the year rules that show, hide and
// rename their items.
#include "app/Spisok_ls.h"
#include "core/program_state.h"

namespace {

struct MenuEntry {
  bool popup;
  const char* parent;  // component name of the parent item; "" = top level
  const char* name;
  const char* caption;
  void (TSpisok_ls::*handler)();
  const char* shortcut;
};

// In display order.
const MenuEntry kMenu[] = {
      {false, "", "Menu1", "Лицевой счет", nullptr, ""},
      {false, "Menu1", "N4", "Кадровые данные", &TSpisok_ls::N4Click, "F3"},
      {false, "Menu1", "Menu2", "Суммы", nullptr, ""},
      {false, "Menu2", "N2", "Суммы ПФ", &TSpisok_ls::N2Click, ""},
      {false, "Menu2", "N69", "Суммы НДФЛ", &TSpisok_ls::N69Click, ""},
      {false, "Menu2", "N631", "Суммы СЗВ-6-3", &TSpisok_ls::N631Click, ""},
      {false, "Menu1", "N3", "Стаж", &TSpisok_ls::N3Click, ""},
      {false, "Menu1", "N63", "Стаж за прошлые периоды (СЗВ-К)", &TSpisok_ls::N63Click, ""},
      {false, "Menu1", "N137", "Корректировки", &TSpisok_ls::N137Click, ""},
      {false, "Menu1", "N85", "Добровольные взносы", &TSpisok_ls::N85Click, ""},
      {false, "Menu1", "N1132", "Бюджетные данные ЕФС-1 1.3", &TSpisok_ls::N1132Click, ""},
      {false, "Menu1", "N17", "Добавить", &TSpisok_ls::N17Click, "F7"},
      {false, "Menu1", "N15", "Удалить", &TSpisok_ls::N15Click, "F8"},
      {false, "Menu1", "N138", "Трудовая книжка", &TSpisok_ls::N138Click, ""},
      {false, "Menu1", "N144", "Обьеденить ЛС (ПФ)", &TSpisok_ls::N144Click, ""},
      {false, "Menu1", "N148", "Обьеденить ЛС (НДФЛ)", &TSpisok_ls::N148Click, ""},
      {false, "Menu1", "N1312", "Обьеденить ЛС (ЕФС-1.3)", &TSpisok_ls::N1312Click, ""},
      {false, "", "Menu3", "Справочники", nullptr, ""},
      {false, "Menu3", "N6", "Отделы", &TSpisok_ls::N6Click, ""},
      {false, "Menu3", "N16", "Карточка предприятия + настройки", &TSpisok_ls::N16Click, ""},
      {false, "Menu3", "Menu4", "Категории плательщиков Для", nullptr, ""},
      {false, "Menu4", "N199", "мужчин <=1952 г.р. и женщин <=1956 г.р.", &TSpisok_ls::N199Click, ""},
      {false, "Menu4", "N200", "мужчин с 1953 по 1966 г.р. женщин с 1957 по 1966 г.р.", &TSpisok_ls::N200Click, ""},
      {false, "Menu4", "N201", "лиц 1967 г.р. и моложе", &TSpisok_ls::N201Click, ""},
      {false, "Menu3", "N84", "Список платежных поручений", &TSpisok_ls::N84Click, ""},
      {false, "Menu3", "N93", "Архивация", &TSpisok_ls::N93Click, ""},
      {false, "Menu3", "N94", "Список архивов", &TSpisok_ls::N94Click, ""},
      {false, "Menu3", "N97", "Список подразделений", &TSpisok_ls::N97Click, ""},
      {false, "Menu3", "N99", "Настройка выборки стажа", &TSpisok_ls::N99Click, ""},
      {false, "", "Menu5", "Навигация", nullptr, ""},
      {false, "Menu5", "Menu6", "Поиск", nullptr, ""},
      {false, "Menu6", "N39", "По ТН", &TSpisok_ls::N39Click, "F5"},
      {false, "Menu6", "N40", "По фамилии", &TSpisok_ls::N40Click, "Ctrl+F"},
      {false, "Menu6", "N66", "По стр.номеру", &TSpisok_ls::N66Click, ""},
      {false, "Menu6", "N146", "Перейти на следующий выделенный ЛС", &TSpisok_ls::N146Click, "Ctrl+C"},
      {false, "Menu5", "Menu7", "Выборка ЛС", nullptr, ""},
      {false, "Menu7", "N54", "Все", &TSpisok_ls::N54Click, "Ctrl+A"},
      {false, "Menu7", "N28", "Отменить выбор", &TSpisok_ls::N28Click, ""},
      {false, "Menu7", "N128", "Выборка пользователя", &TSpisok_ls::N128Click, ""},
      {false, "Menu7", "N79", "С базой ПФ >0 за период", &TSpisok_ls::N79Click, ""},
      {false, "N79", "N79_2", "Всех", &TSpisok_ls::N79Click, ""},
      {false, "N79", "N100", "Льготный стаж", &TSpisok_ls::N100Click, ""},
      {false, "N79", "N101", "Обычный стаж", &TSpisok_ls::N101Click, ""},
      {false, "N79", "N99_2", "Настройка выборки стажа", &TSpisok_ls::N99Click, ""},
      {false, "Menu7", "N01", "Всех с базой ПФ =0 за период", &TSpisok_ls::N01Click, ""},
      {false, "Menu7", "N121", "Для СЗВ-М", &TSpisok_ls::N121Click, ""},
      {false, "Menu7", "N220", "Не нулевой НДФЛ", &TSpisok_ls::N220Click, ""},
      {false, "Menu7", "N219", "Без доходов НДФЛ", &TSpisok_ls::N219Click, ""},
      {false, "Menu7", "N145", "Отрицательная сумма дохода", &TSpisok_ls::N145Click, ""},
      {false, "Menu7", "N51", "Всех со страховыми номерами", &TSpisok_ls::N51Click, ""},
      {false, "Menu7", "N52", "Всех без страховых номеров", &TSpisok_ls::N52Click, ""},
      {false, "Menu7", "N123", "Всех без ИНН", &TSpisok_ls::N123Click, ""},
      {false, "Menu7", "N133", "С одинаковыми СНИЛС", &TSpisok_ls::N133Click, ""},
      {false, "Menu7", "N165", "С одинаковыми ИНН", &TSpisok_ls::N165Click, ""},
      {false, "Menu7", "N27", "По типу плательщика", &TSpisok_ls::N27Click, ""},
      {false, "Menu7", "N55", "По номеру пачки", &TSpisok_ls::N55Click, ""},
      {false, "Menu7", "N59", "Всех с простым стажем", &TSpisok_ls::N59Click, ""},
      {false, "Menu7", "N62", "Всех со сложным стажем", &TSpisok_ls::N62Click, ""},
      {false, "Menu7", "N80", "Всех без записей о стаже", &TSpisok_ls::N80Click, ""},
      {false, "Menu7", "N82", "По номеру отдела", &TSpisok_ls::N82Click, ""},
      {false, "Menu7", "N88", "По подразделению", &TSpisok_ls::N88Click, ""},
      {false, "Menu7", "N6301", "База для  СЗВ-6-3 >0", &TSpisok_ls::N6301Click, ""},
      {false, "Menu7", "N1311", "Для ЕФС 1.3 (бюджет)", &TSpisok_ls::N1311Click, ""},
      {false, "Menu7", "N158", "Ивертирование выделения", &TSpisok_ls::N158Click, ""},
      {false, "Menu5", "N147", "Фильтр выделенных ЛС", &TSpisok_ls::N147Click, ""},
      {false, "", "Menu8", "Массовая работа ", nullptr, ""},
      {false, "Menu8", "Menu9", "Прием данных из программы \"Тескарон\"", nullptr, ""},
      {false, "Menu9", "N19", "Прием данных из программы \"Тескарон\" ПФ", &TSpisok_ls::N19Click, ""},
      {false, "Menu9", "N632", "Прием данных из программы \"Тескарон\" СЗВ-6-3", &TSpisok_ls::N632Click, ""},
      {false, "Menu9", "N70", "Прием данных из программы \"Тескарон\" НДФЛ", &TSpisok_ls::N70Click, ""},
      {false, "Menu9", "N143", "Прием данных из программы \"Тескарон\"  СЗВ-ТД", &TSpisok_ls::N143Click, ""},
      {false, "Menu9", "N1131", "Прием данных из программы \"Тескарон\"  ЕФС-1 1.3", &TSpisok_ls::N1131Click, ""},
      {false, "Menu8", "N29", "Установка стандартного стажа", &TSpisok_ls::N29Click, ""},
      {false, "Menu8", "N64", "Расчет старого стажа", &TSpisok_ls::N64Click, ""},
      {false, "Menu8", "N96", "Массовая разноска параметров стажа у выделенных ЛС", &TSpisok_ls::N96Click, ""},
      {false, "Menu8", "N98", "Переиндексация стажа у выделенных ЛС", &TSpisok_ls::N98Click, ""},
      {false, "Menu8", "N130", "Установка стажа госслужащим (муницип)", &TSpisok_ls::N130Click, ""},
      {false, "Menu8", "N58", "Смена типа плательщика у выделенных ЛЦ", &TSpisok_ls::N58Click, ""},
      {false, "Menu8", "N216", "Установка подразделения у выделенных ЛС", &TSpisok_ls::N216Click, ""},
      {false, "Menu8", "N119", "Очистка подразделения", &TSpisok_ls::N119Click, ""},
      {false, "Menu8", "N53", "Очистка номера пачки для ПФ у выделенных ЛС", &TSpisok_ls::N53Click, ""},
      {false, "Menu8", "N72", "Исправить отриц.суммы НДФЛ у выделенных ЛС", &TSpisok_ls::N72Click, ""},
      {false, "Menu8", "N86", "Пересчет перечисленных сумм", &TSpisok_ls::N86Click, ""},
      {false, "Menu8", "N89", "Экспорт задолженности", &TSpisok_ls::N89Click, ""},
      {false, "Menu8", "N90", "Импорт задолженности", &TSpisok_ls::N90Click, ""},
      {false, "Menu8", "N91", "Очистить задолженность за прошлый год", &TSpisok_ls::N91Click, ""},
      {false, "Menu8", "XML1", "Импорт начисленных(перечисленных) сумм из XML", &TSpisok_ls::XML1Click, "Ctrl+I"},
      {false, "", "Menu10", "Отчеты", nullptr, ""},
      {false, "Menu10", "Menu11", "Сопровождаемые сбросом в файл", nullptr, ""},
      {false, "Menu11", "N26", "Анкета (АДВ-1)", &TSpisok_ls::N26Click, ""},
      {false, "Menu11", "N36", "Справка о смерти  (АДВ-8)", nullptr, ""},
      {false, "Menu11", "N92", "Как подготовить отчет ПФ", &TSpisok_ls::N92Click, ""},
      {false, "Menu11", "N21", "ИНДС (СЗВ-1,СЗВ-3)", &TSpisok_ls::N21Click, ""},
      {false, "Menu11", "N61", "ИНДС  СЗВ-4-1 (сложный стаж)", &TSpisok_ls::N61Click, ""},
      {false, "Menu11", "N421", "ИНДС СЗВ-4-2 (простой стаж)", &TSpisok_ls::N421Click, ""},
      {false, "Menu11", "N621", "Формирование пачек СЗВ-6 (СПВ-1)", &TSpisok_ls::N621Click, ""},
      {false, "Menu11", "N6411", "Формирование пачек СЗВ-6-4 (СПВ-1)", &TSpisok_ls::N6411Click, ""},
      {false, "Menu11", "N611", "Раздел 6 РСВ-1 (СПВ-2)", &TSpisok_ls::N611Click, ""},
      {false, "Menu11", "N111", "Ведомость уплаты страх.взносов (АДВ-11)", &TSpisok_ls::N111Click, ""},
      {false, "Menu11", "N622", "Опись сведений, передаваемых страхователем (АДВ-6-2)", &TSpisok_ls::N622Click, ""},
      {false, "Menu11", "N633", "Формирование пачек СЗВ-6-3", &TSpisok_ls::N633Click, ""},
      {false, "Menu11", "N37", "Обмен страхового свидетельства  (АДВ-2)", &TSpisok_ls::N37Click, ""},
      {false, "Menu11", "N38", "Выдача дубликата (АДВ-3)", &TSpisok_ls::N38Click, ""},
      {false, "Menu11", "N56", "Сводная ведомость по предприятию  (АДВ-10)", &TSpisok_ls::N56Click, ""},
      {false, "Menu11", "N81", "Список выходящих на пенсию", &TSpisok_ls::N81Click, ""},
      {false, "Menu11", "N57", "Актуализация адресной части", &TSpisok_ls::N57Click, ""},
      {false, "Menu11", "N65", "Сведения о трудовом стаже (СЗВ-К)", &TSpisok_ls::N65Click, ""},
      {false, "Menu11", "N110", "Добровольное страхование (ДСВ-1)", &TSpisok_ls::N110Click, ""},
      {false, "Menu11", "N310", "Перечисления на добровольное страхование (ДСВ-3)", &TSpisok_ls::N310Click, ""},
      {false, "Menu11", "Menu12", "Помесячный отчет (СЗВ-М)", nullptr, ""},
      {false, "Menu12", "N120", "Создать отчет", &TSpisok_ls::N120Click, ""},
      {false, "Menu12", "N127", "Ранее созданные отчеты", &TSpisok_ls::N127Click, ""},
      {false, "Menu11", "N311", "Раздел 3 (ИФНС)", &TSpisok_ls::N311Click, ""},
      {false, "Menu11", "Menu13", "СЗВ-СТАЖ (ОДВ-1)", nullptr, ""},
      {false, "Menu13", "N125", "Создать отчет", &TSpisok_ls::N125Click, ""},
      {false, "Menu13", "N135", "Ранее созданные отчеты", &TSpisok_ls::N135Click, ""},
      {false, "Menu13", "N136", "Список льготных профессий", &TSpisok_ls::N136Click, ""},
      {false, "Menu11", "N132", "СЗВ-КОРР", &TSpisok_ls::N132Click, ""},
      {false, "Menu10", "Menu14", "Без сброса в файл", nullptr, ""},
      {false, "Menu14", "N30", "Расчетная ведомость", &TSpisok_ls::N30Click, ""},
      {false, "Menu14", "N42", "Поименный список", &TSpisok_ls::N42Click, ""},
      {false, "Menu14", "N46", "Отчет по льготникам", &TSpisok_ls::N46Click, ""},
      {false, "Menu14", "N22", "Отклонения (без страховых номеров)", &TSpisok_ls::N22Click, ""},
      {false, "Menu14", "N68", "Проверка налогов", &TSpisok_ls::N68Click, ""},
      {false, "Menu14", "N83", "Список лиц на которых не представлены сведения", &TSpisok_ls::N83Click, ""},
      {false, "Menu14", "N87", "Проверка превышения уплаченных сумм расчетных", &TSpisok_ls::N87Click, ""},
      {false, "Menu14", "N95", "Распределение уплаченных сумм по периодам", &TSpisok_ls::N95Click, ""},
      {false, "Menu14", "N634", "Проверка соответствия СЗВ-6-3 и кв.отчетов(СЗВ-6)", &TSpisok_ls::N634Click, ""},
      {false, "Menu14", "N635", "Суммы СЗВ-6-3", &TSpisok_ls::N635Click, ""},
      {false, "Menu14", "N641", "Базовые суммы для СЗВ-6-4", &TSpisok_ls::N641Click, ""},
      {false, "Menu14", "N112", "Суммы для РСВ-1", &TSpisok_ls::N112Click, ""},
      {false, "Menu14", "N124", "Отчет РСВ-ИФНС квартальный", &TSpisok_ls::N124Click, ""},
      {false, "Menu10", "Menu15", "НДФЛ", nullptr, ""},
      {false, "Menu15", "N210", "НДФЛ-2", &TSpisok_ls::N210Click, ""},
      {false, "Menu15", "N222", "2-НДФЛ для работника", &TSpisok_ls::N222Click, ""},
      {false, "Menu15", "N211", "Реестр", &TSpisok_ls::N211Click, ""},
      {false, "Menu15", "N131", "Реестр (по подразделениям)", &TSpisok_ls::N131Click, ""},
      {false, "Menu15", "N212", "Проверка", &TSpisok_ls::N212Click, ""},
      {false, "Menu15", "Menu16", "Сброс в файл", nullptr, ""},
      {false, "Menu16", "N213", "Подготовка файла", &TSpisok_ls::N213Click, ""},
      {false, "Menu16", "N218", "Проверка НДФЛ", &TSpisok_ls::N218Click, ""},
      {false, "Menu16", "N129", "Ранее созданные отчеты", &TSpisok_ls::N129Click, ""},
      {false, "Menu16", "N161", "Приложение 1 НДФЛ6", &TSpisok_ls::N161Click, ""},
      {false, "Menu15", "N221", "Сброс в декларацию о прибыли  (Приложение 2)", &TSpisok_ls::N221Click, ""},
      {false, "Menu15", "N76", "Расчет среднесписочной численности", &TSpisok_ls::N76Click, ""},
      {false, "Menu15", "N77", "Редактирование среднесписочной численности", &TSpisok_ls::N77Click, ""},
      {false, "Menu15", "N74", "Отчет по выделенным ЛС среднесписочной численности ", &TSpisok_ls::N74Click, ""},
      {false, "Menu15", "N78", "Сведения о среднесписочной численности", &TSpisok_ls::N78Click, ""},
      {false, "Menu15", "N623", "6-НДФЛ (2 страница)", &TSpisok_ls::N623Click, ""},
      {false, "Menu10", "Menu17", "Трудовые книжки", nullptr, ""},
      {false, "Menu17", "N139", "Трудовые книжки (СЗВ-ТД)", &TSpisok_ls::N139Click, ""},
      {false, "Menu17", "N141", "Снять выделение с записей", &TSpisok_ls::N141Click, ""},
      {false, "Menu17", "N142", "Сведения о трудовой деятельности, предоставляемые работнику работодателем (СТД-Р)", &TSpisok_ls::N142Click, ""},
      {false, "Menu10", "Menu18", "Персонифицированные сведения о физических лицах (ПСВ)", nullptr, ""},
      {false, "Menu18", "N150", "Создать отчет", &TSpisok_ls::N150Click, ""},
      {false, "Menu18", "N152", "Ранее созданные отчеты", &TSpisok_ls::N152Click, ""},
      {false, "Menu10", "N151", "ЕФС-1 ", nullptr, ""},
      {false, "N151", "Menu19", "1.1 (Трудовые книжки СЗВ-ТД)", nullptr, ""},
      {false, "Menu19", "N154", "Создать отчет", &TSpisok_ls::N154Click, ""},
      {false, "Menu19", "N141_2", "Снять выделение с записей", &TSpisok_ls::N141Click, ""},
      {false, "Menu19", "N142_2", "Сведения о трудовой деятельности, предоставляемые работнику работодателем (СТД-Р)", &TSpisok_ls::N142Click, ""},
      {false, "N151", "Menu20", "1.2 Стаж", nullptr, ""},
      {false, "Menu20", "N159", "Создать отчет", &TSpisok_ls::N159Click, ""},
      {false, "Menu20", "N135_2", "Ранее созданные отчеты", &TSpisok_ls::N135Click, ""},
      {false, "Menu20", "N136_2", "Список льготных профессий", &TSpisok_ls::N136Click, ""},
      {false, "N151", "Menu21", "1.3 (Бюджет)", nullptr, ""},
      {false, "Menu21", "N1310", "Создать отчет", &TSpisok_ls::N1310Click, ""},
      {false, "Menu21", "N1310Click1", "Ранее созданные отчеты", &TSpisok_ls::N1310Click1Click, ""},
      {false, "Menu21", "N1311_2", "Выборка ЛС", &TSpisok_ls::N1311Click, ""},
      {false, "N151", "N331", "Подраздел 3 (дсв-3 Добровольное страхование )", &TSpisok_ls::N331Click, ""},
      {false, "", "Menu22", "Помощь", nullptr, ""},
      {false, "Menu22", "N44", "О программе", &TSpisok_ls::N44Click, ""},
      {false, "Menu22", "N214", "Помощь", &TSpisok_ls::N214Click, "F1"},
      {false, "", "N43", "Выход", &TSpisok_ls::N43Click, "F10"},
      {true, "", "N2_2", "Суммы ПФ", &TSpisok_ls::N2Click, ""},
      {true, "", "N69_2", "Суммы НДФЛ", &TSpisok_ls::N69Click, ""},
      {true, "", "N4_2", "Кадровые данные", &TSpisok_ls::N4Click, ""},
      {true, "", "N3_2", "Стаж", &TSpisok_ls::N3Click, ""},
      {true, "", "N17_2", "Добавить", &TSpisok_ls::N17Click, ""},
      {true, "", "N15_2", "Удалить", &TSpisok_ls::N15Click, ""},
      {true, "", "Menu23", "Выделить ЛС с базой ПФ >0 за период", nullptr, ""},
      {true, "Menu23", "N79_3", "Всех", &TSpisok_ls::N79Click, ""},
      {true, "Menu23", "N100_2", "Льготный стаж", &TSpisok_ls::N100Click, ""},
      {true, "Menu23", "N101_2", "Обычный стаж", &TSpisok_ls::N101Click, ""},
      {true, "Menu23", "N99_3", "Настройка выборки стажа", &TSpisok_ls::N99Click, ""},
      {true, "", "N220_2", "Выделить ЛС с не нулевым НДФЛ", &TSpisok_ls::N220Click, ""},
};

}  // namespace

void TSpisok_ls::BuildMenus() {
  MainMenu1 = Add<vcl::MainMenu>("MainMenu1");
  PopupMenu1 = Add<vcl::PopupMenu>("PopupMenu1");
  for (const MenuEntry& e : kMenu) {
    vcl::Menu* menu = e.popup ? static_cast<vcl::Menu*>(PopupMenu1) : MainMenu1;
    vcl::MenuItem* item;
    if (*e.parent) {
      auto* parent = Find<vcl::MenuItem>(e.parent);
      item = parent->Add(e.name, e.caption, e.shortcut);
    } else {
      item = menu->Add(e.name, e.caption, e.shortcut);
    }
    if (e.handler) item->OnClick = [this, h = e.handler] { (this->*h)(); };
  }
  // The import from XML is reached by its key only.
  Find<vcl::MenuItem>("XML1")->SetVisible(false);
  // Never shown: the pre-2002 service of one account and the death certificate (АДВ-8).
  Find<vcl::MenuItem>("N63")->SetVisible(false);
  Find<vcl::MenuItem>("N36")->SetVisible(false);
  Find<vcl::MenuItem>("N43")->SetShortCut("F10");
}

void TSpisok_ls::BuildToolBar() {
  ToolBar1 = Add<vcl::ToolBar>("ToolBar1");
  struct Button {
    const char* name;
    const char* caption;
    const char* hint;
    void (TSpisok_ls::*handler)();
  };
  static const Button kButtons[] = {
      {"SpeedButton1", "Кадровые данные", "Кадровые данные (F3)", &TSpisok_ls::N4Click},
      {"SpeedButton2", "ПФ", "ПФ", &TSpisok_ls::N2Click},
      {"SpeedButton3", "НДФЛ", "НДФЛк", &TSpisok_ls::N69Click},
      {"SpeedButton4", "Стаж", "Стаж", &TSpisok_ls::N3Click},
      {"SpeedButton5", "Выбор ПФ", "Выделение ПФ", &TSpisok_ls::N79Click},
      {"SpeedButton6", "Выбор НДФЛ", "Выделение НДФЛ", &TSpisok_ls::N220Click},
      {"SpeedButton7", "Выбор СЗВ-М", "Выделение НДФЛ", &TSpisok_ls::N121Click},
      {"SpeedButton8", "Помощь", "Help F1", &TSpisok_ls::N214Click},
      {"SpeedButton9", "Выход", "Выход (F10)", &TSpisok_ls::N43Click},
  };
  for (const Button& b : kButtons) {
    auto* sb = Add<vcl::SpeedButton>(ToolBar1, b.name, b.caption);
    sb->SetHint(b.hint);
    sb->OnClick = [this, h = b.handler] { (this->*h)(); };
  }
}

void TSpisok_ls::ApplyYearRules(int y) {
  auto show = [this](const char* name, bool visible) {
    if (auto* item = Find<vcl::MenuItem>(name)) item->SetVisible(visible);
  };
  auto caption = [this](const char* name, const char* text) {
    if (auto* item = Find<vcl::MenuItem>(name)) item->SetCaption(text);
  };
  auto menuOf = [this](const char* caption) -> vcl::MenuItem* {
    return MainMenu1->FindItem(caption);
  };
  auto showPath = [&](const char* path, bool visible) {
    if (auto* item = menuOf(path)) item->SetVisible(visible);
  };

  show("N631", y == 2011 || y == 2012);
  show("N137", y <= 2016);
  show("N138", y <= 2009 || y >= 2020);
  show("N144", y <= 2009 || y >= 2020);
  if (y >= 2017) caption("N199", "застрахованных лиц");
  show("N200", y <= 2016);
  show("N201", y <= 2016);
  show("N99", y >= 2014);
  show("N99_2", y >= 2014);
  show("N100", y >= 2014);
  show("N101", y >= 2014);
  show("N01", y <= 2013);
  show("N6301", y <= 2012);
  show("N632", y == 2011 || y == 2012);
  show("N29", y <= 2009);
  show("N130", y >= 2017);
  show("N86", y >= 2010 && y <= 2013);
  show("N89", y <= 2013);
  show("N90", y <= 2013);
  show("N91", y <= 2013);
  show("N21", y <= 2001);
  if (y <= 2000) caption("N21", "ИНДС СЗВ-1");
  else if (y == 2001) caption("N21", "ИНДС СЗВ-3");
  show("N61", y >= 2002 && y <= 2009);
  show("N421", y >= 2002 && y <= 2009);
  show("N621", y >= 2010 && y <= 2012);
  show("N6411", y == 2013);
  show("N611", y >= 2014 && y <= 2016);
  show("N111", y <= 2013);
  show("N622", y >= 2010 && y <= 2016);
  if (y >= 2014) caption("N622", "Список пачек с ИС");
  show("N633", y == 2011 || y == 2012);
  show("N56", y <= 2001);
  show("N57", y <= 2013);
  show("N65", y >= 2002 && y <= 2013);
  show("N310", y <= 2022);
  showPath("Отчеты/Сопровождаемые сбросом в файл/Помесячный отчет (СЗВ-М)", y >= 2016);
  show("N311", y >= 2017);
  showPath("Отчеты/Сопровождаемые сбросом в файл/СЗВ-СТАЖ (ОДВ-1)", y >= 2017 && y <= 2022);
  show("N30", y <= 2009);
  show("N42", y <= 2009);
  show("N22", y <= 2009);
  show("N68", y <= 2009);
  show("N83", y <= 2009);
  show("N87", y <= 2013);
  show("N95", y >= 2010 && y <= 2013);
  show("N634", y == 2011 || y == 2012);
  show("N635", y == 2011 || y == 2012);
  show("N641", y == 2013);
  show("N112", y >= 2014);
  if (y >= 2017) caption("N112", "Суммы для РСВ (ИФНС) за год");
  show("N124", y >= 2017);
  if (y >= 2018) caption("N210", "2-НДФЛ для передачи в налоговую");
  show("N222", y >= 2018);
  show("N623", y >= 2021);
  showPath("Отчеты/Трудовые книжки", y <= 2022);
  show("N139", y <= 2009 || y >= 2020);
  showPath("Отчеты/Персонифицированные сведения о физических лицах (ПСВ)", y >= 2023);
  show("N151", y >= 2023);
  showPath("Отчеты/ЕФС-1/1.2 Стаж", y >= 2023);

  if (y >= 2023)
    if (auto* b = Find<vcl::SpeedButton>("SpeedButton7")) b->SetCaption("Выбор ПСВ");

  // Payroll banners are hidden before the years that have them.
  if (y < 2014) {
    Panel1->SetVisible(false);
    Panel2->SetVisible(false);
  }
  if (y <= 2016) Panel5->SetVisible(false);
}
