#include "testmain.h"
#include "passwords.h"
#include <QApplication>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <vector>

namespace TestMain {
namespace {

struct Entry {
    const char *name;
    App app;
    Make make;
};

std::vector<Entry> &entries()
{
    static std::vector<Entry> all;
    return all;
}

} // namespace

bool add(const char *name, App app, Make make)
{
    entries().push_back({name, app, make});
    return true;
}

QStringList names()
{
    QStringList r;
    for (const Entry &e : entries()) r << QString::fromLatin1(e.name);
    return r;
}

int run(int argc, char **argv)
{
    const Entry *entry = nullptr;
    if (argc > 1)
        for (const Entry &e : entries())
            if (std::strcmp(e.name, argv[1]) == 0) entry = &e;
    if (!entry) {
        std::fprintf(stderr, "usage: %s CLASS [QTest options and functions]\nclasses: %s\n", argv[0],
                     qPrintable(names().join(u' ')));
        return 2;
    }
    // The class name is not an argument of the test itself.
    std::vector<char *> args{argv[0]};
    args.insert(args.end(), argv + 2, argv + argc);
    args.push_back(nullptr);
    int n = int(args.size()) - 1;

    // Every account set a test makes hashes its administrator's password: the full count of rounds would be
    // most of some tests' time.
    setHashIterationsForTesting(1000);

    // As the QTest main macros do: the application first, the test object after it (and gone before it).
    std::unique_ptr<QCoreApplication> app;
    if (entry->app == App::Widgets) {
        app = std::make_unique<QApplication>(n, args.data());
        app->setAttribute(Qt::AA_Use96Dpi, true);
    } else if (entry->app == App::Core) {
        app = std::make_unique<QCoreApplication>(n, args.data());
    }
    const std::unique_ptr<QObject> test = entry->make();
    return QTest::qExec(test.get(), n, args.data());
}

} // namespace TestMain
