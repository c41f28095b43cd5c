#include "platform/posix/device_holders.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// Pseudo-terminal slaves take majors 136 to 143 (UNIX98_PTY_SLAVE_MAJOR).
constexpr unsigned kFirstPtySlaveMajor = 136;
constexpr unsigned kPtySlaveMajors = 8;
constexpr unsigned kMinorsPerMajor = 256;

// Digits only, which also fits the descriptor names in a process's fd folder; Entries lists both
// kinds of folder with it.
bool IsPid(const char* name)
{
    if (*name == '\0') return false;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
    }
    return true;
}

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return names;  // another user's process: not ours to see
    while (const dirent* entry = ::readdir(dir.get())) {
        // This drops "." and ".." as well as the entries of /proc that are not processes.
        if (IsPid(entry->d_name)) names.emplace_back(entry->d_name);
    }
    return names;
}

std::string ProgramName(const std::string& processFolder)
{
    std::ifstream comm(processFolder + "/comm");
    std::string name;
    std::getline(comm, name);
    // The process may have ended since it was listed; the name then stays empty and "?" stands in.
    return name.empty() ? "?" : name;
}

// The pty index a master descriptor serves, from its fdinfo; -1 if none.
long MasterIndex(const std::string& processFolder, const std::string& fd)
{
    std::ifstream info(processFolder + "/fdinfo/" + fd);
    std::string line;
    while (std::getline(info, line)) {
        // rfind from position 0 is a prefix test, and 10 is the length of "tty-index:". strtol
        // skips the blank after it, so "tty-index: 3" gives 3.
        if (line.rfind("tty-index:", 0) == 0) return std::strtol(line.c_str() + 10, nullptr, 10);
    }
    return -1;
}

struct Openers {
    bool holdsDevice = false;
    bool holdsMaster = false;
};

// A device is its number on the file system it lives on: another devpts
// instance (a container's) has a /dev/pts/0 of its own with the same number.
struct DeviceId {
    dev_t fileSystem;
    dev_t number;
};

Openers WhatProcessHolds(const std::string& processFolder, DeviceId device, long ptyIndex)
{
    Openers openers;
    const std::string fdFolder = processFolder + "/fd";
    for (const std::string& fd : Entries(fdFolder)) {
        struct stat target {};
        if (::stat((fdFolder + "/" + fd).c_str(), &target) != 0 || !S_ISCHR(target.st_mode)) continue;
        if (target.st_rdev == device.number && target.st_dev == device.fileSystem) openers.holdsDevice = true;
        if (ptyIndex >= 0 && MasterIndex(processFolder, fd) == ptyIndex) openers.holdsMaster = true;
    }
    return openers;
}

long PtyIndex(dev_t device)
{
    const unsigned major = ::major(device);
    if (major < kFirstPtySlaveMajor || major >= kFirstPtySlaveMajor + kPtySlaveMajors) return -1;
    // Each major covers 256 terminals: major 137, minor 4 gives (137 - 136) * 256 + 4 = 260.
    return static_cast<long>((major - kFirstPtySlaveMajor) * kMinorsPerMajor + ::minor(device));
}

std::string OtherProcessHolding(DeviceId device, const std::string& procFolder)
{
    const long ptyIndex = PtyIndex(device.number);
    const std::string self = std::to_string(::getpid());
    for (const std::string& pid : Entries(procFolder)) {
        if (pid == self) continue;
        const std::string folder = procFolder + "/" + pid;
        const Openers openers = WhatProcessHolds(folder, device, ptyIndex);
        if (openers.holdsDevice && !openers.holdsMaster) {
            return "pid " + pid + " (" + ProgramName(folder) + ") has it open";
        }
    }
    return {};
}

// A UUCP lock holds the owner's pid as text (or, in old files, as a binary
// int); a lock whose process is gone is stale and does not count.
std::string LiveLockOwner(const std::string& lockPath)
{
    std::ifstream lock(lockPath, std::ios::binary);
    if (!lock) return {};
    std::stringstream contents;
    contents << lock.rdbuf();
    const std::string text = contents.str();
    long pid = std::strtol(text.c_str(), nullptr, 10);
    // Text is tried first; the bytes are read as an int only when they give no positive number and
    // their count fits exactly.
    if (pid <= 0 && text.size() == sizeof(int)) {
        int binary = 0;
        std::memcpy(&binary, text.data(), sizeof binary);
        pid = binary;
    }
    if (pid <= 0 || pid == ::getpid()) return {};
    // Signal 0 only tests for existence. EPERM means the process lives but belongs to another
    // user, so its lock still counts.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return {};
    return "pid " + std::to_string(pid) + " holds " + lockPath;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string DeviceHolder(const std::string& path, const std::string& lockFolder, const std::string& procFolder)
{
    // Locks name the device itself, not a link to it.
    char resolved[PATH_MAX];
    const std::string device = ::realpath(path.c_str(), resolved) != nullptr ? resolved : path;
    if (std::string owner = LiveLockOwner(lockFolder + "/LCK.." + BaseName(device)); !owner.empty()) return owner;
    struct stat info {};
    if (::stat(device.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return {};
    return OtherProcessHolding({info.st_dev, info.st_rdev}, procFolder);
}

std::string DeviceHolder(const std::string& path) { return DeviceHolder(path, "/var/lock", "/proc"); }
