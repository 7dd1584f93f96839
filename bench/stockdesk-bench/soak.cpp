// stockdesk-bench soak: several workstations saving bills into one account set at once, some of them killed
// mid-way and restarted; then the books are checked against what each workstation was told.
#include "soak.h"
#include "benchcommands.h"
#include "soaktarget.h"
#include "tdm.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <QSet>
#include <type_traits>

namespace {

// The first argument that turns soakMain into a worker; the parent passes it to every child it
// starts from this same executable.
const QString kWorkerArg = QStringLiteral("--soak-worker");

struct Options {
    int workers = 2;
    int bills = 40;
    int kills = 0;
    quint64 seed = 1;
    bool postgres = false;
    bool keep = false;
};

// Stops at the first bad argument and returns nullopt with the reason in *error. It tests *error
// for emptiness, so the caller must pass an empty string, as soakMain does.
std::optional<Options> parse(const QStringList &args, QString *error)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Consumes the next argument as a value and casts it to the pointee's type, so --seed
        // fills a quint64 and the others fill ints. A missing value reads as an empty string,
        // which fails toLongLong and is reported like a negative one.
        const auto number = [&](auto *out) {
            bool ok = false;
            const qlonglong v = args.value(++i).toLongLong(&ok);
            if (!ok || v < 0) *error = QStringLiteral("%1 needs a whole number").arg(a);
            *out = static_cast<std::remove_pointer_t<decltype(out)>>(v);
        };
        if (a == QLatin1String("--workers")) number(&o.workers);
        else if (a == QLatin1String("--bills")) number(&o.bills);
        else if (a == QLatin1String("--kill")) number(&o.kills);
        else if (a == QLatin1String("--seed")) number(&o.seed);
        else if (a == QLatin1String("--pg")) o.postgres = true;
        else if (a == QLatin1String("--keep")) o.keep = true;
        else *error = QStringLiteral("unknown argument %1").arg(a);
        if (!error->isEmpty()) return std::nullopt;
    }
    // Two-digit machine numbers follow from this cap: the last station, index 98, gets machine
    // "99".
    if (o.workers < 1 || o.workers > 99) *error = QStringLiteral("--workers must be 1 to 99");
    if (o.postgres && qEnvironmentVariableIsEmpty("STOCKDESK_TEST_PG"))
        *error = QStringLiteral("--pg needs STOCKDESK_TEST_PG=host:port:user");
    if (!error->isEmpty()) return std::nullopt;
    return o;
}

// Starts the workers, kills some of them at random moments and restarts them, until each has saved its bills.
class Stations : public QObject {
public:
    // Starts every worker at once. The kill points are drawn here from the seed, so a given seed
    // gives the same kill schedule.
    Stations(const Options &o, const Soak::Target &target, const QString &folder)
        : m_o(o), m_target(target), m_folder(folder), m_rng(o.seed)
    {
        // The kills fall at random points of the whole run, counted in acknowledged actions.
        const int expected = std::max(1, o.workers * o.bills * 3 / 2);
        for (int k = 0; k < o.kills; ++k) m_killAt << int(m_rng.bounded(quint32(expected)));
        // Sorted ascending, so progress only ever needs to look at the front of the list.
        std::sort(m_killAt.begin(), m_killAt.end());
        for (int i = 0; i < o.workers; ++i) {
            // Each QProcess is owned here and reused by start for every restart of that index.
            m_procs.push_back(std::make_unique<QProcess>());
            start(i);
        }
    }

    // Paths depend only on the index, so a restarted worker is given the same journal file as the
    // run that was killed.
    QStringList journals() const
    {
        QStringList out;
        for (int i = 0; i < m_o.workers; ++i) out << journal(i);
        return out;
    }
    int kills() const { return m_killed; }
    int crashes() const { return m_crashes; }

private:
    QString journal(int i) const { return m_folder + QStringLiteral("/journal-%1.jsonl").arg(i); }
    // Each station its own machine number, except the second, which shares the first one's.
    QString machine(int i) const { return QStringLiteral("%1").arg(i == 1 ? 1 : i + 1, 2, 10, QLatin1Char('0')); }

    void start(int i)
    {
        QProcess *p = m_procs[i].get();
        // The command word comes first, then kWorkerArg, which soakMain checks for at the front of
        // its arguments.
        QStringList args{QStringLiteral("soak"), kWorkerArg,      QStringLiteral("--index"),   QString::number(i),
                         QStringLiteral("--machine"), machine(i), QStringLiteral("--bills"),   QString::number(m_o.bills),
                         QStringLiteral("--seed"),    QString::number(m_o.seed), QStringLiteral("--journal"), journal(i)};
        args += m_target.toArgs();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->setReadChannel(QProcess::StandardOutput);
        // Drops the connections made by an earlier start of this QProcess, so a restart does not
        // deliver each signal twice.
        QObject::disconnect(p, nullptr, this, nullptr);
        QObject::connect(p, &QProcess::readyReadStandardOutput, this, [this, p] { progress(p); });
        QObject::connect(p, &QProcess::readyReadStandardError, this,
                         [p] { std::fputs(p->readAllStandardError().constData(), stderr); });
        QObject::connect(p, &QProcess::finished, this, [this, i](int code, QProcess::ExitStatus status) {
            finished(i, code, status);
        });
        p->start(QCoreApplication::applicationFilePath(), args);
        // Counts live processes; finished decrements it and quits the loop when it reaches zero.
        ++m_running;
    }

    // Each newline a worker writes counts as one acknowledged action, summed over all workers and
    // restarts. One read can pass several kill points: with points {5, 5, 30} and a jump from 3 to
    // 7 acks, two kills are scheduled.
    void progress(QProcess *p)
    {
        m_acks += int(p->readAllStandardOutput().count('\n'));
        while (!m_killAt.isEmpty() && m_acks >= m_killAt.first()) {
            m_killAt.removeFirst();
            // A little later, so the victim is anywhere in its cycle (mid-save included).
            QTimer::singleShot(int(m_rng.bounded(25u)), this, [this] { killOne(); });
        }
    }

    // Picks a random worker that is running and not already being killed; it does nothing if there
    // is none.
    void killOne()
    {
        QList<int> alive;
        for (int i = 0; i < m_o.workers; ++i)
            if (m_procs[i]->state() == QProcess::Running && !m_dying.contains(i)) alive << i;
        if (alive.isEmpty()) return;
        const int victim = alive.at(int(m_rng.bounded(quint32(alive.size()))));
        // Marking the victim lets finished tell this kill apart from a real crash.
        m_dying.insert(victim);
        m_procs[victim]->kill();   // SIGKILL
        ++m_killed;
    }

    // A killed worker, or one that failed, is started again. Kills never use up the crash budget;
    // crashes are restarted while there are at most 3 per worker. With 2 workers, the 7th crash
    // leaves that station down.
    void finished(int i, int code, QProcess::ExitStatus status)
    {
        --m_running;
        const bool killed = m_dying.remove(i);
        if (killed || (status == QProcess::CrashExit) || code != 0) {
            if (!killed) {
                ++m_crashes;
                std::fprintf(stderr, "soak: worker %d ended with %d\n", i, code);
            }
            if (m_crashes <= 3 * m_o.workers) {
                // Restarts from the event loop rather than inside the finished signal. Returning
                // here skips the quit check, so the loop stays alive although m_running may
                // briefly be zero.
                QTimer::singleShot(0, this, [this, i] { start(i); });
                return;
            }
        }
        if (m_running == 0) QCoreApplication::quit();
    }

    Options m_o;
    Soak::Target m_target;
    QString m_folder;
    QRandomGenerator m_rng;
    std::vector<std::unique_ptr<QProcess>> m_procs;
    // Acknowledged-action counts at which a kill is due, ascending; each is removed once it has
    // fired.
    QList<int> m_killAt;
    // Indices killed whose finished signal has not arrived yet.
    QSet<int> m_dying;
    int m_acks = 0;
    int m_running = 0;
    int m_killed = 0;
    int m_crashes = 0;
};

} // namespace

// Returns 2 for bad arguments or books that cannot be created, 1 for a failed check, problems
// found or crashes, and 0 otherwise.
int soakMain(const QStringList &args)
{
    if (args.value(0) == kWorkerArg) return Soak::workerMain(args.mid(1));
    QString error;
    const auto o = parse(args, &error);
    if (!o) {
        std::fprintf(stderr, "stockdesk-bench soak: %s\n", qPrintable(error));
        return 2;
    }
    QTemporaryDir dir;
    // The directory holds the config, the data and the journals, and it survives only with --keep.
    dir.setAutoRemove(!o->keep);
    Soak::Target target;
    target.backend = o->postgres ? Backend::Postgres : Backend::SQLite;
    target.dataDir = dir.path() + QStringLiteral("/data");
    QDir().mkpath(target.dataDir);
    // A fresh prefix of 8 hex characters for each run keeps its tables apart from those of other
    // runs on the same server.
    if (o->postgres) target.prefix = QStringLiteral("soak") + QUuid::createUuid().toString(QUuid::Id128).left(8) + u'_';
    // Set before any worker starts, so the children inherit the same directories.
    qputenv("STOCKDESK_CONFIG_DIR", (dir.path() + QStringLiteral("/config")).toUtf8());
    qputenv("STOCKDESK_DATA_DIR", target.dataDir.toUtf8());

    QElapsedTimer clock;
    clock.start();
    if (!target.create(&error)) {
        std::fprintf(stderr, "stockdesk-bench soak: cannot create the books: %s\n", qPrintable(error));
        target.drop();
        return 2;
    }
    Soak::Summary summary;
    int kills = 0;
    int crashes = 0;
    {
        Stations stations(*o, target, dir.path());
        QCoreApplication::exec();
        kills = stations.kills();
        crashes = stations.crashes();
        try {
            // The check runs only after every worker has stopped, on this process's own
            // connection.
            summary = Soak::check(dm().Cnn(), stations.journals());
        } catch (const std::exception &e) {
            std::fprintf(stderr, "stockdesk-bench soak: check failed: %s\n", e.what());
            target.drop();
            return 1;
        }
    }
    std::printf("soak %s: %d workstations, %d bills each, %d kills, %d crashes, %.1f s: %s\n",
                o->postgres ? "postgres" : "embedded", o->workers, o->bills, kills, crashes,
                double(clock.elapsed()) / 1000.0, qPrintable(summary.line()));
    if (!summary.ok()) std::printf("first problem: %s\n", qPrintable(summary.firstProblem));
    if (o->keep) std::printf("books and journals kept in %s\n", qPrintable(dir.path()));
    else target.drop();
    // A crash fails the run even when the books agree; kills do not.
    const bool ok = summary.ok() && crashes == 0;
    return ok ? 0 : 1;
}
