#include "monthend.h"
#include "clock.h"
#include "procedures/stock.h"
#include <QHash>
#include <QRegularExpression>

namespace MonthEnd {

namespace {

// Key of the PostgreSQL advisory lock that one closing run holds.
constexpr qint64 kRunLock = 0x53444d45;   // "SDME"

std::int64_t pow10(int n)
{
    std::int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// a / b rounded to an integer with halves away from zero (b != 0).
__int128 divideHalfAway(__int128 a, __int128 b)
{
    if (b < 0) { a = -a; b = -b; }
    __int128 q = a / b;
    const __int128 r = a % b;
    const __int128 twice = r < 0 ? -2 * r : 2 * r;
    if (twice >= b) q += a < 0 ? -1 : 1;
    return q;
}

QString trimZeros(QString s)
{
    if (s.contains(u'.')) {
        while (s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    if (s == u"-0") s = QStringLiteral("0");
    return s;
}

// Largest quantity a qty column (numeric(9,2)) holds.
constexpr Quantity kQtyLimit = Quantity::fromUnits(9999999'99);

// Thrown by a progress callback's refusal between write steps.
struct StopRequested {};

RunResult refused(RunResult::Status status, const QString &message)
{
    RunResult r;
    r.status = status;
    r.message = message;
    return r;
}

// Takes the right to close a month for this transaction; false when another workstation holds it.
bool claimRun(const QSqlDatabase &db)
{
    if (backendOf(db) == Backend::Postgres)
        return flagOf(scalarSql(db, QStringLiteral("SELECT pg_try_advisory_xact_lock(?)"), {kRunLock}));
    // SQLite: the first write takes the database's write lock until the end of the transaction. Ask once,
    // without waiting: a run in progress holds it for as long as it takes.
    const QVariant timeout = scalarSql(db, QStringLiteral("PRAGMA busy_timeout"));
    runSql(db, QStringLiteral("PRAGMA busy_timeout = 0"));
    bool claimed = true;
    try {
        runSql(db, QStringLiteral("DELETE FROM MonthTotal WHERE 1 = 0"));
    } catch (const DbError &) {
        claimed = false;
    }
    runSql(db, QStringLiteral("PRAGMA busy_timeout = %1").arg(timeout.toLongLong()));
    return claimed;
}

// The embedded store's file read through a memory map for the length of a run: the run reads most pages of
// the books, and a mapped page is not copied into the page cache first. The connection's own setting comes
// back afterwards.
class MappedReads {
public:
    explicit MappedReads(const QSqlDatabase &db) : m_db(db)
    {
        if (backendOf(db) != Backend::SQLite) return;
        m_before = scalarSql(db, QStringLiteral("PRAGMA mmap_size")).toLongLong();
        runSql(db, QStringLiteral("PRAGMA mmap_size = %1").arg(kMapBytes));
    }
    ~MappedReads()
    {
        if (m_before < 0) return;
        try {
            runSql(m_db, QStringLiteral("PRAGMA mmap_size = %1").arg(m_before));
        } catch (const DbError &) {
            // The larger map stays until the connection closes; nothing is lost.
        }
    }
    MappedReads(const MappedReads &) = delete;
    MappedReads &operator=(const MappedReads &) = delete;

private:
    static constexpr qint64 kMapBytes = qint64(1) << 30;
    QSqlDatabase m_db;
    qint64 m_before = -1;
};

struct Input {
    QString prodId;
    Money purchasePrice;
    Quantity q0;
    Money p0;
    Quantity q1;
    Money a1;
};

// Every product with last month's figures and this month's purchases (posted, unvoided, not returns). The
// month's purchase lines are read bill by bill in key order, where each bill's lines lie together.
QList<Input> readInputs(const QSqlDatabase &db, const QDate &d1, const QDate &d2)
{
    const QString t = Dialect::flagLiteral(db, true);
    const QString f = Dialect::flagLiteral(db, false);
    const QString sql = QStringLiteral(
        "WITH prev AS (SELECT barcode, MAX(Qty) AS Qty, MAX(Price) AS Price FROM StockMonthPrice GROUP BY barcode), "
        "buys AS (SELECT d.ProdId, %1 AS Qty, %2 AS Amt FROM StockDetail d "
        "WHERE d.StocId IN (SELECT m.StocId FROM StockMaster m "
        "WHERE m.ConfTag = %3 AND COALESCE(m.CancTag, %4) = %4 AND COALESCE(m.RetuTag, %4) = %4 "
        "AND m.ConfDate >= ? AND m.ConfDate < ?) GROUP BY d.ProdId) "
        "SELECT p.ProdId, p.PricStoc, prev.Qty, prev.Price, buys.Qty, buys.Amt FROM Products p "
        "LEFT JOIN prev ON prev.barcode = p.ProdId LEFT JOIN buys ON buys.ProdId = p.ProdId ORDER BY p.ProdId")
                            .arg(Dialect::sum(db, QStringLiteral("d.Quantity")),
                                 Dialect::sum(db, QStringLiteral("mmul(d.UnitPric, d.Quantity)")), t, f);
    QSqlQuery q = runSql(db, sql, {Dialect::date(d1), Dialect::date(d2)});
    QList<Input> out;
    while (q.next())
        out.append({q.value(0).toString(), moneyOf(q.value(1)), qtyOf(q.value(2)), moneyOf(q.value(3)),
                    qtyOf(q.value(4)), moneyOf(q.value(5))});
    return out;
}

// Bound values per multi-row statement: the driver looks each placeholder up by name, so a statement with
// tens of thousands of them takes quadratic time to bind.
constexpr int kValuesPerStatement = 500;

// The run's own table: each product's closing quantity, average and new purchase price (NULL: unchanged).
// Created inside the run's transaction and dropped before its end, so that neither a stopped nor a failed
// run leaves it behind.
const QString kFiguresTable = QStringLiteral("MonthEndFigures");

// Writes the figures once into the run's table, through one prepared multi-row statement per chunk size;
// the progress is asked between chunks.
void writeFigures(const QSqlDatabase &db, const QList<Figure> &figures, const Progress &progress, int total)
{
    runSql(db, QStringLiteral("CREATE TEMP TABLE %1 (ProdId VARCHAR(20) PRIMARY KEY, Qty NUMERIC(9,2), "
                              "Price NUMERIC(19,4), PricStoc NUMERIC(19,4))")
                   .arg(kFiguresTable));
    constexpr int kWidth = 4;
    constexpr qsizetype kRows = kValuesPerStatement / kWidth;
    QSqlQuery insert(db);
    qsizetype prepared = 0;   // rows of the prepared statement
    for (qsizetype start = 0; start < figures.size(); start += kRows) {
        const qsizetype n = std::min(kRows, figures.size() - start);
        if (n != prepared) {
            QStringList rows(n, QStringLiteral("(?, ?, ?, ?)"));
            insert = prepareSql(db, QStringLiteral("INSERT INTO %1 (ProdId, Qty, Price, PricStoc) VALUES ")
                                        .arg(kFiguresTable) + rows.join(QStringLiteral(", ")));
            prepared = n;
        }
        QVariantList params;
        params.reserve(n * kWidth);
        for (qsizetype i = start; i < start + n; ++i) {
            const Figure &f = figures.at(i);
            params << f.prodId << f.closingQty.toString() << f.average.toString()
                   << (f.fromPurchasePrice ? QVariant(QMetaType::fromType<QString>())
                                           : QVariant(roundHalfAway(f.average, 2).toString()));
        }
        execSql(insert, params);
        if (progress && !progress(total, total, nullptr)) throw StopRequested();
    }
    // The set statements join it: the planner sees its real size.
    runSql(db, QStringLiteral("ANALYZE %1").arg(kFiguresTable));
}

// The set-based writes from the run's table, each followed by a chance to stop.
void writeBooks(const QSqlDatabase &db, const QDate &d1, const QDate &d2, const Progress &progress, int total)
{
    const auto step = [&](const QString &sql, const QVariantList &params = {}) {
        runSql(db, sql.arg(kFiguresTable), params);
        if (progress && !progress(total, total, nullptr)) throw StopRequested();
    };
    // Closing figures: one row per product, replacing whatever the product had.
    runSql(db, QStringLiteral("DELETE FROM StockMonthPrice WHERE barcode IN (SELECT ProdId FROM Products)"));
    step(QStringLiteral("INSERT INTO StockMonthPrice (barcode, Qty, Price) SELECT ProdId, Qty, Price FROM %1"));
    // The month's sales lines cost their product's average; a line whose product is gone keeps its cost, and
    // so does one that costs the average already (written again, each line would be a new row version on
    // PostgreSQL). The lines are reached bill by bill, in key order, through the lines' bill index (lines of
    // one bill lie together); a condition on the product as well would let the product index drive, at
    // random pages.
    step(QStringLiteral("UPDATE SaleDetail SET CostPric = f.Price FROM %1 f WHERE f.ProdId = SaleDetail.ProdId "
                        "AND SaleDetail.CostPric ")
             + Dialect::distinctFrom(backendOf(db))
             + QStringLiteral(" f.Price AND SaleDetail.SaleId IN (SELECT SaleId FROM SaleMaster "
                              "WHERE ConfDate >= ? AND ConfDate < ?)"),
         {Dialect::date(d1), Dialect::date(d2)});
    // Purchase price to two decimals, where the month gave an average of its own (and it differs).
    step(QStringLiteral("UPDATE Products SET PricStoc = f.PricStoc FROM %1 f WHERE f.ProdId = Products.ProdId "
                        "AND f.PricStoc IS NOT NULL AND Products.PricStoc ")
         + Dialect::distinctFrom(backendOf(db)) + QStringLiteral(" f.PricStoc"));
    runSql(db, QStringLiteral("DROP TABLE %1").arg(kFiguresTable));
}

// Keeps the figures this month's run starts from, so that reopening the month can put them back; a record
// of the same or a later month (from before a reopening) is replaced.
void recordOpening(const QSqlDatabase &db, const QDate &month)
{
    const QVariant d = Dialect::date(month);
    runSql(db, QStringLiteral("DELETE FROM StockMonthOpen WHERE mDate >= ?"), {d});
    runSql(db, QStringLiteral("INSERT INTO StockMonthOpen (mDate, barcode, Qty, Price, PricStoc) "
                              "VALUES (?, NULL, NULL, NULL, NULL)"),
           {d});
    runSql(db, QStringLiteral("INSERT INTO StockMonthOpen (mDate, barcode, Qty, Price, PricStoc) "
                              "SELECT ?, p.ProdId, s.Qty, s.Price, p.PricStoc FROM Products p LEFT JOIN "
                              "(SELECT barcode, MAX(Qty) AS Qty, MAX(Price) AS Price FROM StockMonthPrice "
                              "GROUP BY barcode) s ON s.barcode = p.ProdId"),
           {d});
}

// Puts back the figures the run of `month` started from: the products' StockMonthPrice rows and purchase
// prices. False when that run left no record (closed before the record was kept): nothing changes then.
bool restoreOpening(const QSqlDatabase &db, const QDate &month)
{
    const QVariant d = Dialect::date(month);
    if (!scalarSql(db, QStringLiteral("SELECT 1 FROM StockMonthOpen WHERE mDate = ? AND barcode IS NULL"), {d})
             .isValid())
        return false;
    // Products made after that run had no figures then.
    runSql(db, QStringLiteral("DELETE FROM StockMonthPrice WHERE barcode IN (SELECT ProdId FROM Products)"));
    runSql(db, QStringLiteral("INSERT INTO StockMonthPrice (barcode, Qty, Price) SELECT o.barcode, o.Qty, o.Price "
                              "FROM StockMonthOpen o WHERE o.mDate = ? AND (o.Qty IS NOT NULL OR o.Price IS NOT NULL) "
                              "AND o.barcode IN (SELECT ProdId FROM Products)"),
           {d});
    runSql(db, QStringLiteral("UPDATE Products SET PricStoc = (SELECT o.PricStoc FROM StockMonthOpen o "
                              "WHERE o.mDate = ? AND o.barcode = Products.ProdId) "
                              "WHERE ProdId IN (SELECT barcode FROM StockMonthOpen WHERE mDate = ?)"),
           {d, d});
    return true;
}

} // namespace

QDate Books::nextMonth() const
{
    if (!opened()) return {};
    if (lastClosed.isValid()) return QDate(lastClosed.year(), lastClosed.month(), 1).addMonths(1);
    return QDate(openedOn.year(), openedOn.month(), 1);
}

Books readBooks(const QSqlDatabase &db)
{
    Books b;
    b.openedOn = dateOf(scalarSql(db, QStringLiteral("SELECT MIN(mDate) FROM StartDate")));
    b.lastClosed = dateTimeOf(scalarSql(db, QStringLiteral("SELECT mDate FROM MonthTotal ORDER BY Auid DESC LIMIT 1")))
                       .date();
    return b;
}

OpenResult openBooks(const QSqlDatabase &db, const QDate &date)
{
    Transaction tx(db);
    if (backendOf(db) == Backend::Postgres) runSql(db, QStringLiteral("LOCK TABLE StartDate IN EXCLUSIVE MODE"));
    else runSql(db, QStringLiteral("DELETE FROM StartDate WHERE 1 = 0"));   // takes the write lock first
    if (scalarSql(db, QStringLiteral("SELECT COUNT(*) FROM StartDate")).toLongLong() > 0)
        return OpenResult::AlreadyOpened;
    runSql(db, QStringLiteral("INSERT INTO StartDate (mDate) VALUES (?)"), {Dialect::date(date)});
    tx.commit();
    return OpenResult::Opened;
}

QDate monthOf(const QString &year, const QString &month)
{
    static const QRegularExpression yearRe(QStringLiteral("^\\d{4}$"));
    static const QRegularExpression monthRe(QStringLiteral("^\\d{1,2}$"));
    const QString y = year.trimmed();
    const QString m = month.trimmed();
    if (!yearRe.match(y).hasMatch() || !monthRe.match(m).hasMatch()) return {};
    const QDate d(y.toInt(), m.toInt(), 1);
    return d.isValid() && d.year() >= 1 ? d : QDate();
}

QString checkRequest(const QString &year, const QString &month, const QString &code, const QDateTime &now,
                     QDate *monthStart)
{
    const QDate d1 = monthOf(year, month);
    if (!d1.isValid()) return Text::BadDate;
    if (code != ConfirmCode) return Text::BadCode;
    if (now < d1.addMonths(1).startOfDay()) return Text::NotOver;
    if (monthStart) *monthStart = d1;
    return {};
}

Money roundHalfAway(Money value, int decimals)
{
    const std::int64_t step = pow10(Money::scale - std::clamp(decimals, 0, Money::scale));
    return Money::fromUnits(fixedpoint::checked(divideHalfAway(value.units(), step) * step));
}

Money weightedAverage(Quantity q0, Money p0, Quantity q1, Money a1, Money purchasePrice)
{
    const Quantity q = q0 + q1;
    if (q.isZero()) return roundHalfAway(purchasePrice, 3);
    const Money amount = q0 * p0 + a1;
    // amount has 4 decimals, q 2: the average in thousandths is amount × 10 / q.
    const __int128 thousandths = divideHalfAway(static_cast<__int128>(amount.units()) * 10, q.units());
    return Money::fromUnits(fixedpoint::checked(thousandths * 10));
}

QString shortest(Money value) { return trimZeros(value.toString()); }
QString shortest(Quantity value) { return trimZeros(value.toString()); }

QString logLine(const Figure &f)
{
    return QStringLiteral("ProdId:%1 StockPrice:%2 Qty:%3").arg(f.prodId, shortest(f.average), shortest(f.closingQty));
}

RunResult closeMonth(const QSqlDatabase &db, const QDate &monthStart, const Progress &progress)
{
    const QDate d1(monthStart.year(), monthStart.month(), 1);
    const QDate d2 = d1.addMonths(1);
    if (Clock::now() < d2.startOfDay()) return refused(RunResult::Status::NotOver, Text::NotOver);

    RunResult result;
    const MappedReads mapped(db);
    Transaction tx(db);
    if (!claimRun(db)) return refused(RunResult::Status::Busy, Text::Busy);
    // PostgreSQL would compile each of the run's few large statements to machine code first, which takes longer
    // than it saves them.
    if (backendOf(db) == Backend::Postgres) runSql(db, QStringLiteral("SET LOCAL jit = off"));
    const Books books = readBooks(db);
    if (!books.opened()) return refused(RunResult::Status::NotOpened, Text::NotOpened);
    const QDate next = books.nextMonth();
    if (d1 != next)
        return refused(RunResult::Status::NotNext,
                       Text::NotNext.arg(next.year()).arg(next.month(), 2, 10, QLatin1Char('0')));

    const QList<Input> inputs = readInputs(db, d1, d2);
    // Closing stock over all warehouses: what was posted before the first moment of the next month.
    QHash<QString, Quantity> closing;
    for (const StockFigure &s : stockAsOf(db, d2.startOfDay(), false)) closing.insert(s.prodId, s.qty);
    const int total = int(inputs.size());
    result.products = total;
    if (progress && !progress(0, total, nullptr)) return refused(RunResult::Status::Stopped, Text::Stopped);

    QList<Figure> figures;
    figures.reserve(total);
    for (int i = 0; i < total; ++i) {
        const Input &in = inputs.at(i);
        Figure f;
        f.prodId = in.prodId;
        try {
            f.fromPurchasePrice = (in.q0 + in.q1).isZero();
            f.average = weightedAverage(in.q0, in.p0, in.q1, in.a1, in.purchasePrice);
            f.closingQty = closing.value(in.prodId.trimmed());
            if (f.closingQty.abs() > kQtyLimit) throw FixedOverflow();
        } catch (const FixedOverflow &) {
            result.status = RunResult::Status::Failed;
            result.failedProduct = in.prodId;
            result.message = QStringLiteral("Error,ProdId:") + in.prodId;
            return result;
        }
        figures.append(f);
        if (progress && !progress(i + 1, total, &figures.last()))
            return refused(RunResult::Status::Stopped, Text::Stopped);
    }

    try {
        writeFigures(db, figures, progress, total);
        recordOpening(db, d1);
        writeBooks(db, d1, d2, progress, total);
        runSql(db, QStringLiteral("INSERT INTO MonthTotal (mDate) VALUES (?)"), {Dialect::date(d1)});
        tx.commit();
    } catch (const StopRequested &) {
        return refused(RunResult::Status::Stopped, Text::Stopped);
    } catch (const DbError &e) {
        result.status = RunResult::Status::Failed;
        result.message = e.message();
        return result;
    }
    result.status = RunResult::Status::Closed;
    result.message = Text::Closed;
    return result;
}

QList<BalanceRow> balanceRows(const QSqlDatabase &db)
{
    QSqlQuery q = runSql(db, QStringLiteral("SELECT a.ProdId, a.ProdBarCode, a.ProdName, b.Qty, b.Price "
                                            "FROM Products a LEFT JOIN StockMonthPrice b ON a.ProdId = b.barcode "
                                            "ORDER BY a.ProdId"));
    QList<BalanceRow> rows;
    while (q.next()) {
        BalanceRow r{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), {}, {}, {}};
        if (!q.value(3).isNull() || !q.value(4).isNull()) {
            const Quantity qty = qtyOf(q.value(3));
            const Money price = moneyOf(q.value(4));
            r.qty = qty.toString();
            r.price = price.toString();
            try {
                r.amount = (price * qty).toString();
            } catch (const FixedOverflow &) {
                r.amount = QVariant();
            }
        }
        rows.append(r);
    }
    return rows;
}

AdjustResult adjust(const QSqlDatabase &db, const QString &prodId, const QString &priceText, const QString &qtyText)
{
    if (priceText.trimmed().isEmpty() || qtyText.trimmed().isEmpty()) return AdjustResult::Empty;
    std::optional<Money> price;
    std::optional<Quantity> qty;
    try {
        price = Money::parse(priceText.trimmed());
        qty = Quantity::parse(qtyText.trimmed());
    } catch (const FixedOverflow &) {
        return AdjustResult::OutOfRange;
    }
    if (!price || !qty) return AdjustResult::NotNumber;
    if (qty->abs() > kQtyLimit) return AdjustResult::OutOfRange;
    Transaction tx(db);
    QSqlQuery u = runSql(db, QStringLiteral("UPDATE StockMonthPrice SET Qty = ?, Price = ? WHERE barcode = ?"),
                         {qty->toString(), price->toString(), prodId});
    if (u.numRowsAffected() == 0)
        runSql(db, QStringLiteral("INSERT INTO StockMonthPrice (barcode, Qty, Price) VALUES (?, ?, ?)"),
               {prodId, qty->toString(), price->toString()});
    tx.commit();
    return AdjustResult::Adjusted;
}

ReopenResult reopen(const QSqlDatabase &db, const QString &year, const QString &month, int *deleted)
{
    const QDate from = monthOf(year, month);
    if (!from.isValid()) return ReopenResult::BadDate;
    Transaction tx(db);
    // The earliest month reopened: the next run starts from the figures its own run started from.
    const QDateTime first = dateTimeOf(
        scalarSql(db, QStringLiteral("SELECT MIN(mDate) FROM MonthTotal WHERE mDate >= ?"), {Dialect::date(from)}));
    QSqlQuery q = runSql(db, QStringLiteral("DELETE FROM MonthTotal WHERE mDate >= ?"), {Dialect::date(from)});
    if (deleted) *deleted = q.numRowsAffected();
    if (first.isValid()) restoreOpening(db, first.date());
    tx.commit();
    return ReopenResult::Reopened;
}

}
