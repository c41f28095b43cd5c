#pragma once
// The desktop's ports: the machine's, or while a recording plays, its
// replay port whatever the port name.
#include <functional>
#include <memory>

#include "platform/comm_port.h"

class ReplayablePorts : public PortOpener {
public:
    using Factory = std::function<std::unique_ptr<CommPort>()>;

    explicit ReplayablePorts(PortOpener& live) : m_live(live) {}

    void Replay(Factory factory) { m_replay = std::move(factory); }
    void Live() { m_replay = nullptr; }
    bool Replaying() const { return static_cast<bool>(m_replay); }

    std::unique_ptr<CommPort> Open(const std::string& name, uint32_t* error) override
    {
        return m_replay ? m_replay() : m_live.Open(name, error);
    }

private:
    PortOpener& m_live;
    Factory m_replay;
};
