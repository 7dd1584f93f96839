#include "stock.h"
#include "dataprocedures.h"
#include "db.h"
#include "tdm.h"
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>

namespace StockRule {

namespace {

// One branch of the movements: lines of a detail table d joined to their master m (or master rows alone for
// the kit of an assembly or disassembly). Every text here is fixed in code; %T is the true literal.
struct Branch {
    const char *master;    // "Table m"
    const char *detail;    // "Table d", nullptr when the master row itself moves stock
    const char *join;      // condition joining d to m
    const char *prod;      // product column
    const char *ware;      // warehouse column
    const char *qty;       // signed quantity
    const char *extra;     // further condition, "" when none
};

const Branch kBranches[] = {
    // Purchase +, purchase return −.
    {"StockMaster m", "StockDetail d", "d.StocId = m.StocId", "d.ProdId", "m.WareName",
     "CASE WHEN m.RetuTag = %T THEN -d.Quantity ELSE d.Quantity END", ""},
    // Sale (cash sales included) −, sales return +.
    {"SaleMaster m", "SaleDetail d", "d.SaleId = m.SaleId", "d.ProdId", "m.WareName",
     "CASE WHEN m.RetuTag = %T THEN d.Quantity ELSE -d.Quantity END", ""},
    // Transfer: out of the issuing warehouse, into the receiving one.
    {"StoreChangeMaster m", "StoreChangeDetail d", "d.ChanId = m.ChanId", "d.ProdId", "m.OutWareName",
     "-d.Quantity", ""},
    {"StoreChangeMaster m", "StoreChangeDetail d", "d.ChanId = m.ChanId", "d.ProdId", "m.InWareName",
     "d.Quantity", ""},
    // Other stock-in + (IOTag false), other stock-out − (IOTag true).
    {"OrtherStockInMaster m", "OrtherStockInDetail d", "d.OrthId = m.OrthId", "d.ProdId", "m.WareName",
     "CASE WHEN m.IOTag = %T THEN -d.Quantity ELSE d.Quantity END", ""},
    // Stock check: the signed difference counted − book.
    {"StoreCheckMaster m", "StoreCheckDetail d", "d.ChecId = m.ChecId", "d.ProdId", "m.WareName", "d.Quantity", ""},
    // Material requisition −, material return +.
    {"TakeOutMaster m", "TakeOutDetail d", "d.TakeId = m.TakeId", "d.ProdId", "m.WareName",
     "CASE WHEN m.RetuTag = %T THEN d.Quantity ELSE -d.Quantity END", ""},
    // Product into warehouse +, its return −.
    {"StockInMaster m", "StockInDetail d", "d.StockInId = m.StockInId", "d.ProdId", "m.WareName",
     "CASE WHEN m.RetuTag = %T THEN -d.Quantity ELSE d.Quantity END", ""},
    // Assembly: the kit into InWareName, the components out of OutWareName.
    {"AssemblageMaster m", nullptr, nullptr, "m.ProdId", "m.InWareName", "m.Quantity", ""},
    {"AssemblageMaster m", "AssemblageDetail d", "d.AsseId = m.AsseId", "d.ProdId", "m.OutWareName",
     "-d.Quantity", ""},
    // Disassembly: the kit out of OutWareName, the components into InWareName.
    {"DisassemblyMaster m", nullptr, nullptr, "m.ProdId", "m.OutWareName", "-m.Quantity", ""},
    {"DisassemblyMaster m", "DisassemblyDetail d", "d.DisaId = m.DisAId", "d.ProdId", "m.InWareName",
     "d.Quantity", ""},
    // Parts sales −, their returns +.
    {"Adjunct_M m", "Adjunct_D d", "d.SaleId = m.SaleId", "d.ProdId", "m.WareName",
     "CASE WHEN m.RetuTag = %T THEN d.Quantity ELSE -d.Quantity END", ""},
    // Exchange: goods taken back ("2001") +, goods handed out ("2002") −; other marks move nothing.
    {"QualCh_M m", "QualCh_D d", "d.SaleId = m.SaleId", "d.ProdId", "m.WareName",
     "CASE WHEN RTRIM(d.ChTag) = '2001' THEN d.Quantity ELSE -d.Quantity END",
     "RTRIM(d.ChTag) IN ('2001', '2002')"},
};

// What a movement's bill is, for the reports that list movements bill by bill, by the branch's master table.
// %T is the true literal.
struct BillSide {
    const char *master;    // master table of the branches
    const char *kind;      // business name (OpenBillEditor's kind names)
    const char *key;       // internal bill key
    const char *number;    // bill number shown
    const char *party;     // partner key, NULL when none
    const char *side;      // 'C' customer, 'S' supplier, NULL
    const char *price;     // unit cost of a line, NULL when the bill carries none (a cost price of 0 is not costed yet)
};

const BillSide kBillSides[] = {
    {"StockMaster", "CASE WHEN m.RetuTag = %T THEN '采购退货' ELSE '采购入库' END", "m.StocId", "m.EditStocId", "m.SuppId",
     "'S'", "d.UnitPric"},
    {"SaleMaster", "CASE WHEN m.RetuTag = %T THEN '销售退货' WHEN m.CashTag = %T THEN '现款销售' ELSE '往来销售' END",
     "m.SaleId", "m.EditSaleId", "m.CustId", "'C'", "NULLIF(d.CostPric, 0)"},
    {"StoreChangeMaster", "'仓库调拔'", "m.ChanId", "m.EditChanId", "NULL", "NULL", "d.UnitPric"},
    {"OrtherStockInMaster", "CASE WHEN m.IOTag = %T THEN '其他出库' ELSE '其他入库' END", "m.OrthId", "m.EditOrthId", "NULL",
     "NULL", "NULL"},
    {"StoreCheckMaster", "'库存盘点'", "m.ChecId", "m.EditChecId", "NULL", "NULL", "d.UnitPric"},
    {"TakeOutMaster", "CASE WHEN m.RetuTag = %T THEN '生产退料' ELSE '生产领料' END", "m.TakeId", "m.EditTakeId", "NULL",
     "NULL", "COALESCE(NULLIF(d.CostPric, 0), d.UnitPric)"},
    {"StockInMaster", "'产品进仓'", "m.StockInId", "m.EditStockInId", "NULL", "NULL",
     "COALESCE(NULLIF(d.CostPric, 0), d.UnitPric)"},
    {"AssemblageMaster", "'产品组装'", "m.AsseId", "m.EditAsseId", "NULL", "NULL", "d.UnitPric"},
    {"DisassemblyMaster", "'产品拆卸'", "m.DisAId", "m.EditDisAId", "NULL", "NULL", "NULL"},
    {"Adjunct_M", "CASE WHEN m.RetuTag = %T THEN '配件退货' ELSE '配件销售' END", "m.SaleId", "m.EditSaleId", "m.CustId",
     "'C'", "NULLIF(d.CostPric, 0)"},
    {"QualCh_M", "'质量换货'", "m.SaleId", "m.EditSaleId", "m.CustId", "'C'", "NULLIF(d.CostPric, 0)"},
};

// ", kind AS YwName, ... AS Pric" of a branch; the kit of an assembly or disassembly (its master row) has no
// price of its own.
QString billColumns(const Branch &b, const QString &t)
{
    const QString from = QString::fromLatin1(b.master);
    for (const BillSide &s : kBillSides) {
        if (!from.contains(QString::fromLatin1(s.master) + QStringLiteral(" m"))) continue;
        QString kind = QString::fromUtf8(s.kind);
        kind.replace(QLatin1String("%T"), t);
        const bool kit = qstrncmp(b.prod, "m.", 2) == 0;
        return QStringLiteral(", %1, %2, %3, %4, %5, %6")
            .arg(kind, QString::fromLatin1(s.key), QString::fromLatin1(s.number), QString::fromLatin1(s.party),
                 QString::fromLatin1(s.side), kit ? QStringLiteral("NULL") : QString::fromLatin1(s.price));
    }
    throw DbError(QStringLiteral("no bill for the movements of ") + from);
}

} // namespace

Fragment movements(const QSqlDatabase &db, const Filter &filter)
{
    const QString t = Dialect::flagLiteral(db, true);
    const QString f = Dialect::flagLiteral(db, false);
    const QString prodId = filter.prodId.trimmed();
    const QString wareName = filter.wareName.trimmed();
    const QVariant before = filter.before.isValid() ? Dialect::dateTime(filter.before) : QVariant();
    const QVariant since = filter.since.isValid() ? Dialect::dateTime(filter.since) : QVariant();

    Fragment out;
    QStringList parts;

    // Opening stock always counts, whatever the moment; it lies before any period that bounds the start. Its
    // branch always stands first: it names the columns.
    {
        QString sql = QStringLiteral("SELECT ProdId, WareName, Quantity AS Qty, ConfDate AS MoveDate");
        if (filter.bills)
            sql += QStringLiteral(", '%1' AS YwName, NULL AS BillId, NULL AS BillNo, NULL AS RelaId, NULL AS RelaSide, "
                                  "UnitPric AS Pric")
                       .arg(OpeningKind);
        sql += QStringLiteral(" FROM StoreInit");
        QStringList where;
        if (since.isValid()) where << QStringLiteral("1 = 0");
        if (!prodId.isEmpty()) { where << QStringLiteral("ProdId = ?"); out.params << prodId; }
        if (!wareName.isEmpty()) { where << QStringLiteral("WareName = ?"); out.params << wareName; }
        if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        parts << sql;
    }

    for (const Branch &b : kBranches) {
        QString qty = QString::fromLatin1(b.qty);
        qty.replace(QLatin1String("%T"), t);
        QStringList where = {QStringLiteral("m.ConfTag = %1").arg(t),
                             QStringLiteral("COALESCE(m.CancTag, %1) = %1").arg(f)};
        if (*b.extra) where << QString::fromLatin1(b.extra);
        if (!prodId.isEmpty()) { where << QString::fromLatin1(b.prod) + QStringLiteral(" = ?"); out.params << prodId; }
        if (!wareName.isEmpty()) { where << QString::fromLatin1(b.ware) + QStringLiteral(" = ?"); out.params << wareName; }
        if (before.isValid()) { where << QStringLiteral("m.ConfDate < ?"); out.params << before; }
        // SQLite keeps the order of a CROSS JOIN: one product is read through the lines' product index, each line
        // then finds its bill; everything is read bill by bill, each bill's lines through the lines' bill index,
        // a tenth of the look-ups. PostgreSQL plans the join freely either way.
        QString from = QString::fromLatin1(b.master);
        if (b.detail) {
            const QString m = from, d = QString::fromLatin1(b.detail);
            from = prodId.isEmpty() ? m + QStringLiteral(" CROSS JOIN ") + d : d + QStringLiteral(" CROSS JOIN ") + m;
            where.prepend(QString::fromLatin1(b.join));
        }
        if (since.isValid()) { where << QStringLiteral("m.ConfDate >= ?"); out.params << since; }
        parts << QStringLiteral("SELECT %1, %2, %3, m.ConfDate%6 FROM %4 WHERE %5")
                     .arg(QString::fromLatin1(b.prod), QString::fromLatin1(b.ware), qty, from,
                          where.join(QStringLiteral(" AND ")), filter.bills ? billColumns(b, t) : QString());
    }
    out.sql = parts.join(QStringLiteral("\nUNION ALL "));
    return out;
}

} // namespace StockRule

namespace {

const QString kAll = QStringLiteral("*ALL");

// "" for "*ALL" (any case) or blank, else the trimmed value.
QString filterOf(const QVariant &v)
{
    const QString s = v.toString().trimmed();
    return s.compare(kAll, Qt::CaseInsensitive) == 0 ? QString() : s;
}

// Runs a row-set statement; money and quantity columns become exact decimal text, text is trimmed.
ProcResult rowSet(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    static const QStringList qtyColumns = {QStringLiteral("qty")};
    static const QStringList moneyColumns = {QStringLiteral("pricstoc"), QStringLiteral("pricsale"),
                                             QStringLiteral("unitpric"), QStringLiteral("taxunitpric")};
    QSqlQuery q = runSql(db, sql, params);
    ProcResult r;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) r.columns << rec.fieldName(i);
    QList<int> kinds;   // 0 plain, 1 qty, 2 money
    for (const QString &c : std::as_const(r.columns)) {
        const QString l = c.toLower();
        kinds << (qtyColumns.contains(l) ? 1 : moneyColumns.contains(l) ? 2 : 0);
    }
    // PostgreSQL hands column names back in lower case; keep the documented spelling.
    static const QStringList names = {
        QStringLiteral("ProdId"),   QStringLiteral("EditProdId"), QStringLiteral("ProdName"),
        QStringLiteral("Model"),    QStringLiteral("ProdSpec"),   QStringLiteral("Unit"),
        QStringLiteral("PricStoc"), QStringLiteral("PricSale"),   QStringLiteral("WareName"),
        QStringLiteral("Qty"),      QStringLiteral("UnitPric"),   QStringLiteral("TaxUnitPric"),
        QStringLiteral("StorUppe"), QStringLiteral("StorLowe"),   QStringLiteral("ProdBarCode")};
    for (QString &c : r.columns)
        for (const QString &n : names)
            if (c.compare(n, Qt::CaseInsensitive) == 0) c = n;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < r.columns.size(); ++i) {
            const QVariant v = q.value(i);
            if (kinds[i] == 1) row << qtyOf(v).toString();
            else if (kinds[i] == 2) row << (v.isNull() ? QVariant() : QVariant(moneyOf(v).toString()));
            else if (v.typeId() == QMetaType::QString) row << v.toString().trimmed();
            else row << v;
        }
        r.rows << row;
    }
    return r;
}

// Stock per product in one warehouse (or over all), as a CTE "st(ProdId, Qty)".
StockRule::Fragment stockCte(const QSqlDatabase &db, const QString &prodId, const QString &wareName)
{
    StockRule::Fragment mv = StockRule::movements(db, {prodId, wareName, {}});
    mv.sql = QStringLiteral("WITH st AS (SELECT ProdId, %1 AS Qty FROM (%2) mv GROUP BY ProdId) ")
                 .arg(Dialect::sum(db, QStringLiteral("Qty")), mv.sql);
    return mv;
}

// Products (one or all) joined to their stock in one warehouse (or over all): `select` over p and st,
// `where` a further condition ("" when none).
ProcResult productRows(const QSqlDatabase &db, const QString &prodId, const QString &wareName, const QString &select,
                       const QString &where)
{
    StockRule::Fragment f = stockCte(db, prodId, wareName);
    QStringList conds;
    if (!where.isEmpty()) conds << where;
    QVariantList params = f.params;
    params << (wareName.isEmpty() ? kAll : wareName);
    if (!prodId.isEmpty()) {
        conds << QStringLiteral("p.ProdId = ?");
        params << prodId;
    }
    QString sql = f.sql + QStringLiteral("SELECT ") + select
                  + QStringLiteral(" FROM Products p LEFT JOIN st ON st.ProdId = p.ProdId");
    if (!conds.isEmpty()) sql += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY p.EditProdId");
    return rowSet(db, sql, params);
}

ProcResult listA(const QSqlDatabase &db, const QString &prodId, const QString &wareName)
{
    return productRows(db, prodId, wareName,
                       QStringLiteral("p.ProdId, p.EditProdId, p.ProdName, p.Model, p.ProdSpec, p.Unit, p.PricStoc, "
                                      "p.PricSale, ? AS WareName, COALESCE(st.Qty, 0) AS Qty, p.PricStoc AS UnitPric, "
                                      "p.PricStoc AS TaxUnitPric, p.StorUppe, p.StorLowe"),
                       {});
}

// Products whose stock lies above their upper or below their lower limit; a limit of 0 (or none) is no limit.
ProcResult listU(const QSqlDatabase &db, const QString &prodId, const QString &wareName)
{
    return productRows(db, prodId, wareName,
                       QStringLiteral("p.EditProdId, p.ProdBarCode, p.ProdName, p.Unit, COALESCE(st.Qty, 0) AS Qty, "
                                      "p.StorUppe, p.StorLowe, ? AS WareName, p.ProdId"),
                       QStringLiteral("((COALESCE(p.StorUppe, 0) > 0 AND COALESCE(st.Qty, 0) > p.StorUppe) "
                                      "OR (COALESCE(p.StorLowe, 0) > 0 AND COALESCE(st.Qty, 0) < p.StorLowe))"));
}

} // namespace

QList<StockFigure> stockAsOf(const QSqlDatabase &db, const QDateTime &moment, bool perWarehouse)
{
    const StockRule::Fragment mv = StockRule::movements(db, {{}, {}, moment});
    const QString groups = perWarehouse ? QStringLiteral("ProdId, WareName") : QStringLiteral("ProdId");
    const QString ware = perWarehouse ? QStringLiteral("WareName") : QStringLiteral("''");
    QSqlQuery q = runSql(db,
                         QStringLiteral("SELECT ProdId, %1, %2 FROM (%3) mv GROUP BY %4 ORDER BY %4")
                             .arg(ware, Dialect::sum(db, QStringLiteral("Qty")), mv.sql, groups),
                         mv.params);
    QList<StockFigure> out;
    while (q.next()) {
        const Quantity qty = qtyOf(q.value(2));
        const QString prodId = q.value(0).toString().trimmed();
        // A row whose code matched no product counts for no product.
        if (qty.isZero() || prodId.isEmpty()) continue;
        out << StockFigure{prodId, q.value(1).toString().trimmed(), qty};
    }
    return out;
}

namespace {

// One product's stock statements (one warehouse, every warehouse), prepared once per connection and kept as a
// child of its driver so that they go with it: a look-up per bill line is then neither parsed nor planned again.
class OnHandStatements : public QObject {
public:
    explicit OnHandStatements(QObject *driver) : QObject(driver) {}
    std::unique_ptr<QSqlQuery> statement[2];
};

} // namespace

Quantity StockOnHand(const QSqlDatabase &db, const QString &prodId, const QString &wareName)
{
    const QString prod = prodId.trimmed();
    // An empty product id is no product at all, not "every product".
    if (prod.isEmpty()) return Quantity();
    const QString ware = filterOf(wareName);
    const StockRule::Fragment mv = StockRule::movements(db, {prod, ware, {}});
    auto *cache = db.driver()->findChild<OnHandStatements *>(QString(), Qt::FindDirectChildrenOnly);
    if (!cache) cache = new OnHandStatements(db.driver());
    std::unique_ptr<QSqlQuery> &q = cache->statement[ware.isEmpty() ? 0 : 1];
    // A statement left from before the connection was closed fails once and is prepared again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!q || attempt > 0) {
            q = std::make_unique<QSqlQuery>(db);
            q->setForwardOnly(true);
            q->setNumericalPrecisionPolicy(QSql::HighPrecision);
            if (!q->prepare(QStringLiteral("SELECT %1 FROM (%2) mv").arg(Dialect::sum(db, QStringLiteral("Qty")), mv.sql))) {
                const QString error = q->lastError().text();
                q.reset();
                throw DbError(error);
            }
        }
        for (int i = 0; i < mv.params.size(); ++i) q->bindValue(i, mv.params[i]);
        if (q->exec()) {
            const Quantity qty = q->next() ? qtyOf(q->value(0)) : Quantity();
            q->finish();   // no read left open on the embedded store
            return qty;
        }
        if (attempt > 0) throw DbError(q->lastError().text());
    }
    return Quantity();
}

Quantity StockOnHand(const QString &prodId, const QString &wareName)
{
    return StockOnHand(dm().Cnn(), prodId, wareName);
}

ProcResult StockList(const QString &prodFilter, const QString &wareFilter, const QString &tag)
{
    return Procedures::call(QStringLiteral("GetStorQty"), {{QStringLiteral("@ProdId"), prodFilter},
                                                           {QStringLiteral("@WareName"), wareFilter},
                                                           {QStringLiteral("@Tag"), tag}});
}

ProcResult GetStorQty(const QSqlDatabase &db, const Procedures::Params &params)
{
    const QString prodId = filterOf(procParam(params, QStringLiteral("@ProdId")));
    const QString wareName = filterOf(procParam(params, QStringLiteral("@WareName")));
    const QString tag = procParam(params, QStringLiteral("@Tag")).toString().trimmed().toUpper();
    if (tag != QLatin1String("A") && tag != QLatin1String("U"))
        throw DbError(QStringLiteral("GetStorQty: @Tag 应为 A 或 U"));

    ProcResult r = tag == QLatin1String("A") ? listA(db, prodId, wareName) : listU(db, prodId, wareName);
    r.outputs.insert(QStringLiteral("@@RetuQty"),
                     prodId.isEmpty() ? QVariant() : QVariant(StockOnHand(db, prodId, wareName).toString()));
    return r;
}
