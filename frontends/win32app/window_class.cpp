/*
 * Registers a window class from a zeroed WNDCLASSA, so what is not set here, such as style and
 * extra bytes, stays zero.
 */
#include "win32app/window_class.h"

void RegisterWindowClass(HINSTANCE instance, const char* name, WNDPROC procedure, HBRUSH background, HICON icon)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = icon;
    windowClass.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    ::RegisterClassA(&windowClass);
}
