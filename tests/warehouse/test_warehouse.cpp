// Warehouse bills: what posting, reversing and deleting each kind does to stock, their header checks, the
// shortage question, the stock check's book quantities, scanner entry, printed forms, the opening-stock grid
// and the stock windows.
#include "billfixture.h"
#include "billlist.h"
#include "clock.h"
#include "datagrid.h"
#include "pdftext.h"
#include "procedures/stock.h"
#include "scannerpanel.h"
#include "scriptedprompter.h"
#include "stockwindows.h"
#include "testbackends.h"
#include "testmain.h"
#include "tfrmshow.h"
#include "tfrmstorinit.h"
#include "utilty.h"
#include "warehousebilleditor.h"
#include "warehousebills.h"
#include "warehouselists.h"
#include "warehouseprint.h"
#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace BillFixture;
using WarehouseBills::Kind;
// Lets QTest data columns and QFETCH hold a Kind, so every data-driven test below can carry the
// bill kind in its rows.
Q_DECLARE_METATYPE(WarehouseBills::Kind)

namespace {

// Turns UTF-8 literals into QString, so the Chinese header values, messages and titles compare
// correctly with what the code produces.
QString S(const char *s) { return QString::fromUtf8(s); }
const QString W1 = QStringLiteral("主仓库");   // P001: 10 from the fixture's purchase
// Holds no P001 at the start: the shortage rows expect 库存量:0 for P001 here.
const QString W2 = QStringLiteral("二号库");

// Gives each bill its own Rules for the kind. returnBill picks the other variant of a kind:
// OtherStock with true is an out bill, TakeOut with true is a material return.
std::unique_ptr<BillDocument> newDoc(Kind kind, bool returnBill = false)
{
    auto d = std::make_unique<BillDocument>(WarehouseBills::descriptor(kind),
                                            std::make_shared<WarehouseBills::Rules>(kind), returnBill);
    // init pins Clock to 2024-03-05 10:00, which is why the printed forms can expect
    // 开单日期:2024-03-05.
    d->newBill(Clock::now());
    return d;
}

// "Col=Value;Col=Value" into the master row.
void setHeader(BillDocument &d, const QString &header)
{
    // SkipEmptyParts lets an empty header such as QString() set nothing, as the "other stock
    // without warehouse" row needs. kv.value(1) gives an empty value, not a crash, for a pair with
    // no '='.
    for (const QString &pair : header.split(u';', Qt::SkipEmptyParts)) {
        const QStringList kv = pair.split(u'=');
        d.setValue(kv[0], kv.value(1));
    }
}

// "P001:20,P002:10" as lines (a stock check line is "P001:7/10": counted / book); "@6.5" adds a unit price.
void setLines(BillDocument &d, const QString &lines)
{
    d.removeLine(0);
    for (const QString &l : lines.split(u',', Qt::SkipEmptyParts)) {
        const QStringList priced = l.split(u'@');
        const QStringList pq = priced[0].split(u':');
        const int i = d.appendLine();
        if (priced.size() == 2) d.setLineValue(i, S("UnitPric"), priced[1]);
        d.setLineValue(i, S("ProdId"), pq[0]);
        d.setLineValue(i, S("EditProdId"), pq[0]);
        const QStringList counted = pq[1].split(u'/');
        if (counted.size() == 2) {
            // "P001:7/10" stores 7 counted as NowStrore and 10 on the book as ComputerStore.
            // recountDifferences then derives Quantity as 7 − 10 = −3, the change the stock check
            // row expects.
            d.setLineValue(i, WarehouseBills::NowStrore, counted[0]);
            d.setLineValue(i, WarehouseBills::ComputerStore, counted[1]);
            WarehouseBills::recountDifferences(d);
        } else {
            d.setLineValue(i, S("Quantity"), pq[1]);
        }
    }
}

// "P001@主仓库=-20;..." as (product, warehouse) → change.
QMap<QPair<QString, QString>, Quantity> deltas(const QString &text)
{
    // Keyed by (product, warehouse), so each pair given in a change text gets exactly one expected
    // change.
    QMap<QPair<QString, QString>, Quantity> out;
    for (const QString &e : text.split(u';', Qt::SkipEmptyParts)) {
        const QStringList kv = e.split(u'=');
        const QStringList pw = kv[0].split(u'@');
        // "P002@主仓库=-5.25" becomes the key (P002, 主仓库) mapped to −5.25. The value text is
        // dereferenced without a check, so it must parse.
        out.insert({pw[0], pw[1]}, *Quantity::parse(kv[1]));
    }
    return out;
}

// Counts the wait panels shown while it lives.
class WaitPanels : public QObject {
public:
    // Installed on qApp so it sees Show events of every object in the application, not just one
    // window. The destructor removes it, so counting stops when the object goes out of scope.
    WaitPanels() { qApp->installEventFilter(this); }
    ~WaitPanels() override { qApp->removeEventFilter(this); }
    QStringList shown;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Records the text of each TFrmShow as it appears. stockOnHandWindow compares this list
        // with the panels it expects.
        if (e->type() == QEvent::Show)
            if (auto *p = qobject_cast<TFrmShow *>(o)) shown << p->text();
        // Returning false lets every event go on to its target, so watching changes nothing.
        return false;
    }
};

// Types a code into the scanner's barcode box (and a count into its quantity box) with Enter after each.
void scan(ScannerPanel *panel, const QString &code, const QString &count = {})
{
    panel->barcodeBox()->setText(code);
    QTest::keyClick(panel->barcodeBox(), Qt::Key_Return);
    // count defaults to a null string. Only a null count skips the quantity box, as on a
    // requisition, where that box is hidden.
    if (count.isNull()) return;
    panel->quantityBox()->setText(count);
    QTest::keyClick(panel->quantityBox(), Qt::Key_Return);
}

} // namespace

// Each slot runs once per database backend row. Message boxes are answered from m_prompter's
// queue, and each shown text is recorded there.
class TestWarehouse : public QObject {
    Q_OBJECT
    ScriptedPrompter *m_prompter = nullptr;

    // Reads the line edit named after a column, as the editor windows name their header boxes.
    QString windowNumberText(QWidget *w, const QString &column) { return child<QLineEdit>(w, column)->text(); }

private slots:
    // Global data: Qt runs every test function below once for each backend row added here.
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        // A fresh database per test. The prompter is installed before the windows are built, the
        // clock is fixed, and the fixture rows are seeded, so each test starts from the same
        // stock.
        TESTDB_SETUP();
        m_prompter = ScriptedPrompter::install();
        Clock::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        seed();
    }
    void cleanup()
    {
        // printButtons installs a previewer that captures a local list by reference. Clearing it
        // here keeps later tests from calling into that finished frame.
        BillPrint::setPreviewer({});
        Clock::setNow({});
        // Resets the session, including IsReturnBill, which a test sets while building a return
        // editor.
        resetSession();
        TestDb::tearDown();
    }

    void postReverseDelete_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("returnBill");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("change");
        // Single-warehouse kinds use WareName. Transfer, assembly and disassembly use OutWareName
        // as the issuing side and InWareName as the receiving side.
        const QString w1 = S("WareName=") + W1, w2 = S("WareName=") + W2;
        const QString both = S("OutWareName=") + W1 + S(";InWareName=") + W2;
        // Takes 5.25 of P002 out of 主仓库 and puts the same amount into 二号库. The fractional amount
        // shows that quantities keep two decimals.
        QTest::newRow("transfer") << Kind::Transfer << false << both << "P002:5.25"
                                  << S("P002@主仓库=-5.25;P002@二号库=5.25");
        QTest::newRow("other in") << Kind::OtherStock << false << w2 << "P003:8" << S("P003@二号库=8");
        // The out variant of OtherStock: stock leaves the warehouse instead of arriving.
        QTest::newRow("other out") << Kind::OtherStock << true << w1 << "P001:3" << S("P001@主仓库=-3");
        QTest::newRow("requisition") << Kind::TakeOut << false << w1 << "P001:6,P002:1.25"
                                     << S("P001@主仓库=-6;P002@主仓库=-1.25");
        // A material return puts goods back: +1.5 instead of the requisition's minus.
        QTest::newRow("material return") << Kind::TakeOut << true << w2 << "P002:1.5" << S("P002@二号库=1.5");
        QTest::newRow("into warehouse") << Kind::StockIn << false << w2 << "P003:50" << S("P003@二号库=50");
        // Counted 7 against book 10 gives −3; counted 4 against book 0 gives +4. Only the
        // differences move stock.
        QTest::newRow("stock check") << Kind::StockCheck << false << w1 << "P001:7/10,P002:4/0"
                                     << S("P001@主仓库=-3;P002@主仓库=4");
        // The components (20 of P001, 10 of P002) leave the issuing warehouse, and 10 kits of the
        // ProdId in the header arrive in the receiving one.
        QTest::newRow("assembly") << Kind::Assembly << false << both + S(";ProdId=P003;Quantity=10") << "P001:20,P002:10"
                                  << S("P001@主仓库=-20;P002@主仓库=-10;P003@二号库=10");
        // The reverse of assembly: 10 of P001 leave 主仓库, and its parts P002 20 and P003 10 arrive
        // in 二号库.
        QTest::newRow("disassembly") << Kind::Disassembly << false << both + S(";ProdId=P001;Quantity=10")
                                     << "P002:20,P003:10" << S("P001@主仓库=-10;P002@二号库=20;P003@二号库=10");
    }
    // Posted and saved the bill moves stock; reversed and saved it moves nothing; posted it cannot be deleted
    // from its list; deleted it leaves no line behind.
    void postReverseDelete()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, returnBill);
        QFETCH(QString, header);
        QFETCH(QString, lines);
        QFETCH(QString, change);
        const auto expected = deltas(change);
        // Stock is taken before the bill for each touched pair, so expectations are relative to
        // whatever the fixture seeded.
        QMap<QPair<QString, QString>, Quantity> before;
        for (auto it = expected.begin(); it != expected.end(); ++it)
            before[it.key()] = StockOnHand(it.key().first, it.key().second);
        const auto checkStock = [&](bool posted) {
            for (auto it = expected.begin(); it != expected.end(); ++it) {
                // Posted means before plus the row's change; reversed means back to before. For
                // the transfer row, 主仓库 P002 must read before − 5.25 while the bill is posted.
                const Quantity want = before[it.key()] + (posted ? it.value() : Quantity());
                QCOMPARE(StockOnHand(it.key().first, it.key().second), want);
            }
        };

        auto d = newDoc(kind, returnBill);
        setHeader(*d, header);
        setLines(*d, lines);
        QVERIFY(d->validate().ok());
        // An empty string means the post succeeded; otherwise it is the refusal message.
        QCOMPARE(d->post(), QString());
        // Stock is checked only after save, so the tested change is that of a saved, posted bill.
        d->save();
        checkStock(true);
        QCOMPARE(d->reverse(), QString());
        d->save();
        checkStock(false);
        // A second post after a reverse must apply the change exactly once more, not twice.
        QCOMPARE(d->post(), QString());
        d->save();
        checkStock(true);

        const BillListSpec &list = WarehouseLists::listDef(kind);
        // Counts the kind's detail rows for this bill, using the detail table and key from the
        // list definition.
        const QString detailCount = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(list.detailTable, list.detailKey);
        // A posted bill is refused with Posted, and stock stays as posted.
        QCOMPARE(BillLists::deleteBill(cnn(), list, d->billId()), BillLists::DeleteResult::Posted);
        checkStock(true);
        QCOMPARE(d->reverse(), QString());
        d->save();
        // Once reversed and saved, the delete goes through, removes every detail row, and leaves
        // stock as it was before the bill.
        QCOMPARE(BillLists::deleteBill(cnn(), list, d->billId()), BillLists::DeleteResult::Deleted);
        QCOMPARE(count(detailCount, {d->billId()}), 0);
        checkStock(false);
    }

    void headerChecks_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("column");
        // An empty message means the bill passes; an empty column means the message is not tied to
        // a header box.
        const QString both = S("OutWareName=") + W1 + S(";InWareName=") + W2;
        QTest::newRow("transfer without issuing warehouse") << Kind::Transfer << S("InWareName=") + W2 << "P001:1"
                                                            << S("调出仓库不能为空！") << QString();
        QTest::newRow("transfer without receiving warehouse") << Kind::Transfer << S("OutWareName=") + W1 << "P001:1"
                                                              << S("调入仓库不能为空！") << S("InWareName");
        // Issuing and receiving from the same warehouse is accepted: no message.
        QTest::newRow("transfer within one warehouse") << Kind::Transfer << S("OutWareName=") + W1 + ";InWareName=" + W1
                                                       << "P001:1" << QString() << QString();
        QTest::newRow("assembly without kit quantity") << Kind::Assembly << both + ";ProdId=P003" << "P001:1"
                                                       << S("组装数量不能为零！") << S("Quantity");
        // Quantity=0 gives a different message (货品数量) from a missing quantity on assembly (组装数量),
        // so each kind keeps its own wording.
        QTest::newRow("disassembly of 0 kits") << Kind::Disassembly << both + ";ProdId=P003;Quantity=0" << "P001:1"
                                               << S("货品数量不能为零！") << S("Quantity");
        QTest::newRow("assembly without kit") << Kind::Assembly << both + ";Quantity=2" << "P001:1"
                                              << S("组装货品不能为空！") << S("ProdId");
        QTest::newRow("assembly without lines") << Kind::Assembly << both + ";ProdId=P003;Quantity=2" << QString()
                                                << S("组装单明细不能为空!!") << QString();
        QTest::newRow("requisition without lines") << Kind::TakeOut << S("WareName=") + W1 << QString()
                                                   << S("领料明细不能为空!!") << QString();
        // A stock check with no lines still passes, unlike the requisition and assembly rows.
        QTest::newRow("stock check without lines") << Kind::StockCheck << S("WareName=") + W1 << QString() << QString()
                                                   << QString();
        QTest::newRow("other stock without warehouse") << Kind::OtherStock << QString() << "P001:1"
                                                       << S("仓库不能为空！") << QString();
    }
    void headerChecks()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, header);
        QFETCH(QString, lines);
        QFETCH(QString, message);
        QFETCH(QString, column);
        auto d = newDoc(kind);
        setHeader(*d, header);
        setLines(*d, lines);
        // Both message and column are compared, so a right message bound to the wrong box also
        // fails.
        const BillDocument::Check c = d->validate();
        QCOMPARE(c.message, message);
        QCOMPARE(c.column, column);
    }

    void shortageQuestion_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("warehouse");
        QTest::addColumn<QString>("question");
        // Each question ends with this tail. Lines are separated by \r, not \n.
        const QString tail = S("\r\r你确认要继续吗?");
        // Taking exactly the stock on hand asks nothing; only more than the stock does.
        QTest::newRow("exactly the stock") << "P001" << "10" << W1 << QString();
        // 10.01 against 10 asks, so the comparison works to a hundredth.
        QTest::newRow("a hundredth more") << "P001" << "10.01" << W1
                                          << S("货品:钢笔库存量不足!\r      库存量:10\r      出库数:10.01") + tail;
        QTest::newRow("none in that warehouse") << "P001" << "0.5" << W2
                                                << S("货品:钢笔库存量不足!\r      库存量:0\r      出库数:0.5") + tail;
        // An unknown code leaves the product name blank in the question and counts its stock as 0.
        QTest::newRow("unknown product") << "X99" << "1" << W1
                                         << S("货品:库存量不足!\r      库存量:0\r      出库数:1") + tail;
    }
    void shortageQuestion()
    {
        QFETCH(QString, code);
        QFETCH(QString, quantity);
        QFETCH(QString, warehouse);
        QFETCH(QString, question);
        const auto s = WarehouseBills::shortageCheck(cnn(), code, QString(), *Quantity::parse(quantity), warehouse);
        // shortageCheck returns nothing when stock is enough; that is compared as an empty
        // question.
        QCOMPARE(s ? s->question() : QString(), question);
    }

    // In the editor: one unit more than the stock asks; No keeps the user on the line, Yes stores it and the
    // posted bill drives the warehouse below zero. A return asks nothing.
    void requisitionAsksBeforeStoringALine()
    {
        auto w = std::make_unique<WarehouseBillEditor>(Kind::TakeOut);
        // The unique_ptr owns the editor, so closing must not delete it as well.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        // Checks that the lines model emits consistent signals through every edit in this test.
        QAbstractItemModelTester tester(w->linesModel());
        w->show();
        auto *ware = child<QComboBox>(w.get(), S("WareName"));
        ware->setCurrentIndex(ware->findText(W1));
        QAbstractItemModel *m = w->linesModel();
        const int qty = w->linesModel()->columnOf(S("Quantity"));
        QVERIFY(m->setData(m->index(0, 0), S("P001")));
        // 10 equals the stock in 主仓库, so posting the line must pass without a message.
        QVERIFY(m->setData(m->index(0, qty), S("10")));
        w->grid()->setCurrent(0, qty);
        QVERIFY(w->grid()->postLine());
        QVERIFY(m_prompter->messages.isEmpty());

        QVERIFY(m->setData(m->index(0, qty), S("11")));
        m_prompter->answers.enqueue(Prompter::No);
        QVERIFY(!w->grid()->postLine());
        QCOMPARE(m_prompter->messages.size(), 1);
        QVERIFY(m_prompter->lastText().startsWith(S("货品:钢笔库存量不足!\r      库存量:10\r      出库数:11")));
        QCOMPARE(w->grid()->currentLine(), 0);

        // Save asks again for the line being edited, then whether to post.
        m_prompter->answers << Prompter::Yes << Prompter::Yes;
        QVERIFY(w->SaveBill());
        QCOMPARE(StockOnHand(S("P001"), W1), -Quantity(1));

        // The editor reads IsReturnBill when it is built. The flag is reset at once, so nothing
        // after this sees a return session.
        session().IsReturnBill = true;
        auto back = std::make_unique<WarehouseBillEditor>(Kind::TakeOut);
        session().IsReturnBill = false;
        back->setAttribute(Qt::WA_DeleteOnClose, false);
        back->show();
        // The return title shows the flag took effect.
        QCOMPARE(back->windowTitle(), S("退料单编辑"));
        child<QComboBox>(back.get(), S("WareName"))->setCurrentIndex(0);
        QAbstractItemModel *bm = back->linesModel();
        QVERIFY(bm->setData(bm->index(0, 0), S("P001")));
        QVERIFY(bm->setData(bm->index(0, qty), S("500")));
        back->grid()->setCurrent(0, qty);
        // Clears earlier messages, so the check below covers only this line's posting.
        m_prompter->clear();
        QVERIFY(back->grid()->postLine());
        QVERIFY(m_prompter->messages.isEmpty());
    }

    // Book 10, counted 7: 盈亏数 −3 valued at PricStoc 6; goods moved after the line was entered are shown
    // before posting, and No leaves the bill unposted.
    void stockCheckBookQuantity()
    {
        auto w = std::make_unique<WarehouseBillEditor>(Kind::StockCheck);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        QAbstractItemModelTester tester(w->linesModel());
        w->show();
        auto *ware = child<QComboBox>(w.get(), S("WareName"));
        ware->setCurrentIndex(ware->findText(W1));
        BillLineModel *m = w->linesModel();
        QVERIFY(m->setData(m->index(0, 0), S("P001")));
        // Entering the counted 7 fills the rest of the line: ComputerStore from current stock
        // (10), Quantity 7 − 10 = −3 and Amt −3 × 6 = −18.
        QVERIFY(m->setData(m->index(0, m->columnOf(S("NowStrore"))), S("7")));
        const auto cell = [&](const char *field) { return m->index(0, m->columnOf(S(field))).data().toString(); };
        QCOMPARE(Quantity::fromVariant(cell("ComputerStore")), Quantity(10));
        QCOMPARE(Quantity::fromVariant(cell("Quantity")), -Quantity(3));
        QCOMPARE(Money::fromVariant(cell("Amt")), -Money(18));

        // 2.5 more arrive in 主仓库 meanwhile.
        runSql(cnn(), S("INSERT INTO StockMaster (StocId, EditStocId, WareName, RetuTag, ConfTag, CancTag) "
                        "VALUES ('CG2', 'CG2', ?, ?, ?, ?)"),
               {W1, Dialect::flag(false), Dialect::flag(true), Dialect::flag(false)});
        // A confirmed, non-cancelled purchase of 2.5 of P001 into 主仓库, written behind the editor's
        // back. It raises the book stock to 12.5 after the line was entered.
        runSql(cnn(), S("INSERT INTO StockDetail (StocId, ProdId, EditProdId, Quantity) VALUES ('CG2', 'P001', 'P001', 2.5)"));
        m_prompter->answers << Prompter::No;
        // Posting compares each line's book quantity with current stock and lists the changed ones
        // with old and new values. No leaves the bill open.
        QVERIFY(!w->PostBill());
        QVERIFY(m_prompter->lastText().contains(S("P001  原库存:10  现库存:12.5")));
        QCOMPARE(w->state(), BillState::Open);

        // Posted anyway: the difference as entered is booked (12.5 − 3).
        m_prompter->answers << Prompter::Yes;
        QVERIFY(w->PostBill());
        m_prompter->answers << Prompter::Yes;
        QVERIFY(w->SaveBill());
        // 12.5 + (−3) = 9.5, not 7: the entered difference is applied to current stock, not the
        // counted quantity.
        QCOMPARE(StockOnHand(S("P001"), W1), *Quantity::parse(S("9.5")));
    }

    // The stock check's scanner counts the shelf: a pack barcode BagQty (12) per pack typed, a unit barcode
    // one per unit typed (the pack size is forgotten); a code found nowhere fills nothing.
    void stockCheckScanner()
    {
        auto w = std::make_unique<WarehouseBillEditor>(Kind::StockCheck);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        auto *ware = child<QComboBox>(w.get(), S("WareName"));
        ware->setCurrentIndex(ware->findText(W1));
        auto *toggle = child<QToolButton>(w.get(), S("btnScanner"));
        QVERIFY(toggle);
        // The toggle's text switches between ShowText and HideText as the panel opens and closes.
        QCOMPARE(toggle->text(), ScannerPanel::ShowText);
        toggle->click();
        QCOMPARE(toggle->text(), ScannerPanel::HideText);
        auto *panel = w->findChild<ScannerPanel *>();
        // On a stock check the quantity box is shown, so each scan takes a count.
        QVERIFY(panel && panel->isVisible() && panel->quantityBox()->isVisible());

        BillLineModel *m = w->linesModel();
        const auto cell = [&](int line, const char *field) {
            return m->index(line, m->columnOf(S(field))).data().toString();
        };
        scan(panel, S("6900001-12"), S("3"));   // P001, book 10 in 主仓库
        scan(panel, S("6900002"), S("7"));      // P002, book 0
        QCOMPARE(cell(0, "EditProdId"), S("P001"));
        QCOMPARE(Quantity::fromVariant(cell(0, "ComputerStore")), Quantity(10));
        // 3 packs × BagQty 12 = 36 counted.
        QCOMPARE(Quantity::fromVariant(cell(0, "NowStrore")), Quantity(36));
        // 36 counted − 10 on the book = 26.
        QCOMPARE(Quantity::fromVariant(cell(0, "Quantity")), Quantity(26));
        QCOMPARE(Money::fromVariant(cell(0, "Amt")), Money(156));   // 26 × PricStoc 6
        QCOMPARE(cell(1, "EditProdId"), S("P002"));
        QCOMPARE(Quantity::fromVariant(cell(1, "NowStrore")), Quantity(7));
        // With a book of 0, the difference equals the count of 7.
        QCOMPARE(Quantity::fromVariant(cell(1, "Quantity")), Quantity(7));
        const int lines = m->lineCount();
        // A code found nowhere adds no line, leaves the trailing line blank and shows no message.
        scan(panel, S("0000000"));
        QCOMPARE(m->lineCount(), lines);
        QVERIFY(m->isBlankLine(lines - 1));
        QVERIFY(m_prompter->messages.isEmpty());

        QVERIFY(w->PostBill());
        QVERIFY(w->SaveBill());
        // Posting books the differences, so stock becomes the counted quantities: 10 + 26 = 36 and
        // 0 + 7 = 7.
        QCOMPARE(StockOnHand(S("P001"), W1), Quantity(36));
        QCOMPARE(StockOnHand(S("P002"), W1), Quantity(7));
    }

    // Scanned requisition lines never pass the grid's guard: the save asks for each line that goes short, once
    // per line the user let go short, and No stops the save on that line.
    void requisitionScannedLinesAskAtSave()
    {
        auto w = std::make_unique<WarehouseBillEditor>(Kind::TakeOut);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        auto *ware = child<QComboBox>(w.get(), S("WareName"));
        ware->setCurrentIndex(ware->findText(W1));
        child<QToolButton>(w.get(), S("btnScanner"))->click();
        auto *panel = w->findChild<ScannerPanel *>();
        // On a requisition the quantity box is hidden, so each scan adds one unit.
        QVERIFY(!panel->quantityBox()->isVisible());
        // P001 has 10 in 主仓库, P002 none; a pack barcode is not known here.
        for (const char *code : {"6900001", "6900002", "6900001-12", "6900002"}) scan(panel, S(code));
        BillLineModel *m = w->linesModel();
        QCOMPARE(m->lineCount(), 4);   // three scanned lines and the next one
        for (int line = 0; line < 3; ++line)
            QCOMPARE(Quantity::fromVariant(m->lineValue(line, S("Quantity"))), Quantity(1));
        QVERIFY(m_prompter->messages.isEmpty());

        m_prompter->answers << Prompter::Yes << Prompter::No;
        QVERIFY(!w->SaveBill());
        QCOMPARE(m_prompter->messages.size(), 2);
        for (const auto &msg : m_prompter->messages)
            QVERIFY(msg.text.startsWith(S("货品:笔记本库存量不足!\r      库存量:0\r      出库数:1")));
        QCOMPARE(w->grid()->currentLine(), 2);
        QCOMPARE(count(S("SELECT COUNT(*) FROM TakeOutMaster")), 0);

        // Line 1 was let go short already: only line 2 is asked about, then whether to post.
        m_prompter->clear();
        m_prompter->answers << Prompter::Yes << Prompter::Yes;
        QVERIFY(w->SaveBill());
        QCOMPARE(m_prompter->messages.size(), 3);   // the stock question, the post question, saved
        QVERIFY(m_prompter->messages[0].text.startsWith(S("货品:笔记本库存量不足!")));
        // Two lines of 1 P002 from a stock of 0 give −2; one P001 from 10 leaves 9.
        QCOMPARE(StockOnHand(S("P002"), W1), -Quantity(2));
        QCOMPARE(StockOnHand(S("P001"), W1), Quantity(9));
    }

    void printedForms_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("returnBill");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("absent");
        // Operater is the signature on transfer, stock check, requisition and assembly forms;
        // MakeMan is used on the other-stock and into-warehouse rows.
        const QString both = S("OutWareName=主仓库;InWareName=二号库;Operater=张三");
        const QString company = S("星河贸易");
        // 5.25 × 3.35 = 17.5875; a form without capitals shows none.
        QTest::newRow("transfer") << Kind::Transfer << false << both << "P002:5.25@3.35"
                                  << QStringList{company + S("货品调拔单"), S("调出仓:主仓库"), S("调入仓:二号库"),
                                                 S("笔记本"), S("5.25"), S("3.35"), S("<小写>17.59"), S("开单人：张三")}
                                  << QStringList{AmountInCapitals(*Money::parse(S("17.59")))};
        // Prices shown but not stored are the product's PricStoc (6); the maker is MakeMan.
        QTest::newRow("other out") << Kind::OtherStock << true << S("WareName=主仓库;IOType=报损;MakeMan=张三")
                                   << "P001:3.5"
                                   << QStringList{company + S("其他出库单"), S("存放仓:主仓库"), S("出入库类型:报损"),
                                                  S("钢笔"), S("6.00"), S("<小写>21.00"), S("开单人：张三")}
                                   << QStringList{S("其他入库单")};
        // 8 × P003's PricStoc gives 16.00, as no unit price is stored.
        QTest::newRow("other in") << Kind::OtherStock << false << S("WareName=二号库;MakeMan=张三") << "P003:8"
                                  << QStringList{company + S("其他入库单"), S("<小写>16.00")} << QStringList{};
        // −3 × price 6 = −18.00. The stock check title carries no company name.
        QTest::newRow("stock check") << Kind::StockCheck << false << S("WareName=主仓库;Operater=张三") << "P001:7/10@6"
                                     << QStringList{S("盘点单"), S("盘点仓:主仓库"), S("-3.00"), S("<小写>-18.00")}
                                     << QStringList{company};
        // The requisition form must not show the return wording, and the return form must not show
        // the requisition wording.
        QTest::newRow("requisition") << Kind::TakeOut << false << S("WareName=主仓库;TakeMan=李四;Operater=张三")
                                     << "P002:1.25"
                                     << QStringList{company + S("领料单"), S("领料仓:主仓库"), S("领料人:李四"),
                                                    S("<小写>3.75"), S("开单人：张三")}
                                     << QStringList{S("退料")};
        QTest::newRow("material return") << Kind::TakeOut << true << S("WareName=二号库;TakeMan=李四") << "P002:1.25"
                                         << QStringList{company + S("退料单"), S("退料仓:二号库"), S("退料人:李四")}
                                         << QStringList{S("领料")};
        // 50 × P003's PricStoc gives 100.00, and the batch number PoNo prints as 批号.
        QTest::newRow("into warehouse") << Kind::StockIn << false << S("WareName=二号库;PoNo=B2403;MakeMan=张三")
                                        << "P003:50"
                                        << QStringList{company + S("产品进仓单"), S("存放仓:二号库"), S("批号:B2403"),
                                                       S("<小写>100.00"), S("开单人：张三")}
                                        << QStringList{};
        // 20 × 6.5 + 10 × 3.35 = 163.50, written in capitals on the assembly only.
        QTest::newRow("assembly") << Kind::Assembly << false << both + S(";ProdId=P003;Quantity=10")
                                  << "P001:20@6.5,P002:10@3.35"
                                  << QStringList{S("产品组装单"), S("领料仓:主仓库"), S("存放仓:二号库"), S("组装货品:墨水"),
                                                 S("组装数量:10"), S("<小写>163.50"),
                                                 S("<大写>") + AmountInCapitals(*Money::parse(S("163.5")))}
                                  << QStringList{company};
        // No prices: 20 × PricStoc 3 = 60 is not printed.
        QTest::newRow("disassembly") << Kind::Disassembly << false << both + S(";ProdId=P001;Quantity=2.5")
                                     << "P002:20,P003:10"
                                     << QStringList{S("产品拆卸单"), S("拆卸货品:钢笔"), S("拆卸数量:2.5"), S("20.00")}
                                     << QStringList{S("60.00"), S("元")};
    }
    // Each warehouse bill prints its form: title, header values, every line, the total and the signature.
    void printedForms()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, returnBill);
        QFETCH(QString, header);
        QFETCH(QString, lines);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, absent);
        // Turns on the company name in form titles. Kinds whose absent list holds the company do
        // not use it.
        PrintCompanyName(true, S("星河贸易"));
        auto d = newDoc(kind, returnBill);
        setHeader(*d, header);
        setLines(*d, lines);
        const auto job = WarehousePrint::job(*d, kind);
        QVERIFY(job);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(S("bill.pdf"));
        // The job's HTML is rendered to a PDF in a temporary folder, and its extracted text is
        // searched.
        QVERIFY(BillPrint::writePdf(job->html, pdf));
        const QString text = pdfText(pdf);
        // Every form shows the bill number from the kind's number column.
        QVERIFY2(shows(text, S("NO:") + d->text(d->descriptor().numberColumn)), qPrintable(text));
        QVERIFY2(shows(text, S("开单日期:2024-03-05")), qPrintable(text));
        for (const QString &t : texts) QVERIFY2(shows(text, t), qPrintable(t + u'\n' + text));
        for (const QString &t : absent) QVERIFY2(!shows(text, t), qPrintable(t + u'\n' + text));
        // Printing a form must ask nothing.
        QVERIFY(m_prompter->messages.isEmpty());
    }

    // "打印(&P)" of a warehouse editor previews its form; the opening-stock window has none.
    void printButtons()
    {
        // Registers the print handlers so btnPrint on a warehouse editor has a job to preview.
        registerWarehousePrintHandlers();
        QList<BillPrint::PrintJob> jobs;
        // Captures each previewed job instead of opening a preview window.
        BillPrint::setPreviewer([&jobs](const BillPrint::PrintJob &job, QWidget *) { jobs << job; });
        PrintCompanyName(true, S("星河贸易"));
        auto w = std::make_unique<WarehouseBillEditor>(Kind::StockIn);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        QVERIFY(button(w.get(), "btnPrint")->isEnabled());
        button(w.get(), "btnPrint")->click();
        QCOMPARE(jobs.size(), 1);
        // The title is the company name followed by the kind's form name.
        QCOMPARE(jobs[0].title, S("星河贸易产品进仓单"));
        QVERIFY(jobs[0].html.contains(w->document().text(S("EditStockInId"))));

        auto init = std::make_unique<TFrmStorInit>();
        init->setAttribute(Qt::WA_DeleteOnClose, false);
        // The opening-stock window has no form, so its print button stays disabled.
        QVERIFY(!button(init.get(), "btnPrint")->isEnabled());
    }

    // Two rows of 10 and 5 give 15; clearing everything and cancelling leaves the table as it was; a product
    // cannot be chosen before the warehouse.
    void openingStock()
    {
        auto w = std::make_unique<TFrmStorInit>();
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        QAbstractItemModelTester tester(w->linesModel());
        w->show();
        // Choosing a product before a warehouse fails with ChooseWarehouseFirst and opens no
        // lookup dialog.
        QVERIFY(!w->grid()->lookUpProduct(w->linesModel()->appendLine()));
        QCOMPARE(m_prompter->lastText(), TFrmStorInit::ChooseWarehouseFirst);
        QVERIFY(m_prompter->dialogs.isEmpty());

        w->warehouseBox()->setCurrentIndex(w->warehouseBox()->findText(W2));
        BillLineModel *m = w->linesModel();
        const int qty = m->columnOf(S("Quantity"));
        // Each round fills the last (blank) line with P002 and a quantity, then appends a new
        // blank line.
        for (const char *q : {"10", "5"}) {
            const int line = m->lineCount() - 1;
            QVERIFY(m->setData(m->index(line, 0), S("P002")));
            QVERIFY(m->setData(m->index(line, qty), S(q)));
            m->appendLine();
        }
        // Saving books the rows together: 10 + 5 = 15 of P002 in 二号库.
        QVERIFY(w->save());
        QCOMPARE(m_prompter->lastText(), TFrmStorInit::SavedMessage);
        QCOMPARE(StockOnHand(S("P002"), W2), Quantity(15));

        m_prompter->answers << Prompter::Yes;
        // Clearing asks first (Yes) and empties the grid, but does not touch stock until saved.
        w->clearAll();
        QCOMPARE(m->lineCount(), 0);
        m_prompter->answers << Prompter::Yes;
        // Cancel asks (Yes) and reloads the two saved rows; stock still reads 15.
        w->cancel();
        QCOMPARE(m->lineCount(), 2);
        QCOMPARE(StockOnHand(S("P002"), W2), Quantity(15));

        // Cleared and saved: the opening stock is gone at once.
        m_prompter->answers << Prompter::Yes;
        w->clearAll();
        // Saving an empty grid removes the opening stock, leaving zero.
        QVERIFY(w->save());
        QCOMPARE(StockOnHand(S("P002"), W2), Quantity());
    }

    // The other stock-out list shows only out bills, also after a search.
    void otherStockListsKeepTheirVariant()
    {
        // Saves one in bill (false) and one out bill (true) in 主仓库, so the list has one of each to
        // tell apart.
        for (bool out : {false, true}) {
            auto d = newDoc(Kind::OtherStock, out);
            setHeader(*d, S("WareName=") + W1);
            setLines(*d, S("P002:1"));
            d->save();
        }
        const BillListSpec &list = WarehouseLists::listDef(Kind::OtherStock);
        BillListModel model(list);
        QAbstractItemModelTester tester(&model);
        BillQueryValues v{QDate(2024, 3, 1), QDate(2024, 3, 5), S("TO"), {}, W1, {}, {}};
        // The list must show only the out bill both unfiltered and with a filter built from the
        // list's query.
        for (const BillFilter &f : {BillFilter{}, buildBillFilter(list.query, v)}) {
            model.load(cnn(), {true, false}, f);
            QCOMPARE(model.rowCount(), 1);
            QVERIFY(model.billId(0).startsWith(S("TO")));
        }
        // Each caption maps to its own function id, so the two variants stay separate for rights
        // and menus.
        QCOMPARE(BillLists::functionIdForCaption(list, S("其他出库单浏览")), S("0405"));
        QCOMPARE(BillLists::functionIdForCaption(list, S("其他入库单浏览")), S("0402"));
    }

    // 即时库存: one row per product with footer totals; a product picked and then cleared goes back to all.
    void stockOnHandWindow()
    {
        // Created before the window, because createStockOnHand refreshes while it is built.
        WaitPanels waits;
        std::unique_ptr<ReportWindow> w(StockWindows::createStockOnHand());
        QAbstractItemModelTester tester(w->model());
        // The fixture's stock gives three rows; the Qty footer sums them to 10.
        QCOMPARE(w->model()->rowCount(), 3);
        const int qty = w->model()->columnOf(S("Qty"));
        const int in = w->model()->columnOf(S("InPriceSum"));
        QCOMPARE(w->grid()->footerSum(qty), Money(10));
        QCOMPARE(w->grid()->footerSum(in), Money(60));   // 10 × PricStoc 6
        // Footer column 1 carries the total label.
        QCOMPARE(w->grid()->footerText(1), S("   合         计"));
        // The procedure ran behind the wait panel, which is gone again.
        QCOMPARE(waits.shown, QStringList{TFrmShow::DefaultText});
        QVERIFY(w->findChildren<TFrmShow *>().isEmpty());

        std::unique_ptr<ReportWindow> warn(StockWindows::createStockWarning());
        // The warning window does not fetch on creation: no rows, and no second wait panel.
        QCOMPARE(warn->model()->rowCount(), 0);
        QCOMPARE(warn->grid()->toolTip(), StockWindows::LimitHint);
        QCOMPARE(waits.shown.size(), 1);
        auto *ware = child<QComboBox>(warn.get(), S("WareName"));
        ware->setCurrentIndex(ware->findText(W1));
        // Choosing a warehouse fetches once behind a new wait panel, which is gone again
        // afterwards.
        QCOMPARE(waits.shown.size(), 2);
        QVERIFY(warn->findChildren<TFrmShow *>().isEmpty());
    }
};

SD_TEST_MAIN(TestWarehouse)
#include "test_warehouse.moc"
