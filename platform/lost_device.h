#pragma once
// How a port behaves once its device is gone, the same for every kind of
// port: ClearError fails once, so that the link reports it, and from then on
// answers as an empty line after a pause, so that the receive loop neither
// spins nor floods the Comm err pane.
#include <chrono>
#include <thread>

#include "platform/comm_port.h"

class LostDevice {
public:
    bool IsLost() const { return m_lost; }
    // The one failing answer.
    bool Lose()
    {
        m_lost = true;
        return false;
    }
    // Every answer after it.
    bool QuietAnswer(uint32_t* errors, CommStatus* status) const
    {
        std::this_thread::sleep_for(kPace);
        *errors = 0;
        status->inQueue = 0;
        return true;
    }

private:
    static constexpr std::chrono::milliseconds kPace{100};
    bool m_lost = false;
};
