// The bill framework through the sales bill: states and buttons, the save question, validation, the
// one-transaction save and its rollback, the next-bill cycle and the hand-over flags.
#include "billfixture.h"
#include "clock.h"
#include "datagrid.h"
#include "documentwindows.h"
#include "openbilleditor.h"
#include "testmain.h"
#include "tmainfrm.h"
#include "scriptedprompter.h"
#include "testbackends.h"
#include "tfrmsaleedit.h"
#include "utilty.h"
#include <QAbstractItemModelTester>
#include <QLabel>
#include <QTest>

// Registering BillState lets stateTable_data add it as a QTest column and stateTable QFETCH it.
Q_DECLARE_METATYPE(BillState)

namespace test_billeditor {

using namespace BillFixture;

namespace {
// This is the posting question SaveBill asks about an unposted bill. saveQuestion checks it is the
// first message, and voidAndReuse checks it never appears for a voided bill.
const QString Question = QStringLiteral("此单暂未过帐,你要过帐保存吗?");

// Editor owns the window, so each test's editor is destroyed when the test returns. operator->
// lets tests call editor members as e->SaveBill().
struct Editor {
    std::unique_ptr<TFrmSaleEdit> w;
    TFrmSaleEdit *operator->() const { return w.get(); }
};

// A new-bill editor of the variant given by the flags, shown (NewBill has run).
Editor newEditor(bool returnBill = false, bool cashSale = false)
{
    // The editor reads these session flags when it is constructed. They are set just before and
    // cleared right after, so the flags never leak into later editors.
    session().IsReturnBill = returnBill;
    session().IsCashSale = cashSale;
    Editor e{std::make_unique<TFrmSaleEdit>()};
    session().IsReturnBill = session().IsCashSale = false;
    // Without WA_DeleteOnClose, closing the window cannot delete it behind the unique_ptr, which
    // stays its only owner.
    e.w->setAttribute(Qt::WA_DeleteOnClose, false);
    e.w->show();
    return e;
}

// Fills line `line` through the grid model as a clerk would: code, quantity, and a price when given.
void typeLine(TFrmSaleEdit *w, int line, const QString &code, const QString &qty, const QString &price = {})
{
    QAbstractItemModel *m = w->linesModel();
    // Going through setData runs the editor's own handling of a typed cell, as typing would.
    // Column 0 is the code, 3 the quantity and 4 the price.
    QVERIFY(m->setData(m->index(line, 0), code));
    QVERIFY(m->setData(m->index(line, 3), qty));
    // Without a price argument, the line keeps whatever price the editor filled in for the
    // product.
    if (!price.isEmpty()) QVERIFY(m->setData(m->index(line, 4), price));
}

QString cell(TFrmSaleEdit *w, int line, int column)
{
    // The cell is read through the grid's proxy, so line numbers follow the view's order rather
    // than the source model's.
    return w->grid()->proxy()->index(line, column).data().toString();
}
} // namespace

class TestBillEditor : public QObject {
    Q_OBJECT
    ScriptedPrompter *m_prompter = nullptr;

private slots:
    // Global data from initTestCase_data makes QTest run every test function once per row, here
    // once per database backend.
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        TESTDB_SETUP();
        m_prompter = ScriptedPrompter::install();
        // The fixed clock gives every new sale number the date part 240305, which the tests match
        // with startsWith.
        Clock::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        // Seeding runs after setup on each test, so every test starts from the same small shop.
        seed();
    }
    void cleanup()
    {
        // Cleanup clears the fixed clock and the session before tearing down the database, so no
        // flag or time carries into the next test.
        Clock::setNow({});
        resetSession();
        TestDb::tearDown();
    }

    void stateTable_data();
    void stateTable();
    void newBillStartsOpenWithNumberAndOneLine();
    void saveQuestion_data();
    void saveQuestion();
    void validation_data();
    void validation();
    void currentLineWithProductPassesDetailCheck();
    void failedSaveRollsBackEverything_data();
    void failedSaveRollsBackEverything();
    void duplicateNumberOfTwoEditorsIsRefused();
    void newBillCycleAndExistingBillStays();
    void postedBillOpensLockedAndReversalUnlocks();
    void voidAndReuse();
    void handOverFlagsAreCopiedAtCreation();
    void lineCounterSeededFromLoadedLines();
    void bigBillSavesInOneGo();
    void openBillEditorKinds();
    void menuCommandsOpenTheirVariant_data();
    void menuCommandsOpenTheirVariant();
    void printGoesToTheRegisteredHandler();
};

void TestBillEditor::stateTable_data()
{
    QTest::addColumn<BillState>("state");
    QTest::addColumn<bool>("voidOn");
    QTest::addColumn<bool>("reuseOn");
    QTest::addColumn<bool>("postOn");
    QTest::addColumn<bool>("reverseOn");
    QTest::addColumn<QString>("stamp");
    // Only a voided bill can be reused, only a posted one can be reversed, and a reversed bill
    // gets the same buttons as an open one. The stamp text appears only for the voided and posted
    // states.
    QTest::newRow("voided") << BillState::Voided << false << true << false << false << QStringLiteral("已作废");
    QTest::newRow("open") << BillState::Open << true << false << true << false << QString();
    QTest::newRow("posted") << BillState::Posted << false << false << false << true << QStringLiteral("已过帐");
    QTest::newRow("reversed") << BillState::Reversed << true << false << true << false << QString();
}

void TestBillEditor::stateTable()
{
    QFETCH(BillState, state);
    QFETCH(bool, voidOn);
    QFETCH(bool, reuseOn);
    QFETCH(bool, postOn);
    QFETCH(bool, reverseOn);
    QFETCH(QString, stamp);
    Editor e = newEditor();
    // "保存(&S)" is left alone by every state but Reversed, which turns it on.
    button(e.w.get(), "btnSave")->setEnabled(false);
    e->ShowBillState(state);
    QCOMPARE(button(e.w.get(), "btnVoid")->isEnabled(), voidOn);
    QCOMPARE(button(e.w.get(), "btnReuse")->isEnabled(), reuseOn);
    QCOMPARE(button(e.w.get(), "btnPost")->isEnabled(), postOn);
    QCOMPARE(button(e.w.get(), "btnReverse")->isEnabled(), reverseOn);
    // The save button was switched off above, so this shows whether ShowBillState itself turned it
    // on.
    QCOMPARE(button(e.w.get(), "btnSave")->isEnabled(), state == BillState::Reversed);
    QCOMPARE(e->stamp()->text(), stamp);
    // isVisibleTo the window checks the stamp's own visibility, independent of how the editor
    // itself is shown.
    QCOMPARE(e->stamp()->isVisibleTo(e.w.get()), !stamp.isEmpty());
}

void TestBillEditor::newBillStartsOpenWithNumberAndOneLine()
{
    Editor e = newEditor();
    // The number is XS followed by the clock's date as yyMMdd, so 2024-03-05 gives the prefix
    // "XS240305".
    QVERIFY(e->document().billId().startsWith(QStringLiteral("XS240305")));
    QCOMPARE(child<QLineEdit>(e.w.get(), QStringLiteral("EditSaleId"))->text(), e->document().billId());
    QCOMPARE(e->linesModel()->rowCount(), 1);
    // A new bill starts with one empty line, and the line counter already at 1 for it.
    QCOMPARE(e->LineCounter(), 1);
    QCOMPARE(e->state(), BillState::Open);
    QCOMPARE(child<QComboBox>(e.w.get(), QStringLiteral("WareName"))->currentText(), QStringLiteral("主仓库"));
    QCOMPARE(child<QComboBox>(e.w.get(), QStringLiteral("InvoType"))->currentText(), QStringLiteral("收据"));
    QCOMPARE(e->windowTitle(), QStringLiteral("销售单编辑"));
    // The tester checks the lines model for consistency as soon as it is built, and reports any
    // breach as a QtTest failure.
    QAbstractItemModelTester tester(e->linesModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestBillEditor::saveQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("bills");
    QTest::addColumn<bool>("posted");
    QTest::addColumn<int>("receivables");
    // Yes stores the bill posted, with one receivable row. No stores it unposted, with no
    // receivable. Cancel stores nothing.
    QTest::newRow("yes posts and saves") << int(Prompter::Yes) << 1 << true << 1;
    QTest::newRow("no saves unposted") << int(Prompter::No) << 1 << false << 0;
    QTest::newRow("cancel saves nothing") << int(Prompter::Cancel) << 0 << false << 0;
}

void TestBillEditor::saveQuestion()
{
    QFETCH(int, answer);
    QFETCH(int, bills);
    QFETCH(bool, posted);
    QFETCH(int, receivables);
    Editor e = newEditor();
    const QString id = e->document().billId();
    chooseCustomer(e.w.get(), QStringLiteral("C001"));
    typeLine(e.w.get(), 0, QStringLiteral("P001"), QStringLiteral("3"));
    // The answer is queued before SaveBill, so the scripted prompter hands it to the posting
    // question.
    m_prompter->answers.enqueue(Prompter::Button(answer));
    // SaveBill returns true exactly in the rows where a bill gets stored.
    QCOMPARE(e->SaveBill(), bills == 1);

    QCOMPARE(m_prompter->messages.first().text, Question);
    QCOMPARE(m_prompter->messages.first().buttons, Prompter::Yes | Prompter::No | Prompter::Cancel);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleMaster WHERE SaleId = ?"), {id}), bills);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleDetail WHERE SaleId = ?"), {id}), bills);
    // A receivable row for the bill exists only when it was saved posted.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail WHERE BillId = ?"), {id}), receivables);
    if (bills) {
        QCOMPARE(flagOf(scalarSql(cnn(), QStringLiteral("SELECT ConfTag FROM SaleMaster WHERE SaleId = ?"), {id})),
                 posted);
        QCOMPARE(m_prompter->lastText(), QStringLiteral("恭喜！您已成功保存！"));
        // The first stored sale moves the SaleMaster counter from 0 (no BillId row) to 1.
        QCOMPARE(counter(QStringLiteral("SaleMaster")), 1);
    } else {
        // After Cancel, the question is the only message shown. The bill keeps its state and
        // number, and the counter is not consumed.
        QCOMPARE(m_prompter->messages.size(), 1);
        QCOMPARE(e->state(), BillState::Open);
        QCOMPARE(e->document().billId(), id);
        QCOMPARE(counter(QStringLiteral("SaleMaster")), 0);
    }
}

void TestBillEditor::validation_data()
{
    QTest::addColumn<QString>("custId");
    QTest::addColumn<bool>("warehouse");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("duplicate");
    QTest::addColumn<QString>("message");
    // Each row leaves exactly one check failing: an empty code, an unknown code, a number already
    // taken, no customer, or no warehouse.
    QTest::newRow("empty first line") << "C001" << true << "" << false << QStringLiteral("商品不能为空!!");
    QTest::newRow("unknown product") << "C001" << true << "ZZ9" << false << QStringLiteral("查无商品:ZZ9!!!");
    QTest::newRow("duplicate number") << "C001" << true << "P001" << true << QStringLiteral("单号重复！");
    QTest::newRow("no customer") << "" << true << "P001" << false << QStringLiteral("客户不能为空！");
    QTest::newRow("no warehouse") << "C001" << false << "P001" << false << QStringLiteral("仓库不能为空！");
}

void TestBillEditor::validation()
{
    QFETCH(QString, custId);
    QFETCH(bool, warehouse);
    QFETCH(QString, code);
    QFETCH(bool, duplicate);
    QFETCH(QString, message);
    Editor e = newEditor();
    if (!custId.isEmpty()) chooseCustomer(e.w.get(), custId);
    // Index -1 empties the warehouse box.
    if (!warehouse) child<QComboBox>(e.w.get(), QStringLiteral("WareName"))->setCurrentIndex(-1);
    if (!code.isEmpty()) typeLine(e.w.get(), 0, code, QStringLiteral("2"));
    if (duplicate) {
        // The other row has a different SaleId but the same displayed number. This shows the
        // duplicate check compares EditSaleId rather than the key.
        runSql(cnn(), QStringLiteral("INSERT INTO SaleMaster (SaleId, EditSaleId) VALUES ('OTHER', ?)"),
               {e->document().text(QStringLiteral("EditSaleId"))});
    }
    QVERIFY(!e->SaveBill());
    // Exactly one message is expected, so validation stops at the first failure, and a refused
    // bill never reaches the posting question.
    QCOMPARE(m_prompter->texts(), QStringList{message});
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleMaster WHERE SaleId = ?"), {e->document().billId()}), 0);
    // A missing customer also marks the customer box through BillEditor::MarkedProperty.
    if (message == QStringLiteral("客户不能为空！"))
        QVERIFY(child<QComboBox>(e.w.get(), QStringLiteral("CustId"))->property(BillEditor::MarkedProperty).toBool());
}

void TestBillEditor::currentLineWithProductPassesDetailCheck()
{
    // A product typed into the only line, plus an appended line nobody touched: the empty one is dropped.
    Editor e = newEditor();
    chooseCustomer(e.w.get(), QStringLiteral("C001"));
    typeLine(e.w.get(), 0, QStringLiteral("P002"), QStringLiteral("1"));
    // The appended line gets no code, so it is the one dropped at save.
    e->addLine();
    m_prompter->answers.enqueue(Prompter::No);
    const QString id = e->document().billId();
    QVERIFY(e->SaveBill());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleDetail WHERE SaleId = ?"), {id}), 1);
}

void TestBillEditor::failedSaveRollsBackEverything_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("when");
    QTest::newRow("writing the master") << "SaleMaster" << "INSERT" << "";
    QTest::newRow("writing the lines") << "SaleDetail" << "INSERT" << "";
    QTest::newRow("writing the receivable rows") << "PayMentDetail" << "INSERT" << "";
    // Each row breaks one write of a cash sale through a trigger. The last row breaks only the
    // update of the SaleMaster counter.
    QTest::newRow("writing the receipt") << "PayMent" << "INSERT" << "";
    QTest::newRow("counting the sale") << "BillId" << "UPDATE" << "NEW.BillName = 'SaleMaster'";
}

void TestBillEditor::failedSaveRollsBackEverything()
{
    QFETCH(QString, table);
    QFETCH(QString, event);
    QFETCH(QString, when);
    // A cash sale sends master, lines, receipt and receivable rows and consumes two counters; a failure
    // at any of these steps leaves none of it stored.
    Editor e = newEditor(false, true);
    const QString id = e->document().billId();
    chooseCustomer(e.w.get(), QStringLiteral("C001"));
    typeLine(e.w.get(), 0, QStringLiteral("P001"), QStringLiteral("5"));
    // The trigger is installed after the line is typed, so only the save meets it.
    breakWrites(table, event, when);
    // Answering Yes posts the bill, so the receivable rows are part of the same save and must roll
    // back too.
    m_prompter->answers.enqueue(Prompter::Yes);
    QVERIFY(!e->SaveBill());
    QCOMPARE(m_prompter->lastText(), QStringLiteral("抱歉！您的保存失败！"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleMaster")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleDetail")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMent")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail")), 0);
    // Both counters still read 0, so the counter updates were undone with the rows.
    QCOMPARE(counter(QStringLiteral("PayMent")), 0);
    QCOMPARE(counter(QStringLiteral("SaleMaster")), 0);
    // The window keeps the bill as it was before the attempt: same number, its line, not posted.
    QCOMPARE(e->document().billId(), id);
    QCOMPARE(e->linesModel()->rowCount(), 1);
    QCOMPARE(e->state(), BillState::Open);
    QVERIFY(e->document().sideRows().isEmpty());
}

void TestBillEditor::duplicateNumberOfTwoEditorsIsRefused()
{
    Editor a = newEditor();
    Editor b = newEditor();
    // Both editors get the same number, because the counter only moves when a bill is saved.
    QCOMPARE(a->document().billId(), b->document().billId());
    for (TFrmSaleEdit *w : {a.w.get(), b.w.get()}) {
        chooseCustomer(w, QStringLiteral("C001"));
        typeLine(w, 0, QStringLiteral("P001"), QStringLiteral("1"));
    }
    m_prompter->answers.enqueue(Prompter::No);
    QVERIFY(a->SaveBill());
    m_prompter->clear();
    // The second save finds the number taken and stops at the duplicate check. It shows only that
    // message and no posting question.
    QVERIFY(!b->SaveBill());
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("单号重复！")});
}

void TestBillEditor::newBillCycleAndExistingBillStays()
{
    Editor e = newEditor();
    const QString first = e->document().billId();
    chooseCustomer(e.w.get(), QStringLiteral("C001"));
    typeLine(e.w.get(), 0, QStringLiteral("P001"), QStringLiteral("2"));
    m_prompter->answers.enqueue(Prompter::No);
    QVERIFY(e->SaveBill());
    // After saving a new bill, the editor moves to a fresh bill with a new number on the same
    // date, one empty line, and no existing bill behind it.
    QVERIFY(e->document().billId() != first);
    QVERIFY(e->document().billId().startsWith(QStringLiteral("XS240305")));
    QCOMPARE(e->linesModel()->rowCount(), 1);
    QVERIFY(e->document().lineValue(0, QStringLiteral("EditProdId")).toString().isEmpty());
    QVERIFY(!e->OpenExisting());

    // An editor on the saved bill stays on it after saving.
    std::unique_ptr<TFrmSaleEdit> x(new TFrmSaleEdit);
    x->setAttribute(Qt::WA_DeleteOnClose, false);
    QVERIFY(x->OpenBill(first));
    x->show();
    typeLine(x.get(), 0, QStringLiteral("P001"), QStringLiteral("4"));
    m_prompter->answers.enqueue(Prompter::No);
    QVERIFY(x->SaveBill());
    QCOMPARE(x->document().billId(), first);
    QCOMPARE(qtyOf(scalarSql(cnn(), QStringLiteral("SELECT Quantity FROM SaleDetail WHERE SaleId = ?"), {first})),
             Quantity(4));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleMaster")), 1);
}

void TestBillEditor::postedBillOpensLockedAndReversalUnlocks()
{
    Editor e = newEditor();
    const QString id = e->document().billId();
    chooseCustomer(e.w.get(), QStringLiteral("C001"));
    typeLine(e.w.get(), 0, QStringLiteral("P001"), QStringLiteral("2"));
    m_prompter->answers.enqueue(Prompter::Yes);
    QVERIFY(e->SaveBill());

    std::unique_ptr<TFrmSaleEdit> x(new TFrmSaleEdit);
    x->setAttribute(Qt::WA_DeleteOnClose, false);
    QVERIFY(x->OpenBill(id));
    x->show();
    // A posted bill opens locked: only reversal is offered, and SaveBill refuses it.
    QCOMPARE(x->stamp()->text(), QStringLiteral("已过帐"));
    QVERIFY(!button(x.get(), "btnSave")->isEnabled());
    QVERIFY(button(x.get(), "btnReverse")->isEnabled());
    QVERIFY(!button(x.get(), "btnVoid")->isEnabled());
    QVERIFY(!button(x.get(), "btnPost")->isEnabled());
    QVERIFY(!x->SaveBill());

    button(x.get(), "btnReverse")->click();
    QVERIFY(!x->stamp()->isVisibleTo(x.get()));
    QVERIFY(button(x.get(), "btnVoid")->isEnabled());
    QVERIFY(button(x.get(), "btnPost")->isEnabled());
    QVERIFY(button(x.get(), "btnSave")->isEnabled());
    // Nothing reaches the database before the save.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail WHERE BillId = ?"), {id}), 1);
    m_prompter->answers.enqueue(Prompter::No);
    QVERIFY(x->SaveBill());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail WHERE BillId = ?"), {id}), 0);
    QVERIFY(!flagOf(scalarSql(cnn(), QStringLiteral("SELECT ConfTag FROM SaleMaster WHERE SaleId = ?"), {id})));
}

void TestBillEditor::voidAndReuse()
{
    Editor e = newEditor();
    const QString id = e->document().billId();
    // "重用" on a bill that is not voided does nothing.
    e->ReuseBill();
    QCOMPARE(e->state(), BillState::Open);
    chooseCustomer(e.w.get(), QStringLiteral("C001"));
    typeLine(e.w.get(), 0, QStringLiteral("P001"), QStringLiteral("2"));
    button(e.w.get(), "btnVoid")->click();
    QCOMPARE(e->state(), BillState::Voided);
    QCOMPARE(e->stamp()->text(), QStringLiteral("已作废"));
    // Voiding a bill that is already voided keeps it voided.
    e->VoidBill();
    QCOMPARE(e->state(), BillState::Voided);
    // A voided bill is saved without the posting question.
    QVERIFY(e->SaveBill());
    QVERIFY(!m_prompter->texts().contains(Question));
    QVERIFY(flagOf(scalarSql(cnn(), QStringLiteral("SELECT CancTag FROM SaleMaster WHERE SaleId = ?"), {id})));

    std::unique_ptr<TFrmSaleEdit> x(new TFrmSaleEdit);
    x->setAttribute(Qt::WA_DeleteOnClose, false);
    QVERIFY(x->OpenBill(id));
    QCOMPARE(x->state(), BillState::Voided);
    // A voided bill cannot be posted until it is reused.
    QVERIFY(!x->PostBill());
    button(x.get(), "btnReuse")->click();
    QCOMPARE(x->state(), BillState::Open);
    m_prompter->answers.enqueue(Prompter::No);
    QVERIFY(x->SaveBill());
    // Reusing and saving clears CancTag in the database.
    QVERIFY(!flagOf(scalarSql(cnn(), QStringLiteral("SELECT CancTag FROM SaleMaster WHERE SaleId = ?"), {id})));
}

void TestBillEditor::handOverFlagsAreCopiedAtCreation()
{
    session().IsReturnBill = true;
    std::unique_ptr<TFrmSaleEdit> w(new TFrmSaleEdit);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // Changing the flags after construction has no effect. The editor keeps the values it read at
    // creation: return bill on, cash sale off.
    session().IsReturnBill = false;
    session().IsCashSale = true;
    w->show();
    QVERIFY(w->IsReturnBill());
    QVERIFY(!w->IsCashSale());
    // A return bill's number starts with TX instead of XS, and its RetuTag is set from the start.
    QVERIFY(w->document().billId().startsWith(QStringLiteral("TX")));
    QVERIFY(w->document().flag(QStringLiteral("RetuTag")));
    QCOMPARE(w->windowTitle(), QStringLiteral("销售退货单编辑"));
    QCOMPARE(child<QLabel>(w.get(), QStringLiteral("numberLabel"))->text(), QStringLiteral("退货单号"));
}

void TestBillEditor::lineCounterSeededFromLoadedLines()
{
    runSql(cnn(), QStringLiteral("INSERT INTO SaleMaster (SaleId, EditSaleId, CustId, WareName) VALUES "
                                 "('XS1', 'XS1', 'C001', '主仓库')"));
    // The loaded lines have Cs 7 and 3, not 1 and 2.
    runSql(cnn(), QStringLiteral("INSERT INTO SaleDetail (SaleId, ProdId, EditProdId, Quantity, UnitPric, Cs) VALUES "
                                 "('XS1', 'P001', 'P001', 1, 10, 7), ('XS1', 'P002', 'P002', 1, 5, 3)"));
    std::unique_ptr<TFrmSaleEdit> w(new TFrmSaleEdit);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    QVERIFY(w->OpenBill(QStringLiteral("XS1")));
    // The counter takes the highest Cs among the loaded lines (7), not their count (2), so the
    // next line gets 8.
    QCOMPARE(w->LineCounter(), 7);
    const int line = w->addLine();
    QCOMPARE(w->document().lineValue(line, QStringLiteral("Cs")).toInt(), 8);
    // An unknown bill id makes OpenBill return false.
    QVERIFY(!w->OpenBill(QStringLiteral("NOSUCH")));
}

void TestBillEditor::bigBillSavesInOneGo()
{
    Editor e = newEditor();
    const QString id = e->document().billId();
    chooseCustomer(e.w.get(), QStringLiteral("C001"));
    const QStringList codes = {QStringLiteral("P001"), QStringLiteral("P002"), QStringLiteral("P003")};
    // A server gets the lines in one statement: each keeps its own values.
    const int lines = 200;
    for (int i = 0; i < lines; ++i) {
        const int line = i == 0 ? 0 : e->addLine();
        typeLine(e.w.get(), line, codes[i % 3], QStringLiteral("1.5"));
    }
    m_prompter->answers.enqueue(Prompter::Yes);
    // On failure, every message the prompter showed is joined with '|' into the test's output.
    QVERIFY2(e->SaveBill(), qPrintable(m_prompter->texts().join(u'|')));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleDetail WHERE SaleId = ?"), {id}), lines);
    // 67 × 10 + 67 × 5 + 66 × 2.5 = 1170 per piece, × 1.5 = 1755, at the customer's 95 %: 1667.25.
    QCOMPARE(moneyOf(scalarSql(cnn(), QStringLiteral("SELECT TotAmt FROM PayMentDetail WHERE BillId = ?"), {id})),
             Money::parse(QStringLiteral("1667.25")).value());
    // The highest Cs equals the line count, so the 200 lines are numbered 1 to 200 without gaps.
    QCOMPARE(count(QStringLiteral("SELECT MAX(Cs) FROM SaleDetail WHERE SaleId = ?"), {id}), lines);
    // Cs n holds codes[(n-1) % 3]: 1 P001, 2 P002, 3 P003, 101 P002, 200 P002. This shows each
    // line kept its own values.
    for (const int cs : {1, 2, 3, 101, lines})
        QCOMPARE(scalarSql(cnn(), QStringLiteral("SELECT ProdId FROM SaleDetail WHERE SaleId = ? AND Cs = ?"), {id, cs})
                     .toString().trimmed(),
                 codes[(cs - 1) % 3]);
}

void TestBillEditor::openBillEditorKinds()
{
    // Registering the sale edit windows lets OpenBillEditor find an editor by kind name.
    registerSaleEditWindows();
    runSql(cnn(), QStringLiteral("INSERT INTO SaleMaster (SaleId, EditSaleId, CustId, WareName, RetuTag, CashTag) "
                                 "VALUES ('TX1', 'TX1', 'C001', '主仓库', ?, ?)"),
           {Dialect::flag(true), Dialect::flag(false)});
    session().IsReturnBill = false;
    session().IsCashSale = true;
    // The session says cash sale and not a return. The editor ignores this and takes its flags
    // from the requested kind and bill, as the checks below show.
    std::unique_ptr<BillEditor> e(OpenBillEditor(QStringLiteral("销售退货"), QStringLiteral("TX1")));
    QVERIFY(e);
    e->setAttribute(Qt::WA_DeleteOnClose, false);
    QVERIFY(e->OpenExisting());
    QVERIFY(e->IsReturnBill());
    QVERIFY(!e->IsCashSale());
    QCOMPARE(e->document().billId(), QStringLiteral("TX1"));
    QCOMPARE(e->windowTitle(), QStringLiteral("销售退货单编辑"));
    // The flags come back after the editor was created.
    QVERIFY(!session().IsReturnBill);
    QVERIFY(session().IsCashSale);
    // An unknown kind gives null, and so does a known kind with an unknown bill id.
    QVERIFY(!OpenBillEditor(QStringLiteral("没有这种单据"), QStringLiteral("TX1")));
    QVERIFY(!OpenBillEditor(QStringLiteral("往来销售"), QStringLiteral("NOSUCH")));
}

void TestBillEditor::menuCommandsOpenTheirVariant_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("returnBill");
    QTest::addColumn<bool>("cashSale");
    QTest::addColumn<QString>("title");
    QTest::newRow("credit sale") << "sale.bill.new" << false << false << QStringLiteral("销售出货单");
    QTest::newRow("cash sale") << "sale.cash.new" << false << true << QStringLiteral("现款销售单");
    QTest::newRow("return") << "sale.return.new" << true << false << QStringLiteral("销售退货");
}

void TestBillEditor::menuCommandsOpenTheirVariant()
{
    QFETCH(QString, command);
    QFETCH(bool, returnBill);
    QFETCH(bool, cashSale);
    QFETCH(QString, title);
    registerDocumentWindows();
    TMainFrm main;
    main.show();
    // Updating command states first is needed for the enabled check on the action.
    main.updateCommandStates();
    QVERIFY(main.action(command));
    QVERIFY(main.action(command)->isEnabled());
    // The flags are set to the opposite of what the command should give, so the checks prove the
    // command sets them itself.
    session().IsReturnBill = !returnBill;
    session().IsCashSale = !cashSale;
    auto *w = qobject_cast<TFrmSaleEdit *>(main.runCommand(command));
    QVERIFY(w);
    QCOMPARE(w->IsReturnBill(), returnBill);
    QCOMPARE(w->IsCashSale(), cashSale);
    QCOMPARE(child<QLabel>(w, QStringLiteral("titleLabel"))->text(), title);
    QCOMPARE(w->document().flag(QStringLiteral("CashTag")), cashSale);
    // The number prefix follows the return flag: TX for returns, XS otherwise.
    QCOMPARE(w->document().billId().left(2), returnBill ? QStringLiteral("TX") : QStringLiteral("XS"));
    // The command puts the flags back once the editor exists.
    QCOMPARE(session().IsReturnBill, !returnBill);
    QCOMPARE(session().IsCashSale, !cashSale);
}

void TestBillEditor::printGoesToTheRegisteredHandler()
{
    QString printed;
    // The handler captures printed by reference and is registered for SaleMaster. Clicking 打印
    // calls it with the editor.
    BillEditor::setPrintHandler(QStringLiteral("SaleMaster"),
                                [&printed](BillEditor &b) { printed = b.document().billId(); });
    Editor e = newEditor();
    button(e.w.get(), "btnPrint")->click();
    // The handler is removed before the test returns, so it cannot outlive printed or reach later
    // tests.
    BillEditor::setPrintHandler(QStringLiteral("SaleMaster"), {});
    QCOMPARE(printed, e->document().billId());
}

SD_TEST_MAIN(TestBillEditor)
} // namespace test_billeditor
#include "test_billeditor.moc"
