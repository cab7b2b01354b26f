#include "records/FormPodrazd.h"

TFormPodrazd* FormPodrazd = nullptr;

TFormPodrazd::TFormPodrazd() : AppForm("FormPodrazd", "") {}
