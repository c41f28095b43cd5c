#pragma once
// kestrane-log's side of the session archive: the archive a run records
// into, and the listing of an archive's sessions.
#include <memory>
#include <string>

#include "record/session_archive.h"

class ConsoleOutput;
class PortRegistry;
struct MainFramePanes;

// The archive at path; a failure to record goes to the Comm err pane and
// to standard error. The panes must outlive the archive.
std::unique_ptr<SessionArchive> OpenArchive(const std::string& path, const PortRegistry& ports, MainFramePanes& panes,
                                            ConsoleOutput& console);
// Prints the sessions of the archive at path; the exit status.
int PrintSessions(const std::string& path, ConsoleOutput& console);
