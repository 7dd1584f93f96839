#include "receivables.h"
#include "dataprocedures.h"
#include "db.h"
#include "rowreader.h"

namespace Receivables {

namespace {

using ReportSql::Period;

bool tagOf(const Procedures::Params &params)
{
    const QVariant v = procParam(params, QStringLiteral("@Tag"));
    const QString s = v.toString().trimmed().toLower();
    return s == u"1" || s == u"true";
}

// What a line adds to its partner's balance: the discounted amount of a sale (returns negative); a purchase has
// no discount. At full price the second rounding changes nothing and is left out. On PostgreSQL a whole quantity
// times a price of four places needs no rounding, and most lines have one.
QString owedBy(const QSqlDatabase &db, Side side)
{
    const QString amount =
        ReportSql::product(db, QStringLiteral("d.UnitPric"), ReportSql::signedQty(db), QStringLiteral("d.Quantity"));
    return side == Side::Customers ? ReportSql::discounted(db, amount, QStringLiteral("COALESCE(m.DisCount, 100)")) : amount;
}

// Bills (their lines summed) and payments of one side as a sub-select with RelaId, ConfDate, BillId, BillNo,
// YwName, Owed, Paid, Remark: posted, not voided, dated before the period's end and, with fromBegin, not before its
// begin. The lines are summed per bill key, the bill's own columns carried along (the key is the bill's primary
// key, so they are one per group).
// Binds: see movementParams.
QString movements(const QSqlDatabase &db, Side side, bool fromBegin)
{
    const bool customers = side == Side::Customers;
    const QString yes = Dialect::flagLiteral(db, true);
    const QString kind = customers ? QStringLiteral("CASE WHEN m.RetuTag = %1 THEN '销售退货' WHEN m.CashTag = %1 "
                                                    "THEN '现款销售' ELSE '往来销售' END")
                                         .arg(yes)
                                   : QStringLiteral("CASE WHEN m.RetuTag = %1 THEN '采购退货' ELSE '采购入库' END").arg(yes);
    const QString owed = owedBy(db, side);
    const QString master = customers ? QStringLiteral("SaleMaster") : QStringLiteral("StockMaster");
    const QString detail = customers ? QStringLiteral("SaleDetail") : QStringLiteral("StockDetail");
    const QString key = customers ? QStringLiteral("SaleId") : QStringLiteral("StocId");
    const QString number = customers ? QStringLiteral("EditSaleId") : QStringLiteral("EditStocId");
    const QString party = customers ? QStringLiteral("CustId") : QStringLiteral("SuppId");
    const auto since = [fromBegin](const char *alias) {
        return fromBegin ? QStringLiteral(" AND %1.ConfDate >= ?").arg(QLatin1String(alias)) : QString();
    };
    return QStringLiteral(
               "SELECT m.%1 AS RelaId, m.ConfDate, m.%2 AS BillId, m.%3 AS BillNo, %4 AS YwName, %5 AS Owed, 0 AS Paid, "
               "m.Remark FROM %6 m JOIN %7 d ON d.%2 = m.%2 "
               "WHERE %8 AND m.ConfDate < ?%9 AND (? = '%10' OR RTRIM(m.%1) = ?) GROUP BY m.%2 "
               "UNION ALL "
               "SELECT p.ReLaId, p.ConfDate, p.PayId, p.EditPayId, '%11', 0, p.Amount, p.Remark FROM PayMent p "
               "WHERE %12 AND p.IOTag = %13 AND p.ConfDate < ?%14 AND (? = '%10' OR RTRIM(p.ReLaId) = ?)")
        .arg(party, key, number, kind, Dialect::sum(db, owed), master, detail, ReportSql::counted(db), since("m"))
        .arg(ReportSql::All, customers ? QStringLiteral("销售收款") : QStringLiteral("采购付款"),
             ReportSql::counted(db, QStringLiteral("p")), Dialect::flagLiteral(db, customers), since("p"));
}

// Binds of movements: the bills' bounds and partner twice, then the payments' the same.
QVariantList movementParams(const QDateTime &end, const QDateTime &begin, const QString &relaId)
{
    QVariantList one{Dialect::dateTime(end)};
    if (begin.isValid()) one << Dialect::dateTime(begin);
    one << relaId << relaId;
    return one + one;
}

// What each partner owed and paid before `split` (bOwed, bPaid) and from it on (qOwed, qPaid), up to `end`, to be
// summed per RelaId. On PostgreSQL the bills' lines and the payments are each summed per partner first (several rows
// per partner), which its parallel workers do; SQLite would read the bills through the partner index for that, at
// random, so it hands back every line and payment as it is. Binds: see partnerParams.
QString partnerSums(const QSqlDatabase &db, Side side)
{
    const bool customers = side == Side::Customers;
    const bool grouped = backendOf(db) == Backend::Postgres;
    const auto part = [&](const char *alias, const QString &value, const char *cmp) {
        const QString v = QStringLiteral("CASE WHEN %1.ConfDate %2 ? THEN %3 ELSE 0 END")
                              .arg(QLatin1String(alias), QLatin1String(cmp), value);
        return grouped ? Dialect::sum(db, v) : v;
    };
    const auto by = [&](const QString &column) { return grouped ? QStringLiteral(" GROUP BY ") + column : QString(); };
    const QString owed = owedBy(db, side);
    const QString party = customers ? QStringLiteral("CustId") : QStringLiteral("SuppId");
    const QString key = customers ? QStringLiteral("SaleId") : QStringLiteral("StocId");
    return QStringLiteral("SELECT m.%1 AS RelaId, %2 AS bOwed, 0 AS bPaid, %3 AS qOwed, 0 AS qPaid FROM %4 m "
                          "JOIN %5 d ON d.%6 = m.%6 WHERE %7 AND m.ConfDate < ? AND (? = '%8' OR RTRIM(m.%1) = ?)%9 "
                          "UNION ALL "
                          "SELECT p.ReLaId, 0, %10, 0, %11 FROM PayMent p "
                          "WHERE %12 AND p.IOTag = %13 AND p.ConfDate < ? AND (? = '%8' OR RTRIM(p.ReLaId) = ?)%14")
        .arg(party, part("m", owed, "<"), part("m", owed, ">="),
             customers ? QStringLiteral("SaleMaster") : QStringLiteral("StockMaster"),
             customers ? QStringLiteral("SaleDetail") : QStringLiteral("StockDetail"), key, ReportSql::counted(db),
             ReportSql::All, by(QStringLiteral("m.") + party))
        .arg(part("p", QStringLiteral("p.Amount"), "<"), part("p", QStringLiteral("p.Amount"), ">="),
             ReportSql::counted(db, QStringLiteral("p")), Dialect::flagLiteral(db, customers), by(QStringLiteral("p.ReLaId")));
}

// Binds of partnerSums: for the bills, then for the payments, the split twice, the end and the partner twice.
QVariantList partnerParams(const QDateTime &split, const QDateTime &end, const QString &relaId)
{
    const QVariantList one{Dialect::dateTime(split), Dialect::dateTime(split), Dialect::dateTime(end), relaId, relaId};
    return one + one;
}

// After date and number: a sale and a receipt (or a sale and a purchase) may share a number.
QString billTies()
{
    return ReportSql::thenBy({QStringLiteral("BillId"), QStringLiteral("YwName")});
}

QString filterOf(const Procedures::Params &params)
{
    const QString key = ReportSql::key(params, QStringLiteral("@RelaId"));
    return key;
}

} // namespace

QList<Balance> balances(const QSqlDatabase &db, Side side, const Period &period, const QString &relaId)
{
    const bool customers = side == Side::Customers;
    const QString party = relaId.trimmed().isEmpty() ? ReportSql::All : relaId.trimmed();
    const auto total = [&](const char *col) { return Dialect::sum(db, QString::fromLatin1(col)); };
    const QString sql =
        QStringLiteral("SELECT t.RelaId, COALESCE(c.%1, t.RelaId), t.bOwed, t.bPaid, t.qOwed, t.qPaid FROM "
                       "(SELECT RelaId, %2 AS bOwed, %3 AS bPaid, %4 AS qOwed, %5 AS qPaid FROM (%6) s GROUP BY RelaId) t "
                       "LEFT JOIN %7 c ON c.%8 = t.RelaId ORDER BY COALESCE(c.%9, t.RelaId), t.RelaId")
            .arg(customers ? QStringLiteral("CustName") : QStringLiteral("SuppName"), total("bOwed"), total("bPaid"),
                 total("qOwed"), total("qPaid"), partnerSums(db, side),
                 customers ? QStringLiteral("Customers") : QStringLiteral("Suppliers"),
                 customers ? QStringLiteral("CustId") : QStringLiteral("SuppId"),
                 customers ? QStringLiteral("EditCustId") : QStringLiteral("EditSuppId"));
    const QVariantList params = partnerParams(period.begin, period.endExclusive, party);
    ReportSql::Query report(db, sql, params);
    QSqlQuery &q = *report;
    QList<Balance> out;
    while (q.next()) {
        Balance b;
        b.relaId = q.value(0).toString().trimmed();
        b.name = q.value(1).toString().trimmed();
        b.opening = moneyOf(q.value(2)) - moneyOf(q.value(3));
        b.owed = moneyOf(q.value(4));
        b.received = moneyOf(q.value(5));
        out << b;
    }
    return out;
}

ProcResult TotaPay1(const QSqlDatabase &db, const Procedures::Params &params)
{
    const bool customers = tagOf(params);
    ProcResult r;
    r.columns = customers ? QStringList{"RelaId", "CustName", "bNsAmt", "bqNsAmt", "bqYsAmt", "eNsAmt", "Cs"}
                          : QStringList{"SuppId", "SuppName", "bNfAmt", "bqNfAmt", "bqYfAmt", "eNfAmt", "Cs"};
    for (const Balance &b : balances(db, customers ? Side::Customers : Side::Suppliers, ReportSql::period(params),
                                     filterOf(params)))
        r.rows << QVariantList{b.relaId, b.name, b.opening.toString(), b.owed.toString(), b.received.toString(),
                               b.closing().toString(), 1};
    return r;
}

ProcResult TotaPay(const QSqlDatabase &db, const Procedures::Params &params)
{
    const bool customers = tagOf(params);
    ProcResult r;
    r.columns = {"RelaId", customers ? "CustName" : "SuppName", "bAmt", "bQAmt", "eAmt"};
    for (const Balance &b : balances(db, customers ? Side::Customers : Side::Suppliers, ReportSql::period(params),
                                     filterOf(params)))
        r.rows << QVariantList{b.relaId, b.name, b.opening.toString(), (b.owed - b.received).toString(),
                               b.closing().toString()};
    return r;
}

QList<Entry> entries(const QSqlDatabase &db, Side side, const Period &period, const QString &relaId)
{
    const QString party = relaId.trimmed().isEmpty() ? ReportSql::All : relaId.trimmed();
    const QString sql = QStringLiteral("SELECT RelaId, ConfDate, BillId, BillNo, YwName, Remark, Owed, Paid FROM (%1) mv "
                                       "ORDER BY ConfDate, BillNo%2")
                            .arg(movements(db, side, true), billTies());
    const QVariantList binds = movementParams(period.endExclusive, period.begin, party);
    ReportSql::Query report(db, sql, binds);
    RowReader rows(*report);
    QList<Entry> out;
    while (rows.next()) {
        // A text the same as the entry above's (a partner, a kind, an empty remark) is that entry's, trimmed once.
        const Entry *above = out.isEmpty() ? nullptr : &out.constLast();
        const auto text = [&](int i, QString Entry::*field) {
            return above && rows.repeated(i) ? above->*field : rows.value(i).toString().trimmed();
        };
        out << Entry{text(0, &Entry::relaId), rows.value(1), text(2, &Entry::billId), text(3, &Entry::billNo),
                     text(4, &Entry::kind), text(5, &Entry::remark), moneyOf(rows.value(6)), moneyOf(rows.value(7))};
    }
    return out;
}

Money opening(const QSqlDatabase &db, Side side, const QDateTime &begin, const QString &relaId)
{
    const QString party = relaId.trimmed().isEmpty() ? ReportSql::All : relaId.trimmed();
    ReportSql::Query q(db,
                       QStringLiteral("SELECT %1, %2 FROM (%3) s")
                           .arg(Dialect::sum(db, QStringLiteral("bOwed")), Dialect::sum(db, QStringLiteral("bPaid")),
                                partnerSums(db, side)),
                       partnerParams(begin, begin, party));
    return q->next() ? moneyOf(q->value(0)) - moneyOf(q->value(1)) : Money();
}

namespace {

ProcResult bookDetail(const QSqlDatabase &db, Side side, const Procedures::Params &params, const QString &openingName)
{
    const Period period = ReportSql::period(params);
    const QString party = filterOf(params);
    const QVariant given = procParam(params, openingName);
    Money balance;
    if (given.isValid() && !given.toString().trimmed().isEmpty()) {
        balance = Money::fromVariant(given);
    } else {
        balance = opening(db, side, period.begin, party);
    }
    const bool customers = side == Side::Customers;
    ProcResult r;
    r.columns = customers ? QStringList{"YwName", "ConfDate", "BillId", "bqNsAmt", "bqYsAmt", "eYsAmt", "Cs"}
                          : QStringList{"ConfDate", "YwName", "BillId", "bqNfAmt", "bqYfAmt", "eYfAmt", "Cs"};
    for (const Entry &e : entries(db, side, period, party)) {
        balance = balance + e.owed - e.paid;
        r.rows << (customers ? QVariantList{e.kind, e.confDate} : QVariantList{e.confDate, e.kind})
                      + QVariantList{e.billId, e.owed.toString(), e.paid.toString(), balance.toString(), 1};
    }
    return r;
}

} // namespace

ProcResult TotaPay_Ysd(const QSqlDatabase &db, const Procedures::Params &params)
{
    return bookDetail(db, Side::Customers, params, QStringLiteral("@eNsAmt"));
}

ProcResult TotaPay_d(const QSqlDatabase &db, const Procedures::Params &params)
{
    return bookDetail(db, Side::Suppliers, params, QStringLiteral("@eNfAmt"));
}

namespace {

// The journal of one side or both: each posted bill and payment of the period, Amt what it owes or pays.
ProcResult stream(const QSqlDatabase &db, const QList<Side> &sides, const Procedures::Params &params)
{
    const Period period = ReportSql::period(params);
    const QString party = filterOf(params);
    QStringList parts;
    QVariantList binds;
    for (Side side : sides) {
        const bool customers = side == Side::Customers;
        parts << QStringLiteral("SELECT mv.YwName, mv.BillId, mv.ConfDate, COALESCE(c.%1, mv.RelaId) AS RelaName, "
                                "mv.Owed + mv.Paid AS Amt, mv.Remark, 1 AS Cs, mv.BillNo FROM (%2) mv "
                                "LEFT JOIN %3 c ON c.%4 = mv.RelaId")
                     .arg(customers ? QStringLiteral("CustName") : QStringLiteral("SuppName"), movements(db, side, true),
                          customers ? QStringLiteral("Customers") : QStringLiteral("Suppliers"),
                          customers ? QStringLiteral("CustId") : QStringLiteral("SuppId"));
        binds << movementParams(period.endExclusive, period.begin, party);
    }
    const QString sql = QStringLiteral("SELECT YwName, BillId, ConfDate, RelaName, Amt, Remark, Cs FROM (%1) j "
                                       "ORDER BY ConfDate, BillNo%2")
                            .arg(parts.join(QStringLiteral(" UNION ALL ")), billTies());
    return ReportSql::resultOf(db, sql, binds, {QStringLiteral("Amt")});
}

} // namespace

ProcResult DateStream(const QSqlDatabase &db, const Procedures::Params &params)
{
    return stream(db, {Side::Customers, Side::Suppliers}, params);
}

ProcResult CustStream(const QSqlDatabase &db, const Procedures::Params &params)
{
    return stream(db, {Side::Customers}, params);
}

ProcResult SuppStream(const QSqlDatabase &db, const Procedures::Params &params)
{
    return stream(db, {Side::Suppliers}, params);
}

} // namespace Receivables
