#include "win32app/own_dialogs.h"

namespace {
constexpr int kOk = 1, kCancel = 2;  // IDOK, IDCANCEL
}  // namespace

const DialogTemplate& MarkerNoteDialog()
{
    static const DialogTemplate dialog{0,
                                       "Add Marker",
                                       220,
                                       62,
                                       "MS Sans Serif",
                                       8,
                                       {
                                           {ControlKind::kStatic, -1, "Note (may stay empty):", 7, 7, 150, 8, {}},
                                           {ControlKind::kEdit, own_dialog::kNote, "", 7, 19, 206, 14, {}},
                                           {ControlKind::kDefPushButton, kOk, "OK", 109, 41, 50, 14, {}},
                                           {ControlKind::kPushButton, kCancel, "Cancel", 163, 41, 50, 14, {}},
                                       }};
    return dialog;
}

// Wide enough for a listing's line in the fixed-pitch font the list takes.
const DialogTemplate& SessionChooserDialog()
{
    static const DialogTemplate dialog{
        0,
        "Open Recording",
        440,
        200,
        "MS Sans Serif",
        8,
        {
            {ControlKind::kStaticNoPrefix, own_dialog::kSessionHeading, "", 7, 7, 426, 9, {}},
            {ControlKind::kListBox, own_dialog::kSessionList, "", 7, 18, 426, 152, {}},
            {ControlKind::kDefPushButton, kOk, "Open", 329, 178, 50, 14, {}},
            {ControlKind::kPushButton, kCancel, "Cancel", 383, 178, 50, 14, {}},
        }};
    return dialog;
}
