// The shared library as a host program uses it: loaded with dlopen, ztgl called, the manager window
// answered by a script, with and without an application object in the host.
#include "appsettings.h"
#include "db.h"
#include "tdm.h"
#include "testbackends.h"
#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <dlfcn.h>

namespace {

const QString LibraryKey = QStringLiteral("\\SoftWare\\Dravik软件");

// What the script saw while ztgl ran.
struct Seen {
    QString title;
    QStringList names;      // account-set names listed by the manager
    QStringList messages;   // message boxes, answered with their escape button
};
Seen g_seen;

// A copy of its own: a literal of the library is gone once the library is unloaded.
QString own(const QString &s)
{
    return QString(s.constData(), s.size());
}

// Polls the host's windows while ztgl's modal loop runs: answers message boxes, reads the manager
// and closes it with its own button.
class HostScript : public QObject {
public:
    explicit HostScript(QObject *parent) : QObject(parent)
    {
        connect(&m_timer, &QTimer::timeout, this, &HostScript::step);
        m_timer.start(20);
    }

private:
    void step()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                g_seen.messages << own(box->text());
                box->reject();
                return;
            }
            if (w->objectName() == QLatin1String("TZtglFrm")) {
                g_seen.title = own(w->windowTitle());
                const QAbstractItemModel *m = w->findChild<QTableView *>(QStringLiteral("grid"))->model();
                for (int r = 0; r < m->rowCount(); ++r) g_seen.names << own(m->index(r, 1).data().toString().trimmed());
                w->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
                return;
            }
        }
        // A window the script does not know would leave the modal loop running: give up on it.
        if (++m_steps > 3000) {
            g_seen.messages << QStringLiteral("script gave up");
            for (QWidget *w : QApplication::topLevelWidgets()) w->close();
        }
    }
    QTimer m_timer;
    int m_steps = 0;
};

int callZtgl(QString *error)
{
    void *lib = dlopen(BOOKSETLIB_FILE, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        *error = QString::fromLocal8Bit(dlerror());
        return -1;
    }
    using Ztgl = int (*)();
    const auto ztgl = reinterpret_cast<Ztgl>(dlsym(lib, "ztgl"));
    const int rc = ztgl ? ztgl() : -1;
    dlclose(lib);
    return rc;
}

// The host without an application object: the library makes its own, and the script starts with it.
int bareHost()
{
    qAddPreRoutine([] { new HostScript(QCoreApplication::instance()); });
    QString error;
    const int rc = callZtgl(&error);
    QTextStream out(stdout);
    out << "title=" << g_seen.title << '\n'
        << "names=" << g_seen.names.join(u'|') << '\n'
        << "messages=" << g_seen.messages.join(u'|') << '\n'
        << "error=" << error << '\n';
    return rc;
}

int count(const QString &table)
{
    return scalarSql(dm().CnnMdb(), QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

}

class TestBooksetLib : public QObject {
    Q_OBJECT

    QByteArray m_programKey;
    int m_signIns = 0;
    int m_operations = 0;

    // The library's key reaches the test server; the program's key points nowhere, so reading it would show.
    void prepareKeys()
    {
        RegistryKey program;
        RegistryKey library(LibraryKey);
        QFile::remove(library.filePath());
        QVERIFY(QFile::copy(program.filePath(), library.filePath()));
        program.setValue(SettingNames::ServerKind, QStringLiteral("postgres"));
        program.setValue(SettingNames::ServerName, QStringLiteral("program-key.invalid"));
        program.setValue(SettingNames::ServerPort, QStringLiteral("1"));
        QFile f(program.filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        m_programKey = f.readAll();
        m_signIns = count(QStringLiteral("czrz_m"));
        m_operations = count(QStringLiteral("czrz_d"));
        g_seen = {};
    }

    void verifyAfter(int rc, const Seen &seen)
    {
        QCOMPARE(rc, 1);
        QCOMPARE(seen.messages, QStringList());
        QCOMPARE(seen.title, QStringLiteral("Dravik软件"));
        QCOMPARE(seen.names, QStringList{QStringLiteral("演示公司")});
        QFile f(RegistryKey().filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), m_programKey);
        QVERIFY(RegistryKey(LibraryKey).exists());
        // The program would have stamped a sign-in row on closing the manager.
        QCOMPARE(count(QStringLiteral("czrz_m")), m_signIns);
        QCOMPARE(count(QStringLiteral("czrz_d")), m_operations);
    }

private slots:
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init() { TESTDB_SETUP(); }
    void cleanup() { TestDb::tearDown(); }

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

    void hostWithApplication()
    {
        prepareKeys();
        HostScript script(this);
        QString error;
        const int rc = callZtgl(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        verifyAfter(rc, g_seen);
    }

    void hostWithoutApplication()
    {
        prepareKeys();
        QProcess host;
        host.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--bare-host")});
        QVERIFY(host.waitForFinished(120000));
        const QString out = QString::fromUtf8(host.readAllStandardOutput());
        QVERIFY2(host.exitStatus() == QProcess::NormalExit, qPrintable(host.readAllStandardError()));
        Seen seen;
        for (const QString &line : out.split(u'\n')) {
            const QString value = line.section(u'=', 1);
            if (line.startsWith(QLatin1String("title="))) seen.title = value;
            else if (line.startsWith(QLatin1String("names=")) && !value.isEmpty()) seen.names = value.split(u'|');
            else if (line.startsWith(QLatin1String("messages=")) && !value.isEmpty()) seen.messages = value.split(u'|');
            else if (line.startsWith(QLatin1String("error="))) QVERIFY2(value.isEmpty(), qPrintable(value));
        }
        verifyAfter(host.exitCode(), seen);
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--bare-host") == 0) return bareHost();
    QApplication app(argc, argv);
    TestBooksetLib t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_booksetlib.moc"
