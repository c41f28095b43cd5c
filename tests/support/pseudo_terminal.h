#pragma once
// A pseudo-terminal of the test's own: the master end held here, the device
// path of its far end for the code under test to open.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

class PseudoTerminal {
public:
    PseudoTerminal() : m_master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0) m_device = ptsname(m_master);
    }
    ~PseudoTerminal() { Close(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool Made() const { return !m_device.empty(); }
    int Master() const { return m_master; }
    const std::string& Device() const { return m_device; }
    // The far end sees a hang-up once nobody holds the master.
    void Close()
    {
        if (m_master >= 0) close(m_master);
        m_master = -1;
    }

private:
    int m_master;
    std::string m_device;
};
