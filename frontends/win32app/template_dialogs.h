#pragma once
// The view's dialogs and the About box on Windows, each made by the dialog
// manager from its resource template in memory, its controls filled from
// the dialog's data before it shows and read back on OK.
#include <windows.h>

#include "platform/dialog_data.h"

bool RunSettingsDialog(HWND owner, SettingsDialogData& data);
bool RunCustomCommandDialog(HWND owner, CustomCommandDialogData& data);
bool RunMonitorAddressDialog(HWND owner, MonitorAddressDialogData& data);
void RunAboutDialog(HWND owner);
