#pragma once
// A dialog template of the resources laid out as the in-memory template the
// Windows dialog manager builds a dialog from (DialogBoxIndirectParam): the
// header with its caption and font, then each control, DWORD-aligned, with
// its window class, styles, place and size in dialog units, id and text.
// Plain bytes, no Windows header: built and checked on any system.
#include <cstdint>
#include <vector>

#include "res/resources.h"

// The Win32 window-style bits the templates use, as the API documents them.
namespace win32_style {
inline constexpr uint32_t kPopup = 0x80000000, kChild = 0x40000000, kVisible = 0x10000000, kCaption = 0x00C00000,
                          kBorder = 0x00800000, kSysMenu = 0x00080000, kVScroll = 0x00200000, kGroup = 0x00020000,
                          kTabStop = 0x00010000;
inline constexpr uint32_t kDsSetFont = 0x40, kDsModalFrame = 0x80, kDsCenter = 0x0800;
inline constexpr uint32_t kBsPushButton = 0x0, kBsDefPushButton = 0x1, kBsAutoCheckBox = 0x3, kBsGroupBox = 0x7,
                          kBsAutoRadioButton = 0x9;
inline constexpr uint32_t kSsLeft = 0x0, kSsIcon = 0x3, kSsNoPrefix = 0x80;
inline constexpr uint32_t kCbsDropDownList = 0x3, kEsAutoHScroll = 0x80;
inline constexpr uint32_t kLbsNotify = 0x1, kLbsNoIntegralHeight = 0x100;
}  // namespace win32_style

// The predefined window classes, by the atoms a template names them with.
enum class ControlClass : uint16_t {
    kButton = 0x0080,
    kEdit = 0x0081,
    kStatic = 0x0082,
    kListBox = 0x0083,
    kComboBox = 0x0085
};

// The icon control shows the program's icon, resource `iconId`; with 0 it
// is made empty, for the dialog to give it an icon made at run time.
std::vector<uint16_t> DialogTemplateImage(const DialogTemplate& dialog, uint16_t iconId);
