#pragma once
// What the view's dialogs exchange with their controls: filled from the live
// values before a dialog runs, read back only on OK.
#include <array>
#include <string>

#include "common/monitor_slots.h"

struct SettingsDialogData {
    int m_port = -1;            // drop-down 1007: COM1..COM4
    int m_displayCommData = 0;  // check box 1015
    int m_logDelay = -1;        // drop-down 1008: 0, 1, 2, 10 seconds
    int m_filtered = 1;         // radio button 1025
    int m_raw = 0;              // radio button 1024
};

struct CustomCommandDialogData {
    std::string m_command;  // edit 1016, at most 60 characters
};

struct MonitorAddressDialogData {
    std::array<std::string, kMonitorSlots> m_addr;  // edits 1016..1023, at most 8 characters each
};
