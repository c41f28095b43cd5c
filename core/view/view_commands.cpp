// The commands that open dialogs or raise requests for the interpreter. The
// dialogs only gather texts and switches; reading them is done here, for
// both front-ends.
#include "platform/dialog_runner.h"
#include "platform/view_window.h"
#include "link/link_globals.h"
#include "view/command_parsers.h"
#include "view/larkspin_view.h"
#include "view/recorder.h"
#include "view/view_globals.h"

namespace {
// The logging-delay list offers 0, 1, 2 and 10 seconds at indexes 0 to 3.
constexpr int kTenSecondIndex = 3;
constexpr int kTenSeconds = 10;
}  // namespace

// A new port takes effect at the next connect, the switches from the next
// frame, line or paint; the view is not repainted.
void CLarkspinView::OnSettings()
{
    SettingsDialogData dialog;
    dialog.m_port = g_portIndex;
    dialog.m_displayCommData = m_displayComm;
    dialog.m_logDelay = g_logDelaySec;
    dialog.m_filtered = m_showFiltered;
    dialog.m_raw = m_showFiltered == 0 ? 1 : 0;
    if (dialog.m_logDelay == kTenSeconds) dialog.m_logDelay = kTenSecondIndex;
    if (!m_services.dialogs.RunSettings(dialog)) return;
    g_portIndex = dialog.m_port;
    m_displayComm = dialog.m_displayCommData;
    g_logDelaySec = dialog.m_logDelay == kTenSecondIndex ? kTenSeconds : dialog.m_logDelay;
    m_showFiltered = dialog.m_filtered;
    m_services.recorder.Request(RecordTime(), "settings", SettingsText());
}

void CLarkspinView::OnCustomCommand()
{
    CustomCommandDialogData dialog;
    if (!m_services.dialogs.RunCustomCommand(dialog)) return;
    const std::string refusal = RequestCustomCommand(dialog.m_command);
    if (!refusal.empty()) m_services.window.MessageBox(refusal, "Kestrane");
}

void CLarkspinView::OnMonitorAddresses()
{
    MonitorAddressDialogData dialog;
    dialog.m_addr = MonitorAddressTexts();
    if (m_services.dialogs.RunMonitorAddresses(dialog)) ApplyMonitorAddressTexts(dialog.m_addr);
}

void CLarkspinView::OnClearDtcs()
{
    m_services.recorder.Request(RecordTime(), "clear codes", "");
    m_pInterp->RequestClearDtcs();
}

void CLarkspinView::AddMarker(const std::string& note) { m_services.recorder.Event(RecordTime(), EventKind::kMarker, note); }

void CLarkspinView::OnDumpMemory()
{
    m_services.recorder.Request(RecordTime(), "dump", "");
    m_pInterp->StartDump();
}

std::string CLarkspinView::RequestCustomCommand(const std::string& text)
{
    const CustomCommandParse parse = ParseCustomCommand(text);
    if (!parse.accepted) return parse.refusal;
    m_services.recorder.Request(RecordTime(), "custom", text);
    // An empty text raises the request over the list entered before.
    if (!parse.values.empty()) m_pInterp->SetCustomRequest(parse.values);
    m_pInterp->RequestCustom();
    return {};
}

std::array<std::string, kMonitorSlots> CLarkspinView::MonitorAddressTexts() const
{
    std::array<std::string, kMonitorSlots> texts;
    const MonitorArray addresses = m_pInterp->MonitorAddresses();
    for (int i = 0; i < kMonitorSlots; ++i) texts[i] = FormatMonitorAddress(addresses[i]);
    return texts;
}

void CLarkspinView::ApplyMonitorAddressTexts(const std::array<std::string, kMonitorSlots>& texts)
{
    MonitorArray addresses = m_pInterp->MonitorAddresses();
    for (int i = 0; i < kMonitorSlots; ++i) addresses[i] = ParseMonitorAddress(texts[i], addresses[i]);
    m_pInterp->SetMonitorAddresses(addresses);
    m_services.recorder.Request(RecordTime(), "monitor", MonitorAddressList());
}
