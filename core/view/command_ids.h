/*
 * Gives the view's menu commands distinct integer ids between 32771 and 32784; the numbering has
 * gaps, so the values cannot be walked as a range.
 */
#pragma once
// Menu command ids the view handles.

inline constexpr int kCmdConnect = 32771;
inline constexpr int kCmdDisconnect = 32772;
inline constexpr int kCmdSettings = 32774;
inline constexpr int kCmdLogUtility = 32775;
inline constexpr int kCmdLogRun = 32777;
inline constexpr int kCmdClearDtcs = 32779;
inline constexpr int kCmdDumpMemory = 32782;
inline constexpr int kCmdCustomCommand = 32783;
inline constexpr int kCmdMonitorAddresses = 32784;
