#pragma once
// A service that reaches into the desktop program: the ring check must refuse it.
#include <QString>
#include "app/main_frame.h"
