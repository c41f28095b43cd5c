// The POSIX serial stand-in on a pseudo-terminal: the line state it sets,
// the input it reports, and a far side that goes away.
#include <gtest/gtest.h>

#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "platform/comm_port.h"
#include "platform/serial_device.h"
#include "support/pseudo_terminal.h"

namespace {

class PosixCommPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Made());
        uint32_t error = 0;
        std::string why;
        port = OpenSerialDevice(pty.Device().c_str(), &error, &why);
        ASSERT_NE(port, nullptr) << error;
    }
    void TearDown() override { port.reset(); }

    PseudoTerminal pty;
    const int master = pty.Master();
    std::unique_ptr<CommPort> port;
};

TEST_F(PosixCommPortTest, Takes8192Baud8N1)
{
    // An input rate of its own, as a driver with split rates may have.
    termios2 line{};
    ASSERT_EQ(ioctl(master, TCGETS2, &line), 0);
    line.c_cflag = (line.c_cflag & ~static_cast<tcflag_t>(CIBAUD)) | (B9600 << IBSHIFT);
    ASSERT_EQ(ioctl(master, TCSETS2, &line), 0);

    CommState state;
    ASSERT_TRUE(port->GetState(&state));
    state.BaudRate = 8192;
    state.ByteSize = 8;
    state.Parity = 0;
    state.StopBits = 0;
    state.fDtrControl = kDtrControlEnable;
    state.fRtsControl = kRtsControlEnable;
    state.fOutX = state.fInX = 0;  // as the link sets them: no flow control
    ASSERT_TRUE(port->SetState(state));
    CommState read;
    ASSERT_TRUE(port->GetState(&read));
    EXPECT_EQ(read.BaudRate, 8192u);
    EXPECT_EQ(read.ByteSize, 8);
    EXPECT_EQ(read.Parity, 0);
    EXPECT_EQ(read.StopBits, 0);
    EXPECT_EQ(read.fOutxCtsFlow, 0);
    EXPECT_EQ(read.fOutX, 0);
    ASSERT_EQ(ioctl(master, TCGETS2, &line), 0);
    EXPECT_EQ(line.c_ispeed, 8192u);
    EXPECT_EQ(line.c_ospeed, 8192u);
}

TEST_F(PosixCommPortTest, AnOpenPortIsNotOpenedTwice)
{
    uint32_t error = 0;
    std::string why;
    EXPECT_EQ(OpenSerialDevice(pty.Device().c_str(), &error, &why), nullptr);
    EXPECT_EQ(error, 5u);
    EXPECT_EQ(OpenSerialDevice("/dev/no-such-port", &error, &why), nullptr);
    EXPECT_EQ(error, 3u);
}

// What takes no line settings is said to be no serial device, whoever else has it open.
TEST(SerialDevice, AFileOrNullIsNoSerialDevice)
{
    const std::string file = std::filesystem::temp_directory_path() / ("kestrane-not-a-port-" + std::to_string(getpid()));
    std::ofstream(file) << "x";
    for (const std::string& path : {std::string("/dev/null"), file}) {
        uint32_t error = 0;
        std::string why;
        EXPECT_EQ(OpenSerialDevice(path, &error, &why), nullptr) << path;
        EXPECT_EQ(why, "not a serial device (it takes no line settings)") << path;
        EXPECT_EQ(error, kErrorNotASerialDevice);
    }
    std::filesystem::remove(file);
}

TEST_F(PosixCommPortTest, ReportsWhatIsQueuedAndReadsIt)
{
    CommState state;
    port->GetState(&state);
    port->SetState(state);  // raw
    uint32_t errors = 0;
    CommStatus status;
    ASSERT_TRUE(port->ClearError(&errors, &status));
    EXPECT_EQ(status.inQueue, 0u);
    const uint8_t bytes[] = {0xF4, 0x56, 0x08, 0xAE};
    ASSERT_EQ(write(master, bytes, sizeof bytes), 4);
    port->SetMask(kEventRxChar);
    port->WaitForInput(4, 5000);
    ASSERT_TRUE(port->ClearError(&errors, &status));
    ASSERT_EQ(status.inQueue, 4u);
    uint8_t buffer[8];
    uint32_t read = 0;
    ASSERT_TRUE(port->Read(buffer, 4, &read));
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(buffer[3], 0xAE);
    uint32_t written = 0;
    EXPECT_TRUE(port->Write(bytes, 4, &written));
    EXPECT_EQ(written, 4u);
}

TEST_F(PosixCommPortTest, AWriteTheLineDoesNotTakeFailsAtItsTimeOut)
{
    CommState state;
    port->GetState(&state);
    port->SetState(state);
    CommTimeouts timeouts;
    timeouts.WriteTotalTimeoutMultiplier = 2;
    timeouts.WriteTotalTimeoutConstant = 50;
    port->SetTimeouts(timeouts);
    // Nobody reads the far side: its buffer fills and the line stops taking bytes.
    const std::vector<uint8_t> chunk(64, 0x55);
    bool failed = false;
    for (int i = 0; i < 100000 && !failed; ++i) {
        uint32_t written = 0;
        failed = !port->Write(chunk.data(), static_cast<uint32_t>(chunk.size()), &written);
    }
    ASSERT_TRUE(failed);
    EXPECT_EQ(port->LastError(), kErrorTimeout);
}

TEST_F(PosixCommPortTest, ClosingPutsBackTheSettingsFoundAndOpensTheDeviceToOthers)
{
    port.reset();
    termios2 found{};
    ASSERT_EQ(ioctl(master, TCGETS2, &found), 0);
    ASSERT_NE(found.c_lflag & ICANON, 0u);  // a fresh terminal is cooked
    uint32_t error = 0;
    std::string why;
    port = OpenSerialDevice(pty.Device().c_str(), &error, &why);
    ASSERT_NE(port, nullptr);
    CommState state;
    port->GetState(&state);
    port->SetState(state);  // raw
    termios2 line{};
    ASSERT_EQ(ioctl(master, TCGETS2, &line), 0);
    ASSERT_EQ(line.c_lflag & ICANON, 0u);

    port.reset();
    ASSERT_EQ(ioctl(master, TCGETS2, &line), 0);
    EXPECT_EQ(line.c_lflag, found.c_lflag);
    EXPECT_EQ(line.c_iflag, found.c_iflag);
    EXPECT_EQ(line.c_ospeed, found.c_ospeed);
    const int other = open(pty.Device().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    int exclusive = 1;
    ASSERT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    close(other);
}

// A wait with no time limit must end by itself in each of these cases; a
// wait still running after 10 s has hung.
class PortWaitTest : public PosixCommPortTest {
protected:
    void SetUp() override
    {
        PosixCommPortTest::SetUp();
        CommState state;
        port->GetState(&state);
        // A slow line: its byte times are long beside a loaded machine's
        // delays, so the pieces below always come at its pace.
        state.BaudRate = 1200;
        port->SetState(state);
        port->SetMask(kEventRxChar);
    }

    // Runs WaitForInput(bytes) while `meanwhile` acts on the line; false when it hung.
    bool WaitEnds(uint32_t bytes, const std::function<void()>& meanwhile)
    {
        auto wait = std::async(std::launch::async, [&] { port->WaitForInput(bytes, -1); });
        meanwhile();
        if (wait.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return true;
        port->SetMask(0);  // let the test go on
        return false;
    }

    uint32_t Queued()
    {
        uint32_t errors = 0;
        CommStatus status;
        port->ClearError(&errors, &status);
        return status.inQueue;
    }

    void Send(std::initializer_list<uint8_t> bytes)
    {
        const std::vector<uint8_t> frame(bytes);
        ASSERT_EQ(write(master, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    }
};

TEST_F(PortWaitTest, EndsWhenTheFrameIsInEvenInPieces)
{
    EXPECT_TRUE(WaitEnds(6, [&] {
        Send({0xF4, 0x57});
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Send({0x01, 0x00});
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Send({0xB4, 0x10});
    }));
    EXPECT_EQ(Queued(), 6u);
    uint8_t buffer[8];
    uint32_t read = 0;
    ASSERT_TRUE(port->Read(buffer, 6, &read));
    ASSERT_EQ(read, 6u);
    EXPECT_EQ(buffer[0], 0xF4);
    EXPECT_EQ(buffer[5], 0x10);
}

// The kernel counts the bytes: no wake-up for the first ones, and the moment
// the wait ends is the arrival of the last one wanted.
TEST_F(PortWaitTest, WakesOnlyOnceTheBytesWantedAreIn)
{
    auto wait = std::async(std::launch::async, [&] { port->WaitForInput(6, -1); });
    Send({0xF4, 0x57, 0x01});
    EXPECT_EQ(wait.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    Send({0x00, 0xB4, 0x10});
    EXPECT_EQ(wait.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(Queued(), 6u);
}

TEST_F(PortWaitTest, AWaitShortOfItsBytesEndsAtItsTimeLimitWithThemQueued)
{
    Send({0xF4, 0x92, 0x01});
    port->WaitForInput(20, 30);
    EXPECT_EQ(Queued(), 3u);
    EXPECT_EQ(port->BytesWaiting(), 3u);
}

TEST_F(PortWaitTest, EndsAtOnceWhenTheMaskIsCleared)
{
    EXPECT_TRUE(WaitEnds(4, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        port->SetMask(0);
    }));
    port->WaitForInput(4, -1);  // and any wait after it, until the mask is set again
}

TEST_F(PortWaitTest, EndsWhenTheFarSideGoesAwayWhichIsThenReported)
{
    EXPECT_TRUE(WaitEnds(4, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pty.Close();
    }));
    uint32_t errors = 0;
    CommStatus status;
    EXPECT_FALSE(port->ClearError(&errors, &status));
    EXPECT_EQ(port->LastError(), kErrorDeviceGone);
}

// A real line hands its bytes over at its own pace, and the pause before
// the next request runs from the newest byte's arrival: the port's word for
// that moment may come late, never early. The far side stamps each byte
// before it writes it.
TEST_F(PosixCommPortTest, TheNewestByteIsNeverTakenToHaveComeBeforeItWasSent)
{
    using Steady = std::chrono::steady_clock;
    CommState state;
    port->GetState(&state);
    state.BaudRate = 8192;
    port->SetState(state);
    port->SetMask(kEventRxChar);
    const auto byteTime = std::chrono::nanoseconds(1'220'703);  // 10 bits at 8192 baud
    constexpr uint32_t kBytes = 12;
    for (int frame = 0; frame < 20; ++frame) {
        Steady::time_point lastSent;
        std::thread line([&] {
            const auto start = Steady::now();
            for (uint32_t i = 0; i < kBytes; ++i) {
                std::this_thread::sleep_until(start + i * byteTime);
                lastSent = Steady::now();
                const uint8_t byte = 0x55;
                ASSERT_EQ(write(master, &byte, 1), 1);
            }
        });
        uint8_t buffer[kBytes];
        uint32_t got = 0;
        while (got < kBytes) {
            port->WaitForInput(kBytes - got, 2000);
            uint32_t read = 0;
            ASSERT_TRUE(port->Read(buffer, kBytes - got, &read));
            got += read;
            if (read == 0) break;
        }
        line.join();
        ASSERT_EQ(got, kBytes);
        const auto cameAt = Steady::now() - std::chrono::microseconds(port->NewestByteAgeUs());
        EXPECT_GE(cameAt, lastSent) << "frame " << frame << ": taken "
                                    << std::chrono::duration<double, std::micro>(lastSent - cameAt).count()
                                    << " us before it was sent";
    }
}

TEST_F(PosixCommPortTest, AFarSideThatGoesAwayIsReportedOnceThenQuiet)
{
    pty.Close();
    uint32_t errors = 0;
    CommStatus status;
    EXPECT_FALSE(port->ClearError(&errors, &status));
    EXPECT_EQ(port->LastError(), kErrorDeviceGone);
    EXPECT_TRUE(port->ClearError(&errors, &status));
    EXPECT_EQ(status.inQueue, 0u);
}

}  // namespace
