#pragma once
// The tests' one way to set the core's internal state, each setter taking
// the lock or the thread role that state asks for. Tests call these with no
// receive thread running, so the test thread stands in for it.
#include <string>

#include "common/thread_safety.h"
#include "view/larkspin_view.h"

class CoreInternals {
public:
    explicit CoreInternals(CLarkspinView& view) : m_view(view) {}

    // The framing awaits a frame of this length, locked or hunting.
    void AwaitFrame(int32_t expected, bool locked)
    {
        ActAsReceiveThread();
        m_view.m_expected = expected;
        m_view.m_locked = locked ? 1 : 0;
    }
    // The last request the cycle sent, and whether its mode-8 echo has come.
    void LastRequest(int32_t code, bool mode8EchoSeen)
    {
        ActAsReceiveThread();
        m_view.m_pInterp->m_lastCode = code;
        m_view.m_pInterp->m_mode8EchoSeen = mode8EchoSeen ? 1 : 0;
    }
    void InterpText(const std::string& text)
    {
        ActAsReceiveThread();
        m_view.m_pInterp->m_text = text;
    }
    void DumpAddress(int32_t address)
    {
        CInterp& interp = *m_view.m_pInterp;
        MutexLock lock(interp.m_requestLock);
        interp.m_dumpAddr = address;
        interp.BuildDumpRequest();
    }

private:
    CLarkspinView& m_view;
};
