// What the live page costs: kestrane-log's CPU at line timing with no, one
// and ten feed clients connected, and the delay from the read that completed
// a cycle to its message reaching a client, beside the time the cycle's last
// reply takes on the line.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/frame.h"
#include "sim/pty_host.h"

extern char** environ;

namespace {

// Seconds on the steady clock, which calendar changes do not move. FeedReader subtracts a
// message's stamp from this value, so the stamp has to count seconds from the same origin.
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A feed client on its own thread, keeping each message's delay past its stamp.
class FeedReader {
public:
    // Connects to the loopback address and sends the request before starting the thread. If either
    // step fails there is no thread, and the delays stay empty.
    FeedReader(int port, bool keepDelays) : m_keep(keepDelays)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
        const std::string request = "GET /feed HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (::write(m_fd, request.data(), request.size()) < 0) return;
        m_thread = std::thread([this] { Read(); });
    }
    ~FeedReader()
    {
        // The order matters: the flag is set, shutdown wakes a read that is blocked, the thread is
        // joined, and only then is the descriptor closed, so the thread never reads from a closed
        // or reused number.
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        if (m_thread.joinable()) m_thread.join();
        ::close(m_fd);
    }
    std::vector<double> Delays() const { return m_delays; }

private:
    // Cuts the stream into events at each blank line and takes the delay as arrival time minus the
    // event's "t" value, in seconds.
    void Read()
    {
        // Holds the tail of an event that a read cut short. With "a\n\nb" pending, "a" is handled
        // and "b" waits for the next chunk.
        std::string pending;
        char chunk[8192];
        const std::regex stamp("\"t\":([0-9.]+)");
        while (!m_stop) {
            const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
            if (n <= 0) return;
            // Taken before any parsing, so the parsing of this chunk is not counted as delay;
            // events that arrive in one chunk share this time.
            const double at = SteadySeconds();
            pending.append(chunk, static_cast<size_t>(n));
            for (size_t end; (end = pending.find("\n\n")) != std::string::npos; pending.erase(0, end + 2)) {
                std::smatch found;
                const std::string event = pending.substr(0, end);
                if (m_keep && std::regex_search(event, found, stamp)) m_delays.push_back(at - std::stod(found[1]));
            }
        }
    }

    int m_fd = -1;
    bool m_keep;
    std::atomic<bool> m_stop{false};
    std::vector<double> m_delays;
    std::thread m_thread;
};

struct Run {
    double cpuPerSecond = 0;
    std::vector<double> delays;
};

// Runs the tool once against a simulated controller with the given number of feed clients, and
// returns its CPU use and the first client's delays.
Run Measure(const std::string& tool, int clients, double seconds)
{
    SimOptions line;
    line.dtcEvents.clear();
    PtyHost host(line, "", stderr);
    std::atomic<bool> stop{false};
    const std::string device = host.Open();
    // The controller needs a thread of its own because this one blocks in wait4 until the tool
    // exits.
    std::thread server([&] { host.Run(0, stop); });
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    // Port 0 lets the system pick a free port, which is then read from the tool's stderr. The run
    // lasts two seconds longer than asked, and the CPU figure is divided by that same length.
    std::vector<std::string> args = {tool,          "--port",     "COM1=" + device,
                                     "--no-record", "--duration", std::to_string(seconds + 2),
                                     "--serve",     "127.0.0.1:0"};
    // These pointers lead into the strings of args, which must stay unchanged until the spawn; the
    // list ends with a null pointer.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    pid_t pid = -1;
    posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string said;
    std::smatch found;
    const std::regex address("http://127\\.0\\.0\\.1:([0-9]+)/");
    pollfd output{pipeFds[0], POLLIN, 0};
    // The address may be split over several reads, so the search is repeated on all text so far.
    // It gives up when nothing arrives for 5 seconds or the pipe ends.
    while (!std::regex_search(said, found, address) && ::poll(&output, 1, 5000) > 0) {
        char chunk[256];
        const ssize_t n = ::read(pipeFds[0], chunk, sizeof chunk);
        if (n <= 0) break;
        said.append(chunk, static_cast<size_t>(n));
    }
    Run run;
    if (found.size() > 1) {
        std::vector<std::unique_ptr<FeedReader>> readers;
        // Every client reads the feed and so loads the server, but only the first keeps delays.
        for (int i = 0; i < clients; ++i) readers.push_back(std::make_unique<FeedReader>(std::stoi(found[1]), i == 0));
        int status = 0;
        rusage usage{};
        // wait4 gives the usage of this one child, so each run is charged only for its own
        // process. User and system time are added: 0.44 s over a 22 s run gives 0.02.
        wait4(pid, &status, 0, &usage);
        run.cpuPerSecond = (usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                            usage.ru_stime.tv_usec / 1e6) /
                           (seconds + 2);
        if (!readers.empty()) run.delays = readers.front()->Delays();
    } else {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    ::close(pipeFds[0]);
    // The thread uses host and stop by reference, so it is joined before they go out of scope.
    stop = true;
    server.join();
    return run;
}

double Median(std::vector<double> values)
{
    // No delays, as in a run without clients, gives 0. For an even count the upper middle value is
    // taken: of four, the third smallest.
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: serve_bench KESTRANE_LOG [SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::stod(argv[2]) : 20;
    // The runs follow one another, each with its own controller and tool process, so that they do
    // not compete for the processor.
    const Run none = Measure(argv[1], 0, seconds);
    const Run one = Measure(argv[1], 1, seconds);
    const Run ten = Measure(argv[1], 10, seconds);
    // The cycle's last reply, message 6, at 8192 baud and 10 bits a byte.
    const double lastReplyMs = ExpectedReplyBytes[kReplyMsg6] * 10 * 1000.0 / 8192;
    std::printf("%-44s %12.4f   %.4f with no client\n", "CPU seconds per second, live page, 1 client", one.cpuPerSecond,
                none.cpuPerSecond);
    std::printf("%-44s %12.4f   %.4f with no client\n", "CPU seconds per second, live page, 10 clients",
                ten.cpuPerSecond, none.cpuPerSecond);
    std::printf("%-44s %10.2f ms   %.1f ms the cycle's last reply takes on the line (median of %zu)\n",
                "live page, read to client", Median(one.delays) * 1000, lastReplyMs, one.delays.size());
    return 0;
}
