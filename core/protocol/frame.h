#pragma once
// The bus frame: device id, length byte (total length + 82), mode, data,
// checksum making the byte sum 0 modulo 256. This header holds the numbers
// every part of the protocol agrees on; the builders are members of CInterp.
#include <array>
#include <cstdint>
#include <span>

inline constexpr uint8_t kToolDeviceId = 0xF4;
// The other first bytes the receive framing takes as the start of a frame.
inline constexpr uint8_t kOtherModuleDeviceId = 0xE4;
inline constexpr uint8_t kIdleTrafficDeviceId = 0xF0;
inline constexpr int kLengthByteOffset = 82;                // length byte = total length + 82
inline constexpr int kFrameCapacity = 32;                   // size of the send buffer
inline constexpr int kMaxFrameValues = kFrameCapacity - 3;  // mode and data values

// Total length of the frame awaited after each kind of echo.
inline constexpr std::array<int32_t, 9> ExpectedReplyBytes = {64, 50, 57, 49, 42, 4, 4, 68, 12};
enum ReplyKind {
    kReplyMsg0 = 0,
    kReplyMsg1,
    kReplyMsg2,
    kReplyMsg4,
    kReplyMsg6,
    kAnswerMode8,
    kAnswerMode10,
    kReplyMode2,
    kReplyMode3,
};

// Length bytes the interpreter tells frames apart by.
inline constexpr uint8_t kLenShortFrame = 0x56;  // mode 8 or 10, echo or answer
inline constexpr uint8_t kLenMode1Echo = 0x57;
inline constexpr uint8_t kLenMode2Echo = 0x58;
inline constexpr uint8_t kLenMode3Echo = 0x66;
inline constexpr uint8_t kLenMode3Reply = 0x5E;
inline constexpr uint8_t kLenMsg6Reply = 0x7C;
inline constexpr uint8_t kLenMsg4Reply = 0x83;
inline constexpr uint8_t kLenMsg1Reply = 0x84;
inline constexpr uint8_t kLenMsg2Reply = 0x8B;
inline constexpr uint8_t kLenMsg0Reply = 0x92;
inline constexpr uint8_t kLenMode2Reply = 0x96;

inline constexpr uint8_t kModeDump = 2;
inline constexpr uint8_t kModeMonitor = 3;
inline constexpr uint8_t kModeDisableComm = 8;
inline constexpr uint8_t kModeClearDtcs = 10;

// The mode-8 request, its echo and the controller's answer are one frame.
inline constexpr std::array<uint8_t, 4> kDisableCommFrame = {
    kToolDeviceId, kLenShortFrame, kModeDisableComm,
    static_cast<uint8_t>(0x100 - (kToolDeviceId + kLenShortFrame + kModeDisableComm) % 0x100)};

// What Interpret answers when the length of the next frame is unknown: the
// framing hunts for a frame start. Any expected length below it is locked.
inline constexpr int kResultHunt = 200;

// Command codes of SendCommand. Codes 3 and 4 ask for messages 4 and 6.
enum CommandCode : int32_t {
    kCodeMsg0 = 0,
    kCodeMsg1 = 1,
    kCodeMsg2 = 2,
    kCodeMsg4 = 3,
    kCodeMsg6 = 4,
    kCodeMode8 = 5,
    kCodeClearDtcs = 10,
    kCodeDump = 15,
    kCodeMonitor = 16,
    kCodeCustom = 500,
};
inline constexpr int32_t kNoRequest = -1;

inline constexpr int32_t kListEnd = -1;
inline constexpr std::array<int32_t, 3> kRequestMsg0 = {1, 0, kListEnd};
inline constexpr std::array<int32_t, 3> kRequestMsg1 = {1, 1, kListEnd};
inline constexpr std::array<int32_t, 3> kRequestMsg2 = {1, 2, kListEnd};
inline constexpr std::array<int32_t, 3> kRequestMsg4 = {1, 4, kListEnd};
inline constexpr std::array<int32_t, 3> kRequestMsg6 = {1, 6, kListEnd};
inline constexpr std::array<int32_t, 2> kRequestMode8 = {8, kListEnd};
inline constexpr std::array<int32_t, 2> kRequestClearDtcs = {10, kListEnd};

// Values before the closing -1, or -1 when the list has none within its bounds.
int ValuesBeforeListEnd(std::span<const int32_t> list);

// Whether a custom list (id, length value, mode, data) makes a frame that fits.
bool CustomListMakesFrame(std::span<const int32_t> list);
