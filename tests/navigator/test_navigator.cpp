// Business navigator: pages, labels, each element running its menu command with the right check and flags.
#include "commandtable.h"
#include "db.h"
#include "passwords.h"
#include "scriptedprompter.h"
#include "session.h"
#include "startup.h"
#include "tdm.h"
#include "testbackends.h"
#include "testmain.h"
#include "tform2.h"
#include "tmainfrm.h"
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolButton>
#include <QImage>

namespace {
const QString NoRight = QStringLiteral("SORRY!您没有此权限!!\r如有需要请联系管理员!");
const QString Clerk = QStringLiteral("李四");

// Inserts the clerk with a hashed password and one User_Power row for the given function code,
// granting only the named column: Pow_Add or Pow_Find becomes true, and modify and delete are
// always false. It then makes the clerk the session user, so every later permission check in the
// test runs as this user.
void addClerk(const QString &code, const QString &column)
{
    runSql(dm().Cnn(), QStringLiteral("INSERT INTO Users (Name, Pw) VALUES (?, ?)"), {Clerk, HashPassword(QStringLiteral("pw"))});
    runSql(dm().Cnn(),
           QStringLiteral("INSERT INTO User_Power (UserName, FunID, Pow_Add, Pow_Modi, Pow_Dele, Pow_Find) VALUES (?, ?, ?, ?, ?, ?)"),
           {Clerk, code, Dialect::flag(column == QLatin1String("Pow_Add")), Dialect::flag(false), Dialect::flag(false),
            Dialect::flag(column == QLatin1String("Pow_Find"))});
    session().UserName = Clerk;
}

// Searches one page's buttons for an exact text match, including the padding spaces that some
// labels carry, and returns nullptr when none matches. Callers that click the result directly
// depend on the label staying exactly as written.
QToolButton *element(TForm2 *nav, int page, const QString &label)
{
    for (QToolButton *b : nav->elements(page))
        if (b->text() == label) return b;
    return nullptr;
}
}

class TestNavigator : public QObject {
    Q_OBJECT
    ScriptedPrompter *p = nullptr;
    // Records what a window factory saw when it was called: the requested command id and the
    // session's return-bill and cash-sale flags at that moment. This lets a test check the flags a
    // command set before they were restored.
    struct Opened {
        QString command;
        bool returnBill, cashSale;
    };
    QList<Opened> opened;
    // These are the window ids whose factories init registers and cleanup removes. Together with
    // the shell windows, they decide which navigator elements count as having a window.
    const QStringList windows = {WindowIds::SaleEdit, WindowIds::Customers, WindowIds::Receivables};

private slots:
    void initTestCase_data() { TestDb::addBackendRows(); }
    // The prompter is installed once for the whole test case; init only clears what it recorded.
    void initTestCase() { p = ScriptedPrompter::install(); }
    void init()
    {
        // The database comes first, then the recorded prompts and openings are emptied, so nothing
        // carries over from the previous test function.
        TESTDB_SETUP();
        p->clear();
        opened.clear();
        Startup::registerShellWindows();
        for (const QString &id : windows)
            registerWindowFactory(id, [this, id](const WindowRequest &r) -> QWidget * {
                opened << Opened{r.commandId, session().IsReturnBill, session().IsCashSale};
                auto *w = new QWidget;
                w->setObjectName(id);
                return w;
            });
    }
    void cleanup()
    {
        // Factories capture this, so they are removed before the test object moves on to the next
        // test function.
        for (const QString &id : windows) unregisterWindowFactory(id);
        TestDb::tearDown();
    }

    void pagesAndElements()
    {
        TMainFrm main;
        Startup::createNavigator(&main);
        // The navigator is looked up by object name among the MDI area's children.
        auto *nav = main.mdiArea()->findChild<TForm2 *>(QStringLiteral("TForm2"));
        QVERIFY(nav);
        QCOMPARE(nav->windowTitle(), QStringLiteral("业务导航"));
        QCOMPARE(nav->pageTitles(), (QStringList{QStringLiteral("基本资料"), QStringLiteral("采购管理"), QStringLiteral("销售管理"),
                                                 QStringLiteral("仓库管理"), QStringLiteral("报表中心"), QStringLiteral("常用功能")}));
        QCOMPARE(nav->currentPage(), 0);
        QStringList labels;
        for (QToolButton *b : nav->elements(0)) labels << b->text();
        QCOMPARE(labels, (QStringList{QStringLiteral(" 客户资料 "), QStringLiteral(" 供应商资料 "), QStringLiteral(" 货品资料 "),
                                      QStringLiteral("仓库资料"), QStringLiteral(" 计量单位 "), QStringLiteral(" 员工资料 "),
                                      QStringLiteral(" 出入库资料 "), QStringLiteral("货品列表  ")}));
        // Every element names a command of the table; only those with a window are enabled.
        int count = 0;
        // Six pages, one for each of the titles compared above.
        for (int page = 0; page < 6; ++page)
            for (QToolButton *b : nav->elements(page)) {
                // The commandId property links a button to the command table; an id that is not
                // found fails with the button's text.
                const Commands::Command *c = Commands::find(b->property("commandId").toString());
                QVERIFY2(c, qPrintable(b->text()));
                // A button is enabled exactly when its command's window has a registered factory.
                QCOMPARE(b->isEnabled(), hasWindowFactory(c->window));
                ++count;
            }
        // Per-page element counts in page order, 61 in total.
        QCOMPARE(count, 8 + 10 + 14 + 9 + 10 + 10);
        QVERIFY(element(nav, 0, QStringLiteral(" 客户资料 "))->isEnabled());
        // The label turns red under the mouse only.
        QToolButton *customers = element(nav, 0, QStringLiteral(" 客户资料 "));
        // Counts strongly red pixels in a grab of the button: red above 180 with green and blue
        // both below 90. For example, (200,40,40) counts, but (200,120,40) does not.
        auto redPixels = [customers] {
            const QImage img = customers->grab().toImage();
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    n += c.red() > 180 && c.green() < 90 && c.blue() < 90;
                }
            return n;
        };
        // The main window is shown before the first grab, so the grabs render the button as it is
        // displayed.
        main.show();
        QCOMPARE(redPixels(), 0);
        // Setting WA_UnderMouse directly simulates hovering without moving the real cursor.
        customers->setAttribute(Qt::WA_UnderMouse, true);
        QVERIFY(redPixels() > 0);
        customers->setAttribute(Qt::WA_UnderMouse, false);
        QCOMPARE(redPixels(), 0);
        // The units element has no registered window, so it stays disabled.
        QVERIFY(!element(nav, 0, QStringLiteral(" 计量单位 "))->isEnabled());
        // Closing only minimises it.
        QMdiSubWindow *sub = main.mdiArea()->subWindowList().value(0);
        QVERIFY(sub);
        sub->close();
        QVERIFY(main.mdiArea()->findChild<TForm2 *>());
    }

    void cashSaleElementRunsTheMenuCommand()
    {
        TMainFrm main;
        Startup::createNavigator(&main);
        auto *nav = main.mdiArea()->findChild<TForm2 *>();
        // The flags are set to the opposite of what a cash sale needs, so the test can show the
        // command overrides them while opening and then restores them.
        session().IsReturnBill = true;
        session().IsCashSale = false;
        nav->setCurrentPage(2);
        QToolButton *cash = element(nav, 2, QStringLiteral("现款销售"));
        QVERIFY(cash && cash->isEnabled());
        cash->click();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].command, QStringLiteral("sale.cash.new"));
        QVERIFY(!opened[0].returnBill && opened[0].cashSale);
        // An editor gets the flags restored afterwards, as from the menu.
        QVERIFY(session().IsReturnBill && !session().IsCashSale);
        QVERIFY(main.mdiArea()->findChild<QWidget *>(WindowIds::SaleEdit));

        // 常用功能 › 应收款帐薄 runs the report command of 收付款帐簿.
        element(nav, 5, QStringLiteral("应收款帐薄    "))->click();
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[1].command, QStringLiteral("report.book.receivable"));
    }

    void refusedLikeTheMenu()
    {
        // Find right on 0302 but not add: the sales editors are refused, the list would not be.
        addClerk(QStringLiteral("0302"), QStringLiteral("Pow_Find"));
        TMainFrm main;
        Startup::createNavigator(&main);
        auto *nav = main.mdiArea()->findChild<TForm2 *>();
        element(nav, 5, QStringLiteral("销售出库   "))->click();
        QVERIFY(opened.isEmpty());
        // The navigator's prompts are copied before clearing, so the menu's refusal can be
        // compared against them afterwards.
        const QList<Prompter::Message> fromNavigator = p->messages;
        QCOMPARE(p->texts(), QStringList{NoRight});
        p->clear();
        // The same command is now run through the main frame's menu action instead of the
        // navigator.
        main.action(QStringLiteral("sale.bill.new"))->trigger();
        QVERIFY(opened.isEmpty());
        // The refusal from the menu must match the navigator's in text, caption and icon, not just
        // in count.
        QCOMPARE(p->messages.size(), 1);
        QCOMPARE(p->messages[0].text, fromNavigator[0].text);
        QCOMPARE(p->messages[0].caption, fromNavigator[0].caption);
        QCOMPARE(p->messages[0].icon, fromNavigator[0].icon);

        // The customer list needs 0101 Pow_Add, which the clerk lacks as well.
        p->clear();
        // The clerk has no row for 0101 at all, so opening the customer list is refused with the
        // same text.
        element(nav, 0, QStringLiteral(" 客户资料 "))->click();
        QCOMPARE(p->texts(), QStringList{NoRight});
        QVERIFY(opened.isEmpty());
    }
};

SD_TEST_MAIN(TestNavigator)
#include "test_navigator.moc"
