// A test program holds the test classes of one folder; its first argument names the class to run, the rest
// go to QTest as usual ("sdt_reports TestReportOrder -v2 sameOrderOnBothBackends").
#pragma once
#include <QObject>
#include <QStringList>
#include <memory>

namespace TestMain {

// The application object a class runs under, as QTEST_MAIN, QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN.
enum class App { None, Core, Widgets };
using Make = std::unique_ptr<QObject> (*)();

bool add(const char *name, App app, Make make);
QStringList names();
// Runs the class named by argv[1]; 2 with a usage line when there is none such.
int run(int argc, char **argv);

} // namespace TestMain

#define SD_TEST_MAIN_AS(Class, Kind)                                                                             \
    [[maybe_unused]] static const bool sd_test_registered_##Class =                                              \
        TestMain::add(#Class, TestMain::App::Kind, [] { return std::unique_ptr<QObject>(new Class); });
#define SD_TEST_MAIN(Class) SD_TEST_MAIN_AS(Class, Widgets)
#define SD_TEST_GUILESS_MAIN(Class) SD_TEST_MAIN_AS(Class, Core)
#define SD_TEST_APPLESS_MAIN(Class) SD_TEST_MAIN_AS(Class, None)
