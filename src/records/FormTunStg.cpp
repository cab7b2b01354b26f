#include "records/FormTunStg.h"

TFormTunStg* FormTunStg = nullptr;

TFormTunStg::TFormTunStg() : AppForm("FormTunStg", "") {}
