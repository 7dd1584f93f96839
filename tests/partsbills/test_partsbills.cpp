// Parts sales and sales exchange bills: posting rows, refusals, line numbers, like-for-like exchange,
// lists, and the windows' wiring.
#include "adjubill.h"
#include "billfixture.h"
#include "clock.h"
#include "partslists.h"
#include "qualchbill.h"
#include "scannerpanel.h"
#include "scriptedprompter.h"
#include "testbackends.h"
#include "testmain.h"
#include "tfrmadjuedit.h"
#include "tfrmzlfhedit.h"
#include "utilty.h"
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QLabel>
#include <QTest>

using namespace BillFixture;

namespace {
// Fixed moment that the tests pin the clock to and start new bills at. The receivable row's
// PayDate is compared against it.
const QDateTime kNow(QDate(2024, 3, 5), QTime(10, 0));

// Parses a decimal literal into Money and takes the parsed value directly. Every literal passed
// here is a well-formed decimal.
Money money(const char *text) { return Money::parse(QString::fromLatin1(text)).value(); }

// Fills one bill line with a product code, quantity, unit price and tax rate. ProdId and
// EditProdId both get the same code, and the tax rate defaults to "0", so a line without a rate
// adds no tax.
void setLine(BillDocument &doc, int i, const QString &code, const QString &qty, const QString &price,
             const QString &tax = QStringLiteral("0"))
{
    doc.setLineValue(i, QStringLiteral("ProdId"), code);
    doc.setLineValue(i, QStringLiteral("EditProdId"), code);
    doc.setLineValue(i, QStringLiteral("Quantity"), qty);
    doc.setLineValue(i, QStringLiteral("UnitPric"), price);
    doc.setLineValue(i, QStringLiteral("Tax"), tax);
}

// Sets the header fields the tests need before posting: customer C001, a warehouse and an
// operator.
void setHeader(BillDocument &doc)
{
    doc.setValue(QStringLiteral("CustId"), QStringLiteral("C001"));
    doc.setValue(QStringLiteral("WareName"), QStringLiteral("主仓库"));
    doc.setValue(QStringLiteral("Operater"), QStringLiteral("张三"));
}

// Builds a fresh parts sales bill from the AdjuBill descriptor and rules, started at kNow and
// given the standard header. Each call starts a new bill through newBill, so each returns its own
// bill id.
std::unique_ptr<BillDocument> partsBill()
{
    auto doc = std::make_unique<BillDocument>(AdjuBill::descriptor(), std::make_shared<AdjuBill::Rules>());
    doc->newBill(kNow);
    setHeader(*doc);
    return doc;
}

// Opens a saved bill by id with the given descriptor and fresh rules. It returns nullptr when load
// fails, so callers check the pointer before using it.
std::unique_ptr<BillDocument> loaded(const BillDescriptor &d, std::shared_ptr<BillRules> rules, const QString &id)
{
    auto doc = std::make_unique<BillDocument>(d, std::move(rules));
    if (!doc->load(id)) return nullptr;
    return doc;
}

// Counts every PayMentDetail row that carries the bill id, whether it was written by posting or
// inserted directly by a test.
int receivables(const QString &billId)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail WHERE BillId = ?"), {billId});
}
} // namespace

// Each test function runs once per backend row that initTestCase_data adds. init and cleanup
// rebuild the database, the scripted prompter and the clock around every one of them.
class TestPartsBills : public QObject {
    Q_OBJECT
    ScriptedPrompter *m_prompter = nullptr;

private slots:
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        TESTDB_SETUP();
        // Replaces interactive prompts with scripted ones. Tests enqueue answers such as
        // Prompter::Yes before SaveBill and read lastText afterwards.
        m_prompter = ScriptedPrompter::install();
        // Pinning the clock makes newBill date bills at kNow, which partsPostsTaxInclusiveTotal
        // checks against PayDate.
        Clock::setNow(kNow);
        seed();
    }
    void cleanup()
    {
        // An empty QDateTime unpins the clock, and resetSession restores the session state that
        // the windows read when they are built.
        Clock::setNow({});
        resetSession();
        TestDb::tearDown();
    }

    void partsPostsTaxInclusiveTotal();
    void partsReversalRefusedOnceReceived();
    void partsPostReversePostLeavesOneRow();
    void partsNumberAndLineCounter();
    void exchangeWritesNoLedgerRows();
    void exchangeLinesNumberedInCreationOrder();
    void exchangeNeedsGoodsTakenBack();
    void listsDeleteTheirOwnBills();

    void partsWindow();
    void exchangeWindowLikeForLike();
    void exchangeRefusalSelectsItsOwnGrid();
};

// Posting writes exactly one receivable row, whose TotAmt includes each line's tax. The header is
// flagged confirmed with DisCount 100, and nothing is written to SaleMaster.
void TestPartsBills::partsPostsTaxInclusiveTotal()
{
    auto doc = partsBill();
    const QString id = doc->billId();
    QVERIFY(id.startsWith(QStringLiteral("PJ")));
    // 10 × 2 at tax 17: 23.40; 3.35 × 1.5 at tax 6: 3.551 × 1.5 = 5.3265. Σ 金额 would be 25.025.
    setLine(*doc, 0, QStringLiteral("P001"), QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("17"));
    setLine(*doc, doc->appendLine(), QStringLiteral("P002"), QStringLiteral("1.5"), QStringLiteral("3.35"),
            QStringLiteral("6"));
    // post returns an empty string on success and the refusal text otherwise. The rows reach the
    // database only when save runs afterwards.
    QVERIFY(doc->post().isEmpty());
    doc->save();
    QSqlQuery q = runSql(cnn(), QStringLiteral("SELECT RelaId, TotAmt, PayId, Retutag, PayAmt, PayDate FROM PayMentDetail "
                                               "WHERE BillId = ?"), {id});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString().trimmed(), QStringLiteral("C001"));
    // 23.40 + 5.3265 = 28.7265: the sum keeps all four decimal places and is not rounded to cents.
    QCOMPARE(moneyOf(q.value(1)), money("28.7265"));
    // A freshly posted receivable has no receipt yet: PayId is blank and PayAmt is null or zero.
    QVERIFY(q.value(2).toString().trimmed().isEmpty());
    QVERIFY(!flagOf(q.value(3)));
    QVERIFY(q.value(4).isNull() || moneyOf(q.value(4)) == Money());
    QCOMPARE(dateTimeOf(q.value(5)), kNow);
    QVERIFY(!q.next());
    QSqlQuery m = runSql(cnn(), QStringLiteral("SELECT ConfTag, RetuTag, CashTag, DisCount FROM Adjunct_M WHERE SaleId = ?"),
                         {id});
    QVERIFY(m.next());
    // ConfTag set, RetuTag and CashTag clear, and the discount stays at 100 because the test never
    // sets it.
    QVERIFY(flagOf(m.value(0)));
    QVERIFY(!flagOf(m.value(1)));
    QVERIFY(!flagOf(m.value(2)));
    QCOMPARE(m.value(3).toInt(), 100);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Adjunct_D WHERE SaleId = ?"), {id}), 2);
    // Parts bills live in Adjunct_M and Adjunct_D; posting one must leave the ordinary sales
    // master empty.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleMaster")), 0);
}

// Once a receipt has settled part of a posted parts bill, reverse refuses with
// SaleBill::ReversalRefused. The bill stays Posted and both receivable rows remain.
void TestPartsBills::partsReversalRefusedOnceReceived()
{
    auto doc = partsBill();
    const QString id = doc->billId();
    setLine(*doc, 0, QStringLiteral("P001"), QStringLiteral("2"), QStringLiteral("10"));
    QVERIFY(doc->post().isEmpty());
    doc->save();
    // A receipt settled part of it.
    runSql(cnn(), QStringLiteral("INSERT INTO PayMentDetail (PayId, BillId, RelaId, TotAmt, PayAmt) "
                                 "VALUES ('SK1', ?, 'C001', 20, 5)"), {id});
    auto again = loaded(AdjuBill::descriptor(), std::make_shared<AdjuBill::Rules>(), id);
    QVERIFY(again);
    QCOMPARE(again->reverse(), SaleBill::ReversalRefused);
    QCOMPARE(again->state(), BillState::Posted);
    // 2 = the row from posting plus the receipt row. A refused reversal deletes neither.
    QCOMPARE(receivables(id), 2);
}

// Repeated reverse and post cycles replace the pending receivable instead of adding rows. A final
// reversal that is saved removes the row and clears ConfTag.
void TestPartsBills::partsPostReversePostLeavesOneRow()
{
    auto doc = partsBill();
    const QString id = doc->billId();
    setLine(*doc, 0, QStringLiteral("P001"), QStringLiteral("2"), QStringLiteral("10"));
    QVERIFY(doc->post().isEmpty());
    doc->save();

    auto again = loaded(AdjuBill::descriptor(), std::make_shared<AdjuBill::Rules>(), id);
    // Nothing besides the bill's own row refers to it, so reversal succeeds.
    QVERIFY(again->reverse().isEmpty());
    // The quantity changes from 2 to 3 while the bill is open, so the next post computes 3 × 10 =
    // 30.
    setLine(*again, 0, QStringLiteral("P001"), QStringLiteral("3"), QStringLiteral("10"));
    QVERIFY(again->post().isEmpty());
    // Reverse and post once more before saving: still one pending row.
    QVERIFY(again->reverse().isEmpty());
    QVERIFY(again->post().isEmpty());
    again->save();
    // One row survives, carrying the last posting's 30 rather than the first posting's 20.
    QCOMPARE(receivables(id), 1);
    QCOMPARE(moneyOf(scalarSql(cnn(), QStringLiteral("SELECT TotAmt FROM PayMentDetail WHERE BillId = ?"), {id})),
             Money(30));

    // Reversed and saved: no row left, the bill open again.
    auto third = loaded(AdjuBill::descriptor(), std::make_shared<AdjuBill::Rules>(), id);
    QVERIFY(third->reverse().isEmpty());
    third->save();
    QCOMPARE(receivables(id), 0);
    QVERIFY(!flagOf(scalarSql(cnn(), QStringLiteral("SELECT ConfTag FROM Adjunct_M WHERE SaleId = ?"), {id})));
}

// Bill numbers are checked for duplicates only among parts bills. A reopened bill's next line
// continues the Cs counter after its saved lines.
void TestPartsBills::partsNumberAndLineCounter()
{
    auto doc = partsBill();
    const QString id = doc->billId();
    setLine(*doc, 0, QStringLiteral("P001"), QStringLiteral("1"), QStringLiteral("10"));
    setLine(*doc, doc->appendLine(), QStringLiteral("P002"), QStringLiteral("1"), QStringLiteral("5"));
    setLine(*doc, doc->appendLine(), QStringLiteral("P003"), QStringLiteral("1"), QStringLiteral("2.5"));
    doc->save();

    // A sales bill of the same number does not count; a parts bill does.
    runSql(cnn(), QStringLiteral("INSERT INTO SaleMaster (SaleId, EditSaleId) VALUES ('XS1', 'XS-SAME')"));
    auto other = partsBill();
    // XS-SAME exists only in SaleMaster, so validation of the parts bill passes.
    other->setValue(QStringLiteral("EditSaleId"), QStringLiteral("XS-SAME"));
    QVERIFY(other->validate().ok());
    // The saved parts bill's number is the same text as its id here, so reusing the id as a number
    // collides.
    other->setValue(QStringLiteral("EditSaleId"), id);
    QCOMPARE(other->validate().message, QStringLiteral("单号重复！"));

    auto again = loaded(AdjuBill::descriptor(), std::make_shared<AdjuBill::Rules>(), id);
    const int added = again->appendLine();
    // The three saved lines took Cs 1, 2 and 3, so the line appended after reopening gets 4.
    QCOMPARE(again->lineValue(added, QStringLiteral("Cs")).toInt(), 4);
}

// Exchange bills write no receivable, balance or payment rows, and reversing one is never refused.
void TestPartsBills::exchangeWritesNoLedgerRows()
{
    auto rules = std::make_shared<QualChBill::Rules>();
    BillDocument doc(QualChBill::descriptor(), rules);
    doc.newBill(kNow);
    setHeader(doc);
    const QString id = doc.billId();
    QVERIFY(id.startsWith(QStringLiteral("QC")));
    setLine(doc, 0, QStringLiteral("P001"), QStringLiteral("2"), QStringLiteral("15"));
    QVERIFY(doc.post().isEmpty());
    doc.save();
    // All three ledger tables stay empty after a posted exchange bill is saved.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayBalance")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMent")), 0);
    // Never refused, whatever PayMentDetail holds for the id.
    runSql(cnn(), QStringLiteral("INSERT INTO PayMentDetail (PayId, BillId, RelaId, TotAmt) VALUES ('SK1', ?, 'C001', 1), "
                                 "('SK2', ?, 'C001', 1)"), {id, id});
    auto again = loaded(QualChBill::descriptor(), std::make_shared<QualChBill::Rules>(), id);
    QVERIFY(again->reverse().isEmpty());
    QVERIFY(again->post().isEmpty());
    QVERIFY(again->reverse().isEmpty());
    again->save();
    // Both inserted rows survive: exchange reversal neither checks PayMentDetail nor deletes from
    // it.
    QCOMPARE(receivables(id), 2);
    QVERIFY(!flagOf(scalarSql(cnn(), QStringLiteral("SELECT ConfTag FROM QualCh_M WHERE SaleId = ?"), {id})));
}

// Two TaggedLineStore views share one document. Each maps its own row index to a document line
// through documentLine, and each append adds a line tagged with its direction.
void TestPartsBills::exchangeLinesNumberedInCreationOrder()
{
    auto rules = std::make_shared<QualChBill::Rules>();
    BillDocument doc(QualChBill::descriptor(), rules);
    doc.newBill(kNow);
    setHeader(doc);
    // Both views take the same rules object as the document. The in view's row 0 is the line that
    // newBill created, so no append is needed before filling it.
    QualChBill::TaggedLineStore in(doc, *rules, QualChBill::In), out(doc, *rules, QualChBill::Out);
    // 换入, then 换出, then 换入 again.
    setLine(doc, in.documentLine(0), QStringLiteral("P001"), QStringLiteral("2"), QStringLiteral("15"));
    setLine(doc, out.documentLine(out.append()), QStringLiteral("P002"), QStringLiteral("1"), QStringLiteral("5"));
    setLine(doc, in.documentLine(in.append()), QStringLiteral("P003"), QStringLiteral("3"), QStringLiteral("2.5"));
    // The document holds three lines, but each view counts only its own direction.
    QCOMPARE(in.count(), 2);
    QCOMPARE(out.count(), 1);
    QCOMPARE(out.value(0, QStringLiteral("EditProdId")).toString(), QStringLiteral("P002"));
    doc.save();
    QSqlQuery q = runSql(cnn(), QStringLiteral("SELECT Cs, ChTag, EditProdId FROM QualCh_D WHERE SaleId = ? ORDER BY Cs"),
                         {doc.billId()});
    QStringList rows;
    while (q.next())
        rows << QStringLiteral("%1 %2 %3").arg(q.value(0).toInt()).arg(q.value(1).toString().trimmed(),
                                               q.value(2).toString().trimmed());
    // Cs runs 1, 2, 3 in the order the lines were created, across both directions, and ChTag
    // differs between the in rows and the out row.
    QCOMPARE(rows, (QStringList{"1 2001 P001", "2 2002 P002", "3 2001 P003"}));
    // Reopened, the counter goes on from the largest Cs of both directions.
    auto again = loaded(QualChBill::descriptor(), std::make_shared<QualChBill::Rules>(), doc.billId());
    // The largest saved Cs is 3, taken over both tags, so the appended line gets 4.
    QCOMPARE(again->lineValue(again->appendLine(), QStringLiteral("Cs")).toInt(), 4);
}

// A bill with only 换出 lines is refused on post and stays unconfirmed. Once a 换入 line exists, the
// line checks run and report the unknown product instead.
void TestPartsBills::exchangeNeedsGoodsTakenBack()
{
    auto rules = std::make_shared<QualChBill::Rules>();
    BillDocument doc(QualChBill::descriptor(), rules);
    doc.newBill(kNow);
    setHeader(doc);
    QualChBill::TaggedLineStore out(doc, *rules, QualChBill::Out);
    doc.removeLine(0);
    setLine(doc, out.documentLine(out.append()), QStringLiteral("P002"), QStringLiteral("1"), QStringLiteral("5"));
    QCOMPARE(doc.post(), QStringLiteral("销售资料不能为空!!"));
    QVERIFY(!doc.flag(QStringLiteral("ConfTag")));
    // A 换入 line of an unknown product is refused by its line check first.
    QualChBill::TaggedLineStore in(doc, *rules, QualChBill::In);
    setLine(doc, in.documentLine(in.append()), QStringLiteral("NOPE"), QStringLiteral("1"), QStringLiteral("5"));
    // The refusal names the unknown code. The empty-换入 check no longer fires because NOPE sits on
    // a 换入 line.
    QCOMPARE(doc.post(), QStringLiteral("查无商品:NOPE!!!"));
}

// Inserts one unposted parts bill and one unposted exchange bill directly. The parts list must
// show only PJ1, and deleting QC1 through the exchange list must remove its header and both its
// lines while PJ1's line stays.
void TestPartsBills::listsDeleteTheirOwnBills()
{
    for (const char *sql : {"INSERT INTO Adjunct_M (SaleId, EditSaleId, CustId, ConfTag, CancTag, RetuTag, CashTag) "
                            "VALUES ('PJ1', 'PJ1', 'C001', ?, ?, ?, ?)",
                            "INSERT INTO QualCh_M (SaleId, EditSaleId, CustId, ConfTag, CancTag, RetuTag, CashTag) "
                            "VALUES ('QC1', 'QC1', 'C001', ?, ?, ?, ?)"})
        runSql(cnn(), QString::fromLatin1(sql),
               {Dialect::flag(false), Dialect::flag(false), Dialect::flag(false), Dialect::flag(false)});
    runSql(cnn(), QStringLiteral("INSERT INTO QualCh_D (SaleId, ProdId, EditProdId, Quantity, ChTag, Cs) VALUES "
                                 "('QC1', 'P001', 'P001', 1, '2001', 1), ('QC1', 'P002', 'P002', 1, '2002', 2)"));
    runSql(cnn(), QStringLiteral("INSERT INTO Adjunct_D (SaleId, ProdId, EditProdId, Quantity, Cs) VALUES "
                                 "('PJ1', 'P001', 'P001', 1, 1)"));
    BillListModel parts(PartsLists::partsSales());
    // Loaded with both extra arguments empty. The exchange header QC1 must not appear among the
    // parts sales.
    parts.load(cnn(), {}, {});
    QCOMPARE(parts.rowCount(), 1);
    QCOMPARE(parts.billId(0), QStringLiteral("PJ1"));
    QCOMPARE(BillLists::deleteBill(cnn(), PartsLists::exchanges(), QStringLiteral("QC1")),
             BillLists::DeleteResult::Deleted);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM QualCh_D")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM QualCh_M")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Adjunct_D")), 1);
    // The exchange list's first column caption is compared exactly as spelled, including its inner
    // space.
    QCOMPARE(PartsLists::exchanges().columns.first().caption, QStringLiteral("单 号"));
}

// The parts window ignores a leftover return flag and lacks the discount and order fields. It
// prices typed and scanned lines at PricSale without the customer's discount, and posts on save.
void TestPartsBills::partsWindow()
{
    session().IsReturnBill = true;   // left over from another command: the parts bill is never a return
    std::unique_ptr<TFrmAdjuEdit> w(new TFrmAdjuEdit);
    // The flag is reset right after construction, so only the constructor sees the stale value.
    session().IsReturnBill = false;
    // Keeps closing the window from deleting the object that the unique_ptr owns.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    QCOMPARE(w->windowTitle(), QStringLiteral("销售单编辑"));
    QCOMPARE(child<QLabel>(w.get(), QStringLiteral("titleLabel"))->text(), QStringLiteral("配件销售单"));
    // The parts window has no discount field and no sales order field.
    QVERIFY(!child<QLineEdit>(w.get(), QStringLiteral("DisCount")));
    QVERIFY(!child<QLineEdit>(w.get(), QStringLiteral("SaleOrdeId")));
    QStringList captions;
    for (const BillLineColumn &c : w->linesModel()->columns()) captions << c.caption;
    // Six columns in this order; 金额 sits at index 5, which the checks below read.
    QCOMPARE(captions, (QStringList{"货品编号", "商品条码", "商品名称", "数量", "单价", "金额"}));

    auto *cust = child<QComboBox>(w.get(), QStringLiteral("CustId"));
    cust->setCurrentIndex(cust->findData(QStringLiteral("C001")));
    child<QComboBox>(w.get(), QStringLiteral("Operater"))->setCurrentIndex(0);
    QAbstractItemModel *m = w->linesModel();
    // Column 0 takes the product code, and quantity goes into column 3.
    QVERIFY(m->setData(m->index(0, 0), QStringLiteral("P001")));
    // Typed code outside a promotion: PricSale 10; 金额 3 × 10, no discount although C001 has 95.
    QVERIFY(m->setData(m->index(0, 3), QStringLiteral("3")));
    QCOMPARE(Money::fromVariant(w->document().lineValue(0, QStringLiteral("UnitPric"))), Money(10));
    // 金额 in column 5 is 3 × 10 = 30.
    QCOMPARE(Money::fromVariant(m->index(0, 5).data()), Money(30));
    // The scanner knows unit barcodes only: a package barcode leaves the new line empty, a unit barcode
    // gives 1 at PricSale and the typed quantity is not multiplied.
    auto *scanner = w->findChild<ScannerPanel *>();
    // scan returns 1 in both cases, so the count alone does not show whether a product was found.
    // The blank-line check that follows does.
    QCOMPARE(scanner->entry().scan(QStringLiteral("6900001-12")), 1);
    QVERIFY(w->linesModel()->isBlankLine(1));
    QCOMPARE(scanner->entry().scan(QStringLiteral("6900002")), 1);
    QCOMPARE(Money::fromVariant(w->document().lineValue(1, QStringLiteral("UnitPric"))), Money(5));
    // enterQuantity returns an empty string on success, and 4 replaces the scanned quantity of 1.
    QVERIFY(scanner->entry().enterQuantity(QStringLiteral("4")).isEmpty());
    QCOMPARE(Quantity::fromVariant(w->document().lineValue(1, QStringLiteral("Quantity"))), Quantity(4));

    const QString id = w->document().billId();
    // Answers the prompt that SaveBill raises. Yes posts the bill, so a receivable row exists
    // afterwards.
    m_prompter->answers.enqueue(Prompter::Yes);
    QVERIFY(w->SaveBill());
    QCOMPARE(m_prompter->lastText(), BillEditor::SavedMessage);
    QCOMPARE(moneyOf(scalarSql(cnn(), QStringLiteral("SELECT TotAmt FROM PayMentDetail WHERE BillId = ?"), {id})),
             Money(50));   // 30 + 4 × 5
    QVERIFY(!flagOf(scalarSql(cnn(), QStringLiteral("SELECT RetuTag FROM Adjunct_M WHERE SaleId = ?"), {id})));
    QVERIFY(w->document().billId() != id);   // a new bill follows
}

// With the same-goods box checked, storing a 换入 line copies its product, quantity and price into
// the 换出 grid. The copy is valued at the customer's discount, and saving writes no receivable.
void TestPartsBills::exchangeWindowLikeForLike()
{
    std::unique_ptr<TFrmZlFhEdit> w(new TFrmZlFhEdit);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    QCOMPARE(w->windowTitle(), QStringLiteral("销售单编辑(换货功能不计入客户收款里面)"));
    // Each grid starts with one empty line.
    QCOMPARE(w->linesModel()->rowCount(), 1);
    QCOMPARE(w->outModel()->rowCount(), 1);
    for (BillLineGrid *g : {w->grid(), w->outGrid()}) {
        QStringList shown;
        for (QAction *a : g->popupMenu()->actions())
            if (a->isVisible() && !a->isSeparator()) shown << a->text();
        // Each grid's popup menu shows only these two visible, non-separator actions.
        QCOMPARE(shown, (QStringList{"新增(&I)", "删除(&D)"}));
    }
    auto *cust = child<QComboBox>(w.get(), QStringLiteral("CustId"));
    cust->setCurrentIndex(cust->findData(QStringLiteral("C001")));
    // Choosing C001 copies its discount of 95 into the header.
    QCOMPARE(w->document().value(QStringLiteral("DisCount")).toInt(), 95);

    // The box is checked before typing, so the copy happens when the line is stored.
    w->sameGoods()->setChecked(true);
    BillLineModel *in = w->linesModel();
    QVERIFY(in->setData(in->index(0, in->columnOf(QStringLiteral("EditProdId"))), QStringLiteral("P002")));
    QVERIFY(in->setData(in->index(0, in->columnOf(QStringLiteral("Quantity"))), QStringLiteral("2")));
    QVERIFY(in->setData(in->index(0, in->columnOf(QStringLiteral("UnitPric"))), QStringLiteral("15")));
    w->grid()->setCurrent(0, 0);
    // appendLine on the in grid commits the current line. The mirrored line lands at out row 0,
    // and the out grid's blank line moves to row 1.
    QVERIFY(w->grid()->appendLine());   // stores the 换入 line

    BillLineModel *out = w->outModel();
    QCOMPARE(out->rowCount(), 2);
    QCOMPARE(out->lineValue(0, QStringLiteral("EditProdId")).toString(), QStringLiteral("P002"));
    QCOMPARE(Quantity::fromVariant(out->lineValue(0, QStringLiteral("Quantity"))), Quantity(2));
    QCOMPARE(Money::fromVariant(out->lineValue(0, QStringLiteral("UnitPric"))), Money(15));
    // 30 at 95 %.
    QCOMPARE(Money::fromVariant(out->index(0, out->columnOf(SaleBill::DiscAmt)).data()), money("28.5"));
    QVERIFY(out->isBlankLine(1));

    // Saved: the blank lines are dropped, one line each way, no receivable.
    const QString id = w->document().billId();
    child<QComboBox>(w.get(), QStringLiteral("Operater"))->setCurrentIndex(0);
    m_prompter->answers.enqueue(Prompter::Yes);
    QVERIFY(w->SaveBill());
    // Each direction stores exactly one line. The blank rows in both grids are not stored.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM QualCh_D WHERE SaleId = ? AND ChTag = '2001'"), {id}), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM QualCh_D WHERE SaleId = ? AND ChTag = '2002'"), {id}), 1);
    // No receivable row exists anywhere in the database.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentDetail")), 0);
    // Saving with the Yes answer posted the exchange bill.
    QVERIFY(flagOf(scalarSql(cnn(), QStringLiteral("SELECT ConfTag FROM QualCh_M WHERE SaleId = ?"), {id})));
    QCOMPARE(out->rowCount(), 1);   // the new bill's empty 换出 line
}

// A refused line is selected in the grid that shows it: the two grids number their rows apart from the
// bill's lines (here 换入 rows are lines 0, 2, 3 and 换出 rows lines 1, 4).
void TestPartsBills::exchangeRefusalSelectsItsOwnGrid()
{
    std::unique_ptr<TFrmZlFhEdit> w(new TFrmZlFhEdit);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    chooseCustomer(w.get(), QStringLiteral("C001"));
    child<QComboBox>(w.get(), QStringLiteral("Operater"))->setCurrentIndex(0);
    // Types a code, a quantity and the unit price 7.25 into one row of a grid model, asserting
    // each setData.
    const auto type = [](BillLineModel *m, int row, const char *code, const char *qty) {
        QVERIFY(m->setData(m->index(row, m->columnOf(QStringLiteral("EditProdId"))), QString::fromLatin1(code)));
        QVERIFY(m->setData(m->index(row, m->columnOf(QStringLiteral("Quantity"))), QString::fromLatin1(qty)));
        QVERIFY(m->setData(m->index(row, m->columnOf(QStringLiteral("UnitPric"))), QStringLiteral("7.25")));
    };
    BillLineModel *in = w->linesModel();
    BillLineModel *out = w->outModel();
    type(in, 0, "P001", "2");
    type(out, 0, "P003", "0.5");   // rounds to no quantity
    type(in, in->appendLine(), "P002", "3");
    type(in, in->appendLine(), "P002", "4");
    type(out, out->appendLine(), "P001", "1");
    // The document counts the lines of both grids together.
    QCOMPARE(w->document().lineCount(), 5);

    // Line 1 is the first 换出 row, not the second 换入 row.
    QVERIFY(!w->SaveBill());
    QCOMPARE(m_prompter->lastText(), QStringLiteral("数量不能为0!!"));
    QCOMPARE(w->outGrid()->currentLine(), 0);
    QVERIFY(w->grid()->currentLine() != 1);

    // Line 3 is the third 换入 row.
    type(out, 0, "P003", "3");
    type(in, 2, "P002", "0.25");
    QVERIFY(!w->SaveBill());
    QCOMPARE(m_prompter->lastText(), QStringLiteral("数量不能为0!!"));
    QCOMPARE(w->grid()->currentLine(), 2);
    // Neither refused save stored a header.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM QualCh_M")), 0);
}

SD_TEST_MAIN(TestPartsBills)
#include "test_partsbills.moc"
