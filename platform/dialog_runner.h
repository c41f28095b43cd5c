#pragma once
// Runs the view's modal dialogs; each returns true for OK, false for Cancel.
#include <string>

#include "platform/dialog_data.h"

class DialogRunner {
public:
    virtual ~DialogRunner() = default;
    virtual bool RunSettings(SettingsDialogData& data) = 0;
    virtual bool RunCustomCommand(CustomCommandDialogData& data) = 0;
    virtual bool RunMonitorAddresses(MonitorAddressDialogData& data) = 0;
};
