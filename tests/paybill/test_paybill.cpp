// Receipts and payments: type and tag, the five save checks in their order, allocation by double click
// and by typing with its cap, the cap again at save time, advances, posting and reversal of the balance
// row, the sales bill's reversal refused once a receipt lists it, and the list.
#include "billlist.h"
#include "datagrid.h"
#include "ledgerfixture.h"
#include "paylists.h"
#include "procedures/ledger.h"
#include "scriptedprompter.h"
#include "testbackends.h"
#include "testmain.h"
#include "tfrmpayedit.h"
#include <QLabel>
#include <QTableView>

namespace test_paybill {

using namespace LedgerFixture;

namespace {
// Parses a decimal literal into Money; the literals used here are all well formed.
Money m(const char *text) { return Money::parse(QString::fromLatin1(text)).value(); }

// A posted, saved sales bill of C001 (discount 100) with one line; its id.
QString postedSale(const char *qty, const char *price, bool ret = false)
{
    // One P001 line at the given quantity and price for C001; ret makes it a return.
    auto doc = bill(Kind::Sale, ret, QStringLiteral("C001"),
                    {{QStringLiteral("P001"), QString::fromLatin1(qty), QString::fromLatin1(price)}});
    // A refused post returns an empty id without saving.
    if (!doc->post().isEmpty()) return {};
    doc->save();
    return doc->billId();
}

std::unique_ptr<TFrmPayEdit> editor(bool receipt = true)
{
    // The window reads IsReceipt when it is built to pick receipt or payment. The flag is cleared
    // right after so it does not leak into later windows.
    session().IsReceipt = receipt;
    std::unique_ptr<TFrmPayEdit> w(new TFrmPayEdit);
    session().IsReceipt = false;
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    return w;
}

void chooseParty(TFrmPayEdit *w, const QString &id)
{
    auto *box = child<QComboBox>(w, PayBill::ReLaId);
    // Selecting the party loads its open bills as lines; the tests check lineCount right after.
    box->setCurrentIndex(box->findData(id));
}

void enterAmount(TFrmPayEdit *w, const QString &amount)
{
    child<QLineEdit>(w, PayBill::Amount)->setText(amount);
    // amountEntered must accept the text, otherwise the test fails here.
    QVERIFY(w->amountEntered());
}

QModelIndex gridIndex(TFrmPayEdit *w, int line, const QString &field)
{
    // The row is used as given on the proxy, and the column is looked up by field name in the
    // lines model.
    return w->grid()->proxy()->index(line, w->linesModel()->columnOf(field));
}

QString label(TFrmPayEdit *w, const QString &name) { return child<QLabel>(w, name)->text(); }
} // namespace

class TestPayBill : public QObject {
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
        Clock::setNow({});
        resetSession();
        TestDb::tearDown();
    }

    void payTag_data();
    void payTag();
    void saveChecksInOrder_data();
    void saveChecksInOrder();
    void doubleClickSettlesAndPostsZeroRemainder();
    void typedAllocationCappedAtOpen();
    void allocationRefusedWhenSettledMeanwhile();
    void advancePostReversePostLeavesOneRow();
    void receiptAgainstTwoBillsBlocksTheirReversal();
    void listShowsItsVariantAndDeletesAllocations();
};

// The tag depends on the type text and on the receipt flag. A receipt's other type gives 13, and a
// payment given a receipt type gives 23. isAdvance depends on the type alone.
void TestPayBill::payTag_data()
{
    QTest::addColumn<bool>("receipt");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("advance");
    QTest::newRow("receipt") << true << "应收收款" << "11" << false;
    QTest::newRow("receipt advance") << true << "预收收款" << "13" << true;
    QTest::newRow("receipt typed") << true << "其他收入" << "13" << false;
    QTest::newRow("payment") << false << "应付付款" << "21" << false;
    QTest::newRow("payment advance") << false << "预付付款" << "23" << true;
    QTest::newRow("payment given receipt type") << false << "应收收款" << "23" << false;
}

void TestPayBill::payTag()
{
    QFETCH(bool, receipt);
    QFETCH(QString, type);
    QTEST(PayBill::payTagFor(type, receipt), "tag");
    QTEST(PayBill::isAdvance(type), "advance");
}

void TestPayBill::saveChecksInOrder_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("allocation");   // on the bill of 100.25 ("" = none)
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("duplicateNumber");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("column");
    const QString ys = QStringLiteral("应收收款");
    const QString adv = QStringLiteral("预收收款");
    // A duplicate number is reported even when the amount is also zero.
    QTest::newRow("number first") << "0" << "50.5" << ys << true << QStringLiteral("单号重复！") << QString();
    QTest::newRow("amount zero") << "0" << "50.5" << ys << false << PayBill::AmountZero << PayBill::Amount;
    QTest::newRow("above allocated") << "150.75" << "100.25" << ys << false << PayBill::AmountAboveAllocated
                                     << PayBill::Amount;
    // An ordinary type with a positive amount and nothing allocated counts as above the
    // allocation.
    QTest::newRow("ordinary, nothing allocated") << "60.5" << "" << ys << false << PayBill::AmountAboveAllocated
                                                 << PayBill::Amount;
    // With a zero amount and nothing allocated, the message points at PayType instead of Amount.
    QTest::newRow("nothing at all") << "0" << "" << ys << false << PayBill::NothingAllocated << PayBill::PayType;
    QTest::newRow("below allocated") << "80.25" << "100.25" << ys << false << PayBill::AmountBelowAllocated
                                     << PayBill::Amount;
    // An advance with no allocation passes.
    QTest::newRow("advance") << "120.5" << "" << adv << false << QString() << QString();
    QTest::newRow("exact") << "100.25" << "100.25" << ys << false << QString() << QString();
}

void TestPayBill::saveChecksInOrder()
{
    QFETCH(QString, amount);
    QFETCH(QString, allocation);
    QFETCH(QString, type);
    QFETCH(bool, duplicateNumber);
    // 5 × 20.05 = 100.25.
    const QString sale = postedSale("5", "20.05");   // 100.25
    auto doc = payment(true, QStringLiteral("C001"));
    doc->setValue(PayBill::PayType, type);
    payRules(*doc).loadParty(*doc, QStringLiteral("C001"));
    if (!allocation.isEmpty()) {
        const int line = lineOfBill(*doc, sale);
        QVERIFY(line >= 0);
        QVERIFY(payRules(*doc).setAllocation(*doc, line, Money::parse(allocation).value()));
    }
    doc->setValue(PayBill::Amount, amount);
    // A PayMent row with the same EditPayId triggers the duplicate-number refusal.
    if (duplicateNumber)
        runSql(cnn(), QStringLiteral("INSERT INTO PayMent (PayId, EditPayId) VALUES ('X1', ?)"),
               {doc->text(QStringLiteral("EditPayId"))});
    const BillDocument::Check c = doc->validate();
    QTEST(c.message, "message");
    // The column is compared only when the check points at a column.
    if (c.field == BillDocument::Field::Column) QTEST(c.column, "column");
}

void TestPayBill::doubleClickSettlesAndPostsZeroRemainder()
{
    const QString sale = postedSale("4", "25");
    auto w = editor();
    QCOMPARE(w->windowTitle(), QStringLiteral("收款单编辑"));
    // The receipt id prefix carries the pinned clock's date.
    QVERIFY(w->document().billId().startsWith(QStringLiteral("YS240305")));
    chooseParty(w.get(), QStringLiteral("C001"));
    // 4 × 25 = 100 is the only open bill of C001.
    QCOMPARE(w->document().lineCount(), 1);
    enterAmount(w.get(), QStringLiteral("100"));
    // Double-clicking BPay allocates the whole open 100, which the entered amount covers. It marks
    // the line √ and leaves 0.00 unallocated.
    emit w->grid()->view()->doubleClicked(gridIndex(w.get(), 0, PayBill::BPay));
    QCOMPARE(gridIndex(w.get(), 0, PayBill::PayAmt).data().toString(), QStringLiteral("100.00"));
    QCOMPARE(gridIndex(w.get(), 0, PayBill::BPay).data().toString(), QStringLiteral("√"));
    QCOMPARE(label(w.get(), PayBill::TotBaAmt), QStringLiteral("100.00"));
    QCOMPARE(label(w.get(), PayBill::SuBaAmt), QStringLiteral("0.00"));
    const QString payId = w->document().billId();
    m_prompter->answers.enqueue(Prompter::Yes);
    // Yes posts the receipt. A zero remainder still writes a PayBalance row, with Amt 0 and tag
    // SJ.
    QVERIFY(w->SaveBill());
    QSqlQuery b = runSql(cnn(), QStringLiteral("SELECT Amt, Tag, RelaId FROM PayBalance WHERE PayId = ?"), {payId});
    QVERIFY(b.next());
    QCOMPARE(moneyOf(b.value(0)), Money());
    QCOMPARE(b.value(1).toString().trimmed(), QStringLiteral("SJ"));
    QCOMPARE(b.value(2).toString().trimmed(), QStringLiteral("C001"));
    QCOMPARE(moneyOf(scalarSql(cnn(), QStringLiteral("SELECT PayAmt FROM PayMentDetail WHERE PayId = ? AND BillId = ?"),
                               {payId, sale})),
             Money(100));
    // The fully paid bill no longer counts as open.
    QVERIFY(Ledger::openBills(cnn(), QStringLiteral("C001")).isEmpty());
    // The settled bill is no longer offered to a new receipt.
    auto x = editor();
    chooseParty(x.get(), QStringLiteral("C001"));
    QCOMPARE(x->document().lineCount(), 0);
}

void TestPayBill::typedAllocationCappedAtOpen()
{
    postedSale("4", "25");
    auto w = editor();
    chooseParty(w.get(), QStringLiteral("C001"));
    enterAmount(w.get(), QStringLiteral("150"));
    QAbstractItemModel *lines = w->grid()->proxy();
    // 120 exceeds the 100 open: the message is shown and the allocation is capped at 100, leaving
    // 150 − 100 = 50 unallocated.
    QVERIFY(lines->setData(gridIndex(w.get(), 0, PayBill::PayAmt), QStringLiteral("120")));
    QCOMPARE(m_prompter->lastText(), PayBill::AllocationAboveOpen);
    QCOMPARE(Money::fromVariant(w->document().lineValue(0, PayBill::PayAmt)), Money(100));
    QCOMPARE(label(w.get(), PayBill::SuBaAmt), QStringLiteral("50.00"));
    // Within what is open: kept as typed, no message.
    m_prompter->clear();
    QVERIFY(lines->setData(gridIndex(w.get(), 0, PayBill::PayAmt), QStringLiteral("99.95")));
    QVERIFY(m_prompter->messages.isEmpty());
    QCOMPARE(Money::fromVariant(w->document().lineValue(0, PayBill::PayAmt)), m("99.95"));
    emit w->grid()->view()->doubleClicked(gridIndex(w.get(), 0, PayBill::BPay));
    // A second double click on an allocated line clears it to zero.
    QCOMPARE(Money::fromVariant(w->document().lineValue(0, PayBill::PayAmt)), Money());
}

void TestPayBill::allocationRefusedWhenSettledMeanwhile()
{
    const QString sale = postedSale("4", "25");
    auto w = editor();
    chooseParty(w.get(), QStringLiteral("C001"));
    enterAmount(w.get(), QStringLiteral("100"));
    w->toggleAllocation(0);

    // Meanwhile another workstation settles 60 of the bill.
    auto other = payment(true, QStringLiteral("C001"));
    // A number of its own: a number left equal to the id would follow the id drawn at save and take the
    // number this window shows ("单号重复！" before the allocation is checked).
    other->setValue(QStringLiteral("PayId"), QStringLiteral("YS-OTHER-ID"));
    other->setValue(QStringLiteral("EditPayId"), QStringLiteral("YS-OTHER"));
    payRules(*other).loadParty(*other, QStringLiteral("C001"));
    QVERIFY(payRules(*other).setAllocation(*other, 0, Money(60)));
    other->setValue(PayBill::Amount, QStringLiteral("60"));
    // Saved without posting, yet its 60 already lowers the bill's open amount.
    other->save();

    m_prompter->answers.enqueue(Prompter::Yes);
    // 100 exceeds the 100 − 60 = 40 now open, so the save is refused before anything is stored.
    QVERIFY(!w->SaveBill());
    QCOMPARE(m_prompter->lastText(), PayBill::AllocationAboveOpen);
    // Only the other workstation's receipt is stored (ids are drawn at save, so it may hold the id this
    // window showed).
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMent")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayBalance")), 0);
    // The clerk's allocation stays in the window, unposted.
    QCOMPARE(Money::fromVariant(w->document().lineValue(0, PayBill::PayAmt)), Money(100));
    QCOMPARE(w->state(), BillState::Open);
    // 40 is still open: that much saves.
    QAbstractItemModel *lines = w->grid()->proxy();
    QVERIFY(lines->setData(gridIndex(w.get(), 0, PayBill::PayAmt), QStringLiteral("40")));
    // The amount must match the new allocation of 40.
    enterAmount(w.get(), QStringLiteral("40"));
    // No saves the receipt without posting it.
    m_prompter->answers.enqueue(Prompter::No);
    QVERIFY(w->SaveBill());
    // Summed over both receipts: 60 + 40 = 100. Dialect::sum builds the SUM expression for the
    // current backend.
    QCOMPARE(moneyOf(scalarSql(cnn(), QStringLiteral("SELECT %1 FROM PayMentDetail WHERE BillId = ?")
                                          .arg(Dialect::sum(cnn(), QStringLiteral("PayAmt"))),
                               {sale})),
             Money(100));
}

void TestPayBill::advancePostReversePostLeavesOneRow()
{
    auto w = editor(false);
    QCOMPARE(w->windowTitle(), QStringLiteral("付款单编辑"));
    QVERIFY(w->document().billId().startsWith(QStringLiteral("YF")));
    // Index 1 is the advance type, whose tag is 23.
    child<QComboBox>(w.get(), PayBill::PayType)->setCurrentIndex(1);   // 预付付款
    QCOMPARE(w->document().text(PayBill::PayTag), QStringLiteral("23"));
    chooseParty(w.get(), QStringLiteral("S02"));
    enterAmount(w.get(), QStringLiteral("120.35"));
    const QString payId = w->document().billId();
    m_prompter->answers.enqueue(Prompter::Yes);
    QVERIFY(w->SaveBill());
    // S02's unbalanced amount is the whole advance; S01 is untouched.
    QCOMPARE(Ledger::notBalanced(cnn(), QStringLiteral("S02")), m("120.35"));
    QCOMPARE(Ledger::notBalanced(cnn(), QStringLiteral("S01")), Money());

    auto again = editor(false);
    QVERIFY(again->OpenBill(payId));
    QVERIFY(again->ReverseBill());
    QVERIFY(again->PostBill());
    QVERIFY(again->ReverseBill());
    QVERIFY(again->PostBill());
    QVERIFY(again->SaveBill());
    QSqlQuery b = runSql(cnn(), QStringLiteral("SELECT Amt, Tag FROM PayBalance WHERE PayId = ?"), {payId});
    QVERIFY(b.next());
    QCOMPARE(moneyOf(b.value(0)), m("120.35"));
    QCOMPARE(b.value(1).toString().trimmed(), QStringLiteral("YF"));
    // Two reverse and post cycles before saving still leave a single row with the full amount and
    // tag YF.
    QVERIFY(!b.next());
    // Reversed and saved: the balance is gone.
    auto third = editor(false);
    QVERIFY(third->OpenBill(payId));
    QVERIFY(third->ReverseBill());
    m_prompter->answers.enqueue(Prompter::No);
    QVERIFY(third->SaveBill());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayBalance")), 0);
}

void TestPayBill::receiptAgainstTwoBillsBlocksTheirReversal()
{
    const QString first = postedSale("4", "25");
    const QString second = postedSale("2", "12.35");
    const QString ret = postedSale("1", "7.5", true);
    auto w = editor();
    chooseParty(w.get(), QStringLiteral("C001"));
    // Three lines: the two sales and the return.
    QCOMPARE(w->document().lineCount(), 3);
    // 1 × 7.5 from the return is shown as not yet balanced.
    QCOMPARE(Money::fromVariant(w->document().value(PayBill::NoBaAmt)), m("7.5"));   // the return's credit
    QCOMPARE(label(w.get(), PayBill::NoBaAmt), QStringLiteral("7.50"));
    enterAmount(w.get(), QStringLiteral("110"));
    QAbstractItemModel *lines = w->grid()->proxy();
    QVERIFY(lines->setData(gridIndex(w.get(), lineOfBill(w->document(), first), PayBill::PayAmt), QStringLiteral("100")));
    // 2 × 12.35 = 24.70, so paying 10 leaves 14.70 open.
    QVERIFY(lines->setData(gridIndex(w.get(), lineOfBill(w->document(), second), PayBill::PayAmt), QStringLiteral("10")));
    const QString payId = w->document().billId();
    // No saves the receipt unposted; its lines still block reversal.
    m_prompter->answers.enqueue(Prompter::No);
    QVERIFY(w->SaveBill());
    // The receipt is not posted, and the return's line (empty 本次结算) was stored as well.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail WHERE PayId = ?"), {payId}), 3);
    for (const QString &id : {first, ret}) {
        auto sale = reopen(Kind::Sale, id == ret, id);
        // The first bill (100 allocated) and the return (a zero line) are both refused, so a zero
        // line is enough to block a reversal.
        QCOMPARE(sale->reverse(), SaleBill::ReversalRefused);
    }
    // What stays open: the second bill's 14.70 and the untouched return.
    QHash<QString, Money> open;
    for (const Ledger::OpenBill &b : Ledger::openBills(cnn(), QStringLiteral("C001"))) open.insert(b.billId, b.totAmt - b.paid);
    QCOMPARE(open.size(), 2);
    QCOMPARE(open.value(second), m("14.7"));
    QCOMPARE(open.value(ret), m("-7.5"));
}

void TestPayBill::listShowsItsVariantAndDeletesAllocations()
{
    const QString sale = postedSale("4", "25");
    auto w = editor();
    chooseParty(w.get(), QStringLiteral("C001"));
    enterAmount(w.get(), QStringLiteral("30"));
    // Allocates 30 of the 100 open, as limited by the entered amount.
    w->toggleAllocation(0);
    const QString payId = w->document().billId();
    // Saved unposted, so the list can delete it.
    m_prompter->answers.enqueue(Prompter::No);
    QVERIFY(w->SaveBill());
    auto pay = editor(false);
    // The payment uses the advance type and is posted with Yes, so deleting it is refused with
    // Posted.
    child<QComboBox>(pay.get(), PayBill::PayType)->setCurrentIndex(1);
    chooseParty(pay.get(), QStringLiteral("S01"));
    enterAmount(pay.get(), QStringLiteral("5"));
    const QString paymentId = pay->document().billId();
    m_prompter->answers.enqueue(Prompter::Yes);
    QVERIFY(pay->SaveBill());

    std::unique_ptr<BillList> receipts(PayLists::create(true));
    QCOMPARE(receipts->windowTitle(), QStringLiteral("收款单浏览"));
    QCOMPARE(receipts->functionId(), QStringLiteral("0305"));
    QCOMPARE(receipts->model()->rowCount(), 1);
    QCOMPARE(receipts->model()->value(0, BillListSpec::PartyNameField).toString(), QStringLiteral("华东商行"));
    std::unique_ptr<BillList> payments(PayLists::create(false));
    QCOMPARE(payments->functionId(), QStringLiteral("0204"));
    QCOMPARE(payments->model()->rowCount(), 1);
    QCOMPARE(BillLists::deleteBill(cnn(), PayLists::listDef(false), paymentId),
             BillLists::DeleteResult::Posted);
    QCOMPARE(BillLists::deleteBill(cnn(), PayLists::listDef(true), payId), BillLists::DeleteResult::Deleted);
    // Deleting the receipt also removes all its allocation lines.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail WHERE PayId = ?"), {payId}), 0);
    // The sale's own receivable row from posting remains.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail WHERE BillId = ?"), {sale}), 1);
}

SD_TEST_MAIN(TestPayBill)
} // namespace test_paybill
#include "test_paybill.moc"
