#pragma once
// The Windows desktop's own small dialogs, laid out as the resources'
// dialogs are: a marker's note, and the sessions of an archive to open.
#include "res/resources.h"

namespace own_dialog {
inline constexpr int kNote = 1016;         // the marker's note
inline constexpr int kSessionList = 1017;  // one session a line, newest first
inline constexpr int kSessionHeading = 1018;
}  // namespace own_dialog

const DialogTemplate& MarkerNoteDialog();
const DialogTemplate& SessionChooserDialog();
