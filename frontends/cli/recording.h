#pragma once
// kestrane-log's side of the session archive: where its failures are told,
// and the listing of an archive's sessions.
#include <functional>
#include <string>

class ConsoleOutput;
struct MainFramePanes;

// A failure of a recording or an export, for a person: one line on the Comm
// err pane and on standard error. The panes must outlive the reporter.
std::function<void(const std::string& line)> ReportToCommErr(MainFramePanes& panes, ConsoleOutput& console);
// Prints the sessions of the archive at path; the exit status.
int PrintSessions(const std::string& path, ConsoleOutput& console);
