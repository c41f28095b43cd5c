/*
 * Puts the simulated bus on a steady clock and offers it to the tool as a serial port. OpenPort
 * hands out a port that shares ownership of the controller. Bytes go in through Write; ClearError
 * tells how many have come back by now, and Read takes them out. The bus does no locking of its
 * own, so its calls are made under the controller's one mutex, with moments taken from Now.
 */
#include "sim/in_process_controller.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/lost_device.h"

namespace {
constexpr uint32_t kErrorFileNotFound = 2;
constexpr auto kInputWait = std::chrono::milliseconds(1);
}  // namespace

// A port on the in-process bus. Like a serial driver it answers at once
// with what is queued and waits up to 1 ms for a first byte.
class InProcessPort : public CommPort {
public:
    explicit InProcessPort(std::shared_ptr<InProcessController> controller) : m_controller(std::move(controller)) {}

    bool GetState(CommState* state) override
    {
        *state = m_state;
        return true;
    }
    bool SetState(const CommState& state) override
    {
        // Kept only to be handed back by GetState: the bus takes its byte time from SimOptions,
        // not from here.
        m_state = state;
        return true;
    }
    bool Setup(uint32_t, uint32_t) override { return true; }
    bool SetTimeouts(const CommTimeouts&) override { return true; }
    bool SetMask(uint32_t) override { return true; }
    bool Escape(ModemLine) override { return true; }

    bool Purge(uint32_t) override
    {
        std::lock_guard lock(m_controller->m_mutex);
        m_controller->m_bus.Purge();
        return true;
    }

    bool ClearError(uint32_t* errors, CommStatus* status) override
    {
        if (m_lost.IsLost()) return m_lost.QuietAnswer(errors, status);
        *errors = 0;
        std::unique_lock lock(m_controller->m_mutex);
        double now = m_controller->Now();
        if (m_controller->m_bus.HungUp(now)) return m_lost.Lose();
        size_t queued = m_controller->m_bus.Available(now);
        if (queued == 0) {
            // With the next byte 0.4 ms off this waits 0.4 ms; with none on its way NextArrival is
            // infinite and the 1 ms cap holds.
            const double wait = std::min(m_controller->m_bus.NextArrival() - now, 0.001);
            // The mutex is let go for the sleep, so another thread can write meanwhile.
            lock.unlock();
            std::this_thread::sleep_for(wait > 0 ? std::chrono::duration<double>(wait) : kInputWait);
            lock.lock();
            // Bytes that fell due during the sleep count only against a fresh time.
            now = m_controller->Now();
            queued = m_controller->m_bus.Available(now);
        }
        status->inQueue = static_cast<uint32_t>(queued);
        return true;
    }

    bool Read(uint8_t* buffer, uint32_t count, uint32_t* read) override
    {
        std::lock_guard lock(m_controller->m_mutex);
        *read = static_cast<uint32_t>(m_controller->m_bus.Take(buffer, count, m_controller->Now()));
        return true;
    }

    bool Write(const uint8_t* bytes, uint32_t count, uint32_t* written) override
    {
        std::lock_guard lock(m_controller->m_mutex);
        const double now = m_controller->Now();
        *written = 0;
        // ToolSends drops bytes silently on a dead line, so the failure has to be told here.
        if (m_controller->m_bus.HungUp(now)) return false;
        m_controller->m_bus.ToolSends(bytes, count, now);
        *written = count;
        return true;
    }

    // The one failure this port has: its line went dead.
    uint32_t LastError() const override { return kErrorDeviceGone; }

private:
    std::shared_ptr<InProcessController> m_controller;
    CommState m_state;
    // Each port has its own, so one opened after a hang-up starts afresh.
    LostDevice m_lost;
};

std::shared_ptr<InProcessController> InProcessController::Create(const SimOptions& options)
{
    // The constructor is private, out of make_shared's reach; OpenPort's shared_from_this needs a
    // shared owner.
    return std::shared_ptr<InProcessController>(new InProcessController(options));
}

InProcessController::InProcessController(const SimOptions& options)
    : m_bus(options), m_start(std::chrono::steady_clock::now())
{
}

double InProcessController::Now() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

std::unique_ptr<CommPort> InProcessController::OpenPort(uint32_t* error)
{
    std::lock_guard lock(m_mutex);
    if (m_bus.HungUp(Now())) {
        *error = kErrorFileNotFound;
        return nullptr;
    }
    return std::make_unique<InProcessPort>(shared_from_this());
}
