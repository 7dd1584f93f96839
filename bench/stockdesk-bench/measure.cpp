// The speed measures: demo books of a given size on SQLite and (when reachable) PostgreSQL, each measure
// timed as the program runs it and beside the plain aggregate scan of the same rows on the same engine.
#include "accountsets.h"
#include "appsettings.h"
#include "benchcommands.h"
#include "billdescriptor.h"
#include "billlist.h"
#include "bulkwriter.h"
#include "clock.h"
#include "db.h"
#include "demogenerator.h"
#include "monthend.h"
#include "passwords.h"
#include "procedures.h"
#include "procedures/reportsql.h"
#include "procedures/salesreports.h"
#include "procedures/stock.h"
#include "salebill.h"
#include "schema.h"
#include "salelists.h"
#include "session.h"
#include "tdm.h"
#include "utilty.h"
#include "warehousebills.h"
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

// Parsed measure options. The defaults are one book size of 100,000 lines, three runs, and both
// engines.
struct Args {
    // Book sizes in detail lines. Each size gets its own demo books and its own table.
    QList<qint64> sizes{100000};
    int runs = 3;
    bool sqlite = true;
    bool postgres = true;
    QString dir;
    QStringList only;   // sections to measure ("" = all): stock, check, sale, list, reports, monthend
    // An empty --only list means every section is measured.
    bool wants(const char *section) const { return only.isEmpty() || only.contains(QLatin1String(section)); }
};

// One line of the printed table.
struct Row {
    QString measure;
    double ms = -1;       // median time; < 0 when it failed
    double scanMs = -1;   // median time of the plain scan; < 0 when none
    QString target;       // e.g. "≤ 1.3× scan", "≤ 1000 ms"
    // Unset when no verdict can be given: a ratio target without a usable scan time, a listing row
    // with target none, or month-end on PostgreSQL.
    std::optional<bool> met;
    QString note;
};

// Calls f runs times and times only f itself. The after step (for example dropping a saved bill or
// undoing a sort) runs outside the timed span, so every run starts from the same books. The sorted
// times are indexed at size/2: with 3 runs that is the middle one; with 4 runs it is the upper of
// the two middle ones (index 2).
double medianMs(int runs, const std::function<void()> &f, const std::function<void()> &after = {})
{
    QList<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        f();
        // Nanoseconds divided by 1e6 give milliseconds with sub-millisecond precision.
        t << double(clock.nsecsElapsed()) / 1e6;
        if (after) after();
    }
    std::sort(t.begin(), t.end());
    return t.at(t.size() / 2);
}

// Steps through every row, so a timing covers fetching the result and not only starting the
// statement.
void drain(QSqlQuery &q)
{
    while (q.next()) {}
}

void scan(const QString &sql, const QVariantList &params = {})
{
    QSqlQuery q = runSql(dm().Cnn(), sql, params);
    drain(q);
}

QSqlDatabase cnn() { return dm().Cnn(); }
// The engine's spelling of a true flag, pasted into SQL text. f() gives the false one.
QString t() { return Dialect::flagLiteral(cnn(), true); }
QString f() { return Dialect::flagLiteral(cnn(), false); }

// Every stock-moving detail line with its master's warehouse, without the stock rule's signs and states:
// the plain scan a stock figure is compared with. With `bills`, also the line's price (NULL where the table has
// none), the bill's date, key and party: Pric, ConfDate, BillId, RelaId.
QString plainLines(const QString &where = {}, bool bills = false)
{
    // Names for one detail/master pair. The detail's key column may be spelt differently from the
    // master's (DisAId against DisaId). party and price are SQL expressions, or the text NULL
    // where the table has no such column.
    struct D { const char *detail, *master, *key, *dkey, *ware, *party, *price; };
    // There are eleven branches. Callers whose where clause has placeholders bind one set of
    // values per branch, eleven times over.
    static const D ds[] = {
        {"StockDetail", "StockMaster", "StocId", "StocId", "WareName", "m.SuppId", "d.UnitPric"},
        {"SaleDetail", "SaleMaster", "SaleId", "SaleId", "WareName", "m.CustId", "d.CostPric"},
        {"StoreChangeDetail", "StoreChangeMaster", "ChanId", "ChanId", "InWareName", "NULL", "d.UnitPric"},
        {"OrtherStockInDetail", "OrtherStockInMaster", "OrthId", "OrthId", "WareName", "NULL", "NULL"},
        {"StoreCheckDetail", "StoreCheckMaster", "ChecId", "ChecId", "WareName", "NULL", "d.UnitPric"},
        {"TakeOutDetail", "TakeOutMaster", "TakeId", "TakeId", "WareName", "NULL", "d.UnitPric"},
        {"StockInDetail", "StockInMaster", "StockInId", "StockInId", "WareName", "NULL", "d.UnitPric"},
        {"AssemblageDetail", "AssemblageMaster", "AsseId", "AsseId", "OutWareName", "NULL", "d.UnitPric"},
        {"DisassemblyDetail", "DisassemblyMaster", "DisAId", "DisaId", "InWareName", "NULL", "NULL"},
        {"Adjunct_D", "Adjunct_M", "SaleId", "SaleId", "WareName", "m.CustId", "d.CostPric"},
        {"QualCh_D", "QualCh_M", "SaleId", "SaleId", "WareName", "m.CustId", "d.CostPric"},
    };
    QStringList parts;
    for (const D &d : ds) {
        // With bills the four extra columns go into %7. Every branch then has the same column
        // list, which UNION ALL needs.
        const QString bill = bills ? QStringLiteral(", %1 AS Pric, m.ConfDate, m.%2 AS BillId, %3 AS RelaId")
                                         .arg(QString::fromLatin1(d.price), QString::fromLatin1(d.key),
                                              QString::fromLatin1(d.party))
                                   : QString();
        // The where clause is pasted into every branch after the join. A clause with one
        // placeholder therefore needs eleven bound values, in branch order.
        parts << QStringLiteral("SELECT d.ProdId, m.%1 AS WareName, d.Quantity%7 FROM %2 d JOIN %3 m ON m.%4 = d.%5%6")
                     .arg(QString::fromLatin1(d.ware), QString::fromLatin1(d.detail), QString::fromLatin1(d.master),
                          QString::fromLatin1(d.key), QString::fromLatin1(d.dkey), where.isEmpty() ? QString() : u' ' + where,
                          bill);
    }
    // UNION ALL keeps duplicate rows, so two identical lines on different bills both count.
    return parts.join(QStringLiteral(" UNION ALL "));
}

// Sums the quantity of every stock line per product, with no sign rules. With perWare true the
// text becomes "... x WHERE WareName = ? GROUP BY ProdId", which takes one bound warehouse name.
// The trailing space in the WHERE literal keeps it apart from GROUP.
QString stockScanSql(bool perWare)
{
    return QStringLiteral("SELECT ProdId, %1 FROM (%2) x %3GROUP BY ProdId")
        .arg(Dialect::sum(cnn(), QStringLiteral("Quantity")), plainLines(),
             perWare ? QStringLiteral("WHERE WareName = ? ") : QString());
}

// Warehouse names in WareId order, trimmed of surrounding spaces. They are passed both to
// GetStorQty and to the per-warehouse scan.
QStringList warehouses()
{
    QStringList out;
    QSqlQuery q = runSql(cnn(), QStringLiteral("SELECT WareName FROM WareHouse ORDER BY WareId"));
    while (q.next()) out << q.value(0).toString().trimmed();
    return out;
}

// Stock on hand through the procedure table, with @Tag A. *ALL may be passed for either product or
// warehouse.
ProcResult storQty(const QString &prod, const QString &ware)
{
    return Procedures::call(QStringLiteral("GetStorQty"), {{QStringLiteral("@ProdId"), prod},
                                                           {QStringLiteral("@WareName"), ware},
                                                           {QStringLiteral("@Tag"), QStringLiteral("A")}});
}

// The plain aggregate scan a sales, price, gross-profit or movement report is compared with: the rows its figures
// need over the same period, joined the plain way, one GROUP BY at the report's grain (none for a report that
// lists lines), plain arithmetic only, no ORDER BY. In `sql` %T/%F are the flag literals, %B/%E bind the
// period's begin and end.
struct ReportScan {
    // Short description of the scan. It is printed in the row's note as "scan: ...".
    const char *what;
    // SQL text containing %T/%F flag markers and %B/%E period markers. reportScanMs replaces them.
    const char *sql;
};

// Looks the report name up in a fixed table. An unknown name gives nullopt, and the caller falls
// back to the general scans.
std::optional<ReportScan> salesFamilyScan(const QString &report)
{
// Macros joined by string-literal concatenation at compile time. They are undefined again before
// the function ends.
#define SALES "SaleDetail d JOIN SaleMaster m ON m.SaleId = d.SaleId "
// Posted, not voided (a NULL cancel flag counts as not voided), and dated in the half-open span
// [%B, %E).
#define COUNTED "m.ConfTag = %T AND COALESCE(m.CancTag, %F) = %F AND m.ConfDate >= %B AND m.ConfDate < %E"
#define NAMES "LEFT JOIN Customers c ON c.CustId = m.CustId LEFT JOIN Products p ON p.ProdId = d.ProdId "
#define DISC "d.UnitPric * d.Quantity * m.DisCount"
// Sales per customer, plus parts (Adjunct) sales. The parts branch has a constant 0 discount
// column, so both branches return three columns.
#define BY_CUSTOMER                                                                                                    \
    "SELECT m.CustId, SUM(d.UnitPric * d.Quantity), SUM(" DISC ") FROM " SALES "WHERE " COUNTED " GROUP BY m.CustId "  \
    "UNION ALL SELECT m.CustId, SUM(d.UnitPric * d.Quantity), 0 FROM Adjunct_D d JOIN Adjunct_M m "                   \
    "ON m.SaleId = d.SaleId WHERE " COUNTED " GROUP BY m.CustId"
// Per bill: party, date, number and sum, followed by payment rows of direction io. Both branches
// have five columns so they can be joined by UNION ALL.
#define STATEMENT(detail, master, key, number, party, io)                                                              \
    "SELECT m." key ", MAX(m." party "), MAX(m.ConfDate), MAX(m." number "), SUM(d.UnitPric * d.Quantity) FROM " detail \
    " d JOIN " master " m ON m." key " = d." key " WHERE " COUNTED " GROUP BY m." key " "                                \
    "UNION ALL SELECT m.PayId, m.ReLaId, m.ConfDate, m.EditPayId, m.Amount FROM PayMent m WHERE " COUNTED               \
    " AND m.IOTag = " io
    // Function-local static, built once on first call and shared by later calls.
    static const QHash<QString, ReportScan> scans = {
        {QStringLiteral("FindPric"),
         {"sales lines per bill and product",
          "SELECT m.SaleId, d.ProdId, MAX(m.ConfDate), MAX(m.EditSaleId), MAX(c.CustName), MAX(p.ProdName), "
          "SUM(d.Quantity), SUM(d.UnitPric * d.Quantity), SUM(d.UnitPric * (100 + d.Tax) * d.Quantity) FROM " SALES NAMES
          "WHERE " COUNTED " GROUP BY m.SaleId, d.ProdId"}},
        {QStringLiteral("Stp_CustSum"), {"sales and parts sales per customer", BY_CUSTOMER}},
        {QStringLiteral("Stp_CustList"),
         {"sales lines",
          "SELECT m.CustId, c.CustName, m.SaleId, m.EditSaleId, m.ConfDate, m.RetuTag, m.CashTag, m.DisCount, p.ProdName, "
          "p.Unit, d.UnitPric, d.Quantity, d.UnitPric * d.Quantity, " DISC " FROM " SALES NAMES "WHERE " COUNTED}},
        {QStringLiteral("Stp_SaleTotal"),
         {"sales, parts, exchanges and receipts per customer",
          BY_CUSTOMER " UNION ALL SELECT m.CustId, SUM(" DISC "), 0 FROM QualCh_D d JOIN QualCh_M m ON m.SaleId = d.SaleId "
                      "WHERE " COUNTED " AND d.ChTag = '2001' GROUP BY m.CustId "
                      "UNION ALL SELECT m.ReLaId, SUM(m.Amount), 0 FROM PayMent m WHERE " COUNTED
                      " AND m.IOTag = %T AND m.PayTag = '13' GROUP BY m.ReLaId"}},
        {QStringLiteral("Tot_SaleChart"),
         {"sales lines per product",
          "SELECT d.ProdId, MAX(p.ProdName), SUM(d.UnitPric * d.Quantity * (100 + d.Tax)) FROM " SALES
          "LEFT JOIN Products p ON p.ProdId = d.ProdId WHERE " COUNTED " GROUP BY d.ProdId"}},
        {QStringLiteral("TotaDetail"),
         {"sales lines per product and price",
          "SELECT d.ProdId, d.UnitPric, MAX(p.ProdName), SUM(d.Quantity), SUM(d.UnitPric * d.Quantity), SUM(" DISC "), "
          "SUM(p.PricSale * d.Quantity) FROM " SALES "LEFT JOIN Products p ON p.ProdId = d.ProdId WHERE " COUNTED
          " GROUP BY d.ProdId, d.UnitPric"}},
        {QStringLiteral("TotaOutDetail"),
         {"cash sales lines",
          "SELECT m.ConfDate, m.EditSaleId, m.SaleId, c.CustName, m.WareName, d.ProdId, p.ProdName, d.Quantity FROM " SALES
          NAMES "WHERE " COUNTED " AND m.CashTag = %T AND COALESCE(m.RetuTag, %F) = %F"}},
        {QStringLiteral("TotaStoc"),
         {"sales return lines",
          "SELECT m.ConfDate, m.EditSaleId, m.SaleId, c.CustName, m.WareName, d.ProdId, p.ProdName, d.Quantity FROM " SALES
          NAMES "WHERE " COUNTED " AND m.RetuTag = %T"}},
        {QStringLiteral("TotaCustDetail"),
         {"sales per bill and receipts",
          STATEMENT("SaleDetail", "SaleMaster", "SaleId", "EditSaleId", "CustId", "%T")}},
        {QStringLiteral("TotaSuppDetail"),
         {"purchases per bill and payments",
          STATEMENT("StockDetail", "StockMaster", "StocId", "EditStocId", "SuppId", "%F")}},
        {QStringLiteral("TotSale_ML"),
         {"sales lines per product",
          "SELECT d.ProdId, MAX(p.ProdName), SUM(" DISC "), SUM(d.CostPric * d.Quantity) FROM " SALES
          "LEFT JOIN Products p ON p.ProdId = d.ProdId WHERE " COUNTED " GROUP BY d.ProdId"}},
        {QStringLiteral("TotSale_MlB"),
         {"sales lines per bill",
          "SELECT m.SaleId, MAX(m.EditSaleId), MAX(m.ConfDate), MAX(c.CustName), SUM(" DISC "), "
          "SUM(d.CostPric * d.Quantity) FROM " SALES "LEFT JOIN Customers c ON c.CustId = m.CustId WHERE " COUNTED
          " GROUP BY m.SaleId"}},
        {QStringLiteral("TotSale_MLD"),
         {"sales lines",
          "SELECT m.ConfDate, m.SaleId, m.CustId, c.CustName, d.ProdId, p.ProdName, d.Quantity, d.UnitPric, d.CostPric, "
          DISC ", d.CostPric * d.Quantity FROM " SALES NAMES "WHERE " COUNTED}},
    };
#undef SALES
#undef COUNTED
#undef NAMES
#undef DISC
#undef BY_CUSTOMER
#undef STATEMENT
    // constFind avoids a detach of the shared static hash.
    const auto it = scans.constFind(report);
    if (it == scans.constEnd()) return std::nullopt;
    return *it;
}

// Times a report scan: its flags spelled for the engine, each %B/%E bound in turn.
double reportScanMs(int runs, const ReportScan &s, const QDate &first, const QDate &last)
{
    // The flag markers are replaced first. They are plain text, while %B/%E must become
    // placeholders.
    QString sql = QString::fromUtf8(s.sql);
    sql.replace(QLatin1String("%T"), t()).replace(QLatin1String("%F"), f());
    QVariantList binds;
    static const QRegularExpression marker(QStringLiteral("%[BE]"));
    // Collects one bind per %B or %E in the order they appear, matching the order of the ? that
    // replace them. %B binds the start of the first day; %E binds the start of the day after the
    // last, so a last day D covers all of D and nothing later.
    for (auto it = marker.globalMatch(sql); it.hasNext();)
        binds << (it.next().captured(0) == u"%B" ? Dialect::dateTime(first.startOfDay())
                                                  : Dialect::dateTime(last.addDays(1).startOfDay()));
    // Replaced only after the binds are collected, since the collection needs the markers still in
    // the text.
    sql.replace(marker, QStringLiteral("?"));
    return medianMs(runs, [&] { scan(sql, binds); });
}

// A time judged against a multiple of its scan. With limit 1.3 and a 100 ms scan, up to 130 ms is
// met. With no scan time, met stays unset.
Row ratioRow(const QString &name, double ms, double scanMs, double limit)
{
    Row r{name, ms, scanMs, QStringLiteral("≤ %1× scan").arg(limit), {}, {}};
    if (scanMs > 0) r.met = ms <= limit * scanMs;
    return r;
}

// A time judged against a fixed limit in milliseconds. The scan time is only shown beside it and
// plays no part in the verdict.
Row absoluteRow(const QString &name, double ms, double scanMs, double limitMs)
{
    return {name, ms, scanMs, QStringLiteral("≤ %1 ms").arg(limitMs), ms <= limitMs, {}};
}

// Deletes a bill the bench saved, with its lines and ledger rows, so that repeated runs keep the books as made.
void dropBill(const BillDescriptor &d, const QString &id)
{
    // All four deletes share one transaction and take effect together at commit.
    Transaction tx(cnn());
    // The detail table's key is looked up in the schema. When the schema has the table and column,
    // that column's name is used; otherwise the master's key name is used.
    const Schema::Table *dt = Schema::findTable(d.detailTable);
    const Schema::Column *k = dt ? dt->column(d.keyColumn) : nullptr;
    runSql(cnn(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(d.detailTable, k ? k->name : d.keyColumn), {id});
    runSql(cnn(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(d.masterTable, d.keyColumn), {id});
    // Ledger rows the save wrote are found by the bill's id.
    runSql(cnn(), QStringLiteral("DELETE FROM PayMentDetail WHERE BillId = ?"), {id});
    runSql(cnn(), QStringLiteral("DELETE FROM PayBalance WHERE BillId = ?"), {id});
    tx.commit();
}

// The same lines written as plain rows in one statement batch, then rolled back: the write a save is compared with.
double plainInsertMs(int runs, const QString &table, const QList<QVariantMap> &rows)
{
    // Each run opens a fresh transaction that is never committed. The rows are the lines captured
    // from the first timed save, so each run writes the same rows.
    return medianMs(runs, [&] {
        Transaction tx(cnn());
        BulkWriter w(cnn());
        for (const QVariantMap &r : rows) w.add(table, r);
        w.flush();
    });
}

// Three parallel lists: the same index gives a product's id, purchase price and sale price.
struct Products {
    QStringList ids;
    QList<Money> cost;
    QList<Money> sale;
};

Products products()
{
    Products p;
    // Ordered by id, so an index into the lists picks the same product on every run of the same
    // books.
    QSqlQuery q = runSql(cnn(), QStringLiteral("SELECT ProdId, PricStoc, PricSale FROM Products ORDER BY ProdId"));
    while (q.next()) {
        p.ids << q.value(0).toString().trimmed();
        p.cost << moneyOf(q.value(1));
        p.sale << moneyOf(q.value(2));
    }
    return p;
}

// The plain aggregate scans of the stock-ledger, receivable and payable reports: the rows each report's
// figures need, joined the plain way and grouped once at the report's grain. Binds: the period's begin and end.
struct LedgerScan {
    QString what;
    QString sql;
    QVariantList params;
};

// Posted and not voided, on master alias m.
QString countedBills()
{
    // %2 appears twice, so one argument fills both places.
    return QStringLiteral("m.ConfTag = %1 AND COALESCE(m.CancTag, %2) = %2").arg(t(), f());
}

// Every stock-moving line posted before the period's end (and, with fromBegin, not before its begin) with its
// bill and the product's name and purchase price.
QString ledgerLines(bool fromBegin)
{
    // Every branch gets this clause, so it binds the end (and, with fromBegin, then the begin)
    // once per branch. ledgerReportScan's lines() builds exactly that sequence.
    const QString where = QStringLiteral("WHERE %1 AND m.ConfDate < ?%2")
                              .arg(countedBills(), fromBegin ? QStringLiteral(" AND m.ConfDate >= ?") : QString());
    // The join adds the product's name and purchase price. The price stands in where a line has no
    // price of its own.
    return QStringLiteral("SELECT x.*, p.ProdName, p.PricStoc FROM (%1) x JOIN Products p ON p.ProdId = x.ProdId")
        .arg(plainLines(where, true));
}

// Sales (customers) or purchases (suppliers) per bill of the period with its party, date and number, or per party
// up to the period's end; and the receipts or payments beside them.
QString partyBills(bool customers, bool perParty)
{
    const QString master = customers ? QStringLiteral("SaleMaster") : QStringLiteral("StockMaster");
    const QString detail = customers ? QStringLiteral("SaleDetail") : QStringLiteral("StockDetail");
    const QString key = customers ? QStringLiteral("SaleId") : QStringLiteral("StocId");
    const QString number = customers ? QStringLiteral("EditSaleId") : QStringLiteral("EditStocId");
    const QString party = customers ? QStringLiteral("CustId") : QStringLiteral("SuppId");
    // Sales amounts take the bill's discount as a percentage (DisCount / 100); purchases are taken
    // at plain price times quantity.
    const QString amount = customers ? QStringLiteral("d.UnitPric * d.Quantity * m.DisCount / 100")
                                     : QStringLiteral("d.UnitPric * d.Quantity");
    // Per party it counts everything before the period's end (one bind). Per bill it counts the
    // period itself (two binds).
    const QString period = perParty ? QStringLiteral("m.ConfDate < ?") : QStringLiteral("m.ConfDate >= ? AND m.ConfDate < ?");
    // SQLite would read the bills in the order of the party's index, a random walk through the table; in the
    // table's own order it reads them several times faster.
    const QString plainOrder = backendOf(cnn()) == Backend::SQLite ? QStringLiteral(" NOT INDEXED") : QString();
    // Per party, the period clause appears in both the bills branch and the payment branch, so it
    // binds {end, end}. %9 puts NOT INDEXED after both table aliases on SQLite.
    if (perParty)
        return QStringLiteral("SELECT m.%1, SUM(%2) FROM %3 m%9 JOIN %4 d ON d.%5 = m.%5 WHERE %6 AND %7 GROUP BY m.%1 "
                              "UNION ALL SELECT m.ReLaId, SUM(m.Amount) FROM PayMent m%9 WHERE %6 AND %7 AND m.IOTag = %8 "
                              "GROUP BY m.ReLaId")
            .arg(party, amount, master, detail, key, countedBills(), period, customers ? t() : f(), plainOrder);
    // Per bill, the binds are begin and end twice over, once for the bills and once for the
    // payments.
    return QStringLiteral("SELECT m.%1, MAX(m.%2), MAX(m.ConfDate), MAX(m.%3), SUM(%4) FROM %5 m JOIN %6 d ON d.%1 = m.%1 "
                          "WHERE %7 AND %8 GROUP BY m.%1 "
                          "UNION ALL SELECT m.PayId, m.ReLaId, m.ConfDate, m.EditPayId, m.Amount FROM PayMent m "
                          "WHERE %7 AND %8 AND m.IOTag = %9")
        .arg(key, party, number, amount, master, detail, countedBills(), period, customers ? t() : f());
}

// Gives the scan for a stock-ledger, receivable or payable report, with binds laid out to match
// its placeholders. Any other name gives nullopt.
std::optional<LedgerScan> ledgerReportScan(const QString &report, const QVariant &begin, const QVariant &end)
{
    // One bind set per plainLines branch. With fromBegin the list is end, begin repeated eleven
    // times, 22 values in all; without it, end eleven times.
    const auto lines = [&](bool fromBegin) {
        QVariantList p;
        for (int i = 0; i < 11; ++i) p << (fromBegin ? QVariantList{end, begin} : QVariantList{end});
        return p;
    };
    // Each line is valued at its own price, or at the product's purchase price where the line has
    // none.
    if (report == u"CRAcc")
        return LedgerScan{QStringLiteral("movement lines per product"),
                          QStringLiteral("SELECT ProdId, SUM(Quantity), SUM(Quantity * COALESCE(Pric, PricStoc)) FROM (%1) l "
                                         "GROUP BY ProdId")
                              .arg(ledgerLines(false)),
                          lines(false)};
    // Line-grain reports: the period's lines as they are, unsorted.
    if (report == u"CRAccDetail" || report == u"WareStream")
        return LedgerScan{QStringLiteral("the period's movement lines"),
                          QStringLiteral("SELECT ProdId, ProdName, Quantity, Quantity * COALESCE(Pric, PricStoc), ConfDate, "
                                         "BillId, RelaId FROM (%1) l")
                              .arg(ledgerLines(true)),
                          lines(true)};
    const bool books = report == u"TotaPay" || report == u"TotaPay1";
    if (books)   // the bench asks for the receivable book (@Tag 1)
        return LedgerScan{QStringLiteral("sales and receipts per customer"), partyBills(true, true), {end, end}};
    // Used by the one-sided per-bill scans: bills begin and end, then payments begin and end.
    const QVariantList period{begin, end, begin, end};
    if (report == u"TotaPay_Ysd" || report == u"CustStream")
        return LedgerScan{QStringLiteral("sales per bill and receipts"), partyBills(true, false), period};
    if (report == u"TotaPay_d" || report == u"SuppStream")
        return LedgerScan{QStringLiteral("purchases per bill and payments"), partyBills(false, false), period};
    // Both sides joined by UNION ALL, so their four-value periods are bound one after the other:
    // eight values.
    if (report == u"DateStream")
        return LedgerScan{QStringLiteral("sales and purchases per bill, receipts and payments"),
                          partyBills(true, false) + QStringLiteral(" UNION ALL ") + partyBills(false, false),
                          period + period};
    return std::nullopt;
}

// Runs every requested section on the open books and appends one row per measure. The sections
// share the warehouse list, the product lists and the period.
void measureBooks(const Args &a, QList<Row> *rows)
{
    const int runs = a.runs;
    const QStringList wares = warehouses();
    const Products prods = products();
    // The period runs from the earliest to the latest sales bill date (MakeDate) in the books.
    const QDate first = dateTimeOf(scalarSql(cnn(), QStringLiteral("SELECT MIN(MakeDate) FROM SaleMaster"))).date();
    const QDate last = dateTimeOf(scalarSql(cnn(), QStringLiteral("SELECT MAX(MakeDate) FROM SaleMaster"))).date();

    // Stock on hand.
    if (a.wants("stock")) {
        const double allScan = medianMs(runs, [] { scan(stockScanSql(false)); });
        rows->append(ratioRow(QStringLiteral("GetStorQty A *ALL/*ALL"),
                              medianMs(runs, [] { storQty(QStringLiteral("*ALL"), QStringLiteral("*ALL")); }), allScan, 1.3));
        for (const QString &w : wares) {
            const double s = medianMs(runs, [&] { scan(stockScanSql(true), {w}); });
            rows->append(ratioRow(QStringLiteral("GetStorQty A *ALL/") + w,
                                  medianMs(runs, [&] { storQty(QStringLiteral("*ALL"), w); }), s, 1.3));
        }
        // The product in the middle of the id-sorted list. value() gives an empty id if there are
        // no products.
        const QString one = prods.ids.value(prods.ids.size() / 2);
        rows->append(ratioRow(
            QStringLiteral("StockOnHand one product"), medianMs(runs, [&] { StockOnHand(cnn(), one, QStringLiteral("*ALL")); }),
            medianMs(runs, [&] {
                // The product filter is pasted into all eleven branches, so the id is bound eleven
                // times.
                scan(QStringLiteral("SELECT %1 FROM (%2) x").arg(Dialect::sum(cnn(), QStringLiteral("Quantity")),
                                                                 plainLines(QStringLiteral("WHERE d.ProdId = ?"))),
                     QVariantList(11, one));
            }),
            1.3));
    }

    // A 5,000-line stock check, saved and posted.
    if (a.wants("check")) {
        // Every timed run builds, posts and saves a new 5,000-line stock check. The after step
        // then deletes it.
        const BillDescriptor d = WarehouseBills::descriptor(WarehouseBills::Kind::StockCheck);
        QList<QVariantMap> plain;
        QString savedId;
        const double ms = medianMs(
            runs,
            [&] {
                BillDocument doc(d, std::make_shared<WarehouseBills::Rules>(WarehouseBills::Kind::StockCheck));
                doc.newBill(Clock::now());
                doc.setValue(QStringLiteral("WareName"), wares.value(0));
                doc.setValue(QStringLiteral("Operater"), QStringLiteral("bench"));
                for (int i = 0; i < 5000; ++i) {
                    const int line = i == 0 ? 0 : doc.appendLine();
                    // Products repeat once there are fewer than 5,000. With 1,000 products each
                    // appears on five lines.
                    const QString id = prods.ids.at(i % prods.ids.size());
                    doc.setLineValue(line, QStringLiteral("EditProdId"), id);
                    doc.setLineValue(line, QStringLiteral("ProdId"), id);
                    // Book stock 10 against a counted stock of 11 on every line.
                    doc.setLineValue(line, WarehouseBills::ComputerStore, QStringLiteral("10"));
                    doc.setLineValue(line, WarehouseBills::NowStrore, QStringLiteral("11"));
                    doc.setLineValue(line, QStringLiteral("Quantity"), QStringLiteral("1"));
                    doc.setLineValue(line, QStringLiteral("UnitPric"), prods.cost.at(i % prods.ids.size()).toString());
                }
                // A non-empty result from post means the bill was refused. The throw ends this
                // book size, and measureMain reports it.
                if (!doc.post().isEmpty()) throw DbError(QStringLiteral("stock check refused"));
                doc.save();
                // Kept for the after step, which deletes this bill before the next run.
                savedId = doc.billId();
                // Lines are captured only on the first run. plainInsertMs then writes these rows
                // as the comparison.
                if (plain.isEmpty())
                    for (int i = 0; i < doc.lineCount(); ++i) plain << doc.line(i).values;
            },
            [&] { dropBill(d, savedId); });
        // The target is 1,000 ms regardless of the scan. The plain insert time is shown only for
        // scale.
        rows->append(absoluteRow(QStringLiteral("stock check 5,000 lines save + post"), ms,
                                 plainInsertMs(runs, d.detailTable, plain), 1000));
    }

    // A 200-line sales bill, saved and posted.
    if (a.wants("sale")) {
        const BillDescriptor d = SaleBill::descriptor();
        // The customer with the smallest id is on every timed bill.
        const QString cust = scalarSql(cnn(), QStringLiteral("SELECT MIN(CustId) FROM Customers")).toString();
        QList<QVariantMap> plain;
        QString savedId;
        const double ms = medianMs(
            runs,
            [&] {
                BillDocument doc(d, std::make_shared<SaleBill::Rules>());
                doc.newBill(Clock::now());
                doc.setValue(QStringLiteral("CustId"), cust);
                doc.setValue(QStringLiteral("WareName"), wares.value(0));
                for (int i = 0; i < 200; ++i) {
                    const int line = i == 0 ? 0 : doc.appendLine();
                    // Steps through products seven at a time, wrapping around. With the minimum of
                    // 50 products, 7 and 50 share no factor, so the 200 lines use each product
                    // four times.
                    const int p = (i * 7) % int(prods.ids.size());
                    doc.setLineValue(line, QStringLiteral("EditProdId"), prods.ids.at(p));
                    doc.setLineValue(line, QStringLiteral("ProdId"), prods.ids.at(p));
                    doc.setLineValue(line, QStringLiteral("Quantity"), QStringLiteral("2"));
                    doc.setLineValue(line, QStringLiteral("UnitPric"), prods.sale.at(p).toString());
                    doc.setLineValue(line, QStringLiteral("CostPric"), prods.cost.at(p).toString());
                }
                if (!doc.post().isEmpty()) throw DbError(QStringLiteral("sales bill refused"));
                doc.save();
                savedId = doc.billId();
                if (plain.isEmpty())
                    for (int i = 0; i < doc.lineCount(); ++i) plain << doc.line(i).values;
            },
            [&] { dropBill(d, savedId); });
        rows->append(absoluteRow(QStringLiteral("sales bill 200 lines save + post"), ms,
                                 plainInsertMs(runs, d.detailTable, plain), 50));
    }

    // Opening the sales list as the list window does: its first page and the count of the whole list.
    if (a.wants("list")) {
        // The bill count goes into the row's label, and decides the note below.
        const qint64 bills = scalarSql(cnn(), QStringLiteral("SELECT COUNT(*) FROM SaleMaster")).toLongLong();
        BillListModel model(SaleLists::listDef());
        // Loads the model with empty filters, as the list window opens it.
        const double ms = medianMs(runs, [&] { model.load(cnn(), {}, {}); });
        // The comparison reads the list's columns from every bill, with no paging or order.
        const double s = medianMs(runs, [&] {
            scan(QStringLiteral("SELECT %1 FROM SaleMaster").arg(SaleLists::listDef().selectColumns.join(u',')));
        });
        Row r = absoluteRow(QStringLiteral("sales list open (%1 bills)").arg(bills), ms, s, 300);
        // Marks the result when the list is smaller than the size the 300 ms target refers to.
        if (bills < 100000) r.note = QStringLiteral("fewer than 100,000 bills");
        rows->append(r);
        // A header click: the first page in another order, sorted by the database.
        const int man = model.columnOf(QStringLiteral("SaleMan"));
        Row sorted = absoluteRow(QStringLiteral("sales list sorted by 业务员"),
                                 medianMs(runs, [&] { model.sort(man, Qt::AscendingOrder); },
                                          [&] { model.sort(-1, Qt::AscendingOrder); }),
                                 s, 300);
        sorted.note = r.note;
        rows->append(sorted);
    }

    // Each report procedure over the whole period.
    if (a.wants("reports") || std::any_of(a.only.begin(), a.only.end(), [](const QString &n) { return Procedures::names().contains(n); })) {
        // The whole period as ISO dates, with *ALL for every filter.
        const Procedures::Params params{{QStringLiteral("@bDate"), first.toString(Qt::ISODate)},
                                        {QStringLiteral("@eDate"), last.toString(Qt::ISODate)},
                                        {QStringLiteral("@Tag"), QStringLiteral("1")},
                                        {QStringLiteral("@OutType"), QStringLiteral("1")},
                                        {QStringLiteral("@StocType"), QStringLiteral("1")},
                                        {QStringLiteral("@RelaId"), QStringLiteral("*ALL")},
                                        {QStringLiteral("@CustName"), QStringLiteral("*ALL")},
                                        {QStringLiteral("@WareName"), QStringLiteral("*ALL")},
                                        {QStringLiteral("@ProdId"), QStringLiteral("*ALL")}};
        // The same period as bound datetimes: from the first day's start to the start of the day
        // after the last.
        const QVariantList period{Dialect::dateTime(first.startOfDay()), Dialect::dateTime(last.addDays(1).startOfDay())};
        // The general sales baseline: quantity and amount per product over posted bills, by
        // MakeDate.
        const QString salesScan =
            QStringLiteral("SELECT d.ProdId, %1, %2 FROM SaleDetail d JOIN SaleMaster m ON m.SaleId = d.SaleId "
                           "WHERE m.ConfTag = %3 AND m.MakeDate >= ? AND m.MakeDate < ? GROUP BY d.ProdId")
                .arg(Dialect::sum(cnn(), QStringLiteral("d.Quantity")),
                     Dialect::sum(cnn(), QStringLiteral("mmul(d.UnitPric, d.Quantity)")), t());
        // The general ledger baseline: all PayMentDetail rows per party, with no period filter.
        const QString ledgerScan = QStringLiteral("SELECT RelaId, %1, %2 FROM PayMentDetail GROUP BY RelaId")
                                       .arg(Dialect::sum(cnn(), QStringLiteral("TotAmt")),
                                            Dialect::sum(cnn(), QStringLiteral("PayAmt")));
        // The three general scans are timed once and reused for every report that has no scan of
        // its own.
        const double salesMs = medianMs(runs, [&] { scan(salesScan, period); });
        const double ledgerMs = medianMs(runs, [&] { scan(ledgerScan); });
        const double stockMs = medianMs(runs, [] { scan(stockScanSql(false)); });
        for (const QString &name : Procedures::names()) {
            // Bill numbers, stock (measured above) and one party's ledger look-ups are not reports.
            if (name.startsWith(QStringLiteral("Sp_"), Qt::CaseInsensitive)
                || name.startsWith(QStringLiteral("Get"), Qt::CaseInsensitive))
                continue;
            // A name is sorted by the words it contains. TotaPay contains Pay and counts as
            // ledger; TotaStoc has no ledger word but contains Stoc, so it counts as stock.
            const bool ledger = name.contains(QStringLiteral("Pay"), Qt::CaseInsensitive)
                                || name.contains(QStringLiteral("Stream"), Qt::CaseInsensitive)
                                || name.contains(QStringLiteral("Bal"), Qt::CaseInsensitive)
                                || name.contains(QStringLiteral("Bills"), Qt::CaseInsensitive)
                                || name.contains(QStringLiteral("Acc"), Qt::CaseInsensitive);
            const bool stock = !ledger && (name.contains(QStringLiteral("Stoc"), Qt::CaseInsensitive)
                                           || name.contains(QStringLiteral("Stor"), Qt::CaseInsensitive));
            // --only may name reports instead of the whole section.
            if (!a.wants("reports") && !a.only.contains(name)) continue;
            // Each family names its own scan; the others fall back to the general ones.
            const std::optional<LedgerScan> ledgerOwn = ledgerReportScan(name, period.value(0), period.value(1));
            const std::optional<ReportScan> salesOwn = ledgerOwn ? std::nullopt : salesFamilyScan(name);
            // Choice of baseline in order: the report's own ledger scan, its own sales scan, then
            // the general ledger, stock or sales scan by its name.
            const double s = ledgerOwn  ? medianMs(runs, [&] { scan(ledgerOwn->sql, ledgerOwn->params); })
                             : salesOwn ? reportScanMs(runs, *salesOwn, first, last)
                             : ledger   ? ledgerMs
                             : stock    ? stockMs
                                        : salesMs;
            // As its window opens it: a listing whose window sums no column opens on its first page (the
            // procedures that can cut their listing do; the others hand back every row), and its whole listing is
            // read when the view reaches the page's end, or for a filter, sort, export or print.
            Procedures::Params opening = params;
            // Asks the procedure for its first page only. Procedures that can cut their listing
            // report that through partial.
            opening.insert(ReportSql::FirstRowsParam, ReportSql::FirstPageRows);
            Row r;
            bool partial = false;
            try {
                r = ratioRow(QStringLiteral("report ") + name, medianMs(runs, [&] {
                                 // partial is taken from the last timed run.
                                 partial = Procedures::call(name, opening).partial;
                             }), s, 2.0);
            } catch (const std::exception &e) {
                r = Row{QStringLiteral("report ") + name, -1, s, QStringLiteral("≤ 2× scan"), false,
                        QString::fromUtf8(e.what()).left(60)};
            }
            // An error note is kept as it is. Otherwise the note names the scan: first the
            // report's own ledger or sales scan, then the general one.
            if (ledgerOwn && r.note.isEmpty()) r.note = QStringLiteral("scan: ") + ledgerOwn->what;
            if (salesOwn && r.note.isEmpty()) r.note = QStringLiteral("scan: ") + QString::fromUtf8(salesOwn->what);
            r.note = r.note.isEmpty() ? (ledger ? QStringLiteral("scan: ledger rows") : stock ? QStringLiteral("scan: stock lines")
                                                                                               : QStringLiteral("scan: sales lines"))
                                      : r.note;
            if (partial) r.note += QStringLiteral("; the first %1 rows").arg(ReportSql::FirstPageRows);
            rows->append(r);
            // A cut listing gets a second row: the call without the first-rows parameter, timed
            // with no target or verdict.
            if (partial)
                rows->append(Row{QStringLiteral("report ") + name + QStringLiteral(" (whole listing)"),
                                 medianMs(runs, [&] { Procedures::call(name, params); }), s, QStringLiteral("none"), {},
                                 QStringLiteral("read when the view reaches the first page's end")});
        }
        // Reports whose windows call their query directly rather than through the procedure table.
        if (a.wants("reports")) {
            using SalesReports::Side;
            // The same half-open period as a ReportSql::Period.
            const ReportSql::Period whole{first.startOfDay(), last.addDays(1).startOfDay()};
            struct Direct {
                QString name;
                std::function<void()> run;
                bool receipts;   // also reads every receipt line: its scan adds the ledger rows'
            };
            const QList<Direct> direct{
                {QStringLiteral("salesman performance"), [&] { SalesReports::salesmanPerformance(cnn(), whole); }, true},
                {QStringLiteral("salesman summary"), [&] { SalesReports::salesmanSummary(cnn(), Side::Sales, whole); }, false},
                {QStringLiteral("product summary"), [&] { SalesReports::productSummary(cnn(), Side::Sales, whole); }, false},
                {QStringLiteral("supplier summary"), [&] { SalesReports::partySummary(cnn(), Side::Purchases, whole); }, false}};
            for (const Direct &d : direct) {
                // Reports that also read receipts are compared with the sales scan plus the ledger
                // scan.
                Row r = ratioRow(QStringLiteral("report ") + d.name, medianMs(runs, d.run),
                                 d.receipts ? salesMs + ledgerMs : salesMs, 2.0);
                if (r.note.isEmpty())
                    r.note = d.receipts ? QStringLiteral("scan: sales lines + ledger rows") : QStringLiteral("scan: sales lines");
                rows->append(r);
            }
        }
    }

    // Month-end of the last month (the demo leaves it open), then reopened for the next run.
    if (a.wants("monthend")) {
        // nextMonth() gives the month to close. An invalid date means there is none, and no row is
        // added.
        const MonthEnd::Books books = MonthEnd::readBooks(cnn());
        const QDate month = books.nextMonth();
        if (month.isValid()) {
            const QVariantList bounds{Dialect::dateTime(month.startOfDay()), Dialect::dateTime(month.addMonths(1).startOfDay())};
            // The close runs as if at 09:00 on the second day of the month after the one being
            // closed.
            Clock::setNow(QDateTime(month.addMonths(1).addDays(1), QTime(9, 0)));
            int products = 0;
            QString failure;
            const double ms = medianMs(
                runs,
                [&] {
                    const MonthEnd::RunResult r = MonthEnd::closeMonth(cnn(), month);
                    // failure keeps the message of the last refused close, and products the count
                    // from the last run.
                    if (r.status != MonthEnd::RunResult::Status::Closed) failure = r.message;
                    products = r.products;
                },
                [&] {
                    // Reopened after every run, so each run closes the same month again.
                    MonthEnd::reopen(cnn(), QString::number(month.year()), QString::number(month.month()));
                });
            // The baseline is the stock scan plus the month's purchases per product.
            const double s = medianMs(runs, [&] {
                scan(stockScanSql(false));
                scan(QStringLiteral("SELECT d.ProdId, %1, %2 FROM StockDetail d JOIN StockMaster m ON m.StocId = d.StocId "
                                    "WHERE m.ConfTag = %3 AND m.ConfDate >= ? AND m.ConfDate < ? GROUP BY d.ProdId")
                         .arg(Dialect::sum(cnn(), QStringLiteral("d.Quantity")),
                              Dialect::sum(cnn(), QStringLiteral("mmul(d.UnitPric, d.Quantity)")), t()),
                     bounds);
            });
            // Passes a null time once the timed runs and the scan are done.
            Clock::setNow(QDateTime());
            // A refused close shows no time, with its message as the note.
            Row r = absoluteRow(QStringLiteral("month-end %1 (%2 products)").arg(month.toString(QStringLiteral("yyyy-MM"))).arg(products),
                                failure.isEmpty() ? ms : -1, s, 5000);
            if (!failure.isEmpty()) r.note = failure;
            // On PostgreSQL the row is printed without a target or verdict.
            if (backendOf(cnn()) == Backend::Postgres) {
                r.target = QStringLiteral("(SQLite only)");
                r.met.reset();
            }
            rows->append(r);
        }
    }
}

// A negative time prints as a dash. Below 10 ms two decimals are shown, otherwise one: 3.456 gives
// 3.46 and 123.44 gives 123.4.
QString cell(double ms)
{
    return ms < 0 ? QStringLiteral("—") : QString::number(ms, 'f', ms < 10 ? 2 : 1);
}

// Prints one Markdown table per engine and size.
void printTable(const QString &engine, qint64 lines, const QList<Row> &rows)
{
    std::printf("\n### %s, %lld lines\n\n", qUtf8Printable(engine), lines);
    std::printf("| measure | time ms | scan ms | ratio | target | |\n|---|---:|---:|---:|---|---|\n");
    for (const Row &r : rows) {
        // A ratio needs both a non-negative time and a positive scan time.
        const QString ratio = r.ms >= 0 && r.scanMs > 0 ? QString::number(r.ms / r.scanMs, 'f', 2) : QStringLiteral("—");
        // Blank when met is unset, so listing rows and PostgreSQL month-end carry no verdict.
        const QString verdict = !r.met ? QString() : *r.met ? QStringLiteral("met") : QStringLiteral("MISSED");
        std::printf("| %s | %s | %s | %s | %s | %s%s%s |\n", qUtf8Printable(r.measure), qUtf8Printable(cell(r.ms)),
                    qUtf8Printable(cell(r.scanMs)), qUtf8Printable(ratio), qUtf8Printable(r.target),
                    qUtf8Printable(verdict), r.note.isEmpty() ? "" : " ", qUtf8Printable(r.note));
    }
    // Flushed so each table appears before the next size starts, which may build new books.
    std::fflush(stdout);
}

// Points the settings at the bench's own folder and server, and connects.
bool connectTo(Backend b, const Args &a, QString *why)
{
    // Connections from the previous engine are closed before the settings are repointed.
    dm().closeAll();
    const QString base = a.dir + (b == Backend::SQLite ? QStringLiteral("/sqlite") : QStringLiteral("/postgres"));
    QDir().mkpath(base);
    // Separate config and data folders per engine, so SQLite and PostgreSQL keep their own
    // settings and books.
    qputenv("STOCKDESK_CONFIG_DIR", (base + QStringLiteral("/config")).toUtf8());
    qputenv("STOCKDESK_DATA_DIR", (base + QStringLiteral("/data")).toUtf8());
    RegistryKey key;
    if (b == Backend::SQLite) {
        key.setValue(SettingNames::ServerKind, QStringLiteral("embedded"));
        // Clears any database prefix left in the environment.
        qunsetenv("STOCKDESK_DB_PREFIX");
    } else {
        // STOCKDESK_TEST_PG = host:port[:user]
        const QStringList pg = qEnvironmentVariable("STOCKDESK_TEST_PG").split(u':');
        if (pg.size() < 2) {
            *why = QStringLiteral("STOCKDESK_TEST_PG not set");
            return false;
        }
        key.setValue(SettingNames::ServerKind, QStringLiteral("postgres"));
        key.setValue(SettingNames::ServerName, pg.value(0));
        key.setValue(SettingNames::ServerPort, pg.value(1));
        key.setValue(SettingNames::UserName, pg.value(2, QStringLiteral("postgres")));
        key.setValue(SettingNames::PassWord, ScramblePassword(QString(), true));
        // The PostgreSQL books get the sdbench_ prefix the usage text mentions.
        qputenv("STOCKDESK_DB_PREFIX", "sdbench_");
    }
    // Fails when the server cannot be reached. The caller prints a skipped line and moves to the
    // next engine.
    if (!ConnectServer()) {
        *why = QStringLiteral("server unreachable");
        return false;
    }
    return true;
}

// Opens the demo books of that size, making them first when they are missing.
void openBooks(qint64 lines)
{
    Demo::Options o;
    o.lines = lines;
    // Product count scales with lines, clamped to 50..99999. For 100,000 lines that gives 1,000
    // products, 100 customers and 25 suppliers. For 1,000 lines it gives 50 products, 10 customers
    // and 5 suppliers.
    o.products = int(std::clamp<qint64>(lines / 100, 50, 99999));
    o.customers = std::max(10, o.products / 10);
    o.suppliers = std::max(5, o.products / 40);
    // The code combines the line and product counts, for example B100000x1000. Books with that
    // code are reused on later runs instead of made again.
    const QString code = QStringLiteral("B%1x%2").arg(lines).arg(o.products);
    QString error;
    if (!AccountSets::exists(code)) {
        // Nobody signs in to the bench's books: their administrator gets a random password, not a known one.
        if (!AccountSets::create({code, QStringLiteral("测速") + QString::number(lines), {}, {}},
                                 QUuid::createUuid().toString(QUuid::Id128), &error))
            throw DbError(error);
        if (!dm().openAccountSet(code, &error)) throw DbError(error);
        QElapsedTimer clock;
        clock.start();
        // Starting at -1000 makes the first progress call print at once.
        qint64 shown = -1000;
        try {
            const Demo::Summary s = Demo::generate(o, [&](const Demo::Progress &p) {
                // At most one progress line every 500 ms.
                if (clock.elapsed() - shown < 500) return;
                shown = clock.elapsed();
                // \r returns to the line's start and ESC[K erases what is left, so the bar is
                // redrawn in place.
                std::fprintf(stderr, "\r%s\x1b[K", qUtf8Printable(Demo::progressBar(p, double(shown) / 1000.0)));
            });
            std::fprintf(stderr, "\rdemo books %s: %lld bills, %lld lines in %.1f s\x1b[K\n", qUtf8Printable(code), s.bills,
                         s.lines, double(clock.elapsed()) / 1000.0);
        } catch (...) {
            AccountSets::remove(code, &error);
            throw;
        }
        // ANALYZE runs only on newly made books, so the planner has statistics for the measures.
        runSql(dm().Cnn(), QStringLiteral("ANALYZE"));
    } else if (!dm().openAccountSet(code, &error)) {
        throw DbError(error);
    }
    // Later calls that read the session see the bench's books.
    session().AccountCode = code;
}

// Option values are taken from the next item, which is empty when missing. An unknown option or a
// bad size gives nullopt, and the caller prints the usage.
std::optional<Args> parse(const QStringList &list)
{
    Args a;
    a.dir = QDir::tempPath() + QStringLiteral("/stockdesk-bench");
    for (int i = 0; i < list.size(); ++i) {
        const QString o = list.at(i);
        const QString v = list.value(i + 1);
        if (o == u"--lines") {
            a.sizes.clear();
            // Every comma-separated size must be a whole number of at least 1,000; "5000,abc"
            // rejects the whole list.
            for (const QString &s : v.split(u',')) {
                bool ok = false;
                const qint64 n = s.toLongLong(&ok);
                if (!ok || n < 1000) return std::nullopt;
                a.sizes << n;
            }
            ++i;
        } else if (o == u"--runs") {
            // Fewer than three runs is raised to three. A value that is not a number reads as 0
            // and so becomes 3.
            a.runs = std::max(3, v.toInt());
            ++i;
        } else if (o == u"--dir") {
            a.dir = v;
            ++i;
        } else if (o == u"--only") {
            // Empty parts are skipped, so "--only stock," names only stock.
            a.only = v.split(u',', Qt::SkipEmptyParts);
            ++i;
        } else if (o == u"--sqlite-only") {
            a.postgres = false;
        } else if (o == u"--postgres-only") {
            a.sqlite = false;
        } else {
            return std::nullopt;
        }
    }
    return a;
}

} // namespace

// Returns 2 for bad options, 1 if any book size failed, and 0 otherwise. An engine skipped for
// lack of a server does not change the status.
int measureMain(const QStringList &args)
{
    const std::optional<Args> a = parse(args);
    if (!a) {
        std::fputs("usage: stockdesk-bench [--lines N[,N...]] [--runs R>=3] [--dir FOLDER] [--sqlite-only | --postgres-only]\n"
                   "                       [--only stock,check,sale,list,reports,monthend]\n"
                   "  demo books are made once per size in FOLDER (SQLite) or as sdbench_* databases (PostgreSQL,\n"
                   "  STOCKDESK_TEST_PG=host:port:user) and reused by later runs\n",
                   stderr);
        return 2;
    }
    // A header line for the whole run: system, CPU architecture, core count and run count.
    std::printf("stockdesk-bench: %s, %s, %d logical cores, median of %d runs\n", qUtf8Printable(QSysInfo::prettyProductName()),
                qUtf8Printable(QSysInfo::currentCpuArchitecture()), QThread::idealThreadCount(), a->runs);
    int status = 0;
    // SQLite is measured before PostgreSQL; an engine turned off by option is passed over.
    for (const Backend b : {Backend::SQLite, Backend::Postgres}) {
        if ((b == Backend::SQLite && !a->sqlite) || (b == Backend::Postgres && !a->postgres)) continue;
        const QString engine = b == Backend::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
        QString why;
        if (!connectTo(b, *a, &why)) {
            std::printf("\n### %s: skipped (%s)\n", qUtf8Printable(engine), qUtf8Printable(why));
            continue;
        }
        // Each size opens or makes its books, measures and prints. An error is reported on stderr
        // and the loop goes on to the next size.
        for (const qint64 lines : a->sizes) {
            try {
                openBooks(lines);
                QList<Row> rows;
                measureBooks(*a, &rows);
                printTable(engine, lines, rows);
            } catch (const std::exception &e) {
                // A DbError's own message is preferred over what().
                const QString msg = dynamic_cast<const DbError *>(&e) ? static_cast<const DbError &>(e).message()
                                                                      : QString::fromUtf8(e.what());
                std::fprintf(stderr, "stockdesk-bench: %s %lld lines: %s\n", qUtf8Printable(engine), lines, qUtf8Printable(msg));
                status = 1;
            }
        }
    }
    // Closes every connection before returning.
    dm().closeAll();
    return status;
}
