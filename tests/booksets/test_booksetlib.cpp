// The shared library exports ztgl and nothing of what is built into it.
#include <QProcess>
#include <QTest>
#include <dlfcn.h>

class TestBooksetLib : public QObject {
    Q_OBJECT
private slots:
    void exportsOnlyZtgl()
    {
        void *lib = dlopen(BOOKSETLIB_FILE, RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(lib, dlerror());
        using Ztgl = int (*)();
        QVERIFY(reinterpret_cast<Ztgl>(dlsym(lib, "ztgl")) != nullptr);
        // Internals (process-wide values, data module, windows) stay hidden, so a host's own symbols of
        // the same names are never mixed up with the library's.
        for (const char *internal : {"_Z7sessionv", "_ZN3TDM8instanceEv", "_Z13ConnectServerv", "_Z20RunAccountSetLibraryv",
                                     "_Z8prompterv", "_ZN8TZtglFrmC1ERK14BooksetProfileP7QWidget"})
            QVERIFY2(dlsym(lib, internal) == nullptr, internal);
        dlclose(lib);
    }
};

QTEST_GUILESS_MAIN(TestBooksetLib)
#include "test_booksetlib.moc"
