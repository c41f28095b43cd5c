// kestrane: the desktop program.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

#include "app/larkspin_app.h"

int main(int argc, char** argv)
{
    // Declared before the CLarkspinApp so that it is destroyed after it: that destructor still
    // calls qApp to remove its event filter.
    QApplication qt(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Kestrane: live readings, trouble codes and logs from the controller's bus");
    parser.addHelpOption();
    const QCommandLineOption simulate("simulate", "bind COM1 to an in-process simulated controller");
    const QCommandLineOption port("port", "bind a port name to a device (repeatable); default COMn is /dev/ttyS(n-1)",
                                  "COMn=DEVICE");
    parser.addOption(simulate);
    parser.addOption(port);
    // Handles --help and unknown options itself by ending the process, so the code below sees only
    // options that parsed.
    parser.process(qt);

    StartOptions options;
    options.simulate = parser.isSet(simulate);
    for (const QString& binding : parser.values(port)) options.portBindings.push_back(binding.toStdString());
    CLarkspinApp app;
    std::string problem;
    // On failure the event loop is never entered, and the process exits with 2.
    if (!app.InitInstance(options, &problem)) {
        std::fprintf(stderr, "kestrane: %s\n", problem.c_str());
        return 2;
    }
    return qt.exec();
}
