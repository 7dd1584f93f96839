// Demo books: the same seed makes the same books, the batched writes store what a bill save stores,
// and the books hold together (every kind, stock, ledgers, numbers).
#include "accountsets.h"
#include "bulkwriter.h"
#include "db.h"
#include "demogenerator.h"
#include "ownedbooks.h"
#include "productcatalogue.h"
#include "procedures.h"
#include "schema.h"
#include "session.h"
#include "tdm.h"
#include "testbackends.h"
#include "testmain.h"
#include "utilty.h"
#include <QCryptographicHash>
#include <QProcess>
#include <QSqlRecord>
#include <QTest>

namespace {

// These small, fixed-seed books are shared by the tests, and the exact counts they check rest on
// them. There are 30 products and 12 parties, 8 customers plus 4 suppliers. The 3 months give 2
// closed months. With bulk false, the same books are written through the bill save path instead of
// batched writes.
Demo::Options smallBooks(bool bulk = true)
{
    Demo::Options o;
    o.products = 30;
    o.customers = 8;
    o.suppliers = 4;
    o.lines = 2000;
    o.months = 3;
    o.seed = 7;
    o.bulk = bulk;
    return o;
}

// This is the connection of the currently open account set, so helpers follow each switch made by
// makeAccountSet.
QSqlDatabase cnn() { return dm().Cnn(); }

// Every row of every account-set table, in a fixed order, as text: equal digests, equal books. Users is left
// out: each account set salts its administrator's password afresh.
QMap<QString, QByteArray> digest()
{
    QMap<QString, QByteArray> out;
    for (const Schema::Table &t : Schema::accountSetTables()) {
        // Users is skipped, as noted above, and so is any table not created in this account set.
        if (t.name == QLatin1String("Users") || !Schema::tableExists(cnn(), t.name)) continue;
        QStringList cols;
        for (const Schema::Column &c : t.columns) cols << c.name;
        QSqlQuery q = runSql(cnn(), QStringLiteral("SELECT %1 FROM %2").arg(cols.join(u','), t.name));
        QStringList rows;
        while (q.next()) {
            QStringList v;
            for (int i = 0; i < cols.size(); ++i) {
                const Schema::Column &c = t.columns.at(i);
                const QVariant x = q.value(i);
                // Each value is written in a form that does not depend on storage. Nulls become a
                // marker, and money, quantity, flag and date columns go through their own readers.
                // Pictures are reduced to their byte count. Text is trimmed, so padded character
                // columns compare equal.
                if (x.isNull()) v << QStringLiteral("∅");
                else if (c.kind == Schema::Kind::Money) v << moneyOf(x).toString();
                else if (c.kind == Schema::Kind::Qty) v << qtyOf(x).toString();
                else if (c.kind == Schema::Kind::Flag) v << QString::number(flagOf(x));
                else if (c.kind == Schema::Kind::DateTime) v << dateTimeOf(x).toString(Qt::ISODate);
                else if (c.kind == Schema::Kind::Picture) v << QString::number(x.toByteArray().size());
                else v << x.toString().trimmed();
            }
            rows << v.join(u'|');
        }
        // The SELECT has no ORDER BY, so rows are sorted before hashing to make the digest
        // independent of storage order.
        rows.sort();
        // One hex SHA-256 digest is kept per table. Two books match when every table's digest
        // matches.
        out.insert(t.name, QCryptographicHash::hash(rows.join(u'\n').toUtf8(), QCryptographicHash::Sha256).toHex());
    }
    return out;
}

// Names of the tables whose rows differ.
QStringList differing(const QMap<QString, QByteArray> &a, const QMap<QString, QByteArray> &b)
{
    QStringList out;
    // Only tables in a are walked. A table missing from b reads as an empty digest there, so it is
    // listed as differing.
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (b.value(it.key()) != it.value()) out << it.key();
    return out;
}

// Creates the account set and opens it, so that the following generate and digest calls work in
// the new set.
void makeAccountSet(const QString &code)
{
    QString error;
    QVERIFY2(AccountSets::create({code, QStringLiteral("演示") + code, {}, {}}, TestDb::AdminPassword, &error),
             qPrintable(error));
    QVERIFY2(dm().openAccountSet(code, &error), qPrintable(error));
}

qlonglong count(const QString &sql, const QVariantList &params = {})
{
    // Returns the first column of the first row as a number, for COUNT queries.
    return scalarSql(cnn(), sql, params).toLongLong();
}

// The numbering and product questions a bill's rules ask, and what asking does to the counters, answered
// inside a transaction that is rolled back; `owned`: with the books and the products held in memory.
QStringList askBooks(bool owned)
{
    // Because the transaction is rolled back, askBooks(false) and askBooks(true) both start from
    // the same stored counters and rows, and their outputs can be compared line by line.
    Transaction tx(cnn());
    std::unique_ptr<OwnedBooks> books;
    std::unique_ptr<BillLines::ProductCatalogue> catalogue;
    if (owned) {
        // The same counter is listed twice with different spelling and case. The owned books must
        // treat both as one table and column.
        books = std::make_unique<OwnedBooks>(cnn(), QList<std::pair<QString, QString>>{
                                                        {QStringLiteral("SaleMaster"), QStringLiteral("EditSaleId")},
                                                        {QStringLiteral("salemaster"), QStringLiteral("saleid")},
                                                        {QStringLiteral("PayMent"), QStringLiteral("EditPayId")}});
        catalogue = std::make_unique<BillLines::ProductCatalogue>(cnn());
    }
    // Answers are appended in a fixed order, so equal lists mean every single question was
    // answered alike.
    QStringList out;
    auto yes = [](bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); };
    // Counters: existing ones, one spelt otherwise, a new one, and a new one on another workstation.
    for (const QString &table : {QStringLiteral("SaleMaster"), QStringLiteral("Payment "), QStringLiteral("StockMaster"),
                                 QStringLiteral("QualCh_M"), QStringLiteral("SaleMaster")}) {
        // For each table the next number is asked, two are consumed, and it is asked again.
        // SaleMaster comes twice, so its second pass sees the counter already advanced. "Payment "
        // tests case and a trailing blank in the table name.
        out << NewBillId(table, QStringLiteral("1"));
        ConsumeBillId(table);
        ConsumeBillId(table);
        out << NewBillId(table, QStringLiteral("NO"));
    }
    // The workstation number is changed only for the next three calls and restored afterwards. The
    // final dump must still show those counters under workstation 07.
    const QString machine = session().MachineNo;
    session().MachineNo = QStringLiteral("07");
    out << NewBillId(QStringLiteral("TakeOutMaster"), QStringLiteral("0"));
    out << NewBillId(QStringLiteral("StoreCheckMaster"), QStringLiteral("0"));
    ConsumeBillId(QStringLiteral("StoreCheckMaster"));
    session().MachineNo = machine;

    // Numbers: stored ones as typed (case, trailing blanks), absent ones, and a column not kept in memory.
    const QString number = scalarSql(cnn(), QStringLiteral("SELECT MIN(EditSaleId) FROM SaleMaster")).toString().trimmed();
    const QString key = scalarSql(cnn(), QStringLiteral("SELECT MAX(SaleId) FROM SaleMaster")).toString().trimmed();
    const QString pay = scalarSql(cnn(), QStringLiteral("SELECT MAX(EditPayId) FROM PayMent")).toString().trimmed();
    // The stored number is checked exactly, in lower case with trailing blanks, and with a suffix
    // that makes it absent. Other checks use a SaleId value looked up under EditSaleId, the same
    // key under an upper-case table and column, a payment number, a sale number looked up among
    // payments, and a product name column.
    for (const auto &[table, column, value] : QList<std::tuple<QString, QString, QString>>{
             {"SaleMaster", "EditSaleId", number}, {"SaleMaster", "EditSaleId", number.toLower() + "  "},
             {"SaleMaster", "EditSaleId", number + "X"}, {"SaleMaster", "EditSaleId", key},
             {"SaleMaster", "SaleId", key}, {"SALEMASTER", "SALEID", key}, {"PayMent", "EditPayId", pay},
             {"PayMent", "EditPayId", number}, {"Products", "ProdName", "no such name"}})
        out << yes(ValueExists(table, column, value));
    // A row the writer has queued and not yet sent is taken once sent; held in memory, at once.
    BulkWriter w(cnn());
    // In database mode the row is flushed before the check, so the database already has it. In
    // owned mode the check runs before any flush, so the row must already be visible from memory.
    // The check uses lower case to test that the match ignores case.
    w.add(QStringLiteral("SaleMaster"), {{QStringLiteral("SaleId"), QStringLiteral("TSALE1")},
                                         {QStringLiteral("EditSaleId"), QStringLiteral("T-NEW-1")},
                                         {QStringLiteral("MakeDate"), QDateTime(QDate(2025, 3, 4), QTime(9, 0))}});
    if (!owned) w.flush();
    out << yes(ValueExists(QStringLiteral("SaleMaster"), QStringLiteral("EditSaleId"), QStringLiteral("t-new-1")));
    w.flush();

    // Products by code, one at a time and a bill's worth at once.
    QSqlQuery p = runSql(cnn(), QStringLiteral("SELECT EditProdId FROM Products ORDER BY EditProdId"));
    QStringList codes;
    while (p.next()) codes << p.value(0).toString().trimmed();
    // The codes probe exact, lower-case with trailing blanks, leading-blank, unknown and empty
    // lookups. The list needs at least six products, and the books have 30.
    const QStringList asked{codes.first(), codes.last().toLower() + "  ", " " + codes.at(3), "P99999", "", codes.at(5)};
    for (const QString &c : asked) {
        const auto found = BillLines::productByCode(cnn(), c);
        out << (found ? found->prodId + u'|' + found->name + u'|' + found->pricSale.toString() + u'|'
                            + found->pricStoc.toString() + u'|' + found->barcode
                      : QStringLiteral("none"));
    }
    // The map's keys are sorted because QHash order is not fixed.
    const QHash<QString, ProductInfo> some = BillLines::productsByCodes(cnn(), asked);
    QStringList keys = some.keys();
    keys.sort();
    for (const QString &k : std::as_const(keys)) out << k + u'=' + some.value(k).prodId + u'|' + some.value(k).unit;

    // What the counters hold afterwards.
    if (books) books->writeCounters();
    QSqlQuery c = runSql(cnn(), QStringLiteral("SELECT BillName, WorkID, iID FROM BillId ORDER BY BillName, WorkID"));
    while (c.next()) out << c.value(0).toString().trimmed() + u'/' + c.value(1).toString().trimmed() + u'=' + c.value(2).toString();
    return out;
}

} // namespace

// All tests work on the account set opened in init and regenerate the demo books inside it.
class TestDemo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init() { TESTDB_SETUP(); }
    void cleanup() { TestDb::tearDown(); }

    // Twice the same seed in bulk, once the same seed through BillDocument::save: one set of books.
    // Another seed makes other books.
    void sameSeedSameBooksWhicheverPath()
    {
        // The first books are made in the account set from setup. Every later run goes into a new
        // account set, so the digests compare separate books.
        Demo::generate(smallBooks());
        const QMap<QString, QByteArray> first = digest();
        makeAccountSet(QStringLiteral("002"));
        Demo::generate(smallBooks());
        QCOMPARE(differing(digest(), first), QStringList());
        makeAccountSet(QStringLiteral("003"));
        const Demo::Summary saved = Demo::generate(smallBooks(false));
        QCOMPARE(differing(digest(), first), QStringList());
        // Three months of books close all but the last month.
        QCOMPARE(saved.closedMonths, 2);
        makeAccountSet(QStringLiteral("004"));
        Demo::Options other = smallBooks();
        other.seed = 8;
        Demo::generate(other);
        const QStringList changed = differing(digest(), first);
        // A different seed must at least change the sale lines and the products.
        QVERIFY(changed.contains(QStringLiteral("SaleDetail")) && changed.contains(QStringLiteral("Products")));
    }

    void booksHoldTogether()
    {
        const Demo::Summary s = Demo::generate(smallBooks());
        // The summary may report more lines than asked for, but never fewer.
        QVERIFY2(s.lines >= 2000, qPrintable(QString::number(s.lines)));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Products")), 30);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM WareHouse")), 5);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MonthTotal")), 2);
        // Products carry barcodes and pinyin initials.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Products WHERE LENGTH(ProdBarCode) = 13 AND MemoCode <> ''")), 30);

        // Flag values are written through the dialect's literals, because the backends spell true
        // and false differently.
        const QString t = Dialect::flagLiteral(cnn(), true);
        const QString f = Dialect::flagLiteral(cnn(), false);
        // Products are in use, so that searches (which show only products in use) find them.
        QCOMPARE(count("SELECT COUNT(*) FROM Products WHERE UseStat = " + t + " AND IsTj = " + f + " AND IsCj = " + f), 30);
        // Every kind of bill, posted, and the open and voided states somewhere.
        struct KindRow { const char *table; QString where; };
        // Every bill kind and every return, cash or direction variant must have at least one
        // posted bill.
        const QList<KindRow> kinds = {
            {"StockMaster", "RetuTag = " + f}, {"StockMaster", "RetuTag = " + t},
            {"SaleMaster", "RetuTag = " + f + " AND CashTag = " + f}, {"SaleMaster", "RetuTag = " + t + " AND CashTag = " + f},
            {"SaleMaster", "RetuTag = " + f + " AND CashTag = " + t}, {"SaleMaster", "RetuTag = " + t + " AND CashTag = " + t},
            {"SaleOrderMaster", "1 = 1"}, {"StockOrderMaster", "1 = 1"},
            {"PayMent", "IOTag = " + t}, {"PayMent", "IOTag = " + f}, {"StoreChangeMaster", "1 = 1"},
            {"OrtherStockInMaster", "IOTag = " + f}, {"OrtherStockInMaster", "IOTag = " + t}, {"StoreCheckMaster", "1 = 1"},
            {"TakeOutMaster", "RetuTag = " + f}, {"TakeOutMaster", "RetuTag = " + t}, {"StockInMaster", "RetuTag = " + f},
            {"StockInMaster", "RetuTag = " + t}, {"AssemblageMaster", "1 = 1"}, {"DisassemblyMaster", "1 = 1"},
            {"Adjunct_M", "1 = 1"}, {"QualCh_M", "1 = 1"}};
        for (const KindRow &k : kinds) {
            const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ConfTag = %2 AND %3")
                                    .arg(QString::fromLatin1(k.table), t, k.where);
            QVERIFY2(count(sql) > 0, qPrintable(sql));
        }
        // Besides posted sales, there must be voided sales and open sales that are neither posted
        // nor voided.
        QVERIFY(count("SELECT COUNT(*) FROM SaleMaster WHERE CancTag = " + t) > 0);
        QVERIFY(count("SELECT COUNT(*) FROM SaleMaster WHERE ConfTag = " + f + " AND CancTag = " + f) > 0);

        // Every bill has lines (an advance receipt has none by nature).
        const QList<QStringList> pairs = {
            {"StockMaster", "StockDetail", "StocId"}, {"SaleMaster", "SaleDetail", "SaleId"},
            {"SaleOrderMaster", "SaleOrderDetail", "SaleOrdeId"}, {"StockOrderMaster", "StockOrderDetail", "StocOrdeId"},
            {"StoreChangeMaster", "StoreChangeDetail", "ChanId"}, {"OrtherStockInMaster", "OrtherStockInDetail", "OrthId"},
            {"StoreCheckMaster", "StoreCheckDetail", "ChecId"}, {"TakeOutMaster", "TakeOutDetail", "TakeId"},
            {"StockInMaster", "StockInDetail", "StockInId"}, {"AssemblageMaster", "AssemblageDetail", "AsseId"},
            {"DisassemblyMaster", "DisassemblyDetail", "DisAId"}, {"Adjunct_M", "Adjunct_D", "SaleId"},
            {"QualCh_M", "QualCh_D", "SaleId"}};
        // The NOT EXISTS query counts master rows that have no detail row with the same key. It
        // must find none for every kind listed; payments are left out.
        for (const QStringList &p : pairs) {
            const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 m WHERE NOT EXISTS (SELECT 1 FROM %2 d WHERE d.%3 = m.%3)")
                                    .arg(p[0], p[1], p[2]);
            QVERIFY2(count(sql) == 0, qPrintable(sql));
        }
        // Posted credit sales and purchases have their ledger row, and only they.
        const QList<QStringList> ledgers = {{"SaleMaster", "SaleId", "m.CashTag = " + f}, {"StockMaster", "StocId", "1 = 1"}};
        // A ledger row is a PayMentDetail row whose BillId is the bill's key and whose PayId is
        // blank. Each posted credit sale and each posted purchase must have one, and no unposted
        // bill may have one. A posted bill must also exist, so the test is not passed by an empty
        // table.
        for (const QStringList &l : ledgers) {
            const QString own = QStringLiteral("EXISTS (SELECT 1 FROM PayMentDetail p WHERE p.BillId = m.%1 "
                                               "AND COALESCE(RTRIM(p.PayId), '') = '')").arg(l[1]);
            const QString base = QStringLiteral("SELECT COUNT(*) FROM %1 m WHERE %2").arg(l[0], l[2]);
            QCOMPARE(count(base + QStringLiteral(" AND m.ConfTag = %1 AND NOT %2").arg(t, own)), 0);
            QCOMPARE(count(base + QStringLiteral(" AND m.ConfTag = %1 AND %2").arg(f, own)), 0);
            QVERIFY(count(base + QStringLiteral(" AND m.ConfTag = %1").arg(t)) > 0);
        }

        // Numbers carry the bill date.
        QSqlQuery n = runSql(cnn(), QStringLiteral("SELECT EditSaleId, MakeDate FROM SaleMaster"));
        // Each sale number must contain its bill date written as a two-digit year, month and day.
        while (n.next())
            QVERIFY2(n.value(0).toString().contains(dateTimeOf(n.value(1)).toString(QStringLiteral("yyMMdd"))),
                     qPrintable(n.value(0).toString()));
    }

    // Books that end on a given day: its month has bills up to that day, none after it, and stays open.
    void booksEndOnTheLastDay()
    {
        Demo::Options o = smallBooks();
        o.until = o.start.addMonths(2).addDays(9);   // the 10th of the third month
        Demo::generate(o);
        // This is midnight after the last day. No bill may be made or posted at or after it.
        const QDateTime after(o.until.addDays(1), QTime());
        // This is the first day of the third month, which must still have sales and payments.
        const QDateTime third(o.start.addMonths(2), QTime());
        for (const char *table : {"SaleMaster", "StockMaster", "PayMent", "StoreChangeMaster", "TakeOutMaster"}) {
            const QString t = QString::fromLatin1(table);
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE MakeDate >= ? OR ConfDate >= ?").arg(t),
                           {Dialect::dateTime(after), Dialect::dateTime(after)}),
                     0);
        }
        QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM SaleMaster WHERE MakeDate >= ?"), {Dialect::dateTime(third)}) > 0);
        QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM PayMent WHERE MakeDate >= ?"), {Dialect::dateTime(third)}) > 0);
        // Only the first two months are closed; the month holding the last day stays open.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MonthTotal")), 2);
    }

    // With the books owned, counters, number checks and product look-ups answer from memory exactly as the
    // database answers them, and the counters end where the database's would.
    void ownedBooksAnswerAsTheDatabase()
    {
        Demo::generate(smallBooks());
        // The database answers come first. The owned run must reproduce them exactly.
        const QStringList fromDatabase = askBooks(false);
        QCOMPARE(askBooks(true), fromDatabase);
        // The questions are not all answered alike.
        QVERIFY(fromDatabase.contains(QStringLiteral("yes")) && fromDatabase.contains(QStringLiteral("no")));
        QVERIFY(fromDatabase.contains(QStringLiteral("none")));
        QVERIFY(fromDatabase.contains(QStringLiteral("TakeOutMaster/07=0")));
    }

#ifdef STOCKDESK_CLI
    // The command makes the account set and its books; bad options are refused before anything is made.
    void cliDemo()
    {
        // Runs the command-line program with stdin closed and waits up to 300 seconds. It returns
        // the exit code, or -1 if the process did not exit normally, together with its standard
        // error.
        const auto cli = [](const QStringList &args) {
            QProcess p;
            p.start(QStringLiteral(STOCKDESK_CLI), args);
            p.closeWriteChannel();
            p.waitForFinished(300000);
            return std::pair{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                             QString::fromUtf8(p.readAllStandardError())};
        };
        // Nine products are refused with exit code 1, and the account set must not have been
        // created.
        auto r = cli({"demo", "009", "小样", "--admin-password", "pw-9", "--products", "9"});
        QCOMPARE(r.first, 1);
        QVERIFY2(r.second.contains(QStringLiteral("--products must be 10")), qPrintable(r.second));
        QVERIFY(!AccountSets::exists(QStringLiteral("009")));

        r = cli({"demo", "009", "小样", "--admin-password", "pw-9", "--products", "12", "--customers", "3",
                 "--suppliers", "2", "--lines", "300", "--months", "2", "--seed", "5"});
        QVERIFY2(r.first == 0, qPrintable(r.second));
        // Two months of books close one month, which the program reports on standard error.
        QVERIFY2(r.second.contains(QStringLiteral("1 months closed")), qPrintable(r.second));
        QString error;
        QVERIFY2(dm().openAccountSet(QStringLiteral("009"), &error), qPrintable(error));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Products")), 12);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Customers")), 3);
        QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM SaleDetail")) > 0);
    }
#endif

    // Stock on hand from GetStorQty against a sum made here from the stored rows, and each party's
    // unsettled balance against its receipts, payments and returns.
    void stockAndLedgersAddUp()
    {
        Demo::generate(smallBooks());
        // Signs per bill kind, written out here independently of the stock rule.
        QHash<QString, Quantity> own;   // ProdId|WareName
        auto add = [&](const QVariant &prod, const QVariant &ware, Quantity q) {
            own[prod.toString().trimmed() + u'|' + ware.toString().trimmed()] += q;
        };
        // The opening stock from StoreInit is the starting point of each product and warehouse
        // sum.
        QSqlQuery q = runSql(cnn(), QStringLiteral("SELECT ProdId, WareName, Quantity FROM StoreInit"));
        while (q.next()) add(q.value(0), q.value(1), qtyOf(q.value(2)));
        struct Detail { const char *master, *detail, *key, *dkey; const char *signFlag; int flagSign; };
        // signFlag true → quantity × flagSign, else × −flagSign; "" → always flagSign.
        const Detail details[] = {{"StockMaster", "StockDetail", "StocId", "StocId", "RetuTag", -1},
                                  {"SaleMaster", "SaleDetail", "SaleId", "SaleId", "RetuTag", 1},
                                  {"OrtherStockInMaster", "OrtherStockInDetail", "OrthId", "OrthId", "IOTag", -1},
                                  {"StoreCheckMaster", "StoreCheckDetail", "ChecId", "ChecId", "", 1},
                                  {"TakeOutMaster", "TakeOutDetail", "TakeId", "TakeId", "RetuTag", 1},
                                  {"StockInMaster", "StockInDetail", "StockInId", "StockInId", "RetuTag", -1},
                                  {"Adjunct_M", "Adjunct_D", "SaleId", "SaleId", "RetuTag", 1}};
        for (const Detail &d : details) {
            // Kinds without a sign flag select ConfTag in that slot only to keep the same column
            // layout. Their sign is always flagSign, so the value is not read.
            const QString flagCol = *d.signFlag ? QStringLiteral("m.") + QString::fromLatin1(d.signFlag) : QStringLiteral("m.ConfTag");
            QSqlQuery r = runSql(cnn(), QStringLiteral("SELECT d.ProdId, m.WareName, d.Quantity, %1, m.ConfTag, m.CancTag FROM %2 d "
                                                       "JOIN %3 m ON m.%4 = d.%5")
                                            .arg(flagCol, QString::fromLatin1(d.detail), QString::fromLatin1(d.master),
                                                 QString::fromLatin1(d.key), QString::fromLatin1(d.dkey)));
            while (r.next()) {
                // Only posted bills that are not voided move stock.
                if (!flagOf(r.value(4)) || flagOf(r.value(5))) continue;
                // For example, a purchase has RetuTag false and flagSign -1, giving sign +1, so
                // stock is added; a purchase return gives -1. A sale with RetuTag false gives -1,
                // and its return gives +1. A stock check always gives +1.
                int sign = *d.signFlag ? (flagOf(r.value(3)) ? d.flagSign : -d.flagSign) : d.flagSign;
                add(r.value(0), r.value(1), sign > 0 ? qtyOf(r.value(2)) : -qtyOf(r.value(2)));
            }
        }
        // A transfer takes its quantity out of OutWareName and puts the same quantity into
        // InWareName.
        QSqlQuery ch = runSql(cnn(), QStringLiteral("SELECT d.ProdId, m.OutWareName, m.InWareName, d.Quantity, m.ConfTag, m.CancTag "
                                                    "FROM StoreChangeDetail d JOIN StoreChangeMaster m ON m.ChanId = d.ChanId"));
        while (ch.next()) {
            if (!flagOf(ch.value(4)) || flagOf(ch.value(5))) continue;
            add(ch.value(0), ch.value(1), -qtyOf(ch.value(3)));
            add(ch.value(0), ch.value(2), qtyOf(ch.value(3)));
        }
        // Assembly: kit in, parts out; disassembly the other way round.
        for (const bool assembly : {true, false}) {
            const QString m = assembly ? QStringLiteral("AssemblageMaster") : QStringLiteral("DisassemblyMaster");
            const QString d = assembly ? QStringLiteral("AssemblageDetail") : QStringLiteral("DisassemblyDetail");
            const QString key = assembly ? QStringLiteral("AsseId") : QStringLiteral("DisAId");
            QSqlQuery k = runSql(cnn(), QStringLiteral("SELECT %1, ProdId, InWareName, OutWareName, Quantity, ConfTag, CancTag FROM %2").arg(key, m));
            QHash<QString, QPair<QString, QString>> live;   // id → (in, out)
            while (k.next()) {
                if (!flagOf(k.value(5)) || flagOf(k.value(6))) continue;
                live.insert(k.value(0).toString().trimmed(), {k.value(2).toString(), k.value(3).toString()});
                // An assembly kit enters InWareName, and a disassembled kit leaves OutWareName.
                add(k.value(1), assembly ? k.value(2) : k.value(3), assembly ? qtyOf(k.value(4)) : -qtyOf(k.value(4)));
            }
            // The detail key column is named separately for each kind. Lines of bills that are not
            // posted, or that are voided, have no entry in live and are skipped.
            QSqlQuery l = runSql(cnn(), QStringLiteral("SELECT %1, ProdId, Quantity FROM %2").arg(assembly ? key : QStringLiteral("DisaId"), d));
            while (l.next()) {
                const auto it = live.constFind(l.value(0).toString().trimmed());
                if (it == live.constEnd()) continue;
                // Assembly parts leave the master's out warehouse, and disassembly parts enter its
                // in warehouse.
                add(l.value(1), assembly ? it->second : it->first, assembly ? -qtyOf(l.value(2)) : qtyOf(l.value(2)));
            }
        }
        QSqlQuery x = runSql(cnn(), QStringLiteral("SELECT d.ProdId, m.WareName, d.Quantity, d.ChTag, m.ConfTag, m.CancTag FROM QualCh_D d "
                                                   "JOIN QualCh_M m ON m.SaleId = d.SaleId"));
        while (x.next()) {
            if (!flagOf(x.value(4)) || flagOf(x.value(5))) continue;
            const QString tag = x.value(3).toString().trimmed();
            // A line tagged "2001" adds its quantity, and any other tag removes it.
            add(x.value(0), x.value(1), tag == QLatin1String("2001") ? qtyOf(x.value(2)) : -qtyOf(x.value(2)));
        }

        QSqlQuery w = runSql(cnn(), QStringLiteral("SELECT WareName FROM WareHouse"));
        QStringList wares;
        while (w.next()) wares << w.value(0).toString().trimmed();
        QCOMPARE(wares.size(), 5);
        int nonZero = 0;
        for (const QString &ware : wares) {
            // For each warehouse, GetStorQty is asked for all products with tag A. It must return
            // one row per product, each equal to the sum made here and none negative.
            const ProcResult r = Procedures::call(QStringLiteral("GetStorQty"),
                                                  {{QStringLiteral("@ProdId"), QStringLiteral("*ALL")},
                                                   {QStringLiteral("@WareName"), ware},
                                                   {QStringLiteral("@Tag"), QStringLiteral("A")}});
            // Column positions are looked up by name, so the check does not depend on the
            // procedure's column order.
            const int prodCol = int(r.columns.indexOf(QStringLiteral("ProdId")));
            const int qtyCol = int(r.columns.indexOf(QStringLiteral("Qty")));
            QCOMPARE(r.rows.size(), 30);
            for (const QVariantList &row : r.rows) {
                const QString key = row.at(prodCol).toString() + u'|' + ware;
                QCOMPARE(qtyOf(row.at(qtyCol)).toString(), own.value(key).toString());
                QVERIFY2(!qtyOf(row.at(qtyCol)).isNegative(), qPrintable(key));
                if (!own.value(key).isZero()) ++nonZero;
            }
        }
        // More than 30 non-zero stocks across the 5 warehouses means the books really hold stock,
        // so the agreement is not just zeros against zeros.
        QVERIFY(nonZero > 30);

        // Unsettled balance per party: what receipts and payments left unallocated (all of an advance) and
        // what sales returns owe the customer.
        QHash<QString, Money> balance;
        QHash<QString, Money> allocated;   // by PayId
        // Only detail rows with a PayId are allocations of a receipt or payment. Rows with a blank
        // PayId are bill ledger rows and are left out.
        QSqlQuery al = runSql(cnn(), QStringLiteral("SELECT PayId, PayAmt FROM PayMentDetail WHERE COALESCE(RTRIM(PayId), '') <> ''"));
        while (al.next()) allocated[al.value(0).toString().trimmed()] += moneyOf(al.value(1));
        QSqlQuery p = runSql(cnn(), QStringLiteral("SELECT m.PayId, m.ReLaId, m.Amount, m.PayType, m.ConfTag, m.CancTag FROM PayMent m "
                                                   "WHERE COALESCE(RTRIM(m.PayTag), '') <> ''"));
        while (p.next()) {
            if (!flagOf(p.value(4)) || flagOf(p.value(5))) continue;
            Money rest = moneyOf(p.value(2));
            // A payment type containing the advance character counts in full. Otherwise the
            // allocated part is taken off; for example, 100 received with 60 allocated leaves 40.
            if (!p.value(3).toString().contains(u'预')) rest -= allocated.value(p.value(0).toString().trimmed());
            balance[p.value(1).toString().trimmed()] += rest;
        }
        for (const QString &returns : {QStringLiteral("SELECT m.CustId, d.Quantity, d.UnitPric FROM SaleMaster m "
                                                      "JOIN SaleDetail d ON d.SaleId = m.SaleId"),
                                       QStringLiteral("SELECT m.SuppId, d.Quantity, d.UnitPric FROM StockMaster m "
                                                      "JOIN StockDetail d ON d.StocId = m.StocId")}) {
            // Posted, not voided return bills add price times quantity to the customer or supplier
            // they name.
            QSqlQuery r = runSql(cnn(), returns + QStringLiteral(" WHERE m.ConfTag = %1 AND m.CancTag = %2 AND m.RetuTag = %1")
                                                      .arg(Dialect::flagLiteral(cnn(), true), Dialect::flagLiteral(cnn(), false)));
            while (r.next()) balance[r.value(0).toString().trimmed()] += moneyOf(r.value(2)) * qtyOf(r.value(1));
        }
        QSqlQuery pq = runSql(cnn(), QStringLiteral("SELECT CustId FROM Customers UNION ALL SELECT SuppId FROM Suppliers"));
        QStringList parties;
        while (pq.next()) parties << pq.value(0).toString().trimmed();
        // There are 8 customers plus 4 suppliers, as set in smallBooks.
        QCOMPARE(parties.size(), 12);
        int withBalance = 0;
        for (const QString &party : std::as_const(parties)) {
            // The procedure's @NotBalAmt output must equal the balance summed here, compared as
            // text.
            const ProcResult r = Procedures::call(QStringLiteral("GetNotBal"), {{QStringLiteral("@RelaId"), party}});
            QCOMPARE(moneyOf(r.outputs.value(QStringLiteral("@NotBalAmt"))).toString(), balance.value(party).toString());
            if (!balance.value(party).isZero()) ++withBalance;
        }
        // At least one party must have a non-zero balance, so the comparison is not only between
        // zeros.
        QVERIFY(withBalance > 0);
    }
};

SD_TEST_GUILESS_MAIN(TestDemo)
#include "test_demo.moc"
