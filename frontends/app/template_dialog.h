#pragma once
// A modal dialog built from one of the resource templates: its controls at
// their positions in dialog units, in template (and tab) order, each found
// again by its id.
#include <QDialog>
#include <map>

#include "res/resources.h"
#include "platform/dialog_data.h"

class TemplateDialog : public QDialog {
public:
    TemplateDialog(int templateId, QWidget* parent);

    template <typename Widget>
    Widget* Control(int id) const
    {
        const auto control = m_controls.find(id);
        return control == m_controls.end() ? nullptr : qobject_cast<Widget*>(control->second);
    }

private:
    QWidget* MakeControl(const DialogControl& control);
    QRect ToPixels(const DialogControl& control) const;

    int m_baseX;  // the dialog font's base units
    int m_baseY;
    std::map<int, QWidget*> m_controls;
};

// The program's own dialogs: their data, filled before they run and read
// back from the controls on OK only.
class CSettingsDlg : public TemplateDialog {
public:
    explicit CSettingsDlg(QWidget* parent) : TemplateDialog(kDlgSettings, parent) {}
    bool Run(SettingsDialogData& data);
};

class CCustomCmdDlg : public TemplateDialog {
public:
    explicit CCustomCmdDlg(QWidget* parent);
    bool Run(CustomCommandDialogData& data);
};

class CMonitorAddrDlg : public TemplateDialog {
public:
    explicit CMonitorAddrDlg(QWidget* parent);
    bool Run(MonitorAddressDialogData& data);
};

class CAboutDlg : public TemplateDialog {
public:
    explicit CAboutDlg(QWidget* parent) : TemplateDialog(kDlgAbout, parent) {}
};
