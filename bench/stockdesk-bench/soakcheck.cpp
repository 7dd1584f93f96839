// The soak's verdict: the books read back and compared with what the workers' journals acknowledged, the
// ledger rows against the posted bills, and stock on hand against a sum of the movements made here.
#include "procedures.h"
#include "procedures/stock.h"
#include "soak.h"
#include "soaktarget.h"
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <tuple>

namespace Soak {

namespace {

// One master row as read back: its shape, plus the Remark token and the return and cash flags that
// the ledger checks use.
struct Stored {
    BillShape shape;
    QString token;
    bool isReturn = false;
    bool cash = false;
};

// All bills of one master table, keyed by the trimmed key column. When several kinds share a
// table, only the first kind's price and amount columns decide the totals.
struct Table {
    const Kind *kind = nullptr;   // the first kind of this master table
    BillDescriptor desc;
    QString detailKey;
    QHash<QString, Stored> bills;
};

struct Expected {
    const Kind *kind = nullptr;
    // The first entry is the last acknowledged shape, which is an empty shape for a delete. Later
    // entries are "after" shapes of intents left unresolved by a kill.
    QList<BillShape> allowed;     // the acknowledged shape, and what an action cut off may have left
};

// Gives a null QVariant for a column the table lacks, so the same reading code serves every master
// table.
QVariant col(const QSqlQuery &q, const QString &name)
{
    const int i = q.record().indexOf(name);
    return i >= 0 ? q.value(i) : QVariant();
}

// Reads each master table once, then folds its detail rows into line count, quantity and total.
// Example: lines of 2 at price 3 and 1 at price 5 give 2 lines, qty 3, total 11.
QHash<QString, Table> readTables(const QSqlDatabase &db)
{
    QHash<QString, Table> tables;
    for (const Kind &k : kinds()) {
        const BillDescriptor d = k.desc();
        // A later kind on an already-read table is skipped.
        if (tables.contains(d.masterTable)) continue;
        Table t{&k, d, d.keyColumn, {}};
        QSqlQuery m = runSql(db, QStringLiteral("SELECT * FROM %1").arg(d.masterTable));
        while (m.next()) {
            Stored s;
            const QString id = col(m, d.keyColumn).toString().trimmed();
            s.shape.exists = true;
            s.shape.number = col(m, d.numberColumn).toString().trimmed();
            s.shape.posted = flagOf(col(m, QStringLiteral("ConfTag")));
            s.shape.voided = flagOf(col(m, QStringLiteral("CancTag")));
            if (!k.amountColumn.isEmpty()) s.shape.total = moneyOf(col(m, k.amountColumn));
            s.token = col(m, QStringLiteral("Remark")).toString().trimmed();
            s.isReturn = flagOf(col(m, QStringLiteral("RetuTag")));
            s.cash = flagOf(col(m, QStringLiteral("CashTag")));
            t.bills.insert(id, s);
        }
        QSqlQuery l = runSql(db, QStringLiteral("SELECT * FROM %1").arg(d.detailTable));
        while (l.next()) {
            const QString id = col(l, d.keyColumn).toString().trimmed();
            auto it = t.bills.find(id);
            // A line whose master is missing is left out here; check counts such lines separately
            // with SQL.
            if (it == t.bills.end()) continue;
            const Quantity q = qtyOf(col(l, QStringLiteral("Quantity")));
            ++it->shape.lines;
            it->shape.qty = it->shape.qty + q;
            if (!k.priceColumn.isEmpty()) it->shape.total = it->shape.total + moneyOf(col(l, k.priceColumn)) * q;
        }
        tables.insert(d.masterTable, t);
    }
    return tables;
}

qint64 count(const QSqlDatabase &db, const QString &sql) { return scalarSql(db, sql).toLongLong(); }

// Stock per product and warehouse from the movements table of the stock rule, written out here on its own.
QHash<QPair<QString, QString>, Quantity> movements(const QSqlDatabase &db)
{
    QHash<QPair<QString, QString>, Quantity> stock;
    // Accumulates by trimmed product and warehouse, so padded CHAR values land on one key.
    const auto add = [&](const QVariant &prod, const QVariant &ware, Quantity q) {
        auto &v = stock[{prod.toString().trimmed(), ware.toString().trimmed()}];
        v = v + q;
    };
    // Opening quantities are the starting balance that every movement below adds to.
    QSqlQuery init = runSql(db, QStringLiteral("SELECT ProdId, WareName, Quantity FROM StoreInit"));
    while (init.next()) add(init.value(0), init.value(1), qtyOf(init.value(2)));

    struct Move {
        const char *master, *detail, *key, *detailKey, *outWare, *inWare, *minusFlag;
        // A set flag reverses this. StockMaster (plus) adds a purchase of 5 to WareName and
        // subtracts 5 for a return; SaleMaster (minus) does the opposite.
        bool plus;   // direction when the flag is not set (single-warehouse bills)
    };
    // master, detail, keys, the warehouse a line leaves / enters, the flag that turns the sign.
    const Move moves[] = {
        {"StockMaster", "StockDetail", "StocId", "StocId", nullptr, "WareName", "RetuTag", true},
        {"SaleMaster", "SaleDetail", "SaleId", "SaleId", nullptr, "WareName", "RetuTag", false},
        {"StoreChangeMaster", "StoreChangeDetail", "ChanId", "ChanId", "OutWareName", "InWareName", nullptr, true},
        {"OrtherStockInMaster", "OrtherStockInDetail", "OrthId", "OrthId", nullptr, "WareName", "IOTag", true},
        {"StoreCheckMaster", "StoreCheckDetail", "ChecId", "ChecId", nullptr, "WareName", nullptr, true},
        {"TakeOutMaster", "TakeOutDetail", "TakeId", "TakeId", nullptr, "WareName", "RetuTag", false},
        {"StockInMaster", "StockInDetail", "StockInId", "StockInId", nullptr, "WareName", "RetuTag", true},
        {"AssemblageMaster", "AssemblageDetail", "AsseId", "AsseId", "OutWareName", nullptr, nullptr, false},
        {"DisassemblyMaster", "DisassemblyDetail", "DisAId", "DisaId", nullptr, "InWareName", nullptr, true},
    };
    // Only posted bills count, and a null CancTag counts as not voided.
    const QString live = QStringLiteral("m.ConfTag = %1 AND COALESCE(m.CancTag, %2) = %2")
                             .arg(Dialect::flagLiteral(db, true), Dialect::flagLiteral(db, false));
    for (const Move &mv : moves) {
        // Without a flag column, a literal false is selected, so column 2 always reads as unset.
        const QString flagCol = mv.minusFlag ? QStringLiteral("m.%1").arg(QLatin1String(mv.minusFlag))
                                             : Dialect::flagLiteral(db, false);
        // Empty-string placeholders keep the positions fixed: column 3 is the outgoing warehouse
        // and column 4 the incoming one.
        const QString outCol = mv.outWare ? QStringLiteral("m.%1").arg(QLatin1String(mv.outWare)) : QStringLiteral("''");
        const QString inCol = mv.inWare ? QStringLiteral("m.%1").arg(QLatin1String(mv.inWare)) : QStringLiteral("''");
        QSqlQuery q = runSql(db, QStringLiteral("SELECT d.ProdId, d.Quantity, %1, %2, %3 FROM %4 m JOIN %5 d "
                                                "ON d.%6 = m.%7 WHERE %8")
                                     .arg(flagCol, outCol, inCol, QLatin1String(mv.master), QLatin1String(mv.detail),
                                          QLatin1String(mv.detailKey), QLatin1String(mv.key), live));
        while (q.next()) {
            const Quantity qty = qtyOf(q.value(1));
            // The outgoing side always subtracts. The flag only reverses the incoming side, so a
            // transfer moves stock out of one warehouse and into another, and assembly consumes
            // components from OutWareName.
            if (mv.outWare) add(q.value(0), q.value(3), -qty);
            if (mv.inWare) {
                const bool plus = flagOf(q.value(2)) ? !mv.plus : mv.plus;
                add(q.value(0), q.value(4), plus ? qty : -qty);
            }
        }
    }
    // The kits of assembly (+ where it is stored) and disassembly (− where it is taken from).
    for (const auto &[table, ware, sign] : {std::tuple{"AssemblageMaster", "InWareName", 1},
                                            std::tuple{"DisassemblyMaster", "OutWareName", -1}}) {
        QSqlQuery k = runSql(db, QStringLiteral("SELECT m.ProdId, m.%1, m.Quantity FROM %2 m WHERE %3")
                                     .arg(QLatin1String(ware), QLatin1String(table), live));
        while (k.next()) add(k.value(0), k.value(1), sign > 0 ? qtyOf(k.value(2)) : -qtyOf(k.value(2)));
    }
    return stock;
}

// Two checks, each stopping at the first mismatch: stored balances against StockRule, then
// GetStorQty for each warehouse against the independent sum from movements.
bool stockAgrees(const QSqlDatabase &db, QString *problem)
{
    // The stored balance against the stock rule, pair by pair.
    const QList<StockRule::BalanceDifference> diffs = StockRule::balanceDifferences(db);
    if (!diffs.isEmpty()) {
        *problem = QStringLiteral("stored stock %1 in %2: %3, bills %4 (%5 pairs differ)")
                       .arg(diffs[0].prodId, diffs[0].wareName, diffs[0].stored.toString(), diffs[0].rule.toString())
                       .arg(diffs.size());
        return false;
    }
    const auto mine = movements(db);
    for (quint32 w = 0; w < kWarehouses; ++w) {
        const QString ware = warehouseName(int(w));
        // Called once per warehouse with the arguments shown; the result columns are found by
        // name.
        const ProcResult r = Procedures::call(QStringLiteral("GetStorQty"),
                                              {{QStringLiteral("@ProdId"), QStringLiteral("*ALL")},
                                               {QStringLiteral("@WareName"), ware},
                                               {QStringLiteral("@Tag"), QStringLiteral("A")}},
                                              db);
        const qsizetype p = r.columns.indexOf(QStringLiteral("ProdId"));
        const qsizetype q = r.columns.indexOf(QStringLiteral("Qty"));
        // Products the procedure reported. The loop below flags any product whose movements give a
        // nonzero quantity but which the procedure left out, while zero totals may be absent.
        QSet<QString> seen;
        for (const QVariantList &row : r.rows) {
            const QString prod = row.value(p).toString().trimmed();
            seen.insert(prod);
            const Quantity theirs = qtyOf(row.value(q));
            const Quantity ours = mine.value({prod, ware});
            // Exact comparison: any difference in Quantity, however small, is a mismatch.
            if (theirs != ours) {
                *problem = QStringLiteral("stock %1 in %2: GetStorQty %3, movements %4")
                               .arg(prod, ware, theirs.toString(), ours.toString());
                return false;
            }
        }
        for (auto it = mine.begin(); it != mine.end(); ++it) {
            if (it.key().second == ware && !seen.contains(it.key().first) && !it.value().isZero()) {
                *problem = QStringLiteral("stock %1 in %2 missing from GetStorQty").arg(it.key().first, ware);
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool Summary::ok() const
{
    // acknowledged > 0 makes a run in which nothing was acknowledged fail. Refusals and the whole
    // count do not affect the verdict.
    return acknowledged > 0 && missing == 0 && partial == 0 && withoutLines == 0 && orphanLines == 0 && duplicates == 0
           && postedNoLedger == 0 && orphanLedger == 0 && overSettled == 0 && unacknowledged == 0 && failed == 0 && stockConsistent;
}

QString Summary::line() const
{
    return QStringLiteral("acknowledged saves %1, bills whole %2, missing %3, partial %4, without lines %5, "
                          "lines without a bill %6, duplicate numbers %7, posted without ledger rows %8, "
                          "ledger rows without a bill %9, over-settled %10, unacknowledged %11, failed saves %12, "
                          "refusals %13, stock %14")
        .arg(acknowledged).arg(whole).arg(missing).arg(partial).arg(withoutLines).arg(orphanLines).arg(duplicates)
        .arg(postedNoLedger).arg(orphanLedger).arg(overSettled).arg(unacknowledged).arg(failed).arg(refused)
        .arg(stockConsistent ? QStringLiteral("consistent") : QStringLiteral("INCONSISTENT"));
}

// Three passes: journals against stored bills, stored bills against journals and ledger rules, and
// then stock. Every counter adds to the verdict, but only the first problem text is kept.
Summary check(const QSqlDatabase &db, const QStringList &journals)
{
    Summary s;
    const auto problem = [&s](const QString &p) {
        if (s.firstProblem.isEmpty()) s.firstProblem = p;
    };

    // What the journals acknowledged, and what actions cut off by a kill may have left instead.
    QHash<QString, Expected> expected;
    QHash<QString, BillShape> pendingNew;   // by token
    for (const QString &path : journals) {
        // Per file, because seq numbers are only unique within one worker's journal.
        QHash<qint64, QJsonObject> pending;
        for (const QJsonObject &r : Journal::read(path)) {
            const QString t = r.value(QStringLiteral("t")).toString();
            const qint64 seq = r.value(QStringLiteral("seq")).toInteger();
            // An intent waits until a later record with the same seq resolves it. Any record other
            // than intent or start resolves it, refusals and failures included.
            if (t == QLatin1String("intent")) { pending.insert(seq, r); continue; }
            if (t == QLatin1String("start")) continue;
            pending.remove(seq);
            if (t == QLatin1String("refused")) { ++s.refused; continue; }
            if (t == QLatin1String("failed")) {
                ++s.failed;
                problem(QStringLiteral("failed: ") + r.value(QStringLiteral("msg")).toString());
                continue;
            }
            // Every other record type is an acknowledged action. Later records overwrite earlier
            // ones for the same id, so the last acknowledged action of a bill is what is expected.
            ++s.acknowledged;
            const QString id = r.value(QStringLiteral("id")).toString();
            const bool deleted = r.value(QStringLiteral("op")).toString() == QLatin1String("delete");
            expected[id] = {kindNamed(r.value(QStringLiteral("kind")).toString()),
                            {deleted ? BillShape{} : BillShape::fromJson(r.value(QStringLiteral("shape")).toObject())}};
        }
        // Intents still open at the end of a journal were cut off by a kill. A new bill (no id) is
        // remembered by token; an existing bill gets the after shape as an alternative, but only
        // if it already has an acknowledged record.
        for (const QJsonObject &r : std::as_const(pending)) {
            const BillShape after = BillShape::fromJson(r.value(QStringLiteral("after")).toObject());
            const QString id = r.value(QStringLiteral("id")).toString();
            if (id.isEmpty()) pendingNew.insert(r.value(QStringLiteral("token")).toString(), after);
            else if (expected.contains(id)) expected[id].allowed << after;
        }
    }

    QHash<QString, Table> tables = readTables(db);
    QSet<QString> known;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // A kind name that kindNamed did not recognise yields null and the entry is skipped.
        if (!it->kind) continue;
        const Table &t = tables[it->kind->desc().masterTable];
        const auto found = t.bills.constFind(it.key());
        const BillShape stored = found == t.bills.constEnd() ? BillShape{} : found->shape;
        known.insert(it.key());
        bool match = false;
        for (const BillShape &a : std::as_const(it->allowed))
            match = match || (a.sameContent(stored) && (!a.exists || a.number.isEmpty() || a.number == stored.number));
        if (match) {
            // A matched delete is not counted as whole.
            if (stored.exists) ++s.whole;
        } else if (!stored.exists) {
            ++s.missing;
            problem(QStringLiteral("missing %1").arg(it.key()));
        } else {
            ++s.partial;
            problem(QStringLiteral("%1 stored as %2 lines, qty %3, total %4, posted %5, voided %6")
                        .arg(it.key()).arg(stored.lines).arg(stored.qty.toString(), stored.total.toString())
                        .arg(stored.posted).arg(stored.voided));
        }
    }

    // Bills nobody acknowledged: a save cut off by a kill may have landed, whole; anything else is a fault.
    QSet<QString> receivableBills, returnBills, postedPayments;
    // Every stored bill of every table is visited, soak bill or not.
    for (const Table &t : std::as_const(tables)) {
        for (auto it = t.bills.begin(); it != t.bills.end(); ++it) {
            const Stored &b = *it;
            if (t.kind->needsLines && b.shape.lines == 0) {
                ++s.withoutLines;
                problem(QStringLiteral("no lines: %1").arg(it.key()));
            }
            // An "sk" Remark marks a soak bill. One no journal acknowledged passes only if an open
            // intent with the same token predicted exactly this content, such as a save that
            // landed just before its worker was killed.
            if (b.token.startsWith(QLatin1String("sk")) && !known.contains(it.key())) {
                const auto p = pendingNew.constFind(b.token);
                if (p == pendingNew.constEnd() || !p->sameContent(b.shape)) {
                    ++s.unacknowledged;
                    problem(QStringLiteral("unacknowledged %1 (%2)").arg(it.key(), b.token));
                }
            }
            // Only posted, unvoided bills are owed ledger rows.
            if (!b.shape.posted || b.shape.voided) continue;
            if (t.kind->ledger == Kind::Ledger::Receivable) {
                receivableBills.insert(it.key());
                if (b.isReturn) returnBills.insert(it.key());
            }
            if (t.kind->ledger == Kind::Ledger::Settlement) postedPayments.insert(it.key());
        }
    }

    // Lines without their master.
    for (const Table &t : std::as_const(tables)) {
        // PayMentDetail rows with an empty PayId are a bill's own rows, which belong to other
        // masters, so only payment lines are checked against PayMent here.
        const QString own = t.desc.detailTable == QLatin1String("PayMentDetail")
                                ? QStringLiteral(" AND COALESCE(RTRIM(d.PayId), '') <> ''") : QString();
        const qint64 n = count(db, QStringLiteral("SELECT COUNT(*) FROM %1 d WHERE NOT EXISTS (SELECT 1 FROM %2 m "
                                                  "WHERE m.%3 = d.%3)%4")
                                       .arg(t.desc.detailTable, t.desc.masterTable, t.desc.keyColumn, own));
        s.orphanLines += n;
        if (n) problem(QStringLiteral("%1 lines without a bill in %2").arg(n).arg(t.desc.detailTable));
        // Counts number values held by more than one row, compared in lowercase and without
        // trailing blanks. "A1", "a1 " and "A1" give one duplicate, not two.
        const qint64 d = count(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT LOWER(RTRIM(%1)) AS n FROM %2 "
                                                  "GROUP BY LOWER(RTRIM(%1)) HAVING COUNT(*) > 1) x")
                                       .arg(t.desc.numberColumn, t.desc.masterTable));
        s.duplicates += d;
        if (d) problem(QStringLiteral("%1 duplicate numbers in %2").arg(d).arg(t.desc.masterTable));
    }

    // Ledger rows: each posted receivable bill has exactly its own row (and a return its balance row), a cash sale
    // its receipt, each posted receipt or payment its balance row; no row points at anything else.
    QHash<QString, int> ownRows, balanceRows, paymentBalance, cashReceipts;
    QHash<QString, Money> ownTotal, settledTotal;
    // An empty PayId marks a bill's own receivable row, whose TotAmt is summed. Otherwise the row
    // settles BillId by payment PayId, and its PayAmt is summed; a nonzero amount against a bill
    // that is not a posted receivable is an orphan.
    QSqlQuery pd = runSql(db, QStringLiteral("SELECT PayId, BillId, TotAmt, PayAmt FROM PayMentDetail"));
    while (pd.next()) {
        const QString payId = pd.value(0).toString().trimmed();
        const QString billId = pd.value(1).toString().trimmed();
        if (payId.isEmpty()) {
            ++ownRows[billId];
            ownTotal[billId] += moneyOf(pd.value(2)).abs();
        } else if (!billId.isEmpty()) {
            // Counted even at zero amount; only presence matters for the cash-sale check below.
            ++cashReceipts[billId];
            const Money paid = moneyOf(pd.value(3)).abs();
            settledTotal[billId] += paid;
            if (!paid.isZero() && !receivableBills.contains(billId)) {
                ++s.orphanLedger;
                problem(QStringLiteral("settlement of %1 by %2, which is not a posted bill").arg(billId, payId));
            }
        }
    }
    // Example: own rows totalling 100 and settlements of 60 and 50 give 110, which counts as one
    // over-settled bill.
    for (auto it = settledTotal.begin(); it != settledTotal.end(); ++it) {
        if (it.value() > ownTotal.value(it.key())) {
            ++s.overSettled;
            problem(QStringLiteral("%1 settled %2 of %3").arg(it.key(), it.value().toString(),
                                                               ownTotal.value(it.key()).toString()));
        }
    }
    QSqlQuery pb = runSql(db, QStringLiteral("SELECT PayId, BillId FROM PayBalance"));
    while (pb.next()) {
        const QString payId = pb.value(0).toString().trimmed();
        // An empty PayId marks a bill's balance row; otherwise the row is counted under its
        // payment.
        if (payId.isEmpty()) ++balanceRows[pb.value(1).toString().trimmed()];
        else ++paymentBalance[payId];
    }
    // Each owner must have exactly one row. Example: an owner with 3 rows adds 2 orphans, a
    // non-owner with 1 row adds 1, and an owner with none adds one postedNoLedger.
    const auto tally = [&](const QHash<QString, int> &rows, const QSet<QString> &owners, const QString &what) {
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            const int extra = owners.contains(it.key()) ? it.value() - 1 : it.value();
            if (extra > 0) {
                s.orphanLedger += extra;
                problem(QStringLiteral("%1 row(s) of %2 without a posted bill: %3").arg(extra).arg(what, it.key()));
            }
        }
        for (const QString &o : owners) {
            if (!rows.contains(o)) {
                ++s.postedNoLedger;
                problem(QStringLiteral("posted %1 without its %2 row").arg(o, what));
            }
        }
    };
    tally(ownRows, receivableBills, QStringLiteral("PayMentDetail"));
    tally(balanceRows, returnBills, QStringLiteral("PayBalance"));
    // Only payments marked with "sk" count as owners of payment balance rows.
    QSet<QString> soakPayments;
    for (const QString &id : std::as_const(postedPayments))
        if (tables[QStringLiteral("PayMent")].bills.value(id).token.startsWith(QLatin1String("sk"))) soakPayments.insert(id);
    QHash<QString, int> soakBalances;
    for (auto it = paymentBalance.begin(); it != paymentBalance.end(); ++it) soakBalances.insert(it.key(), it.value());
    tally(soakBalances, soakPayments, QStringLiteral("PayBalance"));
    for (auto it = tables[QStringLiteral("SaleMaster")].bills.begin(); it != tables[QStringLiteral("SaleMaster")].bills.end(); ++it) {
        // A posted cash sale needs at least one settlement row naming it, whatever its amount.
        if (it->cash && it->shape.posted && !it->shape.voided && !cashReceipts.contains(it.key())) {
            ++s.postedNoLedger;
            problem(QStringLiteral("posted cash sale %1 without its receipt").arg(it.key()));
        }
    }

    QString why;
    // Stock is checked last, so its mismatch becomes firstProblem only when nothing earlier was
    // found.
    s.stockConsistent = stockAgrees(db, &why);
    if (!s.stockConsistent) problem(why);
    return s;
}

} // namespace Soak
