// The request commands, as both front-ends raise them; the dialogs only
// gather the texts.
#include "view/command_parsers.h"
#include "view/larkspin_view.h"

void CLarkspinView::OnClearDtcs() { m_pInterp->RequestClearDtcs(); }

void CLarkspinView::OnDumpMemory() { m_pInterp->StartDump(); }

std::string CLarkspinView::RequestCustomCommand(const std::string& text)
{
    const CustomCommandParse parse = ParseCustomCommand(text);
    if (!parse.accepted) return parse.refusal;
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
}
