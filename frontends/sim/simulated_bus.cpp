#include "sim/simulated_bus.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double kBitsPerByte = 10;  // start, 8 data, stop
constexpr double kBaud = 8192;
constexpr double kIdleFrameEvery = 0.1;
constexpr int kGarbageBurstBytes = 12;
constexpr size_t kLongestRequest = 32;
// Bytes on their way to the tool at most: a line booked further ahead than
// this (garbage faster than the line can carry it) loses what comes next.
constexpr size_t kMaxBacklog = 8192;
constexpr std::array<uint8_t, 4> kMode8Request = {0xF4, 0x56, 0x08, 0xAE};
constexpr std::array<uint8_t, 5> kMsg0Request = {0xF4, 0x57, 0x01, 0x00, 0xB4};

}  // namespace

SimulatedBus::SimulatedBus(const SimOptions& options)
    : m_options(options),
      m_model(options),
      m_byteSeconds(options.lineTiming ? kBitsPerByte / kBaud : 0),
      m_nextGarbageAt(options.garbageEverySeconds > 0 ? options.garbageEverySeconds : 1e300),
      m_random(options.seed)
{
}

void SimulatedBus::ToolSends(const uint8_t* bytes, size_t count, double now)
{
    if (HungUp(now)) return;
    const size_t dropFrom = Mode8EchoToDrop(bytes, count, now);
    const auto [loseFrom, loseTo] = Msg0EchoToLose(bytes, count);
    for (size_t i = 0; i < count; ++i) {
        const bool echoLost = (i >= dropFrom && i < dropFrom + kMode8Request.size()) || (i >= loseFrom && i < loseTo);
        if (echoLost) {
            m_lineFreeAt = std::max(now, m_lineFreeAt) + m_byteSeconds;
        } else {
            PutOnLine(bytes[i], now + m_options.echoDelayMs / 1000);  // the echo
        }
        TakeRequestByte(bytes[i], m_lineFreeAt);
    }
}

// Where in this write the mode-8 request starts whose echo the scenario
// loses, once; count when there is none.
size_t SimulatedBus::Mode8EchoToDrop(const uint8_t* bytes, size_t count, double now)
{
    const double at = m_options.dropMode8EchoAtSeconds;
    if (at < 0 || now < at || m_faults.droppedMode8Echoes > 0) return count;
    const auto found = std::search(bytes, bytes + count, kMode8Request.begin(), kMode8Request.end());
    if (found == bytes + count) return count;
    ++m_faults.droppedMode8Echoes;
    return static_cast<size_t>(found - bytes);
}

std::pair<size_t, size_t> SimulatedBus::Msg0EchoToLose(const uint8_t* bytes, size_t count)
{
    const auto found = std::search(bytes, bytes + count, kMsg0Request.begin(), kMsg0Request.end());
    if (found == bytes + count || (m_options.loseMsg0EchoEvery <= 0 && m_options.cutMsg0EchoEvery <= 0)) return {0, 0};
    ++m_msg0Requests;
    const auto from = static_cast<size_t>(found - bytes);
    const auto every = [this](int n) { return n > 0 && m_msg0Requests % static_cast<uint64_t>(n) == 0; };
    if (every(m_options.loseMsg0EchoEvery)) {
        m_faults.lostMsg0EchoBytes += kMsg0Request.size();
        return {from, from + kMsg0Request.size()};
    }
    if (every(m_options.cutMsg0EchoEvery)) {
        ++m_faults.lostMsg0EchoBytes;
        return {from + kMsg0Request.size() - 1, from + kMsg0Request.size()};
    }
    return {0, 0};
}

// A byte takes the line after whatever is on it; faults touch what reaches the tool.
void SimulatedBus::PutOnLine(uint8_t byte, double earliest)
{
    if (m_toTool.size() >= kMaxBacklog) {
        ++m_faults.overflows;
        return;
    }
    const double arrival = std::max(earliest, m_lineFreeAt) + m_byteSeconds;
    m_lineFreeAt = arrival;
    std::uniform_real_distribution<double> chance(0, 1);
    if (FaultsOn(arrival) && m_options.dropRate > 0 && chance(m_random) < m_options.dropRate) {
        ++m_faults.drops;
        return;
    }
    if (FaultsOn(arrival) && m_options.bitFlipRate > 0 && chance(m_random) < m_options.bitFlipRate) {
        byte ^= static_cast<uint8_t>(1u << std::uniform_int_distribution<int>(0, 7)(m_random));
        ++m_faults.bitFlips;
    }
    m_toTool.emplace_back(arrival, byte);
}

// The controller frames the tool's bytes by their length byte and answers
// each intact request once its last byte is through.
void SimulatedBus::TakeRequestByte(uint8_t byte, double at)
{
    m_request.push_back(byte);
    m_lastRequestAt = at;
    while (!m_request.empty()) {
        if (m_request[0] != 0xF4) {
            m_request.erase(m_request.begin());
            continue;
        }
        if (m_request.size() < 2) return;
        const int length = m_request[1] - 82;
        if (length < 3 || static_cast<size_t>(length) > kLongestRequest) {
            m_request.erase(m_request.begin());
            continue;
        }
        if (m_request.size() < static_cast<size_t>(length)) return;
        unsigned sum = 0;
        for (uint8_t b : m_request) sum += b;
        if (sum % 256 == 0 && Silenced(at)) ++m_faults.silencedAnswers;
        if (sum % 256 == 0 && !Silenced(at)) {
            const SimBytes answer = m_model.Answer(m_request, at);
            const double start = at + m_options.latencyMs / 1000;
            const size_t pauseAt = PauseThisAnswer() ? answer.size() / 2 : answer.size();
            const double gap = m_options.byteGapMs / 1000;
            for (size_t i = 0; i < answer.size(); ++i) {
                const double paced = i == 0 ? start : m_lineFreeAt - m_byteSeconds + gap;
                PutOnLine(answer[i], i == pauseAt ? m_lineFreeAt + m_options.pauseMidAnswerMs / 1000 : paced);
            }
        }
        m_request.clear();
    }
}

bool SimulatedBus::PauseThisAnswer()
{
    if (m_options.pauseMidAnswerMs <= 0 || ++m_answers % std::max(m_options.pauseEveryAnswers, 1) != 0) return false;
    ++m_faults.pausedAnswers;
    return true;
}

size_t SimulatedBus::Available(double now)
{
    TalkWhileIdle(now);
    if (HungUp(now)) return 0;
    size_t n = 0;
    while (n < m_toTool.size() && m_toTool[n].first <= now) ++n;
    return n;
}

size_t SimulatedBus::Take(uint8_t* buffer, size_t count, double now)
{
    const size_t n = std::min(count, Available(now));
    for (size_t i = 0; i < n; ++i) buffer[i] = m_toTool[i].second;
    m_toTool.erase(m_toTool.begin(), m_toTool.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

double SimulatedBus::NextArrival() const
{
    return m_toTool.empty() ? std::numeric_limits<double>::infinity() : m_toTool.front().first;
}

void SimulatedBus::Purge() { m_toTool.clear(); }

bool SimulatedBus::HungUp(double now) const
{
    if (m_options.hangupAtSeconds < 0 || now < m_options.hangupAtSeconds) return false;
    double since = now - m_options.hangupAtSeconds;
    if (m_options.hangupEverySeconds > 0) {
        const double spell = std::floor(since / m_options.hangupEverySeconds);
        if (spell >= m_options.hangups) return false;
        since -= spell * m_options.hangupEverySeconds;
    }
    return since < m_options.hangupForSeconds;
}

bool SimulatedBus::Silenced(double now) const
{
    if (m_options.silenceEverySeconds <= 0 || !FaultsOn(now)) return false;
    return std::fmod(now, m_options.silenceEverySeconds) >= m_options.silenceEverySeconds - m_options.silenceForSeconds;
}

// Before the tool speaks, and again once it has been quiet a while, other
// traffic crosses the bus; garbage bursts come whenever they are due.
void SimulatedBus::TalkWhileIdle(double now)
{
    if (now >= m_nextGarbageAt && FaultsOn(now)) {
        ++m_faults.garbageBursts;
        std::uniform_int_distribution<int> value(0, 255);
        for (int i = 0; i < kGarbageBurstBytes; ++i) PutOnLine(static_cast<uint8_t>(value(m_random)), now);
        m_nextGarbageAt = now + m_options.garbageEverySeconds;
    }
    if (now - m_lastRequestAt < m_options.idleAfterSeconds || now < m_nextIdleAt || m_lineFreeAt > now) return;
    for (uint8_t b : m_model.IdleFrame(now)) PutOnLine(b, now);
    m_nextIdleAt = now + kIdleFrameEvery;
}
