#pragma once
// Reports of the link and the logs go to the "Comm err: " pane through here.

// Appends the first count characters of text as one line. Always 1.
int ReportCommError(const char* text, int count);
