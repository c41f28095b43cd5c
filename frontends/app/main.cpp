// kestrane: the desktop program.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <string>

#include "app/larkspin_app.h"
#include "record/archive_path.h"

namespace {

constexpr int kExitUsage = 2;

// What the parser takes but the program cannot do as asked.
std::string ProblemWithArguments(const QCommandLineParser& parser, const SetupOptions& options)
{
    if (parser.isSet("record") && parser.isSet("no-record")) return "--record and --no-record: one or the other";
    if (!parser.positionalArguments().isEmpty()) {
        return "takes no arguments, only options: " + parser.positionalArguments().join(' ').toStdString();
    }
    return ProblemWithSetup(options);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Kestrane: live readings, trouble codes and logs from the controller's bus");
    parser.addHelpOption();
    const QCommandLineOption simulate("simulate", "bind COM1 to an in-process simulated controller");
    const QCommandLineOption port("port", "bind a port name to a device (repeatable); default COMn is /dev/ttyS(n-1)",
                                  "COMn=DEVICE");
    const QCommandLineOption record(
        "record",
        QString::fromStdString("record each connection into this archive (default " + DefaultArchivePath() + ")"),
        "FILE");
    const QCommandLineOption noRecord("no-record", "do not record");
    parser.addOption(simulate);
    parser.addOption(port);
    parser.addOption(record);
    parser.addOption(noRecord);
    parser.process(qt);

    SetupOptions options;
    options.simulate = parser.isSet(simulate);
    for (const QString& binding : parser.values(port)) options.portBindings.push_back(binding.toStdString());
    if (!parser.isSet(noRecord)) {
        options.archivePath = parser.isSet(record) ? parser.value(record).toStdString() : DefaultArchivePath();
    }
    if (const std::string problem = ProblemWithArguments(parser, options); !problem.empty()) {
        std::fprintf(stderr, "kestrane: %s\n\n%s", problem.c_str(), parser.helpText().toLocal8Bit().constData());
        return kExitUsage;
    }
    CLarkspinApp app;
    std::string problem;
    if (!app.InitInstance(options, &problem)) {
        std::fprintf(stderr, "kestrane: %s\n", problem.c_str());
        return kExitUsage;
    }
    return qt.exec();
}
