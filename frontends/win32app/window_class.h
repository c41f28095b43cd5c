#pragma once
// A window's C++ object behind its HWND: the class registered once, and a
// procedure that finds the object by the pointer CreateWindowEx was given
// and hands it each message. An object so made has a `m_hwnd` member and an
// `OnMessage(UINT, WPARAM, LPARAM)` the procedure may call (befriend it).
#include <windows.h>

void RegisterWindowClass(HINSTANCE instance, const char* name, WNDPROC procedure, HBRUSH background,
                         HICON icon = nullptr);

template <typename Window>
LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        self->m_hwnd = hwnd;
        ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Window*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    return self ? self->OnMessage(message, wParam, lParam) : ::DefWindowProcA(hwnd, message, wParam, lParam);
}

// The object goes: no message reaches it after this.
inline void DetachWindow(HWND hwnd) { ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0); }
