// Stock on hand: GetStorQty, StockOnHand and stock as of a moment against an independent model of the rule.
#include "db.h"
#include "procedures.h"
#include "procedures/stock.h"
#include "schema.h"
#include "tdm.h"
#include "testbackends.h"
#include "testmain.h"
#include <QMap>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <functional>
#include <QTest>

namespace {

QSqlDatabase cnn() { return dm().Cnn(); }

// Adds one product whose EditProdId equals its ProdId, with a barcode of "69" plus the id and
// fixed prices; `upper` and `lower` go to StorUppe and StorLowe, where 0 means no limit (for
// example, addProduct("P010", 20, 5) warns above 20 and below 5).
void addProduct(const QString &id, int upper = 0, int lower = 0)
{
    runSql(cnn(), QStringLiteral("INSERT INTO Products (ProdId, EditProdId, ProdName, Unit, ProdBarCode, PricStoc, "
                                 "PricSale, StorUppe, StorLowe) VALUES (?, ?, ?, '个', ?, 2.5, 4, ?, ?)"),
           {id, id, QStringLiteral("货品") + id, QStringLiteral("69") + id, upper, lower});
}

// Expected stock, keyed by (product, warehouse).
using Book = QMap<QPair<QString, QString>, Quantity>;

// The rule as this test reads it: which line goes where with which sign. Written apart from the code under test.
enum class Shape { Single, Transfer, Assembly, Disassembly, Exchange };
// One bill kind: its master and detail tables, the key columns that join them, and how its lines
// move stock; for Single kinds the sign depends on whether `flag` is set on the master, so a
// SaleMaster line of 5 gives -5, or +5 when RetuTag is set.
struct Kind {
    const char *master;
    const char *detail;
    const char *key;        // master key
    const char *lineKey;    // detail key (spelt as the detail table has it)
    const char *flag;       // sign flag of a single-warehouse bill, "" when none
    // Only read for Shape::Single; the other shapes take their signs from moves() and leave both
    // at 0.
    int signNormal;
    int signFlagged;
    Shape shape;
};
// Eleven kinds; the random test gives bill n the kind n % 11, so each kind gets about ten of the
// 110 bills. StoreCheck has no flag and +1 both ways, so a loss must be a negative quantity, and
// the disassembly detail key differs in case from its master key.
const Kind kKinds[] = {
    {"StockMaster", "StockDetail", "StocId", "StocId", "RetuTag", +1, -1, Shape::Single},
    {"SaleMaster", "SaleDetail", "SaleId", "SaleId", "RetuTag", -1, +1, Shape::Single},
    {"OrtherStockInMaster", "OrtherStockInDetail", "OrthId", "OrthId", "IOTag", +1, -1, Shape::Single},
    {"StoreCheckMaster", "StoreCheckDetail", "ChecId", "ChecId", "", +1, +1, Shape::Single},
    {"TakeOutMaster", "TakeOutDetail", "TakeId", "TakeId", "RetuTag", -1, +1, Shape::Single},
    {"StockInMaster", "StockInDetail", "StockInId", "StockInId", "RetuTag", +1, -1, Shape::Single},
    {"Adjunct_M", "Adjunct_D", "SaleId", "SaleId", "RetuTag", -1, +1, Shape::Single},
    {"StoreChangeMaster", "StoreChangeDetail", "ChanId", "ChanId", "", 0, 0, Shape::Transfer},
    {"AssemblageMaster", "AssemblageDetail", "AsseId", "AsseId", "", 0, 0, Shape::Assembly},
    {"DisassemblyMaster", "DisassemblyDetail", "DisAId", "DisaId", "", 0, 0, Shape::Disassembly},
    {"QualCh_M", "QualCh_D", "SaleId", "SaleId", "", 0, 0, Shape::Exchange},
};

// One signed change of one product in one warehouse; expected() adds each into the book.
struct Move {
    QString prod, ware;
    Quantity qty;   // signed
};

// A line as stored; `tag` (kept in EditProdId, which the rule never reads) finds it again.
struct Line {
    QString tag, prod;
    Quantity qty;
    // Ignored by every shape but Exchange, so random marks on other kinds change nothing.
    int mark = 0;   // exchange lines: 0 taken back, 1 handed out, 2 neither
};

// Mirror of one stored bill: each edit below changes this struct and the matching rows together,
// so expected() can recompute the rule from the model alone.
struct Bill {
    const Kind *kind;
    QString id;
    QDateTime confDate;   // invalid: posted without a date
    // `exists` turns false once the master row is deleted, whether or not its lines remain.
    bool posted = false, voided = false, exists = true;
    QString w1, w2;       // WareName, or OutWareName and InWareName
    bool flagged = false;
    QString kit;          // assembly and disassembly: the kit and its quantity
    Quantity kitQty;
    QList<Line> lines;

    // What the bill moves while it counts, by the rule as this test reads it.
    QList<Move> moves() const
    {
        // Each line gives one Move, or two for a transfer; an exchange line with mark 2 gives
        // none.
        QList<Move> out;
        switch (kind->shape) {
        case Shape::Single: {
            // A kind with an empty flag string ignores `flagged`; for example, an OrtherStockIn
            // line of 5 with IOTag set takes signFlagged -1 and moves -5.
            const int sign = flagged && *kind->flag ? kind->signFlagged : kind->signNormal;
            for (const Line &l : lines) out << Move{l.prod, w1, sign > 0 ? l.qty : -l.qty};
            break;
        }
        case Shape::Transfer:
            // Out of w1 (OutWareName) and into w2 (InWareName); when both are the same warehouse
            // the two moves cancel.
            for (const Line &l : lines) out << Move{l.prod, w1, -l.qty} << Move{l.prod, w2, l.qty};
            break;
        case Shape::Assembly:
            // The kit arrives in the in-warehouse while its components leave the out-warehouse.
            out << Move{kit, w2, kitQty};
            for (const Line &l : lines) out << Move{l.prod, w1, -l.qty};
            break;
        case Shape::Disassembly:
            // The reverse of assembly: the kit leaves w1 and the parts arrive in w2.
            out << Move{kit, w1, -kitQty};
            for (const Line &l : lines) out << Move{l.prod, w2, l.qty};
            break;
        case Shape::Exchange:
            // All exchange moves stay in w1: mark 0 adds the quantity, mark 1 subtracts it.
            for (const Line &l : lines)
                if (l.mark < 2) out << Move{l.prod, w1, l.mark == 0 ? l.qty : -l.qty};
            break;
        }
        return out;
    }
};

// An opening-stock row; `tag` is kept in EditProdId.
struct Opening {
    QString tag, prod, ware;
    Quantity qty;
    bool exists = true;
};

// Latin-1 conversion for the ASCII table, column and parameter names used throughout.
QString S(const char *s) { return QString::fromLatin1(s); }

} // namespace

class TestStock : public QObject {
    Q_OBJECT
    const QStringList m_wares = {QStringLiteral("主仓库"), QStringLiteral("二号库"), QStringLiteral("门市")};
    // The products init() adds before each test; compare() expects each one in every row set.
    const QStringList m_prods = {S("P001"), S("P002"), S("P003"), S("P004")};

    // One of the three routes compare() checks: GetStorQty with tag "A", reading the figure from
    // its @@RetuQty output rather than from its rows.
    Quantity qtyOfProc(const QString &prod, const QString &ware)
    {
        const ProcResult r = Procedures::call(S("GetStorQty"), {{S("@ProdId"), prod}, {S("@WareName"), ware},
                                                                {S("@Tag"), S("A")}});
        return Quantity::fromVariant(r.outputs.value(S("@@RetuQty")));
    }

    // Row set "A" as product → Qty; checks the columns the windows bind by name.
    QMap<QString, Quantity> rowSetA(const QString &ware)
    {
        // qFatal stops the whole run when a column is missing, since windows that bind these
        // columns by name would fail.
        const ProcResult r = StockList(S("*ALL"), ware, S("A"));
        for (const char *c : {"ProdId", "EditProdId", "ProdName", "Model", "ProdSpec", "Unit", "PricStoc", "PricSale",
                              "WareName", "Qty", "UnitPric", "TaxUnitPric", "StorUppe", "StorLowe"})
            if (!r.columns.contains(S(c))) qFatal("missing column %s", c);
        QMap<QString, Quantity> out;
        const qsizetype p = r.columns.indexOf(S("ProdId")), q = r.columns.indexOf(S("Qty"));
        // Keyed by product id, so a duplicated product row would be lost here; compare() then
        // catches it through the row count.
        for (const QVariantList &row : r.rows) out.insert(row[p].toString(), Quantity::fromVariant(row[q]));
        return out;
    }

    // Transfer, assembly and disassembly masters have OutWareName and InWareName; the others have
    // a single WareName.
    static bool twoWarehouses(const Bill &b) { return b.kind->shape != Shape::Single && b.kind->shape != Shape::Exchange; }

    // The stored ChTag code for each mark; insertLine and editLine both go through it so the model
    // and the rows agree.
    static QString chTag(int mark) { return mark == 0 ? S("2001") : mark == 1 ? S("2002") : S("2003"); }

    void insertLine(const Bill &b, const Line &l)
    {
        // EditProdId carries the line's tag, so editLine can find exactly this row by bill key and
        // tag.
        QStringList cols = {S(b.kind->lineKey), S("ProdId"), S("EditProdId"), S("Quantity")};
        QVariantList vals = {b.id, l.prod, l.tag, l.qty.toString()};
        // Only exchange lines store a mark; the fifth placeholder is added just when the column
        // list grew past four.
        if (b.kind->shape == Shape::Exchange) { cols << S("ChTag"); vals << chTag(l.mark); }
        runSql(cnn(), QStringLiteral("INSERT INTO %1 (%2) VALUES (?, ?, ?, ?%3)")
                          .arg(S(b.kind->detail), cols.join(u','), cols.size() > 4 ? S(", ?") : QString()), vals);
    }

    void insertBill(const Bill &b)
    {
        // The number column is the key with "Edit" in front.
        QStringList cols = {S(b.kind->key), S("Edit") + S(b.kind->key), S("ConfTag"), S("CancTag"), S("ConfDate"),
                            S("MakeDate")};
        // ConfDate and MakeDate both take the bill's moment, so the as-of checks depend only on
        // confDate.
        QVariantList vals = {b.id, b.id, Dialect::flag(b.posted), Dialect::flag(b.voided),
                             Dialect::dateTime(b.confDate), Dialect::dateTime(b.confDate)};
        if (twoWarehouses(b)) {
            cols << S("OutWareName") << S("InWareName");
            vals << b.w1 << b.w2;
        } else {
            cols << S("WareName");
            vals << b.w1;
        }
        // The sign flag column exists only for kinds that name one.
        if (*b.kind->flag) { cols << S(b.kind->flag); vals << Dialect::flag(b.flagged); }
        // Only assembly and disassembly bills carry a kit on the master.
        if (!b.kit.isEmpty()) { cols << S("ProdId") << S("Quantity"); vals << b.kit << b.kitQty.toString(); }
        // One "?" per column, matching `vals` position by position.
        QStringList marks(cols.size(), S("?"));
        runSql(cnn(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(S(b.kind->master), cols.join(u','),
                                                                            marks.join(u',')), vals);
        // Lines follow their master, with the same bill id in the detail key column.
        for (const Line &l : b.lines) insertLine(b, l);
    }

    // Changes one line of a bill at random: its quantity, its product or its exchange mark, or deletes it.
    void editLine(Bill &b, QRandomGenerator &rng, const std::function<Quantity()> &qty,
                  const std::function<QString()> &prod)
    {
        // A bill whose lines are all deleted gets no line edits.
        if (b.lines.isEmpty()) return;
        const int i = rng.bounded(int(b.lines.size()));
        Line &l = b.lines[i];
        const QString where = QStringLiteral(" WHERE %1 = ? AND EditProdId = ?").arg(S(b.kind->lineKey));
        const QString table = S(b.kind->detail);
        // Four equally likely edits.
        switch (rng.bounded(4)) {
        case 0:
            l.qty = qty();
            runSql(cnn(), QStringLiteral("UPDATE %1 SET Quantity = ?").arg(table) + where, {l.qty.toString(), b.id, l.tag});
            break;
        case 1:
            l.prod = prod();
            runSql(cnn(), QStringLiteral("UPDATE %1 SET ProdId = ?").arg(table) + where, {l.prod, b.id, l.tag});
            break;
        case 2:
            if (b.kind->shape == Shape::Exchange) {
                // Adding 1 or 2 modulo 3 always changes the mark; for example, mark 2 plus 1 plus
                // 1 is 4, which becomes 1.
                l.mark = (l.mark + 1 + rng.bounded(2)) % 3;
                runSql(cnn(), QStringLiteral("UPDATE %1 SET ChTag = ?").arg(table) + where, {chTag(l.mark), b.id, l.tag});
            } else {   // product and quantity at once
                l.prod = prod();
                l.qty = qty();
                runSql(cnn(), QStringLiteral("UPDATE %1 SET ProdId = ?, Quantity = ?").arg(table) + where,
                       {l.prod, l.qty.toString(), b.id, l.tag});
            }
            break;
        default:   // the line goes, the bill stays
            // The master keeps its row, so a bill left with no lines still exists and moves
            // nothing, except the kit of an assembly or disassembly.
            runSql(cnn(), QStringLiteral("DELETE FROM %1").arg(table) + where, {b.id, l.tag});
            b.lines.removeAt(i);
            break;
        }
    }

    // Changes the master of a bill at random: its warehouses (a transfer's two swapped), its sign flag, or its
    // kit's quantity or product.
    void editMaster(Bill &b, QRandomGenerator &rng, const std::function<Quantity()> &qty,
                    const std::function<QString()> &prod, const std::function<QString()> &ware)
    {
        const QString table = S(b.kind->master);
        const QString where = QStringLiteral(" WHERE %1 = ?").arg(S(b.kind->key));
        // 0 edits warehouses, 1 the sign flag or kit quantity, 2 the kit product; any other
        // combination changes nothing.
        const int what = rng.bounded(3);
        if (what == 0 && twoWarehouses(b)) {
            if (rng.bounded(2)) {
                std::swap(b.w1, b.w2);
                // Relies on each right-hand side reading the row as it was before this update, so
                // the two columns trade values.
                runSql(cnn(), QStringLiteral("UPDATE %1 SET OutWareName = InWareName, InWareName = OutWareName").arg(table)
                                  + where, {b.id});
            } else {
                b.w1 = ware();
                runSql(cnn(), QStringLiteral("UPDATE %1 SET OutWareName = ?").arg(table) + where, {b.w1, b.id});
            }
        } else if (what == 0) {
            b.w1 = ware();
            runSql(cnn(), QStringLiteral("UPDATE %1 SET WareName = ?").arg(table) + where, {b.w1, b.id});
        } else if (what == 1 && *b.kind->flag) {
            b.flagged = !b.flagged;
            runSql(cnn(), QStringLiteral("UPDATE %1 SET %2 = ?").arg(table, S(b.kind->flag)) + where,
                   {Dialect::flag(b.flagged), b.id});
        } else if (!b.kit.isEmpty()) {
            if (what == 1) b.kitQty = qty();
            else b.kit = prod();
            runSql(cnn(), QStringLiteral("UPDATE %1 SET ProdId = ?, Quantity = ?").arg(table) + where,
                   {b.kit, b.kitQty.toString(), b.id});
        }
    }

    // The stored balance row by row: every nonzero pair of the book and nothing else.
    void compareBalance(const Book &book, const QString &seedText)
    {
        // Zero rows are dropped on both sides, so a pair that sums to zero may be stored as zero
        // or left out.
        Book stored;
        QSqlQuery q = runSql(cnn(), S("SELECT ProdId, WareName, Qty FROM StockBalance"));
        while (q.next()) {
            const Quantity v = qtyOf(q.value(2));
            if (!v.isZero()) stored.insert({q.value(0).toString(), q.value(1).toString()}, v);
        }
        // The empty product id of an opening row is kept, so its warehouse row is expected in
        // StockBalance too.
        Book want;
        for (auto it = book.begin(); it != book.end(); ++it)
            if (!it.value().isZero()) want.insert(it.key(), it.value());
        // Both directions are checked: each wanted pair must be stored with that value, and any
        // extra nonzero stored row fails.
        for (auto it = want.begin(); it != want.end(); ++it)
            QVERIFY2(stored.value(it.key()) == it.value(),
                     qPrintable(QStringLiteral("%1 %2: stored %3, rule %4, seed %5")
                                    .arg(it.key().first, it.key().second, stored.value(it.key()).toString(),
                                         it.value().toString(), seedText)));
        for (auto it = stored.begin(); it != stored.end(); ++it)
            QVERIFY2(want.contains(it.key()), qPrintable(QStringLiteral("%1 %2: stored %3 the rule leaves out, seed %4")
                                                             .arg(it.key().first, it.key().second,
                                                                  it.value().toString(), seedText)));
        // The library's own comparison of stored balance against the rule must also report
        // nothing.
        QVERIFY2(StockRule::balanceDifferences(cnn()).isEmpty(), qPrintable(seedText));
    }

    static void add(Book &book, const QString &prod, const QString &ware, Quantity q)
    {
        // operator[] creates the entry on first use, so several openings or moves for one pair are
        // summed.
        book[{prod, ware}] += q;
    }

    // Three warehouses plus "*ALL", times four products: sixteen figures, each checked through the
    // row set, GetStorQty and StockOnHand.
    void compare(const Book &book, const QString &seedText)
    {
        // Per warehouse and over every warehouse, through the row set and through @@RetuQty.
        for (const QString &w : m_wares + QStringList{S("*ALL")}) {
            const QMap<QString, Quantity> a = rowSetA(w);
            QCOMPARE(a.size(), m_prods.size());   // every product, moved or not
            for (const QString &p : m_prods) {
                Quantity expected;
                for (auto it = book.begin(); it != book.end(); ++it)
                    if (it.key().first == p && (w == S("*ALL") || it.key().second == w)) expected += it.value();
                const QString where = QStringLiteral("%1 %2 seed %3").arg(p, w, seedText);
                QVERIFY2(a.value(p) == expected, qPrintable(where + u' ' + a.value(p).toString() + " != "
                                                            + expected.toString()));
                QVERIFY2(qtyOfProc(p, w) == expected, qPrintable(where));
                QVERIFY2(StockOnHand(p, w) == expected, qPrintable(where));
            }
        }
    }

private slots:
    // Every test runs once for each backend row.
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        TESTDB_SETUP();
        // A fresh database per test, so the four base products are added each time.
        for (const QString &p : m_prods) addProduct(p);
    }
    void cleanup() { TestDb::tearDown(); }

    // Bills of every kind in every state and opening stock, then changed at random round by round: posted,
    // reversed, voided, deleted with or without their lines, warehouses changed or swapped, return and in/out
    // flags flipped, kits edited, lines edited, moved to another product or deleted, opening stock edited, moved
    // or deleted. After each round the figures and the stored balance equal the sum the rule gives, per warehouse
    // and in total, now and as of a moment.
    void randomBillsMatchTheRule()
    {
        // The seed goes into every failure message, so a failing run can be repeated by seeding
        // `rng` with it.
        const quint32 seed = QRandomGenerator::global()->generate();
        const QString seedText = QString::number(seed);
        QRandomGenerator rng(seed);
        // One second before the boundary; `late` sits exactly on it and must count only when there
        // is no moment, because expected() compares with strict less-than.
        const QDateTime early(QDate(2026, 3, 31), QTime(23, 59, 59));
        const QDateTime boundary(QDate(2026, 4, 1), QTime(0, 0));
        const QDateTime late(QDate(2026, 4, 1), QTime(0, 0));   // on the boundary: not before it

        // Quantities in hundredths: 1 to 99998 units, that is 0.01 to 999.98.
        const std::function<Quantity()> qty = [&] { return Quantity::fromUnits(rng.bounded(1, 99999)); };
        const std::function<QString()> ware = [&] { return m_wares[rng.bounded(int(m_wares.size()))]; };
        const std::function<QString()> prod = [&] { return m_prods[rng.bounded(int(m_prods.size()))]; };
        int tags = 0;
        // Tags L1, L2 and so on, unique across openings and lines, so each EditProdId lookup finds
        // one row.
        const auto tag = [&] { return QStringLiteral("L%1").arg(++tags); };

        QList<Opening> openings;
        // Six openings on random pairs; repeats of a pair add up.
        for (int i = 0; i < 6; ++i) {
            const Opening o{tag(), prod(), ware(), qty()};
            runSql(cnn(), S("INSERT INTO StoreInit (ProdId, EditProdId, WareName, Quantity, UnitPric) VALUES (?, ?, ?, ?, 1.5)"),
                   {o.prod, o.tag, o.ware, o.qty.toString()});
            openings << o;
        }
        // A row whose code matched no product counts for no product.
        runSql(cnn(), S("INSERT INTO StoreInit (ProdId, EditProdId, WareName, Quantity) VALUES ('', 'X9', ?, 7)"),
               {m_wares[0]});
        // 7 stored is 700 hundredths; the model keeps the empty product id, so compare() and
        // compareAsOf() skip it while compareBalance() still expects it.
        openings << Opening{S("X9"), QString(), m_wares[0], Quantity::fromUnits(700)};

        QList<Bill> bills;
        for (int n = 0; n < 110; ++n) {
            Bill b;
            // Ids run from B000 to B109.
            b.kind = &kKinds[n % std::size(kKinds)];
            b.id = QStringLiteral("B%1").arg(n, 3, 10, QLatin1Char('0'));
            const int when = rng.bounded(5);
            // Two chances in five early, two late, one undated.
            b.confDate = when < 2 ? early : when < 4 ? late : QDateTime();
            const int state = rng.bounded(4);   // open, posted, voided, posted and voided
            b.posted = state == 1 || state == 3;
            // States 2 and 3 are voided; only state 1 counts until later edits.
            b.voided = state >= 2;
            b.flagged = *b.kind->flag && rng.bounded(2);
            b.w1 = ware();
            // w1 and w2 may be the same warehouse.
            b.w2 = ware();
            if (b.kind->shape == Shape::Assembly || b.kind->shape == Shape::Disassembly) {
                b.kit = prod();
                b.kitQty = qty();
            }
            const int lineCount = 1 + rng.bounded(3);
            for (int i = 0; i < lineCount; ++i) {
                // Every line gets a random mark; only exchange bills store or read it.
                Line l{tag(), prod(), qty(), rng.bounded(3)};
                // Half the stock-check lines are negative, the only way that kind lowers stock.
                if (b.kind->shape == Shape::Single && S(b.kind->master) == S("StoreCheckMaster") && rng.bounded(2))
                    l.qty = -l.qty;   // a loss
                b.lines << l;
            }
            insertBill(b);
            bills << b;
        }

        // Openings count at any moment; a bill counts only when it exists, is posted and is not
        // voided, and, with a moment, only when it has a date strictly before it, so undated bills
        // count only with no moment.
        const auto expected = [&](const QDateTime &before) {
            Book book;
            for (const Opening &o : openings)
                if (o.exists) add(book, o.prod, o.ware, o.qty);
            for (const Bill &b : bills) {
                if (!b.exists || !b.posted || b.voided) continue;
                if (before.isValid() && !(b.confDate.isValid() && b.confDate < before)) continue;
                for (const Move &m : b.moves()) add(book, m.prod, m.ware, m.qty);
            }
            return book;
        };
        const auto compareAsOf = [&] {
            // The book as of the boundary: early bills in, late and undated bills out.
            const Book book = expected(boundary);
            QList<StockFigure> want;
            for (auto it = book.begin(); it != book.end(); ++it)
                if (!it.value().isZero() && !it.key().first.isEmpty())
                    want << StockFigure{it.key().first, it.key().second, it.value()};
            // With true the figures come per warehouse and are matched by product and warehouse;
            // with false below, each product gets one total with an empty warehouse name.
            const QList<StockFigure> got = stockAsOf(cnn(), boundary, true);
            QCOMPARE(got.size(), want.size());
            for (const StockFigure &g : got)
                QVERIFY2(book.value({g.prodId, g.wareName}) == g.qty, qPrintable(g.prodId + u' ' + g.wareName));
            // Without a moment, over every warehouse: each product's total.
            QMap<QString, Quantity> totals;
            for (const auto &[key, value] : expected({}).asKeyValueRange())
                if (!key.first.isEmpty()) totals[key.first] += value;
            // A product whose warehouses cancel to zero must not appear.
            erase_if(totals, [](const auto &it) { return it.value().isZero(); });
            const QList<StockFigure> all = stockAsOf(cnn(), {}, false);
            QCOMPARE(all.size(), totals.size());
            for (const StockFigure &g : all)
                QVERIFY2(totals.value(g.prodId) == g.qty && g.wareName.isEmpty(), qPrintable(g.prodId));
        };
        const auto compareAll = [&] {
            compare(expected({}), seedText);
            compareBalance(expected({}), seedText);
            compareAsOf();
        };

        compareAll();
        // A failed QVERIFY or QCOMPARE in a helper returns only from that helper, so the test
        // stops here itself rather than run the rounds on.
        if (QTest::currentTestFailed()) return;

        for (int round = 0; round < 5; ++round) {
            // Each living opening: quantity, product and warehouse, deletion, or two chances in
            // five of no change.
            for (Opening &o : openings) {
                if (!o.exists) continue;
                // Found by its tag, which also reaches the unmatched X9 row; moving it gives it a
                // real product.
                const QString where = S(" WHERE EditProdId = ?");
                switch (rng.bounded(5)) {
                case 0:
                    o.qty = qty();
                    runSql(cnn(), S("UPDATE StoreInit SET Quantity = ?") + where, {o.qty.toString(), o.tag});
                    break;
                case 1:
                    o.prod = prod();
                    o.ware = ware();
                    runSql(cnn(), S("UPDATE StoreInit SET ProdId = ?, WareName = ?") + where, {o.prod, o.ware, o.tag});
                    break;
                case 2:
                    o.exists = false;
                    runSql(cnn(), S("DELETE FROM StoreInit") + where, {o.tag});
                    break;
                default: break;
                }
            }
            for (Bill &b : bills) {
                if (!b.exists) continue;
                const QString table = S(b.kind->master), key = S(b.kind->key);
                // Ten equal outcomes: post, void, two deletion kinds, two master edits, two line
                // edits, a new line, or nothing.
                switch (rng.bounded(10)) {
                case 0:
                    b.posted = !b.posted;
                    runSql(cnn(), QStringLiteral("UPDATE %1 SET ConfTag = ? WHERE %2 = ?").arg(table, key),
                           {Dialect::flag(b.posted), b.id});
                    break;
                case 1:
                    b.voided = !b.voided;
                    runSql(cnn(), QStringLiteral("UPDATE %1 SET CancTag = ? WHERE %2 = ?").arg(table, key),
                           {Dialect::flag(b.voided), b.id});
                    break;
                // Only half the time; otherwise the master goes alone and its orphaned lines must
                // count for nothing.
                case 2:   // lines left behind without their master count for nothing
                    if (rng.bounded(2)) break;
                    b.exists = false;
                    runSql(cnn(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, key), {b.id});
                    break;
                case 3:
                    // Lines first, then the master, so nothing is left.
                    if (rng.bounded(2)) break;
                    b.exists = false;
                    runSql(cnn(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(S(b.kind->detail),
                                                                                  S(b.kind->lineKey)), {b.id});
                    runSql(cnn(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, key), {b.id});
                    break;
                case 4:
                case 5: editMaster(b, rng, qty, prod, ware); break;
                case 6:
                case 7: editLine(b, rng, qty, prod); break;
                case 8: {
                    // The new line gets a fresh tag so later edits find it alone.
                    const Line l{tag(), prod(), qty(), rng.bounded(3)};
                    insertLine(b, l);
                    b.lines << l;
                    break;
                }
                default: break;
                }
            }
            compareAll();
            if (QTest::currentTestFailed()) return;
        }
    }

    // A book one version back, with bills and opening stock but no stored balance, gets the balance the rule
    // gives when it is opened; the triggers then keep it.
    void upgradeFillsTheBalance_data()
    {
        // The balance table either missing or present but empty before the upgrade.
        QTest::addColumn<bool>("tableThere");
        QTest::newRow("no table") << false;
        QTest::newRow("empty table") << true;
    }
    void upgradeFillsTheBalance()
    {
        QFETCH(bool, tableThere);
        const QSqlDatabase db = cnn();
        const bool lite = backendOf(db) == Backend::SQLite;
        // Triggers go first, so clearing the table below cannot be filled again by them.
        runScript(db, StockRule::balanceTriggerDropScript(db));
        const QString triggers = lite ? S("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'")
                                      : S("SELECT COUNT(*) FROM information_schema.triggers "
                                          "WHERE trigger_schema = current_schema()");
        // SQLite lists triggers in sqlite_master; the other backend is asked through
        // information_schema for its current schema.
        QCOMPARE(scalarSql(db, triggers).toInt(), 0);
        runSql(db, tableThere ? S("DELETE FROM StockBalance") : S("DROP TABLE StockBalance"));
        // Version 4: the last one without the stored balance.
        runSql(db, S("UPDATE SchemaVersion SET Version = ?"), {4});
        if (!tableThere) QVERIFY(!Schema::tableExists(db, S("StockBalance")));

        Book book;
        runSql(db, S("INSERT INTO StoreInit (ProdId, EditProdId, WareName, Quantity) VALUES ('P001', 'L0', ?, 8.25)"),
               {m_wares[0]});
        // 8.25 is 825 hundredths.
        add(book, S("P001"), m_wares[0], Quantity::fromUnits(825));
        int n = 0;
        for (const Kind &k : kKinds) {
            // Each kind twice: once counting and once posted but voided, which must be left out.
            for (const bool counts : {true, false}) {
                Bill b;
                b.kind = &k;
                b.id = QStringLiteral("U%1").arg(++n);
                b.confDate = QDateTime(QDate(2026, 2, 1), QTime(9, 0));
                b.posted = true;
                b.voided = !counts;
                // Consecutive indices make the two warehouses always differ.
                b.w1 = m_wares[n % 3];
                b.w2 = m_wares[(n + 1) % 3];
                // Flags are set for n = 1, 5, 9, 13, 17 and 21.
                b.flagged = n % 4 == 1;
                if (k.shape == Shape::Assembly || k.shape == Shape::Disassembly) {
                    b.kit = m_prods[3];
                    b.kitQty = Quantity::fromUnits(150 + n);
                }
                for (int i = 0; i < 3; ++i)
                    b.lines << Line{QStringLiteral("L%1_%2").arg(n).arg(i), m_prods[(n + i) % 3],
                                    Quantity::fromUnits(1000 * (i + 1) + n), i};
                insertBill(b);
                if (counts)
                    for (const Move &m : b.moves()) add(book, m.prod, m.ware, m.qty);
            }
        }
        // Opening the book must bring it to the current version and fill the balance from the
        // rule.
        Schema::upgrade(db);
        QCOMPARE(Schema::storedVersion(db), Schema::currentVersion());
        compareBalance(book, S("upgrade"));
        compare(book, S("upgrade"));

        // Checks that the upgrade also installed triggers: 8.25 becomes 1, a change of 100 - 825 =
        // -725 hundredths.
        runSql(db, S("UPDATE StoreInit SET Quantity = 1 WHERE EditProdId = 'L0'"));
        add(book, S("P001"), m_wares[0], Quantity::fromUnits(100 - 825));
        compareBalance(book, S("after the upgrade"));
    }

    // Worked example of the row sets: limits above and below, a limit of 0 meaning none, totals over warehouses.
    void rowSetsAndWarnings()
    {
        // Each of these products warns or not as its comment says, against its StorUppe and
        // StorLowe limits.
        addProduct(S("P010"), 20, 5);    // 主仓库 25.5 (over 20), 二号库 3 (under 5), total 28.5 (over)
        addProduct(S("P011"), 0, 10);    // 主仓库 9.99: under; no upper limit
        addProduct(S("P012"), 0, 0);     // 主仓库 -4: no limits, never warned
        addProduct(S("P013"), 30, 2);    // 主仓库 2: on the limit, not under
        const QString ins = S("INSERT INTO StoreInit (ProdId, EditProdId, WareName, Quantity) VALUES (?, ?, ?, ?)");
        runSql(cnn(), ins, {S("P010"), S("P010"), m_wares[0], S("25.5")});
        runSql(cnn(), ins, {S("P010"), S("P010"), m_wares[1], S("3")});
        runSql(cnn(), ins, {S("P011"), S("P011"), m_wares[0], S("9.99")});
        runSql(cnn(), ins, {S("P012"), S("P012"), m_wares[0], S("-4")});
        runSql(cnn(), ins, {S("P013"), S("P013"), m_wares[0], S("2")});

        const auto warned = [&](const QString &ware) {
            const ProcResult r = StockList(S("*ALL"), ware, S("U"));
            for (const char *c : {"EditProdId", "ProdBarCode", "ProdName", "Unit", "Qty", "StorUppe", "StorLowe",
                                  "WareName"})
                if (!r.columns.contains(S(c))) qFatal("missing column %s", c);
            QStringList out;
            const qsizetype e = r.columns.indexOf(S("EditProdId")), q = r.columns.indexOf(S("Qty"));
            // format() gives two decimals, so 25.5 reads "25.50".
            for (const QVariantList &row : r.rows) out << row[e].toString() + u'=' + Quantity::fromVariant(row[q]).format();
            return out;
        };
        // Products never moved in a warehouse are under their lower limit there (P001..P004 have none).
        QCOMPARE(warned(m_wares[0]), (QStringList{S("P010=25.50"), S("P011=9.99")}));
        // Unmoved P011 and P013 are 0 here, below lower limits of 10 and 2, while P012 has no
        // lower limit.
        QCOMPARE(warned(m_wares[1]), (QStringList{S("P010=3.00"), S("P011=0.00"), S("P013=0.00")}));
        // Over all warehouses P010 is 28.5, above 20, and P013 is 2, not below 2.
        QCOMPARE(warned(S("*ALL")), (QStringList{S("P010=28.50"), S("P011=9.99")}));

        // One product over all warehouses gives one row whose WareName is "*ALL" and 28.50, that
        // is 2850 hundredths, in @@RetuQty.
        const ProcResult one = Procedures::call(S("GetStorQty"), {{S("@ProdId"), S("P010")}, {S("@WareName"), S("*ALL")},
                                                                  {S("@Tag"), S("A")}});
        QCOMPARE(one.rows.size(), 1);
        QCOMPARE(Quantity::fromVariant(one.outputs.value(S("@@RetuQty"))), Quantity::fromUnits(2850));
        QCOMPARE(one.rows[0][one.columns.indexOf(S("WareName"))].toString(), S("*ALL"));
        // All products: no figure in @@RetuQty; an empty product id is no product, so 0.
        QVERIFY(StockList(S("*ALL"), S("*ALL"), S("A")).outputs.value(S("@@RetuQty")).isNull());
        QCOMPARE(StockOnHand(QString(), m_wares[0]), Quantity());
        // An unknown row set tag throws DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, StockList(S("*ALL"), S("*ALL"), S("X")));

        // One product's statements are kept with the connection; closed and opened again, it still answers.
        QCOMPARE(StockOnHand(S("P010"), m_wares[1]), Quantity::fromUnits(300));
        QSqlDatabase db = cnn();
        db.close();
        QVERIFY(db.open());
        // SQLite functions are registered per connection, so the reopened one needs them again
        // before the procedure runs.
        if (backendOf(db) == Backend::SQLite) registerSqliteFunctions(db);
        QCOMPARE(StockOnHand(S("P010"), m_wares[1]), Quantity::fromUnits(300));
        QCOMPARE(StockOnHand(S("P010"), S("*ALL")), Quantity::fromUnits(2850));
    }
};

SD_TEST_GUILESS_MAIN(TestStock)
#include "test_stock.moc"
