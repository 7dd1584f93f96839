/*
 * Reads the command line and picks a sub-command. A first argument of soak goes to the soak
 * command, and --help or -h prints the usage. Everything else goes to the measure command, after
 * dropping an optional leading measure.
 */
#include "benchcommands.h"
#include "clock.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    Clock::useZoneFileOnce();
    QCoreApplication app(argc, argv);
    // mid(1) drops the program's own name, so args holds only what the user typed.
    QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == QLatin1String("soak"))
        return soakMain(args.mid(1));
    if (!args.isEmpty() && (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))) {
        std::fputs("usage: stockdesk-bench [measure options]\n"
                   "       stockdesk-bench soak --workers N --bills M [--kill K] [--seed S]\n", stdout);
        return 0;
    }
    if (!args.isEmpty() && args.first() == QLatin1String("measure"))
        args.removeFirst();
    return measureMain(args);
}
