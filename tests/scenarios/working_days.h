// The working days of the subsystems: per subsystem the fixtures of its day (scenario lines,
// ';;' between lines) and one entry per command that writes a file or shows a print (the
// dialog answers, the menu path and the notice that names the files made). The working-day
// test runs them in one session; the scale benchmark runs them on the same tables grown to
// thousands of accounts.
//
// A command that writes a file of the statutory formats table names its format and chooses
// the menu command of the format's row of the day's year, as the row spells it. Every format
// of the table is made so on one of the days (WorkingDay.EveryFormatIsMadeOnADay).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/statutory_formats.h"

namespace workingdays {

using core::StatutoryFormatId;

struct Command {
  std::string label;
  std::string lines;  // scenario lines, ';;' between lines
  std::optional<StatutoryFormatId> format = std::nullopt;
};

struct Day {
  std::string name;
  int year;          // the reporting year the day opens
  std::string head;  // today, fixtures
  std::vector<Command> commands;
};

const char* const kTaxHead =
    "today 2024-01-15;;"
    "fixture spr/TUNING.DBF NAME=ООО Ромашка & сын; INN=7701234567; KPP=770101001; N_NAL=7701; OKATO=45286575; "
    "OTHET=Петрова Анна Сергеевна; EXPORT=..; REGION=087; RAION=001; NOMER=012345;;"
    "fixture 2023/pdr2015.dbf NM_PDR=3; OKATO=45286580; KPP=770102001; N_NAL=7702; PODR=Филиал <Север>;;"
    "fixture 2023/sps_ls.dbf FAM=АНДРЕЕВ; IMA=АНДРЕЙ; TN=      1; IDENT=0.01; REZ=true; PRIZ=true; OKATO=3; "
    "STR_NOM=112-233-445 95; SEX=true; TYPE_DOC=21; SERIA=45 01; NOMER=123456; DAT_BORN=1980-05-17; GRAGD=643; "
    "DATE_POST=2023-03-01;;"
    "fixture 2023/sps_ls.dbf FAM=Ёлкина-О'Нил; IMA=ЕЛЕНА; TN=      2; IDENT=0.02; REZ=true; PRIZ=true; "
    "STR_NOM=123-456-789 64; INN=771234567859; TYPE_DOC=21; SERIA=45 02; NOMER=654321; DAT_BORN=1981-06-18; "
    "DATE_POST=2023-03-02; DATE_UVOL=2023-12-31;;"
    "fixture 2023/sps_ls.dbf FAM=ВЛАСОВ; IMA=ВЛАС; TN=      3; IDENT=0.03; PRIZ=false;;"
    "fixture 2023/NAL_SUM.DBF IDENT=0.01; PRZ=0; MES=1; DOXOD=2000; SUM_DOX=10000;;"
    "fixture 2023/NAL_SUM.DBF IDENT=0.01; PRZ=0; MES=3; DOXOD=2000; SUM_DOX=10000;;"
    "fixture 2023/NAL_SUM.DBF IDENT=0.02; PRZ=4; MES=3; DOXOD=1010; SUM_DOX=5000;;"
    "fixture 2023/bs2017.dbf IDENT=0.01; NS3=30000; TP3=НР; SUM3=30000;;"
    "fixture 2023/bs2017.dbf IDENT=0.02; NS3=5000; TP3=НР; SUM3=5000;;"
    "fixture 2023/pn2012.dbf IDENT=0.01; NLS3=3900;;"
    "fixture 2023/pn2012.dbf IDENT=0.02; NLS3=650";

inline const Day kTaxDay{
    "Tax",
    2023,
    kTaxHead,
    {
        {"6-НДФЛ (2 страница)", "dialog PeriodOtchNdfl ok;; menu Spisok_ls Отчеты/НДФЛ/6-НДФЛ (2 страница)"},
        {"2-НДФЛ для работника", "dialog PeriodOtchNdfl ok;; menu Spisok_ls Отчеты/НДФЛ/2-НДФЛ для работника"},
        {"Реестр", "dialog PeriodOtchNdfl ok;; menu Spisok_ls Отчеты/НДФЛ/Реестр"},
        {"Проверка", "dialog PeriodOtchNdfl ok;; menu Spisok_ls Отчеты/НДФЛ/Проверка"},
        {"Реестр (по подразделениям)", "dialog PeriodOtchNdfl ok;; menu Spisok_ls Отчеты/НДФЛ/Реестр (по подразделениям)"},
        {"ПСВ",
         "dialog FormSpkMonth ok ComboBox1.ItemIndex = 2; DateEdit1.Text = 05.04.2023; DirectoryEdit1.Text = ..; "
         "CheckBox1.Checked = True;; menu Spisok_ls Отчеты/Персонифицированные сведения о физических лицах (ПСВ)/Создать отчет;; expect message \"Сформирован файл:\\n*\" caption \"Сообщение\"",
         StatutoryFormatId::Psv},
        {"Раздел 3 (ИФНС)",
         "dialog FormSpkRsv ok RadioGroup1.ItemIndex = 0;; dialog FormSpkStr ok RxSpinEdit1.Value = 5;; "
         "menu Spisok_ls Отчеты/Сопровождаемые сбросом в файл/Раздел 3 (ИФНС);; expect message \"Сформированы файлы:\\n*/exp_rsv/01-2023.tmp\\n*/exp_rsv/01-2023.inf\" caption \"Сообщение\";; expect message \"Архив данных года сохранен:\\n*/arc/*.zip\" caption \"Сообщение\"",
         StatutoryFormatId::RsvSection3},
        {"Приложение 1 НДФЛ6",
         "dialog PeriodOtchNdfl ok CSpinEdit1.Value = 1; CheckBox3.Checked = True;; "
         "menu Spisok_ls Отчеты/НДФЛ/Сброс в файл/Приложение 1 НДФЛ6;; expect message \"Сформирован*:\\n*/exp_ndfl/2023-*.tmp*\" caption \"Сообщение\"",
         StatutoryFormatId::Ndfl6Appendix},
        {"Сведения о среднесписочной численности",
         "dialog FormChsl ok RxCalcEdit1.Value = 2;; menu Spisok_ls Отчеты/НДФЛ/Сведения о среднесписочной численности;; expect message \"Сформирован файл:\\n*\" caption \"Сообщение\"",
         StatutoryFormatId::Headcount},
        {"Отчет РСВ-ИФНС квартальный",
         "dialog FormSpkRsv ok RadioGroup1.ItemIndex = 0;; menu Spisok_ls Отчеты/Без сброса в файл/Отчет РСВ-ИФНС квартальный"},
    },
};

// The 2-НДФЛ file (until 2020) and the profit declaration's appendix of dividends.
const char* const kTax2020Head =
    "today 2021-01-20;;"
    "fixture spr/TUNING.DBF NAME=ООО Ромашка & сын; INN=7701234567; KPP=770101001; N_NAL=7701; OKATO=45286575; "
    "OTHET=Петрова Анна Сергеевна; EXPORT=..; REGION=087; RAION=001; NOMER=012345;;"
    "text spr/tunbud.amb \\n\\n\\n85.11;;"
    "fixture 2020/sps_ls.dbf FAM=АНДРЕЕВ; IMA=АНДРЕЙ; TN=      1; IDENT=0.01; REZ=true; PRIZ=true; TP_NDFL=1; "
    "TYPE_DOC=21; SERIA=45 01; NOMER=123456; DAT_BORN=1980-05-17; GRAGD=643; PD_NAL3=130; VZ_NAL3=130;;"
    "fixture 2020/sps_ls.dbf FAM=Ёлкина-О'Нил; IMA=ЕЛЕНА; TN=      2; IDENT=0.02; REZ=true; PRIZ=true; TP_NDFL=1; "
    "INN=771234567859; TYPE_DOC=21; SERIA=45 02; NOMER=654321; DAT_BORN=1981-06-18; GRAGD=643;;"
    "fixture 2020/NAL_SUM.DBF IDENT=0.01; PRZ=0; MES=1; DOXOD=2000; SUM_DOX=10000;;"
    "fixture 2020/NAL_SUM.DBF IDENT=0.01; PRZ=2; MES=3; DOXOD=1010; SUM_DOX=1000;;"
    "fixture 2020/NAL_SUM.DBF IDENT=0.02; PRZ=0; MES=2; DOXOD=2000; SUM_DOX=5000";

inline const Day kTax2020Day{
    "Tax2020",
    2020,
    kTax2020Head,
    {
        {"Подготовка файла",
         "dialog PeriodOtchNdfl ok CSpinEdit1.Value = 5; CheckBox2.Checked = True;; "
         "menu Spisok_ls Отчеты/НДФЛ/Сброс в файл/Подготовка файла;; expect message \"Сформирован файл:\\n*\" caption \"Сообщение\"",
         StatutoryFormatId::Ndfl2},
        {"Приложение 2",
         "dialog PeriodOtchNdfl ok CSpinEdit1.Value = 5;; "
         "menu Spisok_ls Отчеты/НДФЛ/Сброс в декларацию о прибыли  (Приложение 2);; expect message \"Сформирован файл:\\n*\" caption \"Сообщение\"",
         StatutoryFormatId::ProfitAppendix},
    },
};

const char* const kPfrHead =
    "today 2022-02-10;;"
    "fixture spr/TUNING.DBF NAME=ООО \"Ромашка\" & Ко; REGION=087; RAION=001; NOMER=012345; INN=7701234567; "
    "KPP=770101001; DOLG=Директор; FIO=Иванов Иван Иванович;;"
    "fixture 2021/sps_ls.dbf FAM=ЯКОВЛЕВ; IMA=ЯКОВ; OTCH=ЯКОВЛЕВИЧ; TN=      1; IDENT=0.01; STR_NOM=112-233-445 95; "
    "PRIZ=true; COUNT_STG=1; DAT_BORN=1980-01-02;;"
    "fixture 2021/sps_ls.dbf FAM=Ёлкин-О'Брайен; IMA=ПЁТР; TN=      2; IDENT=0.02; STR_NOM=112-233-446 96; PRIZ=true; "
    "COUNT_STG=1; DATE_UVOL=2021-12-31; DAT_BORN=1985-07-14;;"
    "fixture 2021/sps_ls.dbf FAM=АНДРЕЕВ; IMA=АНДРЕЙ; TN=      3; IDENT=0.03; STR_NOM=123-456-789 64;;"
    "fixture 2021/SPS_STG.DBF IDENT=0.01; POZ=1; DATA_N=2021-01-01; DATA_E=2021-12-31;;"
    "fixture 2021/SPS_STG.DBF IDENT=0.02; POZ=1; DATA_N=2021-01-01; DATA_E=2021-12-31;;"
    "fixture 2021/bs2017.dbf IDENT=0.01; NS1=100; NS2=100; NS3=100; NS4=100; NS5=100; NS6=100; NS7=100; NS8=100; "
    "NS9=100; NS10=100; NS11=100; NS12=100;;"
    "fixture 2021/bs2017.dbf IDENT=0.02; NS1=250.5; NS2=250.5; NS3=250.5; NS4=250.5; NS5=250.5; NS6=250.5; "
    "NS7=250.5; NS8=250.5; NS9=250.5; NS10=250.5; NS11=250.5; NS12=250.5;;"
    "fixture 2021/SPS_kor.DBF IDENT=0.01; MONTH=2; SUMMA1=1234.56; SUMMA2=1234.56;;"
    "book TR/1.stg VID=1; DN=2021-01-15; DOLG=Инженер; DOKUM=Приказ; DATA_D=2021-01-15; N_DOC=1-к; PR=true;;"
    "book TR/2.stg VID=5; DN=2021-01-29; DOLG=Врач; STAT=77; PUNKT=3; DOKUM=Приказ; DATA_D=2021-01-29; N_DOC=4-к; "
    "PR=true";

inline const Day kPfrDay{
    "Pfr",
    2021,
    kPfrHead,
    {
        {"СЗВ-М",
         "dialog FormSpkMonth ok ComboBox1.ItemIndex = 2; ComboBox2.ItemIndex = 0; DirectoryEdit1.Text = ..; "
         "CheckBox1.Checked = True;; menu Spisok_ls Отчеты/Сопровождаемые сбросом в файл/Помесячный отчет (СЗВ-М)/Создать отчет;; expect message \"Сформирован файл:\\n*\" caption \"Сообщение\"",
         StatutoryFormatId::Szvm},
        {"СЗВ-СТАЖ",
         "dialog FormSpkStag ok ComboBox2.ItemIndex = 0; DirectoryEdit1.Text = ..; CheckBox1.Checked = True;; "
         "menu Spisok_ls Отчеты/Сопровождаемые сбросом в файл/СЗВ-СТАЖ (ОДВ-1)/Создать отчет;; expect message \"Сформирован файл:\\n*\" caption \"Сообщение\"",
         StatutoryFormatId::SzvStag},
        {"СЗВ-СТАЖ отменяющая",
         "dialog FormSpkStag ok ComboBox2.ItemIndex = 4; DirectoryEdit1.Text = ..; CheckBox1.Checked = True;; "
         "dialog FormKorPer ok ComboBox1.Text = 2022;; "
         "menu Spisok_ls Отчеты/Сопровождаемые сбросом в файл/СЗВ-СТАЖ (ОДВ-1)/Создать отчет;; expect message \"Сформирован файл:\\n*\" caption \"Сообщение\"",
         StatutoryFormatId::SzvStagKorr},
        {"СЗВ-КОРР",
         "dialog FormSpkKorr ok ComboBox1.ItemIndex = 0; ComboBox2.ItemIndex = 0; DirectoryEdit1.Text = ..; "
         "CheckBox1.Checked = True;; dialog FormKorPer ok ComboBox1.Text = 2022;; "
         "menu Spisok_ls Отчеты/Сопровождаемые сбросом в файл/СЗВ-КОРР;; expect message \"Сформирован файл:\\n*\" caption \"Сообщение\"",
         StatutoryFormatId::SzvKorr},
        {"СЗВ-ТД",
         "dialog FormSpkMonth1 ok ComboBox1.ItemIndex = 0; RadioGroup1.ItemIndex = 0; DirectoryEdit1.Text = ..; "
         "CheckBox1.Checked = True;; menu Spisok_ls Отчеты/Трудовые книжки/Трудовые книжки (СЗВ-ТД);; expect message \"Сформирован файл:\\n*\" caption \"Сообщение\"",
         StatutoryFormatId::SzvTd},
        {"СТД-Р",
         "dialog FormSpkMonth1 ok ComboBox1.ItemIndex = 0; RadioGroup1.ItemIndex = 1; DirectoryEdit1.Text = ..; "
         "CheckBox1.Checked = True;; menu Spisok_ls Отчеты/Трудовые книжки/Сведения о трудовой деятельности, "
         "предоставляемые работнику работодателем (СТД-Р);; expect message \"Сформирован файл:\\n*\" caption \"Сообщение\"",
         StatutoryFormatId::StdR},
    },
};

const char* const kEfs1Head =
    "today 2025-02-10;;"
    "fixture spr/TUNING.DBF NAME=ГБУ \"Школа\" & сад; REGION=087; RAION=001; NOMER=012345; INN=7701234567; "
    "KPP=770101001; DOLG=Директор; FIO=Иванов Иван Иванович; EXPORT=..; NM_PCHK=4;;"
    "text spr/tuning.amb 1027700132195;;"
    "text spr/tunbud.amb \\n\\n\\n\\n1.01;;"
    "fixture spr/OTDEL.DBF NOMER=5; NAME=Бухгалтерия;;"
    "fixture 2024/sps_ls.dbf FAM=ЯКОВЛЕВ; IMA=ЯКОВ; TN=      1; IDENT=0.01; STR_NOM=112-233-445 95; PRIZ=true; "
    "COUNT_STG=2; DAT_BORN=1980-01-02;;"
    "fixture 2024/sps_ls.dbf FAM=Ёлкина-О'Нил; IMA=ЕЛЕНА; TN=      2; IDENT=0.02; STR_NOM=112-233-446 96; PRIZ=true; "
    "COUNT_STG=1; DATE_UVOL=2024-12-31; DAT_BORN=1985-07-14;;"
    "fixture 2024/sps_ls.dbf FAM=АНДРЕЕВ; IMA=АНДРЕЙ; TN=      3; IDENT=0.03; STR_NOM=123-456-789 64; "
    "DAT_BORN=1979-11-30;;"
    "fixture 2024/SPS_STG.DBF IDENT=0.01; POZ=1; DATA_N=2024-01-01; DATA_E=2024-06-30; TERR_USL=РКС; RK=1.4;;"
    "fixture 2024/SPS_STG.DBF IDENT=0.01; POZ=2; DATA_N=2024-07-01; DATA_E=2024-12-31;;"
    "fixture 2024/SPS_STG.DBF IDENT=0.02; POZ=1; DATA_N=2024-01-01; DATA_E=2024-12-31;;"
    "fixture 2024/bs2017.dbf IDENT=0.01; NS1=100; NS2=100; NS3=100; NS4=100; NS5=100; NS6=100; NS7=100; NS8=100; "
    "NS9=100; NS10=100; NS11=100; NS12=100;;"
    "fixture 2024/bs2017.dbf IDENT=0.02; NS1=250.5; NS2=250.5; NS3=250.5; NS4=250.5; NS5=250.5; NS6=250.5; "
    "NS7=250.5; NS8=250.5; NS9=250.5; NS10=250.5; NS11=250.5; NS12=250.5;;"
    "fixture 2024/sps_bud.dbf IDENT=0.02; MONTH=3; POZ=1; YEAR=2024; DATA_N=2024-03-01; DATA_F=2024-03-31; "
    "OTDEL=Терапия; DOLG=В0101; KAT_P=101; KVAL=науч-305н; STVK=1; CHAS=168; CHAS_R=168;;"
    "fixture 2024/sum_bud.dbf IDENT=0.02; MONTH=3; POZ=1; KOD=ОВ-01; SUMMA=30000;;"
    "fixture 2024/plat.dbf NOMER=15; DATE=2024-03-05; DATE_ISP=2024-03-06; SUMMA=300;;"
    "fixture 2024/dobr.dbf IDENT=0.01; NOMER=15; SUM_R=100; SUM_S=50;;"
    "fixture 2024/dobr.dbf IDENT=0.02; NOMER=15; SUM_R=0; SUM_S=150;;"
    "book TR/1.stg VID=1; DN=2024-03-04; DOLG=Инженер; PODR=5; DOKUM=Приказ; DATA_D=2024-03-01; N_DOC=12-к;;"
    "book TR/2.stg VID=1; DN=2020-01-09; DOLG=Врач; DOKUM=Приказ; DATA_D=2020-01-09; N_DOC=3-к;;"
    "book TR/2.stg VID=5; DN=2024-03-29; DOLG=Врач; STAT=77; PUNKT=3; DOKUM=Приказ; DATA_D=2024-03-29; N_DOC=40-к";

inline const Day kEfs1Day{
    "Efs1",
    2024,
    kEfs1Head,
    {
        {"1.1 (Трудовые книжки СЗВ-ТД)",
         "dialog FormSpkMonth1 ok ComboBox1.ItemIndex = 2; RadioGroup1.ItemIndex = 0; DateEdit1.Date = 05.04.2024; "
         "DirectoryEdit1.Text = ..; CheckBox1.Checked = True;; "
         "menu Spisok_ls Отчеты/ЕФС-1/1.1 (Трудовые книжки СЗВ-ТД)/Создать отчет;; expect message \"Сформирован файл:\\n*\" caption \"Сообщение\"",
         StatutoryFormatId::Efs11},
        {"1.2 Стаж",
         "dialog FormSpkStag ok ComboBox1.ItemIndex = 0; DateEdit1.Date = 10.02.2025; DirectoryEdit1.Text = ..; "
         "CheckBox1.Checked = True;; menu Spisok_ls Отчеты/ЕФС-1/1.2 Стаж/Создать отчет;; expect message \"Сформирован файл:\\n*\" caption \"Сообщение\"",
         StatutoryFormatId::Efs12},
        {"1.3 (Бюджет)",
         "dialog FormSpkMonth ok ComboBox1.ItemIndex = 2; ComboBox2.ItemIndex = 0; DateEdit1.Date = 05.04.2025; "
         "DirectoryEdit1.Text = ..; CheckBox1.Checked = True;; menu Spisok_ls Отчеты/ЕФС-1/1.3 (Бюджет)/Создать отчет;; expect message \"Сформирован файл:\\n*\" caption \"Сообщение\"",
         StatutoryFormatId::Efs13},
        {"Подраздел 3 (ДСВ-3)",
         "dialog FormpPlPor ok;; dialog PerOtchDataPchk ok CSpinEdit1.Value = 4; DateEdit1.Date = 03.02.2025;; "
         "menu Spisok_ls Отчеты/ЕФС-1/Подраздел 3 (дсв-3 Добровольное страхование );; expect message \"Сформирован файл:\\n*\" caption \"Сообщение\"",
         StatutoryFormatId::Efs3},
    },
};

// The quarterly packets: СЗВ-6, ДСВ-1, ДСВ-3 and СЗВ-6-3 of 2011, СЗВ-6-4 of 2013, section 6 of
// РСВ-1 of 2015.
// The pack number is the one the dialog proposes: the register refuses a number twice.
const char* const kQuarterly2011Head =
    "today 2011-04-05;;"
    "fixture spr/TUNING.DBF NAME=ООО \"Ромашка\" & Ко; REGION=087; RAION=001; NOMER=012345; INN=7701234567; "
    "KPP=770101001; EXPORT=..; NM_PCHK=1; NAME_PF=УПФР в Тверском районе;;"
    "fixture 2011/PAY.dbf KOD=НР; NAME=Наемные работники; PR=1; PROC1=14; PRC1=6;;"
    "fixture 2011/sps_ls.dbf FAM=АНДРЕЕВ; IMA=ИВАН; TN=      1; IDENT=0.01; STR_NOM=112-233-445 95; PRIZ=true; "
    "DATA_DBR=2011-03-01; ADR_REG=643,Москва г,,,,Тверская ул,1,,5; IND_REG=125009;;"
    "fixture 2011/sps_ls.dbf FAM=Ёлкина-О'Нил; IMA=ЕЛЕНА; TN=      2; IDENT=0.02; STR_NOM=112-233-446 96; PRIZ=true;;"
    "fixture 2011/sps_ls.dbf FAM=ВЛАСОВ; IMA=ВЛАС; TN=      3; IDENT=0.03; STR_NOM=123-456-789 64;;"
    "fixture 2011/SPS_STG.DBF IDENT=0.01; POZ=1; DATA_N=2011-01-01; DATA_E=2011-03-31; TERR_USL=РКС; RK=1.15;;"
    "fixture 2011/SPS_STG.DBF IDENT=0.02; POZ=1; DATA_N=2011-02-15; DATA_E=2011-06-30;;"
    "fixture 2011/pn_sum.dbf IDENT=0.01; TP1=НР; SUM1=10000; NLS1=1400; NLN1=600;;"
    "fixture 2011/pn_sum.dbf IDENT=0.02; TP2=НР; SUM2=5000; NLS2=700; NLN2=300;;"
    "fixture 2011/plat.dbf NOMER=15; DATE=2011-03-05; DATE_ISP=2011-03-06; SUMMA=300;;"
    "fixture 2011/dobr.dbf IDENT=0.01; NOMER=15; SUM_R=100; SUM_S=50;;"
    "fixture 2011/bs_sum.dbf IDENT=0.01; TP1=НР; SUM1=1000; NLS1=900; TPN1=НР; SUMP1=99; TP2=НР; NLN2=500; OB_D2=400;;"
    "fixture 2011/bs_sum.dbf IDENT=0.02; TPN3=НР; SUMP3=200";

inline const Day kQuarterly2011Day{
    "Quarterly2011",
    2011,
    kQuarterly2011Head,
    {
        {"СЗВ-6 (СПВ-1)",
         "dialog PerOtch ok ListBox1.ItemIndex = 3; DateEdit1.Date = 05.04.2011;; "
         "menu Spisok_ls Формирование пачек СЗВ-6 (СПВ-1);; expect message \"Сформирован*:\\n*\" caption \"Сообщение\""},
        {"ДСВ-1", "dialog PerOtchDataPchk ok DateEdit1.Date = 05.04.2011;; menu Spisok_ls Добровольное страхование (ДСВ-1);; expect message \"Сформирован файл:\\n*\" caption \"Сообщение\""},
        {"ДСВ-3",
         "dialog FormpPlPor ok;; dialog PerOtchDataPchk ok DateEdit1.Date = 05.04.2011;; "
         "menu Spisok_ls Перечисления на добровольное страхование (ДСВ-3);; expect message \"Сформирован файл:\\n*\" caption \"Сообщение\""},
        {"СЗВ-6-3", "dialog PerOtch ok DateEdit1.Date = 01.02.2012;; menu Spisok_ls Формирование пачек СЗВ-6-3;; expect message \"Сформирован*:\\n*\" caption \"Сообщение\""},
        {"Суммы СЗВ-6-3", "menu Spisok_ls Отчеты/Без сброса в файл/Суммы СЗВ-6-3"},
        {"Проверка СЗВ-6-3", "menu Spisok_ls Отчеты/Без сброса в файл/Проверка соответствия СЗВ-6-3 и кв.отчетов(СЗВ-6)"},
    },
};

const char* const kQuarterly2013Head =
    "today 2013-04-10;;"
    "fixture spr/TUNING.DBF NAME=ООО \"Ромашка\" & Ко; REGION=087; RAION=001; NOMER=012345; INN=7701234567; "
    "KPP=770101001; EXPORT=..; NM_PCHK=1;;"
    "fixture 2013/PAY.dbf KOD=НР; NAME=Наемные работники; PR=1; PROC1=22; PRC1=0;;"
    "fixture 2013/sps_ls.dbf FAM=АНДРЕЕВ; IMA=ИВАН; TN=      1; IDENT=0.01; STR_NOM=112-233-445 95; PRIZ=true;;"
    "fixture 2013/sps_ls.dbf FAM=Ёлкина-О'Нил; IMA=ЕЛЕНА; TN=      2; IDENT=0.02; STR_NOM=112-233-446 96; PRIZ=true;;"
    "fixture 2013/SPS_STG.DBF IDENT=0.01; POZ=1; DATA_N=2013-01-01; DATA_E=2013-03-31; TERR_USL=РКС;;"
    "fixture 2013/SPS_STG.DBF IDENT=0.02; POZ=1; DATA_N=2013-02-15; DATA_E=2013-06-30;;"
    "fixture 2013/bs2013.dbf IDENT=0.01; TP1=НР; NS1=12000; SUM1=10000; NN1=2000; TP2=НР; NS2=12000; SUM2=10000;;"
    "fixture 2013/bs2013.dbf IDENT=0.02; TP2=НР; NS2=5000; SUM2=5000; TP3=НР; NS3=5000; SUM3=5000;;"
    "fixture 2013/pn2012.dbf IDENT=0.01; NLS1=1400; NLN1=600; NLS2=1400; NLN2=600;;"
    "fixture 2013/pn2012.dbf IDENT=0.02; NLS2=700; NLS3=700";

inline const Day kQuarterly2013Day{
    "Quarterly2013",
    2013,
    kQuarterly2013Head,
    {
        {"СЗВ-6-4 (СПВ-1)",
         "dialog PerOtch ok ListBox1.ItemIndex = 3; ComboBox1.ItemIndex = 0; ComboBox2.ItemIndex = 0; "
         "DateEdit1.Date = 10.04.2013;; menu Spisok_ls Формирование пачек СЗВ-6-4 (СПВ-1);; expect message \"Сформирован*:\\n*\" caption \"Сообщение\""},
        {"Базовые суммы для СЗВ-6-4", "menu Spisok_ls Базовые суммы для СЗВ-6-4"},
    },
};

const char* const kQuarterly2015Head =
    "today 2015-07-20;;"
    "fixture spr/TUNING.DBF NAME=ООО \"Ромашка\" & Ко; REGION=087; RAION=001; NOMER=012345; INN=7701234567; "
    "KPP=770101001; EXPORT=..; NM_PCHK=1;;"
    "fixture 2015/PAY.dbf KOD=НР; NAME=Наемные работники; PR=1; PROC1=22; PRC1=0;;"
    "fixture 2015/sps_ls.dbf FAM=АНДРЕЕВ; IMA=ИВАН; TN=      1; IDENT=0.01; STR_NOM=112-233-445 95; PRIZ=true;;"
    "fixture 2015/sps_ls.dbf FAM=Ёлкина-О'Нил; IMA=ЕЛЕНА; TN=      2; IDENT=0.02; STR_NOM=112-233-446 96; PRIZ=true; "
    "DATE_UVOL=2015-12-31;;"
    "fixture 2015/SPS_STG.DBF IDENT=0.01; POZ=1; DATA_N=2015-01-15; DATA_E=2015-12-31;;"
    "fixture 2015/SPS_STG.DBF IDENT=0.02; POZ=1; DATA_N=2015-04-01; DATA_E=2015-12-31;;"
    "fixture 2015/bs2013.dbf IDENT=0.01; TP4=НР; NS4=10000; SUM4=10000; TP5=НР; NS5=10000; SUM5=10000;;"
    "fixture 2015/bs2013.dbf IDENT=0.02; TP6=НР; NS6=5000; SUM6=5000;;"
    "fixture 2015/pn2012.dbf IDENT=0.01; NLS4=2200; NLS5=2200;;"
    "fixture 2015/pn2012.dbf IDENT=0.02; NLS6=1100";

inline const Day kQuarterly2015Day{
    "Quarterly2015",
    2015,
    kQuarterly2015Head,
    {
        {"Раздел 6 РСВ-1 (СПВ-2)",
         "dialog PerOtchPens2014 ok RadioGroup1.ItemIndex = 1; DateEdit1.Date = 20.07.2015;; "
         "dialog FormSpkStr ok RxSpinEdit1.Value = 11;; menu Spisok_ls Раздел 6 РСВ-1 (СПВ-2);; expect message \"Сформирован*:\\n*\" caption \"Сообщение\";; expect message \"Архив данных года сохранен:\\n*/arc/*.zip\" caption \"Сообщение\""},
        {"Суммы для РСВ-1", "menu Spisok_ls Суммы для РСВ-1"},
    },
};

// The packets of the older years: СЗВ-4 and АДВ-1 of 2008, the statements АДВ-10 and АДВ-11
// of 2001.
const char* const kPackets2008Head =
    "today 2009-02-10;;"
    "fixture spr/TUNING.DBF NAME=ООО \"Ромашка\" & Ко; REGION=087; RAION=001; NOMER=012345; INN=7701234567; "
    "KPP=770101001; EXPORT=..; NM_PCHK=1;;"
    "fixture spr/type_pay.dbf TYPE=НР; NAME=Наемные работники;;"
    "fixture spr/DOCS.DBF KOD_DOC=21; NAME=Паспорт гражданина РФ; KOD_PF=ПАСПОРТ РОССИИ;;"
    "fixture 2008/PAY.dbf KOD=НР; NAME=Наемные работники; PR=0; PROC1=14; PRC1=6;;"
    "fixture 2008/sps_ls.dbf FAM=АНДРЕЕВ; IMA=ИВАН; TN=      1; IDENT=0.01; STR_NOM=112-233-445 95; PRIZ=true; "
    "KAT_PAY=НР; SUMMA1=10000; SUMMA2=10000; SEX=true; DAT_BORN=1970-02-01; TYPE_DOC=21; "
    "ADR_REG=643,Москва г,,,,Тверская ул,1,,5; IND_REG=125009;;"
    "fixture 2008/sps_ls.dbf FAM=Ёлкина-О'Нил; IMA=ЕЛЕНА; TN=      2; IDENT=0.02; STR_NOM=112-233-446 96; PRIZ=true; "
    "KAT_PAY=НР; SUMMA1=5000; DAT_BORN=1980-05-06; DATE_UVOL=2008-12-31;;"
    "fixture 2008/sps_ls.dbf FAM=ВЛАСОВ; IMA=ВЛАС; TN=      3; IDENT=0.03; STR_NOM=123-456-789 64;;"
    "fixture 2008/SPS_STG.DBF IDENT=0.01; POZ=1; DATA_N=2008-01-01; DATA_E=2008-12-31; TERR_USL=РКС; RK=1.15";

inline const Day kPackets2008Day{
    "Packets2008",
    2008,
    kPackets2008Head,
    {
        {"СЗВ-4-1", "dialog PerOtch ok XMLGroup.ItemIndex = 0; ListBox1.ItemIndex = 2; CSpinEdit1.Value = 3;; menu Spisok_ls ИНДС  СЗВ-4-1 (сложный стаж);; expect message \"Сформирован*:\\n*\" caption \"Сообщение\""},
        {"СЗВ-4-2", "dialog PerOtch ok XMLGroup.ItemIndex = 1; ListBox1.ItemIndex = 2; CSpinEdit1.Value = 4;; menu Spisok_ls ИНДС СЗВ-4-2 (простой стаж);; expect message \"Сформирован*:\\n*\" caption \"Сообщение\""},
        {"АДВ-1", "dialog PerOtchDataPchk ok CSpinEdit1.Value = 15;; menu Spisok_ls Анкета (АДВ-1);; expect message \"Сформирован файл:\\n*\" caption \"Сообщение\""},
    },
};

const char* const kPackets2001Head =
    "today 2002-01-20;;"
    "fixture spr/TUNING.DBF NAME=ООО \"Ромашка\" & Ко; REGION=087; RAION=001; NOMER=012345; INN=7701234567; "
    "KPP=770101001; EXPORT=..; NM_PCHK=1;;"
    "fixture spr/type_pay.dbf TYPE=НР; NAME=Наемные работники;;"
    "fixture 2001/PAY.dbf KOD=НР; NAME=Наемные работники; PR=0; PROC1=28; PRC1=0;;"
    "fixture 2001/prch_sum.dbf PRCH_N12=5000;;"
    "fixture 2001/uplat.dbf YEAR=2001; SUM_STR=5000;;"
    "fixture 2001/sps_ls.dbf FAM=АНДРЕЕВ; IMA=ИВАН; TN=      1; IDENT=0.01; STR_NOM=112-233-445 95; PRIZ=true; "
    "KAT_PAY=НР; PCHK=1; SUMMA1=10000; SUMMA12=10000;;"
    "fixture 2001/sps_ls.dbf FAM=Ёлкина-О'Нил; IMA=ЕЛЕНА; TN=      2; IDENT=0.02; STR_NOM=112-233-446 96; PRIZ=true; "
    "KAT_PAY=НР; PCHK=2; SUMMA6=5000; DATE_UVOL=2001-12-31";

inline const Day kPackets2001Day{
    "Packets2001",
    2001,
    kPackets2001Head,
    {
        {"АДВ-10",
         "dialog PerOtch ok XMLGroup.ItemIndex = 0; ListBox1.ItemIndex = 2; CSpinEdit1.Value = 3; CSpinEdit2.Value = 0;; dialog PrchSum ok;; "
         "menu Spisok_ls Отчеты/Сопровождаемые сбросом в файл/Сводная ведомость по предприятию  (АДВ-10);; expect message \"Сформирован файл:\\n*\" caption \"Сообщение\""},
        {"АДВ-11",
         "dialog PerOtch ok XMLGroup.ItemIndex = 1; ListBox1.ItemIndex = 2; CSpinEdit1.Value = 4;; dialog PrchSum ok;; "
         "menu Spisok_ls Отчеты/Сопровождаемые сбросом в файл/Ведомость уплаты страх.взносов (АДВ-11);; expect message \"Сформирован файл:\\n*\" caption \"Сообщение\""},
    },
};

// The lists and statements of "Без сброса в файл" and the retirees' list of 2005.
const char* const kLists2005Head =
    "today 2005-10-10;;"
    "fixture spr/TUNING.DBF NAME=ООО \"Ромашка\" & Ко; REGION=087; RAION=001; NOMER=012345;;"
    "fixture str/OTDEL.DBF NOMER=1;;"
    "fixture 2005/pay.dbf KOD=НР; PROC1=14; PRC1=6; PR=2;;"
    "fixture 2005/sps_ls.dbf FAM=ИВАНОВ; IMA=ИВАН; TN=      1; IDENT=0.01; PRIZ=true; KAT_PAY=НР; SEX=true; "
    "DAT_BORN=1945-03-05; PCHK=5; SUMMA7=1000; IND_REG=142700; "
    "ADR_REG=643,Московская обл,Ленинский р-н,Видное г,,Школьная ул,7,,15;;"
    "fixture 2005/sps_ls.dbf FAM=Ёлкина-О'Нил; TN=      2; IDENT=0.02; PRIZ=true; KAT_PAY=НР; SEX=false; "
    "DAT_BORN=1950-01-01; PCHK=5; SUMMA8=500; DATE_UVOL=2005-12-31;;"
    "fixture 2005/sps_ls.dbf FAM=СИДОРОВ; TN=      3; IDENT=0.03; PRIZ=true; KAT_PAY=ИПЕД; SUM1=77; PCHK=7; SUMMA9=300;;"
    "fixture 2005/sps_ls.dbf FAM=АНДРЕЕВ; TN=      4; IDENT=0.04; PCHK=7; SUMMA9=300;;"
    "fixture 2005/SPS_STG.DBF IDENT=0.02; POZ=1; DATA_N=2005-02-01; DATA_E=2005-06-30";

inline const Day kListsDay{
    "Lists",
    2005,
    kLists2005Head,
    {
        {"Расчетная ведомость",
         "dialog PerOtch ok ListBox1.ItemIndex = 5; CSpinEdit1.Value = 3;; "
         "menu Spisok_ls Отчеты/Без сброса в файл/Расчетная ведомость"},
        {"Поименный список",
         "dialog PerOtch ok ListBox1.ItemIndex = 5; CSpinEdit1.Value = 3;; menu Spisok_ls Отчеты/Без сброса в файл/Поименный список"},
        {"Отклонения",
         "dialog PerOtch ok ListBox1.ItemIndex = 5; CSpinEdit1.Value = 3;; "
         "menu Spisok_ls Отчеты/Без сброса в файл/Отклонения (без страховых номеров)"},
        {"Проверка налогов",
         "dialog PerOtch ok ListBox1.ItemIndex = 5; CSpinEdit1.Value = 3;; menu Spisok_ls Отчеты/Без сброса в файл/Проверка налогов"},
        {"Список лиц без сведений",
         "menu Spisok_ls Отчеты/Без сброса в файл/Список лиц на которых не представлены сведения"},
        {"Список выходящих на пенсию",
         "menu Spisok_ls Отчеты/Сопровождаемые сбросом в файл/Список выходящих на пенсию;; "
         "expect message \"Неверный путь к Верилон!!\" caption \"Предупреждение\""},
    },
};

const char* const kLists2024Head =
    "today 2024-07-10;;"
    "fixture spr/TUNING.DBF NAME=ООО \"Ромашка\" & Ко; REGION=087; RAION=001; NOMER=012345;;"
    "fixture 2024/sps_ls.dbf FAM=ИВАНОВ; TN=      1; IDENT=0.01; PRIZ=true;;"
    "fixture 2024/sps_ls.dbf FAM=Ёлкина-О'Нил; TN=      2; IDENT=0.02; PRIZ=true; DATE_UVOL=2024-12-31;;"
    "fixture 2024/SPS_STG.DBF IDENT=0.01; POZ=1; DATA_N=2024-01-01; DATA_E=2024-12-31; OS_USL=27-1;;"
    "fixture 2024/SPS_STG.DBF IDENT=0.02; POZ=1; DATA_N=2024-04-01; DATA_E=2024-04-30; OS_USL=27-1";

inline const Day kLists2024Day{
    "Lists2024",
    2024,
    kLists2024Head,
    {
        {"Отчет по льготникам",
         "dialog PerOtchPens2014 ok RadioGroup1.ItemIndex = 1; CSpinEdit1.Value = 2;; "
         "menu Spisok_ls Отчеты/Без сброса в файл/Отчет по льготникам"},
    },
};

// Every day, in the order above.
inline const std::vector<const Day*> kDays{&kTaxDay, &kTax2020Day, &kPfrDay, &kEfs1Day, &kQuarterly2011Day, &kQuarterly2013Day, &kQuarterly2015Day, &kPackets2008Day, &kPackets2001Day, &kListsDay, &kLists2024Day};

}  // namespace workingdays
