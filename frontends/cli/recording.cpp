/*
 * Prints an archive's sessions row by row, or one error with status 1, and builds the function
 * that tells a failure to both pane and console.
 */
#include "cli/recording.h"

#include <vector>

#include "cli/console_output.h"
#include "panes/list_disp.h"
#include "panes/main_frame_panes.h"
#include "record/archive_listing.h"

std::function<void(const std::string& line)> ReportToCommErr(MainFramePanes& panes, ConsoleOutput& console)
{
    // The panes themselves, not g_pMainFrame: a failure may come while the
    // session is being torn down.
    CListDisp& commErr = *panes.m_pCommErrPane;
    // Both are held by reference, so the console too must outlive the returned function.
    return [&commErr, &console](const std::string& line) {
        commErr.AppendLine(line);
        console.WriteError("kestrane-log: " + line);
    };
}

int PrintSessions(const std::string& path, ConsoleOutput& console)
{
    std::vector<SessionSummary> sessions;
    std::string error;
    if (!ListSessions(path, &sessions, &error)) {
        console.WriteError("kestrane-log: cannot read the archive " + path + ": " + error);
        return 1;
    }
    const std::string table = SessionTable(sessions);
    // Each pass prints up to a newline and resumes after it: for "a\nb\n" start goes 0, 2, 4 and
    // the loop ends.
    for (size_t start = 0; start < table.size();) {
        const size_t end = table.find('\n', start);
        console.WriteLine(table.substr(start, end - start));
        start = end + 1;
    }
    return 0;
}
