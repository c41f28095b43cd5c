#include "app/accelerator_filter.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>

#include "app/main_frame.h"
#include "res/resources.h"

namespace {

// The menu-bar position of the popup that holds a command, or -1.
int PopupHolding(int commandId)
{
    const std::vector<MenuBarEntry>& entries = MenuBar128();
    for (size_t position = 0; position < entries.size(); ++position) {
        for (const MenuItemResource& item : entries[position].items) {
            if (item.commandId == commandId) return static_cast<int>(position);
        }
    }
    return -1;
}

}  // namespace

int AcceleratorFilter::CommandFor(const QEvent* event) const
{
    const auto* key = static_cast<const QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers =
        key->modifiers() & (Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier);
    for (const AcceleratorResource& accelerator : Accelerators128()) {
        const int wanted =
            accelerator.key != 0 ? Qt::Key_A + (accelerator.key - 'A') : Qt::Key_F1 + accelerator.function - 1;
        Qt::KeyboardModifiers wantedModifiers;
        if (accelerator.alt) wantedModifiers |= Qt::AltModifier;
        if (accelerator.shift) wantedModifiers |= Qt::ShiftModifier;
        if (key->key() == wanted && modifiers == wantedModifiers) return accelerator.commandId;
    }
    return 0;
}

bool AcceleratorFilter::eventFilter(QObject* watched, QEvent* event)
{
    const bool shortcutOverride = event->type() == QEvent::ShortcutOverride;
    if (!shortcutOverride && event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only keys meant for the main window itself: not those of a dialog it opened.
    if (!widget || widget->window() != &m_frame || QApplication::activeModalWidget()) return false;
    const int command = CommandFor(event);
    if (command == 0) return false;
    if (shortcutOverride) {
        event->accept();  // deliver the key as a key press, not to the menu bar's mnemonic
        return true;
    }
    // As for a menu opened by hand: the frame readies the item's menu first,
    // and a grayed item's accelerator does nothing.
    if (QAction* item = m_frame.Action(command)) {
        m_frame.OnInitMenu();
        const int popup = PopupHolding(command);
        if (popup >= 0) m_frame.OnInitMenuPopup(popup);
        if (!item->isEnabled()) return true;
    }
    m_frame.RunCommand(command);
    return true;
}
