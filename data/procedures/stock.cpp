#include "stock.h"
#include "dataprocedures.h"
#include "db.h"
#include "tdm.h"
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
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

// The branch's signed quantity with the true literal filled in.
QString signedQty(const Branch &b, const QString &t)
{
    QString qty = QString::fromLatin1(b.qty);
    qty.replace(QLatin1String("%T"), t);
    return qty;
}

// Conditions under which a branch's row moves stock: posted, not voided, and its own condition.
QStringList postedWhere(const Branch &b, const QString &t, const QString &f)
{
    QStringList where = {QStringLiteral("m.ConfTag = %1").arg(t), QStringLiteral("COALESCE(m.CancTag, %1) = %1").arg(f)};
    if (*b.extra) where << QString::fromLatin1(b.extra);
    return where;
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
        const QString qty = signedQty(b, t);
        QStringList where = postedWhere(b, t, f);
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
        if (since.isValid()) {
            where << (filter.orUndated ? QStringLiteral("(m.ConfDate >= ? OR m.ConfDate IS NULL)")
                                       : QStringLiteral("m.ConfDate >= ?"));
            out.params << since;
        }
        parts << QStringLiteral("SELECT %1, %2, %3, m.ConfDate%6 FROM %4 WHERE %5")
                     .arg(QString::fromLatin1(b.prod), QString::fromLatin1(b.ware), qty, from,
                          where.join(QStringLiteral(" AND ")), filter.bills ? billColumns(b, t) : QString());
    }
    out.sql = parts.join(QStringLiteral("\nUNION ALL "));
    return out;
}

namespace {

// The table name of a "Table alias" text.
QString tableOf(const char *aliased)
{
    return QString::fromLatin1(aliased).section(u' ', 0, 0);
}

// The tables whose rows the rule reads, in a fixed order: masters, lines, opening stock.
QStringList ruleTables()
{
    QStringList out;
    for (const Branch &b : kBranches)
        if (!out.contains(tableOf(b.master))) out << tableOf(b.master);
    for (const Branch &b : kBranches)
        if (b.detail && !out.contains(tableOf(b.detail))) out << tableOf(b.detail);
    out << QStringLiteral("StoreInit");
    return out;
}

// Columns of `alias` ("m" or "d") that a branch reads, with the posting flags for the master.
QStringList branchColumns(const Branch &b, const QString &alias)
{
    static const QRegularExpression ref(QStringLiteral("\\b([md])\\.(\\w+)"));
    QStringList out;
    if (alias == u"m") out << QStringLiteral("ConfTag") << QStringLiteral("CancTag");
    for (const char *text : {b.join, b.prod, b.ware, b.qty, b.extra}) {
        if (!text) continue;
        for (const QRegularExpressionMatch &m : ref.globalMatch(QString::fromLatin1(text)))
            if (m.captured(1) == alias && !out.contains(m.captured(2))) out << m.captured(2);
    }
    return out;
}

// What one table's row counts under the rule, as SELECTs of (ProdId, WareName, Qty) over the trigger row
// `row` ("OLD" or "NEW"), negated when `negate`.
struct TableRule {
    QString table;
    QStringList columns;   // the row's columns the rule reads
    // The branches in which the table is the master ("m") or the lines ("d"); none for opening stock.
    QList<QPair<const Branch *, QString>> branches;

    QStringList parts(const QString &row, bool negate, const QString &t, const QString &f) const;
};

QString rowSelect(const QStringList &columns, const QString &row, const QString &alias)
{
    QStringList cols;
    for (const QString &c : columns) cols << row + u'.' + c + QStringLiteral(" AS ") + c;
    return QStringLiteral("(SELECT %1) %2").arg(cols.join(QStringLiteral(", ")), alias);
}

QStringList TableRule::parts(const QString &row, bool negate, const QString &t, const QString &f) const
{
    const auto sign = [negate](const QString &q) { return negate ? QStringLiteral("-(%1)").arg(q) : q; };
    QStringList out;
    if (branches.isEmpty()) {   // opening stock
        out << QStringLiteral("SELECT COALESCE(%1.ProdId, '') AS ProdId, COALESCE(%1.WareName, '') AS WareName, %2 AS Qty")
                   .arg(row, sign(row + QStringLiteral(".Quantity")));
        return out;
    }
    for (const auto &[b, alias] : branches) {
        QString from = rowSelect(columns, row, alias);
        QStringList where = postedWhere(*b, t, f);
        if (b->detail) {
            from += QStringLiteral(" CROSS JOIN ")
                    + QString::fromLatin1(alias == u"m" ? b->detail : b->master);
            where.prepend(QString::fromLatin1(b->join));
        }
        out << QStringLiteral("SELECT COALESCE(%1, '') AS ProdId, COALESCE(%2, '') AS WareName, %3 AS Qty FROM %4 WHERE %5")
                   .arg(QString::fromLatin1(b->prod), QString::fromLatin1(b->ware), sign(signedQty(*b, t)), from,
                        where.join(QStringLiteral(" AND ")));
    }
    return out;
}

QList<TableRule> tableRules()
{
    QList<TableRule> out;
    for (const QString &table : ruleTables()) {
        TableRule r{table, {}, {}};
        for (const Branch &b : kBranches) {
            QString alias;
            if (tableOf(b.master) == table) alias = QStringLiteral("m");
            else if (b.detail && tableOf(b.detail) == table) alias = QStringLiteral("d");
            else continue;
            r.branches << qMakePair(&b, alias);
            for (const QString &c : branchColumns(b, alias))
                if (!r.columns.contains(c)) r.columns << c;
        }
        if (r.branches.isEmpty())
            r.columns = {QStringLiteral("ProdId"), QStringLiteral("WareName"), QStringLiteral("Quantity")};
        out << r;
    }
    return out;
}

// One grouped upsert of the changes that `parts` make, in (ProdId, WareName) order so that two writers take
// their row locks in the same order. SQLite keeps each figure rounded to 4 places so that repeated
// additions of binary fractions cannot drift.
QString upsert(Backend backend, const QStringList &parts)
{
    const bool lite = backend == Backend::SQLite;
    const QString sum = lite ? QStringLiteral("ROUND(SUM(Qty), 4)") : QStringLiteral("SUM(Qty)");
    return QStringLiteral("INSERT INTO StockBalance (ProdId, WareName, Qty) "
                          "SELECT ProdId, WareName, %1 FROM (%2) x WHERE 1 = 1 GROUP BY ProdId, WareName "
                          "HAVING %1 <> 0 ORDER BY ProdId, WareName "
                          "ON CONFLICT (ProdId, WareName) DO UPDATE SET Qty = %3")
        .arg(sum, parts.join(QStringLiteral(" UNION ALL ")),
             lite ? QStringLiteral("ROUND(StockBalance.Qty + excluded.Qty, 4)")
                  : QStringLiteral("StockBalance.Qty + excluded.Qty"));
}

} // namespace

QStringList balanceTriggerScript(const QSqlDatabase &db)
{
    const Backend backend = backendOf(db);
    const QString t = Dialect::flagLiteral(db, true);
    const QString f = Dialect::flagLiteral(db, false);
    // SQLite cannot replace a trigger in place.
    QStringList out = backend == Backend::SQLite ? balanceTriggerDropScript(db) : QStringList();
    for (const TableRule &r : tableRules()) {
        const QString name = QStringLiteral("sb_") + r.table.toLower();
        const QString ins = upsert(backend, r.parts(QStringLiteral("NEW"), false, t, f));
        const QString del = upsert(backend, r.parts(QStringLiteral("OLD"), true, t, f));
        const QString upd = upsert(backend, r.parts(QStringLiteral("OLD"), true, t, f)
                                                + r.parts(QStringLiteral("NEW"), false, t, f));
        QStringList changed;
        for (const QString &c : r.columns)
            changed << QStringLiteral("OLD.%1 %2 NEW.%1").arg(c, Dialect::distinctFrom(backend));
        const QString when = changed.join(QStringLiteral(" OR "));
        if (backend == Backend::SQLite) {
            out << QStringLiteral("CREATE TRIGGER %1_ins AFTER INSERT ON %2 BEGIN %3; END").arg(name, r.table, ins);
            out << QStringLiteral("CREATE TRIGGER %1_del AFTER DELETE ON %2 BEGIN %3; END").arg(name, r.table, del);
            out << QStringLiteral("CREATE TRIGGER %1_upd AFTER UPDATE ON %2 WHEN %3 BEGIN %4; END")
                       .arg(name, r.table, when, upd);
        } else {
            out << QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN "
                                  "IF TG_OP = 'INSERT' THEN %2; ELSIF TG_OP = 'DELETE' THEN %3; ELSE %4; END IF; "
                                  "RETURN NULL; END $body$")
                       .arg(name, ins, del, upd);
            out << QStringLiteral("CREATE OR REPLACE TRIGGER %1_w AFTER INSERT OR DELETE ON %2 FOR EACH ROW "
                                  "EXECUTE FUNCTION %1()")
                       .arg(name, r.table);
            out << QStringLiteral("CREATE OR REPLACE TRIGGER %1_u AFTER UPDATE ON %2 FOR EACH ROW WHEN (%3) "
                                  "EXECUTE FUNCTION %1()")
                       .arg(name, r.table, when);
        }
    }
    return out;
}

QStringList balanceTriggerDropScript(const QSqlDatabase &db)
{
    const bool lite = backendOf(db) == Backend::SQLite;
    QStringList out;
    for (const QString &table : ruleTables()) {
        const QString name = QStringLiteral("sb_") + table.toLower();
        if (lite) {
            for (const char *op : {"ins", "upd", "del"})
                out << QStringLiteral("DROP TRIGGER IF EXISTS %1_%2").arg(name, QLatin1String(op));
        } else {
            for (const char *op : {"w", "u"})
                out << QStringLiteral("DROP TRIGGER IF EXISTS %1_%2 ON %3").arg(name, QLatin1String(op), table);
        }
    }
    return out;
}

namespace {

// The rule's figure of every (product, warehouse) pair, nonzero only: ProdId, WareName, Qty.
Fragment ruleFigures(const QSqlDatabase &db)
{
    Fragment mv = movements(db);
    const QString sum = Dialect::sum(db, QStringLiteral("Qty"));
    mv.sql = QStringLiteral("SELECT ProdId, WareName, %1 AS Qty FROM (SELECT COALESCE(ProdId, '') AS ProdId, "
                            "COALESCE(WareName, '') AS WareName, Qty FROM (%2) mv) r GROUP BY ProdId, WareName "
                            "HAVING %1 <> 0")
                 .arg(sum, mv.sql);
    return mv;
}

} // namespace

void rebuildBalance(const QSqlDatabase &db)
{
    const Fragment r = ruleFigures(db);
    runSql(db, QStringLiteral("DELETE FROM StockBalance"));
    runSql(db, QStringLiteral("INSERT INTO StockBalance (ProdId, WareName, Qty) ") + r.sql
                   + QStringLiteral(" ORDER BY ProdId, WareName"),
           r.params);
}

QList<BalanceDifference> balanceDifferences(const QSqlDatabase &db)
{
    const auto read = [&db](const QString &sql, const QVariantList &params) {
        QMap<QPair<QString, QString>, Money> out;
        QSqlQuery q = runSql(db, sql, params);
        while (q.next()) {
            const Money v = moneyOf(q.value(2));
            if (!v.isZero()) out.insert({q.value(0).toString(), q.value(1).toString()}, v);
        }
        return out;
    };
    const Fragment r = ruleFigures(db);
    const auto rule = read(r.sql, r.params);
    const auto stored = read(QStringLiteral("SELECT ProdId, WareName, Qty FROM StockBalance"), {});
    QList<BalanceDifference> out;
    auto keys = rule.keys() + stored.keys();
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (const auto &k : keys) {
        const Money a = stored.value(k), b = rule.value(k);
        if (a != b) out << BalanceDifference{k.first, k.second, a, b};
    }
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

// Stock per product in one warehouse (or over all), as a CTE "st(ProdId, Qty)", from the stored balance.
StockRule::Fragment stockCte(const QSqlDatabase &db, const QString &prodId, const QString &wareName)
{
    StockRule::Fragment out;
    QStringList where;
    if (!prodId.isEmpty()) { where << QStringLiteral("ProdId = ?"); out.params << prodId; }
    if (!wareName.isEmpty()) { where << QStringLiteral("WareName = ?"); out.params << wareName; }
    out.sql = QStringLiteral("WITH st AS (SELECT ProdId, %1 AS Qty FROM StockBalance%2 GROUP BY ProdId) ")
                  .arg(Dialect::sum(db, QStringLiteral("Qty")),
                       where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")));
    return out;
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
    // The balance counts every posted bill; a moment takes back those posted at or after it and those posted
    // without a date, which no moment counts.
    QString sql = QStringLiteral("SELECT ProdId, WareName, Qty FROM StockBalance");
    QVariantList params;
    if (moment.isValid()) {
        StockRule::Filter later;
        later.since = moment;
        later.orUndated = true;
        const StockRule::Fragment mv = StockRule::movements(db, later);
        sql += QStringLiteral(" UNION ALL SELECT COALESCE(ProdId, ''), COALESCE(WareName, ''), -Qty FROM (%1) mv")
                   .arg(mv.sql);
        params = mv.params;
    }
    const QString groups = perWarehouse ? QStringLiteral("ProdId, WareName") : QStringLiteral("ProdId");
    const QString ware = perWarehouse ? QStringLiteral("WareName") : QStringLiteral("''");
    QSqlQuery q = runSql(db,
                         QStringLiteral("SELECT ProdId, %1, %2 FROM (%3) b GROUP BY %4 ORDER BY %4")
                             .arg(ware, Dialect::sum(db, QStringLiteral("Qty")), sql, groups),
                         params);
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
    auto *cache = db.driver()->findChild<OnHandStatements *>(QString(), Qt::FindDirectChildrenOnly);
    if (!cache) cache = new OnHandStatements(db.driver());
    std::unique_ptr<QSqlQuery> &q = cache->statement[ware.isEmpty() ? 0 : 1];
    // A statement left from before the connection was closed fails once and is prepared again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!q || attempt > 0) {
            q = std::make_unique<QSqlQuery>(db);
            q->setForwardOnly(true);
            q->setNumericalPrecisionPolicy(QSql::HighPrecision);
            const QString sql = QStringLiteral("SELECT %1 FROM StockBalance WHERE ProdId = ?%2")
                                    .arg(Dialect::sum(db, QStringLiteral("Qty")),
                                         ware.isEmpty() ? QString() : QStringLiteral(" AND WareName = ?"));
            if (!q->prepare(sql)) {
                const QString error = q->lastError().text();
                q.reset();
                throw DbError(error);
            }
        }
        q->bindValue(0, prod);
        if (!ware.isEmpty()) q->bindValue(1, ware);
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
