/*
 * Lists stock movement lines into or out of warehouses for the in and out report procedures. Two
 * fixed tables describe each movement kind as SQL fragments: the tables joined, the bill key and
 * number, the partner, the warehouse, the quantity and the condition that picks its bills. A
 * kind's position in its table is the number the caller passes. movementLines picks the kind, puts
 * the database's flag literals in place of %T and %F, and builds one SELECT bounded by
 * ReportSql::counted, the period and three optional filters.
 */
#include "movementreports.h"
#include "dataprocedures.h"
#include "db.h"
#include <iterator>

namespace MovementReports {

namespace {

// One kind of movement: the bill lines it lists. Every text is fixed here; %T and %F are the flag literals.
struct MoveKind {
    const char *name;       // YwName, as the query dialog lists it
    const char *billKind;   // kind name the bill editor registry knows
    const char *from;       // detail d joined to master m (and partner c)
    const char *key;        // bill key
    const char *number;     // bill number
    const char *party;      // partner shown
    const char *partyKey;   // partner key the filter compares
    const char *ware;       // warehouse the goods moved into or out of
    const char *qty;        // quantity moved in this direction
    // An empty cond means every bill of the joined tables counts; otherwise it is ANDed into the
    // WHERE clause after the flag literals are put in.
    const char *cond;       // which bills of the table are this kind
};

#define SALES "SaleDetail d JOIN SaleMaster m ON m.SaleId = d.SaleId LEFT JOIN Customers c ON c.CustId = m.CustId"
#define PURCHASES "StockDetail d JOIN StockMaster m ON m.StocId = d.StocId LEFT JOIN Suppliers c ON c.SuppId = m.SuppId"
#define TAKEOUTS "TakeOutDetail d JOIN TakeOutMaster m ON m.TakeId = d.TakeId"
#define TRANSFERS "StoreChangeDetail d JOIN StoreChangeMaster m ON m.ChanId = d.ChanId"
// A typed NULL partner key never equals a bound value, so kinds without a partner return rows only
// when the party filter is "*ALL".
#define NO_PARTY "CAST(NULL AS VARCHAR(10))"
// A NULL RetuTag counts as false, so untagged bills are taken as ordinary movements and not
// returns.
#define NOT_RETURN "COALESCE(m.RetuTag, %F) = %F"

// The order is the numbering: @StocType selects a kind by its index here, so inserting a row
// renumbers every later kind.
const MoveKind kIn[] = {
    {"采购入库", "采购入库", PURCHASES, "StocId", "EditStocId", "COALESCE(c.SuppName, m.SuppId)", "m.SuppId",
     "m.WareName", "d.Quantity", NOT_RETURN},
    {"销售退货", "销售退货", SALES, "SaleId", "EditSaleId", "COALESCE(c.CustName, m.CustId)", "m.CustId", "m.WareName",
     "d.Quantity", "m.RetuTag = %T"},
    {"生产退料", "生产退料", TAKEOUTS, "TakeId", "EditTakeId", "m.TakeMan", NO_PARTY, "m.WareName", "d.Quantity",
     "m.RetuTag = %T"},
    // The issuing warehouse stands in the partner column.
    {"调拔入库", "仓库调拔", TRANSFERS, "ChanId", "EditChanId", "m.OutWareName", NO_PARTY, "m.InWareName",
     "d.Quantity", ""},
    // A return of products into the warehouse takes them out again: negative.
    {"产品进仓", "产品进仓", "StockInDetail d JOIN StockInMaster m ON m.StockInId = d.StockInId", "StockInId",
     "EditStockInId", "''", NO_PARTY, "m.WareName", "CASE WHEN m.RetuTag = %T THEN -d.Quantity ELSE d.Quantity END",
     ""},
};

// Indexed by @OutType. Sales of the two first kinds are split by CashTag, and a NULL CashTag
// counts as a credit sale.
const MoveKind kOut[] = {
    {"销售出库", "往来销售", SALES, "SaleId", "EditSaleId", "COALESCE(c.CustName, m.CustId)", "m.CustId", "m.WareName",
     "d.Quantity", NOT_RETURN " AND COALESCE(m.CashTag, %F) = %F"},
    {"现款销售", "现款销售", SALES, "SaleId", "EditSaleId", "COALESCE(c.CustName, m.CustId)", "m.CustId", "m.WareName",
     "d.Quantity", NOT_RETURN " AND m.CashTag = %T"},
    {"采购退货", "采购退货", PURCHASES, "StocId", "EditStocId", "COALESCE(c.SuppName, m.SuppId)", "m.SuppId",
     "m.WareName", "d.Quantity", "m.RetuTag = %T"},
    {"生产领料", "生产领料", TAKEOUTS, "TakeId", "EditTakeId", "m.TakeMan", NO_PARTY, "m.WareName", "d.Quantity",
     NOT_RETURN},
    // The receiving warehouse stands in the partner column.
    {"调拔出库", "仓库调拔", TRANSFERS, "ChanId", "EditChanId", "m.InWareName", NO_PARTY, "m.OutWareName",
     "d.Quantity", ""},
    // The stock-out reason stands in the partner column.
    {"其他出库", "其他出库", "OrtherStockInDetail d JOIN OrtherStockInMaster m ON m.OrthId = d.OrthId", "OrthId",
     "EditOrthId", "m.IOType", NO_PARTY, "m.WareName", "d.Quantity", "m.IOTag = %T"},
};

#undef SALES
#undef PURCHASES
#undef TAKEOUTS
#undef TRANSFERS
#undef NO_PARTY
#undef NOT_RETURN

// Returns the table together with its length, which movementLines uses to reject kind numbers
// outside the table.
std::pair<const MoveKind *, int> kindsOf(Direction direction)
{
    if (direction == Direction::In) return {kIn, int(std::size(kIn))};
    return {kOut, int(std::size(kOut))};
}

// A missing or non-numeric parameter gives -1, which movementLines rejects. Example: " 2 " gives
// 2, and "abc" gives -1.
int kindOf(const Procedures::Params &params, const char *name)
{
    bool ok = false;
    const int kind = procParam(params, QString::fromLatin1(name)).toString().trimmed().toInt(&ok);
    return ok ? kind : -1;
}

ProcResult run(const QSqlDatabase &db, Direction direction, const Procedures::Params &params, const char *kindParam,
               const char *partyParam)
{
    Filter f;
    f.kind = kindOf(params, kindParam);
    f.wareName = ReportSql::key(params, QStringLiteral("@WareName"));
    f.prodId = ReportSql::key(params, QStringLiteral("@ProdId"));
    f.partyId = ReportSql::key(params, QString::fromLatin1(partyParam));
    return movementLines(db, direction, ReportSql::period(params), f);
}

} // namespace

const QStringList &kindNames(Direction direction)
{
    // Each list is built once, on the first call, from the table's names in table order, so a
    // name's index is the kind number to pass.
    static const QStringList in = [] {
        QStringList l;
        for (const MoveKind &k : kIn) l << QString::fromUtf8(k.name);
        return l;
    }();
    static const QStringList out = [] {
        QStringList l;
        for (const MoveKind &k : kOut) l << QString::fromUtf8(k.name);
        return l;
    }();
    return direction == Direction::In ? in : out;
}

ProcResult movementLines(const QSqlDatabase &db, Direction direction, const ReportSql::Period &period,
                         const Filter &filter)
{
    const auto [kinds, count] = kindsOf(direction);
    // A kind number outside the table throws DbError naming the direction and the number, instead
    // of indexing past the array.
    if (filter.kind < 0 || filter.kind >= count)
        throw DbError(QStringLiteral("未知的%1类型：%2")
                          .arg(direction == Direction::In ? QStringLiteral("入库") : QStringLiteral("出库"))
                          .arg(filter.kind));
    const MoveKind &k = kinds[filter.kind];
    // Only cond and qty carry %T or %F, so only those two fragments pass through this
    // substitution.
    const auto flags = [&db](const char *text) {
        QString s = QString::fromUtf8(text);
        s.replace(QLatin1String("%T"), Dialect::flagLiteral(db, true));
        s.replace(QLatin1String("%F"), Dialect::flagLiteral(db, false));
        return s;
    };
    // ConfDate is kept in a half-open range, so a bill confirmed exactly at the period's end falls
    // outside it.
    QString where = ReportSql::counted(db) + QStringLiteral(" AND m.ConfDate >= ? AND m.ConfDate < ?");
    if (*k.cond) where += QStringLiteral(" AND ") + flags(k.cond);
    // The warehouse expression %5 serves both as the shown WareName and in its filter. Rows are
    // ordered by ConfDate, bill number and ProdId, then by WareName.
    const QString sql =
        QStringLiteral("SELECT m.ConfDate, m.%1 AS EditId, '%2' AS YwName, COALESCE(%3, '') AS CSId, %4 AS SumQty, "
                       "%5 AS WareName, m.%6 AS BillId, '%7' AS BillKind, d.ProdId, p.ProdName "
                       "FROM %8 LEFT JOIN Products p ON p.ProdId = d.ProdId "
                       "WHERE %9 AND (? = '%10' OR RTRIM(%5) = ?) AND (? = '%10' OR RTRIM(d.ProdId) = ?) "
                       "AND (? = '%10' OR RTRIM(%11) = ?) ORDER BY 1, 2, 9%12")
            .arg(QString::fromLatin1(k.number), QString::fromUtf8(k.name), QString::fromLatin1(k.party), flags(k.qty),
                 QString::fromLatin1(k.ware), QString::fromLatin1(k.key), QString::fromUtf8(k.billKind),
                 QString::fromLatin1(k.from), where)
            .arg(ReportSql::All, QString::fromLatin1(k.partyKey), ReportSql::thenBy({QStringLiteral("5")}));
    QVariantList binds = ReportSql::bound(period);
    // Each filter binds its key twice, for the "*ALL" test and for the comparison, in the order
    // warehouse, product, partner; a blank value counts as "*ALL".
    for (const QString &v : {filter.wareName, filter.prodId, filter.partyId}) {
        const QString key = v.trimmed().isEmpty() ? ReportSql::All : v.trimmed();
        binds << key << key;
    }
    return ReportSql::resultOf(db, sql, binds, {});
}

ProcResult TotaStoc(const QSqlDatabase &db, const Procedures::Params &params)
{
    // Incoming kinds, chosen by @StocType, with @SuppId as the partner filter.
    return run(db, Direction::In, params, "@StocType", "@SuppId");
}

ProcResult TotaOutDetail(const QSqlDatabase &db, const Procedures::Params &params)
{
    // Outgoing kinds, chosen by @OutType, with @CustId as the partner filter for every outgoing
    // kind.
    return run(db, Direction::Out, params, "@OutType", "@CustId");
}

} // namespace MovementReports
