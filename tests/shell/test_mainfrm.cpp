// Main window: menu from the command table, rights, hand-over flags, status bar, exit question.
#include "adminwindows.h"
#include "appsettings.h"
#include "booksetprofile.h"
#include "clock.h"
#include "commandtable.h"
#include "db.h"
#include "passwords.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdm.h"
#include "testbackends.h"
#include "startup.h"
#include "testmain.h"
#include "tfrm.h"
#include "tfrmshow.h"
#include "tmainfrm.h"
#include "utilty.h"
#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

namespace test_mainfrm {

namespace {
// The warning text each refused command must show. It contains a carriage return, and the tests
// compare it whole.
const QString NoRight = QStringLiteral("SORRY!您没有此权限!!\r如有需要请联系管理员!");
// The non-administrator user that addClerk creates and makes the session user.
const QString Clerk = QStringLiteral("张三");

// Packs three flags into a string in the order the data tables use (return bill, cash sale,
// receipt): (true, false, true) gives 101.
QString bits(bool a, bool b, bool c)
{
    QString s;
    for (bool v : {a, b, c}) s += v ? u'1' : u'0';
    return s;
}

// Records what one test factory saw when asked for a window: the command id it received and the
// three session flags at that moment.
struct Opened {
    QString command;
    bool returnBill, cashSale, receipt;
};

// Inserts the clerk with a hashed password and makes it the session user. With a grantCode, one
// User_Power row grants only the named column: 0302 with Pow_Find stores false, false, false, true
// for add, modify, delete and find. Without one, the clerk has no rights row at all.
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

// Drives TMainFrm on each test backend, using test window factories that record what every command
// hands to the window it opens.
class TestMainFrm : public QObject {
    Q_OBJECT
    ScriptedPrompter *p = nullptr;
    // Filled by the factories that registerAll installs, one entry per window created.
    QList<Opened> opened;
    // Window ids registered by registerAll; cleanup unregisters exactly these.
    QStringList registered;

    // Installs one factory per distinct window id in the command table. Later rows that share an
    // id keep the first row's factory, including its modal choice. modal and id are copied into
    // the lambda because c does not outlive the loop.
    void registerAll()
    {
        for (const Commands::Command &c : Commands::table()) {
            if (c.window.isEmpty() || registered.contains(c.window)) continue;
            const bool modal = c.modal;
            const QString id = c.window;
            registerWindowFactory(id, [this, modal, id](const WindowRequest &r) -> QWidget * {
                // The flags are read at creation time. This lets tests tell what runCommand set
                // before building the window apart from what it restores afterwards.
                opened << Opened{r.commandId, session().IsReturnBill, session().IsCashSale, session().IsReceipt};
                // Modal commands get a QDialog owned by the request's owner, and others get a bare
                // widget. The object name carries the window id, and the title carries the command
                // id.
                QWidget *w = modal ? new QDialog(r.owner) : new QWidget;
                w->setObjectName(id);
                w->setWindowTitle(r.commandId);
                return w;
            });
            registered << id;
        }
    }

private slots:
    // Adds one data row per backend, so each test runs once per backend.
    void initTestCase_data() { TestDb::addBackendRows(); }
    void initTestCase() { p = ScriptedPrompter::install(); }
    void init()
    {
        // Only the rights checks of other users and the account-set question need an account set.
        static const QStringList needAccountSet = {QStringLiteral("refusedCommandOpensNothing"),
                                                   QStringLiteral("allowedCommandSetsFlags"),
                                                   QStringLiteral("changeAccountSetAsksFirst"),
                                                   QStringLiteral("changeAccountSetClosesTheBooksWindows"),
                                                   QStringLiteral("shellWindowsAreRegistered")};
        // QTest::currentTestFunction gives the bare function name, which is matched against the
        // list above.
        const bool withAccountSet = needAccountSet.contains(QLatin1String(QTest::currentTestFunction()));
        TESTDB_SETUP(withAccountSet);
        // Without an account set, the session names are filled in directly, so panel texts and
        // rights checks see an administrator named 管理员.
        if (!withAccountSet) {
            session().UserName = QStringLiteral("管理员");
            session().AccountName = QStringLiteral("演示公司");
        }
        // The prompter record, the opened windows and the factories start fresh for every test.
        // The machine number is set to 07, which statusPanels expects.
        p->clear();
        opened.clear();
        registerAll();
        MachineNumber(true, QStringLiteral("07"));
    }
    // Undoes init: factories first, then the fixed clock some tests set, then the database.
    void cleanup()
    {
        for (const QString &id : registered) unregisterWindowFactory(id);
        registered.clear();
        Clock::setNow({});
        TestDb::tearDown();
    }

    // An action is enabled only while its window has a factory, and its state is refreshed only by
    // updateCommandStates.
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
        // With no prompter message, the clerk, who holds no rights, shows that the rights check
        // never ran.
        QVERIFY(!w.runCommand(QStringLiteral("base.units")));
        QVERIFY(p->messages.isEmpty());
        // A row that runs another command follows that command.
        unregisterWindowFactory(WindowIds::StockOnHand);
        w.updateCommandStates();
        QVERIFY(!w.action(QStringLiteral("report.stock.onhand"))->isEnabled());
        QVERIFY(w.action(QStringLiteral("sys.logout"))->isEnabled());
    }

    // Each row must be refused: no rights at all, a find right where the add right is needed, a
    // grant that does not cover the row that runs another command, a modal command, and a right on
    // a different code of the same 06 group.
    void refusedCommandOpensNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("grantCode");
        QTest::addColumn<QString>("grantColumn");
        QTest::newRow("no rights at all") << "sale.bill.new" << "" << "";
        QTest::newRow("find right, add asked") << "sale.bill.new" << "0302" << "Pow_Find";
        QTest::newRow("row that runs another") << "sale.daily" << "0535" << "Pow_Find";
        QTest::newRow("modal") << "sys.setsys" << "" << "";
        QTest::newRow("operation log, other 06 right") << "sys.operlog" << "0602" << "Pow_Find";
    }
    void refusedCommandOpensNothing()
    {
        QFETCH(QString, command);
        QFETCH(QString, grantCode);
        QFETCH(QString, grantColumn);
        addClerk(grantCode, grantColumn);
        // Set beforehand so the last check can show that a refusal leaves the session flags alone.
        session().IsReturnBill = true;
        TMainFrm w;
        QVERIFY(!w.runCommand(command));
        QVERIFY(opened.isEmpty());
        QVERIFY(p->dialogs.isEmpty());
        // Exactly one message, the warning, is shown, with no factory call, no dialog and no
        // subwindow.
        QCOMPARE(p->texts(), QStringList{NoRight});
        QCOMPARE(p->messages[0].caption, QStringLiteral("Zorvan软件提示"));
        QCOMPARE(p->messages[0].icon, Prompter::Icon::Warning);
        QVERIFY(w.mdiArea()->subWindowList().isEmpty());
        QVERIFY(session().IsReturnBill);
    }

    // Flag strings are in the order return bill, cash sale, receipt. Editor rows restore the
    // previous flags after creation, list rows keep the ones they set, and a row without flags
    // leaves them as they were. In the cash sale editor row, 101 becomes 011 at creation: return
    // cleared, cash set, receipt untouched.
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
        // The clerk gets exactly the command's own code and column. Otherwise the session user
        // stays the administrator set in init.
        if (asClerk) addClerk(c->code, c->column());
        auto set = [](const QString &f) {
            session().IsReturnBill = f[0] == u'1';
            session().IsCashSale = f[1] == u'1';
            session().IsReceipt = f[2] == u'1';
        };
        auto state = [] { return bits(session().IsReturnBill, session().IsCashSale, session().IsReceipt); };
        set(before);
        TMainFrm w;
        // For a non-modal command, runCommand returns the created widget, which must end up in the
        // single, active subwindow.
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

    // Two editors open one after the other. Each sees its own flags at creation, both stay open,
    // and the session keeps the flags it had before either.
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

    // A row that runs another command creates the target's window under the target's id:
    // sale.custdetail opens report.book.payable, and report.stock.onhand opens ware.onhand.
    void rowThatRunsAnotherCommand()
    {
        TMainFrm w;
        QVERIFY(w.runCommand(QStringLiteral("sale.custdetail")));
        QVERIFY(w.runCommand(QStringLiteral("report.stock.onhand")));
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0].command, QStringLiteral("report.book.payable"));
        QCOMPARE(opened[1].command, QStringLiteral("ware.onhand"));
    }

    // A modal command returns null. Its dialog goes through the prompter, whose queued script
    // accepts it.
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
        // The factory still ran once, and the QPointer going null shows the dialog was deleted
        // once it closed.
        QCOMPARE(opened.size(), 1);
        // Freed when it closed; nothing was added to the frame.
        QVERIFY(shown.isNull());
        QVERIFY(w.mdiArea()->subWindowList().isEmpty());
    }

    // The clock is fixed so the date panel is predictable: 2024-03-05 is a Tuesday, the 星期二 in the
    // expected text. The padding inside each panel text is part of what is compared.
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
        // Exactly four labels carry the statusPanel prefix. The first three have fixed widths of
        // 180, 280 and 120; the date panel's width is not checked.
        const QList<QLabel *> panels = w.findChildren<QLabel *>(QRegularExpression(QStringLiteral("^statusPanel")));
        QCOMPARE(panels.size(), 4);
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("statusPanel0"))->width(), 180);
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("statusPanel1"))->width(), 280);
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("statusPanel2"))->width(), 120);
        // Change dialogs rewrite panels 0 to 2.
        session().UserName = Clerk;
        session().AccountName = QStringLiteral("第二公司");
        // refreshStatusPanels reads the session again; panel 2 is not rechecked here.
        w.refreshStatusPanels();
        QCOMPARE(w.panelText(0), QStringLiteral(" 操作员:   张三"));
        QCOMPARE(w.panelText(1), QStringLiteral("当前帐套:  第二公司"));
    }

    void firstRunAsksForMachineNumber_data()
    {
        // Both a stored 00 and an empty value count as no machine number yet.
        QTest::addColumn<QString>("stored");
        QTest::newRow("00") << "00";
        QTest::newRow("never set") << "";
    }
    void firstRunAsksForMachineNumber()
    {
        QFETCH(QString, stored);
        // Overwrites the 07 stored by init.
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

    // Answers Yes and No to the exit question; close() must return whether the window really
    // closed.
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
        // The answer is queued before close(), because the question is asked inside it.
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

    // With an account set open, the switch is confirmed first with No as the default, and only Yes
    // opens the dialog. With none open, no question is asked and the dialog opens directly, so the
    // No queued for that row is never consumed.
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

    void changeAccountSetClosesTheBooksWindows()
    {
        // A window with unsaved edits that refuses to close keeps the switch from happening.
        struct Refusing : QWidget {
            // Flipped to false before the second attempt so that its close goes through.
            bool refuse = true;
            void closeEvent(QCloseEvent *e) override { refuse ? e->ignore() : e->accept(); }
        };
        // The frame gets three subwindows: the navigator, a plain one that deletes itself on
        // close, and one that refuses to close at first.
        TMainFrm w;
        w.show();
        QWidget *nav = new QWidget;
        nav->setObjectName(WindowIds::Navigator);
        w.mdiArea()->addSubWindow(nav)->show();
        QPointer<QMdiSubWindow> plain = w.mdiArea()->addSubWindow(new QWidget);
        plain->setAttribute(Qt::WA_DeleteOnClose);
        plain->show();
        auto *refusing = new Refusing;
        QPointer<QMdiSubWindow> kept = w.mdiArea()->addSubWindow(refusing);
        kept->show();

        p->answers.enqueue(Prompter::Yes);
        // The first switch is confirmed but stopped by the refusing window: no change dialog
        // appears, and that window still shows.
        w.runCommand(QStringLiteral("sys.changeaccountset"));
        QVERIFY(!p->dialogs.contains(WindowIds::ChangeAccountSet));
        QVERIFY(kept && kept->isVisible());

        refusing->refuse = false;
        p->answers.enqueue(Prompter::Yes);
        // Once it gives way, the dialog opens and both ordinary windows are closed. plain may
        // already be deleted, hence the null checks.
        w.runCommand(QStringLiteral("sys.changeaccountset"));
        QVERIFY(p->dialogs.contains(WindowIds::ChangeAccountSet));
        QVERIFY(!plain || !plain->isVisible());
        QVERIFY(!kept || !kept->isVisible());
        // The navigator stays.
        QVERIFY(nav->isVisible());
    }

    void windowMenu()
    {
        TMainFrm w;
        w.show();
        w.updateCommandStates();
        // With no subwindows, the window commands are disabled.
        QVERIFY(!w.action(QStringLiteral("window.cascade"))->isEnabled());
        QWidget *a = w.runCommand(QStringLiteral("base.units"));
        QWidget *b = w.runCommand(QStringLiteral("base.warehouses"));
        QVERIFY(a && b);
        QVERIFY(w.action(QStringLiteral("window.close"))->isEnabled());
        // Vertical tiling places the two windows side by side at equal height, the first wholly
        // left of the second.
        w.action(QStringLiteral("window.tilev"))->trigger();
        QCOMPARE(a->parentWidget()->height(), b->parentWidget()->height());
        QVERIFY(a->parentWidget()->geometry().right() < b->parentWidget()->geometry().left());
        QPointer<QWidget> active = w.mdiArea()->activeSubWindow();
        w.action(QStringLiteral("window.close"))->trigger();
        // The close does not take effect at once, so QTRY_VERIFY keeps processing events until the
        // active subwindow is gone.
        QTRY_VERIFY(active.isNull());
        QCOMPARE(w.mdiArea()->subWindowList().size(), 1);
    }

    // A form opens in the area at the size it was given, not at its layout's small size hint; one given no size
    // opens at its hint as before.
    void formsOpenAtTheirSize()
    {
        TMainFrm w;
        // A large frame leaves room for the sized form's 720 by 460.
        w.resize(1280, 860);
        w.show();
        const auto form = [](bool sized) {
            auto *f = new TFrm;
            auto *layout = new QVBoxLayout(f);
            layout->addWidget(new QLabel(QStringLiteral("客户资料")));
            if (sized) f->resize(720, 460);
            return f;
        };
        // The Units and Warehouses factories are replaced by real TFrm forms, one resized before
        // opening and one not.
        unregisterWindowFactory(WindowIds::Units);
        registerWindowFactory(WindowIds::Units, [&](const WindowRequest &) -> QWidget * { return form(true); });
        unregisterWindowFactory(WindowIds::Warehouses);
        registerWindowFactory(WindowIds::Warehouses, [&](const WindowRequest &) -> QWidget * { return form(false); });
        QWidget *sized = w.runCommand(QStringLiteral("base.units"));
        QWidget *unsized = w.runCommand(QStringLiteral("base.warehouses"));
        QVERIFY(sized && unsized);
        // Lets the area finish showing and laying out both subwindows before sizes are read.
        QCoreApplication::processEvents();
        QCOMPARE(sized->size(), QSize(720, 460));
        // The unsized form holds only a label, so its size hint stays well under 200 pixels high.
        QVERIFY(unsized->height() < 200);
    }

    // The report period runs from the first of the current month to today. On 2024-02-29, a leap
    // day, that is 2024-02-01 to 2024-02-29, both written as yyyy-MM-dd. Item and warehouse
    // default to *ALL.
    void movementDetailPresetsPeriod()
    {
        Clock::setNow(QDateTime(QDate(2024, 2, 29), QTime(18, 0)));
        TMainFrm w;
        QString begin, end, item, ware;
        // The factory reads the session while the window is being built, so it sees the values
        // runCommand preset.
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

    void slowCommandsShowTheWaitPanel()
    {
        TMainFrm w;
        bool panelUp = false;
        // The factory runs while the wait panel should be up, so it scans the visible top-level
        // widgets for a TFrmShow.
        registerWindowFactory(WindowIds::StockOnHand, [&](const WindowRequest &) {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (qobject_cast<TFrmShow *>(top) && top->isVisible()) panelUp = true;
            return new QWidget;
        });
        QVERIFY(w.runCommand(QStringLiteral("report.stock.onhand")));
        QVERIFY(panelUp);
        // The text of the last shown panel can still be read after the panel is gone.
        QCOMPARE(TFrmShow::lastShownText(), QStringLiteral("正从数据库获取数据..."));
        // Gone once the window is there.
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY(!(qobject_cast<TFrmShow *>(top) && top->isVisible()));
    }

    void shellWindowsAreRegistered()
    {
        // The test factories for the shell windows are dropped so that
        // Startup::registerShellWindows installs the real ones.
        for (const QString &id : {WindowIds::AccountSetManager, WindowIds::ChangeAccountSet, WindowIds::About,
                                  WindowIds::SetSys, WindowIds::PowerSet, WindowIds::ChangeUser, WindowIds::ModifyPassword,
                                  WindowIds::OperLog})
            unregisterWindowFactory(id);
        Startup::registerShellWindows();
        TMainFrm w;
        w.runCommand(QStringLiteral("about"));
        w.runCommand(QStringLiteral("sys.accountsets"));
        // about and sys.accountsets open as modal dialogs through the prompter, which records them
        // by their object names.
        QCOMPARE(p->dialogs, (QList<QString>{QStringLiteral("AboutBox"), QStringLiteral("TZtglFrm")}));
        // The rights window and the operation log open as subwindows instead.
        QVERIFY(w.runCommand(QStringLiteral("sys.powerset")));
        QCOMPARE(w.mdiArea()->activeSubWindow()->widget()->objectName(), QStringLiteral("TFrmPoweSet"));
        // The operation log is reached from 系统管理.
        QVERIFY(w.runCommand(QStringLiteral("sys.operlog")));
        QCOMPARE(w.mdiArea()->activeSubWindow()->widget()->objectName(), QStringLiteral("TFrmOperLog"));
        QCOMPARE(w.mdiArea()->activeSubWindow()->widget()->windowTitle(), QStringLiteral("操作日志"));
    }

    void savedServerSettingsEndTheProgram()
    {
        // The manager asks for the end after saving server settings; the exit question must not stop it.
        registerWindowFactory(WindowIds::AccountSetManager, [](const WindowRequest &r) -> QWidget * {
            // The account-set manager is replaced by a plain dialog that carries the manager's
            // object name.
            auto *d = new QDialog(r.owner);
            d->setObjectName(QStringLiteral("TZtglFrm"));
            return d;
        });
        p->dialogScripts.enqueue([](QDialog *d) {
            d->reject();
            requestEndProgram();
            return int(QDialog::Rejected);
        });
        // Had the exit question been asked, this No would keep the frame open. The empty message
        // list and the hidden frame therefore show the end request skips the question.
        p->answers.enqueue(Prompter::No);
        TMainFrm w;
        w.show();
        w.runCommand(QStringLiteral("sys.accountsets"));
        QCOMPARE(p->dialogs, QStringList{QStringLiteral("TZtglFrm")});
        QVERIFY(p->messages.isEmpty());
        QVERIFY(!w.isVisible());
    }

    void submenuWithNothingEnabledIsDisabled()
    {
        // With every factory gone, a submenu whose commands all lack windows must be disabled.
        // Menus are looked up by object names equal to their titles.
        for (const QString &id : registered) unregisterWindowFactory(id);
        TMainFrm w;
        const auto submenu = [&w](const QString &top, const QString &name) {
            QMenu *m = w.menuBar()->findChild<QMenu *>(top)->findChild<QMenu *>(name);
            // A submenu that is not found counts as enabled.
            return m ? m->menuAction()->isEnabled() : true;
        };
        QVERIFY(!submenu(QStringLiteral("报表中心"), QStringLiteral("查询类")));
        QVERIFY(!submenu(QStringLiteral("报表中心"), QStringLiteral("进货价加权平均")));
        QVERIFY(!submenu(QStringLiteral("报表中心"), QStringLiteral("图形分析")));
        // One window of a nested submenu enables it and the menus around it.
        registerWindowFactory(WindowIds::WeightedAverage, [](const WindowRequest &) -> QWidget * { return new QWidget; });
        w.updateCommandStates();
        QVERIFY(submenu(QStringLiteral("报表中心"), QStringLiteral("进货价加权平均")));
        QVERIFY(!submenu(QStringLiteral("报表中心"), QStringLiteral("查询类")));
        unregisterWindowFactory(WindowIds::WeightedAverage);
    }

    void failingWindowShowsErrorAndRestoresFlags()
    {
        // A factory that throws DbError makes runCommand return null and show the thrown text with
        // an error icon.
        registerWindowFactory(WindowIds::SaleEdit, [](const WindowRequest &) -> QWidget * {
            throw DbError(QStringLiteral("连接已断开"));
        });
        session().IsReturnBill = true;
        TMainFrm w;
        QVERIFY(!w.runCommand(QStringLiteral("sale.bill.new")));
        QCOMPARE(p->texts(), QStringList{QStringLiteral("连接已断开")});
        QCOMPARE(p->messages[0].icon, Prompter::Icon::Error);
        // The sales bill editor clears the return flag at creation (see its row in
        // allowedCommandSetsFlags), so a flag still true shows it was restored after the failure.
        QVERIFY(session().IsReturnBill);
        QVERIFY(w.mdiArea()->subWindowList().isEmpty());
    }
};

SD_TEST_MAIN(TestMainFrm)
} // namespace test_mainfrm
#include "test_mainfrm.moc"
