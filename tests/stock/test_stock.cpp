// Stock on hand: GetStorQty, StockOnHand and stock as of a moment against an independent model of the rule.
#include "db.h"
#include "procedures.h"
#include "procedures/stock.h"
#include "tdm.h"
#include "testbackends.h"
#include <QMap>
#include <QRandomGenerator>
#include <QTest>

namespace {

QSqlDatabase cnn() { return dm().Cnn(); }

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
struct Kind {
    const char *master;
    const char *detail;
    const char *key;        // master key
    const char *lineKey;    // detail key (spelt as the detail table has it)
    const char *flag;       // sign flag of a single-warehouse bill, "" when none
    int signNormal;
    int signFlagged;
    Shape shape;
};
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

struct Move {
    QString prod, ware;
    Quantity qty;   // signed
};

struct Bill {
    const Kind *kind;
    QString id;
    QDateTime confDate;
    bool posted = false, voided = false, exists = true;
    QList<Move> moves;
};

QString S(const char *s) { return QString::fromLatin1(s); }

} // namespace

class TestStock : public QObject {
    Q_OBJECT
    const QStringList m_wares = {QStringLiteral("主仓库"), QStringLiteral("二号库"), QStringLiteral("门市")};
    const QStringList m_prods = {S("P001"), S("P002"), S("P003"), S("P004")};

    Quantity qtyOfProc(const QString &prod, const QString &ware)
    {
        const ProcResult r = Procedures::call(S("GetStorQty"), {{S("@ProdId"), prod}, {S("@WareName"), ware},
                                                                {S("@Tag"), S("A")}});
        return Quantity::fromVariant(r.outputs.value(S("@@RetuQty")));
    }

    // Row set "A" as product → Qty; checks the columns the windows bind by name.
    QMap<QString, Quantity> rowSetA(const QString &ware)
    {
        const ProcResult r = StockList(S("*ALL"), ware, S("A"));
        for (const char *c : {"ProdId", "EditProdId", "ProdName", "Model", "ProdSpec", "Unit", "PricStoc", "PricSale",
                              "WareName", "Qty", "UnitPric", "TaxUnitPric", "StorUppe", "StorLowe"})
            if (!r.columns.contains(S(c))) qFatal("missing column %s", c);
        QMap<QString, Quantity> out;
        const qsizetype p = r.columns.indexOf(S("ProdId")), q = r.columns.indexOf(S("Qty"));
        for (const QVariantList &row : r.rows) out.insert(row[p].toString(), Quantity::fromVariant(row[q]));
        return out;
    }

    void insertBill(const Bill &b, const QList<QPair<QString, QVariant>> &masterExtra, const QList<QVariantMap> &lines)
    {
        // The number column is the key with "Edit" in front.
        QStringList cols = {S(b.kind->key), S("Edit") + S(b.kind->key), S("ConfTag"), S("CancTag"), S("ConfDate"),
                            S("MakeDate")};
        QVariantList vals = {b.id, b.id, Dialect::flag(b.posted), Dialect::flag(b.voided),
                             Dialect::dateTime(b.confDate), Dialect::dateTime(b.confDate)};
        for (const auto &[c, v] : masterExtra) { cols << c; vals << v; }
        QStringList marks(cols.size(), S("?"));
        runSql(cnn(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(S(b.kind->master), cols.join(u','),
                                                                            marks.join(u',')), vals);
        for (const QVariantMap &l : lines) {
            QStringList lc = {S(b.kind->lineKey)};
            QVariantList lv = {b.id};
            for (auto it = l.begin(); it != l.end(); ++it) { lc << it.key(); lv << it.value(); }
            QStringList m(lc.size(), S("?"));
            runSql(cnn(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(S(b.kind->detail), lc.join(u','),
                                                                                m.join(u',')), lv);
        }
    }

    static void add(Book &book, const QString &prod, const QString &ware, Quantity q)
    {
        book[{prod, ware}] += q;
    }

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
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        TESTDB_SETUP();
        for (const QString &p : m_prods) addProduct(p);
    }
    void cleanup() { TestDb::tearDown(); }

    // Bills of every kind in every state, then reversed, voided, re-posted and deleted at random; after each round
    // the figures equal the sum the rule gives, per warehouse and in total, now and as of a moment.
    void randomBillsMatchTheRule()
    {
        const quint32 seed = QRandomGenerator::global()->generate();
        const QString seedText = QString::number(seed);
        QRandomGenerator rng(seed);
        const QDateTime early(QDate(2026, 3, 31), QTime(23, 59, 59));
        const QDateTime boundary(QDate(2026, 4, 1), QTime(0, 0));
        const QDateTime late(QDate(2026, 4, 1), QTime(0, 0));   // on the boundary: not before it

        const auto qty = [&] { return Quantity::fromUnits(rng.bounded(1, 99999)); };
        const auto ware = [&] { return m_wares[rng.bounded(int(m_wares.size()))]; };
        const auto prod = [&] { return m_prods[rng.bounded(int(m_prods.size()))]; };

        Book init;
        for (int i = 0; i < 6; ++i) {
            const QString p = prod(), w = ware();
            const Quantity q = qty();
            runSql(cnn(), S("INSERT INTO StoreInit (ProdId, EditProdId, WareName, Quantity, UnitPric) VALUES (?, ?, ?, ?, 1.5)"),
                   {p, p, w, q.toString()});
            add(init, p, w, q);
        }
        // A row whose code matched no product counts for no product.
        runSql(cnn(), S("INSERT INTO StoreInit (ProdId, EditProdId, WareName, Quantity) VALUES ('', 'X9', ?, 7)"),
               {m_wares[0]});

        QList<Bill> bills;
        for (int n = 0; n < 70; ++n) {
            Bill b;
            b.kind = &kKinds[n % std::size(kKinds)];
            b.id = QStringLiteral("B%1").arg(n, 3, 10, QLatin1Char('0'));
            b.confDate = rng.bounded(2) ? early : late;
            const int state = rng.bounded(4);   // open, posted, voided, posted and voided
            b.posted = state == 1 || state == 3;
            b.voided = state >= 2;
            const bool flagged = rng.bounded(2);
            const QString w1 = ware(), w2 = ware();
            QList<QPair<QString, QVariant>> extra;
            QList<QVariantMap> lines;
            const int lineCount = 1 + rng.bounded(3);
            const auto line = [&](const QString &p, Quantity q) {
                return QVariantMap{{S("ProdId"), p}, {S("EditProdId"), p}, {S("Quantity"), q.toString()}};
            };
            switch (b.kind->shape) {
            case Shape::Single: {
                extra << qMakePair(S("WareName"), QVariant(w1));
                if (*b.kind->flag) extra << qMakePair(S(b.kind->flag), Dialect::flag(flagged));
                const int sign = flagged && *b.kind->flag ? b.kind->signFlagged : b.kind->signNormal;
                for (int i = 0; i < lineCount; ++i) {
                    const QString p = prod();
                    Quantity q = qty();
                    if (S(b.kind->master) == S("StoreCheckMaster") && rng.bounded(2))
                        q = -q;   // a loss
                    lines << line(p, q);
                    b.moves << Move{p, w1, sign > 0 ? q : -q};
                }
                break;
            }
            case Shape::Transfer:
                extra << qMakePair(S("OutWareName"), QVariant(w1)) << qMakePair(S("InWareName"), QVariant(w2));
                for (int i = 0; i < lineCount; ++i) {
                    const QString p = prod();
                    const Quantity q = qty();
                    lines << line(p, q);
                    b.moves << Move{p, w1, -q} << Move{p, w2, q};
                }
                break;
            case Shape::Assembly:
            case Shape::Disassembly: {
                const bool assemble = b.kind->shape == Shape::Assembly;
                const QString kit = prod();
                const Quantity kq = qty();
                extra << qMakePair(S("OutWareName"), QVariant(w1)) << qMakePair(S("InWareName"), QVariant(w2))
                      << qMakePair(S("ProdId"), QVariant(kit)) << qMakePair(S("Quantity"), QVariant(kq.toString()));
                b.moves << (assemble ? Move{kit, w2, kq} : Move{kit, w1, -kq});
                for (int i = 0; i < lineCount; ++i) {
                    const QString p = prod();
                    const Quantity q = qty();
                    lines << line(p, q);
                    b.moves << (assemble ? Move{p, w1, -q} : Move{p, w2, q});
                }
                break;
            }
            case Shape::Exchange:
                extra << qMakePair(S("WareName"), QVariant(w1));
                for (int i = 0; i < lineCount; ++i) {
                    const QString p = prod();
                    const Quantity q = qty();
                    const int mark = rng.bounded(3);   // taken back, handed out, neither
                    QVariantMap l = line(p, q);
                    l.insert(S("ChTag"), mark == 0 ? S("2001") : mark == 1 ? S("2002") : S("2003"));
                    lines << l;
                    if (mark < 2) b.moves << Move{p, w1, mark == 0 ? q : -q};
                }
                break;
            }
            insertBill(b, extra, lines);
            bills << b;
        }

        const auto expected = [&](const QDateTime &before) {
            Book book = init;
            for (const Bill &b : bills) {
                if (!b.exists || !b.posted || b.voided) continue;
                if (before.isValid() && !(b.confDate < before)) continue;
                for (const Move &m : b.moves) add(book, m.prod, m.ware, m.qty);
            }
            return book;
        };
        const auto compareAsOf = [&] {
            const Book book = expected(boundary);
            QList<StockFigure> want;
            for (auto it = book.begin(); it != book.end(); ++it)
                if (!it.value().isZero()) want << StockFigure{it.key().first, it.key().second, it.value()};
            const QList<StockFigure> got = stockAsOf(cnn(), boundary, true);
            QCOMPARE(got.size(), want.size());
            for (const StockFigure &g : got) {
                QVERIFY2(book.value({g.prodId, g.wareName}) == g.qty, qPrintable(g.prodId + u' ' + g.wareName));
            }
        };

        compare(expected({}), seedText);
        compareAsOf();

        // Reverse, void, post again and delete (master alone or with its lines), then compare again.
        for (int round = 0; round < 2; ++round) {
            for (Bill &b : bills) {
                if (!b.exists) continue;
                const QString table = S(b.kind->master), key = S(b.kind->key);
                switch (rng.bounded(6)) {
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
                case 2:   // lines left behind without their master count for nothing
                    b.exists = false;
                    runSql(cnn(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, key), {b.id});
                    break;
                case 3:
                    b.exists = false;
                    runSql(cnn(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(S(b.kind->detail),
                                                                                  S(b.kind->lineKey)), {b.id});
                    runSql(cnn(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, key), {b.id});
                    break;
                default: break;
                }
            }
            compare(expected({}), seedText);
            compareAsOf();
        }
    }

    // Worked example of the row sets: limits above and below, a limit of 0 meaning none, totals over warehouses.
    void rowSetsAndWarnings()
    {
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
            for (const QVariantList &row : r.rows) out << row[e].toString() + u'=' + Quantity::fromVariant(row[q]).format();
            return out;
        };
        // Products never moved in a warehouse are under their lower limit there (P001..P004 have none).
        QCOMPARE(warned(m_wares[0]), (QStringList{S("P010=25.50"), S("P011=9.99")}));
        QCOMPARE(warned(m_wares[1]), (QStringList{S("P010=3.00"), S("P011=0.00"), S("P013=0.00")}));
        QCOMPARE(warned(S("*ALL")), (QStringList{S("P010=28.50"), S("P011=9.99")}));

        const ProcResult one = Procedures::call(S("GetStorQty"), {{S("@ProdId"), S("P010")}, {S("@WareName"), S("*ALL")},
                                                                  {S("@Tag"), S("A")}});
        QCOMPARE(one.rows.size(), 1);
        QCOMPARE(Quantity::fromVariant(one.outputs.value(S("@@RetuQty"))), Quantity::fromUnits(2850));
        QCOMPARE(one.rows[0][one.columns.indexOf(S("WareName"))].toString(), S("*ALL"));
        // All products: no figure in @@RetuQty; an empty product id is no product, so 0.
        QVERIFY(StockList(S("*ALL"), S("*ALL"), S("A")).outputs.value(S("@@RetuQty")).isNull());
        QCOMPARE(StockOnHand(QString(), m_wares[0]), Quantity());
        QVERIFY_THROWS_EXCEPTION(DbError, StockList(S("*ALL"), S("*ALL"), S("X")));

        // One product's statements are kept with the connection; closed and opened again, it still answers.
        QCOMPARE(StockOnHand(S("P010"), m_wares[1]), Quantity::fromUnits(300));
        QSqlDatabase db = cnn();
        db.close();
        QVERIFY(db.open());
        if (backendOf(db) == Backend::SQLite) registerSqliteFunctions(db);
        QCOMPARE(StockOnHand(S("P010"), m_wares[1]), Quantity::fromUnits(300));
        QCOMPARE(StockOnHand(S("P010"), S("*ALL")), Quantity::fromUnits(2850));
    }
};

QTEST_GUILESS_MAIN(TestStock)
#include "test_stock.moc"
