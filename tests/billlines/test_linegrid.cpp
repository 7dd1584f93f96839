// The detail grid as a bill window hosts it: Enter rules, append and delete, footer, the product look-up
// window and the scanner panel, driven by keys offscreen.
#include "billlines.h"
#include "linefixture.h"
#include "scannerpanel.h"
#include "scriptedprompter.h"
#include "testbackends.h"
#include "testmain.h"
#include "tfrm.h"
#include "tfrmfind.h"
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace test_linegrid {

namespace {

// A bill-like host: a TFrm with the grid and the scanner panel.
struct Host {
    // Parent of the layout, toggle button, grid and scanner panel, so Qt's parent ownership
    // destroys those widgets with the form.
    TFrm form;
    // Built from the fixture's seven line columns; the tests address cells by position in that
    // list: 0 is EditProdId, 3 Quantity, 4 UnitPric, 5 Amt and 6 Remark.
    BillLineModel model{LineFixture::columns()};
    BillLineGrid *grid;
    ScannerPanel *scanner;
    QPushButton *toggle;

    // The scanner panel is tied to the grid and its toggle before the form is shown, so every test
    // starts on a visible window with the panel hidden and the cursor on a blank line.
    Host()
    {
        auto *layout = new QVBoxLayout(&form);
        toggle = new QPushButton(&form);
        grid = new BillLineGrid(&model, &form);
        scanner = new ScannerPanel(grid, &form);
        scanner->attachToggle(toggle);
        layout->addWidget(toggle);
        layout->addWidget(scanner);
        layout->addWidget(grid);
        // Makes Amt (column 5) the last entry column: Enter there posts the line, while Remark
        // (column 6) lies beyond it.
        grid->setLastEntryField("Amt");
        form.resize(900, 400);
        form.show();
        // A fresh host therefore has lineCount() 1, and the Enter tests below count from that.
        model.appendLine();
        grid->setCurrent(0, 0);
        // Focus on the view itself, so key clicks sent to view() reach the grid's Enter handling
        // and not an editor.
        grid->view()->setFocus();
    }
    QTableView *view() const { return grid->view(); }
    void enter(QWidget *w) { QTest::keyClick(w, Qt::Key_Return); }
    // Writes straight through setData on columns 0 and 3, bypassing the editors, so a test can set
    // up a line without going through the Enter rules.
    void fill(int line, const QString &code, const QString &qty)
    {
        model.setData(model.index(line, 0), code);
        model.setData(model.index(line, 3), qty);
    }
};

// Text typed into a search box (keyClicks takes ASCII only).
void type(QLineEdit *box, const QString &text)
{
    // setText alone does not emit textEdited, because Qt emits that signal only for user edits,
    // and the find window filters on that signal; emitting it by hand makes non-ASCII text filter
    // as typed text would.
    box->setText(text);
    emit box->textEdited(text);
}

} // namespace

class TestLineGrid : public QObject {
    Q_OBJECT

private slots:
    // Each test below runs once for every backend row added here.
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        // Each test gets its own database; the seed then adds the six fixture products, so
        // look-ups and row counts start from a known set.
        TESTDB_SETUP();
        LineFixture::seed();
        // A new scripted prompter per test, so the messages and dialogs lists that tests inspect
        // hold only that test's prompts.
        m_prompter = ScriptedPrompter::install();
    }
    void cleanup() { TestDb::tearDown(); }

    void enterWalksTheLine();
    void enterOnLastEntryColumnAppendsOrRefuses_data();
    void enterOnLastEntryColumnAppendsOrRefuses();
    void typedCodeInEditorThenEnter();
    void menuAndFooter();
    void deleteLine();
    void lookUpWindowSearches();
    void lookUpFromEllipsis();
    void scannerPanelKeys();

private:
    // Re-set in every init; valid only between init and cleanup.
    ScriptedPrompter *m_prompter = nullptr;
};

void TestLineGrid::enterWalksTheLine()
{
    Host h;
    h.fill(0, "A001", "2");
    h.grid->setCurrent(0, 0);
    // Code column: straight to the quantity, past barcode and name.
    h.enter(h.view());
    QCOMPARE(h.grid->currentColumn(), 3);
    // Elsewhere one column to the right.
    h.enter(h.view());
    QCOMPARE(h.grid->currentColumn(), 4);
    h.enter(h.view());
    QCOMPARE(h.grid->currentColumn(), 5);
    // Walking from column 3 to column 5 only moves the cursor; no line is posted, so the count
    // stays 1.
    QCOMPARE(h.model.lineCount(), 1);
    // After the last entry column, the columns beyond it still walk right, and the last wraps to the first.
    h.grid->setCurrent(0, 6);
    h.enter(h.view());
    QCOMPARE(h.grid->currentColumn(), 0);
    QCOMPARE(h.grid->currentLine(), 0);
    // A001 with quantity 2 is valid, so none of these moves prompts.
    QVERIFY(m_prompter->messages.isEmpty());
}

void TestLineGrid::enterOnLastEntryColumnAppendsOrRefuses_data()
{
    // An empty message means the line must be accepted; otherwise it is the exact text of the
    // single error prompt.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("message");
    QTest::newRow("good line") << "A001" << "0.6" << QString();
    // 0.4 counts as a zero quantity while 0.6 in the row above passes, so the check does not just
    // test for a non-zero value.
    QTest::newRow("quantity 0.4") << "A001" << "0.4" << BillLines::ZeroQuantityText;
    // The unknown code appears inside the message text.
    QTest::newRow("unknown code") << "XX" << "1" << QStringLiteral("查无商品:XX!!!");
}

void TestLineGrid::enterOnLastEntryColumnAppendsOrRefuses()
{
    QFETCH(QString, code);
    QFETCH(QString, quantity);
    QFETCH(QString, message);
    Host h;
    h.fill(0, code, quantity);
    // Column 5 is Amt, the last entry column, where Enter posts the line.
    h.grid->setCurrent(0, 5);
    h.enter(h.view());
    if (message.isEmpty()) {
        QVERIFY(m_prompter->messages.isEmpty());
        QCOMPARE(h.model.lineCount(), 2);
        QCOMPARE(h.grid->currentLine(), 1);
        QCOMPARE(h.grid->currentColumn(), 0);
        // Enter on the fresh, blank line does not pile up blank lines.
        h.grid->setCurrent(1, 5);
        h.enter(h.view());
        QCOMPARE(h.model.lineCount(), 2);
    } else {
        // Refusal shows exactly one error prompt and leaves the line count and the cursor where
        // they were.
        QCOMPARE(m_prompter->texts(), QStringList{message});
        QCOMPARE(m_prompter->messages.first().icon, Prompter::Icon::Error);
        QCOMPARE(h.model.lineCount(), 1);
        QCOMPARE(h.grid->currentLine(), 0);
        // Calling postLine directly also refuses the same line, so the rule does not depend on the
        // key event.
        QVERIFY(!h.grid->postLine());
    }
}

void TestLineGrid::typedCodeInEditorThenEnter()
{
    Host h;
    // The host leaves the cursor on (0, 0), the code column, whose editor is the named edtProdCode
    // line edit.
    const QModelIndex cell = h.view()->currentIndex();
    h.view()->edit(cell);
    auto *editor = h.view()->findChild<QLineEdit *>(QStringLiteral("edtProdCode"));
    QVERIFY(editor);
    editor->setText(QStringLiteral("a003"));
    h.enter(editor);
    // Lower-case "a003" is stored as the product's code "A003", and the price of 15 is A003's sale
    // price from the seed.
    QCOMPARE(h.model.lineValue(0, "EditProdId").toString(), QStringLiteral("A003"));
    QCOMPARE(Money::fromVariant(h.model.lineValue(0, "UnitPric")), Money(15));
    // As in enterWalksTheLine, Enter from the code column skips barcode and name and lands on
    // quantity.
    QCOMPARE(h.grid->currentColumn(), 3);
    // Quantity typed into its editor, Enter moves on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(h.view()->findChildren<QLineEdit *>().isEmpty());
    h.view()->edit(h.view()->currentIndex());
    const auto editors = h.view()->findChildren<QLineEdit *>();
    QCOMPARE(editors.size(), 1);
    QLineEdit *qty = editors.first();
    qty->setText(QStringLiteral("4"));
    h.enter(qty);
    // The quantity committed by Enter is parsed as 4, and the cursor moves one column right to the
    // price.
    QCOMPARE(Quantity::fromVariant(h.model.lineValue(0, "Quantity")), Quantity(4));
    QCOMPARE(h.grid->currentColumn(), 4);
}

void TestLineGrid::menuAndFooter()
{
    Host h;
    QStringList captions;
    for (QAction *a : h.grid->popupMenu()->actions()) captions << a->text();
    // The caption order is checked too, including the accelerator markers.
    QCOMPARE(captions, (QStringList{"新增(&I)", "删除(&D)", "导出EXCEL", "导入EXCEL"}));

    h.fill(0, "A001", "2");
    h.grid->appendAction()->trigger();
    QCOMPARE(h.model.lineCount(), 2);
    h.fill(1, "A002", "3.5");
    QCOMPARE(h.grid->footerText(0), BillLineGrid::TotalText);
    QCOMPARE(h.grid->footerSum(3), Money::fromVariant("5.5"));
    QCOMPARE(h.model.index(1, 4).data().toString(), Money::fromVariant("7.3").toString());
    // The model holds A002's price of 7.3 as Money text, and the proxy applies the column's "0.00"
    // format, so the view shows "7.30".
    QCOMPARE(h.grid->proxy()->index(1, 4).data().toString(), QStringLiteral("7.30"));
}

void TestLineGrid::deleteLine()
{
    Host h;
    h.fill(0, "A001", "1");
    h.grid->appendLine();
    h.fill(1, "A002", "2");
    h.grid->appendLine();
    h.fill(2, "A003", "3");
    // The cursor sits on the middle line (A002), the one the delete action removes.
    h.grid->setCurrent(1, 3);
    h.grid->deleteAction()->trigger();
    QCOMPARE(h.model.lineCount(), 2);
    QCOMPARE(h.model.lineValue(1, "EditProdId").toString(), QStringLiteral("A003"));
    QCOMPARE(h.grid->currentLine(), 1);
    QCOMPARE(h.grid->footerSum(3), Money(4));
}

void TestLineGrid::lookUpWindowSearches()
{
    // The find window without a parent; the test deletes it itself.
    auto *find = new TFrmFind;
    find->setColumns(TFrmFind::productCaptions(), TFrmFind::productFields());
    find->setSql(TFrmFind::ProductSql);
    find->show();
    QCOMPARE(find->windowTitle(), QStringLiteral("查找"));
    // All six seeded products are listed before any filter.
    QCOMPARE(find->rowCount(), 6);
    QCOMPARE(find->grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("货品名称"));
    QCOMPARE(find->findChild<QLabel *>("lblFind3")->text(), QStringLiteral("助记码"));

    // First box: first row whose code starts with the text, case-sensitive.
    QTest::keyClicks(find->findBox(0), QStringLiteral("PK"));
    QCOMPARE(find->grid()->model()->index(find->currentRow(), 0).data().toString(), QStringLiteral("PK1"));
    find->findBox(0)->clear();
    QTest::keyClicks(find->findBox(0), QStringLiteral("pk"));
    QCOMPARE(find->grid()->model()->index(find->currentRow(), 0).data().toString(), QStringLiteral("PK1"));

    // Second box: any part of the name, as a value (wildcards and quotes are literal).
    type(find->findBox(1), QStringLiteral("T恤"));
    // Only A002's name contains the text.
    QCOMPARE(find->rowCount(), 1);
    QCOMPARE(find->grid()->model()->index(0, 0).data().toString(), QStringLiteral("A002"));
    type(find->findBox(1), QStringLiteral("%"));
    // The percent sign is matched as a character, so it filters every row out instead of matching
    // all six.
    QCOMPARE(find->rowCount(), 0);
    type(find->findBox(1), QStringLiteral("' OR '1'='1"));
    // The quoted text is compared as a plain value as well; no product name contains it, so no
    // rows remain.
    QCOMPARE(find->rowCount(), 0);
    type(find->findBox(1), QString());
    // An empty filter brings back all six rows.
    QCOMPARE(find->rowCount(), 6);

    // Third box on the third column; Enter on the grid chooses the current row, trimmed.
    runSql(LineFixture::cnn(), QStringLiteral("UPDATE Products SET MemoCode = ?, EditProdId = ? WHERE ProdId = ?"),
           {"bwb", " A003 ", "A003"});
    // Re-runs the query so the grid shows the updated row.
    find->load();
    QTest::keyClicks(find->findBox(2), QStringLiteral("bw"));
    QCOMPARE(find->grid()->model()->index(find->currentRow(), 2).data().toString(), QStringLiteral("bwb"));
    QSignalSpy accepted(find, &QDialog::accepted);
    QTest::keyClick(find->grid(), Qt::Key_Return);
    QCOMPARE(accepted.size(), 1);
    // The padded " A003 " comes back as "A003".
    QCOMPARE(find->result(), QStringLiteral("A003"));
    delete find;

    // A query that cannot run shows an empty grid.
    auto *broken = new TFrmFind;
    broken->setColumns({"a"}, {"a"});
    broken->setSql(QStringLiteral("Select a From NoSuchTable"));
    broken->load();
    // A failing query gives zero rows rather than an error prompt.
    QCOMPARE(broken->rowCount(), 0);
    delete broken;
}

void TestLineGrid::lookUpFromEllipsis()
{
    Host h;
    QSignalSpy looked(h.grid, &BillLineGrid::productLookedUp);
    // Runs when the prompter opens the dialog: it filters by name to the one thermos row (A003),
    // clicks the select button and accepts only if that chose A003.
    m_prompter->dialogScripts.enqueue([](QDialog *d) {
        auto *f = qobject_cast<TFrmFind *>(d);
        if (!f) return int(QDialog::Rejected);
        type(f->findBox(1), QStringLiteral("保温"));
        if (f->rowCount() != 1) return int(QDialog::Rejected);
        f->findChild<QPushButton *>("btnSelect")->click();
        return f->result() == QLatin1String("A003") ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    h.view()->edit(h.view()->currentIndex());
    auto *editor = h.view()->findChild<QLineEdit *>(QStringLiteral("edtProdCode"));
    QVERIFY(editor);
    // Text already in the editor, which the looked-up code must replace.
    editor->setText(QStringLiteral("stale"));
    editor->findChild<QAction *>(QStringLiteral("actLookUp"))->trigger();
    // Exactly one dialog, the find window, was opened.
    QCOMPARE(m_prompter->dialogs, QStringList{"TFrmFind"});
    QCOMPARE(h.model.lineValue(0, "EditProdId").toString(), QStringLiteral("A003"));
    QCOMPARE(Money::fromVariant(h.model.lineValue(0, "UnitPric")), Money(15));
    QCOMPARE(looked.size(), 1);
    // The signal's second argument carries the chosen code.
    QCOMPARE(looked.first().at(1).toString(), QStringLiteral("A003"));
    // Letting the closing editor's events run must not write "stale" back over the chosen code.
    QCoreApplication::processEvents();
    QCOMPARE(h.model.lineValue(0, "EditProdId").toString(), QStringLiteral("A003"));

    // Cancel changes nothing.
    QVERIFY(!h.grid->lookUpProduct(0));
    QCOMPARE(h.model.lineValue(0, "EditProdId").toString(), QStringLiteral("A003"));
}

void TestLineGrid::scannerPanelKeys()
{
    Host h;
    // The panel starts hidden, and the toggle's caption and red style follow its state.
    QVERIFY(h.scanner->isHidden());
    QCOMPARE(h.toggle->text(), ScannerPanel::ShowText);
    h.toggle->click();
    QVERIFY(!h.scanner->isHidden());
    QCOMPARE(h.toggle->text(), ScannerPanel::HideText);
    QVERIFY(h.toggle->styleSheet().contains("red"));
    // Makes the form the active window, so setFocus and QApplication::focusWidget take effect
    // offscreen.
    QApplication::setActiveWindow(&h.form);
    h.scanner->barcodeBox()->setFocus();

    // PK1's package barcode; the seed gives that product a BagQty of 12.
    QTest::keyClicks(h.scanner->barcodeBox(), QStringLiteral("6900000000028"));
    h.enter(h.scanner->barcodeBox());
    QCOMPARE(QApplication::focusWidget(), h.scanner->quantityBox());
    // A package scan sets the quantity to one package, 12 units, and moves focus to the quantity
    // box.
    QCOMPARE(Quantity::fromVariant(h.model.lineValue(0, "Quantity")), Quantity(12));
    QTest::keyClicks(h.scanner->quantityBox(), QStringLiteral("2"));
    h.enter(h.scanner->quantityBox());
    QCOMPARE(Quantity::fromVariant(h.model.lineValue(0, "Quantity")), Quantity(24));
    QCOMPARE(h.model.lineCount(), 2);
    QCOMPARE(QApplication::focusWidget(), h.scanner->barcodeBox());
    QVERIFY(m_prompter->messages.isEmpty());

    // The quantity box takes at most five digits.
    h.scanner->quantityBox()->clear();
    QTest::keyClicks(h.scanner->quantityBox(), QStringLiteral("1234567x"));
    // Only the first five digits are kept; "6", "7" and "x" are dropped.
    QCOMPARE(h.scanner->quantityBox()->text(), QStringLiteral("12345"));

    h.toggle->click();
    QVERIFY(h.scanner->isHidden());
    QCOMPARE(h.toggle->text(), ScannerPanel::ShowText);
}

SD_TEST_MAIN(TestLineGrid)
} // namespace test_linegrid
#include "test_linegrid.moc"
