#pragma once
// The view's dialogs and the About box on Windows, each made by the dialog
// manager from its resource template in memory, its controls filled from
// the dialog's data before it shows and read back on OK.
#include <windows.h>

#include <functional>
#include <string>

#include "platform/dialog_data.h"
#include "res/resources.h"

// What a dialog does with its controls: fill them before it shows, read
// them back on OK.
struct DialogExchange {
    std::function<void(HWND)> fill;
    std::function<void(HWND)> read;
};

// Any dialog laid out as the resources' are; true for OK. Its drop-down
// lists are filled with their items first.
bool RunTemplateDialog(HWND owner, const DialogTemplate& layout, const DialogExchange& exchange);
std::string DialogText(HWND dialog, int id);
void LimitText(HWND dialog, int id, size_t characters);

bool RunSettingsDialog(HWND owner, SettingsDialogData& data);
bool RunCustomCommandDialog(HWND owner, CustomCommandDialogData& data);
bool RunMonitorAddressDialog(HWND owner, MonitorAddressDialogData& data);
void RunAboutDialog(HWND owner);
