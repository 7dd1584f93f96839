// Rows read straight from the driver's handle give what QSqlQuery::value gives, cell for cell and type for type,
// on both backends; a failure met while stepping through the rows is an error, not an early end.
#include "db.h"
#include "procedures/reportsql.h"
#include "rowreader.h"
#include "tdm.h"
#include "testbackends.h"
#include "testmain.h"
#include <QTest>

namespace test_rowreader {

namespace {

QSqlDatabase cnn() { return dm().Cnn(); }
bool postgres() { return backendOf(cnn()) == Backend::Postgres; }

// A value as its type and text, so that a mismatch reads plainly in the failure message.
QString shown(const QVariant &v)
{
    QString s = QStringLiteral("%1%2:").arg(QString::fromLatin1(v.typeName())).arg(v.isNull() ? QStringLiteral(" null") : QString());
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return s + dt.toString(Qt::ISODateWithMs) + QStringLiteral(" timeSpec ") + QString::number(int(dt.timeSpec()));
    }
    return s + v.toString();
}

QList<QVariantList> byValue(const QString &sql)
{
    QSqlQuery q = runSqlStreamed(cnn(), sql);
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i) row << q.value(i);
        rows << row;
    }
    return rows;
}

struct Read {
    QList<QVariantList> rows;
    QList<QList<bool>> repeated;
};

Read byReader(const QString &sql)
{
    QSqlQuery q = runSqlStreamed(cnn(), sql);
    RowReader reader(q);
    Read out;
    while (reader.next()) {
        QVariantList row;
        QList<bool> again;
        for (int i = 0; i < reader.columns(); ++i) {
            row << reader.value(i);
            again << reader.repeated(i);
        }
        out.rows << row;
        out.repeated << again;
    }
    return out;
}

} // namespace

class TestRowReader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init() { TESTDB_SETUP(); }
    void cleanup() { TestDb::tearDown(); }

    // Text that repeats, grows by a character, turns NULL and back, or changes storage class in a column (SQLite
    // keeps what it is given); every column type a report reads, timestamps of every shape; each cell equal to the
    // driver's, type and time zone kind included.
    void sameAsTheDriver()
    {
        const bool pg = postgres();
        runSql(cnn(), pg ? QStringLiteral("CREATE TABLE rr (k integer, t varchar(20), c char(6), n numeric(19,4), "
                                          "i integer, b bigint, f boolean, d timestamp, dd date, r double precision)")
                         : QStringLiteral("CREATE TABLE rr (k INTEGER, t VARCHAR(20), c CHAR(6), n NUMERIC(19,4), "
                                          "i INTEGER, b BIGINT, f BOOLEAN, d DATETIME, dd DATE, r REAL, x)"));
        struct Line { const char *t, *c, *n, *i, *b, *f, *d, *dd, *r; };
        const Line lines[] = {
            {"'华东商行'", "'ab'", "12.5", "7", "-3", "true", "'2025-03-05 10:20:30'", "'2025-03-05'", "0.1"},
            {"'华东商行'", "'ab'", "12.5", "7", "-3", "true", "'2025-03-05 10:20:30'", "'2025-03-05'", "0.1"},
            {"'华东商行A'", "'abc'", "12.50", "8", "3", "false", "'2025-03-05 10:20:31'", "'2025-03-06'", "0.2"},
            {"NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL"},
            {"NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL"},
            {"'华东商行A'", "'abc'", "-0.0001", "0", "9000000000", "false", "'2025-12-31 23:59:59'", "'2025-12-31'", "-1.5"},
            {"''", "''", "0", "-2147483648", "0", "true", "'2024-02-29 00:00:00'", "'2024-02-29'", "0"},
            {"''", "' '", "99999999999999.9999", "2147483647", "-9000000000", "true", "'2024-02-29 00:00:00'", "'2024-02-29'", "1e10"},
            // Timestamps with a fraction of a second, before the year 1000, and one seen rows before.
            {"'x'", "'x'", "1", "1", "1", "true", "'2025-03-05 10:20:30.125'", "'2025-03-05'", "1"},
            {"'x'", "'x'", "1", "1", "1", "true", "'0099-01-01 00:00:00'", "'0099-01-01'", "1"},
            {"'x'", "'x'", "1", "1", "1", "true", "'2025-03-05 10:20:30'", "'2025-03-05'", "1"},
        };
        int k = 0;
        const QString yes = pg ? QStringLiteral("true") : QStringLiteral("1");
        const QString no = pg ? QStringLiteral("false") : QStringLiteral("0");
        for (const Line &l : lines) {
            QString f = QString::fromLatin1(l.f);
            f.replace(QLatin1String("true"), yes).replace(QLatin1String("false"), no);
            runSql(cnn(), QStringLiteral("INSERT INTO rr (k, t, c, n, i, b, f, d, dd, r) VALUES (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10)")
                              .arg(++k)
                              .arg(QString::fromUtf8(l.t), QString::fromLatin1(l.c), QString::fromLatin1(l.n),
                                   QString::fromLatin1(l.i), QString::fromLatin1(l.b), f, QString::fromLatin1(l.d),
                                   QString::fromLatin1(l.dd), QString::fromLatin1(l.r)));
        }
        if (!pg) {
            // One column of mixed storage: text "12", integer 12, real 12.0, blob "12", then text "12" again.
            runSql(cnn(), QStringLiteral("UPDATE rr SET x = CASE k WHEN 1 THEN '12' WHEN 2 THEN 12 WHEN 3 THEN 12.0 "
                                         "WHEN 4 THEN CAST('12' AS BLOB) WHEN 5 THEN '12' ELSE NULL END"));
        }
        const QString sql = pg ? QStringLiteral("SELECT t, c, n, i, b, f, d, dd, r, k, n * 2 AS n2, t || '-' AS t2 FROM rr ORDER BY k")
                               : QStringLiteral("SELECT t, c, n, i, b, f, d, dd, r, k, x, n * 2 AS n2, t || '-' AS t2 FROM rr ORDER BY k");
        const QList<QVariantList> expected = byValue(sql);
        const Read got = byReader(sql);
        QCOMPARE(got.rows.size(), expected.size());
        QCOMPARE(expected.size(), int(std::size(lines)));
        for (int r = 0; r < expected.size(); ++r) {
            QCOMPARE(got.rows[r].size(), expected[r].size());
            for (int c = 0; c < expected[r].size(); ++c) {
                const QVariant &a = got.rows[r][c], &e = expected[r][c];
                const QString where = QStringLiteral("row %1 column %2: %3 against %4").arg(r).arg(c).arg(shown(a), shown(e));
                QVERIFY2(a.metaType() == e.metaType() && a.isNull() == e.isNull() && a == e, qPrintable(where));
                if (e.typeId() == QMetaType::QDateTime)
                    QVERIFY2(a.toDateTime().timeSpec() == e.toDateTime().timeSpec(), qPrintable(where));
            }
        }
        // The second line repeats the first in its text columns (t, c), the fifth the fourth's NULLs; the third
        // only grows them by a character, and a cell after a NULL is read anew.
        QVERIFY(got.repeated[1][0] && got.repeated[1][1]);
        QVERIFY(!got.repeated[2][0] && !got.repeated[2][1]);
        QVERIFY(!got.repeated[3][0] && got.repeated[4][0]);
        QVERIFY(!got.repeated[5][0]);
    }

    // A statement that fails after its first rows (an overflowing product on SQLite, a division by zero on
    // PostgreSQL) is an error, not a shorter list.
    void failureWhileReading()
    {
        const QString sql = postgres()
                                ? QStringLiteral("SELECT x, 10 / (3 - x) FROM generate_series(1, 5) x")
                                : QStringLiteral("WITH RECURSIVE s(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM s WHERE x < 5) "
                                                 "SELECT x, mmul(CASE WHEN x >= 3 THEN 1e14 ELSE 1 END, "
                                                 "CASE WHEN x >= 3 THEN 1e14 ELSE 1 END) FROM s");
        QSqlQuery q = runSqlStreamed(cnn(), sql);
        RowReader reader(q);
        int rows = 0;
        bool failed = false;
        try {
            while (reader.next()) ++rows;
        } catch (const DbError &) {
            failed = true;
        }
        QVERIFY(failed);
        QVERIFY(rows < 3);
        // The report helper passes the failure on as well.
        QVERIFY_THROWS_EXCEPTION(DbError, ReportSql::resultOf(cnn(), sql, {}, {}));
    }
};

SD_TEST_GUILESS_MAIN(TestRowReader)
} // namespace test_rowreader
#include "test_rowreader.moc"
