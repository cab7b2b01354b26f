#pragma once
// The whole window layer in one include, for the program's forms.
#include "platform/vcl/application.h"
#include "platform/vcl/component.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/data.h"
#include "platform/vcl/form.h"
#include "platform/vcl/grid.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/types.h"
