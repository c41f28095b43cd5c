// The two log-file commands on a real temporary folder, and the writers'
// error reports.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/system_file_system.h"
#include "support/core_harness.h"

namespace {

namespace fs = std::filesystem;

// Runs the log commands and writers through the core harness, then reads the files and the error
// pane to see what came of them. A test sets the answer of the file dialog, calls the command that
// opens the log, and writes lines, which go to whichever file is open at that moment. The fixture
// uses the real file system in a temporary folder, while the writer tests put a fake file in the
// log's place to produce failures on demand. Failures show up as lines in the error pane.
std::string ReadFile(const fs::path& path)
{
    // Binary mode keeps CR LF as two characters on Windows too, so the tests can check the line
    // ends.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class LogFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() /
                 ("kestrane-logs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run that was cut off may have left a folder of the same name, and its files
        // would spoil the test.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    // The choice stands until it is changed, so two commands in a row get the same path.
    void Choose(const fs::path& path) { h.viewWindow.nextChoice = path.string(); }
    void Cancel() { h.viewWindow.nextChoice.reset(); }
    void LogComm(const std::string& text)
    {
        // WriteCommLog adds the line end to the string it is given, so it needs a variable of its
        // own.
        std::string line = text;
        h.view.WriteCommLog(line);
    }

    fs::path folder;
    // Removed once the harness below has closed its logs: Windows keeps a
    // folder that holds an open file.
    struct FolderRemover {
        fs::path& folder;
        ~FolderRemover()
        {
            // The overload with an error code does not throw, which a destructor must not do.
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } folderRemover{folder};
    SystemFileSystem files;
    // The harness works on the file system above, so it must be declared after it and go first.
    CoreHarness h{&files};
};

TEST_F(LogFilesTest, CommLogIsCreatedEmptyWithCrLfLinesAndTheStatusRedrawn)
{
    const fs::path path = folder / "logcomm.txt";
    std::ofstream(path) << "old contents\n";
    Choose(path);
    h.view.OnLogUtility();
    ASSERT_EQ(h.viewWindow.dialogs.size(), 1u);
    EXPECT_EQ(h.viewWindow.dialogs[0].defaultName, "logcomm");
    EXPECT_EQ(h.viewWindow.dialogs[0].defaultExtension, "txt");
    EXPECT_EQ(h.viewWindow.invalidations.load(), 1);
    EXPECT_TRUE(h.view.CommLogOpen());

    LogComm("first");
    LogComm("second");
    // The log is still open here, so the lines must reach the file as they are written, not at
    // closing.
    EXPECT_EQ(ReadFile(path), "first\r\nsecond\r\n");

    Cancel();
    h.view.OnLogUtility();
    EXPECT_EQ(h.viewWindow.invalidations.load(), 2);  // redrawn on Cancel too
    LogComm("third");
    EXPECT_EQ(ReadFile(path), "first\r\nsecond\r\nthird\r\n");
}

TEST_F(LogFilesTest, ANewFileReplacesTheOldOneWhichKeepsItsLines)
{
    Choose(folder / "a.txt");
    h.view.OnLogUtility();
    LogComm("to a");
    Choose(folder / "b.txt");
    h.view.OnLogUtility();
    LogComm("to b");
    EXPECT_EQ(ReadFile(folder / "a.txt"), "to a\r\n");
    EXPECT_EQ(ReadFile(folder / "b.txt"), "to b\r\n");
}

TEST_F(LogFilesTest, AMissingFolderEndsTheLogWithPathNotFound)
{
    Choose(folder / "a.txt");
    h.view.OnLogUtility();
    // The old log does not survive a failed replacement: the command ends with no file open.
    Choose(folder / "missing" / "b.txt");
    h.view.OnLogUtility();
    EXPECT_FALSE(h.view.CommLogOpen());
    EXPECT_EQ(h.commErr.Lines(), std::vector<std::string>{"Comm err: <LogComm Error-3>"});
    std::string line = "dropped";
    h.view.WriteCommLog(line);
    EXPECT_EQ(line, "dropped");  // no line end while no file is open
}

TEST_F(LogFilesTest, TheNameOfTheOpenLogFailsWithASharingViolationAndKeepsItsLines)
{
    const fs::path path = folder / "logcomm.txt";
    Choose(path);
    h.view.OnLogUtility();
    LogComm("kept");
    // The dialog still answers with the path of the open log. The failed attempt must not empty
    // the file, though it does end the log.
    h.view.OnLogUtility();
    EXPECT_FALSE(h.view.CommLogOpen());
    EXPECT_EQ(h.commErr.Lines(), std::vector<std::string>{"Comm err: <LogComm Error-32>"});
    EXPECT_EQ(ReadFile(path), "kept\r\n");
}

TEST_F(LogFilesTest, RunLogCommandHasItsOwnNameAndTextAndNoRedraw)
{
    Choose(folder);  // a folder cannot be created as a file
    h.view.OnLogRun();
    EXPECT_EQ(h.viewWindow.dialogs.at(0).defaultName, "logfile");
    EXPECT_EQ(h.commErr.Lines(), std::vector<std::string>{"Comm err: <LogFile Error-5>"});
    EXPECT_EQ(h.viewWindow.invalidations.load(), 0);

    Choose(folder / "logfile.txt");
    h.view.OnLogRun();
    h.view.WriteRunLogHeader();
    const std::string text = ReadFile(folder / "logfile.txt");
    // 94 dashes and CR LF make the 96 characters compared.
    EXPECT_EQ(text.substr(0, 96), std::string(94, '-') + "\r\n");
    EXPECT_NE(text.find("\r\nRun beginning on 03/15/99 at 14:03:22\r\n"), std::string::npos);
}

TEST_F(LogFilesTest, LinesStayWholeWhileTheFileIsReplacedFromTheOtherThread)
{
    // A file must be open before the thread starts, or its first lines would be dropped and the
    // total would fall short of 2000.
    Choose(folder / "0.txt");
    h.view.OnLogUtility();
    std::thread writer([this] {
        for (int i = 0; i < 2000; ++i) LogComm("line " + std::to_string(i));
    });
    for (int n = 1; n <= 20; ++n) {
        Choose(folder / (std::to_string(n) + ".txt"));
        h.view.OnLogUtility();
    }
    writer.join();
    size_t lines = 0;
    for (int n = 0; n <= 20; ++n) {
        std::istringstream text(ReadFile(folder / (std::to_string(n) + ".txt")));
        for (std::string line; std::getline(text, line); ++lines) {
            ASSERT_EQ(line.rfind("line ", 0), 0u);
            // getline takes the LF away and leaves the CR, so a line cut short or mixed with
            // another would fail here or at the check of its start.
            ASSERT_EQ(line.back(), '\r');
        }
    }
    // The sum over all 21 files shows that no line was lost or doubled at a switch.
    EXPECT_EQ(lines, 2000u);
}

// A log file whose writes fail, fall short or succeed, as the two flags say.
class FailingLogFile : public LogFile {
public:
    // By default the write fails and reports 2 bytes too few: of the 5 in "abc" with CR LF it
    // counts 3. With shortOnly the count is the same but the call succeeds; with works the full
    // length is reported.
    bool Write(const char*, uint32_t length, uint32_t* written) override
    {
        *written = works ? length : length > 2 ? length - 2 : 0;
        return shortOnly || works;
    }
    uint32_t LastError() const override { return 112; }
    bool shortOnly = false;
    bool works = false;
};

TEST(LogWriters, AFailingLogIsReportedOnceThenEveryTenSecondsThenWhenItWorksAgain)
{
    CoreHarness h;
    auto owned = std::make_unique<FailingLogFile>();
    // The log takes ownership below; this reference stays good only while the log holds the file.
    FailingLogFile& file = *owned;
    h.view.m_hCommLog.Replace(std::move(owned));
    // One line every 250 ms. The first reports at once, the one at 10 s is the 41st lost and the
    // one at 20 s the 81st, which gives the counts expected below.
    for (int i = 0; i < 100; ++i) {  // 25 s of a full disk
        std::string line = "abc";
        h.view.WriteCommLog(line);
        h.clock.ms += 250;
    }
    // The next write succeeds, so it is not counted among the 100 lost lines and brings the
    // closing report.
    file.works = true;
    std::string line = "abc";
    h.view.WriteCommLog(line);
    EXPECT_EQ(h.commErr.Lines(),
              (std::vector<std::string>{"Comm err: <log comm error-112>", "Comm err: <log bytes error-2>",
                                        "Comm err: <log comm error-112: 41 lines lost so far>",
                                        "Comm err: <log comm error-112: 81 lines lost so far>",
                                        "Comm err: <log comm error ended: 100 lines lost>"}));
}

TEST(LogWriters, AFailedWriteReportsTwiceAShortOneOnce)
{
    CoreHarness h;
    auto failing = std::make_unique<FailingLogFile>();
    h.view.m_hCommLog.Replace(std::move(failing));
    std::string line = "abc";
    // The call fails and the count is short too, so both reports appear; the run log's write below
    // succeeds with a short count and gives just the second.
    h.view.WriteCommLog(line);
    auto shortFile = std::make_unique<FailingLogFile>();
    shortFile->shortOnly = true;
    h.view.m_hRunLog.Replace(std::move(shortFile));
    std::string runLine = "abc";
    h.view.WriteRunLog(runLine);
    EXPECT_EQ(h.commErr.Lines(),
              (std::vector<std::string>{"Comm err: <log comm error-112>", "Comm err: <log bytes error-2>",
                                        "Comm err: <log bytes error-2>"}));
}

// A file size limit and FIFOs are POSIX's.
#ifndef _WIN32
// A disk with room for only part of a line: RLIMIT_FSIZE cuts the write
// short as a full disk does, without a file system of its own.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default this signal ends the process. Ignored, it lets the write return short or with
        // an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit limited = m_before;
        // Only the soft limit is lowered, since a process without privileges could not raise the
        // hard one again.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        // The limit covers the whole process, so it is put back before the signal gets its default
        // action again.
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, SIG_DFL);
    }

private:
    rlimit m_before{};
};

TEST_F(LogFilesTest, ALineTheDiskTakesOnlyPartOfIsUndoneAndTheNextStartsClean)
{
    Choose(folder / "comm.txt");
    h.view.OnLogUtility();
    const std::string line(28, 'x');  // 30 bytes with CR LF
    {
        // Three lines take 90 bytes and the fourth finds room for 10 of its 30. Those 10 are taken
        // back, so the report counts all 30 as missing. The limit ends with this block, before the
        // next line is written.
        FileSizeLimit limit(100);
        for (int i = 0; i < 4; ++i) LogComm(line);
    }
    LogComm("after");
    EXPECT_EQ(ReadFile(folder / "comm.txt"), line + "\r\n" + line + "\r\n" + line + "\r\n" + "after\r\n");
    EXPECT_EQ(h.commErr.Lines(), (std::vector<std::string>{"Comm err: <log comm error-112>",
                                                           "Comm err: <log bytes error-30>",
                                                           "Comm err: <log comm error ended: 1 lines lost>"}));
}

TEST_F(LogFilesTest, AFifoNeedsAReaderAndADeviceIsWrittenAsItIs)
{
    const fs::path fifo = folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    SystemFileSystem files;
    uint32_t error = 0;
    EXPECT_EQ(files.CreateAlways(fifo.string(), &error), nullptr);  // no reader: refused at once
    EXPECT_EQ(error, 233u);

    // Without O_NONBLOCK this open would wait for a writer, which this same thread only opens
    // afterwards.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto toFifo = files.CreateAlways(fifo.string(), &error);
    ASSERT_NE(toFifo, nullptr) << error;
    uint32_t written = 0;
    // The six bytes wait in the pipe's buffer, so one thread can write and then read them.
    EXPECT_TRUE(toFifo->Write("line\r\n", 6, &written));
    char got[8] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 6);
    close(reader);

    EXPECT_NE(files.CreateAlways("/dev/null", &error), nullptr) << error;
}
#endif

}  // namespace
