#pragma once
// Serves the simulated bus on a pseudo-terminal: the tool opens the slave
// side as its serial device. A hang-up closes the pseudo-terminal; when the
// line comes back a new one is made, and the link path, if any, follows it.
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/simulated_bus.h"

class PtyHost {
public:
    PtyHost(const SimOptions& options, std::string linkPath, std::FILE* report);
    ~PtyHost();

    static constexpr size_t kTurnaroundsKept = 20'000;

    // Makes the pseudo-terminal and the link to it; its device path, or
    // empty on failure, which is said on standard error.
    std::string Open();
    // Serves until stop is set or the duration (0: none) has passed; false
    // when a pseudo-terminal or the link could not be made.
    bool Run(double durationSeconds, const std::atomic<bool>& stop);

    // Seconds from the last byte of each answer written to the tool to the
    // first byte of the tool's next request, as the bus sees them: the
    // most recent kTurnaroundsKept, in no particular order.
    const std::vector<double>& Turnarounds() const { return m_turnarounds; }
    // Seconds from the last byte written to the tool to a request of the
    // tool's that came while the bus still had bytes of an answer to send:
    // frames the tool gave up (or talked over), the first kTurnaroundsKept.
    const std::vector<double>& Interruptions() const { return m_interruptions; }
    // Read these once Run has returned.
    const FaultCounts& Faults() const { return m_bus.Faults(); }
    int HangUps() const { return m_hangUps; }

private:
    bool PlaceLink(const std::string& device);
    bool LinkIsOurs() const;
    void KeepTurnaround(double seconds);
    void Close();
    void Serve(double now);
    double Now() const;

    SimulatedBus m_bus;
    std::string m_linkPath;
    std::FILE* m_report;
    int m_master = -1;
    int m_slave = -1;  // held open so the master never sees a hang-up of its own
    double m_start;
    double m_answerDoneAt = -1;  // the line fell quiet after an answer; -1 while not
    std::string m_linkedTo;  // the device the link path last pointed at; empty before the first
    std::vector<double> m_turnarounds;
    std::vector<double> m_interruptions;
    double m_lastByteAt = -1;      // the last byte written to the tool
    double m_lastRequestAt = -1;   // the last bytes the tool wrote
    size_t m_nextTurnaround = 0;
    int m_hangUps = 0;
};
