/*
 * Spawns the simulator with its standard output on a pipe, so construction blocks until the child
 * prints its first line or ends. A failed start shows as an empty devicePath.
 */
#pragma once
// kestrane-sim as a child process: started with options, its device path
// read from its first line, ended with the test.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

class SimProcess {
public:
    explicit SimProcess(std::vector<std::string> options)
    {
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args{KESTRANE_SIM_PATH};
        args.insert(args.end(), options.begin(), options.end());
        // These pointers refer into args, which must not change until the spawn is done.
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, KESTRANE_SIM_PATH, &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The parent's write end is closed by now; left open, it would keep the read below from
        // seeing end of file if the child died silently.
        m_output = ::fdopen(out[0], "r");
        devicePath = NextLine();
    }
    ~SimProcess()
    {
        // kill with -1 would signal every process within reach, so only a started child is
        // signalled, then reaped.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_output) std::fclose(m_output);
    }

    // The simulator's next report line ("hung up", a new device path).
    std::string NextLine()
    {
        // Longer lines come back in pieces of up to 255 characters.
        char line[256];
        if (!m_output || !std::fgets(line, sizeof line, m_output)) return {};
        std::string text = line;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

    std::string devicePath;

private:
    pid_t m_pid = -1;
    std::FILE* m_output = nullptr;
};
