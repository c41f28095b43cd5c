// Who else holds a serial device: another process with it open, a live UUCP
// lock; and what does not count: the pty's far end, a stale lock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/posix/device_holders.h"
#include "platform/serial_device.h"
#include "support/pseudo_terminal.h"

namespace {

class DeviceHoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Made());
        lockFolder = std::filesystem::temp_directory_path() / ("kestrane-locks-" + std::to_string(getpid()));
        std::filesystem::create_directories(lockFolder);
    }
    void TearDown() override
    {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        std::filesystem::remove_all(lockFolder);
    }

    // A "sleep" that has the device open, with or without the pty's master.
    void StartHolder(bool keepsMaster)
    {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (keepsMaster) (void)dup(pty.Master());  // the test's own closes on exec
            const int slave = open(device.c_str(), O_RDWR | O_NOCTTY);
            dup2(slave, STDIN_FILENO);
            close(ready[0]);
            close(ready[1]);  // the parent's read ends: the device is open
            execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        char none;
        ASSERT_EQ(read(ready[0], &none, 1), 0);
        close(ready[0]);
        // exec replaces the name the process table shows; wait for it.
        for (int i = 0; i < 200 && ProgramOf(child) != "sleep"; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    static std::string ProgramOf(pid_t pid)
    {
        std::string name;
        std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
        return name;
    }

    void WriteLock(const std::string& contents)
    {
        std::ofstream(lockFolder / ("LCK.." + std::filesystem::path(device).filename().string())) << contents;
    }

    std::string Holder() const { return DeviceHolder(device, lockFolder.string(), "/proc"); }

    PseudoTerminal pty;
    const std::string& device = pty.Device();
    std::filesystem::path lockFolder;
    pid_t child = -1;
};

TEST_F(DeviceHoldersTest, AnotherProcessWithTheDeviceOpenHoldsItAndTheOpenIsRefused)
{
    EXPECT_EQ(Holder(), "");  // this process's own descriptors do not count
    StartHolder(false);
    EXPECT_EQ(Holder(), "pid " + std::to_string(child) + " (sleep) has it open");

    uint32_t error = 0;
    std::string why;
    EXPECT_EQ(OpenSerialDevice(device, &error, &why), nullptr);
    EXPECT_EQ(error, 5u);
    EXPECT_EQ(why, "in use: pid " + std::to_string(child) + " (sleep) has it open");
}

TEST_F(DeviceHoldersTest, TheProcessServingThePseudoTerminalIsItsPeerNotAHolder)
{
    StartHolder(true);
    EXPECT_EQ(Holder(), "");
}

// A container's own devpts has a terminal of the same number: whoever holds
// that one does not hold ours. (A device node made elsewhere stands for it.)
TEST_F(DeviceHoldersTest, ATerminalOfTheSameNumberOnAnotherFileSystemIsNotTheDevice)
{
    struct stat ours {};
    ASSERT_EQ(stat(device.c_str(), &ours), 0);
    const std::filesystem::path proc = lockFolder / "proc", other = lockFolder / "other-pts-node";
    std::filesystem::create_directories(proc / "4321" / "fd");
    if (mknod(other.c_str(), S_IFCHR | 0600, ours.st_rdev) != 0) GTEST_SKIP() << "no mknod here";
    std::filesystem::create_symlink(other, proc / "4321" / "fd" / "0");
    std::ofstream(proc / "4321" / "comm") << "getty\n";
    EXPECT_EQ(DeviceHolder(device, lockFolder.string(), proc.string()), "");
    std::filesystem::remove(proc / "4321" / "fd" / "0");
    std::filesystem::create_symlink(device, proc / "4321" / "fd" / "0");
    EXPECT_EQ(DeviceHolder(device, lockFolder.string(), proc.string()), "pid 4321 (getty) has it open");
}

TEST_F(DeviceHoldersTest, OnlyALiveLockCounts)
{
    // Text pids as UUCP writes them; a pid no process has is a stale lock.
    const struct {
        std::string contents;
        bool holds;
    } cases[] = {
        {"      " + std::to_string(getppid()) + "\n", true},
        {std::to_string(getpid()) + "\n", false},  // our own
        {"4194999\n", false},                      // above any pid_max
        {"garbage", false},
    };
    for (const auto& c : cases) {
        WriteLock(c.contents);
        EXPECT_EQ(!Holder().empty(), c.holds) << c.contents;
    }
    WriteLock(std::to_string(getppid()));
    EXPECT_EQ(Holder(), "pid " + std::to_string(getppid()) + " holds " + lockFolder.string() + "/LCK.." +
                            std::filesystem::path(device).filename().string());
}

}  // namespace
