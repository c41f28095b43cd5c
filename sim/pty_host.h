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

    // Makes the pseudo-terminal; its device path, or empty on failure.
    std::string Open();
    // Serves until stop is set or the duration (0: none) has passed.
    void Run(double durationSeconds, const std::atomic<bool>& stop);

    // Seconds from the last byte of each answer written to the tool to the
    // first byte of the tool's next request, as the bus sees them.
    const std::vector<double>& Turnarounds() const { return m_turnarounds; }
    // Read these once Run has returned.
    const FaultCounts& Faults() const { return m_bus.Faults(); }
    int HangUps() const { return m_hangUps; }

private:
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
    std::vector<double> m_turnarounds;
    int m_hangUps = 0;
};
