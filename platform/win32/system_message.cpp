/*
 * Turns a system error code into text that can stand inside a longer message.
 */
#include "platform/win32/system_message.h"

#include <windows.h>

std::string SystemMessage(uint32_t code)
{
    char text[512] = {};
    const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                          text, sizeof text, nullptr);
    std::string message(text, length);
    // "Access is denied.\r\n" becomes "Access is denied".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    // A code the system has no text for gives length 0, hence "error 12345".
    return message.empty() ? "error " + std::to_string(code) : message;
}
