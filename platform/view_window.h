#pragma once
// What the live view asks of the window that shows it. Invalidate may come
// from the receive thread: an implementation posts it to its window thread
// and never waits for that thread. The rest run on the window thread.
#include <optional>
#include <string>

struct SaveFileRequest {
    std::string defaultExtension;  // without the dot
    std::string defaultName;
    bool overwritePrompt = true;
};

class ViewWindow {
public:
    virtual ~ViewWindow() = default;
    // Repaint the whole view later, without erasing the background.
    virtual void Invalidate() = 0;
    // Gray a menu item by its command id and redraw the menu bar.
    virtual void GrayMenuItem(int commandId) = 0;
    // A modal warning with an OK button.
    virtual void MessageBox(const std::string& text, const std::string& caption) = 0;
    // A modal save dialog, starting in the user's home folder; the chosen
    // full path, or nothing on Cancel.
    virtual std::optional<std::string> ChooseSaveFile(const SaveFileRequest& request) = 0;
};
