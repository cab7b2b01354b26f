#include "ledgers/FormEditPoruch.h"

TFormEditPoruch* FormEditPoruch = nullptr;

TFormEditPoruch::TFormEditPoruch() : AppForm("FormEditPoruch", "") {}
