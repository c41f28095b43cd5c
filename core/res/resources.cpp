#include "res/resources.h"

#include <stdexcept>

const std::vector<MenuBarEntry>& MenuBar128()
{
    // An entry is either a popup, with command 0 and a list of items, or a direct command with an
    // empty list, so exactly one of the two is filled in. Disconnect is the one item that starts
    // grayed. The ampersand marks the mnemonic letter that follows it.
    static const std::vector<MenuBarEntry> menu = {
        {"&File", 0, {{"E&xit", kCmdAppExit, false}}},
        {"&Help", 0, {{"&About Kestrane...", kCmdAppAbout, false}}},
        {"&Settings...", kCmdSettings, {}},
        {"Send Command",
         0,
         {{"Clear DTC's", kCmdClearDtcs, false},
          {"Dump Memory", kCmdDumpMemory, false},
          {"Custom Command...", kCmdCustomCommand, false}}},
        {"Log_Utility...", kCmdLogUtility, {}},
        {"Log_Run...", kCmdLogRun, {}},
        {"Action",
         0,
         {{"&Connect", kCmdConnect, false},
          {"&Disconnect", kCmdDisconnect, true},
          {"Enter addresses to monitor", kCmdMonitorAddresses, false}}},
    };
    return menu;
}

const std::vector<AcceleratorResource>& Accelerators128()
{
    // The fields are key, function key, alt, shift and command. {'C', 0, true, false, ...} is
    // therefore Alt+C, and {0, 6, false, true, ...} is Shift+F6, which steps back through the
    // panes where plain F6 steps forward.
    static const std::vector<AcceleratorResource> accelerators = {
        {'C', 0, true, false, kCmdConnect},    {'D', 0, true, false, kCmdDisconnect},
        {'L', 0, true, false, kCmdLogUtility}, {'S', 0, true, false, kCmdSettings},
        {0, 6, false, false, kCmdNextPane},    {0, 6, false, true, kCmdPrevPane},
    };
    return accelerators;
}

const std::map<int, std::string>& StringTable()
{
    // Command texts may hold two parts split by a line feed: the long prompt for the status line,
    // then a short name. The map keeps a single text per number, so a number entered twice would
    // lose one of its texts without any compile error. The entry for kIdrMainFrame is split by
    // line feeds too, but into document-template fields.
    static const std::map<int, std::string> strings = {
        {kIdrMainFrame, DocumentTemplateString()},
        {kCmdConnect, "Connects to the COM port"},
        {kCmdDisconnect, "Disconnects from the COM port"},
        {kCmdSettings, "Change the COM settings"},
        {kCmdLogUtility, "Log all communication bytes to a file"},
        {kCmdLogRun, "Logs run data to a file"},
        {kCmdClearDtcs, "Clears all the DTC's "},
        {kCmdDumpMemory, "Dumps the flash memory"},
        {kCmdCustomCommand, "Allows you to enter your own command to send"},
        {kCmdMonitorAddresses, "Displays a dialog box to enter up to 8 addressess to monitor"},
        {kStrAppTitle, "Kestrane"},
        {kStrIdle, "Ready"},
        {57653, "Split the active window into panes\nSplit"},
        {kCmdAppAbout, "Display program information, version number and copyright\nAbout"},
        {kCmdAppExit, "Quit the application; prompts to save documents\nExit"},
        {kCmdNextPane, "Switch to the next window pane\nNext Pane"},
        {kCmdPrevPane, "Switch back to the previous window pane\nPrevious Pane"},
        {59136, "EXT"},
        {kStrIndicatorCaps, "CAP"},
        {kStrIndicatorNum, "NUM"},
        {kStrIndicatorScroll, "SCRL"},
        {59140, "OVR"},
        {59141, "REC"},
        {61184, "Change the window size"},
        {61185, "Change the window position"},
        {61186, "Reduce the window to an icon"},
        {61187, "Enlarge the window to full size"},
        {61188, "Switch to the next document window"},
        {61189, "Switch to the previous document window"},
        {61190, "Close the active window and prompts to save the documents"},
        {61202, "Restore the window to normal size"},
        {61203, "Activate Task List"},
        {61445, "Close print preview mode\nCancel Preview"},
    };
    return strings;
}

std::string StatusPrompt(int commandId)
{
    const auto text = StringTable().find(commandId);
    // An unknown command gives an empty prompt and not an error, so a command may go without a
    // text.
    if (text == StringTable().end()) return {};
    // Without a line feed, find returns npos and substr takes the whole text. For kCmdNextPane the
    // cut leaves "Switch to the next window pane" and drops "Next Pane".
    return text->second.substr(0, text->second.find('\n'));
}

namespace {

using K = ControlKind;

const std::vector<DialogTemplate>& Dialogs()
{
    static const std::vector<DialogTemplate> dialogs = {
        {kDlgAbout,
         "About Kestrane",
         217,
         55,
         "MS Sans Serif",
         8,
         {
             {K::kIcon, -1, "", 11, 17, 20, 20, {}},
             {K::kStaticNoPrefix, -1, "Kestrane Version " KESTRANE_VERSION, 40, 10, 119, 8, {}},
             {K::kDefPushButton, kIdOk, "OK", 178, 7, 32, 14, {}},
         }},
        {kDlgSettings,
         "TTY Settings...",
         212,
         116,
         "MS Sans Serif",
         8,
         {
             {K::kDefPushButton, kIdOk, "OK", 155, 67, 37, 14, {}},
             {K::kPushButton, kIdCancel, "Cancel", 155, 87, 37, 14, {}},
             {K::kGroupBox, -1, "Logging Delay", 135, 7, 70, 52, {}},
             {K::kGroupBox, -1, "COM Options", 14, 7, 114, 52, {}},
             {K::kStatic, -1, "Port:", 35, 22, 15, 8, {}},
             {K::kDropDownList, kCtlPort, "", 55, 20, 48, 62, {"COM1", "COM2", "COM3", "COM4"}},
             {K::kAutoCheckBox, kCtlDisplayComm, "Display Comm Data", 43, 41, 77, 10, {}},
             {K::kDropDownList, kCtlLogDelay, "", 144, 20, 48, 62, {"0 sec", "1 sec", "2 sec", "10 sec"}},
             {K::kAutoRadioButton, kCtlFiltered, "Show FILTERED MPH and RPM", 23, 67, 121, 10, {}},
             {K::kAutoRadioButton, kCtlRaw, "Show RAW MPH and RPM", 23, 79, 103, 10, {}},
         }},
        {kDlgCustomCommand,
         "Dialog",
         186,
         124,
         "MS Sans Serif",
         8,
         {
             {K::kDefPushButton, kIdOk, "OK", 129, 7, 50, 14, {}},
             {K::kPushButton, kIdCancel, "Cancel", 129, 24, 50, 14, {}},
             {K::kEdit, kCtlFirstEdit, "", 15, 89, 154, 14, {}},
             {K::kStatic, -1, "Enter command to send.", 15, 14, 78, 8, {}},
             {K::kStatic, -1, "Separate values with commas", 15, 29, 95, 8, {}},
             {K::kStatic, -1, "Enter values in lowercase HEX.  ex: f4,56,a", 15, 74, 138, 8, {}},
             {K::kStatic, -1, "Enter all bytes up to (but not including) cksum", 15, 44, 144, 8, {}},
             {K::kStatic, -1, "Enter a value for length, but I will re-calculate it", 15, 59, 148, 8, {}},
         }},
        {kDlgMonitorAddresses,
         "Dialog",
         194,
         256,
         "MS Sans Serif",
         8,
         {
             {K::kDefPushButton, kIdOk, "OK", 137, 7, 50, 14, {}},
             {K::kPushButton, kIdCancel, "Cancel", 137, 24, 50, 14, {}},
             {K::kEdit, kCtlFirstEdit, "", 108, 65, 40, 14, {}},
             {K::kStatic, -1, "Enter addresses to monitor.", 14, 30, 88, 8, {}},
             {K::kStatic, -1, "Enter values in lowercase HEX.  ex: f4,56,a", 14, 48, 138, 8, {}},
             {K::kEdit, kCtlFirstEdit + 1, "", 108, 87, 40, 14, {}},
             {K::kEdit, kCtlFirstEdit + 2, "", 108, 109, 40, 14, {}},
             {K::kEdit, kCtlFirstEdit + 3, "", 108, 131, 40, 14, {}},
             {K::kEdit, kCtlFirstEdit + 4, "", 108, 153, 40, 14, {}},
             {K::kEdit, kCtlFirstEdit + 5, "", 108, 175, 40, 14, {}},
             {K::kEdit, kCtlFirstEdit + 6, "", 108, 197, 40, 14, {}},
             {K::kEdit, kCtlFirstEdit + 7, "", 108, 219, 40, 14, {}},
         }},
    };
    return dialogs;
}

}  // namespace

const DialogTemplate& Dialog(int id)
{
    // A linear search is enough for so short a list. The reference returned points into the static
    // table, so it outlives the call.
    for (const DialogTemplate& dialog : Dialogs()) {
        if (dialog.id == id) return dialog;
    }
    // Unlike StatusPrompt, a missing number is an error here: there is no empty template to fall
    // back on, so the caller gets an exception with the number in its text.
    throw std::out_of_range("no dialog template " + std::to_string(id));
}

const VersionResource& VersionInfo()
{
    static const VersionResource version = {
        KESTRANE_VERSION,
        KESTRANE_VERSION,
        {
            {"CompanyName", ""},
            {"FileDescription", "Kestrane"},
            {"FileVersion", KESTRANE_VERSION},
            {"InternalName", "kestrn"},
            {"LegalTrademarks", ""},
            {"OriginalFilename", "kestrn.EXE"},
            {"ProductName", "Kestrane"},
            {"ProductVersion", KESTRANE_VERSION},
        },
    };
    return version;
}

// Fields are found by counting line feeds, so the empty fourth and fifth ones must keep theirs:
// dropping one would shift the document names after them to a lower index.
const char* DocumentTemplateString() { return "kestrn.exe\nKestrane\nkestrn\n\n\nkestrn.Document\nkestrn Document"; }

std::string DocumentTemplateField(int index)
{
    const std::string text = DocumentTemplateString();
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        // Each pass moves start just past the next line feed. For index 1 the first one is at 10,
        // so start becomes 11 and the field runs to the line feed at 19: "Kestrane".
        start = text.find('\n', start);
        // Index 7 or above runs out of line feeds and gives an empty string, the same answer as
        // for the empty fields 3 and 4.
        if (start == std::string::npos) return {};
        ++start;
    }
    // The last field has no line feed after it: npos minus start is then a huge count, which
    // substr cuts down to the end of the text.
    return text.substr(start, text.find('\n', start) - start);
}
