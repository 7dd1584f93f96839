// Product windows on both backends: the edit dialog's modes and messages, the list with its tree,
// delete and search, the barcode and attribute windows, the capture window and the menu commands.
#include "codecs/jpegcodec.h"
#include "commandtable.h"
#include "datagrid.h"
#include "productfixture.h"
#include "productwindows.h"
#include "scriptedprompter.h"
#include "session.h"
#include "testbackends.h"
#include "testmain.h"
#include "tfrmcreatebarc.h"
#include "tfrmfindprod.h"
#include "tfrmprod.h"
#include "tfrmprodedit.h"
#include "tfrmprodsxin.h"
#include "tfrmshow.h"
#include "tfrmshowjpg.h"
#include "tfrmsp.h"
#include "tmainfrm.h"
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>

namespace test_productwindows {

using namespace fixture;

namespace {
// The caption every checked prompter message is expected to carry; it is compared verbatim, so any
// change to the windows' caption text fails these tests.
const QString Caption = QStringLiteral("Zorvan软件提示");
// The refusal text expected when the session user lacks a right; the embedded \r is part of the
// expected text and must match exactly.
const QString Denied = QStringLiteral("SORRY!您没有此权限!!\r如有需要请联系管理员!");

// Looks up a named descendant of type T; on a miss it logs the missing object name, so a renamed
// widget shows up in the test output before the null result is checked or used.
template <typename T>
T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c) qWarning("no child %s", qPrintable(name));
    return c;
}

// QVERIFY inside a void helper returns only from the helper: a missing button records a failure,
// but the calling test goes on to its next line.
void click(QWidget *w, const QString &button)
{
    auto *b = child<QPushButton>(w, button);
    QVERIFY(b);
    b->click();
}

// setText alone emits textChanged but not textEdited or editingFinished, so both are emitted by
// hand; slots wired to user edits, such as the mnemonic code and the modified flag, then run as if
// a person had typed.
void type(QWidget *w, const QString &field, const QString &text)
{
    auto *e = child<QLineEdit>(w, field);
    QVERIFY(e);
    e->setText(text);
    emit e->textEdited(text);
    emit e->editingFinished();
}

// Returns the literal "<missing>" for an absent edit, so a comparison fails with a visible value
// instead of dereferencing null.
QString field(QWidget *w, const QString &name)
{
    auto *e = child<QLineEdit>(w, name);
    return e ? e->text() : QStringLiteral("<missing>");
}

// Reads one column of one product with the id bound as a parameter, and trims the result so
// surrounding blanks in stored values do not affect comparisons.
QString productValue(const QString &column, const QString &prodId)
{
    // column comes from the test's own fixed names.
    return scalarSql(cnn(), QStringLiteral("SELECT %1 FROM Products WHERE ProdId = ?").arg(column), {prodId})
        .toString()
        .trimmed();
}

// Collects column 0 of each model row in display order, so comparisons against it also check the
// list's row order.
QStringList listedIds(TFrmProd &list)
{
    QStringList ids;
    for (int r = 0; r < list.model()->rowCount(); ++r) ids << list.model()->item(r, 0)->text();
    return ids;
}
} // namespace

class TestProductWindows : public QObject {
    Q_OBJECT
    ScriptedPrompter *p = nullptr;

private slots:
    // Adds one data row per database backend, so every test slot below runs once per backend.
    void initTestCase_data() { TestDb::addBackendRows(); }
    // Runs before each test: the scripted prompter records messages and plays queued answers and
    // dialog scripts, and the two units added here make the editor's Unit box hold exactly 2
    // entries.
    void init()
    {
        p = ScriptedPrompter::install();
        TESTDB_SETUP();
        addUnit(QStringLiteral("01"), QStringLiteral("个"));
        addUnit(QStringLiteral("02"), QStringLiteral("箱"));
    }
    // Drops the per-test database so every slot starts from its own setup.
    void cleanup() { TestDb::tearDown(); }

    // New mode: number, mnemonic code, barcode defaulting, the next row at once; the name refusal.
    void editorNewMode()
    {
        // The returned category id is used twice: as a string to start the editor and as the value
        // expected in the Category column.
        const int tools = addCategory(QStringLiteral("工具"));
        // With 001 already taken, the new editor is expected to propose 002.
        insertProduct(QStringLiteral("001"), QStringLiteral("钳子"));
        // A QPointer lets later checks tell whether the dialog has destroyed itself.
        QPointer<TFrmProdEdit> ed = new TFrmProdEdit;
        QVERIFY(ed->startNew(QString::number(tools)));
        QCOMPARE(ed->windowTitle(), QStringLiteral("货品资料编辑"));
        QCOMPARE(field(ed, "EditProdId"), QStringLiteral("002"));
        QVERIFY(child<QLineEdit>(ed, "EditProdId")->isReadOnly());
        QCOMPARE(child<QComboBox>(ed, "Category")->currentText(), QStringLiteral("工具"));
        QCOMPARE(child<QComboBox>(ed, "Unit")->count(), 2);
        // Filling in the defaults must not count as a user modification.
        QVERIFY(!ed->isModified());

        type(ed, "ProdName", QStringLiteral("螺丝刀"));
        QCOMPARE(field(ed, "MemoCode"), QStringLiteral("lsd"));
        // setEditText gives a unit that is not in the list; it is expected to be stored as typed.
        child<QComboBox>(ed, "Unit")->setEditText(QStringLiteral("把"));
        type(ed, "PricSale", QStringLiteral("12.5"));
        type(ed, "PricStoc", QStringLiteral("8"));
        click(ed, "btnSave");
        // On unexpected messages, QVERIFY2 prints every recorded text joined by |.
        QVERIFY2(p->messages.isEmpty(), qPrintable(p->texts().join(u'|')));
        // The barcode was left empty, so the saved barcode defaults to the product number, 002.
        QCOMPARE(productValue(QStringLiteral("ProdBarCode"), QStringLiteral("002")), QStringLiteral("002"));
        QCOMPARE(productValue(QStringLiteral("MemoCode"), QStringLiteral("002")), QStringLiteral("lsd"));
        QCOMPARE(productValue(QStringLiteral("Unit"), QStringLiteral("002")), QStringLiteral("把"));
        QCOMPARE(productValue(QStringLiteral("Category"), QStringLiteral("002")), QString::number(tools));
        // Compares prices as Money values, so the backend's decimal formatting of PricSale does
        // not matter.
        QCOMPARE(Money::fromVariant(scalarSql(cnn(), QStringLiteral("SELECT PricSale FROM Products WHERE ProdId='002'"))),
                 *Money::parse(QStringLiteral("12.5")));

        // The next product starts at once, its fields empty; the dialog stays open.
        QVERIFY(ed);
        // After 002 is saved, the editor is expected to offer 003 at once.
        QCOMPARE(field(ed, "EditProdId"), QStringLiteral("003"));
        QVERIFY(field(ed, "ProdName").isEmpty());
        QVERIFY(field(ed, "ProdBarCode").isEmpty());
        QVERIFY(field(ed, "PricSale").isEmpty());
        QVERIFY(!ed->isModified());
        QCOMPARE(ed->mode(), TFrmProdEdit::Mode::New);

        // A name another product has is refused with its message; nothing is written, the row stays.
        type(ed, "ProdName", QStringLiteral("钳子"));
        // The earlier unit text was cleared with the row, so a unit is picked again to leave the
        // name as the only cause of refusal.
        child<QComboBox>(ed, "Unit")->setCurrentIndex(0);
        type(ed, "PricSale", QStringLiteral("1"));
        type(ed, "PricStoc", QStringLiteral("1"));
        click(ed, "btnSave");
        QCOMPARE(p->texts(), QStringList{QStringLiteral("商品名称同名，不可重复.")});
        QCOMPARE(p->messages.last().caption, Caption);
        // Only 001 and 002 exist; the refused row was not written.
        QCOMPARE(productCount(), 2);
        QCOMPARE(field(ed, "EditProdId"), QStringLiteral("003"));
        // The typed values remain in the fields, so the dialog still counts as modified.
        QVERIFY(ed->isModified());

        // A required price left empty: the save error, nothing written.
        p->clear();
        type(ed, "ProdName", QStringLiteral("锯子"));
        // Only the price is emptied; the name and unit from the refused attempt stay filled in.
        type(ed, "PricSale", QString());
        click(ed, "btnSave");
        QCOMPARE(p->texts(), QStringList{QStringLiteral("保存时出错,有星号的是必填项;货品编号不可重复.")});
        QCOMPARE(productCount(), 2);

        // The number taken meanwhile by another workstation: refused, and the next number is offered.
        p->clear();
        // Writes 003 straight to the table behind the open dialog, so the editor's proposed number
        // is now taken.
        insertProduct(QStringLiteral("003"), QStringLiteral("别处的货品"));
        type(ed, "PricSale", QStringLiteral("3"));
        click(ed, "btnSave");
        QCOMPARE(p->texts(), QStringList{QStringLiteral("保存时出错,有星号的是必填项;货品编号不可重复.")});
        // After the refusal the editor skips to the next free number, 004.
        QCOMPARE(field(ed, "EditProdId"), QStringLiteral("004"));
        p->clear();
        // The second save with the same fields succeeds under 004 and moves the editor on to 005.
        click(ed, "btnSave");
        QVERIFY(p->messages.isEmpty());
        QCOMPARE(productValue(QStringLiteral("ProdName"), QStringLiteral("004")), QStringLiteral("锯子"));
        QCOMPARE(field(ed, "EditProdId"), QStringLiteral("005"));

        // "<<生成条码" puts 13 random digits into the barcode.
        click(ed, "btnRandomBarcode");
        // The anchors require exactly 13 digits and nothing else.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{13}$")).match(field(ed, "ProdBarCode")).hasMatch());
        click(ed, "btnCancel");
        // Cancel writes nothing; the 4 rows are 001, 002, the directly inserted 003, and 004.
        QCOMPARE(productCount(), 4);
        // Deleting through the QPointer is harmless even if the dialog is already gone, because it
        // then yields null.
        delete ed;
    }

    // Modify mode: picture shown, an emptied barcode stays empty, "保存成功!" and the dialog closes.
    void editorModifyMode()
    {
        // A small solid image, JPEG-encoded, serves as the stored picture whose bytes are compared
        // after the save.
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(Qt::green);
        ProductRules::Product prod = product(QStringLiteral("001"), QStringLiteral("扳手"));
        prod.barcode = QStringLiteral("6901234");
        prod.picture = EncodeJpeg(img);
        // The product is saved through ProductRules rather than the dialog, so the dialog only has
        // to open an existing row.
        QCOMPARE(ProductRules::save(prod, true).status, ProductRules::SaveStatus::Saved);

        QPointer<TFrmProdEdit> ed = new TFrmProdEdit;
        QVERIFY(ed->openProduct(QStringLiteral("001")));
        ed->show();
        QCOMPARE(ed->mode(), TFrmProdEdit::Mode::Modify);
        QCOMPARE(field(ed, "ProdName"), QStringLiteral("扳手"));
        QCOMPARE(child<QComboBox>(ed, "Unit")->currentText(), QStringLiteral("个"));
        QVERIFY(!child<QLabel>(ed, "Pic")->pixmap().isNull());
        // Unlike new mode, an emptied barcode is not defaulted back to the product number.
        type(ed, "ProdBarCode", QString());
        click(ed, "btnSave");
        QCOMPARE(p->texts(), QStringList{QStringLiteral("保存成功!")});
        QCOMPARE(p->messages.first().caption, Caption);
        QCOMPARE(p->messages.first().icon, Prompter::Icon::Information);
        QVERIFY(productValue(QStringLiteral("ProdBarCode"), QStringLiteral("001")).isEmpty());
        // The picture was not touched in the dialog and must come back byte for byte.
        QCOMPARE(ProductRules::pictureOf(QStringLiteral("001")), prod.picture);
        // QTRY_VERIFY keeps processing events until the check holds, so it also allows for a
        // destruction that happens through the event loop after the save message.
        QTRY_VERIFY(!ed);
    }

    // The list: tree, subtree on a click, rows moved onto a node, multi-row delete, search.
    void listWindow()
    {
        const int tools = addCategory(QStringLiteral("工具"));
        // 手动工具 is a child of 工具, giving a two-level tree with 文具 as a second root.
        const int hand = addCategory(QStringLiteral("手动工具"), tools);
        const int pens = addCategory(QStringLiteral("文具"));
        insertProduct(QStringLiteral("001"), QStringLiteral("锤子"), {}, QString::number(tools));
        insertProduct(QStringLiteral("002"), QStringLiteral("钳子"), {}, QString::number(hand));
        insertProduct(QStringLiteral("003"), QStringLiteral("铅笔"), {}, QString::number(pens));
        insertProduct(QStringLiteral("004"), QStringLiteral("橡皮"), {}, QString::number(pens));
        insertProduct(QStringLiteral("005"), QStringLiteral("旧尺子"), {}, QString::number(pens), false);

        // The window lives on the stack, so delete-on-close is turned off to keep a close from
        // deleting a stack object.
        TFrmProd list;
        list.setAttribute(Qt::WA_DeleteOnClose, false);
        // The tester checks the model's consistency on every change and reports violations as
        // QtTest failures.
        QAbstractItemModelTester tester(list.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.show();
        QCOMPARE(listedIds(list), (QStringList{"001", "002", "003", "004", "005"}));
        QCOMPARE(list.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("货品编号"));
        // Column 8 holds the category name; row 1 is 002, which sits in 手动工具.
        QCOMPARE(list.model()->item(1, 8)->text(), QStringLiteral("手动工具"));
        QCOMPARE(list.tree()->topLevelItemCount(), 2);
        QCOMPARE(list.tree()->topLevelItem(0)->child(0)->text(0), QStringLiteral("手动工具"));

        // A node shows its whole subtree: 工具 lists 001 and also 002 from its child 手动工具.
        list.showCategory(list.categoryItem(tools));
        QCOMPARE(listedIds(list), (QStringList{"001", "002"}));
        list.showCategory(list.categoryItem(hand));
        QCOMPARE(listedIds(list), (QStringList{"002"}));

        // Rows dropped onto a node move into that category.
        list.refresh();
        list.selectProducts({QStringLiteral("003"), QStringLiteral("004")});
        QCOMPARE(list.selectedProdIds(), (QStringList{"003", "004"}));
        list.moveSelectedTo(list.categoryItem(hand));
        QCOMPARE(productValue(QStringLiteral("Category"), QStringLiteral("004")), QString::number(hand));
        // Row 2 is 003 in the full list; its category cell is updated in the model without a
        // refresh.
        QCOMPARE(list.model()->item(2, 8)->text(), QStringLiteral("手动工具"));

        // Three selected rows go after one confirmation; No deletes nothing.
        list.selectProducts({QStringLiteral("001"), QStringLiteral("003"), QStringLiteral("005")});
        // The first confirmation is answered No, so all five rows survive.
        p->answers.enqueue(Prompter::No);
        click(&list, "btnDelete");
        QCOMPARE(productCount(), 5);
        p->clear();
        p->answers.enqueue(Prompter::Yes);
        click(&list, "btnDelete");
        // A single confirmation covers all three selected rows.
        QCOMPARE(p->messages.size(), 1);
        QCOMPARE(p->messages[0].text, QStringLiteral("您确实要删除吗？\r删除后将不能恢复!!!"));
        QCOMPARE(p->messages[0].caption, Caption);
        QCOMPARE(p->messages[0].buttons, Prompter::Yes | Prompter::No);
        QCOMPARE(p->messages[0].defaultButton, Prompter::No);
        QCOMPARE(p->messages[0].icon, Prompter::Icon::Error);
        // 5 − 3 = 2 rows remain.
        QCOMPARE(productCount(), 2);
        QCOMPARE(listedIds(list), (QStringList{"002", "004"}));

        // Search: hostile text finds nothing and changes nothing; a plain value finds its product.
        p->clear();
        // Queues a script that the prompter runs when the find dialog opens: it fills edtName and
        // presses btnYes, and the dialog's result becomes the exec result.
        auto search = [&](const QString &name) {
            p->dialogScripts.enqueue([name](QDialog *d) {
                d->findChild<QLineEdit *>(QStringLiteral("edtName"))->setText(name);
                d->findChild<QPushButton *>(QStringLiteral("btnYes"))->click();
                return d->result();
            });
            // The script must already be queued at this point, because the dialog opens and
            // finishes inside this click.
            click(&list, "btnFind");
        };
        // A name full of quotes and SQL keywords must be treated as plain text: it matches nothing
        // and removes no rows.
        search(QStringLiteral("'; DELETE FROM Products WHERE ''='"));
        QCOMPARE(p->dialogs, QStringList{QStringLiteral("TFrmFindProd")});
        // The waiting text shown while rows are fetched is expected here.
        QCOMPARE(TFrmShow::lastShownText(), QStringLiteral("正从数据库获取数据..."));
        QCOMPARE(listedIds(list), QStringList());
        QCOMPARE(productCount(), 2);
        // The substring 钳 matches only 钳子, product 002.
        search(QStringLiteral("钳"));
        QCOMPARE(listedIds(list), QStringList{"002"});
        // Cancel leaves the list as it is.
        click(&list, "btnFind");
        QCOMPARE(listedIds(list), QStringList{"002"});
        // Refresh brings back the whole list.
        click(&list, "btnRefresh");
        QCOMPARE(listedIds(list), (QStringList{"002", "004"}));
    }

    // Buttons check the rights of "0103"; the picture window follows the current row.
    void listRightsAndPicture()
    {
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::red);
        ProductRules::Product a = product(QStringLiteral("001"), QStringLiteral("甲"));
        // Only 001 gets a picture; 002 is inserted without one.
        a.picture = EncodeJpeg(img);
        QCOMPARE(ProductRules::save(a, true).status, ProductRules::SaveStatus::Saved);
        insertProduct(QStringLiteral("002"), QStringLiteral("乙"));

        TFrmProd list;
        list.setAttribute(Qt::WA_DeleteOnClose, false);
        list.show();
        // Checking the box creates the picture window; unchecking it at the end makes
        // pictureWindow() return null again.
        child<QCheckBox>(&list, "chkShowPicture")->setChecked(true);
        QVERIFY(list.pictureWindow());
        QCOMPARE(list.pictureWindow()->windowTitle(), QStringLiteral("图片显示"));
        list.selectProducts({QStringLiteral("001")});
        // The picture window follows the current row: 001 has a picture, 002 has none.
        QVERIFY(list.pictureWindow()->hasPicture());
        list.selectProducts({QStringLiteral("002")});
        QVERIFY(!list.pictureWindow()->hasPicture());
        child<QCheckBox>(&list, "chkShowPicture")->setChecked(false);
        QVERIFY(!list.pictureWindow());

        // 修改 opens the current product.
        list.selectProducts({QStringLiteral("001")});
        // modifyProduct returns the editor it opened, so that editor's original id can be checked.
        QPointer<TFrmProdEdit> ed = list.modifyProduct();
        QVERIFY(ed);
        QCOMPARE(ed->originalId(), QStringLiteral("001"));
        delete ed;

        // A user without the "0103" rights: each button must show Denied and open no dialog.
        session().UserName = QStringLiteral("无权限者");
        for (const char *b : {"btnAdd", "btnModify", "btnDelete", "btnFind"}) {
            p->clear();
            click(&list, QString::fromLatin1(b));
            QCOMPARE(p->texts(), QStringList{Denied});
            QVERIFY(p->dialogs.isEmpty());
        }
        // Without the right, addProduct returns null and adds no row.
        QVERIFY(!list.addProduct());
        QCOMPARE(productCount(), 2);
    }

    // The barcode window proposes the next number, refuses a taken one, and fills the editor.
    void barcodeWindowFillsEditor()
    {
        // The fixture's barcode classes are loaded, and 001 already holds 02030100007.
        barcodeClasses();
        insertProduct(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("02030100007"));
        QPointer<TFrmProdEdit> ed = new TFrmProdEdit;
        QVERIFY(ed->startNew());

        QString proposed;
        // These start at values the script must overwrite, so a script that never ran fails the
        // checks.
        bool panelForEmptyClass = true;
        QStringList labels;
        int listed = -1;
        // The script runs inside the btnCreateBarcode click; it captures by reference, which works
        // because the click returns only after the dialog has finished.
        p->dialogScripts.enqueue([&](QDialog *d) {
            auto *w = qobject_cast<TFrmCreateBarC *>(d);
            // Class 0 has no attributes, so its attribute panel is expected to be hidden.
            w->selectClass(0);
            panelForEmptyClass = !w->findChild<QWidget *>(QStringLiteral("pnlAttributes"))->isHidden();
            w->selectClass(1);
            for (int i = 1; i <= 5; ++i)
                labels << w->findChild<QLabel *>(QStringLiteral("lblAttr%1").arg(i))->text();
            // Picks attribute values and queries; exactly one existing product, 001, is expected
            // to match.
            w->findChild<QComboBox *>(QStringLiteral("cboAttr1"))->setCurrentIndex(3);
            w->findChild<QComboBox *>(QStringLiteral("cboAttr2"))->setCurrentIndex(1);
            w->findChild<QPushButton *>(QStringLiteral("btnQuery"))->click();
            listed = w->findChild<QTableWidget *>(QStringLiteral("grdProducts"))->rowCount();
            // The proposal is the next number after 02030100007, that is 02030100008.
            proposed = w->findChild<QLineEdit *>(QStringLiteral("edtBarcode"))->text();
            // A taken barcode is refused and the window stays.
            w->findChild<QLineEdit *>(QStringLiteral("edtBarcode"))->setText(QStringLiteral("02030100007"));
            // OK with the taken barcode shows the error and leaves the window open; if the barcode
            // were accepted here, the script would return early and the message check would fail.
            w->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
            if (w->isBarcodeAccepted()) return int(QDialog::Accepted);
            w->findChild<QLineEdit *>(QStringLiteral("edtBarcode"))->setText(proposed);
            w->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
            // The proposed number is accepted, and the dialog's result is handed back as the exec
            // result.
            return d->result();
        });
        click(ed, "btnCreateBarcode");
        QCOMPARE(p->dialogs, QStringList{QStringLiteral("TFrmCreateBarC")});
        QVERIFY(!panelForEmptyClass);
        QCOMPARE(labels.mid(0, 2), (QStringList{QStringLiteral("使用部位"), QStringLiteral("产品功能")}));
        QCOMPARE(listed, 1);
        QCOMPARE(proposed, QStringLiteral("02030100008"));
        QCOMPARE(p->texts(), QStringList{QStringLiteral("条码重复!!!请修改后再录入!!")});
        QCOMPARE(p->messages[0].icon, Prompter::Icon::Error);
        // The accepted barcode is copied into the editor, which marks it modified.
        QCOMPARE(field(ed, "ProdBarCode"), QStringLiteral("02030100008"));
        QVERIFY(ed->isModified());

        // Cancel leaves the barcode alone.
        p->dialogScripts.enqueue([](QDialog *d) {
            d->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
            return d->result();
        });
        click(ed, "btnCreateBarcode");
        QCOMPARE(field(ed, "ProdBarCode"), QStringLiteral("02030100008"));
        delete ed;
    }

    // Attribute values: Enter saves and starts the next; delete asks first.
    void attributeWindow()
    {
        barcodeClasses();
        // A stack-owned window, so delete-on-close is off.
        TFrmProdSxin w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("商品属性资料录入"));
        auto *values = child<QListWidget>(&w, "lstValues");
        auto *text = child<QLineEdit>(&w, "edtContent");
        w.selectClass(1);
        // The selected class has three attributes; the selected attribute starts with two values,
        // 防滑 and 保暖.
        QCOMPARE(child<QListWidget>(&w, "lstAttributes")->count(), 3);
        w.selectAttribute(1);
        QCOMPARE(values->count(), 2);
        // The content field stays disabled until Add is pressed.
        QVERIFY(!text->isEnabled());

        click(&w, "btnAdd");
        QVERIFY(text->isEnabled());
        text->setText(QStringLiteral("  透气 "));
        // Enter saves the trimmed text 透气, then clears the field and stays in add mode.
        emit text->returnPressed();
        QVERIFY(text->isEnabled());
        QVERIFY(text->text().isEmpty());
        text->setText(QStringLiteral("防水"));
        // Save stores the second value and leaves add mode.
        click(&w, "btnSave");
        QVERIFY(!text->isEnabled());
        // New values are appended after the existing two, in the order they were entered.
        QCOMPARE(BarcodeRules::valuesOf(2, QStringLiteral("F2")),
                 (QStringList{QStringLiteral("防滑"), QStringLiteral("保暖"), QStringLiteral("透气"),
                              QStringLiteral("防水")}));
        QCOMPARE(values->count(), 4);

        // Row 1 is 保暖, the value removed once the confirmation is answered Yes.
        values->setCurrentRow(1);
        p->answers.enqueue(Prompter::No);
        click(&w, "btnDelete");
        QCOMPARE(values->count(), 4);
        p->answers.enqueue(Prompter::Yes);
        click(&w, "btnDelete");
        QCOMPARE(p->messages.last().text, QStringLiteral("您确认要删除吗?"));
        QCOMPARE(p->messages.last().defaultButton, Prompter::No);
        QCOMPARE(BarcodeRules::valuesOf(2, QStringLiteral("F2")),
                 (QStringList{QStringLiteral("防滑"), QStringLiteral("透气"), QStringLiteral("防水")}));
        QCOMPARE(values->count(), 3);
    }

    // The capture window: the video button toggles, a frame goes to the dialog opened last,
    // and without a camera "即时拍照" says so and changes nothing.
    void captureWindow()
    {
        // Two editors are opened; lastOpened tracks the most recently opened one, which receives
        // captured frames.
        QPointer<TFrmProdEdit> first = new TFrmProdEdit;
        QVERIFY(first->startNew());
        QPointer<TFrmProdEdit> ed = new TFrmProdEdit;
        QVERIFY(ed->startNew());
        ed->show();
        QCOMPARE(TFrmProdEdit::lastOpened(), ed.data());
        auto *video = child<QPushButton>(ed, "btnVideo");
        QCOMPARE(video->text(), QStringLiteral("打开视频"));
        // The first click opens the capture window and switches the button caption.
        video->click();
        QPointer<TFrmSP> sp = ed->captureWindow();
        QVERIFY(sp);
        QCOMPARE(sp->windowTitle(), QStringLiteral("Zorvan视窗"));
        QCOMPARE(video->text(), QStringLiteral("关闭视频"));

        // Only without a camera: the capture button reports NoCamera and leaves both the picture
        // and the modified flag unchanged.
        if (!TFrmSP::cameraAvailable()) {
            click(sp, "btnCapture");
            QCOMPARE(p->texts(), QStringList{TFrmSP::NoCamera});
            QVERIFY(ed->picture().isEmpty());
            QVERIFY(!ed->isModified());
        }

        // deliverFrame hands over a frame with or without a camera; it must reach ed, the last
        // opened editor, and not first.
        QImage frame(32, 24, QImage::Format_RGB32);
        frame.fill(Qt::blue);
        QVERIFY(sp->deliverFrame(frame));
        // The stored JPEG decodes to the frame's 32×24 size.
        QCOMPARE(DecodeJpeg(ed->picture()).size(), frame.size());
        QVERIFY(ed->isModified());
        QVERIFY(first->picture().isEmpty());

        // Closing the capture window by itself restores the caption.
        sp->close();
        // The caption is reset at once, while the window itself is deleted later, which
        // QTRY_VERIFY waits for.
        QCOMPARE(video->text(), QStringLiteral("打开视频"));
        QTRY_VERIFY(!sp);
        // One click reopens the capture window and the next closes it, restoring the caption.
        video->click();
        QVERIFY(ed->captureWindow());
        video->click();
        QCOMPARE(video->text(), QStringLiteral("打开视频"));

        // Deleting ed hands lastOpened back to first; once first is deleted too, no editor is
        // recorded.
        delete ed;
        QCOMPARE(TFrmProdEdit::lastOpened(), first.data());
        delete first;
        QVERIFY(!TFrmProdEdit::lastOpened());
    }

    // The menu commands: a new product, and one product list however often it is asked for.
    void menuCommands()
    {
        // Registers the factories for the product windows; both are removed again at the end of
        // this test.
        registerProductWindows();
        TMainFrm main;
        main.updateCommandStates();
        QVERIFY(main.action(QStringLiteral("base.product.new"))->isEnabled());
        QVERIFY(main.action(QStringLiteral("base.product.find"))->isEnabled());

        // runCommand returns the created widget; with the table empty, the new editor proposes
        // 001.
        QWidget *w = main.runCommand(QStringLiteral("base.product.new"));
        QVERIFY(w);
        QCOMPARE(w->objectName(), QStringLiteral("TFrmProdEdit"));
        QCOMPARE(field(w, "EditProdId"), QStringLiteral("001"));
        QWidget *l1 = main.runCommand(QStringLiteral("base.product.find"));
        // A second find command returns the same list window, so only two subwindows exist.
        QWidget *l2 = main.runCommand(QStringLiteral("base.product.find"));
        QVERIFY(l1);
        QCOMPARE(l1->objectName(), QStringLiteral("TFrmProd"));
        QCOMPARE(l1, l2);
        QCOMPARE(main.mdiArea()->subWindowList().size(), 2);

        // 新增 in the list opens the editor in the same area.
        auto *list = qobject_cast<TFrmProd *>(l1);
        // Add in the list opens the editor as a third subwindow in the same area.
        QVERIFY(list->addProduct());
        QCOMPARE(main.mdiArea()->subWindowList().size(), 3);
        unregisterWindowFactory(WindowIds::ProductEdit);
        unregisterWindowFactory(WindowIds::Products);
    }
};

SD_TEST_MAIN(TestProductWindows)
} // namespace test_productwindows
#include "test_productwindows.moc"
