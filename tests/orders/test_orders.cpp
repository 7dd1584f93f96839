// Sales and purchase orders: defaults of a new order, lines stored without checks, drawing an order into
// a sales or purchase bill, and deletion from the order lists.
#include "billlist.h"
#include "ledgerfixture.h"
#include "orderlists.h"
#include "scriptedprompter.h"
#include "testbackends.h"
#include "testmain.h"
#include "tfrmorderedit.h"
#include "tfrmsaleedit.h"
#include "tfrmstockedit.h"

using namespace LedgerFixture;

namespace {
// Creates the window and turns off delete-on-close, so the unique_ptr stays its only owner even if
// the window closes itself. The window is then shown before being returned.
template <class W>
std::unique_ptr<W> window()
{
    std::unique_ptr<W> w(new W);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    return w;
}

// Writes the product code, quantity and price into model columns 0, 3 and 4 through setData, the
// way user edits arrive. Each write must be accepted.
void typeLine(BillEditor *w, int line, const QString &code, const QString &qty, const QString &price)
{
    QAbstractItemModel *m = w->linesModel();
    QVERIFY(m->setData(m->index(line, 0), code));
    QVERIFY(m->setData(m->index(line, 3), qty));
    QVERIFY(m->setData(m->index(line, 4), price));
}

// Selects the combo entry whose item data equals id. If no entry matches, findData gives -1, which
// leaves the box with no selection.
void choose(QWidget *w, const QString &name, const QString &id)
{
    auto *box = child<QComboBox>(w, name);
    box->setCurrentIndex(box->findData(id));
}
} // namespace

class TestOrders : public QObject {
    Q_OBJECT
    ScriptedPrompter *m_prompter = nullptr;

private slots:
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        TESTDB_SETUP();
        m_prompter = ScriptedPrompter::install();
        // A fixed clock makes the new bill numbers and default dates predictable, so the tests can
        // compare them exactly.
        Clock::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        seedLedger();
    }
    void cleanup()
    {
        // An empty QDateTime resets the clock before the session and database are torn down.
        Clock::setNow({});
        resetSession();
        TestDb::tearDown();
    }

    void newOrderDefaults();
    void linesStoredWithoutChecks();
    void saleOrderDrawnTwiceEvenVoided();
    void purchaseOrderDrawnByNumber();
    void listDeletesOrderWithLines();
};

void TestOrders::newOrderDefaults()
{
    auto p = window<TFrmStocOrdeEdit>();
    QCOMPARE(p->windowTitle(), QStringLiteral("采购订单编辑"));
    // A purchase order's number starts with its prefix followed by the fixed clock's date digits.
    QVERIFY(p->document().billId().startsWith(QStringLiteral("CO240305")));
    QCOMPARE(p->document().text(QStringLiteral("InvoType")), QStringLiteral("普通发票"));
    // For the purchase default invoice type, the first line's tax is 6. The sale order below,
    // defaulting to a receipt, has an empty tax.
    QCOMPARE(Quantity::fromVariant(p->document().lineValue(0, QStringLiteral("Tax"))), Quantity(6));
    QCOMPARE(child<QComboBox>(p.get(), QStringLiteral("InvoType"))->currentText(), QStringLiteral("普通发票"));

    auto s = window<TFrmSaleOrdeEdit>();
    QCOMPARE(s->objectName(), QStringLiteral("TFrmSaleOrdeEdit"));
    QVERIFY(s->document().billId().startsWith(QStringLiteral("XO240305")));
    QCOMPARE(s->document().text(QStringLiteral("InvoType")), QStringLiteral("收据"));
    QCOMPARE(Quantity::fromVariant(s->document().lineValue(0, QStringLiteral("Tax"))), Quantity());
    // The sale date defaults to the fixed clock's now.
    QCOMPARE(dateTimeOf(s->document().value(QStringLiteral("SaleDate"))), Clock::now());
}

void TestOrders::linesStoredWithoutChecks()
{
    auto w = window<TFrmStocOrdeEdit>();
    choose(w.get(), QStringLiteral("SuppId"), QStringLiteral("S03"));
    // A zero quantity and, below, an unknown product code are both kept; the order save does not
    // reject either one.
    typeLine(w.get(), 0, QStringLiteral("P004"), QStringLiteral("0"), QStringLiteral("7.85"));
    const int next = w->addLine();
    typeLine(w.get(), next, QStringLiteral("NOPE"), QStringLiteral("3"), QStringLiteral("1.25"));
    const QString id = w->document().billId();
    // This answers the question SaveBill asks. With Yes, the stored order comes out with ConfTag
    // set, as checked below.
    m_prompter->answers.enqueue(Prompter::Yes);
    QVERIFY(w->SaveBill());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM StockOrderDetail WHERE StocOrdeId = ?"), {id}), 2);
    QVERIFY(flagOf(scalarSql(cnn(), QStringLiteral("SELECT ConfTag FROM StockOrderMaster WHERE StocOrdeId = ?"), {id})));
    // Posting an order writes nothing to the ledger.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail")), 0);
}

void TestOrders::saleOrderDrawnTwiceEvenVoided()
{
    auto o = window<TFrmSaleOrdeEdit>();
    choose(o.get(), QStringLiteral("CustId"), QStringLiteral("C002"));
    child<QComboBox>(o.get(), QStringLiteral("InvoType"))->setCurrentIndex(2);   // 增值税发票: 17
    typeLine(o.get(), 0, QStringLiteral("P001"), QStringLiteral("4"), QStringLiteral("9.35"));
    const int next = o->addLine();
    typeLine(o.get(), next, QStringLiteral("P003"), QStringLiteral("2"), QStringLiteral("2.15"));
    // The order is voided before it is saved, and it can still be drawn into a sales bill
    // afterwards.
    o->VoidBill();
    const QString orderId = o->document().billId();
    QVERIFY(o->SaveBill());

    auto w = window<TFrmSaleEdit>();
    // An order number that does not exist is rejected.
    QVERIFY(!w->drawOrder(QStringLiteral("XO-NONE")));
    QVERIFY(w->drawOrder(orderId));
    // Drawing the same order a second time appends its lines again instead of replacing them.
    QVERIFY(w->drawOrder(orderId));
    const BillDocument &d = w->document();
    QCOMPARE(d.text(QStringLiteral("SaleOrdeId")), orderId);
    QCOMPARE(d.text(QStringLiteral("CustId")), QStringLiteral("C002"));
    QCOMPARE(d.text(QStringLiteral("InvoType")), QStringLiteral("增值税发票"));
    QStringList codes;
    for (int i = 0; i < d.lineCount(); ++i) codes << d.lineValue(i, QStringLiteral("EditProdId")).toString();
    // Two copies of the order's two lines, followed by the editor's trailing empty line.
    QCOMPARE(codes, (QStringList{"P001", "P003", "P001", "P003", QString()}));
    // The order's price and tax, not the product's.
    QCOMPARE(Money::fromVariant(d.lineValue(2, QStringLiteral("UnitPric"))), Money::parse("9.35").value());
    // The tax comes from the order's VAT invoice type, not from the sales bill's own default.
    QCOMPARE(Quantity::fromVariant(d.lineValue(2, QStringLiteral("Tax"))), Quantity(17));
    QCOMPARE(Quantity::fromVariant(d.lineValue(3, QStringLiteral("Quantity"))), Quantity(2));
}

void TestOrders::purchaseOrderDrawnByNumber()
{
    auto o = window<TFrmStocOrdeEdit>();
    choose(o.get(), QStringLiteral("SuppId"), QStringLiteral("S02"));
    // The order gets a typed number different from its generated key; the stock bill later draws
    // it by this typed number.
    child<QLineEdit>(o.get(), QStringLiteral("EditStocOrdeId"))->setText(QStringLiteral("订-7"));
    typeLine(o.get(), 0, QStringLiteral("P004"), QStringLiteral("6"), QStringLiteral("7.65"));
    // No is answered this time; the order is saved either way.
    m_prompter->answers.enqueue(Prompter::No);
    QVERIFY(o->SaveBill());
    // There is only one purchase order, so the unfiltered select returns its key.
    const QString orderId = scalarSql(cnn(), QStringLiteral("SELECT StocOrdeId FROM StockOrderMaster")).toString();

    auto w = window<TFrmStockEdit>();
    // A line already holding a product is kept; the order's lines come after it.
    typeLine(w.get(), 0, QStringLiteral("P002"), QStringLiteral("1"), QStringLiteral("3"));
    QVERIFY(w->drawSource(QStringLiteral("订-7")));
    const BillDocument &d = w->document();
    // The key is compared trimmed, so padding in the stored value does not matter.
    QCOMPARE(d.text(QStringLiteral("StocOrdeId")), orderId.trimmed());
    QCOMPARE(d.text(QStringLiteral("SuppId")), QStringLiteral("S02"));
    QCOMPARE(d.lineValue(0, QStringLiteral("EditProdId")).toString(), QStringLiteral("P002"));
    QCOMPARE(d.lineValue(1, QStringLiteral("EditProdId")).toString(), QStringLiteral("P004"));
    QCOMPARE(Money::fromVariant(d.lineValue(1, QStringLiteral("UnitPric"))), Money::parse("7.65").value());
    // The tax is taken from the order's line.
    QCOMPARE(Quantity::fromVariant(d.lineValue(1, QStringLiteral("Tax"))), Quantity(6));
}

void TestOrders::listDeletesOrderWithLines()
{
    for (const OrderBill::Side side : {OrderBill::Side::Sale, OrderBill::Side::Purchase}) {
        const BillDescriptor desc = OrderBill::descriptor(side);
        // This order is saved with one product line but never posted. The second order below is
        // posted first, and post returns an empty string on success.
        auto doc = std::make_unique<BillDocument>(desc, std::make_shared<OrderBill::Rules>(side));
        doc->newBill(Clock::now());
        doc->setValue(desc.partyColumn, side == OrderBill::Side::Sale ? "C001" : "S01");
        doc->setLineValue(0, QStringLiteral("EditProdId"), QStringLiteral("P001"));
        doc->save();
        auto posted = std::make_unique<BillDocument>(desc, std::make_shared<OrderBill::Rules>(side));
        posted->newBill(Clock::now());
        posted->setValue(desc.partyColumn, side == OrderBill::Side::Sale ? "C001" : "S01");
        QCOMPARE(posted->post(), QString());
        posted->save();

        const BillListSpec &listDef = OrderLists::listDef(side);
        std::unique_ptr<BillList> list(OrderLists::create(side));
        // Both orders appear in the list, posted or not.
        QCOMPARE(list->model()->rowCount(), 2);
        // The posted order is refused with Posted. The unposted one is deleted together with its
        // rows, leaving one master and one detail row.
        QCOMPARE(BillLists::deleteBill(cnn(), listDef, posted->billId()), BillLists::DeleteResult::Posted);
        QCOMPARE(BillLists::deleteBill(cnn(), listDef, doc->billId()), BillLists::DeleteResult::Deleted);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(desc.detailTable)), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(desc.masterTable)), 1);
    }
}

SD_TEST_MAIN(TestOrders)
#include "test_orders.moc"
