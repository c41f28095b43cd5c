/*
 * Asks the X server for the three lock indicators by name, and gives no value when Qt is not
 * running on an X display.
 */
#include "app/lock_indicators.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <X11/XKBlib.h>

namespace {

bool IndicatorOn(Display* display, const char* name)
{
    int on = 0;
    // With True the atom is only looked up, not created; None means the server has no such name,
    // and the lock then counts as off.
    const Atom atom = XInternAtom(display, name, True);
    return atom != None && XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr) && on != 0;
}

}  // namespace

std::optional<LockStates> ReadLockStates()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->display() == nullptr) return std::nullopt;
    Display* display = x11->display();
    return LockStates{IndicatorOn(display, "Caps Lock"), IndicatorOn(display, "Num Lock"),
                      IndicatorOn(display, "Scroll Lock")};
}
