// A resource dialog as the in-memory template Windows builds it from, read
// back by a reader written from the template format's description: the
// header, and each control DWORD-aligned with its class, styles, place, id
// and text. And the program icon's pixels, which the About box shows.
#include <gtest/gtest.h>

#include <string>

#include "win32app/dialog_template_image.h"
#include "win32app/own_dialogs.h"
#include "win32app/xpm_pixels.h"

namespace {

using namespace win32_style;

// One control as read from the image. The id stays unsigned as stored, so a template id of -1
// appears as 0xFFFF. A control has either text or an iconOrdinal; the other keeps its default.
struct ReadControl {
    uint32_t style = 0;
    int x = 0, y = 0, width = 0, height = 0;
    uint16_t id = 0;
    uint16_t windowClass = 0;
    std::string text;
    uint16_t iconOrdinal = 0;
};

// The dialog header and its controls in image order. The font and pointSize stay empty and 0
// unless the style has kDsSetFont.
struct ReadDialog {
    uint32_t style = 0;
    int width = 0, height = 0;
    std::string caption, font;
    int pointSize = 0;
    std::vector<ReadControl> controls;
};

// Walks the image once from front to back, so a field of the wrong size shifts everything after it
// and soon fails a check. It keeps a reference to the image, which must outlive it: the tests call
// Read in the same expression that builds the image. Use a new reader for each image.
class TemplateReader {
public:
    explicit TemplateReader(const std::vector<uint16_t>& image) : m_image(image) {}

    ReadDialog Read()
    {
        ReadDialog dialog;
        dialog.style = Dword();
        // The extended style, which must be 0 here and again for each control.
        EXPECT_EQ(Dword(), 0u);
        const int count = Word();
        Word(), Word();  // x, y
        dialog.width = Word();
        dialog.height = Word();
        EXPECT_EQ(Word(), 0);  // menu
        EXPECT_EQ(Word(), 0);  // class
        dialog.caption = Text();
        // The point size and font name are in the image only when this style bit is set. Reading
        // them without it would swallow the start of the first control.
        if ((dialog.style & kDsSetFont) != 0) {
            dialog.pointSize = Word();
            dialog.font = Text();
        }
        for (int i = 0; i < count; ++i) {
            // The position counts 16-bit words, so an odd one lies two bytes off a DWORD boundary.
            // A control must start on such a boundary, and the one filler word before it must be
            // 0.
            if (m_at % 2 != 0) {
                EXPECT_EQ(Word(), 0) << "padding";
            }
            ReadControl control;
            control.style = Dword();
            EXPECT_EQ(Dword(), 0u);
            control.x = Word();
            control.y = Word();
            control.width = Word();
            control.height = Word();
            control.id = Word();
            // 0xFFFF says that the class follows as a one-word number and not as a string.
            EXPECT_EQ(Word(), 0xFFFF) << "a predefined class";
            control.windowClass = Word();
            // Looks at the word without taking it: 0xFFFF announces an ordinal, while any other
            // value is already the first character, or the end, of the text that Text() has to
            // read.
            if (m_image.at(m_at) == 0xFFFF) {
                Word();
                control.iconOrdinal = Word();
            } else {
                control.text = Text();
            }
            EXPECT_EQ(Word(), 0) << "creation data";
            dialog.controls.push_back(control);
        }
        // Nothing may be left over: a wrong control count or stray words at the end would show
        // here.
        EXPECT_EQ(m_at, m_image.size());
        return dialog;
    }

private:
    // The bounds-checked at() makes an image that is too short throw and fail the test, not read
    // past its end.
    uint16_t Word() { return m_image.at(m_at++); }
    uint32_t Dword()
    {
        // The low word comes first. It is read in a statement of its own because the operands of |
        // have no fixed order of evaluation, and two Word() calls there could swap the halves.
        const uint32_t low = Word();
        return low | uint32_t{Word()} << 16;
    }
    // Takes the closing zero too, so an empty text still uses one word. Each 16-bit unit is cut to
    // a char, which is enough for the ASCII texts compared here.
    std::string Text()
    {
        std::string text;
        for (uint16_t c = Word(); c != 0; c = Word()) text += static_cast<char>(c);
        return text;
    }

    const std::vector<uint16_t>& m_image;
    size_t m_at = 0;
};

TEST(DialogTemplateImage, EveryControlOfTheSettingsDialogAtItsPlaceWithItsClassAndStyle)
{
    const DialogTemplate& settings = Dialog(kDlgSettings);
    const ReadDialog read = TemplateReader(DialogTemplateImage(settings, kIdrMainFrame)).Read();
    EXPECT_EQ(read.caption, settings.caption);
    EXPECT_EQ(read.font, "MS Sans Serif");
    EXPECT_EQ(read.pointSize, 8);
    EXPECT_EQ(read.width, settings.width);
    EXPECT_EQ(read.height, settings.height);
    EXPECT_NE(read.style & kDsModalFrame, 0u);
    EXPECT_NE(read.style & kDsCenter, 0u);
    // Stops the test on a mismatch, because the loop below indexes both lists together.
    ASSERT_EQ(read.controls.size(), settings.controls.size());
    for (size_t i = 0; i < read.controls.size(); ++i) {
        const ReadControl& c = read.controls[i];
        const DialogControl& wanted = settings.controls[i];
        SCOPED_TRACE(wanted.text);
        EXPECT_EQ(c.text, wanted.text);
        // The cast turns a stored 0xFFFF back into the -1 a template may use as an id.
        EXPECT_EQ(static_cast<int16_t>(c.id), wanted.id);
        EXPECT_EQ(std::vector<int>({c.x, c.y, c.width, c.height}),
                  std::vector<int>({wanted.x, wanted.y, wanted.width, wanted.height}));
        EXPECT_EQ(c.style & (kChild | kVisible), kChild | kVisible);
    }
    // An id that is missing fails the test but still yields an empty control, so the checks after
    // it can run.
    const auto byId = [&](int id) {
        for (const ReadControl& c : read.controls) {
            if (c.id == id) return c;
        }
        ADD_FAILURE() << "no control " << id;
        return ReadControl{};
    };
    EXPECT_EQ(byId(kIdOk).windowClass, static_cast<uint16_t>(ControlClass::kButton));
    // The kind of a button is a number in the low four style bits, not a set of flags, so it is
    // masked and compared as a whole.
    EXPECT_EQ(byId(kIdOk).style & 0xF, kBsDefPushButton);
    EXPECT_EQ(byId(kCtlPort).windowClass, static_cast<uint16_t>(ControlClass::kComboBox));
    EXPECT_EQ(byId(kCtlPort).style & 0xF, kCbsDropDownList);
    EXPECT_EQ(byId(kCtlDisplayComm).style & 0xF, kBsAutoCheckBox);
    // The two radio buttons are one group, entered by its first.
    EXPECT_NE(byId(kCtlFiltered).style & kGroup, 0u);
    EXPECT_EQ(byId(kCtlRaw).style & kGroup, 0u);
    EXPECT_EQ(byId(kCtlRaw).style & 0xF, kBsAutoRadioButton);
}

TEST(DialogTemplateImage, TheAboutBoxShowsTheProgramsIconAndEditsTakeABorder)
{
    const ReadDialog about = TemplateReader(DialogTemplateImage(Dialog(kDlgAbout), kIdrMainFrame)).Read();
    ASSERT_FALSE(about.controls.empty());
    EXPECT_EQ(about.controls[0].style & 0xF, kSsIcon);
    EXPECT_EQ(about.controls[0].iconOrdinal, kIdrMainFrame);
    EXPECT_EQ(about.controls[0].id, 0xFFFF);
    const ReadDialog custom = TemplateReader(DialogTemplateImage(Dialog(kDlgCustomCommand), kIdrMainFrame)).Read();
    // Without this flag the loop would pass unnoticed if no control had the edit class.
    bool sawEdit = false;
    for (const ReadControl& c : custom.controls) {
        if (c.windowClass != static_cast<uint16_t>(ControlClass::kEdit)) continue;
        sawEdit = true;
        EXPECT_NE(c.style & kBorder, 0u);
        EXPECT_NE(c.style & kTabStop, 0u);
    }
    EXPECT_TRUE(sawEdit);
}

// The list tells its owner of a double-click (LBS_NOTIFY), which opens the session.
TEST(DialogTemplateImage, TheSessionChoosersListIsAListBoxThatNotifiesAndScrolls)
{
    const ReadDialog chooser = TemplateReader(DialogTemplateImage(SessionChooserDialog(), 0)).Read();
    ASSERT_EQ(chooser.controls.size(), 4u);
    const ReadControl& list = chooser.controls[1];
    EXPECT_EQ(list.windowClass, static_cast<uint16_t>(ControlClass::kListBox));
    EXPECT_EQ(list.id, own_dialog::kSessionList);
    EXPECT_EQ(list.style & (kLbsNotify | kVScroll | kBorder | kTabStop), kLbsNotify | kVScroll | kBorder | kTabStop);
    EXPECT_EQ(list.y + list.height, 170);
    EXPECT_EQ(chooser.controls[2].text, "Open");
}

// Pixels lie row by row as 0xAARRGGBB, so index 1 * 32 + 2 is the third pixel of the second row,
// with full alpha. The broken image announces 2 by 1 pixels and one colour, but the colour is not
// hex, and the result must then have no pixels.
TEST(XpmPixels, TheProgramIconIsOpaqueWhereDrawnAndClearAtItsCorners)
{
    const Pixels icon = XpmPixels(ProgramIconXpm());
    ASSERT_EQ(icon.width, 32);
    ASSERT_EQ(icon.height, 32);
    ASSERT_EQ(icon.argb.size(), 32u * 32u);
    EXPECT_EQ(icon.argb[0], 0u);                     // "None"
    EXPECT_EQ(icon.argb[1 * 32 + 2], 0xFF1B2A4Au);  // the navy field
    const char* const broken[] = {"2 1 1 1", "a c #zzzzzz", "aa"};
    EXPECT_TRUE(XpmPixels(broken).argb.empty());
}

}  // namespace
