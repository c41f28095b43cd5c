/*
 * Defines the shared cell size; while both are zero, CListDisp::OnDraw stacks its lines at the
 * origin.
 */
#include "panes/text_cell.h"

int32_t g_charWidth = 0;
int32_t g_lineHeight = 0;
