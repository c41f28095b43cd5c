#pragma once
// The simulated controller inside the tool's own process, reached as a
// port: the same bus and model that kestrane-sim serves on a
// pseudo-terminal. The controller runs on from its creation across
// connections; while its line is hung up, opening it fails.
#include <chrono>
#include <memory>
#include <mutex>

#include "platform/comm_port.h"
#include "sim/simulated_bus.h"

class InProcessController : public std::enable_shared_from_this<InProcessController> {
public:
    static std::shared_ptr<InProcessController> Create(const SimOptions& options);

    std::unique_ptr<CommPort> OpenPort(uint32_t* error);

    // Seconds since the controller was created.
    double Now() const;

private:
    explicit InProcessController(const SimOptions& options);
    friend class InProcessPort;

    std::mutex m_mutex;
    SimulatedBus m_bus;
    std::chrono::steady_clock::time_point m_start;
};
