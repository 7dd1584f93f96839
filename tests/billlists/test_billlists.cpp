// Sales bill lists: variants by flags, rights by caption, delete, find and the query dialog.
#include "billeditor.h"
#include "billlist.h"
#include "billquerydialog.h"
#include "clock.h"
#include "commandtable.h"
#include "datagrid.h"
#include "db.h"
#include "openbilleditor.h"
#include "salelists.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdm.h"
#include "testbackends.h"
#include "testmain.h"
#include "tmainfrm.h"
#include "utilty.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include "tfrmsaleedit.h"
#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace test_billlists {

namespace {

// Tests compare the prompter's texts with this exactly, including the carriage return, so it must
// match the refusal text character for character.
const QString NoRight = QStringLiteral("SORRY!您没有此权限!!\r如有需要请联系管理员!");

QSqlDatabase cnn() { return dm().Cnn(); }

// Reads the first column of a scalar query as an int. The tests use it for COUNT(*) checks.
int count(const QString &sql, const QVariantList &params = {})
{
    return scalarSql(cnn(), sql, params).toInt();
}

// EditSaleId repeats the bill id. An empty customer is stored as a null string variant, so the
// column is NULL rather than ''. Flags and times go through Dialect, so each backend stores them
// in its own form. A cancelled flag is always false.
void addBill(const QString &id, const QString &cust, const QDateTime &made, bool ret, bool cash, bool posted,
             const QString &ware = QStringLiteral("主仓库"), const QString &maker = QStringLiteral("张三"))
{
    runSql(cnn(),
           QStringLiteral("INSERT INTO SaleMaster (SaleId, EditSaleId, CustId, MakeDate, SaleMan, WareName, ConfTag, "
                          "CancTag, RetuTag, CashTag, Operater, Remark) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {id, id, cust.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(cust),
            Dialect::dateTime(made), QStringLiteral("李四"), ware, Dialect::flag(posted), Dialect::flag(false),
            Dialect::flag(ret), Dialect::flag(cash), maker, QStringLiteral("备注") + id});
}

// Each line is one piece at a price of 10. Only the product and Cs vary.
void addLine(const QString &id, const QString &prod, int cs)
{
    runSql(cnn(), QStringLiteral("INSERT INTO SaleDetail (SaleId, ProdId, EditProdId, Quantity, UnitPric, Cs) "
                                 "VALUES (?, ?, ?, 1, 10, ?)"),
           {id, prod, prod, cs});
}

// The fixed clock, the query defaults and the print header all depend on this day, so test rows
// can name exact bills and exact header text.
const QDate Today(2026, 3, 15);

// A small shop: two customers, three credit sales (one posted, one last month), a return and a cash sale.
void seed()
{
    // Bill dates and the default query range are measured from this fixed clock, not from the real
    // time.
    Clock::setNow(QDateTime(Today, QTime(16, 30)));
    runSql(cnn(), QStringLiteral("INSERT INTO Customers (CustId, EditCustId, CustName) VALUES "
                                 "('C001', 'K-01', '华东商行'), ('C002', 'K-02', '西城百货')"));
    runSql(cnn(), QStringLiteral("INSERT INTO WareHouse (WareId, EditWareId, WareName) VALUES "
                                 "('W01', 'W01', '主仓库'), ('W02', 'W02', '二号库')"));
    runSql(cnn(), QStringLiteral("INSERT INTO Employees (EmplId, EditEmplId, EmplName) VALUES "
                                 "('E01', 'E01', '张三'), ('E02', 'E02', '王五')"));
    addBill("XS0001", "C001", QDateTime(Today, QTime(10, 0)), false, false, false);
    addBill("XS0002", "C002", QDateTime(Today.addDays(-3), QTime(9, 0)), false, false, true, QStringLiteral("二号库"),
            QStringLiteral("王五"));
    addBill("XS0003", "", QDateTime(Today.addMonths(-1), QTime(9, 0)), false, false, false);
    addBill("TX0001", "C002", QDateTime(Today.addDays(-1), QTime(9, 0)), true, false, false);
    addBill("XS0004", "C001", QDateTime(Today.addDays(-2), QTime(9, 0)), false, true, false);
    // These give the delete tests their counts: two lines for XS0001 and one for XS0002.
    addLine("XS0001", "P001", 1);
    addLine("XS0001", "P002", 2);
    addLine("XS0002", "P001", 1);
}

// Rows are read through sourceRow because the grid's row order can differ from the model's. The
// result is sorted, so comparisons do not depend on that order.
QStringList ids(const BillList *list)
{
    QStringList out;
    for (int r = 0; r < list->grid()->rowCount(); ++r) out << list->model()->billId(list->grid()->sourceRow(r));
    out.sort();
    return out;
}

// The session flags must be set before create, because the list takes its variant from them. The
// model tester is parented to the list, so it is deleted with it.
std::unique_ptr<BillList> openList(bool ret, bool cash)
{
    session().IsReturnBill = ret;
    session().IsCashSale = cash;
    std::unique_ptr<BillList> list(SaleLists::create());
    new QAbstractItemModelTester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, list.get());
    return list;
}

// Signs in as a clerk who holds the given rights of one function id only.
void signInClerkWith(const QString &funId, bool add = true, bool modify = true, bool remove = true, bool find = true)
{
    runSql(cnn(), QStringLiteral("INSERT INTO User_Power (UserName, FunID, Pow_Add, Pow_Modi, Pow_Dele, Pow_Find) "
                                 "VALUES ('李四', ?, ?, ?, ?, ?)"),
           {funId, Dialect::flag(add), Dialect::flag(modify), Dialect::flag(remove), Dialect::flag(find)});
    session().UserName = QStringLiteral("李四");
}

} // namespace

// p is the prompter installed for the current test. Tests queue answers and dialog scripts on it,
// and read back the messages and dialogs it recorded.
class TestBillLists : public QObject {
    Q_OBJECT
    ScriptedPrompter *p = nullptr;

private slots:
    void initTestCase_data() { TestDb::addBackendRows(); }
    void initTestCase()
    {
        // Window factories are registered once for all tests, because createWindow and runCommand
        // look them up by name.
        registerSaleListWindows();
        registerSaleEditWindows();
    }
    void init()
    {
        TESTDB_SETUP();
        // A fresh prompter for each test means recorded messages and queued answers never carry
        // over to the next one.
        p = ScriptedPrompter::install();
        seed();
    }
    void cleanup()
    {
        // Clears the clock fixed by seed before the database is torn down.
        Clock::setNow({});
        TestDb::tearDown();
    }

    // The three list commands of the main window open the list of their variant.
    void variantsByFlags_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("numberTitle");
        // The credit list holds the three bills that are neither returns nor cash sales. Return
        // and cash bills appear only in their own lists.
        QTest::addColumn<QStringList>("bills");
        QTest::newRow("credit") << "sale.bill.find" << QStringLiteral("销售单浏览") << QStringLiteral("销售单号")
                                << QStringList{"XS0001", "XS0002", "XS0003"};
        QTest::newRow("return") << "sale.return.find" << QStringLiteral("销售退货单浏览") << QStringLiteral("退货单号")
                                << QStringList{"TX0001"};
        QTest::newRow("cash") << "sale.cash.find" << QStringLiteral("现款销售单浏览") << QStringLiteral("销售单号")
                              << QStringList{"XS0004"};
    }
    void variantsByFlags()
    {
        QFETCH(QString, command);
        QFETCH(QString, caption);
        QFETCH(QString, numberTitle);
        QFETCH(QStringList, bills);
        // A cash list opened before must not leave its flag on the next list.
        session().IsCashSale = true;
        session().IsReturnBill = true;
        const Commands::Command *c = Commands::find(command);
        QVERIFY(c);
        QVERIFY(hasWindowFactory(c->window));
        Commands::applyFlags(*c);
        std::unique_ptr<QWidget> w(createWindow(c->window, {command, nullptr, nullptr}));
        auto *list = qobject_cast<BillList *>(w.get());
        QVERIFY(list);
        new QAbstractItemModelTester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, list);
        QCOMPARE(list->windowTitle(), caption);
        QCOMPARE(ids(list), bills);
        QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), numberTitle);
        // The record count is shown in the footer under the salesman column and must equal the
        // number of rows shown.
        QCOMPARE(list->grid()->footerText(list->model()->columnOf("SaleMan")),
                 QStringLiteral("记录数：%1").arg(bills.size()));
    }

    // The list commands of the main window open their list as a child window; its "新增" and "修改" open
    // the editor of the list's variant beside it.
    void listsFromMainWindow_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("ret");
        QTest::addColumn<bool>("cash");
        QTest::newRow("credit") << "sale.bill.find" << QStringLiteral("销售单浏览") << false << false;
        QTest::newRow("return") << "sale.return.find" << QStringLiteral("销售退货单浏览") << true << false;
        QTest::newRow("cash") << "sale.cash.find" << QStringLiteral("现款销售单浏览") << false << true;
    }
    void listsFromMainWindow()
    {
        QFETCH(QString, command);
        QFETCH(QString, caption);
        QFETCH(bool, ret);
        QFETCH(bool, cash);
        // A machine number is set before the main window is built.
        MachineNumber(true, QStringLiteral("07"));
        TMainFrm w;
        QVERIFY(w.action(command) && w.action(command)->isEnabled());
        auto *list = qobject_cast<BillList *>(w.runCommand(command));
        // If the command is refused, the prompter's texts are printed with the failure to show
        // why.
        QVERIFY2(list, qPrintable(p->texts().join(u'|')));
        QCOMPARE(list->windowTitle(), caption);
        QCOMPARE(w.mdiArea()->subWindowList().size(), 1);

        // newBill and modifyBill each open an editor as a further child window, so the count grows
        // from 1 to 3. The last editor opened is the active one.
        auto *fresh = qobject_cast<BillEditor *>(list->newBill());
        QVERIFY(fresh);
        QCOMPARE(fresh->IsReturnBill(), ret);
        QCOMPARE(fresh->IsCashSale(), cash);
        auto *existing = qobject_cast<BillEditor *>(list->modifyBill());
        QVERIFY(existing);
        // modifyBill opens the bill at the list's current row.
        QCOMPARE(existing->document().billId(), list->currentBillId());
        QCOMPARE(existing->IsReturnBill(), ret);
        QCOMPARE(w.mdiArea()->subWindowList().size(), 3);
        QCOMPARE(w.mdiArea()->activeSubWindow()->widget(), existing);
    }

    // The customer's name comes with the row; a bill without a customer shows an empty name.
    void partyNameAndFlagsShown()
    {
        auto list = openList(false, false);
        QVERIFY(list->selectBill("XS0001"));
        const int row = list->grid()->currentSourceRow();
        // The party name comes from the customers table. XS0003 has a NULL customer, so its name
        // is empty rather than missing.
        QCOMPARE(list->model()->value(row, BillListSpec::PartyNameField).toString(), QStringLiteral("华东商行"));
        QVERIFY(list->selectBill("XS0003"));
        QCOMPARE(list->model()->value(list->grid()->currentSourceRow(), BillListSpec::PartyNameField).toString(),
                 QString());
        QVERIFY(list->selectBill("XS0002"));
        const int posted = list->grid()->currentSourceRow();
        const int conf = list->model()->columnOf("ConfTag");
        // One mark for a posted bill, nothing for the others, and no check box beside it.
        QCOMPARE(list->model()->index(posted, conf).data().toString(), QStringLiteral("√"));
        QCOMPARE(list->model()->index(row, conf).data().toString(), QString());
        // The posted flag is shown as text only. No check state role is given.
        QVERIFY(!list->model()->index(posted, conf).data(Qt::CheckStateRole).isValid());
        // Columns as wide as their content: a whole bill number of 20 characters shows, and the window opens
        // showing every column.
        const QString longest = QStringLiteral("XS261213000123456789");
        addBill(longest, QStringLiteral("C001"), QDateTime(Today, QTime(9, 0)), false, false, false);
        // The unique_ptr owns the list, so delete-on-close is turned off before it is shown, which
        // keeps closing from destroying it a second time.
        list->setAttribute(Qt::WA_DeleteOnClose, false);
        list->show();
        // The bill added after the list was read appears only after refresh, and column widths are
        // taken from the content read.
        list->refresh();
        QVERIFY(list->selectBill(longest));
        const int number = list->model()->columnOf("EditSaleId");
        QVERIFY(list->grid()->header()->sectionSize(number)
                > list->grid()->view()->fontMetrics().horizontalAdvance(longest));
        // Every column shows, or the window already takes the screen's whole width (the test screen is 800 px).
        QVERIFY(list->grid()->view()->width() >= list->grid()->columnsWidth()
                || list->frameGeometry().width() >= list->screen()->availableGeometry().width());
    }

    // "  打印  " prints the grid with the caption and today's date as page header.
    void printGoesToGridPrinter()
    {
        auto list = openList(false, true);
        // Printing opens the grid print dialog, which the prompter records by name. The page
        // header is the caption, four blanks and the date.
        list->findChild<QPushButton *>("PrintButton")->click();
        QCOMPARE(p->dialogs, QStringList{"GridPrintDialog"});
        QCOMPARE(list->grid()->pageHeaderText(), QStringLiteral("现款销售单浏览    2026-03-15"));
    }

    // Every command of a return list checks the return function id; the others the normal one.
    void rightsByCaption_data()
    {
        // A return list checks function id 0304 and a sales list 0302. A clerk with rights on only
        // the other id is refused every command.
        QTest::addColumn<bool>("returnList");
        QTest::addColumn<QString>("granted");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("return list, return rights") << true << "0304" << true;
        QTest::newRow("return list, sales rights") << true << "0302" << false;
        QTest::newRow("sales list, sales rights") << false << "0302" << true;
        QTest::newRow("sales list, return rights") << false << "0304" << false;
    }
    void rightsByCaption()
    {
        QFETCH(bool, returnList);
        QFETCH(QString, granted);
        QFETCH(bool, allowed);
        auto list = openList(returnList, false);
        QCOMPARE(list->functionId(), QString(returnList ? "0304" : "0302"));
        // signInClerkWith grants all four rights, but only on the granted id.
        signInClerkWith(granted);

        // Delete: refused before the question, or asked (answered No).
        p->answers.enqueue(Prompter::No);
        // deleteBill returns false in both cases: when refused it shows NoRight without asking,
        // and when allowed it asks and receives the queued No.
        QVERIFY(!list->deleteBill());
        QCOMPARE(p->lastText() == NoRight, !allowed);
        if (allowed) QCOMPARE(p->lastText(), BillLists::DeleteQuestion);

        // Find: refused without showing the dialog.
        p->clear();
        // find is false in both cases, so only whether the query dialog was shown tells a refusal
        // from an allowed find.
        QVERIFY(!list->find());
        QCOMPARE(p->dialogs.contains("BillQueryDialog"), allowed);

        // New: refused, or an editor in the list's mode.
        p->clear();
        std::unique_ptr<QWidget> editor(list->newBill());
        QCOMPARE(bool(editor), allowed);
        if (allowed) {
            auto *e = qobject_cast<BillEditor *>(editor.get());
            QVERIFY(e);
            QCOMPARE(e->IsReturnBill(), returnList);
        } else {
            QCOMPARE(p->lastText(), NoRight);
        }
    }

    // Each command checks its own right: 新增 Pow_Add, 修改 and OpenBillEditor Pow_Modi, 删除 Pow_Dele.
    void rightsByCommand_data()
    {
        // The find right is always withheld here. Each command must depend only on its own flag,
        // not on any of the others.
        QTest::addColumn<bool>("add");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<bool>("remove");
        QTest::newRow("add without modify") << true << false << false;
        QTest::newRow("modify without add") << false << true << false;
        QTest::newRow("delete only") << false << false << true;
        QTest::newRow("add and delete, no modify") << true << false << true;
    }
    void rightsByCommand()
    {
        QFETCH(bool, add);
        QFETCH(bool, modify);
        QFETCH(bool, remove);
        auto list = openList(false, false);
        signInClerkWith(QStringLiteral("0302"), add, modify, remove, false);
        QVERIFY(list->selectBill("XS0001"));

        std::unique_ptr<QWidget> created(list->newBill());
        QCOMPARE(bool(created), add);
        // An allowed command shows no message at all, and a refused one shows exactly one NoRight.
        QCOMPARE(p->texts(), add ? QStringList() : QStringList{NoRight});

        p->clear();
        std::unique_ptr<QWidget> modified(list->modifyBill());
        QCOMPARE(bool(modified), modify);
        QCOMPARE(p->texts(), modify ? QStringList() : QStringList{NoRight});

        p->clear();
        // Opening an existing bill by kind and id checks the modify right, just as the list's
        // modify command does.
        std::unique_ptr<BillEditor> opened(OpenBillEditor(QStringLiteral("往来销售"), QStringLiteral("XS0001")));
        QCOMPARE(bool(opened), modify);
        if (opened) QCOMPARE(opened->document().billId(), QStringLiteral("XS0001"));
        QCOMPARE(p->texts(), modify ? QStringList() : QStringList{NoRight});

        // 删除 asks first when allowed (answered No here); the bill stays either way.
        p->clear();
        p->answers.enqueue(Prompter::No);
        QVERIFY(!list->deleteBill());
        // The prompter is cleared first, so this text comes from the delete alone: the question
        // when allowed, NoRight otherwise. Neither path removes the bill.
        QCOMPARE(p->texts(), QStringList{remove ? BillLists::DeleteQuestion : NoRight});
        QCOMPARE(count("SELECT COUNT(*) FROM SaleMaster WHERE SaleId = 'XS0001'"), 1);
    }

    void deleteRefusesPostedBill()
    {
        auto list = openList(false, false);
        QVERIFY(list->selectBill("XS0002"));
        // A posted bill is refused with a single message, before any question is asked, and
        // neither its master row nor its line is touched.
        QVERIFY(!list->deleteBill());
        QCOMPARE(p->texts(), QStringList{BillLists::PostedMessage});
        QCOMPARE(count("SELECT COUNT(*) FROM SaleMaster WHERE SaleId = 'XS0002'"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM SaleDetail WHERE SaleId = 'XS0002'"), 1);
    }

    // A bill posted in an editor after the list was read is refused too.
    void deleteRefusesBillPostedSinceListWasRead()
    {
        auto list = openList(false, false);
        QVERIFY(list->selectBill("XS0001"));
        // The posted flag is changed in the database behind the list's back, so the refusal shows
        // that delete reads the bill's state again instead of trusting the rows it has.
        runSql(cnn(), "UPDATE SaleMaster SET ConfTag = ? WHERE SaleId = 'XS0001'", {Dialect::flag(true)});
        p->answers.enqueue(Prompter::Yes);
        // The queued Yes would allow the delete, but the posted check still refuses it.
        QVERIFY(!list->deleteBill());
        QCOMPARE(p->lastText(), BillLists::PostedMessage);
        QCOMPARE(count("SELECT COUNT(*) FROM SaleDetail WHERE SaleId = 'XS0001'"), 2);
        QCOMPARE(count("SELECT COUNT(*) FROM SaleMaster WHERE SaleId = 'XS0001'"), 1);
    }

    void deleteRemovesBillLinesAndOwnReceivable_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("yes") << int(Prompter::Yes) << true;
        QTest::newRow("no") << int(Prompter::No) << false;
    }
    void deleteRemovesBillLinesAndOwnReceivable()
    {
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        // Its own receivable row (no receipt) and a receipt's row that refers to it.
        runSql(cnn(), "INSERT INTO PayMentDetail (PayId, BillId, RelaId, TotAmt) VALUES (NULL, 'XS0001', 'C001', 20)");
        runSql(cnn(), "INSERT INTO PayMentDetail (PayId, BillId, RelaId, TotAmt) VALUES ('YS0001', 'XS0001', 'C001', 20)");
        auto list = openList(false, false);
        QVERIFY(list->selectBill("XS0001"));
        p->answers.enqueue(Prompter::Button(answer));
        QCOMPARE(list->deleteBill(), deleted);
        QCOMPARE(p->messages.first().text, BillLists::DeleteQuestion);
        // The delete question defaults to No, so a careless Enter keeps the bill.
        QCOMPARE(p->messages.first().defaultButton, Prompter::No);
        // left is 1 when the bill stays and 0 when it is deleted, which also scales the two detail
        // lines.
        const int left = deleted ? 0 : 1;
        QCOMPARE(count("SELECT COUNT(*) FROM SaleMaster WHERE SaleId = 'XS0001'"), left);
        QCOMPARE(count("SELECT COUNT(*) FROM SaleDetail WHERE SaleId = 'XS0001'"), 2 * left);
        QCOMPARE(count("SELECT COUNT(*) FROM PayMentDetail WHERE BillId = 'XS0001' AND PayId IS NULL"), left);
        QCOMPARE(count("SELECT COUNT(*) FROM PayMentDetail WHERE PayId = 'YS0001'"), 1);
        // After a delete, the list no longer shows the bill.
        QCOMPARE(ids(list.get()).contains("XS0001"), !deleted);
        // Other bills are untouched.
        QCOMPARE(count("SELECT COUNT(*) FROM SaleDetail WHERE SaleId = 'XS0002'"), 1);
    }

    // A failure while deleting the master row leaves the lines in place and is reported.
    void deleteRollsBackWhole()
    {
        const QSqlDatabase db = cnn();
        // Any backend other than SQLite is assumed here to take PostgreSQL syntax: a plpgsql
        // trigger function followed by the trigger itself.
        if (backendOf(db) == Backend::SQLite) {
            runSql(db, "CREATE TRIGGER keep_master BEFORE DELETE ON SaleMaster BEGIN SELECT RAISE(ABORT, 'kept'); END");
        } else {
            runSql(db, "CREATE FUNCTION keep_master() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'kept'; END $$ "
                       "LANGUAGE plpgsql");
            runSql(db, "CREATE TRIGGER keep_master BEFORE DELETE ON SaleMaster FOR EACH ROW EXECUTE FUNCTION "
                       "keep_master()");
        }
        auto list = openList(false, false);
        QVERIFY(list->selectBill("XS0001"));
        p->answers.enqueue(Prompter::Yes);
        QVERIFY(!list->deleteBill());
        // The backend's error text reaches the user in an error message box.
        QVERIFY(p->lastText().contains("kept"));
        QCOMPARE(p->messages.last().icon, Prompter::Icon::Error);
        // The detail lines are still there, so removing lines and master together is undone as a
        // whole when the master delete fails.
        QCOMPARE(count("SELECT COUNT(*) FROM SaleDetail WHERE SaleId = 'XS0001'"), 2);
        QCOMPARE(count("SELECT COUNT(*) FROM SaleMaster WHERE SaleId = 'XS0001'"), 1);
        QVERIFY(ids(list.get()).contains("XS0001"));
    }

    // The query dialog's filter with the list's variant; blank fields do not filter.
    void queryFilter_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("party");
        QTest::addColumn<QString>("ware");
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QStringList>("bills");
        const QDate first(2026, 3, 1);
        // Rows without a start date use the first of the month up to today. The credit variant
        // still applies, so the return and the cash bill never appear, and XS0003 appears only
        // when the start is a month earlier.
        QTest::newRow("defaults: this month up to today, all day")
            << "" << "" << "" << "" << first << QStringList{"XS0001", "XS0002"};
        QTest::newRow("earlier start") << "" << "" << "" << "" << first.addMonths(-1)
                                       << QStringList{"XS0001", "XS0002", "XS0003"};
        QTest::newRow("number prefix, case ignored") << "xs0001" << "" << "" << "" << first << QStringList{"XS0001"};
        // The party filter matches either the customer code shown to users or the customer key.
        QTest::newRow("customer code shown") << "" << "K-02" << "" << "" << first << QStringList{"XS0002"};
        QTest::newRow("customer key") << "" << "C001" << "" << "" << first << QStringList{"XS0001"};
        QTest::newRow("warehouse") << "" << "" << QStringLiteral("二号库") << "" << first << QStringList{"XS0002"};
        QTest::newRow("maker") << "" << "" << "" << QStringLiteral("张三") << first << QStringList{"XS0001"};
        // A typed % is matched literally, and a quote leads neither to a match nor to an error
        // message.
        QTest::newRow("wildcard typed is literal") << "%" << "" << "" << "" << first << QStringList{};
        QTest::newRow("quote typed") << "XS'" << "" << "" << "" << first << QStringList{};
    }
    void queryFilter()
    {
        QFETCH(QString, number);
        QFETCH(QString, party);
        QFETCH(QString, ware);
        QFETCH(QString, maker);
        QFETCH(QDate, from);
        QFETCH(QStringList, bills);
        auto list = openList(false, false);
        // The filter is built from the list's own query definition, from the start and end dates
        // and from the four text fields. Blank text fields add no condition.
        const BillFilter f = buildBillFilter(SaleLists::listDef().query, {from, Today, number, party, ware, maker});
        QVERIFY(f.text.startsWith("Where"));
        list->setFilter(f);
        // No message means the filter ran without a database error.
        QVERIFY(p->messages.isEmpty());
        QCOMPARE(ids(list.get()), bills);
    }

    // "查找" through the dialog: its caption and number label follow the list; cancel keeps the list.
    void findThroughDialog_data()
    {
        QTest::addColumn<bool>("returnList");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("bills");
        QTest::newRow("sales") << false << QStringLiteral("销售单查询") << "XS0002" << QStringList{"XS0002"};
        QTest::newRow("returns") << true << QStringLiteral("销售退货单查询") << "TX" << QStringList{"TX0001"};
    }
    void findThroughDialog()
    {
        QFETCH(bool, returnList);
        QFETCH(QString, caption);
        QFETCH(QString, typed);
        QFETCH(QStringList, bills);
        auto list = openList(returnList, false);
        const QStringList before = ids(list.get());

        QString seenCaption;
        QDate seenFrom, seenTo;
        // The script runs when the dialog opens. It records the caption and default dates, types
        // the number padded with blanks to show it is trimmed, then accepts the dialog.
        p->dialogScripts.enqueue([&](QDialog *d) {
            seenCaption = d->windowTitle();
            auto *q = qobject_cast<BillQueryDialog *>(d);
            if (!q) return int(QDialog::Rejected);
            seenFrom = q->fromEdit()->date();
            seenTo = q->toEdit()->date();
            q->numberEdit()->setText(QStringLiteral("  ") + typed + QStringLiteral(" "));
            q->findChild<QPushButton *>("OkButton")->click();
            return q->result();
        });
        // find returns true when the dialog is accepted and the filter applied. TX matches as a
        // prefix.
        QVERIFY(list->find());
        QCOMPARE(seenCaption, caption);
        // The default range runs from the first of the current month to today.
        QCOMPARE(seenFrom, QDate(2026, 3, 1));
        QCOMPARE(seenTo, Today);
        QCOMPARE(ids(list.get()), bills);

        // Cancelled: the list keeps its rows and filter.
        p->dialogScripts.enqueue([](QDialog *d) {
            d->findChild<QPushButton *>("CancelButton")->click();
            return d->result();
        });
        // After a cancelled find, the list keeps its filtered rows. Clearing the filter brings
        // back the rows it had before.
        QVERIFY(!list->find());
        QCOMPARE(ids(list.get()), bills);
        list->setFilter({});
        QCOMPARE(ids(list.get()), before);
    }

    // "刷新" shows bills written since; "修改" opens the current bill in the list's mode.
    void refreshAndModify()
    {
        auto list = openList(true, false);
        addBill("TX0002", "C001", QDateTime(Today, QTime(11, 0)), true, false, false);
        // The new return bill is not shown until refresh reads the list again.
        QCOMPARE(ids(list.get()), QStringList{"TX0001"});
        list->refresh();
        QCOMPARE(ids(list.get()), (QStringList{"TX0001", "TX0002"}));

        QVERIFY(list->selectBill("TX0001"));
        // The session flag is turned off before the modify. The editor must still open in return
        // mode, taken from the list and not from the session.
        session().IsReturnBill = false;
        std::unique_ptr<QWidget> w(list->modifyBill());
        auto *editor = qobject_cast<BillEditor *>(w.get());
        QVERIFY(editor);
        QVERIFY(editor->OpenExisting());
        QVERIFY(editor->IsReturnBill());
        QCOMPARE(editor->document().billId(), QStringLiteral("TX0001"));
        // modifyBill leaves the session's return flag as it found it.
        QVERIFY(!session().IsReturnBill);
    }
};

SD_TEST_MAIN(TestBillLists)
} // namespace test_billlists
#include "test_billlists.moc"
