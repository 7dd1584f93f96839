// Main window: menu from the command table, rights, hand-over flags, status bar, exit question.
#include "appsettings.h"
#include "clock.h"
#include "commandtable.h"
#include "db.h"
#include "passwords.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdm.h"
#include "testbackends.h"
#include "tmainfrm.h"
#include "utilty.h"
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

namespace {
const QString NoRight = QStringLiteral("SORRY!您没有此权限!!\r如有需要请联系管理员!");
const QString Clerk = QStringLiteral("张三");

QString bits(bool a, bool b, bool c)
{
    QString s;
    for (bool v : {a, b, c}) s += v ? u'1' : u'0';
    return s;
}

struct Opened {
    QString command;
    bool returnBill, cashSale, receipt;
};

// Leaf actions of a menu with their paths, in menu order.
void collect(QMenu *menu, const QStringList &prefix, QList<QStringList> *paths, bool visibleOnly)
{
    for (QAction *a : menu->actions()) {
        if (a->isSeparator()) continue;
        if (visibleOnly && !a->isVisible()) continue;
        const QStringList path = prefix + QStringList{a->text()};
        if (a->menu()) collect(a->menu(), path, paths, visibleOnly);
        else if (!a->objectName().isEmpty()) paths->append(path);
    }
}

QList<QStringList> menuPaths(TMainFrm &w, bool visibleOnly = false)
{
    QList<QStringList> paths;
    for (QAction *top : w.menuBar()->actions())
        if (top->menu()) collect(top->menu(), {top->text()}, &paths, visibleOnly);
    return paths;
}

QStringList captionsUnder(TMainFrm &w, const QString &title)
{
    QStringList out;
    for (const QStringList &p : menuPaths(w, true))
        if (p.first() == title && p.size() == 2) out << p[1];
    return out;
}

void addClerk(const QString &grantCode = {}, const QString &column = {})
{
    runSql(dm().Cnn(), QStringLiteral("INSERT INTO Users (Name, Pw) VALUES (?, ?)"), {Clerk, HashPassword(QStringLiteral("pw"))});
    if (!grantCode.isEmpty()) {
        const QStringList cols = {QStringLiteral("Pow_Add"), QStringLiteral("Pow_Modi"), QStringLiteral("Pow_Dele"),
                                  QStringLiteral("Pow_Find")};
        QVariantList values = {Clerk, grantCode};
        for (const QString &c : cols) values << Dialect::flag(c == column);
        runSql(dm().Cnn(),
               QStringLiteral("INSERT INTO User_Power (UserName, FunID, Pow_Add, Pow_Modi, Pow_Dele, Pow_Find) "
                              "VALUES (?, ?, ?, ?, ?, ?)"),
               values);
    }
    session().UserName = Clerk;
}
}

class TestMainFrm : public QObject {
    Q_OBJECT
    ScriptedPrompter *p = nullptr;
    QList<Opened> opened;
    QStringList registered;

    void registerAll()
    {
        for (const Commands::Command &c : Commands::table()) {
            if (c.window.isEmpty() || registered.contains(c.window)) continue;
            const bool modal = c.modal;
            const QString id = c.window;
            registerWindowFactory(id, [this, modal, id](const WindowRequest &r) -> QWidget * {
                opened << Opened{r.commandId, session().IsReturnBill, session().IsCashSale, session().IsReceipt};
                QWidget *w = modal ? new QDialog(r.owner) : new QWidget;
                w->setObjectName(id);
                w->setWindowTitle(r.commandId);
                return w;
            });
            registered << id;
        }
    }

private slots:
    void initTestCase_data() { TestDb::addBackendRows(); }
    void initTestCase() { p = ScriptedPrompter::install(); }
    void init()
    {
        TESTDB_SETUP();
        p->clear();
        opened.clear();
        registerAll();
        MachineNumber(true, QStringLiteral("07"));
    }
    void cleanup()
    {
        for (const QString &id : registered) unregisterWindowFactory(id);
        registered.clear();
        Clock::setNow({});
        TestDb::tearDown();
    }

    void menuHoldsEveryItemInOrder()
    {
        TMainFrm w;
        QStringList titles;
        for (QAction *a : w.menuBar()->actions()) titles << a->text();
        QCOMPARE(titles, (QStringList{QStringLiteral("系统管理"), QStringLiteral("基本资料"), QStringLiteral("采购管理"),
                                      QStringLiteral("销售管理"), QStringLiteral("仓库管理"), QStringLiteral("报表中心"),
                                      QStringLiteral("窗口"), QStringLiteral("关于我们")}));
        QList<QStringList> expected;
        for (const Commands::Command &c : Commands::table())
            if (c.inMenu) expected << c.path;
        QCOMPARE(menuPaths(w), expected);

        // Samples straight from the menu as the user sees it.
        QCOMPARE(captionsUnder(w, QStringLiteral("系统管理")),
                 (QStringList{QStringLiteral("系统参数设置"), QStringLiteral("更换帐套"), QStringLiteral("帐套管理"),
                              QStringLiteral("批量删除数据"), QStringLiteral("用户权限设置"), QStringLiteral("更换操作员"),
                              QStringLiteral("更改密码"), QStringLiteral("注销系统"), QStringLiteral("退出系统")}));
        QCOMPARE(captionsUnder(w, QStringLiteral("窗口")),
                 (QStringList{QStringLiteral("叠层"), QStringLiteral("水平"), QStringLiteral("垂直"), QStringLiteral("关闭")}));
        QCOMPARE(captionsUnder(w, QStringLiteral("基本资料")),
                 (QStringList{QStringLiteral("货品类别"), QStringLiteral("货品单位"), QStringLiteral("仓库资料"),
                              QStringLiteral("地区资料"), QStringLiteral("出入库资料"), QStringLiteral("公司职员"),
                              QStringLiteral("打印条码")}));
        QList<QStringList> stock;
        for (const QStringList &path : menuPaths(w, true))
            if (path.value(1) == QStringLiteral("库存报表")) stock << path.mid(2);
        QCOMPARE(stock, (QList<QStringList>{{QStringLiteral("货品进出仓库汇总表")}, {QStringLiteral("货品进出仓库明细表")},
                                            {QStringLiteral("货品当前库存表")}, {QStringLiteral("货品库存报警表")}}));
        // Hidden items are there but not shown.
        QVERIFY(w.action(QStringLiteral("sys.datatidy")) && !w.action(QStringLiteral("sys.datatidy"))->isVisible());
        QVERIFY(!menuPaths(w, true).contains(QStringList{QStringLiteral("报表中心"), QStringLiteral("查询类"), QStringLiteral("查找成本")}));
    }

    void commandRows_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("modal");
        QTest::addColumn<QString>("flags");   // R/C/P as 0, 1 or - (untouched)
        QTest::newRow("system parameters") << "系统管理/系统参数设置" << "0601" << "Pow_Find" << true << "---";
        QTest::newRow("users and rights") << "系统管理/用户权限设置" << "0602" << "Pow_Find" << false << "---";
        QTest::newRow("customer finder") << "基本资料/客户资料/查询" << "0101" << "Pow_Find" << true << "---";
        QTest::newRow("categories") << "基本资料/货品类别" << "" << "" << false << "---";
        QTest::newRow("purchase return") << "采购管理/采购退货单/新增" << "0203" << "Pow_Add" << false << "1--";
        QTest::newRow("payment") << "采购管理/采购付款单/新增" << "0204" << "Pow_Add" << false << "--0";
        QTest::newRow("cash sale") << "销售管理/现款销售单/新增" << "0302" << "Pow_Add" << false << "01-";
        QTest::newRow("sales return list") << "销售管理/销售退货单/查询" << "0304" << "Pow_Find" << false << "10-";
        QTest::newRow("receipt list") << "销售管理/销售收款单/查询" << "0305" << "Pow_Find" << false << "1--";
        QTest::newRow("product into warehouse") << "仓库管理/产品进仓/新增" << "0303" << "Pow_Find" << false << "---";
        QTest::newRow("assembly list") << "仓库管理/货品组装/查询" << "0306" << "Pow_Add" << false << "---";
        QTest::newRow("stock check") << "仓库管理/库存盘点" << "0403" << "Pow_Add" << false << "0--";
        QTest::newRow("sales price") << "报表中心/查询类/货品售价" << "" << "" << false << "1--";
        QTest::newRow("goods purchase summary") << "报表中心/采购报表/货品采购汇总表" << "0524" << "Pow_Find" << false << "1--";
        QTest::newRow("monthly table") << "报表中心/销售报表/进货价加权平均/每月加权表" << "0535" << "Pow_Add" << false << "---";
        QTest::newRow("payables") << "报表中心/收付款帐簿/应付款帐簿" << "0534" << "Pow_Find" << false << "---";
        QTest::newRow("sales total") << "报表中心/销售累计明细表" << "0516" << "Pow_Find" << false << "---";
        QTest::newRow("about") << "关于我们/关于我们" << "" << "" << true << "---";
    }
    void commandRows()
    {
        QFETCH(QString, path);
        QFETCH(QString, code);
        QFETCH(QString, column);
        QFETCH(bool, modal);
        QFETCH(QString, flags);
        const Commands::Command *c = Commands::findByPath(path.split(u'/'));
        QVERIFY(c);
        QCOMPARE(c->code, code);
        QCOMPARE(c->column(), column);
        QCOMPARE(c->modal, modal);
        QString actual;
        for (const std::optional<bool> &v : {c->returnBill, c->cashSale, c->receipt})
            actual += v ? (*v ? u'1' : u'0') : u'-';
        QCOMPARE(actual, flags);
        TMainFrm w;
        QVERIFY(menuPaths(w).contains(path.split(u'/')));
    }

    void everyGuardedCommandHasCodeAndColumn()
    {
        static const QRegularExpression code(QStringLiteral("^0[1-6][0-9]{2}$"));
        int guarded = 0;
        for (const Commands::Command &c : Commands::table()) {
            switch (c.kind) {
            case Commands::Kind::Window:
                QVERIFY2(!c.window.isEmpty(), qPrintable(c.id));
                QCOMPARE(c.code.isEmpty(), c.column().isEmpty());
                if (!c.code.isEmpty()) {
                    QVERIFY2(code.match(c.code).hasMatch(), qPrintable(c.id));
                    ++guarded;
                }
                break;
            case Commands::Kind::Run: {
                const Commands::Command *target = Commands::find(c.runs);
                QVERIFY2(target && target->kind == Commands::Kind::Window, qPrintable(c.id));
                QVERIFY(!target->code.isEmpty());
                break;
            }
            default:
                QVERIFY(c.code.isEmpty());
            }
        }
        QVERIFY(guarded > 0);
    }

    void commandsWaitForTheirWindow()
    {
        TMainFrm w;
        QAction *units = w.action(QStringLiteral("base.units"));
        QVERIFY(units->isEnabled());
        unregisterWindowFactory(WindowIds::Units);
        w.updateCommandStates();
        QVERIFY(!units->isEnabled());
        // Without its window a command does nothing, not even the right check.
        session().UserName = Clerk;
        QVERIFY(!w.runCommand(QStringLiteral("base.units")));
        QVERIFY(p->messages.isEmpty());
        // A row that runs another command follows that command.
        unregisterWindowFactory(WindowIds::StockOnHand);
        w.updateCommandStates();
        QVERIFY(!w.action(QStringLiteral("report.stock.onhand"))->isEnabled());
        QVERIFY(w.action(QStringLiteral("sys.logout"))->isEnabled());
    }

    void refusedCommandOpensNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("grantCode");
        QTest::addColumn<QString>("grantColumn");
        QTest::newRow("no rights at all") << "sale.bill.new" << "" << "";
        QTest::newRow("find right, add asked") << "sale.bill.new" << "0302" << "Pow_Find";
        QTest::newRow("row that runs another") << "sale.daily" << "0535" << "Pow_Find";
        QTest::newRow("modal") << "sys.setsys" << "" << "";
    }
    void refusedCommandOpensNothing()
    {
        QFETCH(QString, command);
        QFETCH(QString, grantCode);
        QFETCH(QString, grantColumn);
        addClerk(grantCode, grantColumn);
        session().IsReturnBill = true;
        TMainFrm w;
        QVERIFY(!w.runCommand(command));
        QVERIFY(opened.isEmpty());
        QVERIFY(p->dialogs.isEmpty());
        QCOMPARE(p->texts(), QStringList{NoRight});
        QCOMPARE(p->messages[0].caption, QStringLiteral("Zorvan软件提示"));
        QCOMPARE(p->messages[0].icon, Prompter::Icon::Warning);
        QVERIFY(w.mdiArea()->subWindowList().isEmpty());
        QVERIFY(session().IsReturnBill);
    }

    void allowedCommandSetsFlags_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("asClerk");     // clerk with exactly the needed right, else the administrator
        QTest::addColumn<QString>("before");   // R C P before the command
        QTest::addColumn<QString>("atCreation");
        QTest::addColumn<QString>("after");
        QTest::newRow("sales bill editor") << "sale.bill.new" << true << "111" << "001" << "111";
        QTest::newRow("cash sale editor") << "sale.cash.new" << false << "101" << "011" << "101";
        QTest::newRow("sales return editor") << "sale.return.new" << false << "010" << "100" << "010";
        QTest::newRow("receipt editor") << "sale.receipt.new" << true << "000" << "001" << "000";
        QTest::newRow("payment editor") << "buy.pay.new" << false << "111" << "110" << "111";
        QTest::newRow("cash sale list keeps flags") << "sale.cash.find" << true << "101" << "011" << "011";
        QTest::newRow("purchase return list keeps flags") << "buy.return.find" << false << "000" << "100" << "100";
        QTest::newRow("report without flags") << "report.sale.manperf" << false << "101" << "101" << "101";
        QTest::newRow("unguarded other stock-out") << "ware.otherout.new" << true << "000" << "100" << "000";
    }
    void allowedCommandSetsFlags()
    {
        QFETCH(QString, command);
        QFETCH(bool, asClerk);
        QFETCH(QString, before);
        QFETCH(QString, atCreation);
        QFETCH(QString, after);
        const Commands::Command *c = Commands::find(command);
        QVERIFY(c);
        if (asClerk) addClerk(c->code, c->column());
        auto set = [](const QString &f) {
            session().IsReturnBill = f[0] == u'1';
            session().IsCashSale = f[1] == u'1';
            session().IsReceipt = f[2] == u'1';
        };
        auto state = [] { return bits(session().IsReturnBill, session().IsCashSale, session().IsReceipt); };
        set(before);
        TMainFrm w;
        QWidget *win = w.runCommand(command);
        QVERIFY2(p->messages.isEmpty(), qPrintable(p->texts().join(u'|')));
        QVERIFY(win);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].command, command);
        QCOMPARE(bits(opened[0].returnBill, opened[0].cashSale, opened[0].receipt), atCreation);
        QCOMPARE(state(), after);
        QCOMPARE(w.mdiArea()->subWindowList().size(), 1);
        QCOMPARE(w.mdiArea()->activeSubWindow()->widget(), win);
    }

    void salesBillThenReturnBill()
    {
        session().IsReturnBill = true;
        session().IsCashSale = true;
        TMainFrm w;
        QWidget *bill = w.runCommand(QStringLiteral("sale.bill.new"));
        QWidget *ret = w.runCommand(QStringLiteral("sale.return.new"));
        QVERIFY(bill && ret && bill != ret);
        QCOMPARE(opened.size(), 2);
        QVERIFY(!opened[0].returnBill && !opened[0].cashSale);
        QVERIFY(opened[1].returnBill && !opened[1].cashSale);
        QCOMPARE(w.mdiArea()->subWindowList().size(), 2);
        QVERIFY(session().IsReturnBill);
        QVERIFY(session().IsCashSale);
    }

    void rowThatRunsAnotherCommand()
    {
        TMainFrm w;
        QVERIFY(w.runCommand(QStringLiteral("sale.custdetail")));
        QVERIFY(w.runCommand(QStringLiteral("report.stock.onhand")));
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0].command, QStringLiteral("report.book.payable"));
        QCOMPARE(opened[1].command, QStringLiteral("ware.onhand"));
    }

    void modalCommandRunsThroughPrompter()
    {
        TMainFrm w;
        QPointer<QDialog> shown;
        p->dialogScripts.enqueue([&](QDialog *d) {
            shown = d;
            return int(QDialog::Accepted);
        });
        QVERIFY(!w.runCommand(QStringLiteral("sys.deleteall")));
        QCOMPARE(p->dialogs, QList<QString>{WindowIds::DeleteAll});
        QCOMPARE(opened.size(), 1);
        // Freed when it closed; nothing was added to the frame.
        QVERIFY(shown.isNull());
        QVERIFY(w.mdiArea()->subWindowList().isEmpty());
    }

    void statusPanels()
    {
        Clock::setNow(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
        TMainFrm w;
        w.formShow();
        QCOMPARE(w.panelText(0), QStringLiteral(" 操作员:   管理员"));
        QCOMPARE(w.panelText(1), QStringLiteral("当前帐套:  演示公司"));
        QCOMPARE(w.panelText(2), QStringLiteral("本机编号: 07"));
        QCOMPARE(w.panelText(3), QStringLiteral("   当前系统日期:   2024年03月05日         星期二"));
        QCOMPARE(session().MachineNo, QStringLiteral("07"));
        QVERIFY(p->dialogs.isEmpty());
        const QList<QLabel *> panels = w.findChildren<QLabel *>(QRegularExpression(QStringLiteral("^statusPanel")));
        QCOMPARE(panels.size(), 4);
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("statusPanel0"))->width(), 180);
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("statusPanel1"))->width(), 280);
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("statusPanel2"))->width(), 120);
        // Change dialogs rewrite panels 0 to 2.
        session().UserName = Clerk;
        session().AccountName = QStringLiteral("第二公司");
        w.refreshStatusPanels();
        QCOMPARE(w.panelText(0), QStringLiteral(" 操作员:   张三"));
        QCOMPARE(w.panelText(1), QStringLiteral("当前帐套:  第二公司"));
    }

    void firstRunAsksForMachineNumber_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("00") << "00";
        QTest::newRow("never set") << "";
    }
    void firstRunAsksForMachineNumber()
    {
        QFETCH(QString, stored);
        RegistryKey().setValue(SettingNames::CompID, stored);
        // Closed once without a number, then given one.
        p->dialogScripts.enqueue([](QDialog *d) { d->reject(); return int(QDialog::Rejected); });
        p->dialogScripts.enqueue([](QDialog *d) {
            MachineNumber(true, QStringLiteral("05"));
            d->accept();
            return int(QDialog::Accepted);
        });
        TMainFrm w;
        w.formShow();
        QCOMPARE(p->dialogs, (QList<QString>{WindowIds::SetSys, WindowIds::SetSys}));
        QCOMPARE(session().MachineNo, QStringLiteral("05"));
        QCOMPARE(w.panelText(2), QStringLiteral("本机编号: 05"));
    }

    void exitQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("yes") << int(Prompter::Yes) << true;
        QTest::newRow("no") << int(Prompter::No) << false;
    }
    void exitQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        TMainFrm w;
        w.show();
        p->answers.enqueue(Prompter::Button(answer));
        QCOMPARE(w.close(), closes);
        QCOMPARE(p->texts(), QStringList{QStringLiteral("您真的想退出本系统吗？")});
        QCOMPARE(p->messages[0].caption, QStringLiteral("退出系统"));
        QCOMPARE(p->messages[0].buttons, Prompter::Yes | Prompter::No);
        QCOMPARE(p->messages[0].defaultButton, Prompter::No);
        QCOMPARE(w.isVisible(), !closes);
        // 退出系统 asks the same question.
        if (!closes) {
            p->clear();
            w.runCommand(QStringLiteral("sys.exit"));
            QCOMPARE(p->texts(), QStringList{QStringLiteral("您真的想退出本系统吗？")});
            QVERIFY(w.isVisible());
        }
    }

    void changeAccountSetAsksFirst_data()
    {
        QTest::addColumn<bool>("accountSetOpen");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("dialogShown");
        QTest::newRow("open, yes") << true << int(Prompter::Yes) << true;
        QTest::newRow("open, no") << true << int(Prompter::No) << false;
        QTest::newRow("not open") << false << int(Prompter::No) << true;
    }
    void changeAccountSetAsksFirst()
    {
        QFETCH(bool, accountSetOpen);
        QFETCH(int, answer);
        QFETCH(bool, dialogShown);
        if (!accountSetOpen) dm().closeAccountSet();
        TMainFrm w;
        p->answers.enqueue(Prompter::Button(answer));
        w.runCommand(QStringLiteral("sys.changeaccountset"));
        if (accountSetOpen) {
            QCOMPARE(p->texts(), QStringList{QStringLiteral("选择帐套将会关闭原帐套，您确认要继续吗？")});
            QCOMPARE(p->messages[0].caption, QStringLiteral("Zorvan软件提示"));
            QCOMPARE(p->messages[0].defaultButton, Prompter::No);
        } else {
            QVERIFY(p->messages.isEmpty());
        }
        QCOMPARE(p->dialogs.contains(WindowIds::ChangeAccountSet), dialogShown);
    }

    void windowMenu()
    {
        TMainFrm w;
        w.show();
        w.updateCommandStates();
        QVERIFY(!w.action(QStringLiteral("window.cascade"))->isEnabled());
        QWidget *a = w.runCommand(QStringLiteral("base.units"));
        QWidget *b = w.runCommand(QStringLiteral("base.warehouses"));
        QVERIFY(a && b);
        QVERIFY(w.action(QStringLiteral("window.close"))->isEnabled());
        w.action(QStringLiteral("window.tilev"))->trigger();
        QCOMPARE(a->parentWidget()->height(), b->parentWidget()->height());
        QVERIFY(a->parentWidget()->geometry().right() < b->parentWidget()->geometry().left());
        QPointer<QWidget> active = w.mdiArea()->activeSubWindow();
        w.action(QStringLiteral("window.close"))->trigger();
        QTRY_VERIFY(active.isNull());
        QCOMPARE(w.mdiArea()->subWindowList().size(), 1);
    }

    void movementDetailPresetsPeriod()
    {
        Clock::setNow(QDateTime(QDate(2024, 2, 29), QTime(18, 0)));
        TMainFrm w;
        QString begin, end, item, ware;
        registerWindowFactory(WindowIds::StockMoveDetail, [&](const WindowRequest &) {
            begin = session().RepBeginDate;
            end = session().RepEndDate;
            item = session().RepItemKey;
            ware = session().RepWareName;
            return new QWidget;
        });
        QVERIFY(w.runCommand(QStringLiteral("report.stock.movedetail")));
        QCOMPARE(begin, QStringLiteral("2024-02-01"));
        QCOMPARE(end, QStringLiteral("2024-02-29"));
        QCOMPARE(item, QStringLiteral("*ALL"));
        QCOMPARE(ware, QStringLiteral("*ALL"));
    }

    void failingWindowShowsErrorAndRestoresFlags()
    {
        registerWindowFactory(WindowIds::SaleEdit, [](const WindowRequest &) -> QWidget * {
            throw DbError(QStringLiteral("连接已断开"));
        });
        session().IsReturnBill = true;
        TMainFrm w;
        QVERIFY(!w.runCommand(QStringLiteral("sale.bill.new")));
        QCOMPARE(p->texts(), QStringList{QStringLiteral("连接已断开")});
        QCOMPARE(p->messages[0].icon, Prompter::Icon::Error);
        QVERIFY(session().IsReturnBill);
        QVERIFY(w.mdiArea()->subWindowList().isEmpty());
    }
};

QTEST_MAIN(TestMainFrm)
#include "test_mainfrm.moc"
