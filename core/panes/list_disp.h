#pragma once
// CListDisp, a read-only scrolling list of text lines. Lines arrive from
// both threads; the line store is guarded by m_lock and the pane never
// calls out while holding it, except to its window's non-blocking calls.
#include <functional>
#include <string>
#include <vector>

#include "common/thread_safety.h"
#include "platform/pane_window.h"

class DrawContext;

class CListDisp {
public:
    static constexpr int kMaxLines = 300;
    static constexpr int kLinesDropped = 100;

    explicit CListDisp(PaneWindow& window);
    virtual ~CListDisp() = default;
    CListDisp(const CListDisp&) = delete;
    CListDisp& operator=(const CListDisp&) = delete;

    using LineObserver = std::function<void(const std::string& line)>;

    void SetLabel(const std::string& label);
    // Told of every line as it is appended, on the appending thread. Set
    // once, before any line arrives.
    void SetLineObserver(LineObserver observer) { m_observer = std::move(observer); }
    void AppendLine(const std::string& text);
    void ClearLines();
    void OnInitialUpdate();
    void OnDraw(DrawContext& dc);

    const std::string& Label() const { return m_label; }
    std::vector<std::string> Lines() const;

private:
    mutable Mutex m_lock;
    std::string m_label;                                  // written once, before any line
    std::vector<std::string> m_lines GUARDED_BY(m_lock);  // oldest first
    int m_maxLineLen GUARDED_BY(m_lock) = 10;             // never shrinks
    ScrollSizes m_scrollSizes GUARDED_BY(m_lock);         // as last set; the end of the scroll range
    // A line came since the last paint: the next paint shows the end, since
    // the scroll that AppendLine asks for knows only the last paint's height.
    bool m_showEndAtPaint GUARDED_BY(m_lock) = false;
    PaneWindow& m_window;
    LineObserver m_observer;
};
