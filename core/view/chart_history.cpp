#include "view/chart_history.h"

#include <algorithm>
#include <cmath>

#include "data/readings.h"

namespace {

// A double, so dividing a whole number of microseconds keeps the fraction: 1500000 becomes 1.5 s.
constexpr double kSecondUs = 1e6;

}  // namespace

// The kinds a chart marks on its time axis.
bool ChartKindOf(EventKind kind, ChartEvent::Kind* chartKind)
{
    switch (kind) {
        case EventKind::kDtc: *chartKind = ChartEvent::Kind::kDtc; return true;
        case EventKind::kMarker: *chartKind = ChartEvent::Kind::kMarker; return true;
        case EventKind::kFailedCheck: *chartKind = ChartEvent::Kind::kFailedFrame; return true;
        case EventKind::kReceiveTimeout:
        case EventKind::kCycleStalled: *chartKind = ChartEvent::Kind::kTimeout; return true;
        case EventKind::kDeviceLost: *chartKind = ChartEvent::Kind::kDeviceLost; return true;
        case EventKind::kDeviceBack: *chartKind = ChartEvent::Kind::kDeviceBack; return true;
        // *chartKind stays unwritten here, so the caller must test the result before reading it.
        default: return false;
    }
}

void ChartHistory::Connected(const Start& start, const std::string&, const std::string&)
{
    MutexLock lock(m_lock);
    if (m_started) return;
    m_started = true;
    m_startUs = start.atUs;
    if (m_showsDrive) return;
    m_values.assign(Readings().size() + (m_deriver ? m_deriver->Names().size() : 0), {});
    if (m_deriver) m_deriver->Restart();
}

void ChartHistory::Event(int64_t atUs, EventKind kind, const std::string& detail)
{
    ChartEvent::Kind chartKind;
    if (!ChartKindOf(kind, &chartKind)) return;
    MutexLock lock(m_lock);
    if (!m_started || m_showsDrive) return;
    m_events.push_back({chartKind, (atUs - m_startUs) / kSecondUs, detail});
}

void ChartHistory::CycleCompleted(int64_t atUs, const LiveData& data, bool filtered)
{
    const std::span<const Reading> readings = Readings();
    MutexLock lock(m_lock);
    if (!m_started || m_showsDrive) return;
    m_times.push_back((atUs - m_startUs) / kSecondUs);
    for (size_t i = 0; i < readings.size(); ++i) {
        m_values[i].push_back(static_cast<float>(readings[i].value(data.blocks, filtered)));
    }
    if (m_deriver) {
        for (size_t i = readings.size(); i < m_values.size(); ++i) m_values[i].push_back(0);
        DeriveCycle(m_times.size() - 1);
    }
}

void ChartHistory::DeriveCycle(size_t cycle)
{
    const size_t recorded = Readings().size();
    m_row.resize(recorded);
    m_derived.resize(m_values.size() - recorded);
    for (size_t r = 0; r < recorded; ++r) m_row[r] = m_values[r][cycle];
    m_deriver->Take(m_times[cycle], m_row, m_derived.data());
    for (size_t d = 0; d < m_derived.size(); ++d) m_values[recorded + d][cycle] = m_derived[d];
}

void ChartHistory::DeriveAll()
{
    const size_t recorded = Readings().size();
    if (m_values.size() < recorded) return;  // not connected yet: Connected() makes the columns
    m_values.resize(recorded);
    if (!m_deriver) return;
    m_values.resize(recorded + m_deriver->Names().size(), std::vector<float>(m_times.size()));
    m_deriver->Restart();
    for (size_t cycle = 0; cycle < m_times.size(); ++cycle) DeriveCycle(cycle);
}

void ChartHistory::SetDeriver(std::unique_ptr<CycleDeriver> deriver)
{
    MutexLock lock(m_lock);
    m_deriver = std::move(deriver);
    DeriveAll();
}

size_t ChartHistory::ReadingCount() const
{
    MutexLock lock(m_lock);
    return Readings().size() + (m_deriver ? m_deriver->Names().size() : 0);
}

Reading ChartHistory::ReadingAt(size_t place) const
{
    const std::span<const Reading> recorded = Readings();
    if (place < recorded.size()) return recorded[place];
    MutexLock lock(m_lock);
    if (!m_deriver || place - recorded.size() >= m_deriver->Names().size()) return {"", "", "", 0, nullptr};
    const std::string& name = m_deriver->Names()[place - recorded.size()];
    return {name.c_str(), "", name.c_str(), 2, nullptr};
}

double ChartHistory::SecondsAt(int64_t nowUs) const
{
    MutexLock lock(m_lock);
    return m_started ? (nowUs - m_startUs) / kSecondUs : 0;
}

double ChartHistory::LastCycleSeconds() const
{
    MutexLock lock(m_lock);
    // -1 means no cycle yet, since 0 is a valid time.
    return m_times.empty() ? -1 : m_times.back();
}

std::vector<ColumnExtremes> ChartHistory::Extremes(size_t reading, double from, double to, int columns) const
{
    std::vector<ColumnExtremes> extremes(static_cast<size_t>(std::max(columns, 0)));
    MutexLock lock(m_lock);
    if (reading >= m_values.size() || to <= from || columns <= 0) return extremes;
    const std::vector<float>& values = m_values[reading];
    const double perColumn = (to - from) / columns;
    auto at = std::lower_bound(m_times.begin(), m_times.end(), from);
    for (; at != m_times.end() && *at < to; ++at) {
        const auto column = std::min(static_cast<size_t>((*at - from) / perColumn), extremes.size() - 1);
        const float value = values[static_cast<size_t>(at - m_times.begin())];
        if (!std::isfinite(value)) continue;  // no value at that cycle (a rate's first): drawn where there is one
        ColumnExtremes& e = extremes[column];
        if (e.empty) {
            e = {false, value, value};
        } else {
            e.low = std::min(e.low, value);
            e.high = std::max(e.high, value);
        }
    }
    return extremes;
}

bool ChartHistory::ValueAt(size_t reading, double seconds, double* value) const
{
    MutexLock lock(m_lock);
    if (reading >= m_values.size()) return false;
    const auto after = std::upper_bound(m_times.begin(), m_times.end(), seconds);
    if (after == m_times.begin()) return false;
    *value = m_values[reading][static_cast<size_t>(after - m_times.begin() - 1)];
    return std::isfinite(*value);
}

std::vector<ChartEvent> ChartHistory::Events(double from, double to) const
{
    MutexLock lock(m_lock);
    const auto first = std::lower_bound(m_events.begin(), m_events.end(), from,
                                        [](const ChartEvent& e, double t) { return e.seconds < t; });
    std::vector<ChartEvent> events;
    for (auto e = first; e != m_events.end() && e->seconds < to; ++e) events.push_back(*e);
    return events;
}

RangeStatistics ChartHistory::Statistics(size_t reading, double from, double to) const
{
    RangeStatistics statistics;
    MutexLock lock(m_lock);
    if (reading >= m_values.size()) return statistics;
    const auto first = std::lower_bound(m_times.begin(), m_times.end(), from);
    const auto end = std::lower_bound(first, m_times.end(), to);
    double sum = 0;
    for (auto at = first; at != end; ++at) {
        const float value = m_values[reading][static_cast<size_t>(at - m_times.begin())];
        if (!std::isfinite(value)) continue;
        statistics.low = statistics.cycles == 0 ? value : std::min(statistics.low, value);
        statistics.high = statistics.cycles == 0 ? value : std::max(statistics.high, value);
        sum += value;
        ++statistics.cycles;
    }
    if (statistics.cycles > 0) statistics.mean = sum / static_cast<double>(statistics.cycles);
    return statistics;
}

size_t ChartHistory::CyclesIn(double from, double to) const
{
    MutexLock lock(m_lock);
    const auto first = std::lower_bound(m_times.begin(), m_times.end(), from);
    return static_cast<size_t>(std::lower_bound(first, m_times.end(), to) - first);
}

uint64_t ChartHistory::Drive() const
{
    MutexLock lock(m_lock);
    // Rises with each ShowDrive and Clear, telling a caller that cycle positions it remembers no
    // longer apply.
    return m_drive;
}

size_t ChartHistory::ForEachCycle(size_t first,
                                  const std::function<void(double, const std::vector<double>&)>& take) const
{
    // Copied out under the lock, taken outside it: the receive thread adding
    // a cycle never waits while a view evaluates its formulas over a drive.
    std::vector<double> times;
    std::vector<std::vector<float>> values;
    {
        MutexLock lock(m_lock);
        if (first >= m_times.size()) return m_times.size();
        times.assign(m_times.begin() + static_cast<std::ptrdiff_t>(first), m_times.end());
        const size_t recorded = std::min(m_values.size(), Readings().size());
        for (size_t r = 0; r < recorded; ++r)
            values.emplace_back(m_values[r].begin() + static_cast<std::ptrdiff_t>(first), m_values[r].end());
    }
    std::vector<double> readings(values.size());
    for (size_t cycle = 0; cycle < times.size(); ++cycle) {
        for (size_t r = 0; r < values.size(); ++r) readings[r] = values[r][cycle];
        take(times[cycle], readings);
    }
    return first + times.size();
}

void ChartHistory::ShowDrive(DriveReadings drive)
{
    MutexLock lock(m_lock);
    m_started = false;
    m_showsDrive = true;
    ++m_drive;
    m_times = std::move(drive.seconds);
    m_values = std::move(drive.values);
    m_values.resize(Readings().size(), std::vector<float>(m_times.size()));
    m_events = std::move(drive.events);
    DeriveAll();
}

void ChartHistory::AddMarkerLater(double seconds, const std::string& note, int64_t id)
{
    MutexLock lock(m_lock);
    const auto after = std::upper_bound(m_events.begin(), m_events.end(), seconds,
                                        [](double t, const ChartEvent& e) { return t < e.seconds; });
    m_events.insert(after, {ChartEvent::Kind::kMarker, seconds, note, true, id});
}

void ChartHistory::ChangeMarker(int64_t id, bool addedLater, const std::optional<std::string>& note)
{
    MutexLock lock(m_lock);
    const auto marker = std::find_if(m_events.begin(), m_events.end(), [&](const ChartEvent& e) {
        return e.kind == ChartEvent::Kind::kMarker && e.id == id && e.addedLater == addedLater;
    });
    if (marker == m_events.end()) return;
    if (note) {
        marker->text = *note;
    } else {
        m_events.erase(marker);
    }
}

bool ChartHistory::ShowsDrive() const
{
    MutexLock lock(m_lock);
    return m_showsDrive;
}

void ChartHistory::Clear()
{
    MutexLock lock(m_lock);
    m_started = false;
    m_showsDrive = false;
    ++m_drive;
    m_times.clear();
    // With no columns left, queries by reading find nothing until Connected makes new ones.
    m_values.clear();
    m_events.clear();
}
