// Month-end rules on both backends: the weighted average, what a run writes and what it leaves alone.
#include "clock.h"
#include "monthend.h"
#include "monthfixture.h"
#include "schema.h"
#include "testbackends.h"
#include "tdm.h"
#include "testmain.h"
#include <QRandomGenerator>
#include <QTest>

namespace test_monthend {

using namespace MonthFixture;
using Status = MonthEnd::RunResult::Status;

namespace {
// Independent arithmetic for the randomised month: integers in the smallest units.
__int128 halfEven(__int128 num, __int128 den)
{
    // Division truncates toward zero, so r carries the sign of num. Once r is made non-negative, q
    // steps away from zero on a remainder over half, or exactly half with q odd. For example,
    // 3086250 / 100 gives q 30862 and r 50; that is a half with q even, so the result stays 30862.
    __int128 q = num / den, r = num % den;
    if (r < 0) { r = -r; }
    const bool neg = num < 0;
    if (2 * r > den || (2 * r == den && (q % 2 != 0))) q += neg ? -1 : 1;
    return q;
}
__int128 halfAway(__int128 num, __int128 den)
{
    // A negative divisor is moved to the numerator first, since summed quantities can be negative.
    // The magnitude rounds as (2a + den) / (2den): for −15 / 10 that is 40 / 20 = 2, giving −2.
    if (den < 0) { num = -num; den = -den; }
    const __int128 a = num < 0 ? -num : num;
    const __int128 q = (2 * a + den) / (2 * den);
    return num < 0 ? -q : q;
}
}

class TestMonthEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase_data() { TestDb::addBackendRows(); }
    // The arithmetic and the checks need no database.
    static bool needsDatabase()
    {
        // currentTestFunction also names the running test inside init and cleanup. That lets the
        // two arithmetic tests skip database setup and teardown.
        const QByteArray f = QTest::currentTestFunction();
        return f != "average" && f != "checksInOrder";
    }
    void init()
    {
        if (needsDatabase()) TESTDB_SETUP();
        // Every test starts in April 2026 so March counts as over; tests that need another moment
        // set it again.
        Clock::setNow(AfterMarch);
    }
    void cleanup()
    {
        // Clears the fixed time so it does not reach the next test.
        Clock::setNow({});
        if (needsDatabase()) TestDb::tearDown();
    }

    void average_data()
    {
        // q0 and p0 are last month's quantity and price, and q1 and a1 the month's purchased
        // quantity and amount. purchasePrice is the fallback when the quantities sum to zero.
        QTest::addColumn<QString>("q0");
        QTest::addColumn<QString>("p0");
        QTest::addColumn<QString>("q1");
        QTest::addColumn<QString>("a1");
        QTest::addColumn<QString>("purchasePrice");
        QTest::addColumn<QString>("average");
        QTest::addColumn<QString>("twoDecimals");
        // (10 × 5 + 180) / (10 + 30) = 230 / 40 = 5.75.
        QTest::newRow("worked example") << "10" << "5" << "30" << "180" << "4" << "5.75" << "5.75";
        // 3.245 / 2 = 1.6225: away from zero 1.623 (halves to even would give 1.622).
        QTest::newRow("half away") << "0" << "0" << "2" << "3.245" << "9" << "1.623" << "1.62";
        // 13 / 8 = 1.625 → 1.625; two decimals 1.63 (not 1.62).
        QTest::newRow("two decimals half away") << "0" << "0" << "8" << "13" << "9" << "1.625" << "1.63";
        // (10 × 1 − 9.997) / −2 = −0.0015 → −0.002.
        QTest::newRow("negative half") << "10" << "1" << "-12" << "-9.997" << "9" << "-0.002" << "0";
        // q0 × p0 = 2.5 × 1.2345 = 3.08625 → 3.0862 (half even); 3.0862 / 2.5 = 1.23448 → 1.234
        // (the unrounded product would give exactly 1.2345 → 1.235).
        QTest::newRow("product rounded first") << "2.5" << "1.2345" << "0" << "0" << "9" << "1.234" << "1.23";
        // q0 + q1 = 0: the purchase price, 5.1225 → 5.123.
        QTest::newRow("cancel out") << "-6" << "3.21" << "6" << "26.6664" << "5.1225" << "5.123" << "5.12";
        // With no figures at all, the purchase price 7.3456 gives 7.346 at three decimals and 7.35
        // at two.
        QTest::newRow("no figures") << "0" << "0" << "0" << "0" << "7.3456" << "7.346" << "7.35";
    }
    void average()
    {
        QFETCH(QString, q0);
        QFETCH(QString, p0);
        QFETCH(QString, q1);
        QFETCH(QString, a1);
        QFETCH(QString, purchasePrice);
        QFETCH(QString, average);
        QFETCH(QString, twoDecimals);
        // Every data string parses, so the parsed values are dereferenced unchecked.
        const Money avg = MonthEnd::weightedAverage(*Quantity::parse(q0), *Money::parse(p0), *Quantity::parse(q1),
                                                    *Money::parse(a1), *Money::parse(purchasePrice));
        QCOMPARE(MonthEnd::shortest(avg), average);
        QCOMPARE(MonthEnd::shortest(MonthEnd::roundHalfAway(avg, 2)), twoDecimals);
    }

    void checksInOrder_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("refusal");
        // The date is checked first, then the code, then whether the month is over. An empty
        // refusal means the request passes.
        QTest::newRow("month 13") << "2026" << "13" << "2963" << AfterMarch << MonthEnd::Text::BadDate;
        QTest::newRow("year list's ....") << "...." << "03" << "2963" << AfterMarch << MonthEnd::Text::BadDate;
        QTest::newRow("bad date before bad code") << "2026" << "00" << "x" << AfterMarch << MonthEnd::Text::BadDate;
        QTest::newRow("wrong code") << "2026" << "03" << "2964" << AfterMarch << MonthEnd::Text::BadCode;
        QTest::newRow("code with a blank") << "2026" << "03" << " 2963" << AfterMarch << MonthEnd::Text::BadCode;
        // A month is over only from the first moment of the next one, and December rolls into
        // January of the following year.
        QTest::newRow("last second of the month") << "2026" << "03" << "2963" << at(3, 31, QTime(23, 59, 59))
                                                  << MonthEnd::Text::NotOver;
        QTest::newRow("first moment after") << "2026" << "03" << "2963" << at(4, 1, QTime(0, 0)) << QString();
        QTest::newRow("December into January") << "2025" << "12" << "2963" << QDateTime(QDate(2026, 1, 1), QTime(0, 0))
                                               << QString();
    }
    void checksInOrder()
    {
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, code);
        QFETCH(QDateTime, now);
        QFETCH(QString, refusal);
        QCOMPARE(MonthEnd::checkRequest(year, month, code, now), refusal);
    }

    void workedExample()
    {
        seedMarch();
        // A March sale of a product deleted since: its line keeps the cost it has.
        product("P9", "8");
        // P9's line has its own cost of 3.3333 before the product is deleted.
        bill(false, "S5", at(3, 16), {}, {{"P9", "2", "9", "3.3333"}});
        runSql(cnn(), QStringLiteral("DELETE FROM Products WHERE ProdId = 'P9'"));
        // A March line without a cost gets the average like the others.
        runSql(cnn(), QStringLiteral("UPDATE SaleDetail SET CostPric = NULL WHERE SaleId = 'S2'"));
        QStringList log;
        int announced = -1;
        // The callback runs first with index 0, no figure and the product count, then once per
        // product with its figure. Returning true lets the run go on.
        const MonthEnd::RunResult r = MonthEnd::closeMonth(cnn(), March, [&](int i, int total, const MonthEnd::Figure *f) {
            if (i == 0 && !f) announced = total;
            if (f) log << MonthEnd::logLine(*f);
            return true;
        });
        QCOMPARE(r.status, Status::Closed);
        QCOMPARE(r.message, MonthEnd::Text::Closed);
        // Four products are counted, since P9 was deleted, and its sale line is not priced.
        QCOMPARE(announced, 4);
        // P1 stock at the end of March: 10 opening + 20 + 10 − 3 returned + 5 (February) − 4 + 1 returned − 1 (February);
        // the April purchase B5 and sale S3 and the unposted or voided bills do not count.
        QCOMPARE(log, QStringList({"ProdId:P1 StockPrice:5.75 Qty:38", "ProdId:P2 StockPrice:7.346 Qty:-1.5",
                                   "ProdId:P3 StockPrice:2.5 Qty:6", "ProdId:P4 StockPrice:1.625 Qty:8"}));
        QCOMPARE(figures("P1"), QStringLiteral("38@5.75"));
        // P2 sold 1.5 without purchases, so its quantity is negative and its average is the
        // purchase price at three decimals.
        QCOMPARE(figures("P2"), QStringLiteral("-1.5@7.346"));
        QCOMPARE(figures("P3"), QStringLiteral("6@2.5"));
        // The purchase price becomes the average rounded half away from zero to two decimals,
        // stored with four; for P4, 1.625 becomes 1.63.
        QCOMPARE(price("P1").format(4), QStringLiteral("5.7500"));
        QCOMPARE(price("P2").format(4), QStringLiteral("7.3456"));   // no figures: the purchase price stands
        QCOMPARE(price("P3").format(4), QStringLiteral("2.5000"));
        QCOMPARE(price("P4").format(4), QStringLiteral("1.6300"));
        // March lines take the three-decimal average as cost, including S2 after its cost was
        // nulled. P2's line takes 7.346, not 7.3456.
        QCOMPARE(cost("S1", "P1").format(4), QStringLiteral("5.7500"));
        QCOMPARE(cost("S2", "P1").format(4), QStringLiteral("5.7500"));
        QCOMPARE(cost("S1", "P2").format(4), QStringLiteral("7.3460"));
        QCOMPARE(cost("S3", "P1").format(4), QStringLiteral("1.1111"));   // April: not this month's
        QCOMPARE(cost("S4", "P1").format(4), QStringLiteral("1.1111"));
        QCOMPARE(cost("S5", "P9").format(4), QStringLiteral("3.3333"));
        const MonthEnd::Books books = MonthEnd::readBooks(cnn());
        QCOMPARE(books.lastClosed, March);
        QCOMPARE(books.nextMonth(), QDate(2026, 4, 1));

        // April starts from March's 38 and counts B5 once: (38 × 5.75 + 7 × 2) / 45 = 5.1666… → 5.167;
        // stock 38 + 7 − 2 (S3).
        Clock::setNow(at(5, 2));
        // The clock is now in May, so April counts as over.
        QCOMPARE(MonthEnd::closeMonth(cnn(), QDate(2026, 4, 1)).status, Status::Closed);
        QCOMPARE(figures("P1"), QStringLiteral("43@5.167"));
        QCOMPARE(cost("S3", "P1").format(4), QStringLiteral("5.1670"));
        // 5.167 rounds to 5.17 for the purchase price.
        QCOMPARE(price("P1").format(4), QStringLiteral("5.1700"));
    }

    void refusedRunsWriteNothing_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<QDate>("month");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Setup 0 removes the opening date, 1 keeps the seed with February closed, and 2 closes
        // March too so April is next.
        QTest::newRow("books not opened") << 0 << March << AfterMarch << int(Status::NotOpened) << MonthEnd::Text::NotOpened;
        // The refusal names the month that must be closed next.
        QTest::newRow("April before March") << 1 << QDate(2026, 4, 1) << at(5, 2) << int(Status::NotNext)
                                            << MonthEnd::Text::NotNext.arg("2026", "03");
        QTest::newRow("March again") << 2 << March << AfterMarch << int(Status::NotNext)
                                     << MonthEnd::Text::NotNext.arg("2026", "04");
        QTest::newRow("March not over") << 1 << March << at(3, 31, QTime(23, 59, 59)) << int(Status::NotOver)
                                        << MonthEnd::Text::NotOver;
    }
    void refusedRunsWriteNothing()
    {
        QFETCH(int, setup);
        QFETCH(QDate, month);
        QFETCH(QDateTime, now);
        QFETCH(int, status);
        QFETCH(QString, message);
        seedMarch();
        if (setup == 0) runSql(cnn(), QStringLiteral("DELETE FROM StartDate"));
        if (setup == 2) closed(March);
        Clock::setNow(now);
        const QStringList before = snapshot();
        const MonthEnd::RunResult r = MonthEnd::closeMonth(cnn(), month);
        QCOMPARE(int(r.status), status);
        QCOMPARE(r.message, message);
        // Equal snapshots mean a refused run wrote nothing.
        QCOMPARE(snapshot(), before);
    }

    // Stopping at any point, before a product, between products or between the writes, leaves everything as it was;
    // the next run starts from the same figures and gives the worked example.
    void stoppedRunChangesNothing_data()
    {
        QTest::addColumn<int>("stopAtCall");
        // Call 1 is the announcement and calls 2 to 5 are the four products. Rows 6 and 7 stop on
        // calls made after the products, between the writes.
        QTest::newRow("before the first product") << 1;
        QTest::newRow("after the second product") << 3;
        QTest::newRow("after the first write") << 6;
        QTest::newRow("after the last write") << 7;
    }
    void stoppedRunChangesNothing()
    {
        QFETCH(int, stopAtCall);
        seedMarch();
        const QStringList before = snapshot();
        int calls = 0;
        const MonthEnd::RunResult r =
            MonthEnd::closeMonth(cnn(), March, [&](int, int, const MonthEnd::Figure *) { return ++calls < stopAtCall; });
        QCOMPARE(calls, stopAtCall);
        QCOMPARE(r.status, Status::Stopped);
        QCOMPARE(r.message, MonthEnd::Text::Stopped);
        QCOMPARE(snapshot(), before);
        // A plain run afterwards gives the worked example's figures, so the stopped run left
        // nothing half written.
        QCOMPARE(MonthEnd::closeMonth(cnn(), March).status, Status::Closed);
        QCOMPARE(figures("P1"), QStringLiteral("38@5.75"));
    }

    void failureLeavesBooksAsBefore_data()
    {
        QTest::addColumn<bool>("databaseFails");
        QTest::newRow("closing quantity beyond its column") << false;
        QTest::newRow("database refuses the last write") << true;
    }
    void failureLeavesBooksAsBefore()
    {
        QFETCH(bool, databaseFails);
        seedMarch();
        if (databaseFails) {
            if (TestDb::backend() == Backend::SQLite) {
                runSql(cnn(), QStringLiteral("CREATE TRIGGER refuse_month BEFORE INSERT ON MonthTotal "
                                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
            } else {
                runSql(cnn(), QStringLiteral("CREATE FUNCTION refuse_month() RETURNS trigger LANGUAGE plpgsql AS "
                                             "$$ BEGIN RAISE EXCEPTION 'refused'; END $$"));
                runSql(cnn(), QStringLiteral("CREATE TRIGGER refuse_month BEFORE INSERT ON MonthTotal FOR EACH ROW "
                                             "EXECUTE FUNCTION refuse_month()"));
            }
        } else {
            product("P5", "1");
            opening("P5", "9999999.99");
            // P5 ends March at 9999999.99 + 0.01 = 10000000, the same value adjust refuses as out
            // of range.
            bill(true, "B9", at(3, 9), {}, {{"P5", "0.01", "1"}});
        }
        const QStringList before = snapshot();
        const MonthEnd::RunResult r = MonthEnd::closeMonth(cnn(), March);
        QCOMPARE(r.status, Status::Failed);
        if (databaseFails) {
            QVERIFY2(r.message.contains(QStringLiteral("refused")), qPrintable(r.message));
        } else {
            QCOMPARE(r.failedProduct, QStringLiteral("P5"));
            QCOMPARE(r.message, QStringLiteral("Error,ProdId:P5"));
        }
        // In both cases every table matches the snapshot, so writes made before the failure were
        // undone.
        QCOMPARE(snapshot(), before);
    }

    void secondWorkstationRefused()
    {
        seedMarch();
        const QString other = QStringLiteral("monthend_other");
        QString error;
        // Opens a second connection, under its own name, to the same books.
        QVERIFY2(dm().server()->openAccountSet(other, QStringLiteral("001"), &error), qPrintable(error));
        MonthEnd::RunResult second;
        const MonthEnd::RunResult first = MonthEnd::closeMonth(cnn(), March, [&](int i, int, const MonthEnd::Figure *f) {
            // Runs from inside the first run's announcement, while the first is still under way.
            if (i == 0 && !f) second = MonthEnd::closeMonth(QSqlDatabase::database(other), March);
            return true;
        });
        QCOMPARE(first.status, Status::Closed);
        QCOMPARE(second.status, Status::Busy);
        QCOMPARE(second.message, MonthEnd::Text::Busy);
        // Once the first has finished, the month is closed for the second as well.
        QCOMPARE(MonthEnd::closeMonth(QSqlDatabase::database(other), March).status, Status::NotNext);
        // Closing and removing the named connection frees the name for later use.
        QSqlDatabase::database(other).close();
        QSqlDatabase::removeDatabase(other);
        // February from the seed plus March from the first run; the refused runs added no row.
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MonthTotal")).toInt(), 2);
    }

    void randomisedMonth()
    {
        // A fresh seed each run, printed so a failing month can be replayed with the same numbers.
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", seed);
        QRandomGenerator rnd(seed);
        // Books opened mid-January with January and February closed, so March is next.
        openBooks(QDate(2026, 1, 15));
        closed(QDate(2026, 1, 1));
        closed(QDate(2026, 2, 1));
        // Random integer in [lo, hi], both ends included.
        const auto units = [&](qint64 lo, qint64 hi) { return lo + qint64(rnd.bounded(quint64(hi - lo + 1))); };
        const auto text = [](qint64 u, int scale) { return fixedpoint::format(u, scale, scale); };

        // price and p0 are in ten-thousandths; q0, q1 and stock are in hundredths. a1 is the
        // month's purchase amount in ten-thousandths.
        struct P { qint64 price, q0 = 0, p0 = 0, q1 = 0; __int128 a1 = 0, stock = 0; };
        QMap<QString, P> products;
        for (int i = 1; i <= 30; ++i) {
            const QString id = QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0'));
            P p{units(1, 99999999)};
            product(id, text(p.price, 4));
            // About seven products in ten get last month's figures, possibly with a negative
            // quantity. About one in three gets opening stock.
            if (rnd.bounded(10) < 7) {
                p.q0 = units(-5000, 99999);
                p.p0 = units(1, 9999999);
                lastMonth(id, text(p.q0, 2), text(p.p0, 4));
            }
            if (rnd.bounded(3) == 0) {
                const qint64 init = units(1, 99999);
                opening(id, text(init, 2));
                p.stock += init;
            }
            products.insert(id, p);
        }
        const QStringList ids = products.keys();
        const QDateTime from(QDate(2026, 2, 20), QTime(0, 0)), d1 = March.startOfDay(), d2 = QDate(2026, 4, 1).startOfDay();
        QMap<QPair<QString, QString>, bool> marchSaleLines;   // (bill, product) → in March
        for (int b = 0; b < 120; ++b) {
            const bool purchase = b % 2 == 0;
            // Bill times spread over 50 days from 20 February, so some fall in February and some
            // in April.
            const QDateTime when = from.addSecs(rnd.bounded(50 * 86400));
            MonthFixture::Bill kind{rnd.bounded(10) < 8, rnd.bounded(10) < 2, rnd.bounded(20) == 0};
            const QString billId = QStringLiteral("%1%2").arg(purchase ? "B" : "S").arg(b);
            QList<QStringList> lines;
            const int n = 1 + rnd.bounded(4);
            for (int l = 0; l < n; ++l) {
                const QString id = ids.at(rnd.bounded(int(ids.size())));
                // A sales bill takes each product once, so cost(bill, product) finds a single
                // line; purchases may repeat a product.
                if (!purchase && marchSaleLines.contains({billId, id})) continue;
                const qint64 q = units(1, 99999), pr = units(1, 99999999);
                lines.append({id, text(q, 2), text(pr, 4)});
                P &p = products[id];
                // Stock counts every posted, unvoided movement before April, February included,
                // with a return flipping the sign.
                const bool moves = kind.posted && !kind.voided && when < d2;
                const int sign = (purchase ? 1 : -1) * (kind.returned ? -1 : 1);
                if (moves) p.stock += sign * q;
                // The average takes only March purchases that are posted, unvoided and not
                // returned.
                if (purchase && kind.posted && !kind.voided && !kind.returned && when >= d1 && when < d2) {
                    p.q1 += q;
                    // Hundredths times ten-thousandths gives millionths. Dividing by 100 with
                    // halves to even brings the line amount to ten-thousandths.
                    p.a1 += halfEven(__int128(q) * pr, 100);
                }
                if (!purchase) marchSaleLines.insert({billId, id}, when >= d1 && when < d2);
            }
            bill(purchase, billId, when, kind, lines);
        }

        const MonthEnd::RunResult r = MonthEnd::closeMonth(cnn(), March);
        QCOMPARE(r.status, Status::Closed);
        for (auto it = products.cbegin(); it != products.cend(); ++it) {
            const P &p = it.value();
            const qint64 q = p.q0 + p.q1;
            // Averages in thousandths.
            const __int128 avg = q == 0 ? halfAway(p.price, 10)
                                        : halfAway((halfEven(__int128(p.q0) * p.p0, 100) + p.a1) * 10, q);
            // Money units are ten-thousandths, so the thousandths average is multiplied by 10.
            const QString avgText = MonthEnd::shortest(Money::fromUnits(qint64(avg * 10)));
            QCOMPARE(figures(it.key()), MonthEnd::shortest(Quantity::fromUnits(qint64(p.stock))) + u'@' + avgText);
            // The stored price is the average rounded half away to hundredths, expressed in
            // ten-thousandths. With no quantity, the price stays as entered.
            const qint64 expectedPrice = q == 0 ? p.price : qint64(halfAway(avg, 10) * 100);
            QCOMPARE(price(it.key()).units(), expectedPrice);
        }
        for (auto it = marchSaleLines.cbegin(); it != marchSaleLines.cend(); ++it) {
            const QString id = it.key().second;
            const qint64 q = products[id].q0 + products[id].q1;
            const __int128 avg = q == 0 ? halfAway(products[id].price, 10)
                                        : halfAway((halfEven(__int128(products[id].q0) * products[id].p0, 100)
                                                    + products[id].a1) * 10, q);
            // March lines carry the average as cost; all others keep the fixture default 1.1111,
            // which is 11111 units.
            QCOMPARE(cost(it.key().first, id).units(), it.value() ? qint64(avg * 10) : 11111);
        }
    }

    // Closing January and February, then reopening and closing again, gives the figures of the first runs:
    // a run after reopening starts from what the month started from, not from its own closing.
    void reopenedMonthsCloseAlike()
    {
        // Books open on 10 January with no month closed, so January is the first to close.
        openBooks(QDate(2026, 1, 10));
        product("A", "4.5");
        product("B", "3.3333");   // nothing in January: its purchase price stands, February prices it
        product("C", "8");
        lastMonth("A", "10", "5.125");   // opening figures typed before the first closing
        opening("A", "10");
        const MonthFixture::Bill posted;
        bill(true, "J1", at(1, 12), posted, {{"A", "30", "6.37"}, {"C", "12.5", "2.2222"}});
        bill(true, "J2", at(1, 20), {.returned = true}, {{"A", "4", "9.99"}});
        bill(false, "JS", at(1, 25), posted, {{"A", "7.5", "9"}, {"B", "1", "5"}, {"C", "2", "4"}});
        bill(true, "F1", at(2, 3), posted, {{"A", "20", "7.1234"}, {"B", "6", "1.75"}});
        bill(false, "FS", at(2, 14), posted, {{"A", "11", "9"}, {"B", "2", "5"}, {"C", "3", "4"}});

        // A's January stock is 10 + 30 − 4 − 7.5 = 28.5.
        QCOMPARE(MonthEnd::closeMonth(cnn(), QDate(2026, 1, 1)).status, Status::Closed);
        const QStringList january = snapshot();
        QCOMPARE(figures("A"), QStringLiteral("28.5@6.059"));   // (10 × 5.125 + 30 × 6.37) / 40 = 6.05875
        // February starts from January's closing; A's stock becomes 28.5 + 20 − 11 = 37.5.
        QCOMPARE(MonthEnd::closeMonth(cnn(), QDate(2026, 2, 1)).status, Status::Closed);
        const QStringList february = snapshot();
        QCOMPARE(figures("A"), QStringLiteral("37.5@6.498"));   // (28.5 × 6.059 + 20 × 7.1234) / 48.5
        QCOMPARE(figures("B"), QStringLiteral("3@1.433"));      // (−1 × 3.333 + 6 × 1.75) / 5
        // 1.433 rounded half away to two decimals.
        QCOMPARE(price("B").format(2), QStringLiteral("1.43"));

        // Reopening February puts back the figures February started from, which are January's
        // closing.
        QCOMPARE(MonthEnd::reopen(cnn(), "2026", "02"), MonthEnd::ReopenResult::Reopened);
        QCOMPARE(figures("A"), QStringLiteral("28.5@6.059"));
        QCOMPARE(MonthEnd::closeMonth(cnn(), QDate(2026, 2, 1)).status, Status::Closed);
        // Closing again gives exactly the first February snapshot.
        QCOMPARE(snapshot(), february);

        // A one-digit month is accepted. Reopening January brings back the figures typed before
        // the first closing, leaves C without a row, and gives B back its purchase price.
        QCOMPARE(MonthEnd::reopen(cnn(), "2026", "1"), MonthEnd::ReopenResult::Reopened);
        QCOMPARE(figures("A"), QStringLiteral("10@5.125"));
        QCOMPARE(figures("C"), QString());
        QCOMPARE(price("B").format(4), QStringLiteral("3.3333"));
        QCOMPARE(MonthEnd::closeMonth(cnn(), QDate(2026, 1, 1)).status, Status::Closed);
        QStringList now = snapshot();
        // February's sales lines keep the cost of February's run until February is closed again.
        QCOMPARE(now.filter(QStringLiteral("FS|")), february.filter(QStringLiteral("FS|")));
        // Apart from February's sales lines, the books match the first January closing.
        now.removeIf([](const QString &r) { return r.startsWith(QStringLiteral("FS|")); });
        QStringList janWithout = january;
        janWithout.removeIf([](const QString &r) { return r.startsWith(QStringLiteral("FS|")); });
        QCOMPARE(now, janWithout);
        QCOMPARE(MonthEnd::closeMonth(cnn(), QDate(2026, 2, 1)).status, Status::Closed);
        // Closing February once more matches its first closing exactly.
        QCOMPARE(snapshot(), february);
    }

    // Books from before the record of the months' starting figures: the upgrade adds it, and a month closed
    // before then reopens as it always did, leaving the figures.
    void upgradedBooksReopen()
    {
        // Dropping StockMonthOpen and setting version 2 gives books from before that table
        // existed.
        runSql(cnn(), QStringLiteral("DROP TABLE StockMonthOpen"));
        runSql(cnn(), QStringLiteral("UPDATE SchemaVersion SET Version = 2"));
        seedMarch();
        // upgrade brings the stored version up to the current one.
        Schema::upgrade(cnn());
        QCOMPARE(Schema::storedVersion(cnn()), Schema::currentVersion());
        // February was closed with no recorded start, so reopening it leaves P1 as seeded, 10@5.
        QCOMPARE(MonthEnd::reopen(cnn(), "2026", "02"), MonthEnd::ReopenResult::Reopened);
        QCOMPARE(figures("P1"), QStringLiteral("10@5"));
        // February's closed row is written again so March is next.
        closed(QDate(2026, 2, 1));
        QCOMPARE(MonthEnd::closeMonth(cnn(), March).status, Status::Closed);
        QCOMPARE(figures("P1"), QStringLiteral("38@5.75"));
        QCOMPARE(MonthEnd::reopen(cnn(), "2026", "03"), MonthEnd::ReopenResult::Reopened);
        // March's start was recorded when it closed, so reopening March brings back 10@5.
        QCOMPARE(figures("P1"), QStringLiteral("10@5"));
    }

    void reopenAndAdjust()
    {
        seedMarch();
        // March and April are marked closed directly, so reopening has rows to remove.
        closed(March);
        closed(QDate(2026, 4, 1));
        int deleted = -1;
        QCOMPARE(MonthEnd::reopen(cnn(), "2026", "13", &deleted), MonthEnd::ReopenResult::BadDate);
        // Reopening May, which was never closed, succeeds and deletes no row.
        QCOMPARE(MonthEnd::reopen(cnn(), "2026", "05", &deleted), MonthEnd::ReopenResult::Reopened);
        QCOMPARE(deleted, 0);
        // Reopening March removes the March and April rows, reports two deleted, and makes March
        // next again.
        QCOMPARE(MonthEnd::reopen(cnn(), "2026", "3", &deleted), MonthEnd::ReopenResult::Reopened);
        QCOMPARE(deleted, 2);
        QCOMPARE(MonthEnd::readBooks(cnn()).nextMonth(), March);
        QCOMPARE(MonthEnd::reopen(cnn(), "2026", "02", &deleted), MonthEnd::ReopenResult::Reopened);
        QCOMPARE(MonthEnd::readBooks(cnn()).nextMonth(), QDate(2026, 2, 1));   // the opening month again

        using A = MonthEnd::AdjustResult;
        const QStringList before = snapshot();
        // Empty text, non-numbers and text with anything after the number are refused, and the
        // snapshot stays the same.
        QCOMPARE(MonthEnd::adjust(cnn(), "P1", "", "3"), A::Empty);
        QCOMPARE(MonthEnd::adjust(cnn(), "P1", "abc", "3"), A::NotNumber);
        QCOMPARE(MonthEnd::adjust(cnn(), "P1", "1,Price=0", "3"), A::NotNumber);
        QCOMPARE(MonthEnd::adjust(cnn(), "P1", "5", "3; DELETE FROM Products"), A::NotNumber);
        // 10000000 is beyond the allowed quantity range.
        QCOMPARE(MonthEnd::adjust(cnn(), "P1", "5", "10000000"), A::OutOfRange);
        QCOMPARE(snapshot(), before);
        // The third argument is the price and the fourth the quantity. Blanks around the price are
        // trimmed.
        QCOMPARE(MonthEnd::adjust(cnn(), "P1", " 6.4321 ", "12.5"), A::Adjusted);
        QCOMPARE(figures("P1"), QStringLiteral("12.5@6.4321"));
        QCOMPARE(MonthEnd::adjust(cnn(), "P2", "-1.25", "-3"), A::Adjusted);   // never closed: the row is added
        QCOMPARE(figures("P2"), QStringLiteral("-3@-1.25"));
    }
};

SD_TEST_GUILESS_MAIN(TestMonthEnd)
} // namespace test_monthend
#include "test_monthend.moc"
