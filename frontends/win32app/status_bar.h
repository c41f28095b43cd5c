#pragma once
// The frame's status bar on Windows: the prompt part, as wide as the
// longest prompt it may show, then the recording's word and the link's
// figures (either may be marked: drawn in colour by the bar itself), then
// the CAP, NUM and SCRL indicators, each showing its text while its lock
// key is on.
#include <windows.h>

#include <array>
#include <string>
#include <vector>

class StatusBar {
public:
    enum Part { kPrompt, kRecording, kLink, kCaps, kNum, kScroll, kParts };

    // The prompts, recording words and link lines the parts are measured for.
    StatusBar(HWND frame, const std::vector<std::string>& prompts, const std::vector<std::string>& recordingWords,
              const std::vector<std::string>& linkLines);

    HWND Handle() const { return m_hwnd; }
    int Height() const;
    // As wide as the bar needs to be for every part's longest text.
    int NaturalWidth() const;
    // The frame's size changed: the bar follows, its parts laid out again.
    void Resize();
    void Say(Part part, const std::string& text, bool marked = false);
    const std::string& Shown(Part part) const { return m_texts[part]; }
    // The lock keys as they are now.
    void ShowLockKeys();
    // WM_DRAWITEM for a marked part.
    void DrawMarked(const DRAWITEMSTRUCT& item) const;

private:
    int TextWidth(const std::vector<std::string>& texts) const;

    HWND m_hwnd = nullptr;
    std::array<std::string, kParts> m_texts;
    std::array<bool, kParts> m_marked{};
    int m_promptWidth = 0, m_recordingWidth = 0, m_linkWidth = 0, m_indicatorWidth = 0;
};
