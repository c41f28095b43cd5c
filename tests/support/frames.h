#pragma once
// Frames as the controller and the bus send them, for feeding the framing.
#include <algorithm>
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Device id, length byte, mode, data, checksum.
inline Bytes MakeFrame(uint8_t mode, const Bytes& data, uint8_t id = 0xF4)
{
    Bytes frame(data.size() + 3);
    frame[0] = id;
    frame[1] = static_cast<uint8_t>(data.size() + 1 + 85);
    frame[2] = mode;
    std::copy(data.begin(), data.end(), frame.begin() + 3);
    unsigned sum = 0;
    for (uint8_t b : frame) sum += b;
    frame.push_back(static_cast<uint8_t>(0u - sum));
    return frame;
}

// A reply of the given total length whose data bytes count up from first.
inline Bytes MakeReply(int totalLength, uint8_t first = 1)
{
    Bytes data(static_cast<size_t>(totalLength - 4));
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(first + i);
    return MakeFrame(1, data);
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline const Bytes kMode8Frame = {0xF4, 0x56, 0x08, 0xAE};  // echo and answer alike
inline const Bytes kMode10Frame = {0xF4, 0x56, 0x0A, 0xAC};
inline const Bytes kMsg0Request = {0xF4, 0x57, 0x01, 0x00, 0xB4};
inline const Bytes kMsg1Request = {0xF4, 0x57, 0x01, 0x01, 0xB3};
inline const Bytes kMsg2Request = {0xF4, 0x57, 0x01, 0x02, 0xB2};
inline const Bytes kMsg4Request = {0xF4, 0x57, 0x01, 0x04, 0xB0};
inline const Bytes kMsg6Request = {0xF4, 0x57, 0x01, 0x06, 0xAE};
inline const Bytes kMode3StartRequest = {0xF4, 0x66, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00,
                                         0x03, 0x00, 0x04, 0x00, 0x05, 0x00, 0x7C, 0x00, 0x7F, 0x99};
