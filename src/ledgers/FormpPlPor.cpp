#include "ledgers/FormpPlPor.h"

TFormpPlPor* FormpPlPor = nullptr;

TFormpPlPor::TFormpPlPor() : AppForm("FormpPlPor", "Список платежных поручений") {}
