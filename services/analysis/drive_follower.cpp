/*
 * Remembers which drive is followed and how many of its cycles were handed on; TakeNew resumes at
 * that count, and Restart resets both together.
 */
#include "analysis/drive_follower.h"

#include "view/chart_history.h"

DriveFollower::DriveFollower(const ChartHistory& history) : m_history(history), m_drive(history.Drive()) {}

void DriveFollower::Restart()
{
    m_drive = m_history.Drive();
    m_taken = 0;
}

bool DriveFollower::SameDrive() const { return m_history.Drive() == m_drive; }

size_t DriveFollower::TakeNew(const Take& take)
{
    const size_t before = m_taken;
    m_taken = m_history.ForEachCycle(m_taken, take);
    return m_taken - before;
}
