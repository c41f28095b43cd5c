/*
 * Gives the menus, string table and dialog templates one set of numbers to refer to each other by.
 * Commands and strings share a number space, because StringTable is keyed by both; control numbers
 * need to differ just within one dialog.
 */
#pragma once
// Resource and command numbers beyond the view's own commands.
#include "view/command_ids.h"

inline constexpr int kIdrMainFrame = 128;  // menu, accelerators, document-template string
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kCmdAppExit = 57665;
inline constexpr int kCmdAppAbout = 57664;
inline constexpr int kCmdNextPane = 57680;
inline constexpr int kCmdPrevPane = 57681;
inline constexpr int kStrAppTitle = 57344;
inline constexpr int kStrIdle = 57345;
inline constexpr int kStrIndicatorCaps = 59137;
inline constexpr int kStrIndicatorNum = 59138;
inline constexpr int kStrIndicatorScroll = 59139;

inline constexpr int kDlgAbout = 100;
inline constexpr int kDlgSettings = 133;
inline constexpr int kDlgCustomCommand = 135;
inline constexpr int kDlgMonitorAddresses = 136;

// Controls of the dialogs.
inline constexpr int kCtlPort = 1007;
inline constexpr int kCtlLogDelay = 1008;
inline constexpr int kCtlDisplayComm = 1015;
// First of a run: the monitor-address dialog adds 0 to 7, taking 1016 to 1023, so a ninth field
// would collide with kCtlRaw.
inline constexpr int kCtlFirstEdit = 1016;
inline constexpr int kCtlRaw = 1024;
inline constexpr int kCtlFiltered = 1025;
