/*
 * Converts pixel positions to a row and column and writes each text into that row's string,
 * dropping texts outside the rows.
 */
#include "view/text_grid.h"

#include "panes/text_cell.h"
#include "view/view_globals.h"

TextGrid::TextGrid(int rows) : m_rows(static_cast<size_t>(rows)) {}

void TextGrid::TextOut(int x, int y, const char* text, int length)
{
    const int row = y / g_lineHeight;
    const int column = x / kPixelsPerColumn;
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < 0 || length <= 0) return;
    std::string& line = m_rows[static_cast<size_t>(row)];
    const size_t end = static_cast<size_t>(column + length);
    // A 3-character text at x 80 first pads an empty row to 13 columns.
    if (line.size() < end) line.resize(end, ' ');
    line.replace(static_cast<size_t>(column), static_cast<size_t>(length), text, static_cast<size_t>(length));
}
