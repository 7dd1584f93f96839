// The menu commands of purchase bills, orders, receipts and payments open their windows in their
// variant, and OpenBillEditor opens a stored bill of each kind.
#include "billlist.h"
#include "documentwindows.h"
#include "ledgerfixture.h"
#include "openbilleditor.h"
#include "scriptedprompter.h"
#include "testbackends.h"
#include "testmain.h"
#include "tfrmpayedit.h"
#include "tmainfrm.h"
#include "utilty.h"
#include <QMdiArea>

namespace test_ledgermenus {

using namespace LedgerFixture;

// Each test runs once for every backend row that initTestCase_data adds, starting from a freshly
// set-up database seeded with the ledger suppliers and products and a scripted prompter that
// records what the code would show.
class TestLedgerMenus : public QObject {
    Q_OBJECT
    ScriptedPrompter *m_prompter = nullptr;

private slots:
    // Runs once for the whole case, so the document windows are registered before any command or
    // OpenBillEditor call has to build one.
    void initTestCase() { registerDocumentWindows(); }
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        // seedLedger writes into the database that TESTDB_SETUP prepares, so it has to come after
        // it.
        TESTDB_SETUP();
        m_prompter = ScriptedPrompter::install();
        seedLedger();
    }
    void cleanup()
    {
        // Session state, such as the machine number that commandsOpenTheirWindows sets, is reset
        // before the database is torn down, so the next backend row or test starts over.
        resetSession();
        TestDb::tearDown();
    }

    void commandsOpenTheirWindows_data();
    void commandsOpenTheirWindows();
    void openBillEditorKinds();
};

// Twelve rows, each a command id with the object name and title its window must have. A new/find
// pair of one kind can share a window class with another kind and differ only in title:
// buy.bill.new and buy.return.new both open TFrmStockEdit, buy.pay.new and sale.receipt.new both
// open TFrmPayEdit.
void TestLedgerMenus::commandsOpenTheirWindows_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("title");
    QTest::newRow("purchase order") << "buy.order.new" << "TFrmStocOrdeEdit" << QStringLiteral("采购订单编辑");
    QTest::newRow("purchase orders") << "buy.order.find" << "PurchaseOrderList" << QStringLiteral("采购订单浏览");
    QTest::newRow("purchase") << "buy.bill.new" << "TFrmStockEdit" << QStringLiteral("采购单编辑");
    QTest::newRow("purchases") << "buy.bill.find" << "TFrmStock" << QStringLiteral("采购单浏览");
    QTest::newRow("purchase return") << "buy.return.new" << "TFrmStockEdit" << QStringLiteral("采购退货单编辑");
    QTest::newRow("purchase returns") << "buy.return.find" << "TFrmStock" << QStringLiteral("采购退货单浏览");
    QTest::newRow("payment") << "buy.pay.new" << "TFrmPayEdit" << QStringLiteral("付款单编辑");
    QTest::newRow("payments") << "buy.pay.find" << "TFrmPay" << QStringLiteral("付款单浏览");
    QTest::newRow("sales order") << "sale.order.new" << "TFrmSaleOrdeEdit" << QStringLiteral("销售订单编辑");
    QTest::newRow("sales orders") << "sale.order.find" << "SaleOrderList" << QStringLiteral("销售订单浏览");
    QTest::newRow("receipt") << "sale.receipt.new" << "TFrmPayEdit" << QStringLiteral("收款单编辑");
    QTest::newRow("receipts") << "sale.receipt.find" << "TFrmPay" << QStringLiteral("收款单浏览");
}

void TestLedgerMenus::commandsOpenTheirWindows()
{
    QFETCH(QString, command);
    // Writes machine number 07 to both the settings and the session before the main frame is
    // built.
    MachineNumber(true, QStringLiteral("07"));
    TMainFrm w;
    // The command must exist and be enabled, otherwise runCommand is not tried.
    QVERIFY(w.action(command) && w.action(command)->isEnabled());
    QWidget *win = w.runCommand(command);
    // If no window comes back, the failure message joins every prompter text with '|', which shows
    // what the command reported instead.
    QVERIFY2(win, qPrintable(m_prompter->texts().join(u'|')));
    QTEST(win->objectName(), "objectName");
    QTEST(win->windowTitle(), "title");
    // A list opens editors of its own variant.
    if (auto *list = qobject_cast<BillList *>(win)) {
        // Only for list windows: the list's own new-bill command must open an editor in the list's
        // variant.
        auto *editor = qobject_cast<BillEditor *>(list->newBill());
        QVERIFY(editor);
        // Pay editors must be receipts exactly when the command is a sale. command; every other
        // editor must be a return exactly when the list was opened by buy.return.find.
        if (auto *pay = qobject_cast<TFrmPayEdit *>(editor))
            QCOMPARE(pay->IsReceipt(), command.startsWith(QStringLiteral("sale.")));
        else
            QCOMPARE(editor->IsReturnBill(), command == QStringLiteral("buy.return.find"));
    }
}

// Saves a purchase return and a 12.5 prepayment to S01, then reopens each by kind name and bill id
// in one MDI area.
void TestLedgerMenus::openBillEditorKinds()
{
    auto purchaseReturn = bill(Kind::Purchase, true, QStringLiteral("S01"),
                               {{QStringLiteral("P004"), QStringLiteral("2"), QStringLiteral("8")}});
    purchaseReturn->save();
    auto pay = payment(false, QStringLiteral("S01"));
    pay->setValue(PayBill::PayType, QStringLiteral("预付付款"));
    pay->setValue(PayBill::Amount, QStringLiteral("12.5"));
    pay->save();
    QMdiArea area;
    // The kind 采购退货 must give the stock editor in return mode.
    BillEditor *e = OpenBillEditor(QStringLiteral("采购退货"), purchaseReturn->billId(), &area);
    QVERIFY(e);
    QCOMPARE(e->objectName(), QStringLiteral("TFrmStockEdit"));
    QVERIFY(e->IsReturnBill());
    e = OpenBillEditor(QStringLiteral("采购付款"), pay->billId(), &area);
    QVERIFY(e);
    QCOMPARE(e->windowTitle(), QStringLiteral("付款单编辑"));
    // The amount read back equals the saved 12.5, so the editor loaded the stored payment and did
    // not start a new one.
    QCOMPARE(Money::fromVariant(e->document().value(PayBill::Amount)), Money::parse("12.5").value());
    // An id with no stored bill gives a null editor.
    QVERIFY(!OpenBillEditor(QStringLiteral("销售收款"), QStringLiteral("NONE"), &area));
    // These kind names must be registered even though this test opens none of them.
    for (const char *kind : {"采购入库", "销售订单", "采购订单", "销售收款"}) QVERIFY(hasBillEditorKind(QString::fromUtf8(kind)));
}

SD_TEST_MAIN(TestLedgerMenus)
} // namespace test_ledgermenus
#include "test_ledgermenus.moc"
