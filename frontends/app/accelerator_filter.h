#pragma once
// The accelerator table on the main window. It sees each key before the
// menu bar does, so Alt+S reaches the Settings command rather than the
// "&Settings..." mnemonic, with the focus in any pane.
#include <QObject>

class CMainFrame;

class AcceleratorFilter : public QObject {
public:
    explicit AcceleratorFilter(CMainFrame& frame) : QObject(nullptr), m_frame(frame) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int CommandFor(const QEvent* event) const;

    CMainFrame& m_frame;
};
