#pragma once
// kestrane-log's side of the session archive: the archive a run records
// into, and the listing of an archive's sessions.
#include <functional>
#include <memory>
#include <string>

#include "record/session_archive.h"

class ConsoleOutput;
class PortRegistry;
struct MainFramePanes;

// A failure of a recording or an export, for a person: one line on the Comm
// err pane and on standard error. The panes must outlive the reporter.
std::function<void(const std::string& line)> ReportToCommErr(MainFramePanes& panes, ConsoleOutput& console);
// The archive at path; a failure to record goes to the Comm err pane and
// to standard error. The panes must outlive the archive.
std::unique_ptr<SessionArchive> OpenArchive(const std::string& path, const PortRegistry& ports, MainFramePanes& panes,
                                            ConsoleOutput& console);
// Prints the sessions of the archive at path; the exit status.
int PrintSessions(const std::string& path, ConsoleOutput& console);
