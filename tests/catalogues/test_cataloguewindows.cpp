// Wiring of the catalogue windows: editors, messages, questions, trees and the command registration.
#include "cataloguetreefrm.h"
#include "cataloguewindows.h"
#include "clock.h"
#include "commandtable.h"
#include "datagrid.h"
#include "db.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdm.h"
#include "testbackends.h"
#include "kindtreewindow.h"
#include "testmain.h"
#include "tfrm_paymentkind.h"
#include "tfrmcx_set.h"
#include "tfrmemployees.h"
#include "tfrmstorio.h"
#include "tfrmunit.h"
#include "tfrmware.h"
#include "tmainfrm.h"
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

namespace test_cataloguewindows {

namespace {
// The connection of the data module that TESTDB_SETUP prepares for the backend row under test.
QSqlDatabase cnn() { return dm().Cnn(); }

int count(const QString &sql, const QVariantList &params = {})
{
    return scalarSql(cnn(), sql, params).toInt();
}

// Trims the scalar result, so trailing blanks a backend keeps in a stored text do not affect
// string comparisons.
QString text(const QString &sql, const QVariantList &params = {})
{
    return scalarSql(cnn(), sql, params).toString().trimmed();
}

// Finds a widget by object name. When the name is missing it logs a warning naming it and returns
// null, so a renamed widget shows up in the test log.
template <typename T>
T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c) qWarning("no child %s", qPrintable(name));
    return c;
}

// A missing button only produces the warning; nothing is clicked.
void click(QWidget *w, const QString &button)
{
    if (QPushButton *b = child<QPushButton>(w, button)) b->click();
}

// setText alone does not emit editingFinished, so the signal is emitted by hand. Handlers tied to
// leaving the box run then, such as the memo code that follows the warehouse name.
void type(QWidget *w, const QString &box, const QString &value)
{
    if (QLineEdit *e = child<QLineEdit>(w, box)) {
        e->setText(value);
        emit e->editingFinished();
    }
}

// The windows free themselves when closed; these live on the test's stack.
void keep(QWidget &w) { w.setAttribute(Qt::WA_DeleteOnClose, false); }

// Searches the proxy, so row numbers follow the order the view shows. The first cell in the column
// whose displayed text matches exactly becomes the view's current index. A warning is logged when
// no row matches.
void selectRow(DataGrid *grid, const QString &shownText, int column)
{
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QModelIndex i = grid->proxy()->index(r, column);
        if (i.data().toString() == shownText) {
            grid->view()->setCurrentIndex(i);
            return;
        }
    }
    qWarning("row %s not shown", qPrintable(shownText));
}
}

// p is the prompter installed for each test. The tests read the messages and dialog names it
// records, and feed it queued answers and dialog scripts.
class TestCatalogueWindows : public QObject {
    Q_OBJECT

    ScriptedPrompter *p = nullptr;

private slots:
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        // install returns the prompter, so the tests can inspect messages and enqueue answers and
        // dialog scripts.
        p = ScriptedPrompter::install();
        TESTDB_SETUP();
    }
    void cleanup()
    {
        Clock::setNow({});
        TestDb::tearDown();
    }

    // A new editor opens with code C001 and an editable name. Typing the name fills the memo code
    // ("zc"), and the save goes through without any message. When the saved row is modified, the
    // name box is disabled and the stored name survives, while Remark is updated.
    void warehouseNameIsLockedOnceSaved()
    {
        TFrmWare list;
        keep(list);
        QAbstractItemModelTester tester(list.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        TFrmWareEdit *e = list.addNew();
        QVERIFY(e);
        QCOMPARE(e->windowTitle(), QStringLiteral("仓库资料编辑"));
        QCOMPARE(child<QLineEdit>(e, "edtEditWareId")->text(), QStringLiteral("C001"));
        QVERIFY(child<QLineEdit>(e, "edtWareName")->isEnabled());
        type(e, "edtWareName", QStringLiteral("总仓"));
        QCOMPARE(child<QLineEdit>(e, "edtMemoCode")->text(), QStringLiteral("zc"));
        click(e, "btnSaveClose");
        QVERIFY(p->messages.isEmpty());
        QCOMPARE(text(QStringLiteral("SELECT WareName FROM WareHouse WHERE WareId = 'C001'")), QStringLiteral("总仓"));
        QCOMPARE(list.grid()->rowCount(), 1);

        selectRow(list.grid(), QStringLiteral("C001"), 1);
        TFrmWareEdit *m = list.modifyCurrent();
        QVERIFY(m);
        QLineEdit *name = child<QLineEdit>(m, "edtWareName");
        QCOMPARE(name->text(), QStringLiteral("总仓"));
        QVERIFY(!name->isEnabled());
        name->setText(QStringLiteral("改名"));     // even a name forced into the box is not stored
        type(m, "edtRemark", QStringLiteral("一楼"));
        click(m, "btnSaveClose");
        QCOMPARE(text(QStringLiteral("SELECT WareName FROM WareHouse WHERE WareId = 'C001'")), QStringLiteral("总仓"));
        QCOMPARE(text(QStringLiteral("SELECT Remark FROM WareHouse WHERE WareId = 'C001'")), QStringLiteral("一楼"));
    }

    // With C001 filled in and the name blank, the name message comes first. Once the name is
    // given, a blank number gives the number message. Nothing is stored until both are present.
    void warehouseEditorChecksAndSavesNew()
    {
        TFrmWare list;
        keep(list);
        TFrmWareEdit *e = list.addNew();
        QVERIFY(e);
        click(e, "btnSaveNew");
        // Validation messages use the caption "系统提示" and the information icon.
        QCOMPARE(p->texts(), QStringList{QStringLiteral("名称必须填写！")});
        QCOMPARE(p->messages.last().caption, QStringLiteral("系统提示"));
        QCOMPARE(p->messages.last().icon, Prompter::Icon::Information);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM WareHouse")), 0);

        type(e, "edtEditWareId", QString());
        type(e, "edtWareName", QStringLiteral("总仓"));
        click(e, "btnSaveNew");
        QCOMPARE(p->lastText(), QStringLiteral("编号必须填写！"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM WareHouse")), 0);

        type(e, "edtEditWareId", QStringLiteral("C001"));
        click(e, "btnSaveNew");
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM WareHouse")), 1);
        // A fresh row with the next code follows.
        QCOMPARE(child<QLineEdit>(e, "edtEditWareId")->text(), QStringLiteral("C002"));
        QCOMPARE(child<QLineEdit>(e, "edtWareName")->text(), QString());
        QCOMPARE(e->mode(), CatalogueEditor::Mode::New);

        // A number already used stays in the editor with a message instead of vanishing.
        p->clear();
        // "c001" collides with the stored C001 even though the case differs.
        type(e, "edtEditWareId", QStringLiteral("c001"));
        type(e, "edtWareName", QStringLiteral("分仓"));
        click(e, "btnSaveClose");
        QCOMPARE(p->texts(), QStringList{QStringLiteral("编号重复，请重新输入")});
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM WareHouse")), 1);
        QCOMPARE(child<QLineEdit>(e, "edtWareName")->text(), QStringLiteral("分仓"));
        QCOMPARE(list.grid()->rowCount(), 1);
    }

    // answer is queued as the reply to the delete question. Only Yes removes the row.
    void deleteAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("no keeps the row") << int(Prompter::No) << 1;
        QTest::newRow("yes deletes it") << int(Prompter::Yes) << 0;
    }
    void deleteAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(int, left);
        runSql(cnn(), QStringLiteral("INSERT INTO WareHouse (WareId, EditWareId, WareName) VALUES ('C001', 'C001', '总仓')"));
        TFrmWare list;
        keep(list);
        // Column 3 shows the warehouse name.
        selectRow(list.grid(), QStringLiteral("总仓"), 3);
        p->answers.enqueue(Prompter::Button(answer));
        click(&list, "btnDelete");
        QCOMPARE(p->messages.size(), 1);
        const Prompter::Message &m = p->messages.first();
        // The question uses the error icon with Yes and No buttons, and No is the default. Both
        // the table and the grid reflect the answer.
        QCOMPARE(m.text, QStringLiteral("您确实要删除吗？\r删除后将不能恢复!!!"));
        QCOMPARE(m.caption, QStringLiteral("Zorvan软件提示"));
        QCOMPARE(m.icon, Prompter::Icon::Error);
        QCOMPARE(m.buttons, Prompter::Yes | Prompter::No);
        QCOMPARE(m.defaultButton, Prompter::No);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM WareHouse")), left);
        QCOMPARE(list.grid()->rowCount(), left);
    }

    // The two editors differ only in the trailing exclamation mark of the duplicate message.
    void duplicateCodeKeepsTheModalEditorOpen_data()
    {
        QTest::addColumn<bool>("units");
        QTest::addColumn<QString>("message");
        QTest::newRow("unit") << true << "编号重复，请重新输入";
        QTest::newRow("stock in/out type") << false << "编号重复，请重新输入！";
    }
    // The script runs inside the modal editor. It saves a code that is already taken and records
    // that the dialog stayed open, that the code box kept the text and that it has focus. It then
    // saves a free code (the old code plus "9"). Afterwards there are two rows, and the seeded row
    // still carries "个".
    void duplicateCodeKeepsTheModalEditorOpen()
    {
        QFETCH(bool, units);
        QFETCH(QString, message);
        const QString table = units ? QStringLiteral("Units") : QStringLiteral("StorIOType");
        const QString code = units ? QStringLiteral("U001") : QStringLiteral("R001");
        const QString codeBox = units ? QStringLiteral("edtUnitId") : QStringLiteral("edtIOId");
        const QString nameBox = units ? QStringLiteral("edtUnitName") : QStringLiteral("edtIOName");
        runSql(cnn(), units ? QStringLiteral("INSERT INTO Units (UnitId, UnitName) VALUES (?, ?)")
                            : QStringLiteral("INSERT INTO StorIOType (IOId, IOName) VALUES (?, ?)"),
               {code, QStringLiteral("个")});

        bool stayedOpen = false;
        QString codeAfter;
        QString focusAfter;
        // The prompter takes this script off the queue when the editor dialog opens. The lambda
        // captures by reference, so the values it records can be checked after addNew returns.
        p->dialogScripts.enqueue([&](QDialog *d) {
            type(d, codeBox, code);
            type(d, nameBox, QStringLiteral("箱"));
            click(d, units ? QStringLiteral("btnSave") : QStringLiteral("btnSaveClose"));
            // This is read before the second save, which accepts the dialog.
            stayedOpen = d->result() != QDialog::Accepted;
            codeAfter = child<QLineEdit>(d, codeBox)->text();
            focusAfter = d->focusWidget() ? d->focusWidget()->objectName() : QString();
            // Then a free code goes through.
            type(d, codeBox, code + QStringLiteral("9"));
            click(d, units ? QStringLiteral("btnSave") : QStringLiteral("btnSaveClose"));
            return d->result();
        });
        if (units) {
            TFrmUnit list;
            keep(list);
            list.addNew();
            QCOMPARE(list.grid()->rowCount(), 2);
        } else {
            TFrmStorIO list;
            keep(list);
            list.addNew();
            QCOMPARE(list.grid()->rowCount(), 2);
        }
        // An empty queue shows that the editor dialog was opened and ran the script.
        QVERIFY(p->dialogScripts.isEmpty());
        QCOMPARE(p->texts(), QStringList{message});
        QVERIFY(stayedOpen);
        QCOMPARE(codeAfter, code);
        QCOMPARE(focusAfter, codeBox);
        QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), QStringLiteral("2"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, units ? "UnitName" : "IOName"),
                       {QStringLiteral("个")}), 1);
    }

    // Saving "报损" with save-new stores R001 and leaves the dialog on code R002 with an editable
    // name. Opening the stored row for modification shows a disabled name box. Both openings are
    // recorded under the editor's class name.
    void storIOTypeSaveNewOpensTheNextCode()
    {
        QString nextCode;
        bool nameEnabled = false;
        p->dialogScripts.enqueue([&](QDialog *d) {
            type(d, "edtIOName", QStringLiteral("报损"));
            click(d, "btnSaveNew");
            nextCode = child<QLineEdit>(d, "edtIOId")->text();
            nameEnabled = child<QLineEdit>(d, "edtIOName")->isEnabled();
            click(d, "btnCancel");
            return d->result();
        });
        TFrmStorIO list;
        keep(list);
        list.addNew();
        QCOMPARE(nextCode, QStringLiteral("R002"));
        QVERIFY(nameEnabled);
        QCOMPARE(text(QStringLiteral("SELECT IOName FROM StorIOType WHERE IOId = 'R001'")), QStringLiteral("报损"));
        QCOMPARE(list.grid()->rowCount(), 1);

        // Modifying keeps the name.
        selectRow(list.grid(), QStringLiteral("R001"), 0);
        bool lockedName = false;
        p->dialogScripts.enqueue([&](QDialog *d) {
            lockedName = !child<QLineEdit>(d, "edtIOName")->isEnabled();
            click(d, "btnCancel");
            return d->result();
        });
        // Emitting rowDoubleClicked directly takes the modify path without simulating a mouse
        // click.
        emit list.grid()->rowDoubleClicked(0);
        QVERIFY(lockedName);
        QCOMPARE(p->dialogs, (QStringList{"TFrmStorIOEdit", "TFrmStorIOEdit"}));
    }

    // shown is the row count the grid must show after searching by number. Quotes and SQL-like
    // text match nothing.
    void employeeSearchTextIsOnlyData_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("shown");
        QTest::newRow("prefix") << "Y00" << 2;
        QTest::newRow("quote") << "'" << 0;
        QTest::newRow("always true") << "' OR 1=1 --" << 0;
        QTest::newRow("statement") << "'; DROP TABLE Employees; --" << 0;
    }
    void employeeSearchTextIsOnlyData()
    {
        QFETCH(QString, number);
        QFETCH(int, shown);
        for (const char *id : {"Y001", "Y002"})
            runSql(cnn(), QStringLiteral("INSERT INTO Employees (EmplId, EditEmplId, EmplName) VALUES (?, ?, ?)"),
                   {QString::fromLatin1(id), QString::fromLatin1(id), QStringLiteral("张三")});
        TFrmEmployees list;
        keep(list);
        QCOMPARE(list.grid()->rowCount(), 2);
        // Footer column 5 shows the record count.
        QCOMPARE(list.grid()->footerText(5), QStringLiteral("记录数：2"));
        p->dialogScripts.enqueue([&](QDialog *d) {
            type(d, "edtNumber", number);
            click(d, "btnOk");
            return d->result();
        });
        // btnFind opens the search dialog. Its OK button applies the number typed by the script.
        click(&list, "btnFind");
        QCOMPARE(p->dialogs, QStringList{"TFrmFindEmpl"});
        QCOMPARE(list.grid()->rowCount(), shown);
        QCOMPARE(list.grid()->footerText(5), QStringLiteral("记录数：%1").arg(shown));
        // "刷新" keeps the search.
        click(&list, "btnRefresh");
        QCOMPARE(list.grid()->rowCount(), shown);
        // The table still holds both rows after the statement-like searches.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Employees")), 2);
    }

    // The new editor opens with Y001. Saving without a name gives the name message. The sex is
    // picked from the combo box, and the education is typed as free text through setEditText.
    // Every field, the birthday included, must reach the table and the grid.
    void employeeEditorStoresEveryField()
    {
        TFrmEmployees list;
        keep(list);
        TFrmEmplEdit *e = list.addNew();
        QVERIFY(e);
        QCOMPARE(child<QLineEdit>(e, "edtEditEmplId")->text(), QStringLiteral("Y001"));
        click(e, "btnSaveClose");
        QCOMPARE(p->lastText(), QStringLiteral("姓名必须填写！"));
        type(e, "edtEmplName", QStringLiteral("李四"));
        child<QComboBox>(e, "edtSex")->setCurrentText(QStringLiteral("女"));
        child<QComboBox>(e, "edtKnowledge")->setEditText(QStringLiteral("博士后"));
        child<QDateEdit>(e, "edtBirthday")->setDate(QDate(1985, 7, 1));
        type(e, "edtHomeAddr", QStringLiteral("上海"));
        click(e, "btnSaveClose");
        QSqlQuery q = runSql(cnn(), QStringLiteral("SELECT EmplName, Sex, Knowledge, Birthday, HomeAddr FROM Employees"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString().trimmed(), QStringLiteral("李四"));
        QCOMPARE(q.value(1).toString().trimmed(), QStringLiteral("女"));
        QCOMPARE(q.value(2).toString().trimmed(), QStringLiteral("博士后"));
        // dateTimeOf reads the backend's date form. Only the date part is compared.
        QCOMPARE(dateTimeOf(q.value(3)).date(), QDate(1985, 7, 1));
        QCOMPARE(list.grid()->rowCount(), 1);
        // Grid column 6 shows the birthday as yyyy-MM-dd.
        QCOMPARE(list.grid()->proxy()->index(0, 6).data().toString(), QStringLiteral("1985-07-01"));
    }

    // Saving does nothing until a mode button is pressed. "btnAddBeside" with no current item adds
    // at the top level. "btnAddBelow" and "btnRename" show the current node's parent name. A
    // parent with a child is refused, while a leaf is deleted without a question. A second window
    // reads the same tree from the table.
    void categoryTreeFollowsTheChosenMode()
    {
        TFrmCote w;
        keep(w);
        QCOMPARE(w.windowTitle(), QStringLiteral("货品类别资料"));
        QTreeWidget *tree = w.treeWidget();
        type(&w, "edtName", QStringLiteral("电器"));
        click(&w, "btnSave");     // no mode chosen yet
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Cotegories")), 0);

        click(&w, "btnAddBeside");
        type(&w, "edtName", QStringLiteral("电器"));
        click(&w, "btnSave");
        QCOMPARE(tree->topLevelItemCount(), 1);
        // A successful save empties the name box and makes the new item current.
        QCOMPARE(child<QLineEdit>(&w, "edtName")->text(), QString());
        QTreeWidgetItem *top = tree->currentItem();
        QVERIFY(top);
        // nodeId reads the database id that the window keeps on the tree item.
        const qint64 topId = CatalogueTreeFrm::nodeId(top);
        QCOMPARE(text(QStringLiteral("SELECT name FROM Cotegories WHERE Id = ?"), {topId}), QStringLiteral("电器"));

        click(&w, "btnAddBelow");
        QCOMPARE(child<QLineEdit>(&w, "edtParent")->text(), QStringLiteral("电器"));
        type(&w, "edtName", QStringLiteral("电视"));
        click(&w, "btnSave");
        QCOMPARE(top->childCount(), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Cotegories WHERE FatherId = ?"), {topId}), 1);

        tree->setCurrentItem(top);
        click(&w, "btnDelete");
        QCOMPARE(p->texts(), QStringList{QStringLiteral("本记录包含下级记录，不能删除！")});
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Cotegories")), 2);

        tree->setCurrentItem(top->child(0));
        click(&w, "btnRename");
        QCOMPARE(child<QLineEdit>(&w, "edtParent")->text(), QStringLiteral("电器"));
        type(&w, "edtName", QStringLiteral("彩电"));
        click(&w, "btnSave");
        QCOMPARE(top->child(0)->text(0), QStringLiteral("彩电"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Cotegories WHERE name = ?"), {QStringLiteral("彩电")}), 1);

        tree->setCurrentItem(top->child(0));
        click(&w, "btnDelete");     // a leaf goes at once
        QCOMPARE(top->childCount(), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Cotegories")), 1);
        // The only message so far is the refusal, so deleting a leaf asks nothing.
        QCOMPARE(p->messages.size(), 1);

        // A second window reads the same tree back.
        TFrmCote again;
        keep(again);
        QCOMPARE(again.treeWidget()->topLevelItemCount(), 1);
        QCOMPARE(again.treeWidget()->topLevelItem(0)->text(0), QStringLiteral("电器"));
    }

    // Three levels are added below the root through KindTrees before the window opens. The root
    // item shows its code with the tree's caption rather than the stored name.
    void goodsKindTreeRules()
    {
        KindTrees::add(KindTrees::Tree::Goods, QStringLiteral("101"), QStringLiteral("一级"));
        KindTrees::add(KindTrees::Tree::Goods, QStringLiteral("101001"), QStringLiteral("二级"));
        KindTrees::add(KindTrees::Tree::Goods, QStringLiteral("101001001"), QStringLiteral("三级"));
        KindTreeWindow w(KindTrees::Tree::Goods);
        keep(w);
        QTreeWidget *tree = w.treeWidget();
        QTreeWidgetItem *root = tree->topLevelItem(0);
        QVERIFY(root);
        QCOMPARE(root->text(0), QStringLiteral("(101)商品分类"));

        // Depth 3 is full.
        QTreeWidgetItem *deepest = w.findNode(QStringLiteral("101001001001"));
        QVERIFY(deepest);
        tree->setCurrentItem(deepest);
        click(&w, "btnAdd");
        QCOMPARE(p->texts(), QStringList{KindTrees::TooDeep});
        QVERIFY(p->dialogs.isEmpty());

        // The root can be neither renamed nor deleted.
        tree->setCurrentItem(root);
        click(&w, "btnRename");
        click(&w, "btnDelete");
        // mid(1) skips the earlier TooDeep message. Rename and delete on the root each give their
        // own refusal.
        QCOMPARE(p->texts().mid(1), (QStringList{KindTrees::RootNoRename, KindTrees::RootNoDelete}));

        // Adding under the root through the name dialog.
        p->clear();
        // Adding under the root opens the name dialog. Because 101001 exists, the new kind gets
        // 101002 and shows as "(101002)食品".
        p->dialogScripts.enqueue([](QDialog *d) {
            type(d, "edtName", QStringLiteral("食品"));
            click(d, "btnOk");
            return d->result();
        });
        click(&w, "btnAdd");
        QCOMPARE(p->dialogs, QStringList{"TFrm_ProKindNew"});
        QTreeWidgetItem *added = w.findNode(QStringLiteral("101002"));
        QVERIFY(added);
        QCOMPARE(added->text(0), QStringLiteral("(101002)食品"));
        QCOMPARE(text(QStringLiteral("SELECT Nameinfo FROM Prokind WHERE selfid = '101002'")), QStringLiteral("食品"));

        // An empty name adds nothing.
        p->dialogScripts.enqueue([](QDialog *d) {
            click(d, "btnOk");
            return d->result();
        });
        tree->setCurrentItem(root);
        click(&w, "btnAdd");
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Prokind")), 5);

        // A kind with sub-kinds stays.
        tree->setCurrentItem(w.findNode(QStringLiteral("101001")));
        click(&w, "btnDelete");
        QCOMPARE(p->lastText(), KindTrees::DeleteChildrenFirst);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Prokind")), 5);

        // A leaf goes after the question.
        p->clear();
        // The Yes answer is queued before the click, so the question is answered and the leaf is
        // removed from both the tree and the table.
        p->answers.enqueue(Prompter::Yes);
        tree->setCurrentItem(added);
        click(&w, "btnDelete");
        QCOMPARE(p->texts(), QStringList{KindTrees::DeleteQuestion});
        QCOMPARE(p->messages.first().caption, KindTrees::DeleteCaption);
        QVERIFY(!w.findNode(QStringLiteral("101002")));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Prokind WHERE selfid = '101002'")), 0);

        // Renaming shows the code and the new name.
        p->dialogScripts.enqueue([](QDialog *d) {
            QLineEdit *e = child<QLineEdit>(d, "edtName");
            if (e->text() != QStringLiteral("一级")) return int(QDialog::Rejected);
            type(d, "edtName", QStringLiteral("家电"));
            click(d, "btnOk");
            return d->result();
        });
        tree->setCurrentItem(w.findNode(QStringLiteral("101001")));
        click(&w, "btnRename");
        QCOMPARE(w.findNode(QStringLiteral("101001"))->text(0), QStringLiteral("(101001)家电"));
        QCOMPARE(text(QStringLiteral("SELECT Nameinfo FROM Prokind WHERE selfid = '101001'")), QStringLiteral("家电"));

        // Help shows the goods tree's help text.
        click(&w, "btnHelp");
        QCOMPARE(p->lastText(), KindTrees::helpText(KindTrees::Tree::Goods));
        QVERIFY(p->lastText().startsWith(QStringLiteral("商品分类使用说明：")));
    }

    // A seeded method ("现金", code 1) cannot be deleted, and the attempt shows no message at all.
    // In the add dialog, saving a blank name gives "不能为空". Save-new stores "微信" and keeps the
    // dialog titled "新增", and the next save stores "支付宝". That makes 8 rows, with both new ones at
    // bm >= 7 and both flags set to 1. Editing opens with the row's values under the title "编辑".
    // Deleting a user-defined method asks first and leaves 7 rows.
    void paymentKindBuiltInMethodsAreNotDeleted()
    {
        TFrm_PayMentKind w;
        keep(w);
        QAbstractItemModelTester tester(w.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(w.grid()->rowCount(), 6);
        selectRow(w.grid(), QStringLiteral("现金"), 1);
        QCOMPARE(w.currentCode(), qint64(1));
        click(&w, "btnDelete");
        QVERIFY(p->messages.isEmpty());
        QCOMPARE(w.grid()->rowCount(), 6);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentZL")), 6);

        // A new method: blank name refused, then stored with the next one started.
        QString captionFirst, captionAfter;
        p->dialogScripts.enqueue([&](QDialog *d) {
            captionFirst = d->windowTitle();
            click(d, "btnSave");
            type(d, "edtName", QStringLiteral("微信"));
            click(d, "btnSaveNew");
            captionAfter = d->windowTitle();
            type(d, "edtName", QStringLiteral("支付宝"));
            click(d, "btnSave");
            return d->result();
        });
        click(&w, "btnAdd");
        QCOMPARE(captionFirst, QStringLiteral("新增"));
        QCOMPARE(captionAfter, QStringLiteral("新增"));
        QCOMPARE(p->texts(), QStringList{QStringLiteral("不能为空")});
        QCOMPARE(w.grid()->rowCount(), 8);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PayMentZL WHERE bm >= 7 AND bs_xt = 1 AND n_last = 1")), 2);

        // Editing opens with the row's values.
        selectRow(w.grid(), QStringLiteral("微信"), 1);
        p->dialogScripts.enqueue([&](QDialog *d) {
            captionFirst = d->windowTitle();
            if (child<QLineEdit>(d, "edtName")->text() != QStringLiteral("微信")) return int(QDialog::Rejected);
            type(d, "edtRemark", QStringLiteral("扫码"));
            click(d, "btnSave");
            return d->result();
        });
        click(&w, "btnModify");
        QCOMPARE(captionFirst, QStringLiteral("编辑"));
        QCOMPARE(text(QStringLiteral("SELECT bz FROM PayMentZL WHERE mc = ?"), {QStringLiteral("微信")}), QStringLiteral("扫码"));

        // A user-defined method goes after "确定删除".
        p->clear();
        p->answers.enqueue(Prompter::Yes);
        selectRow(w.grid(), QStringLiteral("微信"), 1);
        click(&w, "btnDelete");
        QCOMPARE(p->texts(), QStringList{QStringLiteral("确定删除")});
        QCOMPARE(p->messages.first().caption, QStringLiteral("删除"));
        QCOMPARE(w.grid()->rowCount(), 7);
    }

    // The clock is fixed, so with no CX_Set row the begin date defaults to that day and the switch
    // starts off. An end before the start shows EndBeforeStart, stores nothing and leaves the
    // dialog unaccepted. A later end is accepted and stored.
    void promotionWindowRefusesAnEndBeforeTheStart()
    {
        Clock::setNow(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
        runSql(cnn(), QStringLiteral("DELETE FROM CX_Set"));
        auto *w = new TFrmCx_Set;
        // The guard becomes null if the window deletes itself, and deleting a null pointer does
        // nothing, so the explicit delete below never frees it twice.
        QPointer<TFrmCx_Set> guard(w);
        QCOMPARE(child<QDateEdit>(w, "dtBegin")->date(), QDate(2026, 3, 10));
        QVERIFY(!child<QCheckBox>(w, "chkIsCX")->isChecked());
        child<QCheckBox>(w, "chkIsCX")->setChecked(true);
        child<QDateEdit>(w, "dtBegin")->setDate(QDate(2026, 3, 20));
        child<QDateEdit>(w, "dtEnd")->setDate(QDate(2026, 3, 15));
        click(w, "btnSave");
        QCOMPARE(p->texts(), QStringList{Promotion::EndBeforeStart});
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CX_Set")), 0);
        QVERIFY(w->result() != QDialog::Accepted);

        child<QDateEdit>(w, "dtEnd")->setDate(QDate(2026, 4, 15));
        click(w, "btnSave");
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CX_Set")), 1);
        const auto stored = Promotion::load();
        QVERIFY(stored && stored->on);
        QCOMPARE(stored->begin, QDate(2026, 3, 20));
        QCOMPARE(stored->end, QDate(2026, 4, 15));
        delete guard.data();

        // "取消" leaves the row as it was.
        auto *again = new TFrmCx_Set;
        QPointer<TFrmCx_Set> guard2(again);
        QCOMPARE(child<QDateEdit>(again, "dtEnd")->date(), QDate(2026, 4, 15));
        child<QCheckBox>(again, "chkIsCX")->setChecked(false);
        click(again, "btnCancel");
        QVERIFY(Promotion::load()->on);
        delete guard2.data();
    }

    // The user is changed after the window has loaded and a row is selected, so only the button
    // handlers face the rights check. Each of the three buttons shows the same refusal, no editor
    // is created and the row stays.
    void listButtonsCheckTheRights()
    {
        runSql(cnn(), QStringLiteral("INSERT INTO WareHouse (WareId, EditWareId, WareName) VALUES ('C001', 'C001', '总仓')"));
        TFrmWare list;
        keep(list);
        selectRow(list.grid(), QStringLiteral("总仓"), 3);
        session().UserName = QStringLiteral("营业员");    // no rights rows at all
        for (const char *button : {"btnAdd", "btnModify", "btnDelete"})
            click(&list, QString::fromLatin1(button));
        QCOMPARE(p->messages.size(), 3);
        for (const Prompter::Message &m : p->messages)
            QCOMPARE(m.text, QStringLiteral("SORRY!您没有此权限!!\r如有需要请联系管理员!"));
        QVERIFY(!list.findChild<TFrmWareEdit *>());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM WareHouse")), 1);
    }

    // Each command id must open the window with this object name and caption. The promotion
    // settings open as a modal dialog.
    void menuCommandsOpenTheWindows_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("caption");
        QTest::newRow("warehouses") << "base.warehouses" << "TFrmWare" << "仓库资料";
        QTest::newRow("categories") << "base.categories" << "TFrmCote" << "货品类别资料";
        QTest::newRow("units") << "base.units" << "TFrmUnit" << "单位资料";
        QTest::newRow("regions") << "base.regions" << "TFrmRegions" << "地区资料";
        QTest::newRow("employees") << "base.employees" << "TFrmEmployees" << "职员资料";
        QTest::newRow("stock in/out types") << "base.storio" << "TFrmStorIO" << "出入库类型表";
        QTest::newRow("goods kinds") << "base.goodskind" << "TFrm_Goodskind" << "商品分类";
        QTest::newRow("payment kinds") << "base.paymentkind" << "TFrm_PayMentKind" << "付款类别";
        QTest::newRow("promotion (modal)") << "base.promotion" << "TFrmCx_Set" << "促销设置";
    }
    // After registration, the command is found by its id, and the first step of its menu path is
    // "基本资料". The main window has an enabled action for it. A modal command returns no widget and
    // its dialog is recorded under the object name. Other commands return the widget shown as a
    // single MDI sub-window.
    void menuCommandsOpenTheWindows()
    {
        QFETCH(QString, command);
        QFETCH(QString, objectName);
        QFETCH(QString, caption);
        registerCatalogueWindows();
        const Commands::Command *c = Commands::find(command);
        QVERIFY(c);
        QCOMPARE(c->path.value(0), QStringLiteral("基本资料"));
        {
            TMainFrm main;
            QVERIFY(main.action(command));
            QVERIFY(main.action(command)->isEnabled());
            QString shownCaption;
            if (c->modal)
                p->dialogScripts.enqueue([&](QDialog *d) {
                    shownCaption = d->windowTitle();
                    return int(QDialog::Rejected);
                });
            QWidget *w = main.runCommand(command);
            if (c->modal) {
                QVERIFY(!w);
                QCOMPARE(p->dialogs, QStringList{objectName});
            } else {
                QVERIFY(w);
                QCOMPARE(w->objectName(), objectName);
                shownCaption = w->windowTitle();
                QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
            }
            QCOMPARE(shownCaption, caption);
        }
        QVERIFY(p->messages.isEmpty());
        // Only this command's window factory is removed. The next data row registers the windows
        // again.
        unregisterWindowFactory(c->window);
    }
};

SD_TEST_MAIN(TestCatalogueWindows)
} // namespace test_cataloguewindows
#include "test_cataloguewindows.moc"
