// Dates and date-times as the stores give them back: text from the embedded store, typed values from the server.
#include "db.h"
#include "testmain.h"
#include <QTest>

namespace test_storeddates {

class TestStoredDates : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void read_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QDateTime>("dateTime");
        const QDate day(2025, 3, 5);
        QTest::newRow("stored text") << QVariant("2025-03-05 10:20:30") << QDateTime(day, QTime(10, 20, 30));
        QTest::newRow("T between") << QVariant("2025-03-05T10:20:30") << QDateTime(day, QTime(10, 20, 30));
        QTest::newRow("blanks and fraction") << QVariant(" 2025-03-05 10:20:30.750 ") << QDateTime(day, QTime(10, 20, 30));
        QTest::newRow("day only") << QVariant("2025-03-05") << day.startOfDay();
        // Without seconds the time is not read at all: the day starts at midnight.
        QTest::newRow("no seconds") << QVariant("2025-03-05 10:20") << day.startOfDay();
        QTest::newRow("hour out of range") << QVariant("2025-03-05 25:00:00") << day.startOfDay();
        QTest::newRow("last second of a leap day") << QVariant("2024-02-29 23:59:59") << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59));
        QTest::newRow("no such day") << QVariant("2025-02-29 10:00:00") << QDateTime();
        QTest::newRow("month 13") << QVariant("2025-13-01") << QDateTime();
        QTest::newRow("letters") << QVariant("2025-0a-05 10:20:30") << QDateTime();
        QTest::newRow("empty") << QVariant("") << QDateTime();
        QTest::newRow("null") << QVariant() << QDateTime();
        QTest::newRow("typed date") << QVariant(day) << day.startOfDay();
        QTest::newRow("typed date-time") << QVariant(QDateTime(day, QTime(23, 59, 58))) << QDateTime(day, QTime(23, 59, 58));
    }
    // Read by hand or through Qt's format parser, a value gives the same date-time, and its day alone.
    void read()
    {
        QFETCH(QVariant, stored);
        QFETCH(QDateTime, dateTime);
        QCOMPARE(dateTimeOf(stored), dateTime);
        QCOMPARE(dateOf(stored), dateTime.date());
        if (stored.typeId() == QMetaType::QString) {
            QString s = stored.toString().trimmed().replace(u'T', u' ');
            QDateTime parsed = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!parsed.isValid()) parsed = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd")).startOfDay();
            QCOMPARE(dateTimeOf(stored), parsed);
        }
    }
};

SD_TEST_GUILESS_MAIN(TestStoredDates)
} // namespace test_storeddates
#include "test_storeddates.moc"
