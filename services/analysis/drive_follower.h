#pragma once
// Follows the drive the charts hold for a view counted over it: each look
// takes the cycles completed since the last one, and says when another
// drive is shown (a recording opened, the live one again), for the view to
// start over.
#include <cstdint>
#include <functional>
#include <vector>

class ChartHistory;

class DriveFollower {
public:
    using Take = std::function<void(double seconds, const std::vector<double>& readings)>;

    explicit DriveFollower(const ChartHistory& history);

    // The next look starts from the first cycle of the drive shown now.
    void Restart();
    // false once another drive is shown than at the last Restart.
    bool SameDrive() const;
    // The cycles completed since the last look, in order; how many.
    size_t TakeNew(const Take& take);

private:
    const ChartHistory& m_history;
    uint64_t m_drive = 0;
    size_t m_taken = 0;
};
