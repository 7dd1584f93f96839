// Purchase bill: amounts with the sales-price columns, the payable rows of posting, reversal and their
// refusals, copying a purchase bill into a return, the list's deletion, and the window's wiring.
#include "billledger.h"
#include "billlist.h"
#include "commandtable.h"
#include "datagrid.h"
#include "ledgerfixture.h"
#include "linemodel.h"
#include "scriptedprompter.h"
#include "stocklists.h"
#include "testbackends.h"
#include "testmain.h"
#include "tfrmstockedit.h"
#include <QAction>

namespace test_stockbill {

using namespace LedgerFixture;

namespace {
// Parse helpers for the literals in these tests; value() is taken directly because every literal
// used here parses.
Money m(const char *text) { return Money::parse(QString::fromLatin1(text)).value(); }
Quantity q(const char *text) { return Quantity::parse(QString::fromLatin1(text)).value(); }

// The mode is taken from session().IsReturnBill while the window is built, so the flag is set only
// around the constructor and cleared right after, and later windows and lists open as plain
// purchases. WA_DeleteOnClose is turned off because the unique_ptr owns the window and must be the
// only one to delete it.
std::unique_ptr<TFrmStockEdit> editor(bool returnBill = false)
{
    session().IsReturnBill = returnBill;
    std::unique_ptr<TFrmStockEdit> w(new TFrmStockEdit);
    session().IsReturnBill = false;
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    return w;
}

// Reads a cell through the grid's proxy, so the result is the formatted display text such as
// "8.00", not the raw document value; the column is found by field name.
QString cell(TFrmStockEdit *w, int line, const QString &field)
{
    return w->grid()->proxy()->index(line, w->linesModel()->columnOf(field)).data().toString();
}

// Counts every PayMentDetail row of a bill: its own payable row plus any allocation rows that
// allocate added.
int ledgerRows(const QString &billId)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail WHERE BillId = ?"), {billId});
}

// A payment's allocation row against a bill, as a saved payment leaves it.
void allocate(const QString &billId, const QString &payId, const char *amount)
{
    // Copies the bill's own row with the payment id and paid amount filled in and leaves the
    // original in place, so one allocation gives the bill two rows; if the bill has no row yet,
    // nothing is inserted.
    runSql(cnn(), QStringLiteral("INSERT INTO PayMentDetail (PayId, BillId, RelaId, TotAmt, PayAmt) "
                                 "SELECT ?, BillId, RelaId, TotAmt, ? FROM PayMentDetail WHERE BillId = ?"),
           {payId, QString::fromLatin1(amount), billId});
}
} // namespace

// Every test runs with the clock fixed at 2024-03-05 10:00, which is why new purchase ids start
// with CG240305.
class TestStockBill : public QObject {
    Q_OBJECT
    ScriptedPrompter *m_prompter = nullptr;

private slots:
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        TESTDB_SETUP();
        m_prompter = ScriptedPrompter::install();
        Clock::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        seedLedger();
    }
    void cleanup()
    {
        // Passes an empty QDateTime to clear the fixed time set in init.
        Clock::setNow({});
        resetSession();
        TestDb::tearDown();
    }

    void lineAmounts_data();
    void lineAmounts();
    void windowPricesTaxAndSalePrice();

    void postingWritesPayableRowBySupplierId();
    void returnWritesNegativeTotalAndBalance();
    void postReversePostLeavesOneRow();
    void paymentBlocksVoidAndReversal();
    void postedBillIsReadOnlyUntilReversed();
    void copyPurchaseBillIntoReturn();
    void listDeletesUnpostedBillWithItsRows();
    void detailButtonDisabledWithoutReport();
};

// Inputs are price, quantity, tax percent and sale price; the expected outputs are amount,
// tax-inclusive price, tax-inclusive amount and sum at sale price.
void TestStockBill::lineAmounts_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("salePrice");
    QTest::addColumn<QString>("amt");
    QTest::addColumn<QString>("taxPrice");
    QTest::addColumn<QString>("taxAmt");
    QTest::addColumn<QString>("sumSale");
    // 8 × 5 = 40; 8 × 1.17 = 9.36; 9.36 × 5 = 46.8; 12 × 5 = 60.
    QTest::newRow("worked example") << "8" << "5" << "17" << "12" << "40" << "9.36" << "46.8" << "60";
    // 0.1235 × 0.5 = 0.06175 → 0.0618 (8 even); 0.1235 × 106 / 100 = 0.13091 → 0.1309; × 0.5 = 0.06545 → 0.0654.
    QTest::newRow("half even") << "0.1235" << "0.5" << "6" << "2.35" << "0.0618" << "0.1309" << "0.0654" << "1.175";
    // A return quantity is negative, so amounts come out negative: 12.5 × -8 = -100 and 15.75 × -8
    // = -126; with tax 0 the tax-inclusive price stays 12.5.
    QTest::newRow("return quantity") << "12.5" << "-8" << "0" << "15.75" << "-100" << "12.5" << "-100" << "-126";
}

void TestStockBill::lineAmounts()
{
    QFETCH(QString, price);
    QFETCH(QString, qty);
    QFETCH(QString, tax);
    QFETCH(QString, salePrice);
    QFETCH(QString, amt);
    QFETCH(QString, taxPrice);
    QFETCH(QString, taxAmt);
    QFETCH(QString, sumSale);
    auto money = [](const QString &t) { return Money::parse(t).value(); };
    // One call gives all the values of a line; the sale price comes back unchanged and is only
    // multiplied into sumSalePrice.
    const StockBill::Amounts a = StockBill::lineAmounts(money(price), Quantity::parse(qty).value(),
                                                        Quantity::parse(tax).value(), money(salePrice));
    QCOMPARE(a.amt, money(amt));
    QCOMPARE(a.price, money(taxPrice));
    QCOMPARE(a.taxAmt, money(taxAmt));
    QCOMPARE(a.salePrice, money(salePrice));
    QCOMPARE(a.sumSalePrice, money(sumSale));
}

void TestStockBill::windowPricesTaxAndSalePrice()
{
    auto w = editor();
    QCOMPARE(w->objectName(), QStringLiteral("TFrmStockEdit"));
    QCOMPARE(w->windowTitle(), QStringLiteral("采购单编辑"));
    QVERIFY(w->document().billId().startsWith(QStringLiteral("CG240305")));
    auto *invoice = child<QComboBox>(w.get(), QStringLiteral("InvoType"));
    QCOMPARE(invoice->currentText(), QStringLiteral("收据"));
    invoice->setCurrentIndex(2);   // 增值税发票: 17 on the current line
    QAbstractItemModel *lines = w->linesModel();
    // Column 0 takes the product code and column 3 the quantity. Entering P004 fills the unit
    // price from PricStoc (8), not PricSale (12), and 12 goes to the sale-price column.
    QVERIFY(lines->setData(lines->index(0, 0), QStringLiteral("P004")));
    QVERIFY(lines->setData(lines->index(0, 3), QStringLiteral("5")));
    QCOMPARE(cell(w.get(), 0, QStringLiteral("UnitPric")), QStringLiteral("8.00"));   // PricStoc, not PricSale
    QCOMPARE(cell(w.get(), 0, StockBill::Amt), QStringLiteral("40.00"));
    QCOMPARE(cell(w.get(), 0, StockBill::SalePrice), QStringLiteral("12.00"));
    QCOMPARE(cell(w.get(), 0, StockBill::SumSalePrice), QStringLiteral("60.00"));
    // The 17 rate on the line does not enter Amt: 5 × 8 stays 40.
    QCOMPARE(w->document().lineValue(0, QStringLiteral("Tax")).toString(), Quantity(17).toString());
    // The footer sums the sale-price column over all lines; with one line it is 5 × 12 = 60.
    QCOMPARE(w->grid()->footerSum(w->linesModel()->columnOf(StockBill::SumSalePrice)), Money(60));
    // A new line takes the invoice type's rate as its default.
    const int next = w->addLine();
    QCOMPARE(w->document().lineValue(next, QStringLiteral("Tax")).toString(), Quantity(17).toString());
}

void TestStockBill::postingWritesPayableRowBySupplierId()
{
    // S02 shares its name with S01: the ledger takes the id stored in the bill.
    auto doc = bill(Kind::Purchase, false, QStringLiteral("S02"),
                    {{QStringLiteral("P004"), QStringLiteral("5"), QStringLiteral("8")},
                     {QStringLiteral("P002"), QStringLiteral("3"), QStringLiteral("2.35")}});
    // An empty string from post() means success; save() then stores the posted bill.
    QCOMPARE(doc->post(), QString());
    doc->save();
    QSqlQuery r = runSql(cnn(), QStringLiteral("SELECT RelaId, TotAmt, PayAmt, PayId, Retutag FROM PayMentDetail "
                                               "WHERE BillId = ?"),
                         {doc->billId()});
    QVERIFY(r.next());
    QCOMPARE(r.value(0).toString().trimmed(), QStringLiteral("S02"));
    // Total 5 × 8 + 3 × 2.35 = 40 + 7.05 = 47.05, written unpaid: PayAmt zero and no PayId.
    QCOMPARE(moneyOf(r.value(1)), m("47.05"));
    QVERIFY(moneyOf(r.value(2)).isZero());
    QVERIFY(r.value(3).toString().trimmed().isEmpty());
    QVERIFY(!r.next());
    // A plain purchase writes no PayBalance row; the return test below shows that a return writes
    // one.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayBalance")), 0);
}

void TestStockBill::returnWritesNegativeTotalAndBalance()
{
    auto doc = bill(Kind::Purchase, true, QStringLiteral("S03"),
                    {{QStringLiteral("P004"), QStringLiteral("8"), QStringLiteral("12.5")},
                     {QStringLiteral("P001"), QStringLiteral("4"), QStringLiteral("25")}});
    // Return ids start with TG, purchase ids with CG.
    QVERIFY(doc->billId().startsWith(QStringLiteral("TG")));
    QCOMPARE(doc->post(), QString());
    doc->save();
    // 8 × 12.5 + 4 × 25 = 100 + 100 = 200, stored as -200 in PayMentDetail, while the PayBalance
    // row holds +200 tagged TG.
    QCOMPARE(moneyOf(scalarSql(cnn(), QStringLiteral("SELECT TotAmt FROM PayMentDetail WHERE BillId = ?"),
                               {doc->billId()})),
             Money(-200));
    QSqlQuery b = runSql(cnn(), QStringLiteral("SELECT Amt, Tag, RelaId FROM PayBalance WHERE BillId = ?"),
                         {doc->billId()});
    QVERIFY(b.next());
    QCOMPARE(moneyOf(b.value(0)), Money(200));
    QCOMPARE(b.value(1).toString().trimmed(), QStringLiteral("TG"));
    QCOMPARE(b.value(2).toString().trimmed(), QStringLiteral("S03"));
    QVERIFY(!b.next());
}

void TestStockBill::postReversePostLeavesOneRow()
{
    // For a purchase and then for a return: post, reopen, reverse, change the quantity to 6, then
    // post, reverse and post again. The ledger must end with a single row for the final 6 × 7.25 =
    // 43.5 (negative for a return), so no reversal or repost leaves an extra row behind.
    for (const bool ret : {false, true}) {
        auto doc = bill(Kind::Purchase, ret, QStringLiteral("S01"),
                        {{QStringLiteral("P004"), QStringLiteral("3"), QStringLiteral("7.25")}});
        QCOMPARE(doc->post(), QString());
        doc->save();
        // Reversal is done on a freshly loaded copy, not on the document that posted.
        auto again = reopen(Kind::Purchase, ret, doc->billId());
        QVERIFY(again);
        QCOMPARE(again->reverse(), QString());
        again->setLineValue(0, QStringLiteral("Quantity"), QStringLiteral("6"));
        QCOMPARE(again->post(), QString());
        QCOMPARE(again->reverse(), QString());
        QCOMPARE(again->post(), QString());
        again->save();
        QCOMPARE(ledgerRows(doc->billId()), 1);
        QCOMPARE(moneyOf(scalarSql(cnn(), QStringLiteral("SELECT TotAmt FROM PayMentDetail WHERE BillId = ?"),
                                   {doc->billId()})),
                 ret ? m("-43.5") : m("43.5"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayBalance WHERE BillId = ?"), {doc->billId()}), ret ? 1 : 0);
    }
}

void TestStockBill::paymentBlocksVoidAndReversal()
{
    auto doc = bill(Kind::Purchase, false, QStringLiteral("S01"),
                    {{QStringLiteral("P004"), QStringLiteral("5"), QStringLiteral("8")}});
    QCOMPARE(doc->post(), QString());
    doc->save();
    // The allocation of 15 from YF1 gives the bill a second ledger row, which the count below
    // expects.
    allocate(doc->billId(), QStringLiteral("YF1"), "15");

    // Through the window: "冲帐" refused with its message, the bill stays posted.
    auto w = editor();
    QVERIFY(w->OpenBill(doc->billId()));
    // The refusal shows only as the prompter's last text; the state and both ledger rows stay as
    // they were.
    QVERIFY(!w->ReverseBill());
    QCOMPARE(m_prompter->lastText(), BillLedger::ReversalRefused);
    QCOMPARE(w->state(), BillState::Posted);
    QCOMPARE(ledgerRows(doc->billId()), 2);

    // An unposted bill that a payment refers to cannot be voided.
    runSql(cnn(), QStringLiteral("UPDATE StockMaster SET ConfTag = ? WHERE StocId = ?"),
           {Dialect::flag(false), doc->billId()});
    // ConfTag is cleared directly in SQL, so the bill now counts as unposted but still has its
    // allocation row, and voiding it must be refused.
    auto x = editor();
    QVERIFY(x->OpenBill(doc->billId()));
    // VoidBill's result is not checked; the refusal is seen in the prompter text, in CancTag still
    // being false and in the Open state.
    x->VoidBill();
    QCOMPARE(m_prompter->lastText(), BillLedger::VoidRefused);
    QVERIFY(!x->document().flag(QStringLiteral("CancTag")));
    QCOMPARE(x->state(), BillState::Open);
}

void TestStockBill::postedBillIsReadOnlyUntilReversed()
{
    // The framework's lock holds for the purchase bill as for the sales bill: cells, the bill itself, new lines.
    auto doc = bill(Kind::Purchase, false, QStringLiteral("S01"),
                    {{QStringLiteral("P004"), QStringLiteral("3"), QStringLiteral("7.25")}});
    QCOMPARE(doc->post(), QString());
    doc->save();
    auto w = editor();
    QVERIFY(w->OpenBill(doc->billId()));
    BillLineModel *lines = w->linesModel();
    const QModelIndex qty = lines->index(0, lines->columnOf(QStringLiteral("Quantity")));
    // While posted, the quantity cell is not editable and setData is refused.
    QVERIFY(!(lines->flags(qty) & Qt::ItemIsEditable));
    QVERIFY(!lines->setData(qty, QStringLiteral("6")));
    // Even a write to the document that goes around the model is ignored; the value is still 3
    // below.
    w->document().setLineValue(0, QStringLiteral("Quantity"), QStringLiteral("6"));
    QVERIFY(!w->grid()->appendLine());
    QCOMPARE(qtyOf(w->document().lineValue(0, QStringLiteral("Quantity"))), q("3"));
    QCOMPARE(w->document().lineCount(), 1);

    // Once reversed, the same model index accepts the edit.
    QVERIFY(w->ReverseBill());
    QVERIFY(lines->setData(qty, QStringLiteral("6")));
    QCOMPARE(qtyOf(w->document().lineValue(0, QStringLiteral("Quantity"))), q("6"));
}

void TestStockBill::copyPurchaseBillIntoReturn()
{
    auto src = bill(Kind::Purchase, false, QStringLiteral("S02"),
                    {{QStringLiteral("P004"), QStringLiteral("5"), QStringLiteral("7.5")},
                     {QStringLiteral("P001"), QStringLiteral("2"), QStringLiteral("6.25")}});
    // drawSource looks the source up by this EditStocId text, not by the generated bill id; an
    // unknown text gives false.
    src->setValue(QStringLiteral("EditStocId"), QStringLiteral("进货-01"));
    src->setValue(QStringLiteral("InvoType"), QStringLiteral("增值税发票"));
    src->setLineValue(0, QStringLiteral("Tax"), QStringLiteral("17"));
    src->save();

    auto w = editor(true);
    QCOMPARE(w->windowTitle(), QStringLiteral("采购退货单编辑"));
    QVERIFY(!w->drawSource(QStringLiteral("无此单")));
    // The return points back to the source through StocOrdeId and copies the supplier, the invoice
    // type and the lines with their own prices and tax.
    QVERIFY(w->drawSource(QStringLiteral("进货-01")));
    const BillDocument &d = w->document();
    QCOMPARE(d.text(QStringLiteral("StocOrdeId")), src->billId());
    QCOMPARE(d.text(QStringLiteral("SuppId")), QStringLiteral("S02"));
    QCOMPARE(child<QComboBox>(w.get(), QStringLiteral("InvoType"))->currentText(), QStringLiteral("增值税发票"));
    // The two lines (the bill's own price, not PricStoc) and one empty line after them.
    QCOMPARE(d.lineCount(), 3);
    QCOMPARE(d.lineValue(0, QStringLiteral("EditProdId")).toString(), QStringLiteral("P004"));
    QCOMPARE(Money::fromVariant(d.lineValue(0, QStringLiteral("UnitPric"))), m("7.5"));
    QCOMPARE(Quantity::fromVariant(d.lineValue(0, QStringLiteral("Tax"))), Quantity(17));
    QCOMPARE(Quantity::fromVariant(d.lineValue(1, QStringLiteral("Quantity"))), q("2"));
    // SaveBill asks a question, and a Yes is queued to answer it.
    m_prompter->answers.enqueue(Prompter::Yes);
    const QString id = d.billId();
    QVERIFY(w->SaveBill());
    // Only the two filled lines are stored. Total 5 × 7.5 + 2 × 6.25 = 37.5 + 12.5 = 50, written
    // as -50 for a return; the 17% tax of the first line is not in TotAmt.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM StockDetail WHERE StocId = ?"), {id}), 2);
    QCOMPARE(moneyOf(scalarSql(cnn(), QStringLiteral("SELECT TotAmt FROM PayMentDetail WHERE BillId = ?"), {id})),
             m("-50"));
}

void TestStockBill::listDeletesUnpostedBillWithItsRows()
{
    auto open = bill(Kind::Purchase, false, QStringLiteral("S01"),
                     {{QStringLiteral("P004"), QStringLiteral("1"), QStringLiteral("8")}});
    open->save();
    // A stray own row of an unposted bill goes with it; another bill's payment row stays.
    runSql(cnn(), QStringLiteral("INSERT INTO PayMentDetail (BillId, RelaId, TotAmt) VALUES (?, 'S01', 8)"),
           {open->billId()});
    // A payment row of some other bill CG1, which has to survive the deletion below.
    runSql(cnn(), QStringLiteral("INSERT INTO PayMentDetail (PayId, BillId, RelaId, TotAmt, PayAmt) VALUES "
                                 "('YF9', 'CG1', 'S01', 8, 8)"));
    auto posted = bill(Kind::Purchase, false, QStringLiteral("S01"),
                       {{QStringLiteral("P004"), QStringLiteral("2"), QStringLiteral("8")}});
    QCOMPARE(posted->post(), QString());
    posted->save();

    const BillListSpec &listDef = StockLists::listDef();
    // A posted bill is refused with DeleteResult::Posted and keeps its ledger row.
    QCOMPARE(BillLists::deleteBill(cnn(), listDef, posted->billId()), BillLists::DeleteResult::Posted);
    QCOMPARE(ledgerRows(posted->billId()), 1);
    // Deleting the unposted bill removes its master, its detail lines and its own PayMentDetail
    // row.
    QCOMPARE(BillLists::deleteBill(cnn(), listDef, open->billId()), BillLists::DeleteResult::Deleted);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM StockMaster WHERE StocId = ?"), {open->billId()}), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM StockDetail WHERE StocId = ?"), {open->billId()}), 0);
    QCOMPARE(ledgerRows(open->billId()), 0);
    QCOMPARE(ledgerRows(QStringLiteral("CG1")), 1);

    // The list in return mode shows only returns and checks the return rights.
    session().IsReturnBill = true;
    // Created while the return flag is set: the title, the 0203 function id and an empty model,
    // since only plain purchases were saved in this test.
    std::unique_ptr<BillList> list(StockLists::create());
    QCOMPARE(list->windowTitle(), QStringLiteral("采购退货单浏览"));
    QCOMPARE(list->functionId(), QStringLiteral("0203"));
    QCOMPARE(list->model()->rowCount(), 0);
}

void TestStockBill::detailButtonDisabledWithoutReport()
{
    // With the supplier purchase detail window unregistered, the editor built afterwards must
    // disable its detail action.
    unregisterWindowFactory(WindowIds::SupplierPurchaseDetail);
    auto w = editor();
    QVERIFY(!w->detailAction()->isEnabled());
}

SD_TEST_MAIN(TestStockBill)
} // namespace test_stockbill
#include "test_stockbill.moc"
