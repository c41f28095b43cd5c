// kestrane: the desktop program.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "app/datalog_menu.h"
#include "app/larkspin_app.h"
#include "app/main_frame.h"
#include "record/archive_path.h"
#include "res/resources.h"

namespace {

constexpr int kExitUsage = 2;

// Qt takes --session for a restore of the desktop's session manager and
// hides it from the parser: it is taken off the arguments before Qt sees
// them (the last one counts).
std::optional<std::string> TakeSessionOption(int& argc, char** argv)
{
    // Arguments to keep are moved down over the removed ones: "prog --session 5 --open a" becomes
    // "prog --open a" with argc 3, and "5" is returned. No value is returned when the option is
    // absent.
    std::optional<std::string> session;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--session") {
            // The next argument is consumed as the id, whatever it looks like. With none left the
            // id is empty, which ProblemWithArguments turns down later.
            session = i + 1 < argc ? argv[++i] : "";
        } else if (argument.rfind("--session=", 0) == 0) {
            session = argument.substr(std::strlen("--session="));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    // The array still ends in a null pointer after it has been shortened, as argv must.
    argv[argc] = nullptr;
    return session;
}

// What the parser takes but the program cannot do as asked.
std::string ProblemWithArguments(const QCommandLineParser& parser, const SetupOptions& options,
                                 const std::optional<std::string>& session)
{
    if (parser.isSet("record") && parser.isSet("no-record")) return "--record and --no-record: one or the other";
    if (session && !parser.isSet("open")) return "--session goes with --open";
    // toLongLong gives 0 for text that is not wholly a number, so "abc", "12x" and "" are turned
    // down together with 0 and negative ids. This check also lets main call std::stoll without
    // catching an exception.
    if (session && QString::fromStdString(*session).toLongLong() <= 0)
        return "--session wants a session id: " + *session;
    if (!parser.positionalArguments().isEmpty()) {
        return "takes no arguments, only options: " + parser.positionalArguments().join(' ').toStdString();
    }
    return ProblemWithSetup(options);
}

// Answered before Qt starts, which would first complain of a session it has
// no use for here (XDG_RUNTIME_DIR unset, no display).
bool AsksForVersion(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (AsksForVersion(argc, argv)) {
        std::printf("kestrane %s\n", VersionInfo().productVersion);
        return 0;
    }
    const std::optional<std::string> sessionId = TakeSessionOption(argc, argv);
    QApplication qt(argc, argv);
    QApplication::setApplicationVersion(QString::fromLatin1(VersionInfo().productVersion));
    QCommandLineParser parser;
    parser.setApplicationDescription("Kestrane: live readings, trouble codes and logs from the controller's bus");
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption simulate("simulate", "bind COM1 to an in-process simulated controller");
    const QCommandLineOption port("port", "bind a port name to a device (repeatable); default COMn is /dev/ttyS(n-1)",
                                  "COMn=DEVICE");
    const QCommandLineOption record(
        "record",
        QString::fromStdString("record each connection into this archive (default " + DefaultArchivePath() + ")"),
        "FILE");
    const QCommandLineOption noRecord("no-record", "do not record");
    const QCommandLineOption open("open", "open a recorded session of this archive (any archive) and show its drive",
                                  "ARCHIVE");
    const QCommandLineOption session("session", "the session --open opens (default the last)", "ID");
    parser.addOption(simulate);
    parser.addOption(port);
    parser.addOption(record);
    parser.addOption(noRecord);
    parser.addOption(open);
    parser.addOption(session);
    parser.process(qt);

    SetupOptions options;
    options.simulate = parser.isSet(simulate);
    for (const QString& binding : parser.values(port)) options.portBindings.push_back(binding.toStdString());
    if (!parser.isSet(noRecord)) {
        options.archivePath = parser.isSet(record) ? parser.value(record).toStdString() : DefaultArchivePath();
    }
    if (const std::string problem = ProblemWithArguments(parser, options, sessionId); !problem.empty()) {
        std::fprintf(stderr, "kestrane: %s\n\n%s", problem.c_str(), parser.helpText().toLocal8Bit().constData());
        return kExitUsage;
    }
    CLarkspinApp app;
    std::string problem;
    if (!app.InitInstance(options, &problem)) {
        std::fprintf(stderr, "kestrane: %s\n", problem.c_str());
        return kExitUsage;
    }
    if (parser.isSet(open)) {
        const int64_t id = sessionId ? std::stoll(*sessionId) : DatalogMenu::kLastSession;
        QTimer::singleShot(
            0, &qt, [&app, archive = parser.value(open), id] { app.MainFrame()->Datalog().OpenSession(archive, id); });
    }
    return qt.exec();
}
