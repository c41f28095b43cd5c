#pragma once
// A core tree in which data reaches up into the view: the include check must refuse it.
#include "view/larkspin_view.h"
