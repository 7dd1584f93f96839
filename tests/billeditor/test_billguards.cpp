// What keeps a bill sound whatever the clerk types or other windows do meanwhile: numeric cells within their
// column's range, text cut to its column, posted bills read-only, saves that read the stored state again,
// internal ids drawn at save, and what the editor shows (marks, stamp, footers, buttons).
#include "billfixture.h"
#include "clock.h"
#include "datagrid.h"
#include "schema.h"
#include "scriptedprompter.h"
#include "testbackends.h"
#include "testmain.h"
#include "tfrmsaleedit.h"
#include "utilty.h"
#include <QAbstractItemView>
#include <QDateTimeEdit>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSqlError>
#include <QTest>

namespace test_billguards {

using namespace BillFixture;

namespace {
std::unique_ptr<TFrmSaleEdit> newEditor(bool cashSale = false)
{
    // The flag is set only while the editor is being built and cleared straight after, so the
    // constructor is where a cash sale is decided, and later editors in the same test open as
    // ordinary sales unless they ask again.
    session().IsCashSale = cashSale;
    auto w = std::make_unique<TFrmSaleEdit>();
    session().IsCashSale = false;
    // Deletion on close stays off so the unique_ptr remains the widget's only owner; with it on, a
    // close would free a widget the pointer still holds.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    return w;
}

// Returns nullptr when the bill cannot be loaded, and callers check that before using the window;
// the window is shown only after the bill is in it.
std::unique_ptr<TFrmSaleEdit> openEditor(const QString &id)
{
    auto w = std::make_unique<TFrmSaleEdit>();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    if (!w->OpenBill(id)) return nullptr;
    w->show();
    return w;
}

int column(TFrmSaleEdit *w, const QString &field)
{
    return w->linesModel()->columnOf(field);
}

// Writes text through the model's setData as a cell edit would, and returns whether the model took
// it; the numeric tests compare this result against the expected refusal.
bool type(TFrmSaleEdit *w, int line, const QString &field, const QString &text)
{
    QAbstractItemModel *m = w->linesModel();
    return m->setData(m->index(line, column(w, field)), text);
}

// The price cell is written only when a price is given, so an empty price leaves whatever the line
// already holds in that cell.
void fillLine(TFrmSaleEdit *w, int line, const QString &code, const QString &qty, const QString &price = {})
{
    QVERIFY(type(w, line, QStringLiteral("EditProdId"), code));
    QVERIFY(type(w, line, QStringLiteral("Quantity"), qty));
    if (!price.isEmpty()) QVERIFY(type(w, line, QStringLiteral("UnitPric"), price));
}

// A saved bill of C001 with one line of P001; posted when asked.
QString savedBill(ScriptedPrompter *p, bool posted)
{
    auto e = newEditor();
    // The id is read before the save, and callers later open the bill by it, so for a lone bill
    // the id held before saving is the one stored.
    const QString id = e->document().billId();
    chooseCustomer(e.get(), QStringLiteral("C001"));
    fillLine(e.get(), 0, QStringLiteral("P001"), QStringLiteral("2"));
    // The save asks one question; per the helper's comment a Yes leaves the bill posted and a No
    // leaves it open.
    p->answers.enqueue(posted ? Prompter::Yes : Prompter::No);
    // A refused save yields an empty id, which callers test for before going on.
    if (!e->SaveBill()) return {};
    // Cleared so the test itself starts with no queued answers and no messages left over from
    // making the bill.
    p->clear();
    return id;
}
} // namespace

class TestBillGuards : public QObject {
    Q_OBJECT
    ScriptedPrompter *m_prompter = nullptr;

private slots:
    // Every test runs once for each backend row added here; tests that skip on anything but SQLite
    // therefore run only once.
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        TESTDB_SETUP();
        m_prompter = ScriptedPrompter::install();
        // The clock is fixed before seeding, and bill numbers take their date from it: 2024-03-05
        // gives the "XS240305" prefix checked in the id test.
        Clock::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        seed();
    }
    void cleanup()
    {
        // Clears the fixed time and the session so nothing carries into the next test, such as a
        // cash-sale flag.
        Clock::setNow({});
        resetSession();
        TestDb::tearDown();
    }

    void markedCustomerBoxOpensItsPopup();
    void numericCellsKeepToTheirColumn_data();
    void numericCellsKeepToTheirColumn();
    void overflowingAmountsNeverThrow();
    void schemaRefusesWhatDoesNotFit_data();
    void schemaRefusesWhatDoesNotFit();
    void copiedAddressIsCutToTheRemark();
    void overLongSideRowIsRefusedNamingTheField();
    void postedBillIsReadOnlyUntilReversed();
    void saveRereadsTheStoredBill_data();
    void saveRereadsTheStoredBill();
    void twoNewBillsGetTheirOwnIds();
    void twoCashSalesGetTheirOwnReceipts();
    void billDateIsKeptInRange();
    void footersShowWholeFiguresInTheColumnFormat();
    void editorBesideAnotherWindowMovesToShowItsColumns();
    void stampOverlaysTheHeader();
    void buttonsFollowWhatExists();
    void costPriceHasOneRule();
};

void TestBillGuards::markedCustomerBoxOpensItsPopup()
{
    // The grid refuses the focus without a customer and marks the box; opening the box's popup then must
    // neither crash nor lose the mark's colour through a style sheet.
    if (TestDb::backend() != Backend::SQLite) QSKIP("no data involved");
    auto e = newEditor();
    // The window must be exposed and active, or the focus change and the mouse click never reach
    // it.
    QVERIFY(QTest::qWaitForWindowExposed(e.get()));
    e->activateWindow();
    QApplication::setActiveWindow(e.get());
    auto *cust = child<QComboBox>(e.get(), QStringLiteral("CustId"));
    // Moving focus to the grid while no customer is chosen is what marks the customer box.
    e->grid()->view()->setFocus();
    QVERIFY(cust->property(BillEditor::MarkedProperty).toBool());
    // Two rounds check that the popup still opens after a refused save has marked the box again.
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(cust, Qt::LeftButton);
        QTRY_VERIFY(cust->view()->isVisible());
        cust->hidePopup();
        QTRY_VERIFY(!cust->view()->isVisible());
        // The same after the save's "客户不能为空！".
        fillLine(e.get(), 0, QStringLiteral("P001"), QStringLiteral("2"));
        // The line is filled but the customer is still missing, so the save is refused for that
        // reason alone.
        QVERIFY(!e->SaveBill());
        QCOMPARE(m_prompter->lastText(), QStringLiteral("客户不能为空！"));
        QVERIFY(cust->property(BillEditor::MarkedProperty).toBool());
    }
    // The mark is carried by the palette's Base colour, not by a style sheet that the popup could
    // override.
    QVERIFY(cust->styleSheet().isEmpty());
    QCOMPARE(cust->palette().color(QPalette::Base), QColor(Qt::yellow));
    chooseCustomer(e.get(), QStringLiteral("C001"));
    // Choosing a customer removes both the mark and the yellow background.
    QVERIFY(!cust->property(BillEditor::MarkedProperty).toBool());
    QVERIFY(cust->palette().color(QPalette::Base) != QColor(Qt::yellow));
}

void TestBillGuards::numericCellsKeepToTheirColumn_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    // An empty stored value means the cell must refuse the text and keep its previous value.
    QTest::addColumn<QString>("stored");   // "" when refused
    QTest::addColumn<QString>("message");  // part of the refusal
    const QString qty = QStringLiteral("Quantity");
    const QString price = QStringLiteral("UnitPric");
    // A 13-digit barcode lands in quantity as a number far beyond the quantity range.
    QTest::newRow("barcode into quantity") << qty << "6901234567892" << "" << QStringLiteral("数量超出范围");
    QTest::newRow("letters in quantity") << qty << "12a" << "" << QStringLiteral("数量请输入数字");
    QTest::newRow("largest quantity") << qty << "9999999.99" << "9999999.99" << "";
    // 9999999.996 rounds to 10000000.00, one past the range, so the refusal is expected to name
    // the limit 9999999.99.
    QTest::newRow("quantity rounding past the range") << qty << "9999999.996" << "" << QStringLiteral("9999999.99");
    QTest::newRow("negative quantity") << qty << "-3.25" << "-3.25" << "";
    // Prices are stored with four decimals, so 15 integer digits read back with ".0000" appended;
    // a 16th digit no longer fits.
    QTest::newRow("15-digit price") << price << "123456789012345" << "123456789012345.0000" << "";
    QTest::newRow("16-digit price") << price << "1234567890123456" << "" << QStringLiteral("单价超出范围");
    QTest::newRow("letters in price") << price << "7.5元" << "" << QStringLiteral("单价请输入数字");
}

void TestBillGuards::numericCellsKeepToTheirColumn()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    if (TestDb::backend() != Backend::SQLite) QSKIP("no data involved");
    auto e = newEditor();
    // The line is filled first, so a refused value has an earlier value to fall back to.
    fillLine(e.get(), 0, QStringLiteral("P002"), QStringLiteral("4"), QStringLiteral("3.75"));
    const QString before = e->document().lineValue(0, field).toString();
    QCOMPARE(type(e.get(), 0, field, typed), !stored.isEmpty());
    // On refusal the cell must still hold what it held before the typing.
    QCOMPARE(e->document().lineValue(0, field).toString(), stored.isEmpty() ? before : stored);
    // The refusal is told once control returns to the event loop.
    QTRY_COMPARE(m_prompter->messages.size(), stored.isEmpty() ? 1 : 0);
    if (!stored.isEmpty()) return;
    QVERIFY2(m_prompter->lastText().contains(message), qPrintable(m_prompter->lastText()));
    QCOMPARE(m_prompter->messages.last().icon, Prompter::Icon::Warning);
}

void TestBillGuards::overflowingAmountsNeverThrow()
{
    // 900000000000 × 9999999 = 8999999100000000000: no money holds it.
    auto e = newEditor();
    chooseCustomer(e.get(), QStringLiteral("C001"));
    // 9999999 is the largest whole quantity, and together with this price the amount exceeds
    // anything Money can hold.
    fillLine(e.get(), 0, QStringLiteral("P001"), QStringLiteral("9999999"), QStringLiteral("900000000000"));
    const int amt = column(e.get(), SaleBill::Amt);
    // The cell shows the grid's overflow text and the footer shows "####", not a wrong figure.
    QCOMPARE(e->grid()->proxy()->index(0, amt).data().toString(), datagrid::OverflowText);
    QCOMPARE(e->grid()->footerText(amt), QStringLiteral("####"));
    QVERIFY(!e->grab().isNull());   // paints every cell and the footer

    // Posting checks each line's amount and refuses with the row number, leaving the bill Open.
    QVERIFY(!e->PostBill());
    QCOMPARE(m_prompter->lastText(), QStringLiteral("第1行金额超出范围！"));
    QCOMPARE(e->state(), BillState::Open);
    // A Yes is queued in case the save asks its question; the save is refused anyway with the same
    // message, and no master row is written.
    m_prompter->answers.enqueue(Prompter::Yes);
    QVERIFY(!e->SaveBill());
    QCOMPARE(m_prompter->lastText(), QStringLiteral("第1行金额超出范围！"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleMaster")), 0);

}

void TestBillGuards::schemaRefusesWhatDoesNotFit_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    // An empty error means the value must fit; otherwise the error text must contain the given
    // part.
    QTest::addColumn<QString>("error");   // part of it; "" when the value fits
    QTest::newRow("remark of 30") << "SaleMaster" << "Remark" << QVariant(QString(30, u'路')) << "";
    QTest::newRow("remark of 31") << "SaleMaster" << "Remark" << QVariant(QString(31, u'路'))
                                  << QStringLiteral("SaleMaster.Remark 最多 30 个字符");
    // -9999999.99 sits exactly at the quantity limit, while 10000000 is one past it, and the error
    // names both the column and the value.
    QTest::newRow("qty at its limit") << "SaleDetail" << "Quantity" << QVariant("-9999999.99") << "";
    QTest::newRow("qty past it") << "SaleDetail" << "Quantity" << QVariant("10000000")
                                 << QStringLiteral("SaleDetail.Quantity 的值 10000000 超出范围");
    QTest::newRow("qty as a double") << "SaleDetail" << "Quantity" << QVariant(12345678.5) << QStringLiteral("超出范围");
    // 15 integer digits plus four decimals fit the money column; a 16th integer digit does not.
    QTest::newRow("money of 15 digits") << "PayMentDetail" << "TotAmt" << QVariant("876543210987654.3219") << "";
    QTest::newRow("money of 16 digits") << "PayMentDetail" << "TotAmt" << QVariant("1876543210987654")
                                        << QStringLiteral("超出范围");
    QTest::newRow("money not a number") << "PayMentDetail" << "TotAmt" << QVariant("12,5x")
                                        << QStringLiteral("不是有效的数值");
    // DisCount is checked against a lower bound of 0, so -5 is refused.
    QTest::newRow("byte below 0") << "SaleMaster" << "DisCount" << QVariant(-5) << QStringLiteral("超出范围");
    // A null value is accepted for a text column.
    QTest::newRow("null fits") << "SaleMaster" << "Remark" << QVariant() << "";
}

void TestBillGuards::schemaRefusesWhatDoesNotFit()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QString, error);
    // Runs once only, since the check uses the schema alone and touches no database.
    if (TestDb::backend() != Backend::SQLite) QSKIP("no data involved");
    const Schema::Table *t = Schema::findTable(table);
    QVERIFY(t);
    // Returns an empty string when the value fits, or else a message naming the problem.
    const QString e = Schema::fitError(*t, *t->column(column), value);
    if (error.isEmpty()) QVERIFY2(e.isEmpty(), qPrintable(e));
    else QVERIFY2(e.contains(error), qPrintable(e));
}

void TestBillGuards::copiedAddressIsCutToTheRemark()
{
    // 40 characters of address into a remark of 30: saved on both backends, cut to its first 30.
    const QString address = QStringLiteral("江苏省南京市鼓楼区中山北路一百二十三号华东商贸大厦十七层一七零八室联系人王先生甲");
    // Guards the literal's length, so cutting it to 30 really removes 10 characters.
    QCOMPARE(address.size(), 40);
    // Stored on C002 so that choosing that customer copies the address into the remark.
    runSql(cnn(), QStringLiteral("UPDATE Customers SET Address = ? WHERE CustId = 'C002'"), {address});
    auto e = newEditor();
    // The widgets' maximum lengths match the column widths: 30 for the remark and 20 for the
    // visible bill number.
    QCOMPARE(child<QLineEdit>(e.get(), QStringLiteral("Remark"))->maxLength(), 30);
    QCOMPARE(child<QLineEdit>(e.get(), QStringLiteral("SaleOrdeId"))->maxLength(), 20);
    chooseCustomer(e.get(), QStringLiteral("C002"));
    QCOMPARE(child<QLineEdit>(e.get(), QStringLiteral("Remark"))->text(), address.left(30));
    fillLine(e.get(), 0, QStringLiteral("P003"), QStringLiteral("3"));
    const QString id = e->document().billId();
    m_prompter->answers.enqueue(Prompter::No);
    // On failure the prompter's messages are joined into the failure text.
    QVERIFY2(e->SaveBill(), qPrintable(m_prompter->texts().join(u'|')));
    // Trimmed before comparing, so trailing blanks the backend may keep in the column do not
    // decide the result.
    QCOMPARE(scalarSql(cnn(), QStringLiteral("SELECT Remark FROM SaleMaster WHERE SaleId = ?"), {id}).toString().trimmed(),
             address.left(30));
}

void TestBillGuards::overLongSideRowIsRefusedNamingTheField()
{
    // Values the bill's rules write elsewhere are checked before anything is written, the same on both backends.
    auto e = newEditor();
    chooseCustomer(e.get(), QStringLiteral("C001"));
    fillLine(e.get(), 0, QStringLiteral("P001"), QStringLiteral("2"));
    // The side row goes straight into the document's pending inserts: a RelaId of 11 characters,
    // one more than the 10 the column allows.
    e->document().sideRows().inserts.append(
        {QStringLiteral("PayMentDetail"),
         {{QStringLiteral("BillId"), e->document().billId()}, {QStringLiteral("RelaId"), QString(11, u'K')}}});
    m_prompter->answers.enqueue(Prompter::No);
    // The save is refused with a message naming table and column, and neither the master nor the
    // side table is written.
    QVERIFY(!e->SaveBill());
    QVERIFY2(m_prompter->lastText().contains(QStringLiteral("PayMentDetail.RelaId 最多 10 个字符")),
             qPrintable(m_prompter->lastText()));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleMaster")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail")), 0);
    // The bill is still the user's, lines and all.
    QCOMPARE(e->document().lineValue(0, QStringLiteral("EditProdId")).toString(), QStringLiteral("P001"));
}

void TestBillGuards::postedBillIsReadOnlyUntilReversed()
{
    auto e = newEditor();
    chooseCustomer(e.get(), QStringLiteral("C001"));
    fillLine(e.get(), 0, QStringLiteral("P001"), QStringLiteral("2"));
    QVERIFY(e->PostBill());
    auto *remark = child<QLineEdit>(e.get(), QStringLiteral("Remark"));
    // Captures e and remark by reference, so after both are reassigned further down the same
    // checks run against the reopened editor.
    auto check = [&](bool locked) {
        BillLineModel *m = e->linesModel();
        const QModelIndex qty = m->index(0, column(e.get(), QStringLiteral("Quantity")));
        QCOMPARE(bool(m->flags(qty) & Qt::ItemIsEditable), !locked);
        // A locked model refuses setData as well as dropping the editable flag.
        QCOMPARE(m->setData(qty, QStringLiteral("7")), !locked);
        QCOMPARE(remark->isReadOnly(), locked);
        QCOMPARE(child<QComboBox>(e.get(), QStringLiteral("CustId"))->isEnabled(), !locked);
        QCOMPARE(child<QDateTimeEdit>(e.get(), QStringLiteral("MakeDate"))->isEnabled(), !locked);
        QCOMPARE(e->grid()->appendAction()->isEnabled(), !locked);
        QCOMPARE(e->findChild<QAction *>(QStringLiteral("actCollector"))->isEnabled(), !locked);
        // Adding a line through the grid fails while locked.
        QCOMPARE(e->grid()->appendLine(), !locked);
    };
    check(true);
    // Nor through the bill itself.
    e->document().setValue(QStringLiteral("Remark"), QStringLiteral("改"));
    e->document().setLineValue(0, QStringLiteral("Quantity"), QStringLiteral("9"));
    e->document().removeLine(0);
    QVERIFY(e->document().text(QStringLiteral("Remark")) != QStringLiteral("改"));
    QCOMPARE(e->document().lineCount(), 1);
    QCOMPARE(qtyOf(e->document().lineValue(0, QStringLiteral("Quantity"))), Quantity(2));

    // The Yes keeps the bill posted as it is saved.
    m_prompter->answers.enqueue(Prompter::Yes);
    QVERIFY(e->SaveBill());
    // The saved bill opens locked; reversal unlocks it.
    auto x = openEditor(scalarSql(cnn(), QStringLiteral("SELECT SaleId FROM SaleMaster")).toString());
    QVERIFY(x);
    // Moving x into e destroys the first editor; the lambda then sees the new one through its
    // reference.
    e = std::move(x);
    remark = child<QLineEdit>(e.get(), QStringLiteral("Remark"));
    check(true);
    // The Save button is off for a bill that opens posted.
    QVERIFY(!button(e.get(), "btnSave")->isEnabled());
    // After reversal every check flips: the fields, the line model and the actions become editable
    // again.
    QVERIFY(e->ReverseBill());
    check(false);
}

void TestBillGuards::saveRereadsTheStoredBill_data()
{
    // The bill is posted or open as this window loads it, before its own change is made.
    QTest::addColumn<bool>("posted");        // the bill as the window opens it
    QTest::addColumn<QString>("meanwhile");  // what another window does before this one saves
    QTest::addColumn<QString>("message");
    QTest::newRow("deleted") << false << "DELETE FROM SaleMaster WHERE SaleId = :id"
                             << BillDocument::DeletedMeanwhile;
    QTest::newRow("posted") << false << "UPDATE SaleMaster SET ConfTag = :on WHERE SaleId = :id"
                            << BillDocument::PostedMeanwhile;
    QTest::newRow("voided") << false << "UPDATE SaleMaster SET CancTag = :on WHERE SaleId = :id"
                            << BillDocument::VoidedMeanwhile;
    // The other window reverses a bill that this window has reversed too; the save still refuses,
    // with the generic changed message.
    QTest::newRow("reversed") << true << "UPDATE SaleMaster SET ConfTag = :off WHERE SaleId = :id"
                              << BillDocument::ChangedMeanwhile;
    // Settling adds a payment row for this bill, which the save must notice.
    QTest::newRow("settled") << true
                             << "INSERT INTO PayMentDetail (PayId, BillId, RelaId, TotAmt, PayAmt) "
                                "VALUES ('SK1', :id, 'C001', 0, 7.35)"
                             << BillDocument::SettledMeanwhile;
}

void TestBillGuards::saveRereadsTheStoredBill()
{
    QFETCH(bool, posted);
    QFETCH(QString, meanwhile);
    QFETCH(QString, message);
    const QString id = savedBill(m_prompter, posted);
    QVERIFY(!id.isEmpty());
    auto x = openEditor(id);
    QVERIFY(x);
    // A posted bill is reversed and an open bill has its quantity changed, so in both cases the
    // save has something to write.
    if (posted) QVERIFY(x->ReverseBill());
    else QVERIFY(type(x.get(), 0, QStringLiteral("Quantity"), QStringLiteral("6.5")));
    // Counted before the other window acts, so that row can be compared with the count after.
    const int receivables = count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail WHERE BillId = ?"), {id});

    QSqlQuery q(cnn());
    QVERIFY(q.prepare(meanwhile));
    q.bindValue(QStringLiteral(":id"), id);
    // Dialect::flag gives each backend's value for a flag, so one statement works on both
    // backends.
    if (meanwhile.contains(QStringLiteral(":on"))) q.bindValue(QStringLiteral(":on"), Dialect::flag(true));
    if (meanwhile.contains(QStringLiteral(":off"))) q.bindValue(QStringLiteral(":off"), Dialect::flag(false));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    // These counts, taken after the other window's change, are the baseline the refused save must
    // leave untouched.
    const int lines = count(QStringLiteral("SELECT COUNT(*) FROM SaleDetail WHERE SaleId = ?"), {id});
    const int after = count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail WHERE BillId = ?"), {id});

    // The open bill answers Yes to the save's question and the reversed bill answers No.
    m_prompter->answers.enqueue(posted ? Prompter::No : Prompter::Yes);
    QVERIFY(!x->SaveBill());
    QCOMPARE(m_prompter->lastText(), message);
    // Nothing written; the window keeps what the user did.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleDetail WHERE SaleId = ?"), {id}), lines);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail WHERE BillId = ?"), {id}), after);
    // The step done meanwhile only ever adds payment rows: for "settled" one more, for the others
    // none.
    QVERIFY(after >= receivables);
    // The window keeps its own state and edits: the reversed bill stays reversed, and the open
    // bill keeps its 6.5.
    if (posted) {
        QCOMPARE(x->state(), BillState::Reversed);
    } else {
        QCOMPARE(x->state(), BillState::Open);
        QCOMPARE(qtyOf(x->document().lineValue(0, QStringLiteral("Quantity"))),
                 Quantity::parse(QStringLiteral("6.5")).value());
    }
}

void TestBillGuards::twoNewBillsGetTheirOwnIds()
{
    auto a = newEditor();
    auto b = newEditor();
    // Two new editors show the same id before either is saved.
    QCOMPARE(a->document().billId(), b->document().billId());
    for (TFrmSaleEdit *w : {a.get(), b.get()}) {
        chooseCustomer(w, QStringLiteral("C001"));
        fillLine(w, 0, QStringLiteral("P001"), QStringLiteral("1.25"));
    }
    const QString taken = a->document().billId();
    m_prompter->answers.enqueue(Prompter::Yes);
    QVERIFY(a->SaveBill());
    m_prompter->clear();
    // The second save fails only because the visible number is already taken, and exactly one
    // message is shown.
    QVERIFY(!b->SaveBill());
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("单号重复！")});
    // A new number is enough: the internal id is drawn when the bill is saved.
    child<QLineEdit>(b.get(), QStringLiteral("EditSaleId"))->setText(QStringLiteral("XS-B"));
    m_prompter->clear();
    m_prompter->answers.enqueue(Prompter::Yes);
    QVERIFY2(b->SaveBill(), qPrintable(m_prompter->texts().join(u'|')));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleMaster")), 2);
    const QString second =
        scalarSql(cnn(), QStringLiteral("SELECT SaleId FROM SaleMaster WHERE EditSaleId = 'XS-B'")).toString().trimmed();
    QVERIFY(second != taken);
    // The internal id starts with the prefix built from the fixed clock's date.
    QVERIFY(second.startsWith(QStringLiteral("XS240305")));
    // The second bill has its own single line and its own single payment row under its new id.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleDetail WHERE SaleId = ?"), {second}), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail WHERE BillId = ?"), {second}), 1);
    // The SaleMaster counter has advanced once for each saved bill.
    QCOMPARE(counter(QStringLiteral("SaleMaster")), 2);
}

void TestBillGuards::twoCashSalesGetTheirOwnReceipts()
{
    // Both editors are built as cash sales through the session flag.
    auto a = newEditor(true);
    auto b = newEditor(true);
    // Both posted before either is saved; the second with a number of its own.
    child<QLineEdit>(b.get(), QStringLiteral("EditSaleId"))->setText(QStringLiteral("XJ-B"));
    for (TFrmSaleEdit *w : {a.get(), b.get()}) {
        chooseCustomer(w, QStringLiteral("C001"));
        fillLine(w, 0, QStringLiteral("P002"), QStringLiteral("3"));
        QVERIFY(w->PostBill());
    }
    // The posted cash sales are saved without any queued answer.
    QVERIFY(a->SaveBill());
    QVERIFY2(b->SaveBill(), qPrintable(m_prompter->texts().join(u'|')));
    // Two distinct receipts, each with PayId equal to EditPayId, each detail row joined to a
    // receipt, and the PayMent counter at 2.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(DISTINCT PayId) FROM PayMent")), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMent WHERE PayId = EditPayId")), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail d JOIN PayMent p ON p.PayId = d.PayId")), 2);
    QCOMPARE(counter(QStringLiteral("PayMent")), 2);
}

void TestBillGuards::billDateIsKeptInRange()
{
    auto e = newEditor();
    auto *date = child<QDateTimeEdit>(e.get(), QStringLiteral("MakeDate"));
    // The date widget itself holds the range from 2000-01-01 to 2099-12-31.
    QCOMPARE(date->minimumDate(), QDate(2000, 1, 1));
    QCOMPARE(date->maximumDate(), QDate(2099, 12, 31));
    // A date the editor would not take, set behind it: the save refuses it and points at the field.
    chooseCustomer(e.get(), QStringLiteral("C001"));
    fillLine(e.get(), 0, QStringLiteral("P001"), QStringLiteral("1"));
    // Set through the document, going around the widget's range; the save must catch it.
    e->document().setValue(QStringLiteral("MakeDate"), QDateTime(QDate(1789, 1, 23), QTime(9, 0)));
    QVERIFY(!e->SaveBill());
    // The save refuses with the date message, and no master row is written.
    QCOMPARE(m_prompter->lastText(), BillDocument::DateOutOfRange);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleMaster")), 0);
    // The last allowed day is accepted, late in the day included.
    e->document().setValue(QStringLiteral("MakeDate"), QDateTime(QDate(2099, 12, 31), QTime(23, 0)));
    m_prompter->answers.enqueue(Prompter::No);
    QVERIFY(e->SaveBill());
}

void TestBillGuards::footersShowWholeFiguresInTheColumnFormat()
{
    if (TestDb::backend() != Backend::SQLite) QSKIP("no data involved");
    auto e = newEditor();
    // The first line's price is chosen so the amount total, worked out below, runs to 13 integer
    // digits.
    fillLine(e.get(), 0, QStringLiteral("P001"), QStringLiteral("2"), QStringLiteral("617283945060"));
    // addLine returns the index of the new line, used for the second product.
    const int line = e->addLine();
    fillLine(e.get(), line, QStringLiteral("P002"), QStringLiteral("3"));
    const int qty = column(e.get(), QStringLiteral("Quantity"));
    const int amt = column(e.get(), SaleBill::Amt);
    // The quantity footer adds 2 and 3 and uses the column's two-decimal format, the same as the
    // cell's "2.00".
    QCOMPARE(e->grid()->footerText(qty), QStringLiteral("5.00"));
    QCOMPARE(e->grid()->proxy()->index(0, qty).data().toString(), QStringLiteral("2.00"));
    // 617283945060 × 2 + 5 × 3 = 1234567890135.
    QCOMPARE(e->grid()->footerText(amt), QStringLiteral("1234567890135.00"));
    // The amount column must be wider than its footer text, so the whole figure shows without
    // being cut.
    const int need = e->grid()->footerBar()->fontMetrics().horizontalAdvance(e->grid()->footerText(amt));
    QVERIFY(e->grid()->header()->sectionSize(amt) > need);
    // Every column of the editor shows at the size it opens with.
    QVERIFY(e->grid()->view()->width() >= e->grid()->columnsWidth() || e->width() >= e->screen()->availableGeometry().width());
}

void TestBillGuards::editorBesideAnotherWindowMovesToShowItsColumns()
{
    if (TestDb::backend() != Backend::SQLite) QSKIP("no data involved");
    QMdiArea area;
    // A 1280-wide area, with another window filling the left 625 pixels and the editor placed just
    // to its right.
    area.resize(1280, 800);
    area.show();
    auto *left = new QWidget;
    QMdiSubWindow *leftSub = area.addSubWindow(left);
    leftSub->setGeometry(0, 0, 625, 414);
    leftSub->show();
    auto *e = new TFrmSaleEdit;
    QMdiSubWindow *sub = area.addSubWindow(e);
    sub->setGeometry(626, 0, 400, 400);
    sub->show();
    // Lets the editor react to its placement before its size and position are measured.
    QCoreApplication::processEvents();
    // Placed beside the navigator the editor would be cut at the area's edge.
    QVERIFY(e->grid()->view()->width() >= e->grid()->columnsWidth());
    QVERIFY(sub->geometry().right() < area.viewport()->width());
}

void TestBillGuards::stampOverlaysTheHeader()
{
    if (TestDb::backend() != Backend::SQLite) QSKIP("no data involved");
    auto e = newEditor();
    chooseCustomer(e.get(), QStringLiteral("C001"));
    fillLine(e.get(), 0, QStringLiteral("P001"), QStringLiteral("2"));
    auto *cust = child<QComboBox>(e.get(), QStringLiteral("CustId"));
    // Layout is settled before measuring, so the positions compared later are real ones.
    QApplication::processEvents();
    const QPoint before = cust->mapTo(e.get(), QPoint(0, 0));
    const QRect grid = e->grid()->geometry();
    QVERIFY(e->PostBill());
    QApplication::processEvents();
    // The stamp shows after posting, yet the customer box and the grid stay where they were: it
    // lies over the header rather than pushing it.
    QVERIFY(e->stamp()->isVisible());
    QCOMPARE(cust->mapTo(e.get(), QPoint(0, 0)), before);
    QCOMPARE(e->grid()->geometry(), grid);
}

void TestBillGuards::buttonsFollowWhatExists()
{
    if (TestDb::backend() != Backend::SQLite) QSKIP("no data involved");
    auto e = newEditor();
    // With no print handler registered, Print is off; with no customer chosen, the customer-detail
    // action is off.
    QVERIFY(!button(e.get(), "btnPrint")->isEnabled());
    QVERIFY(!e->findChild<QAction *>(QStringLiteral("actCustomerDetail"))->isEnabled());
    // The handler exists only while f is being built and is removed right after, yet f's button
    // stays on, so the check happens at construction.
    BillEditor::setPrintHandler(QStringLiteral("SaleMaster"), [](BillEditor &) {});
    auto f = newEditor();
    BillEditor::setPrintHandler(QStringLiteral("SaleMaster"), {});
    QVERIFY(button(f.get(), "btnPrint")->isEnabled());

    // "保存(&S)" after saving a bill that was opened and then posted: off, as for any posted bill.
    const QString id = savedBill(m_prompter, false);
    auto x = openEditor(id);
    QVERIFY(x);
    QVERIFY(x->PostBill());
    // Posted but not yet saved, the bill can still be saved.
    QVERIFY(button(x.get(), "btnSave")->isEnabled());
    QVERIFY(x->SaveBill());
    // Once the posted bill is saved, Save turns off and Reverse turns on.
    QVERIFY(!button(x.get(), "btnSave")->isEnabled());
    QVERIFY(button(x.get(), "btnReverse")->isEnabled());
}

void TestBillGuards::costPriceHasOneRule()
{
    // A looked-up line carries the average cost; a typed line stores 0, never NULL, on both backends.
    auto e = newEditor();
    chooseCustomer(e.get(), QStringLiteral("C001"));
    // P002 is typed in, while P001 below is chosen through the lookup, so each cost rule is tried
    // once.
    fillLine(e.get(), 0, QStringLiteral("P002"), QStringLiteral("1"));
    const int line = e->addLine();
    e->productChosen(line, QStringLiteral("P001"));
    QVERIFY(type(e.get(), line, QStringLiteral("Quantity"), QStringLiteral("2")));
    const QString id = e->document().billId();
    m_prompter->answers.enqueue(Prompter::No);
    QVERIFY(e->SaveBill());
    // Neither line may store a NULL cost.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleDetail WHERE SaleId = ? AND CostPric IS NULL"), {id}), 0);
    // The typed line stores a zero Money.
    QCOMPARE(moneyOf(scalarSql(cnn(), QStringLiteral("SELECT CostPric FROM SaleDetail WHERE SaleId = ? AND ProdId = 'P002'"),
                               {id})),
             Money());
    // (4 × 6.5 + 6 × 7) / 10 = 6.8.
    QCOMPARE(moneyOf(scalarSql(cnn(), QStringLiteral("SELECT CostPric FROM SaleDetail WHERE SaleId = ? AND ProdId = 'P001'"),
                               {id})),
             Money::parse(QStringLiteral("6.8")).value());
}

SD_TEST_MAIN(TestBillGuards)
} // namespace test_billguards
#include "test_billguards.moc"
