/*
 * Plays the controller's side of the bus: a request frame and a time go in, a reply frame or
 * nothing comes out. Answer first brings the trouble codes and the engine up to the given time,
 * and the message builders then read that shared state, so they must run after it. Time moves only
 * when a request arrives; no thread or timer runs here. The memory image keeps what the
 * constructor put there.
 */
#include "sim/controller_model.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr uint8_t kToolId = 0xF4;
constexpr int kRightBankBias = -2;  // the right bank runs a little richer
constexpr double kKnockLoad = 0.7;  // knock comes above this load ...
constexpr double kKnockSpark = 26;  // ... with at least this much advance
// Seconds between two counted knocks while the conditions last.
constexpr double kKnockEvery = 1.5;
// Degrees taken off the reported spark during the second after a counted knock.
constexpr double kKnockRetard = 4;

// Limits to a byte and drops the fraction: 237.5 gives 237, 300 gives 255.
uint8_t Clamp8(double value) { return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0)); }

// High byte first, fraction dropped, limited to 16 bits: 300 is stored as 0x01 0x2C. The caller
// sees to it that at + 1 lies within the data.
void PutWord(SimBytes& data, size_t at, double value)
{
    const auto word = static_cast<uint16_t>(std::clamp(value, 0.0, 65535.0));
    data[at] = static_cast<uint8_t>(word >> 8);
    data[at + 1] = static_cast<uint8_t>(word);
}

// Counts of 1.35 degrees from -40 F: 195 F gives 235 / 1.35, sent as 174.
uint8_t TemperatureRaw(double fahrenheit) { return Clamp8((fahrenheit + 40) / 1.35); }

}  // namespace

SimBytes MakeSimFrame(uint8_t id, uint8_t mode, const SimBytes& data)
{
    SimBytes frame(data.size() + 4);
    frame[0] = id;
    // The whole frame's length plus 82: 86 without data, 150 with a 64-byte block. More than 169
    // data bytes would not fit the byte.
    frame[1] = static_cast<uint8_t>(data.size() + 4 + 82);
    frame[2] = mode;
    std::copy(data.begin(), data.end(), frame.begin() + 3);
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < frame.size(); ++i) sum += frame[i];
    // Makes all the bytes add up to 0 modulo 256. For id 0xF4, length byte 86 and mode 8 the sum
    // is 338, so the checksum is 174 and the total 512.
    frame.back() = static_cast<uint8_t>(0u - sum);
    return frame;
}

ControllerModel::ControllerModel(const SimOptions& options)
    : m_options(options),
      m_eventApplied(options.dtcEvents.size(), false),
      m_left(options.fuelMap, 0, 0),
      m_right(options.fuelMap, kRightBankBias, 1.3)
{
    // A pattern computed from the address, so a reader can check what a read should return: 0x0102
    // holds 0x55. The two fixed bytes are set after it, or the fill would overwrite them.
    for (size_t a = 0; a < m_memory.size(); ++a) m_memory[a] = static_cast<uint8_t>((a * 37 + (a >> 8) * 11) & 0xFF);
    m_memory[0x7C] = 255;
    m_memory[0x7F] = 90;
}

// The request must have at least its four framing bytes, since the mode and the data length are
// read without a check. Data of the wrong length for its mode gets no answer, yet the codes and
// the engine have moved on by then.
SimBytes ControllerModel::Answer(const SimBytes& request, double now)
{
    ApplyDtcEvents(now);
    RunEngine(now);
    const uint8_t mode = request[2];
    const size_t dataBytes = request.size() - 4;
    switch (mode) {
        case 1:
            if (dataBytes != 1) return {};
            switch (request[3]) {
                case 0: return MakeSimFrame(kToolId, 1, Message0(now));
                case 1: return MakeSimFrame(kToolId, 1, Message1());
                case 2: return MakeSimFrame(kToolId, 1, Message2());
                case 4: return MakeSimFrame(kToolId, 1, Message4());
                case 6: return MakeSimFrame(kToolId, 1, Message6(now));
                default: return {};
            }
        case 2: {
            if (dataBytes != 2) return {};
            const int address = request[3] << 8 | request[4];
            SimBytes block(64);
            // The address wraps at 64 KiB: a block from 0xFFF0 continues at 0x0000 after 16 bytes.
            for (int i = 0; i < 64; ++i) block[i] = m_memory[(address + i) & 0xFFFF];
            return MakeSimFrame(kToolId, 2, block);
        }
        case 3: {
            if (dataBytes != 16) return {};
            SimBytes values(8);
            // Eight separate addresses, high byte first, each answered with one byte in the order
            // asked.
            for (int i = 0; i < 8; ++i) values[i] = m_memory[request[3 + 2 * i] << 8 | request[4 + 2 * i]];
            return MakeSimFrame(kToolId, 3, values);
        }
        case 8: return dataBytes == 0 ? MakeSimFrame(kToolId, 8, {}) : SimBytes{};
        case 10:
            if (dataBytes != 0) return {};
            ClearDtcs();
            return MakeSimFrame(kToolId, 10, {});
        default: return {};
    }
}

// Another module's heartbeat: a 4-byte frame the tool's hunt can find.
SimBytes ControllerModel::IdleFrame(double now)
{
    // The mode byte steps through 0x40 to 0x4F ten times a second: at 2.5 s it is 0x49.
    return MakeSimFrame(0xF0, static_cast<uint8_t>(0x40 + static_cast<int>(now * 10) % 16), {});
}

void ControllerModel::RunEngine(double now)
{
    m_engine = EngineAt(now, m_options.warmStart);
    m_left.Run(m_engine, now);
    m_right.Run(m_engine, now);
    const bool knocking = m_engine.throttle > 100 * kKnockLoad && m_engine.sparkAdvance >= kKnockSpark;
    // A knock counted at 10 s allows the next from 11.5 s on. The far negative start value of
    // m_lastKnockAt lets the first one count at once.
    if (knocking && now - m_lastKnockAt >= kKnockEvery) {
        ++m_knockCount;
        m_lastKnockAt = now;
    }
}

SimBytes ControllerModel::Message0(double now)
{
    const EngineState& engine = m_engine;
    const double retard = now - m_lastKnockAt < 1 ? kKnockRetard : 0;
    SimBytes d(60, 0);
    // Only bytes 0 to 7 and 56 carry trouble-code bits in this reply; a bit set at another byte of
    // block 0 is not sent.
    for (int i = 0; i < 8; ++i) d[i] = m_dtcBits[0][i];
    d[56] = m_dtcBits[0][56];
    d[9] = engine.throttle > 60 ? 0x04 : 0x00;  // performance mode on a hard pull
    const int ranges[] = {0, 3, 2, 0, 1};       // range codes of gears 1st..4th
    d[10] = static_cast<uint8_t>(ranges[engine.gear] << 2);
    d[11] = engine.coolantF > 190 ? 0x01 : 0x00;
    d[12] = static_cast<uint8_t>((engine.closedLoop ? 0x01 : 0) | (engine.learning ? 0x10 : 0));
    d[13] = engine.powerEnrichment ? 0x01 : 0x00;
    const uint8_t selector[] = {0x40, 0x01, 0x02, 0x04, 0x08};
    d[15] = selector[engine.gear];
    d[19] = Clamp8(std::fabs(std::sin(now * 3.1)) * 40);
    d[20] = 60;  // 750 RPM desired idle
    d[21] = Clamp8(engine.rpm / 25);
    // Stays within the byte over the whole throttle range: 53 when shut, 237 when wide open.
    d[27] = Clamp8((30 + 0.68 * engine.throttle) * 2.71 - 28.06);  // manifold pressure follows the load
    d[29] = Clamp8(engine.throttle * 2.55);
    d[30] = Clamp8(139 + 3 * std::sin(now * 0.5));
    d[32] = Clamp8(m_left.O2Millivolts() / 4.44);
    d[33] = Clamp8(m_right.O2Millivolts() / 4.44);
    d[37] = m_left.BlockLearn();
    d[38] = m_right.BlockLearn();
    d[39] = m_left.Integrator();
    d[40] = m_right.Integrator();
    // The floor of 400 RPM keeps the division sound at very low speed. At 3000 RPM and 45 g/s the
    // base is 2350; a block learn of 136 then makes it 2496 for that bank.
    const double pulse = 1000 + 90000 * engine.airflow / std::max(engine.rpm, 400.0);
    PutWord(d, 41, pulse * m_left.BlockLearn() / 128);
    PutWord(d, 43, pulse * m_right.BlockLearn() / 128);
    // Rounded before scaling: 45.4 g/s is sent as 45 * 128 = 5760.
    PutWord(d, 45, std::lround(engine.airflow) * 128.0);  // whole g/s, as the controller counts its cells
    d[50] = Clamp8(engine.sparkAdvance - retard);
    // The retard goes in the high four bits, so 4 degrees is 0x40; more than 15 would not fit.
    d[51] = static_cast<uint8_t>(static_cast<int>(retard) << 4);
    PutWord(d, 52, m_knockCount);
    d[57] = Clamp8(engine.mph);
    PutWord(d, 58, now);
    return d;
}

SimBytes ControllerModel::Message1() const
{
    SimBytes d(46, 0);
    d[2] = m_dtcBits[1][2];
    d[4] = m_dtcBits[1][4];
    // Eighths of an RPM: 3000 RPM is sent as 24000.
    PutWord(d, 7, m_engine.rpm * 8);
    d[9] = Clamp8(m_engine.mph);
    d[31] = TemperatureRaw(m_engine.coolantF);
    d[32] = TemperatureRaw(m_engine.coolantF * 0.85);
    return d;
}

// Like the other replies, it passes on only certain trouble-code bytes, here 1 to 5 and 29 to 34;
// the rest stay zero.
SimBytes ControllerModel::Message2() const
{
    SimBytes d(53, 0);
    for (int i = 1; i <= 5; ++i) d[i] = m_dtcBits[2][i];
    for (int i = 29; i <= 34; ++i) d[i] = m_dtcBits[2][i];
    return d;
}

// The identification text: 17 characters, then a calibration name.
SimBytes ControllerModel::Message4() const
{
    const std::string vin = "1G1KS2E56RK100042";
    const std::string calibration = "KESTRANE SIM 1.0";
    SimBytes d(45, ' ');
    std::copy(vin.begin(), vin.end(), d.begin());
    std::fill(d.begin() + 17, d.begin() + 21, 0);
    // The name starts at byte 21 of 45, so it may have at most 24 characters; what it leaves free
    // stays blank.
    std::copy(calibration.begin(), calibration.end(), d.begin() + 21);
    return d;
}

SimBytes ControllerModel::Message6(double now) const
{
    SimBytes d(38, 0);
    PutWord(d, 0, now);
    return d;
}

void ControllerModel::ApplyDtcEvents(double now)
{
    for (size_t i = 0; i < m_options.dtcEvents.size(); ++i) {
        const DtcEvent& event = m_options.dtcEvents[i];
        if (m_eventApplied[i] || now < event.atSeconds) continue;
        // The remainders keep any event inside the table: block 4 lands in block 1, byte 70 in
        // byte 6.
        m_dtcBits[static_cast<size_t>(event.block) % 3][static_cast<size_t>(event.byte) % 64] |= event.mask;
        m_eventApplied[i] = true;
    }
}

// Leaves m_eventApplied alone, so events already applied do not set their bits again; those still
// to come do.
void ControllerModel::ClearDtcs()
{
    for (auto& bytes : m_dtcBits) bytes.fill(0);
}
