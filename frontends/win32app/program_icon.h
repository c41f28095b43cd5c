#pragma once
// The program icon of the resources as a Windows icon, made once at run
// time from its pixels: the frame's and the About box's.
#include <windows.h>

HICON ProgramIcon();
