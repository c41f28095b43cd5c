/*
 * Defines the view pointer, null at first, and the zero logging delay.
 */
#include "view/view_globals.h"

CLarkspinView* g_pView = nullptr;
std::atomic<int32_t> g_logDelaySec{0};
