#include "win32app/dialog_template_image.h"

namespace {

using namespace win32_style;

struct ControlShape {
    ControlClass windowClass;
    uint32_t style;
};

// How each kind of control is made: its class and the styles beside
// WS_CHILD | WS_VISIBLE. Those a user tabs to carry WS_TABSTOP.
ControlShape ShapeOf(ControlKind kind)
{
    switch (kind) {
        case ControlKind::kDefPushButton: return {ControlClass::kButton, kBsDefPushButton | kTabStop};
        case ControlKind::kPushButton: return {ControlClass::kButton, kBsPushButton | kTabStop};
        case ControlKind::kGroupBox: return {ControlClass::kButton, kBsGroupBox};
        case ControlKind::kStatic: return {ControlClass::kStatic, kSsLeft | kGroup};
        case ControlKind::kStaticNoPrefix: return {ControlClass::kStatic, kSsLeft | kSsNoPrefix | kGroup};
        case ControlKind::kIcon: return {ControlClass::kStatic, kSsIcon};
        case ControlKind::kDropDownList: return {ControlClass::kComboBox, kCbsDropDownList | kVScroll | kTabStop};
        case ControlKind::kAutoCheckBox: return {ControlClass::kButton, kBsAutoCheckBox | kTabStop};
        case ControlKind::kAutoRadioButton: return {ControlClass::kButton, kBsAutoRadioButton};
        case ControlKind::kEdit: return {ControlClass::kEdit, kEsAutoHScroll | kBorder | kTabStop};
        case ControlKind::kListBox:
            return {ControlClass::kListBox, kLbsNotify | kLbsNoIntegralHeight | kVScroll | kBorder | kTabStop};
    }
    return {ControlClass::kStatic, kSsLeft};
}

void AddDword(std::vector<uint16_t>& image, uint32_t value)
{
    image.push_back(static_cast<uint16_t>(value & 0xFFFF));
    image.push_back(static_cast<uint16_t>(value >> 16));
}

// The resources' texts are ASCII: one UTF-16 unit a character, then the end.
void AddText(std::vector<uint16_t>& image, const char* text)
{
    for (const char* c = text; *c != '\0'; ++c) image.push_back(static_cast<unsigned char>(*c));
    image.push_back(0);
}

void AlignToDword(std::vector<uint16_t>& image)
{
    if (image.size() % 2 != 0) image.push_back(0);
}

}  // namespace

std::vector<uint16_t> DialogTemplateImage(const DialogTemplate& dialog, uint16_t iconId)
{
    std::vector<uint16_t> image;
    // Centred on its owner, as the desktop's dialogs open.
    AddDword(image, kPopup | kCaption | kSysMenu | kDsModalFrame | kDsSetFont | kDsCenter);
    AddDword(image, 0);  // no extended style
    image.push_back(static_cast<uint16_t>(dialog.controls.size()));
    for (const int v : {0, 0, dialog.width, dialog.height}) image.push_back(static_cast<uint16_t>(v));
    image.push_back(0);  // no menu
    image.push_back(0);  // the dialog class
    AddText(image, dialog.caption);
    image.push_back(static_cast<uint16_t>(dialog.pointSize));
    AddText(image, dialog.fontName);

    bool radioGroupOpen = false;
    for (const DialogControl& control : dialog.controls) {
        AlignToDword(image);
        ControlShape shape = ShapeOf(control.kind);
        // The first radio button of a run starts its group, and takes the tab.
        const bool radio = control.kind == ControlKind::kAutoRadioButton;
        if (radio && !radioGroupOpen) shape.style |= kGroup | kTabStop;
        radioGroupOpen = radio;
        AddDword(image, kChild | kVisible | shape.style);
        AddDword(image, 0);
        for (const int v : {control.x, control.y, control.width, control.height})
            image.push_back(static_cast<uint16_t>(v));
        image.push_back(static_cast<uint16_t>(control.id));  // -1 is 0xFFFF, the id of none
        image.push_back(0xFFFF);
        image.push_back(static_cast<uint16_t>(shape.windowClass));
        if (control.kind == ControlKind::kIcon && iconId != 0) {
            image.push_back(0xFFFF);
            image.push_back(iconId);
        } else {
            AddText(image, control.text);
        }
        image.push_back(0);  // no creation data
    }
    return image;
}
