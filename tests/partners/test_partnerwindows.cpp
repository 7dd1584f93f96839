// Wiring of the customer and supplier windows: editors, rights, delete question, search dialogs in both
// modes, the region picker and the classification trees.
#include "catalogues.h"
#include "commandtable.h"
#include "datagrid.h"
#include "db.h"
#include "partnerwindows.h"
#include "regionpicker.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdm.h"
#include "testbackends.h"
#include "kindtreewindow.h"
#include "testmain.h"
#include "tfrmcustedit.h"
#include "tfrmcustomer.h"
#include "tfrmfindcust.h"
#include "tfrmfindsupp.h"
#include "tfrmshow.h"
#include "tfrmsupp.h"
#include "tfrmsuppedit.h"
#include "tmainfrm.h"
#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace test_partnerwindows {

namespace {
QSqlDatabase cnn() { return dm().Cnn(); }

// Reads the first value of the query as an int; QVariant::toInt gives 0 for a value that does not
// convert. The tests also use it to read a single numeric field such as Discount, not only
// COUNT(*).
int count(const QString &sql, const QVariantList &params = {})
{
    return scalarSql(cnn(), sql, params).toInt();
}

// Trims the fetched text, so a value compared through this helper matches whether or not it was
// stored with surrounding spaces.
QString text(const QString &sql, const QVariantList &params = {})
{
    return scalarSql(cnn(), sql, params).toString().trimmed();
}

// Looks the child up by object name through every level below w, which is findChild's default. A
// missing name only logs a warning and returns null, so callers skip the action and the test fails
// at a later comparison.
template <typename T>
T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c) qWarning("no child %s", qPrintable(name));
    return c;
}

// QAbstractButton::click emits clicked at once, so directly connected slots, including any prompt
// they raise through the scripted prompter, have run before the next line checks messages or the
// database.
void click(QWidget *w, const QString &button)
{
    if (QPushButton *b = child<QPushButton>(w, button)) b->click();
}

// setText on its own does not emit editingFinished, which normally comes from Return or from
// losing focus. The helper emits it by hand so handlers that react to leaving a box run, such as
// the mnemonic refill checked in customerEditor.
void type(QWidget *w, const QString &box, const QString &value)
{
    if (QLineEdit *e = child<QLineEdit>(w, box)) {
        e->setText(value);
        emit e->editingFinished();
    }
}

// CustId is the internal key and EditCustId the number shown in the list's column 1, which
// shownNumbers reads. Keys here follow the K001, K002 pattern that the editor's next-key proposal
// continues.
void addCustomer(const QString &key, const QString &number, const QString &name, const QString &region = {})
{
    runSql(cnn(), QStringLiteral("INSERT INTO Customers (CustId, EditCustId, CustName, Region) VALUES (?, ?, ?, ?)"),
           {key, number, name, region});
}

void addSupplier(const QString &key, const QString &number, const QString &name)
{
    runSql(cnn(), QStringLiteral("INSERT INTO Suppliers (SuppId, EditSuppId, SuppName) VALUES (?, ?, ?)"),
           {key, number, name});
}

// Rights of a user other than the administrator: one row per function code.
void grant(const QString &user, const QString &funId, bool add, bool modify, bool remove, bool find)
{
    // Each bool passes through Dialect::flag before binding, so the row is written in the form the
    // current backend row expects.
    runSql(cnn(), QStringLiteral("INSERT INTO User_Power (UserName, FunID, Pow_Add, Pow_Modi, Pow_Dele, Pow_Find) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"),
           {user, funId, Dialect::flag(add), Dialect::flag(modify), Dialect::flag(remove), Dialect::flag(find)});
}

// Walks the grid's visible rows in display order and maps each through sourceRow to the model row.
// It then reads column 1, the number column, so the result reflects the grid's filtering and order
// rather than the model's raw row order.
QStringList shownNumbers(PartnerListWindow *list)
{
    QStringList out;
    for (int row = 0; row < list->grid()->rowCount(); ++row)
        out << list->rows()->value(list->grid()->sourceRow(row), 1).toString().trimmed();
    return out;
}

// The exact refusal text the rights check shows, with "\r" as its line break. Several tests
// compare the prompter's texts with this list of one string.
const QString NoRight = QStringLiteral("SORRY!您没有此权限!!\r如有需要请联系管理员!");
}

// Each slot builds its own windows on a fresh database and checks outcomes through the scripted
// prompter's record of messages and dialogs, plus direct SQL counts.
class TestPartnerWindows : public QObject {
    Q_OBJECT

    ScriptedPrompter *p = nullptr;

private slots:
    // QtTest global data: every test function below runs once for each backend row added here.
    void initTestCase_data() { TestDb::addBackendRows(); }
    // Runs once before any test, so the window registrations are in place for every backend row.
    void initTestCase() { registerPartnerWindows(); }
    void init()
    {
        // A new scripted prompter per test, so messages, answers, dialog scripts and the dialog
        // log start empty and p always points at the current one.
        p = ScriptedPrompter::install();
        TESTDB_SETUP();
    }
    void cleanup()
    {
        // Both families' stored search conditions are dropped before teardown, so a search left
        // behind by one test cannot narrow the lists of the next. mainMenuCommands also checks
        // that none is left after a menu search.
        Partners::clearCondition(Partners::Family::Customer);
        Partners::clearCondition(Partners::Family::Supplier);
        TestDb::tearDown();
    }

    // The customer editor from the list: numbers, messages, discount default, save-and-new, modify.
    void customerEditor()
    {
        // One existing row with key K001 makes the editor propose K002, and after that row is
        // saved it proposes K003.
        addCustomer(QStringLiteral("K001"), QStringLiteral("OLD"), QStringLiteral("老客户"));
        auto list = std::make_unique<TFrmcustomer>();
        // The tester checks the list model's consistency on every change it signals while the list
        // lives.
        QAbstractItemModelTester tester(list->rows());
        QCOMPARE(list->windowTitle(), QStringLiteral("客户资料"));
        QCOMPARE(list->grid()->footerText(Partners::AddressColumn), QStringLiteral("记录数：1"));

        click(list.get(), QStringLiteral("btnAdd"));
        // The editor opened by btnAdd is a child of the list window, so findChild on the list
        // finds it.
        auto *e = list->findChild<TFrmCustEdit *>();
        QVERIFY(e);
        // The QPointer turns null once the editor is destroyed; QTRY_VERIFY(!editor) later relies
        // on that to detect closing.
        QPointer<TFrmCustEdit> editor(e);
        QCOMPARE(editor->windowTitle(), QStringLiteral("客户资料编辑"));
        QCOMPARE(editor->fieldText(QStringLiteral("EditCustId")), QStringLiteral("K002"));

        // Number first, then name; nothing stored, the dialog stays.
        type(editor, QStringLiteral("edtEditCustId"), QString());
        click(editor, QStringLiteral("btnSaveClose"));
        // Exactly one message proves the name check did not also run while the number was empty.
        QCOMPARE(p->messages.size(), 1);
        QCOMPARE(p->messages.last().text, QStringLiteral("客户编号必须填写！"));
        QCOMPARE(p->messages.last().caption, QStringLiteral("系统提示"));
        QCOMPARE(p->messages.last().icon, Prompter::Icon::Information);
        QCOMPARE(editor->focusWidget(), editor->field(QStringLiteral("EditCustId")));
        type(editor, QStringLiteral("edtEditCustId"), QStringLiteral("VIP01"));
        click(editor, QStringLiteral("btnSaveNew"));
        QCOMPARE(p->lastText(), QStringLiteral("客户名称必须填写！"));
        QCOMPARE(editor->focusWidget(), editor->field(QStringLiteral("CustName")));
        // Still only the K001 row: neither failed save wrote anything.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Customers")), 1);

        // Leaving the name refills the mnemonic; an empty discount is saved as 100.
        type(editor, QStringLiteral("edtCustName"), QStringLiteral("华联超市"));
        // The mnemonic is built from the pinyin initials of the name, hua lian chao shi giving
        // "hlcs", and the box is disabled so it is only filled this way.
        QCOMPARE(editor->fieldText(QStringLiteral("MemoCode")), QStringLiteral("hlcs"));
        QVERIFY(!editor->field(QStringLiteral("MemoCode"))->isEnabled());
        QCOMPARE(editor->fieldText(QStringLiteral("Discount")), QString());
        // Cleared so the check below sees only what the successful save-and-new produced.
        p->clear();
        click(editor, QStringLiteral("btnSaveNew"));
        // On failure the message shows every prompter text joined with '|'.
        QVERIFY2(p->messages.isEmpty(), qPrintable(p->texts().join(u'|')));
        // The empty discount box was stored as 100, and the key K002 proposed earlier was used.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CustId = ? AND EditCustId = ? AND Discount = 100"),
                       {QStringLiteral("K002"), QStringLiteral("VIP01")}),
                 1);
        // The list shows the new row; the dialog goes on with the next number, first page, focus on the number.
        QCOMPARE(shownNumbers(list.get()), (QStringList{QStringLiteral("OLD"), QStringLiteral("VIP01")}));
        // Save-and-new keeps the same dialog alive instead of closing it.
        QVERIFY(editor);
        QCOMPARE(editor->mode(), PartnerEditWindow::Mode::New);
        QCOMPARE(editor->fieldText(QStringLiteral("EditCustId")), QStringLiteral("K003"));
        QCOMPARE(editor->fieldText(QStringLiteral("CustName")), QString());
        QCOMPARE(editor->pages()->currentIndex(), 0);
        QCOMPARE(editor->focusWidget(), editor->field(QStringLiteral("EditCustId")));

        // A number another row holds: message, focus on the number, the typed values stay.
        type(editor, QStringLiteral("edtEditCustId"), QStringLiteral("vip01"));
        type(editor, QStringLiteral("edtCustName"), QStringLiteral("重号"));
        click(editor, QStringLiteral("btnSaveClose"));
        QCOMPARE(p->lastText(), QStringLiteral("编号重复，请重新输入"));
        QVERIFY(editor);
        QCOMPARE(editor->fieldText(QStringLiteral("CustName")), QStringLiteral("重号"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Customers")), 2);

        // "取消退出" stores nothing and closes.
        click(editor, QStringLiteral("btnCancel"));
        // QTRY_VERIFY keeps processing events until the QPointer nulls, which covers an editor
        // whose deletion is deferred.
        QTRY_VERIFY(!editor);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Customers")), 2);

        // A double click modifies the current row: the key stays, a typed discount is kept.
        list->selectKey(QStringLiteral("K002"));
        // The double click is simulated by emitting the grid's signal with the current source row
        // that selectKey just set.
        emit list->grid()->rowDoubleClicked(list->grid()->currentSourceRow());
        QPointer<PartnerEditWindow> mod = list->findChild<TFrmCustEdit *>();
        QVERIFY(mod);
        QCOMPARE(mod->mode(), PartnerEditWindow::Mode::Modify);
        QCOMPARE(mod->fieldText(QStringLiteral("EditCustId")), QStringLiteral("VIP01"));
        // The discount stored as 100 by the earlier save comes back as the text "100".
        QCOMPARE(mod->fieldText(QStringLiteral("Discount")), QStringLiteral("100"));
        type(mod, QStringLiteral("edtEditCustId"), QStringLiteral("VIP02"));
        type(mod, QStringLiteral("edtDiscount"), QStringLiteral("90"));
        click(mod, QStringLiteral("btnSaveClose"));
        QTRY_VERIFY(!mod);
        QCOMPARE(text(QStringLiteral("SELECT EditCustId FROM Customers WHERE CustId = ?"), {QStringLiteral("K002")}),
                 QStringLiteral("VIP02"));
        // count() reads the Discount value itself here: the typed "90" was stored as the number
        // 90.
        QCOMPARE(count(QStringLiteral("SELECT Discount FROM Customers WHERE CustId = ?"), {QStringLiteral("K002")}), 90);
        // After the modify the list still has K002 as its current key.
        QCOMPARE(list->currentKey(), QStringLiteral("K002"));
    }

    // The supplier editor: its own captions, messages, codes, no discount; the region picker fills Region.
    void supplierEditorAndRegionPicker()
    {
        // The top-level region is stored with spaces around its name and FatherId 0; the picker is
        // later expected to show it trimmed.
        runSql(cnn(), QStringLiteral("INSERT INTO Regions (name, FatherId) VALUES (?, 0)"), {QStringLiteral(" 华东 ")});
        // Looked up by the untrimmed name because that is how the row was inserted.
        const qint64 east = scalarSql(cnn(), QStringLiteral("SELECT Id FROM Regions WHERE name = ?"),
                                      {QStringLiteral(" 华东 ")})
                                .toLongLong();
        // The child's FatherId is the parent's Id, which is how the picker nests "上海" under "华东".
        runSql(cnn(), QStringLiteral("INSERT INTO Regions (name, FatherId) VALUES (?, ?)"), {QStringLiteral("上海"), east});

        auto list = std::make_unique<TFrmSupp>();
        QCOMPARE(list->windowTitle(), QStringLiteral("供应商资料"));
        // Column 1 is the number column whose caption differs per family.
        QCOMPARE(list->rows()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("供应商编号"));
        // addNew returns the opened editor directly, without going through the btnAdd button.
        QPointer<PartnerEditWindow> editor = list->addNew();
        QVERIFY(qobject_cast<TFrmSuppEdit *>(editor.data()));
        QCOMPARE(editor->windowTitle(), QStringLiteral("供应商资料编辑"));
        // With no suppliers yet, the first proposed key is G001.
        QCOMPARE(editor->fieldText(QStringLiteral("EditSuppId")), QStringLiteral("G001"));
        // Supplier editors have no Discount field, so field() returns null for it.
        QVERIFY(!editor->field(QStringLiteral("Discount")));

        // A lone space counts as an empty number.
        type(editor, QStringLiteral("edtEditSuppId"), QStringLiteral(" "));
        click(editor, QStringLiteral("btnSaveClose"));
        QCOMPARE(p->lastText(), QStringLiteral("供应商编号必须填写！"));
        type(editor, QStringLiteral("edtEditSuppId"), QStringLiteral("S-1"));
        click(editor, QStringLiteral("btnSaveClose"));
        QCOMPARE(p->lastText(), QStringLiteral("供应商名称必须填写！"));
        type(editor, QStringLiteral("edtSuppName"), QStringLiteral("宏达"));

        // The picker's tree: trimmed names, children under their parent; choosing writes the name.
        RegionPicker *picker = editor->regionPicker();
        // The test opens the popup before reading the tree.
        picker->showPopup();
        QTreeWidget *tree = picker->tree();
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("华东"));
        QCOMPARE(tree->topLevelItem(0)->childCount(), 1);
        QSignalSpy committed(picker, &RegionPicker::committed);
        // Choosing a child writes its name into the picker, hides the popup and emits committed
        // once.
        picker->choose(tree->topLevelItem(0)->child(0));
        QCOMPARE(picker->text(), QStringLiteral("上海"));
        QVERIFY(!picker->isPopupVisible());
        QCOMPARE(committed.size(), 1);
        click(editor, QStringLiteral("btnSaveClose"));
        QTRY_VERIFY(!editor);
        QCOMPARE(text(QStringLiteral("SELECT Region FROM Suppliers WHERE SuppId = ?"), {QStringLiteral("G001")}),
                 QStringLiteral("上海"));
        // The mnemonic comes from the name's initials, hong da giving "hd".
        QCOMPARE(text(QStringLiteral("SELECT MemoCode FROM Suppliers WHERE SuppId = ?"), {QStringLiteral("G001")}),
                 QStringLiteral("hd"));

        // A typed region is taken as typed.
        QPointer<PartnerEditWindow> second = list->addNew();
        QCOMPARE(second->fieldText(QStringLiteral("EditSuppId")), QStringLiteral("G002"));
        type(second, QStringLiteral("edtSuppName"), QStringLiteral("远方"));
        // The region is typed into the picker's inner box, and type() fires editingFinished on it.
        type(second->regionPicker(), QStringLiteral("edtRegionText"), QStringLiteral(" 西藏 "));
        click(second, QStringLiteral("btnSaveClose"));
        QTRY_VERIFY(!second);
        QCOMPARE(text(QStringLiteral("SELECT Region FROM Suppliers WHERE SuppId = ?"), {QStringLiteral("G002")}),
                 QStringLiteral("西藏"));
        // The footer counts both saved suppliers, so the list picked up the rows the editors
        // wrote.
        QCOMPARE(list->grid()->footerText(Partners::AddressColumn), QStringLiteral("记录数：2"));
    }

    // Each list button asks CheckPower with its own column and the family's code; refused means nothing happens.
    void listButtonsCheckRights()
    {
        addCustomer(QStringLiteral("K001"), QStringLiteral("A1"), QStringLiteral("甲"));
        addSupplier(QStringLiteral("G001"), QStringLiteral("S1"), QStringLiteral("乙"));
        // A non-administrator user, so every right below is looked up in User_Power.
        session().UserName = QStringLiteral("张三");
        // Every right of 0101 except delete; none of 0102, whose list must not borrow them.
        grant(QStringLiteral("张三"), QStringLiteral("0101"), true, true, false, true);

        // Nothing in this list's grant allows delete, so btnDelete must stop at the refusal before
        // asking the question.
        TFrmcustomer customers;
        customers.selectKey(QStringLiteral("K001"));
        p->clear();
        click(&customers, QStringLiteral("btnDelete"));
        QCOMPARE(p->texts(), QStringList{NoRight});
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Customers")), 1);
        // Allowed ones open what they should.
        p->clear();
        // modify and add are granted for 0101, so both open an editor and no message appears.
        QVERIFY(customers.modifyCurrent());
        QVERIFY(customers.addNew());
        QVERIFY(p->messages.isEmpty());

        TFrmSupp suppliers;
        suppliers.selectKey(QStringLiteral("G001"));
        // Yes is queued before each click, so a check that let the delete question through would
        // actually delete, and the count check below would catch it.
        for (const char *button : {"btnAdd", "btnModify", "btnDelete", "btnFind"}) {
            p->clear();
            p->answers.enqueue(Prompter::Yes);
            click(&suppliers, QString::fromLatin1(button));
            // The button name is the failure text, pointing at the button that broke.
            QVERIFY2(p->texts() == QStringList{NoRight}, button);
            QVERIFY2(p->dialogs.isEmpty(), button);
        }
        // No refused add or modify left an editor behind.
        QVERIFY(suppliers.findChildren<PartnerEditWindow *>().isEmpty());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Suppliers")), 1);
        // Refresh and print need no right.
        p->clear();
        // Refresh works even with no 0102 rights at all.
        click(&suppliers, QStringLiteral("btnRefresh"));
        QVERIFY(p->messages.isEmpty());

        // With the delete right of 0102 the question comes and Yes deletes.
        grant(QStringLiteral("张三"), QStringLiteral("0102"), false, false, true, false);
        // With only the delete right of 0102 granted, the delete question appears and the queued
        // Yes removes the single supplier.
        p->clear();
        p->answers.enqueue(Prompter::Yes);
        click(&suppliers, QStringLiteral("btnDelete"));
        QCOMPARE(p->texts(), QStringList{Partners::DeleteQuestion});
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Suppliers")), 0);
    }

    // The delete question's wording and settings, No keeping the row, Yes removing only the
    // current row, and no question when no row is current.
    void deleteAsksFirst()
    {
        addCustomer(QStringLiteral("K001"), QStringLiteral("A1"), QStringLiteral("甲"));
        addCustomer(QStringLiteral("K002"), QStringLiteral("A2"), QStringLiteral("乙"));
        TFrmcustomer list;
        list.selectKey(QStringLiteral("K002"));
        // Answers are taken from the queue in order, so No must be queued before the click that
        // asks.
        p->answers.enqueue(Prompter::No);
        click(&list, QStringLiteral("btnDelete"));
        QCOMPARE(p->messages.size(), 1);
        const Prompter::Message m = p->messages.first();
        QCOMPARE(m.text, QStringLiteral("您确实要删除吗？\r删除后将不能恢复!!!"));
        QCOMPARE(m.caption, QStringLiteral("Zorvan软件提示"));
        QCOMPARE(m.buttons, Prompter::Yes | Prompter::No);
        // No is the default button, so confirming by default keeps the row.
        QCOMPARE(m.defaultButton, Prompter::No);
        QCOMPARE(m.icon, Prompter::Icon::Error);
        // The No answer left both rows.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Customers")), 2);

        p->answers.enqueue(Prompter::Yes);
        click(&list, QStringLiteral("btnDelete"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CustId = ?"), {QStringLiteral("K002")}), 0);
        // The list re-reads after the delete and shows only the remaining A1.
        QCOMPARE(shownNumbers(&list), QStringList{QStringLiteral("A1")});
        // No current row: nothing is asked.
        list.grid()->view()->setCurrentIndex({});
        p->clear();
        click(&list, QStringLiteral("btnDelete"));
        QVERIFY(p->messages.isEmpty());
    }

    // "查找" in the list: the dialog's boxes become bound prefix conditions; "取消(&C)" leaves the list alone;
    // "刷新" re-reads the last search.
    void searchFromTheList()
    {
        // Two names start with "华" and lie in different regions; the third holds a quote and has
        // an empty region.
        addCustomer(QStringLiteral("K001"), QStringLiteral("A1"), QStringLiteral("华联"), QStringLiteral("上海"));
        addCustomer(QStringLiteral("K002"), QStringLiteral("A2"), QStringLiteral("华润"), QStringLiteral("北京"));
        addCustomer(QStringLiteral("K003"), QStringLiteral("B1"), QStringLiteral("O'Neil"));
        TFrmcustomer list;

        // Queues a script that the prompter runs in place of the next dialog. It rejects any
        // dialog that is not the customer search with its expected title, so a wrong dialog shows
        // up as a failed check. Otherwise it fills one box, presses OK or Cancel and returns the
        // dialog's result.
        const auto search = [this, &list](const QString &box, const QString &value, bool ok) {
            p->dialogScripts.enqueue([box, value, ok](QDialog *d) {
                auto *find = qobject_cast<TFrmFindCust *>(d);
                if (!find || find->windowTitle() != QStringLiteral("客户查询")) return int(QDialog::Rejected);
                // The region box is a picker, not a plain QLineEdit, so its text is set through
                // the picker.
                if (box == QLatin1String("edtRegion")) find->regionPicker()->setText(value);
                else if (auto *e = find->findChild<QLineEdit *>(box)) e->setText(value);
                click(find, ok ? QStringLiteral("btnOk") : QStringLiteral("btnCancel"));
                return find->result();
            });
            click(&list, QStringLiteral("btnFind"));
        };

        search(QStringLiteral("edtName"), QStringLiteral("华"), true);
        // The prompter logs the class name of each dialog it ran.
        QCOMPARE(p->dialogs, QStringList{QStringLiteral("TFrmFindCust")});
        // The prefix "华" matches A1 and A2 but not B1.
        QCOMPARE(shownNumbers(&list), (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
        search(QStringLiteral("edtRegion"), QStringLiteral("上海"), true);
        QCOMPARE(shownNumbers(&list), QStringList{QStringLiteral("A1")});
        // Cancel: unchanged.
        search(QStringLiteral("edtName"), QStringLiteral("zzz"), false);
        QCOMPARE(shownNumbers(&list), QStringList{QStringLiteral("A1")});
        // Refresh keeps the search and sees new rows that match it.
        addCustomer(QStringLiteral("K004"), QStringLiteral("A3"), QStringLiteral("华北"), QStringLiteral("上海"));
        click(&list, QStringLiteral("btnRefresh"));
        QCOMPARE(shownNumbers(&list), (QStringList{QStringLiteral("A1"), QStringLiteral("A3")}));
        // Quotes and SQL text are values: they find only themselves and change nothing.
        search(QStringLiteral("edtName"), QStringLiteral("O'Neil"), true);
        QCOMPARE(shownNumbers(&list), QStringList{QStringLiteral("B1")});
        // The quoted text in the number box matches no number, so nothing is shown.
        search(QStringLiteral("edtNumber"), QStringLiteral("' OR '1'='1"), true);
        QCOMPARE(shownNumbers(&list), QStringList{});
        search(QStringLiteral("edtContact"), QStringLiteral("x'; DELETE FROM Customers; --"), true);
        QCOMPARE(shownNumbers(&list), QStringList{});
        // All four rows survive the searches.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Customers")), 4);
        QVERIFY(p->messages.isEmpty());
    }

    // The main menu's commands: the lists open in the frame; the search runs in its stand-alone mode and
    // opens a new list with the matches; cancel opens nothing; the condition is never left behind.
    void mainMenuCommands()
    {
        addCustomer(QStringLiteral("K001"), QStringLiteral("A1"), QStringLiteral("华联"));
        addCustomer(QStringLiteral("K002"), QStringLiteral("A2"), QStringLiteral("家乐"));
        addSupplier(QStringLiteral("G001"), QStringLiteral("S1"), QStringLiteral("宏达"));
        addSupplier(QStringLiteral("G002"), QStringLiteral("S2"), QStringLiteral("远大"));
        TMainFrm main;
        // With the default session every command exists and is enabled; the id names a failing
        // one.
        for (const char *id : {"base.customer.new", "base.customer.find", "base.supplier.new", "base.supplier.find"})
            QVERIFY2(main.action(QString::fromLatin1(id)) && main.action(QString::fromLatin1(id))->isEnabled(), id);

        // The script accepts only a find dialog in its stand-alone mode, reached through the
        // shared PartnerFindDialog type, and runCommand then triggers the menu command.
        const auto search = [&](const QString &command, const QString &box, const QString &value, bool ok) {
            p->dialogScripts.enqueue([box, value, ok](QDialog *dlg) {
                auto *find = qobject_cast<PartnerFindDialog *>(dlg);
                if (!find || !find->isStandAlone()) return int(QDialog::Rejected);
                if (auto *e = dlg->findChild<QLineEdit *>(box)) e->setText(value);
                click(dlg, ok ? QStringLiteral("btnOk") : QStringLiteral("btnCancel"));
                return dlg->result();
            });
            main.runCommand(command);
        };
        // subWindowList defaults to creation order, so lists().last() is the most recently opened
        // list.
        const auto lists = [&main]() {
            QList<PartnerListWindow *> out;
            for (QMdiSubWindow *s : main.mdiArea()->subWindowList())
                if (auto *l = qobject_cast<PartnerListWindow *>(s->widget())) out << l;
            return out;
        };

        // Cancelling the menu search opens no list and stores no condition.
        search(QStringLiteral("base.customer.find"), QStringLiteral("edtName"), QStringLiteral("家"), false);
        QCOMPARE(p->dialogs, QStringList{QStringLiteral("TFrmFindCust")});
        QVERIFY(lists().isEmpty());
        QVERIFY(!Partners::storedCondition(Partners::Family::Customer));

        // OK opens exactly one new customer list filtered to A2, and again no condition is left
        // stored.
        search(QStringLiteral("base.customer.find"), QStringLiteral("edtName"), QStringLiteral("家"), true);
        QCOMPARE(lists().size(), 1);
        auto *found = qobject_cast<TFrmcustomer *>(lists().first());
        QVERIFY(found);
        QCOMPARE(shownNumbers(found), QStringList{QStringLiteral("A2")});
        QCOMPARE(TFrmShow::lastShownText(), TFrmShow::DefaultText);
        QVERIFY(!Partners::storedCondition(Partners::Family::Customer));
        // "刷新" keeps the list's search.
        click(found, QStringLiteral("btnRefresh"));
        QCOMPARE(shownNumbers(found), QStringList{QStringLiteral("A2")});
        // A list opened afterwards from the menu shows everyone.
        auto *plain = qobject_cast<TFrmcustomer *>(main.runCommand(QStringLiteral("base.customer.new")));
        QVERIFY(plain);
        QCOMPARE(shownNumbers(plain), (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
        QCOMPARE(lists().size(), 2);

        // Suppliers: a quote in the value finds nothing and harms nothing.
        search(QStringLiteral("base.supplier.find"), QStringLiteral("edtNumber"), QStringLiteral("S1' OR ''='"), true);
        QCOMPARE(lists().size(), 3);
        auto *supp = qobject_cast<TFrmSupp *>(lists().last());
        QVERIFY(supp);
        QCOMPARE(shownNumbers(supp), QStringList{});
        // Lowercase "s2" finds S2, so the number match ignores case.
        search(QStringLiteral("base.supplier.find"), QStringLiteral("edtNumber"), QStringLiteral("s2"), true);
        QCOMPARE(shownNumbers(qobject_cast<TFrmSupp *>(lists().last())), QStringList{QStringLiteral("S2")});
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Suppliers")), 2);

        // Editors opened from a list in the frame are children of the frame too.
        QPointer<PartnerEditWindow> editor = supp->addNew();
        // The editor gets its own MDI subwindow in the frame's area, not a free-floating window.
        QVERIFY(editor && editor->subWindow() && editor->subWindow()->mdiArea() == main.mdiArea());
        editor->close();

        // The search command checks "0101" Pow_Find before the dialog.
        session().UserName = QStringLiteral("张三");
        // Everything in 0101 except find, so the find command must refuse before any dialog runs.
        grant(QStringLiteral("张三"), QStringLiteral("0101"), true, true, true, false);
        p->clear();
        main.runCommand(QStringLiteral("base.customer.find"));
        QCOMPARE(p->texts(), QStringList{NoRight});
        QVERIFY(p->dialogs.isEmpty());
    }

    // The classification windows: tree, depth rule, refusals, question, help; each on its own table.
    void classificationWindows()
    {
        // The tree window works on the customer classification table, ClientKind.
        KindTreeWindow w(KindTrees::Tree::Customers);
        QCOMPARE(w.windowTitle(), QStringLiteral("客户分类"));
        QTreeWidget *tree = w.treeWidget();
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem *root = tree->topLevelItem(0);
        // Items read "(code)name"; the root's code is 101.
        QCOMPARE(root->text(0), QStringLiteral("(101)客户分类"));

        // Queues a script for the name dialog, checked by object name and title. ok=false presses
        // btnClose instead of btnOk.
        const auto name = [this](const QString &value, bool ok = true) {
            p->dialogScripts.enqueue([value, ok](QDialog *d) {
                if (d->objectName() != QLatin1String("TFrm_ProKindNew") || d->windowTitle() != QStringLiteral("输入名称"))
                    return int(QDialog::Rejected);
                if (auto *e = d->findChild<QLineEdit *>(QStringLiteral("edtName"))) e->setText(value);
                click(d, ok ? QStringLiteral("btnOk") : QStringLiteral("btnClose"));
                return d->result();
            });
        };

        // Adding down to depth 3, then refused.
        tree->setCurrentItem(root);
        QStringList codes;
        // Each add goes under the current item, and the new node becomes current. Its code is the
        // parent's code plus three digits: 101, then 101001, 101001001 and 101001001001.
        for (const QString &n : {QStringLiteral("一级"), QStringLiteral("二级"), QStringLiteral("三级")}) {
            name(n);
            click(&w, QStringLiteral("btnAdd"));
            codes << KindTreeWindow::kindOf(tree->currentItem()).selfId;
        }
        QCOMPARE(codes, (QStringList{QStringLiteral("101001"), QStringLiteral("101001001"), QStringLiteral("101001001001")}));
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("(101001001001)三级"));
        QCOMPARE(KindTreeWindow::depthOf(tree->currentItem()), 3);
        QVERIFY(p->messages.isEmpty());
        // A fourth level is refused before the name dialog opens, so only three dialogs ran. The
        // unused queued script is cleared so it cannot answer a later dialog.
        name(QStringLiteral("四级"));
        click(&w, QStringLiteral("btnAdd"));
        QCOMPARE(p->lastText(), QStringLiteral("对不起，层数太深!,已经不能再加了，请加到上一层"));
        QCOMPARE(p->dialogs.size(), 3);   // no name was asked
        p->dialogScripts.clear();
        // Four rows in ClientKind: the three new nodes and one more row.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ClientKind")), 4);

        // Close or an empty name adds nothing.
        tree->setCurrentItem(root);
        // Close adds nothing, and neither does a name of spaces only.
        name(QStringLiteral("x"), false);
        click(&w, QStringLiteral("btnAdd"));
        name(QStringLiteral("   "));
        click(&w, QStringLiteral("btnAdd"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ClientKind")), 4);

        // Root: no rename, no delete.
        p->clear();
        click(&w, QStringLiteral("btnRename"));
        click(&w, QStringLiteral("btnDelete"));
        // Both root refusals come in click order, and neither opens a dialog.
        QCOMPARE(p->texts(), (QStringList{QStringLiteral("根类不能重命名"), QStringLiteral("根类不能删除")}));
        QVERIFY(p->dialogs.isEmpty());

        // Rename a node: dialog starts with the current name; a quote in the name is stored as typed.
        QTreeWidgetItem *first = w.findNode(QStringLiteral("101001"));
        tree->setCurrentItem(first);
        // The script only accepts the dialog if it opens with the current name "一级".
        p->dialogScripts.enqueue([](QDialog *d) {
            auto *e = d->findChild<QLineEdit *>(QStringLiteral("edtName"));
            if (!e || e->text() != QStringLiteral("一级")) return int(QDialog::Rejected);
            e->setText(QStringLiteral("O'Brien区"));
            click(d, QStringLiteral("btnOk"));
            return d->result();
        });
        click(&w, QStringLiteral("btnRename"));
        // Both the tree item and the stored Nameinfo keep the quote as typed.
        QCOMPARE(first->text(0), QStringLiteral("(101001)O'Brien区"));
        QCOMPARE(text(QStringLiteral("SELECT Nameinfo FROM ClientKind WHERE selfid = ?"), {QStringLiteral("101001")}),
                 QStringLiteral("O'Brien区"));

        // Delete: children first, then a question; No keeps, Yes removes.
        p->clear();
        // The node 101001 still has children, so delete is refused with a message and no question.
        click(&w, QStringLiteral("btnDelete"));
        QCOMPARE(p->texts(), QStringList{QStringLiteral("先删除子类")});
        QTreeWidgetItem *leaf = w.findNode(QStringLiteral("101001001001"));
        tree->setCurrentItem(leaf);
        p->clear();
        // No keeps the leaf; the Yes queued next removes it, leaving three rows.
        p->answers.enqueue(Prompter::No);
        click(&w, QStringLiteral("btnDelete"));
        QCOMPARE(p->messages.size(), 1);
        QCOMPARE(p->messages.first().text, QStringLiteral("确定要删除吗？"));
        QCOMPARE(p->messages.first().caption, QStringLiteral("确定"));
        QCOMPARE(p->messages.first().buttons, Prompter::Yes | Prompter::No);
        QVERIFY(w.findNode(QStringLiteral("101001001001")));
        p->answers.enqueue(Prompter::Yes);
        click(&w, QStringLiteral("btnDelete"));
        QVERIFY(!w.findNode(QStringLiteral("101001001001")));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ClientKind")), 3);

        // No node selected: the buttons do nothing.
        tree->setCurrentItem(nullptr);
        p->clear();
        for (const char *b : {"btnAdd", "btnRename", "btnDelete"}) click(&w, QString::fromLatin1(b));
        QVERIFY(p->messages.isEmpty() && p->dialogs.isEmpty());

        // The help text begins with the customer window's own heading and a "\r\n" line break.
        click(&w, QStringLiteral("btnHelp"));
        QVERIFY(p->lastText().startsWith(QStringLiteral("客户分类使用说明：先选中大类然后再点新增按钮\r\n")));
        QVERIFY(p->lastText().contains(QStringLiteral("比如:选中\"商品分类\"然后新增")));

        // The supplier window keeps its own tree, and a reopened window shows what was stored.
        KindTreeWindow s(KindTrees::Tree::Suppliers);
        QCOMPARE(s.windowTitle(), QStringLiteral("供应商分类"));
        QCOMPARE(s.treeWidget()->topLevelItem(0)->text(0), QStringLiteral("(101)供应商分类"));
        QCOMPARE(s.treeWidget()->topLevelItem(0)->childCount(), 0);
        s.treeWidget()->setCurrentItem(s.treeWidget()->topLevelItem(0));
        // Its first node gets the code 101001 too, stored in SuppKind rather than ClientKind.
        name(QStringLiteral("本地"));
        click(&s, QStringLiteral("btnAdd"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SuppKind WHERE selfid = ?"), {QStringLiteral("101001")}), 1);
        click(&s, QStringLiteral("btnHelp"));
        QVERIFY(p->lastText().startsWith(QStringLiteral("供应商分类使用说明：")));
        // A new customer window reloads from the table: 101001001 survived the leaf delete, and
        // the root opens expanded.
        KindTreeWindow again(KindTrees::Tree::Customers);
        QVERIFY(again.findNode(QStringLiteral("101001001")));
        QVERIFY(again.treeWidget()->topLevelItem(0)->isExpanded());
    }
};

SD_TEST_MAIN(TestPartnerWindows)
} // namespace test_partnerwindows
#include "test_partnerwindows.moc"
