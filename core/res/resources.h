#pragma once
// The program's resources as data: the menu bar, the accelerators, the
// string table, the dialog templates, the version information and the icon.
// The front-end builds its menus, shortcuts, status tips and dialogs from
// these tables, so each text has one home.
#include <map>
#include <string>
#include <vector>

#include "res/resource_ids.h"

struct MenuItemResource {
    const char* text;
    int commandId;
    bool grayed;
};

// A popup with its items, or a command placed directly on the bar.
struct MenuBarEntry {
    const char* title;
    int commandId;  // 0 for a popup
    std::vector<MenuItemResource> items;
};

const std::vector<MenuBarEntry>& MenuBar128();

struct AcceleratorResource {
    char key;      // a letter, or 0 with function set
    int function;  // 6 for F6
    bool alt;
    bool shift;
    int commandId;
};

const std::vector<AcceleratorResource>& Accelerators128();

// Texts by number; a command's prompt is its text before the first line feed.
const std::map<int, std::string>& StringTable();
std::string StatusPrompt(int commandId);

enum class ControlKind {
    kDefPushButton,
    kPushButton,
    kGroupBox,
    kStatic,
    kStaticNoPrefix,
    kIcon,
    kDropDownList,
    kAutoCheckBox,
    kAutoRadioButton,
    kEdit,
    kListBox,
};

struct DialogControl {
    ControlKind kind;
    int id;  // -1 for controls without one
    const char* text;
    int x, y, width, height;         // dialog units
    std::vector<const char*> items;  // of a drop-down list
};

struct DialogTemplate {
    int id;
    const char* caption;
    int width, height;  // dialog units
    const char* fontName;
    int pointSize;
    std::vector<DialogControl> controls;  // template order, also the tab order
};

const DialogTemplate& Dialog(int id);

struct VersionResource {
    const char* fileVersion;
    const char* productVersion;
    std::map<std::string, std::string> strings;
};

const VersionResource& VersionInfo();

// The seven fields of the document-template string, separated by line feeds.
const char* DocumentTemplateString();
std::string DocumentTemplateField(int index);

// The 32 x 32, 16-colour program icon in XPM form.
const char* const* ProgramIconXpm();
