#pragma once
// The bytes a port's wait took off the line ahead of Read, and when the
// newest of them came. Read hands them over first; the age of the newest
// byte handed over is what the link's gap clock and the pause before the
// next request run from.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

class HeldInput {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kLimit = 4096;  // bytes a wait may take ahead of Read

    size_t Size() const { return m_bytes.size(); }
    bool Empty() const { return m_bytes.empty(); }
    size_t Room() const { return kLimit - m_bytes.size(); }
    void Clear() { m_bytes.clear(); }

    // Bytes behind those held, the newest of them come at `cameAt`.
    void Add(const uint8_t* bytes, size_t count, Clock::time_point cameAt)
    {
        if (count == 0) return;
        m_bytes.insert(m_bytes.end(), bytes, bytes + count);
        m_newestHeldAt = cameAt;
    }
    // A nearer guess at when the newest held byte came.
    void NewestCameAt(Clock::time_point cameAt) { m_newestHeldAt = cameAt; }

    // Up to `count` held bytes into the buffer; how many.
    uint32_t TakeInto(uint8_t* buffer, uint32_t count)
    {
        const size_t taken = std::min<size_t>(count, m_bytes.size());
        std::copy_n(m_bytes.begin(), taken, buffer);
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(taken));
        if (taken > 0) m_newestReadAt = m_newestHeldAt;
        return static_cast<uint32_t>(taken);
    }
    // Read handed over bytes it took from the line itself, just now.
    void ReadFromTheLine() { m_newestReadAt = Clock::now(); }

    int64_t NewestByteAgeUs() const
    {
        const auto age = Clock::now() - m_newestReadAt;
        return std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::microseconds>(age).count());
    }

private:
    std::vector<uint8_t> m_bytes;
    Clock::time_point m_newestHeldAt;
    Clock::time_point m_newestReadAt;
};
