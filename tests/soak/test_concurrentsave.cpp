// Bill saves while another workstation uses the same books: busy databases retried, numbers never shared.
#include "billdescriptor.h"
#include "billlist.h"
#include "db.h"
#include "paybill.h"
#include "salebill.h"
#include "stockbill.h"
#include "salelists.h"
#include "session.h"
#include "tdm.h"
#include "testbackends.h"
#include "testmain.h"
#include "utilty.h"
#include <QSqlDriver>
#include <QSqlError>
#include <QTest>
#include <sqlite3.h>

namespace {

QSqlDatabase cnn() { return dm().Cnn(); }
int count(const QString &sql, const QVariantList &params = {}) { return scalarSql(cnn(), sql, params).toInt(); }

void seed()
{
    runSql(cnn(), QStringLiteral("INSERT INTO Customers (CustId, EditCustId, CustName) VALUES ('C001', 'C001', '华东商行')"));
    runSql(cnn(), QStringLiteral("INSERT INTO Suppliers (SuppId, EditSuppId, SuppName) VALUES ('S001', 'S001', '文具厂')"));
    runSql(cnn(), QStringLiteral("INSERT INTO WareHouse (WareId, EditWareId, WareName) VALUES ('W01', 'W01', '主仓库')"));
    runSql(cnn(), QStringLiteral("INSERT INTO Products (ProdId, EditProdId, ProdName, Unit, PricStoc, PricSale) "
                                 "VALUES ('P001', 'P001', '钢笔', '支', 6.25, 10.75)"));
}

// A new bill of goods with one line of P001: a sale unless another descriptor and party are given.
std::unique_ptr<BillDocument> newGoodsBill(const QString &qty, BillDescriptor desc, std::shared_ptr<BillRules> rules,
                                           const QString &partyColumn, const QString &party, bool isReturn = false)
{
    auto doc = std::make_unique<BillDocument>(std::move(desc), std::move(rules), isReturn);
    doc->newBill(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
    doc->setValue(partyColumn, party);
    doc->setValue(QStringLiteral("WareName"), QStringLiteral("主仓库"));
    doc->setLineValue(0, QStringLiteral("ProdId"), QStringLiteral("P001"));
    doc->setLineValue(0, QStringLiteral("EditProdId"), QStringLiteral("P001"));
    doc->setLineValue(0, QStringLiteral("Quantity"), qty);
    doc->setLineValue(0, QStringLiteral("UnitPric"), QStringLiteral("12.3457"));
    return doc;
}

std::unique_ptr<BillDocument> newSale(const QString &qty, bool isReturn = false)
{
    return newGoodsBill(qty, SaleBill::descriptor(), std::make_shared<SaleBill::Rules>(), QStringLiteral("CustId"),
                        QStringLiteral("C001"), isReturn);
}

sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant h = db.driver()->handle();
    return *static_cast<sqlite3 *const *>(h.data());
}

// The other program on the embedded store: a second connection to the same file holding the write lock.
struct OtherProgram {
    ScopedConnection conn{QStringLiteral("other")};
    bool releaseWhenAsked = true;
    int asked = 0;

    OtherProgram()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn.name());
        db.setDatabaseName(cnn().databaseName());
        db.open();
        runSql(db, QStringLiteral("BEGIN IMMEDIATE"));
        // Cnn waits on this program through the busy handler: the first wait gives up at once (as a busy timeout
        // running out would) and the other program then finishes its transaction.
        sqlite3_busy_handler(handleOf(cnn()), [](void *self, int) -> int {
            auto *o = static_cast<OtherProgram *>(self);
            if (o->asked++ == 0 && o->releaseWhenAsked) {
                // No exception may cross SQLite's C frames.
                QSqlQuery q(o->conn.db());
                if (!q.exec(QStringLiteral("COMMIT"))) qWarning("COMMIT: %s", qPrintable(q.lastError().text()));
            }
            return 0;
        }, this);
    }
    ~OtherProgram()
    {
        sqlite3_busy_timeout(handleOf(cnn()), 5000);
        QSqlQuery q(conn.db());
        q.exec(QStringLiteral("ROLLBACK"));
    }
};

} // namespace

class TestConcurrentSave : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        TESTDB_SETUP();
        session().MachineNo = QStringLiteral("07");
        seed();
    }
    void cleanup() { TestDb::tearDown(); }

    // Two windows (or two stations sharing machine number 07) start new bills before either saves: both are
    // offered the same number. The second save takes the next one for id and number alike.
    void numberOfferedTwiceIsDrawnAgain()
    {
        auto first = newSale(QStringLiteral("3.25"));
        auto second = newSale(QStringLiteral("7.75"));
        const QString offered = first->billId();
        QCOMPARE(second->billId(), offered);
        first->save();
        second->save();
        QCOMPARE(first->billId(), offered);
        QVERIFY(second->billId() != offered);
        QCOMPARE(second->text(QStringLiteral("EditSaleId")), second->billId());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleMaster")), 2);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleDetail WHERE SaleId = ?"), {second->billId()}), 1);
        // Counter consumed once per bill: the next offer is neither of the two.
        const QString next = NewBillId(QStringLiteral("SaleMaster"), QStringLiteral("I"));
        QVERIFY(next != offered && next != second->billId());
    }

    // A number the clerk typed is the clerk's own: taken meanwhile, the save is refused with the editor's text.
    void typedNumberTakenMeanwhileIsRefused()
    {
        auto first = newSale(QStringLiteral("3.25"));
        auto second = newSale(QStringLiteral("7.75"));
        first->setValue(QStringLiteral("EditSaleId"), QStringLiteral("ABC-1"));
        second->setValue(QStringLiteral("EditSaleId"), QStringLiteral("ABC-1"));
        first->save();
        try {
            second->save();
            QFAIL("saved under a number already taken");
        } catch (const SaveRefused &e) {
            QCOMPARE(e.message(), BillDocument::NumberTaken);
        }
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleMaster")), 1);
        QCOMPARE(second->text(QStringLiteral("EditSaleId")), QStringLiteral("ABC-1"));
    }

    // The database is busy (embedded: another program writing; server: a serialization failure) for the first
    // attempt only: the save goes through, once, and is not shown as failed.
    void transientFailureIsRetried()
    {
        auto doc = newSale(QStringLiteral("3.25"));
        QCOMPARE(doc->post(), QString());
        std::unique_ptr<OtherProgram> other;
        if (TestDb::backend() == Backend::SQLite) {
            other = std::make_unique<OtherProgram>();
        } else {
            runScript(cnn(), {QStringLiteral("CREATE SEQUENCE flaky"),
                              QStringLiteral("CREATE FUNCTION flaky() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                             "IF nextval('flaky') = 1 THEN RAISE EXCEPTION 'could not serialize' "
                                             "USING ERRCODE = '40001'; END IF; RETURN NEW; END $$"),
                              QStringLiteral("CREATE TRIGGER flaky BEFORE INSERT ON SaleDetail FOR EACH ROW "
                                             "EXECUTE FUNCTION flaky()")});
        }
        doc->save();
        if (other) QVERIFY(other->asked > 0);
        else QCOMPARE(scalarSql(cnn(), QStringLiteral("SELECT last_value FROM flaky")).toInt(), 2);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleMaster WHERE SaleId = ?"), {doc->billId()}), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleDetail")), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail WHERE BillId = ?"), {doc->billId()}), 1);
        QCOMPARE(count(QStringLiteral("SELECT COALESCE(MAX(iID), 0) FROM BillId WHERE BillName = 'SaleMaster'")), 1);
    }

    // Busy every time: the save says so plainly, nothing is written and the bill stays as the clerk had it.
    void busyEveryTimeSaysSo()
    {
        if (TestDb::backend() != Backend::SQLite) QSKIP("the embedded store's lock");
        auto doc = newSale(QStringLiteral("3.25"));
        OtherProgram other;
        other.releaseWhenAsked = false;
        const QString id = doc->billId();
        try {
            doc->save();
            QFAIL("saved while the other program held the books");
        } catch (const DbError &e) {
            QVERIFY2(e.message().startsWith(BillDocument::DatabaseBusy), qPrintable(e.message()));
        }
        QVERIFY(other.asked > 1);
        QCOMPARE(doc->billId(), id);
        QVERIFY(!doc->openExisting());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleMaster")), 0);
    }

    // A purchase is reversed in one window while a payment settling it is saved in another: the reversal,
    // loaded before the payment, must not take the payable row the payment now settles.
    void reversalRefusedWhenPaidMeanwhile()
    {
        auto purchase = newGoodsBill(QStringLiteral("4.75"), StockBill::descriptor(),
                                     std::make_shared<StockBill::Rules>(), QStringLiteral("SuppId"), QStringLiteral("S001"));
        QCOMPARE(purchase->post(), QString());
        purchase->save();
        const QString id = purchase->billId();

        BillDocument reversal(StockBill::descriptor(), std::make_shared<StockBill::Rules>());
        QVERIFY(reversal.load(id));
        QCOMPARE(reversal.reverse(), QString());

        auto rules = std::make_shared<PayBill::Rules>(false);
        BillDocument payment(PayBill::descriptor(false), rules);
        payment.newBill(QDateTime(QDate(2024, 3, 6), QTime(10, 0)));
        payment.setValue(PayBill::ReLaId, QStringLiteral("S001"));
        rules->loadParty(payment, QStringLiteral("S001"));
        QCOMPARE(payment.lineCount(), 1);
        QVERIFY(rules->setAllocation(payment, 0, Money::fromUnits(123457)));
        payment.setValue(PayBill::Amount, QStringLiteral("12.3457"));
        QCOMPARE(payment.validate().message, QString());
        payment.save();

        try {
            reversal.save();
            QFAIL("reversed a bill a payment settles");
        } catch (const SaveRefused &e) {
            QCOMPARE(e.message(), BillDocument::SettledMeanwhile);
        }
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail WHERE BillId = ? AND "
                                      "COALESCE(RTRIM(PayId), '') = ''"), {id}), 1);
        QVERIFY(flagOf(scalarSql(cnn(), QStringLiteral("SELECT ConfTag FROM StockMaster WHERE StocId = ?"), {id})));
    }

    // The other way round: a receipt that listed a sales return is saved after the return was reversed. Its
    // negative allocation must not settle a bill that no longer owes anything.
    void settlingReversedReturnIsRefused()
    {
        auto ret = newSale(QStringLiteral("2.25"), true);
        QCOMPARE(ret->post(), QString());
        ret->save();

        auto rules = std::make_shared<PayBill::Rules>(true);
        BillDocument receipt(PayBill::descriptor(true), rules);
        receipt.newBill(QDateTime(QDate(2024, 3, 6), QTime(10, 0)));
        receipt.setValue(PayBill::ReLaId, QStringLiteral("C001"));
        rules->loadParty(receipt, QStringLiteral("C001"));
        QCOMPARE(receipt.lineCount(), 1);
        rules->setAllocation(receipt, 0, -Money::fromUnits(112345));

        QCOMPARE(ret->reverse(), QString());
        ret->save();
        try {
            receipt.save();
            QFAIL("settled a reversed return");
        } catch (const BillRefused &e) {
            QCOMPARE(e.message(), PayBill::AllocationAboveOpen);
        }
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail WHERE BillId = ?"), {ret->billId()}), 0);
    }

    // A list's delete waits for the other program too.
    void deleteFromListIsRetried()
    {
        if (TestDb::backend() != Backend::SQLite) QSKIP("the embedded store's lock");
        auto doc = newSale(QStringLiteral("3.25"));
        doc->save();
        OtherProgram other;
        QCOMPARE(BillLists::deleteBill(cnn(), SaleLists::listDef(), doc->billId()), BillLists::DeleteResult::Deleted);
        QVERIFY(other.asked > 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleMaster")), 0);
    }
};

SD_TEST_MAIN(TestConcurrentSave)
#include "test_concurrentsave.moc"
