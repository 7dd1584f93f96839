// Users and rights, change password, change operator, system parameters and the operation log viewer.
#include "adminwindows.h"
#include "appsettings.h"
#include "clock.h"
#include "datagrid.h"
#include "db.h"
#include "passwords.h"
#include "schema.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdm.h"
#include "testbackends.h"
#include "testmain.h"
#include "tfrmchanguser.h"
#include "tfrmpowchec.h"
#include "tfrmpowemodi.h"
#include "tfrmpoweset.h"
#include "tfrmsetsys.h"
#include "tmainfrm.h"
#include "tmodipwfrm.h"
#include "toperlogfrm.h"
#include "utilty.h"
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

namespace {
// Account name the test database starts signed in as. The refusal tests rely on it, and a failed
// operator change expects session().UserName to stay equal to it.
const QString Admin = QStringLiteral("管理员");
// Whole text of the refusal shown when a right is missing. It is compared as a whole, so the
// embedded carriage return must match too.
const QString Denied = QStringLiteral("SORRY!您没有此权限!!\r如有需要请联系管理员!");

template <typename T>
T *child(QWidget *w, const char *name)
{
    // findChild matches on objectName. A missing child only logs a warning and yields null, so
    // each caller must check the pointer itself.
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    if (!c) qWarning("no child %s", name);
    return c;
}

void click(QWidget *w, const char *button)
{
    // A failed QVERIFY here records the failure and returns from click only. The calling test goes
    // on running after it.
    QPushButton *b = child<QPushButton>(w, button);
    QVERIFY(b);
    b->click();
}

// Main business database of the data module. The operation log tables are read through
// dm().CnnMdb() instead.
QSqlDatabase cnn() { return dm().Cnn(); }

// The windows free themselves when closed; these live on the test's stack.
void keep(QWidget &w) { w.setAttribute(Qt::WA_DeleteOnClose, false); }

// Used for row counts. A test compares two counts taken before and after an action, so an
// unchanged count shows nothing was written.
int count(const QString &sql, const QVariantList &params = {})
{
    return scalarSql(cnn(), sql, params).toInt();
}

// Fills the add/rename dialog and presses "存盘".
ScriptedPrompter::DialogScript fillUser(const QString &name, const QString &password)
{
    // The script captures name and password by value, so it can run later, when the modal dialog
    // is opened through the prompter. It returns the dialog's result after the save click, which
    // is Accepted only if the dialog closed itself.
    return [name, password](QDialog *d) {
        // isNull rather than isEmpty: only a default-constructed QString leaves the name field as
        // the dialog opened it. The text "   " is still typed in.
        if (!name.isNull()) d->findChild<QLineEdit *>(QStringLiteral("edtName"))->setText(name);
        // The password field is always written. A null password therefore clears it, and the
        // rename dialog treats that as keeping the stored password.
        d->findChild<QLineEdit *>(QStringLiteral("edtPassword"))->setText(password);
        d->findChild<QPushButton *>(QStringLiteral("btnSave"))->click();
        return d->result();
    };
}

// Linear search over the rows of the group currently loaded. It returns -1 when the function code
// is not in that group.
int rowOf(PowerRightsModel *m, const QString &funId)
{
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->funId(r) == funId) return r;
    return -1;
}

// A trigger that makes every update of one function code's rights fail.
void failUpdatesOf(const QString &funId)
{
    // Installs a database trigger so that saving rights for one function code fails partway
    // through a save. This lets the all-or-nothing save be tested on both backends.
    const QSqlDatabase db = cnn();
    // funId is a fixed code from the test itself.
    if (backendOf(db) == Backend::SQLite) {
        // SQLite allows the WHEN condition and RAISE(ABORT) directly in the trigger body. The
        // abort fails the whole UPDATE statement.
        runSql(db, QStringLiteral("CREATE TRIGGER fail_power BEFORE UPDATE ON User_Power WHEN NEW.FunID = '%1' "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(funId));
    } else {
        // PostgreSQL triggers must call a function. This one raises unconditionally, and the
        // trigger's WHEN clause limits it to the one FunID.
        runSql(db, QStringLiteral("CREATE FUNCTION fail_power() RETURNS trigger LANGUAGE plpgsql AS $$ "
                                  "BEGIN RAISE EXCEPTION 'refused'; END $$"));
        // FOR EACH ROW is needed so that NEW is available to the WHEN clause.
        runSql(db, QStringLiteral("CREATE TRIGGER fail_power BEFORE UPDATE ON User_Power FOR EACH ROW "
                                  "WHEN (NEW.FunID = '%1') EXECUTE FUNCTION fail_power()").arg(funId));
    }
}

void dropFailTrigger()
{
    // The trigger name is shared by both backends. PostgreSQL additionally needs the table in DROP
    // TRIGGER, while SQLite trigger names are global to the database.
    const QSqlDatabase db = cnn();
    if (backendOf(db) == Backend::SQLite)
        runSql(db, QStringLiteral("DROP TRIGGER fail_power"));
    else
        runSql(db, QStringLiteral("DROP TRIGGER fail_power ON User_Power"));
}
}

// Every slot runs once per backend row from initTestCase_data. p is the prompter installed in
// init: it records shown messages and the class names of dialogs it runs, and it plays back queued
// answers and dialog scripts in order.
class TestShellAdmin : public QObject {
    Q_OBJECT

    ScriptedPrompter *p = nullptr;

    // Adds a user through the setup window's add dialog.
    void addUser(const QString &name, const QString &password)
    {
        // A fresh setup window is built for each add, so its user tree is loaded from the current
        // database. The window is local and goes away when addUser returns.
        TFrmPoweSet w;
        keep(w);
        // The script must be queued before addClick, because the add dialog runs modally through
        // the prompter and takes the next queued script.
        p->dialogScripts.enqueue(fillUser(name, password));
        w.addClick();
    }

    // CheckPower reads the rights of session().UserName, so the user is swapped in and restored
    // afterwards. A refused check also shows the refusal message, so tests that compare texts
    // clear p first.
    bool can(const QString &user, const QString &column, const QString &code)
    {
        const QString saved = session().UserName;
        session().UserName = user;
        const bool ok = CheckPower(column, code);
        session().UserName = saved;
        return ok;
    }

private slots:
    // Global test data. Each test below runs once for every backend row added here.
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        // The database must exist before the prompter is installed, and the clock is fixed last.
        // This keeps bill numbers and log times the same on every run.
        TESTDB_SETUP();
        p = ScriptedPrompter::install();
        Clock::setNow(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
    }
    void cleanup()
    {
        // A null QDateTime hands the clock back to real time before the database is torn down.
        Clock::setNow({});
        TestDb::tearDown();
    }

    // ---- users and rights setup ----

    void newUserStartsWithoutRightsUntilGranted()
    {
        addUser(QStringLiteral("张三"), QStringLiteral("secret"));
        // Adding a user should show no message at all.
        QCOMPARE(p->texts(), QStringList());

        // One rights row per function, every right off; the password is kept only as a hash.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM User_Power WHERE UserName = ?"), {QStringLiteral("张三")}),
                 count(QStringLiteral("SELECT COUNT(*) FROM SystemFun")));
        // Flags are read through flagOf because the two backends store booleans differently.
        QSqlQuery q = runSql(cnn(), QStringLiteral("SELECT Pow_Add, Pow_Modi, Pow_Dele, Pow_Find FROM User_Power WHERE UserName = ?"),
                             {QStringLiteral("张三")});
        while (q.next())
            for (int i = 0; i < 4; ++i) QVERIFY(!flagOf(q.value(i)));
        // The stored value must not contain the plain password, yet it must still verify against
        // it.
        const QString stored = UserStore::storedPassword(QStringLiteral("张三"));
        QVERIFY(!stored.contains(QStringLiteral("secret")));
        QVERIFY(VerifyPassword(QStringLiteral("secret"), stored));

        // Refused, with the rights message, until the grant dialog ticks the right.
        p->clear();
        // Function code 0602 belongs to group index 5: the group prefix is "0" followed by the
        // index plus one, which gives "06".
        QVERIFY(!can(QStringLiteral("张三"), QStringLiteral("Pow_Find"), QStringLiteral("0602")));
        QCOMPARE(p->texts(), QStringList{Denied});

        TFrmPoweSet w;

        keep(w);
        QVERIFY(w.selectUser(QStringLiteral("张三")));
        p->clear();
        // The script selects the group, ticks only the find right, saves, and then rejects. The
        // save must reach the database at once, no matter how the dialog is closed afterwards.
        p->dialogScripts.enqueue([](QDialog *d) {
            auto *dlg = qobject_cast<TFrmPowChec *>(d);
            QTreeWidget *tree = dlg->tree();
            // topLevelItem(0) is the single root, and its children are the groups in order.
            tree->setCurrentItem(tree->topLevelItem(0)->child(5));   // 系统管理
            PowerRightsModel *m = dlg->rightsModel();
            m->setRight(rowOf(m, QStringLiteral("0602")), PowerRightsModel::FindCol, true);
            dlg->findChild<QPushButton *>(QStringLiteral("btnSave"))->click();
            dlg->reject();
            return int(dlg->result());
        });
        w.grantClick();
        // The prompter lists the class name of each dialog it ran. Exactly one grant dialog must
        // have opened.
        QCOMPARE(p->dialogs, QStringList{QStringLiteral("TFrmPowChec")});
        QCOMPARE(p->texts(), QStringList());

        p->clear();
        // Only the ticked right on the ticked function passes. Another right on the same code, and
        // the same right on a neighbouring code, stay refused.
        QVERIFY(can(QStringLiteral("张三"), QStringLiteral("Pow_Find"), QStringLiteral("0602")));
        QVERIFY(!can(QStringLiteral("张三"), QStringLiteral("Pow_Add"), QStringLiteral("0602")));
        QVERIFY(!can(QStringLiteral("张三"), QStringLiteral("Pow_Find"), QStringLiteral("0601")));
    }

    void newUserDoesNotInheritRowsOfDeletedNamesake()
    {
        // Rights rows left behind when a user of that name was deleted.
        const QString on = Dialect::flagLiteral(cnn(), true);
        // flagLiteral gives the backend's literal for true, spliced into the SQL. The leftover
        // rows therefore carry every right switched on.
        runSql(cnn(), QStringLiteral("INSERT INTO User_Power (UserName, FunID, Pow_Add, Pow_Modi, Pow_Dele, Pow_Find) "
                                     "SELECT ?, FunId, %1, %1, %1, %1 FROM SystemFun").arg(on),
               {QStringLiteral("李四")});
        addUser(QStringLiteral("李四"), QStringLiteral("pw"));
        // The count matching SystemFun shows the leftovers were replaced, not added to. The
        // refused check shows their rights were not picked up.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM User_Power WHERE UserName = ?"), {QStringLiteral("李四")}),
                 count(QStringLiteral("SELECT COUNT(*) FROM SystemFun")));
        QVERIFY(!can(QStringLiteral("李四"), QStringLiteral("Pow_Add"), QStringLiteral("0302")));
    }

    void addRefusesEmptyAndDuplicateNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // The name is all blanks, which trims to empty.
        QTest::newRow("empty") << QStringLiteral("   ") << QStringLiteral("用户名不能为空！");
        QTest::newRow("administrator") << Admin << QStringLiteral("该用户名已存在！");
        // This matches the user "Tom" added below once trailing blanks are dropped and case is
        // ignored.
        QTest::newRow("existing, other case and blanks") << QStringLiteral("tom  ") << QStringLiteral("该用户名已存在！");
    }
    void addRefusesEmptyAndDuplicateNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        // A known user is added first, so the duplicate row has a name to clash with.
        addUser(QStringLiteral("Tom"), QStringLiteral("pw"));
        const int users = count(QStringLiteral("SELECT COUNT(*) FROM Users"));
        const int rights = count(QStringLiteral("SELECT COUNT(*) FROM User_Power"));
        p->clear();

        TFrmPoweSet w;

        keep(w);
        const int nodes = w.tree()->topLevelItemCount();
        // The script saves, remembers the result, then presses cancel, so the modal dialog ends
        // even when the refused save left it open. If the save had been accepted, that result is
        // returned and the checks below fail.
        p->dialogScripts.enqueue([&](QDialog *d) {
            fillUser(name, QStringLiteral("x"))(d);
            const int first = d->result();
            d->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
            return first == QDialog::Accepted ? first : d->result();
        });
        w.addClick();
        // Exactly one message is expected, followed by no new users, no new rights rows and no new
        // tree nodes.
        QCOMPARE(p->texts(), QStringList{message});
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Users")), users);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM User_Power")), rights);
        QCOMPARE(w.tree()->topLevelItemCount(), nodes);
    }

    void cancelledAddWritesNothing()
    {
        const int users = count(QStringLiteral("SELECT COUNT(*) FROM Users"));
        TFrmPoweSet w;
        keep(w);
        // Only the name is typed before cancelling, so nothing must be written.
        p->dialogScripts.enqueue([](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("edtName"))->setText(QStringLiteral("王五"));
            d->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
            return d->result();
        });
        w.addClick();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Users")), users);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM User_Power WHERE UserName = ?"), {QStringLiteral("王五")}), 0);
        // The tree holds one top-level node per Users row, so it matches the unchanged user count.
        QCOMPARE(w.tree()->topLevelItemCount(), users);
    }

    void renameMovesRightsAndDropsLeftovers_data()
    {
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("validPassword");
        // A null password leaves the field blank, which must keep the old password hash.
        QTest::newRow("password left blank") << QString() << QStringLiteral("old-pw");
        QTest::newRow("password typed") << QStringLiteral("new-pw") << QStringLiteral("new-pw");
    }
    void renameMovesRightsAndDropsLeftovers()
    {
        QFETCH(QString, newPassword);
        QFETCH(QString, validPassword);
        addUser(QStringLiteral("Ann"), QStringLiteral("old-pw"));
        runSql(cnn(), QStringLiteral("UPDATE User_Power SET Pow_Find = ? WHERE UserName = ? AND FunID = ?"),
               {Dialect::flag(true), QStringLiteral("Ann"), QStringLiteral("0602")});
        // Every right on, left behind by a deleted user "Bea".
        const QString on = Dialect::flagLiteral(cnn(), true);
        // The leftover rows are stored under the name with a trailing blank. The RTRIM count below
        // sees both spellings, so kept leftovers would push it above one row per function.
        runSql(cnn(), QStringLiteral("INSERT INTO User_Power (UserName, FunID, Pow_Add, Pow_Modi, Pow_Dele, Pow_Find) "
                                     "SELECT ?, FunId, %1, %1, %1, %1 FROM SystemFun").arg(on),
               {QStringLiteral("Bea ")});
        const int rows = count(QStringLiteral("SELECT COUNT(*) FROM SystemFun"));

        TFrmPoweSet w;

        keep(w);
        QVERIFY(w.selectUser(QStringLiteral("Ann")));
        p->clear();
        QString title, shownName;
        p->dialogScripts.enqueue([&](QDialog *d) {
            // The title and the prefilled name are read before the script overwrites the field.
            title = d->windowTitle();
            shownName = d->findChild<QLineEdit *>(QStringLiteral("edtName"))->text();
            return fillUser(QStringLiteral("Bea"), newPassword)(d);
        });
        w.renameClick();
        // The dialog opens on the current name.
        QCOMPARE(title, QStringLiteral("更改用户名"));
        QCOMPARE(shownName, QStringLiteral("Ann"));
        QCOMPARE(p->texts(), QStringList());
        // After renaming, the window keeps the renamed user selected.
        QCOMPARE(w.selectedUser(), QStringLiteral("Bea"));

        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Users WHERE Name = ?"), {QStringLiteral("Ann")}), 0);
        QVERIFY(VerifyPassword(validPassword, UserStore::storedPassword(QStringLiteral("Bea"))));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM User_Power WHERE UserName = ?"), {QStringLiteral("Ann")}), 0);
        // The count covers both the plain and the padded spelling. It must equal one row per
        // SystemFun function, so the leftovers were dropped rather than merged in.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM User_Power WHERE RTRIM(UserName) = ?"), {QStringLiteral("Bea")}),
                 rows);
        // Ann's own rights, not the leftovers.
        QVERIFY(can(QStringLiteral("Bea"), QStringLiteral("Pow_Find"), QStringLiteral("0602")));
        QVERIFY(!can(QStringLiteral("Bea"), QStringLiteral("Pow_Add"), QStringLiteral("0302")));
    }

    void renameChangingOnlyCaseKeepsRights()
    {
        addUser(QStringLiteral("carl"), QStringLiteral("pw"));
        runSql(cnn(), QStringLiteral("UPDATE User_Power SET Pow_Modi = ? WHERE UserName = ? AND FunID = ?"),
               {Dialect::flag(true), QStringLiteral("carl"), QStringLiteral("0103")});
        // UserStore::renameUser is called directly, with a null password. The names differ only in
        // case, which counts as the same user, so the user's own rights rows must survive the
        // rename.
        UserStore::renameUser(QStringLiteral("carl"), QStringLiteral("Carl"), QString());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM User_Power WHERE UserName = ?"), {QStringLiteral("Carl")}),
                 count(QStringLiteral("SELECT COUNT(*) FROM SystemFun")));
        // The one right set before the rename still passes under the new spelling.
        QVERIFY(can(QStringLiteral("Carl"), QStringLiteral("Pow_Modi"), QStringLiteral("0103")));
    }

    void administratorIsRefused_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("rename") << QStringLiteral("btnRename") << QStringLiteral("管理员不能更改名称！");
        QTest::newRow("delete") << QStringLiteral("btnDelete") << QStringLiteral("管理员不能删除！");
        QTest::newRow("grant") << QStringLiteral("btnGrant") << QStringLiteral("管理员不用授权！");
    }
    void administratorIsRefused()
    {
        QFETCH(QString, button);
        QFETCH(QString, message);
        TFrmPoweSet w;
        keep(w);
        QVERIFY(w.selectUser(Admin));
        // A Yes answer is queued so a confirmation could not block the test. Still only the
        // refusal message may appear, and nothing may be deleted.
        p->answers.enqueue(Prompter::Yes);   // would confirm a delete if one were asked
        w.findChild<QPushButton *>(button)->click();

        // Each administrator button shows one information box with the session caption, opens no
        // dialog, and keeps the administrator selected.
        QCOMPARE(p->messages.size(), 1);
        QCOMPARE(p->messages[0].text, message);
        QCOMPARE(p->messages[0].caption, session().BoxCaption);
        QCOMPARE(p->messages[0].icon, Prompter::Icon::Information);
        QVERIFY(p->dialogs.isEmpty());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Users WHERE Name = ?"), {Admin}), 1);
        QCOMPARE(w.selectedUser(), Admin);
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("yes") << int(Prompter::Yes) << true;
        QTest::newRow("no") << int(Prompter::No) << false;
    }
    void deleteAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        addUser(QStringLiteral("赵六"), QStringLiteral("pw"));
        const int rights = count(QStringLiteral("SELECT COUNT(*) FROM User_Power WHERE UserName = ?"), {QStringLiteral("赵六")});
        TFrmPoweSet w;
        keep(w);
        const int nodes = w.tree()->topLevelItemCount();
        QVERIFY(w.selectUser(QStringLiteral("赵六")));
        p->clear();
        // The data column is an int, so it is cast back to a prompter button before queuing.
        p->answers.enqueue(Prompter::Button(answer));
        w.deleteClick();

        QCOMPARE(p->messages.size(), 1);
        const Prompter::Message &m = p->messages[0];
        QCOMPARE(m.text, QStringLiteral("您确认要删除<赵六>吗?"));
        QCOMPARE(m.caption, QStringLiteral("删除"));
        // The question offers Yes and No, with No as the default button.
        QCOMPARE(m.buttons, Prompter::Yes | Prompter::No);
        QCOMPARE(m.defaultButton, Prompter::No);

        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Users WHERE Name = ?"), {QStringLiteral("赵六")}), deleted ? 0 : 1);
        // The tree loses the node only when the delete is confirmed.
        QCOMPARE(w.tree()->topLevelItemCount(), deleted ? nodes - 1 : nodes);
        // The rights rows stay either way.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM User_Power WHERE UserName = ?"), {QStringLiteral("赵六")}), rights);
    }

    // ---- grant dialog ----

    void groupsShowTheirFunctions_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<bool>("findOnly");
        // There is one data row per group name, with the row named after the group. Group index 4
        // is the only find-only group.
        for (int g = 0; g < TFrmPowChec::groupNames().size(); ++g)
            QTest::newRow(qPrintable(TFrmPowChec::groupNames()[g])) << g << (g == 4);
    }
    void groupsShowTheirFunctions()
    {
        QFETCH(int, group);
        QFETCH(bool, findOnly);
        addUser(QStringLiteral("Carl"), QStringLiteral("pw"));
        TFrmPowChec dlg(QStringLiteral("Carl"));
        keep(dlg);
        // The model tester checks the rights model's consistency after every change for the rest
        // of the test.
        QAbstractItemModelTester tester(dlg.rightsModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        dlg.tree()->setCurrentItem(dlg.tree()->topLevelItem(0)->child(group));
        QCOMPARE(dlg.currentGroup(), group);

        // Every function of the group, named from SystemFun.
        const QString prefix = QStringLiteral("0") + QString::number(group + 1);
        QSqlQuery q = runSql(cnn(), QStringLiteral("SELECT FunId, FunName FROM SystemFun WHERE FunId LIKE ? ORDER BY FunId"),
                             {prefix + QStringLiteral("%")});
        PowerRightsModel *m = dlg.rightsModel();
        int r = 0;
        while (q.next()) {
            // The model must list exactly the group's SystemFun rows in FunId order, named from
            // FunName, and there must be at least one.
            QVERIFY(r < m->rowCount());
            QCOMPARE(m->funId(r), q.value(0).toString());
            QCOMPARE(m->data(m->index(r, PowerRightsModel::NameCol)).toString(), q.value(1).toString());
            ++r;
        }
        QCOMPARE(m->rowCount(), r);
        QVERIFY(r > 0);

        QTableView *grid = dlg.grid();
        QVERIFY(!grid->isColumnHidden(PowerRightsModel::NameCol));
        QVERIFY(!grid->isColumnHidden(PowerRightsModel::FindCol));
        // In the find-only group, the add, modify and delete columns are hidden and cannot be
        // checked. In every other group they are shown and checkable.
        for (int c : {PowerRightsModel::AddCol, PowerRightsModel::ModiCol, PowerRightsModel::DeleCol}) {
            QCOMPARE(grid->isColumnHidden(c), findOnly);
            QCOMPARE(bool(m->flags(m->index(0, c)) & Qt::ItemIsUserCheckable), !findOnly);
        }

        // Tick everything the dialog lets through and save.
        for (int row = 0; row < m->rowCount(); ++row)
            for (int c = PowerRightsModel::AddCol; c <= PowerRightsModel::FindCol; ++c) m->setRight(row, c, true);
        // saveClick reports whether the save succeeded.
        QVERIFY(dlg.saveClick());
        const QString code = m->funId(0);
        QVERIFY(can(QStringLiteral("Carl"), QStringLiteral("Pow_Find"), code));
        // The add right sticks only in groups that are not find-only, because setRight on those
        // columns is ignored there.
        QCOMPARE(can(QStringLiteral("Carl"), QStringLiteral("Pow_Add"), code), !findOnly);
    }

    void reportGroupLeavesAddRightsToAdministrator()
    {
        addUser(QStringLiteral("Dora"), QStringLiteral("pw"));
        TFrmPowChec dlg(QStringLiteral("Dora"));
        keep(dlg);
        QVERIFY(dlg.openGroup(4));
        PowerRightsModel *m = dlg.rightsModel();
        const int row = rowOf(m, QStringLiteral("0535"));
        QVERIFY(row >= 0);
        // Ticking add in the report group must not take effect. The administrator still passes the
        // same check.
        m->setRight(row, PowerRightsModel::AddCol, true);
        m->setRight(row, PowerRightsModel::FindCol, true);
        QVERIFY(dlg.saveClick());
        QVERIFY(can(QStringLiteral("Dora"), QStringLiteral("Pow_Find"), QStringLiteral("0535")));
        QVERIFY(!can(QStringLiteral("Dora"), QStringLiteral("Pow_Add"), QStringLiteral("0535")));
        QVERIFY(can(Admin, QStringLiteral("Pow_Add"), QStringLiteral("0535")));
    }

    void grantCreatesMissingRows()
    {
        // A user with one row only (made before the other functions existed).
        addUser(QStringLiteral("Finn"), QStringLiteral("pw"));
        // The user keeps only one rights row, so the other functions have no row at all.
        runSql(cnn(), QStringLiteral("DELETE FROM User_Power WHERE UserName = ? AND FunID <> ?"),
               {QStringLiteral("Finn"), QStringLiteral("0301")});
        TFrmPowChec dlg(QStringLiteral("Finn"));
        keep(dlg);
        QVERIFY(dlg.openGroup(2));
        PowerRightsModel *m = dlg.rightsModel();
        // The model still lists every function of the group, whether or not a rights row exists
        // for it.
        QCOMPARE(m->rowCount(), count(QStringLiteral("SELECT COUNT(*) FROM SystemFun WHERE FunId LIKE '03%'")));
        m->setRight(rowOf(m, QStringLiteral("0302")), PowerRightsModel::ModiCol, true);
        m->setRight(rowOf(m, QStringLiteral("0301")), PowerRightsModel::DeleCol, true);
        QVERIFY(dlg.saveClick());
        QVERIFY(can(QStringLiteral("Finn"), QStringLiteral("Pow_Modi"), QStringLiteral("0302")));
        QVERIFY(!can(QStringLiteral("Finn"), QStringLiteral("Pow_Add"), QStringLiteral("0302")));
        QVERIFY(can(QStringLiteral("Finn"), QStringLiteral("Pow_Dele"), QStringLiteral("0301")));
        // One row per function: the untouched missing ones stay missing, the ticked one is not doubled.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM User_Power WHERE UserName = ?"), {QStringLiteral("Finn")}), 2);
    }

    void saveWritesAllRowsOrNone()
    {
        addUser(QStringLiteral("Emil"), QStringLiteral("pw"));
        TFrmPowChec dlg(QStringLiteral("Emil"));
        keep(dlg);
        QVERIFY(dlg.openGroup(0));
        PowerRightsModel *m = dlg.rightsModel();
        m->setRight(rowOf(m, QStringLiteral("0101")), PowerRightsModel::FindCol, true);
        m->setRight(rowOf(m, QStringLiteral("0103")), PowerRightsModel::AddCol, true);

        // The trigger is installed after ticking, so only the save meets it.
        failUpdatesOf(QStringLiteral("0103"));
        p->clear();
        // A failed save returns false and shows one error box. The model stays dirty so the ticks
        // can be saved again.
        QVERIFY(!dlg.saveClick());
        QCOMPARE(p->texts(), QStringList{QStringLiteral("保存权限不成功！")});
        QCOMPARE(p->messages[0].icon, Prompter::Icon::Error);
        // The row written before the failing one was rolled back with it; the ticks stay for another try.
        QVERIFY(!can(QStringLiteral("Emil"), QStringLiteral("Pow_Find"), QStringLiteral("0101")));
        QVERIFY(m->isDirty());

        dropFailTrigger();
        p->clear();
        // With the trigger gone the same ticks save, and the model is clean afterwards.
        QVERIFY(dlg.saveClick());
        QVERIFY(!m->isDirty());
        QVERIFY(can(QStringLiteral("Emil"), QStringLiteral("Pow_Find"), QStringLiteral("0101")));
        QVERIFY(can(QStringLiteral("Emil"), QStringLiteral("Pow_Add"), QStringLiteral("0103")));
        // Only ticked rights are set: 0101 keeps add off.
        QVERIFY(!can(QStringLiteral("Emil"), QStringLiteral("Pow_Add"), QStringLiteral("0101")));
    }

    void unsavedChangesQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("groupAfter");
        QTest::addColumn<bool>("stillTicked");
        // Yes saves and moves on, No drops the ticks and moves on, and Cancel stays on group 0
        // with the tick kept.
        QTest::newRow("yes saves, moves on") << int(Prompter::Yes) << true << 1 << false;
        QTest::newRow("no drops, moves on") << int(Prompter::No) << false << 1 << false;
        QTest::newRow("cancel keeps the old group") << int(Prompter::Cancel) << false << 0 << true;
    }
    void unsavedChangesQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, saved);
        QFETCH(int, groupAfter);
        QFETCH(bool, stillTicked);
        addUser(QStringLiteral("Finn"), QStringLiteral("pw"));
        TFrmPowChec dlg(QStringLiteral("Finn"));
        keep(dlg);
        QTreeWidgetItem *root = dlg.tree()->topLevelItem(0);
        dlg.tree()->setCurrentItem(root->child(0));
        PowerRightsModel *m = dlg.rightsModel();
        const int row = rowOf(m, QStringLiteral("0102"));
        // An unsaved tick is made in group 0.
        m->setRight(row, PowerRightsModel::ModiCol, true);

        // Clicking the root neither asks nor changes the group.
        p->clear();
        // Selecting the root is not a group change, so no question is asked.
        dlg.tree()->setCurrentItem(root);
        QVERIFY(p->messages.isEmpty());
        QCOMPARE(dlg.currentGroup(), 0);

        p->answers.enqueue(Prompter::Button(answer));
        // Moving to group 1 with unsaved ticks asks one Yes, No or Cancel question.
        dlg.tree()->setCurrentItem(root->child(1));
        QCOMPARE(p->messages.size(), 1);
        QCOMPARE(p->messages[0].text, QStringLiteral("您想要保存所做的更改吗?"));
        QCOMPARE(p->messages[0].buttons, Prompter::Yes | Prompter::No | Prompter::Cancel);

        QCOMPARE(dlg.currentGroup(), groupAfter);
        // On cancel the tree selection is put back on the old group.
        QCOMPARE(dlg.tree()->currentItem(), root->child(groupAfter));
        QCOMPARE(can(QStringLiteral("Finn"), QStringLiteral("Pow_Modi"), QStringLiteral("0102")), saved);
        if (stillTicked) {
            QVERIFY(m->isDirty());
            QVERIFY(m->right(rowOf(m, QStringLiteral("0102")), PowerRightsModel::ModiCol));
        } else {
            QVERIFY(!m->isDirty());
            // After moving on, the model holds group 1, whose codes start with "02".
            QVERIFY(m->funId(0).startsWith(QStringLiteral("02")));
        }
    }

    void closingAsksAboutUnsavedRights()
    {
        addUser(QStringLiteral("Kim"), QStringLiteral("pw"));
        TFrmPowChec dlg(QStringLiteral("Kim"));
        keep(dlg);
        // The dialog is shown so that close() goes through its close handling, which can refuse to
        // close.
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(dlg.openGroup(3));
        PowerRightsModel *m = dlg.rightsModel();
        m->setRight(rowOf(m, QStringLiteral("0404")), PowerRightsModel::FindCol, true);

        // Cancel keeps the dialog open and stays unsaved.
        p->answers.enqueue(Prompter::Cancel);
        dlg.close();
        QVERIFY(dlg.isVisible());
        QCOMPARE(p->texts(), QStringList{QStringLiteral("您想要保存所做的更改吗?")});

        // Yes saves and lets the dialog close.
        p->answers.enqueue(Prompter::Yes);
        dlg.close();
        QVERIFY(!dlg.isVisible());
        QVERIFY(can(QStringLiteral("Kim"), QStringLiteral("Pow_Find"), QStringLiteral("0404")));
    }

    void cancelRevertsCurrentRowOnly()
    {
        addUser(QStringLiteral("Gus"), QStringLiteral("pw"));
        TFrmPowChec dlg(QStringLiteral("Gus"));
        keep(dlg);
        QVERIFY(dlg.openGroup(1));
        PowerRightsModel *m = dlg.rightsModel();
        // Both rows are ticked, and then the grid cursor is put on row 1.
        m->setRight(0, PowerRightsModel::AddCol, true);
        m->setRight(1, PowerRightsModel::DeleCol, true);
        dlg.grid()->setCurrentIndex(m->index(1, PowerRightsModel::NameCol));
        click(&dlg, "btnCancel");
        // Cancel reverts only the row under the grid cursor, and asks nothing.
        QVERIFY(m->right(0, PowerRightsModel::AddCol));
        QVERIFY(!m->right(1, PowerRightsModel::DeleCol));
        QVERIFY(p->messages.isEmpty());
    }

    // ---- change password ----

    void changePassword_data()
    {
        QTest::addColumn<QString>("oldPw");
        QTest::addColumn<QString>("newPw");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("changed");
        // The administrator's real password from the test database setup.
        const QString ok = TestDb::AdminPassword;
        QTest::newRow("wrong old") << QStringLiteral("nope") << QStringLiteral("n1") << QStringLiteral("n1")
                                   << QStringLiteral("您的口令不正确!") << int(Prompter::Icon::Information) << false;
        QTest::newRow("mismatch") << ok << QStringLiteral("n1") << QStringLiteral("n2")
                                  << QStringLiteral("两次输入口令不相符!") << int(Prompter::Icon::Question) << false;
        // Typing the stored password as the new one shows nothing and changes nothing. The icon
        // value 0 is never compared because the message is empty.
        QTest::newRow("same as stored") << ok << ok << ok << QString() << 0 << false;
        QTest::newRow("success") << ok << QStringLiteral("n1") << QStringLiteral("n1")
                                 << QStringLiteral("口令修改成功!") << int(Prompter::Icon::Question) << true;
        // Trailing blanks typed after the old password are ignored.
        QTest::newRow("old typed with trailing blanks") << ok + QStringLiteral("  ") << QStringLiteral("n1")
                                                        << QStringLiteral("n1") << QStringLiteral("口令修改成功!")
                                                        << int(Prompter::Icon::Question) << true;
    }
    void changePassword()
    {
        QFETCH(QString, oldPw);
        QFETCH(QString, newPw);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        QFETCH(int, icon);
        QFETCH(bool, changed);
        // A sign-in is written first, so the change-password log entry has a sign-in to belong to.
        WriteLoginLog(Admin, QStringLiteral("演示公司"));
        const QString before = UserStore::storedPassword(Admin);
        // The operation log lives in the second database, reached through CnnMdb.
        const auto logRows = [] { return scalarSql(dm().CnnMdb(), QStringLiteral("SELECT COUNT(*) FROM czrz_d")).toInt(); };
        const int logBefore = logRows();

        TModiPwFrm dlg;

        keep(dlg);
        dlg.findChild<QLineEdit *>(QStringLiteral("edtOld"))->setText(oldPw);
        dlg.findChild<QLineEdit *>(QStringLiteral("edtNew"))->setText(newPw);
        dlg.findChild<QLineEdit *>(QStringLiteral("edtConfirm"))->setText(confirm);
        click(&dlg, "btnOk");

        if (message.isEmpty()) {
            QCOMPARE(p->messages.size(), 0);
        } else {
            QCOMPARE(p->messages.size(), 1);
            QCOMPARE(p->messages[0].text, message);
            QCOMPARE(p->messages[0].caption, QStringLiteral("Quilmar软件提示!"));
            QCOMPARE(int(p->messages[0].icon), icon);
        }
        const QString after = UserStore::storedPassword(Admin);
        QCOMPARE(after != before, changed);
        // After the change the stored hash verifies the new password; otherwise it still verifies
        // the original one.
        QVERIFY(VerifyPassword(changed ? newPw : TestDb::AdminPassword, after));
        // Exactly one log row is written, and only on success.
        QCOMPARE(logRows(), logBefore + (changed ? 1 : 0));
        if (changed) {
            QSqlQuery q = runSql(dm().CnnMdb(), QStringLiteral("SELECT mk_mc, cz_mc, cz_bz FROM czrz_d"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString().trimmed(), QStringLiteral("修改口令"));
            QCOMPARE(q.value(1).toString().trimmed(), QStringLiteral("修改"));
            QCOMPARE(q.value(2).toString().trimmed(), QStringLiteral("用户名为：管理员修改了一次口令"));
            // The log remark must not contain the new password.
            QVERIFY(!q.value(2).toString().contains(newPw));
        }
    }

    // ---- change operator ----

    void changeOperator_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // Trailing blanks are ignored both in what is typed and in the stored password. An empty
        // entry is refused.
        QTest::newRow("without the stored trailing blanks") << QStringLiteral("abc") << true;
        QTest::newRow("with trailing blanks") << QStringLiteral("abc   ") << true;
        QTest::newRow("wrong") << QStringLiteral("abd") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void changeOperator()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        // The stored password was set with trailing blanks.
        runSql(cnn(), QStringLiteral("INSERT INTO Users (Name, Pw) VALUES (?, ?)"),
               {QStringLiteral("王五"), HashPassword(QStringLiteral("abc   "))});
        const int logBefore = scalarSql(dm().CnnMdb(), QStringLiteral("SELECT COUNT(*) FROM czrz_d")).toInt();

        TFrmChangUser dlg;

        keep(dlg);
        auto *users = dlg.findChild<QComboBox *>(QStringLiteral("cmbUser"));
        // The first user in the list is selected when the dialog opens.
        QCOMPARE(users->currentIndex(), 0);
        users->setCurrentIndex(users->findText(QStringLiteral("王五")));
        QVERIFY(users->currentIndex() >= 0);
        dlg.findChild<QLineEdit *>(QStringLiteral("edtPassword"))->setText(typed);
        QSignalSpy changed(&dlg, &TFrmChangUser::operatorChanged);
        click(&dlg, "btnOk");

        if (accepted) {
            QVERIFY(p->messages.isEmpty());
            QCOMPARE(session().UserName, QStringLiteral("王五"));
            QCOMPARE(changed.size(), 1);
            QCOMPARE(changed[0][0].toString(), QStringLiteral("王五"));
            // statusText builds the status panel's operator text from the name.
            QCOMPARE(TFrmChangUser::statusText(session().UserName), QStringLiteral(" 操作员:   王五"));
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            // Later checks are made for the new operator.
            QVERIFY(!CheckPower(QStringLiteral("Pow_Find"), QStringLiteral("0602")));
        } else {
            QCOMPARE(p->messages.size(), 1);
            QCOMPARE(p->messages[0].text, QStringLiteral("口令错误,请重新输入！"));
            QCOMPARE(p->messages[0].caption, QStringLiteral("Zorvan软件提示"));
            QCOMPARE(p->messages[0].icon, Prompter::Icon::Error);
            QCOMPARE(session().UserName, Admin);
            QCOMPARE(changed.size(), 0);
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
        }
        // Changing operator keeps the account name and writes no operation log row.
        QCOMPARE(session().AccountName, QStringLiteral("演示公司"));
        QCOMPARE(scalarSql(dm().CnnMdb(), QStringLiteral("SELECT COUNT(*) FROM czrz_d")).toInt(), logBefore);
    }

    void enterKeys()
    {
        // In the password dialog Enter walks to the next field.
        TModiPwFrm pw;
        keep(pw);
        pw.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pw));
        auto *oldEdit = pw.findChild<QLineEdit *>(QStringLiteral("edtOld"));
        oldEdit->setFocus();
        // In the password dialog, Enter moves focus to the next field. It does not submit, so no
        // message appears.
        QTest::keyClick(oldEdit, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), pw.findChild<QLineEdit *>(QStringLiteral("edtNew")));
        QVERIFY(p->messages.isEmpty());
        pw.hide();

        // In the change-operator dialog Enter confirms.
        runSql(cnn(), QStringLiteral("INSERT INTO Users (Name, Pw) VALUES (?, ?)"),
               {QStringLiteral("Jo"), HashPassword(QStringLiteral("jo-pw"))});
        TFrmChangUser dlg;
        keep(dlg);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto *users = dlg.findChild<QComboBox *>(QStringLiteral("cmbUser"));
        users->setCurrentIndex(users->findText(QStringLiteral("Jo")));
        auto *edit = dlg.findChild<QLineEdit *>(QStringLiteral("edtPassword"));
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("jo-pw"));
        // In the change-operator dialog, Enter submits, so the operator changes and the dialog is
        // accepted.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(session().UserName, QStringLiteral("Jo"));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    // ---- system parameters ----

    void systemParametersStoreNumberAndName()
    {
        // Both values are preloaded in the settings store, and the dialog must show them when it
        // opens.
        RegistryKey().setValue(SettingNames::CompID, QStringLiteral("07"));
        RegistryKey().setValue(SettingNames::CompayName, QStringLiteral("旧公司"));
        TFrmSetSys dlg;
        keep(dlg);
        // A dialog border: the window cannot be resized.
        dlg.layout()->activate();
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
        auto *number = dlg.findChild<QLineEdit *>(QStringLiteral("edtMachineNo"));
        auto *company = dlg.findChild<QLineEdit *>(QStringLiteral("edtCompany"));
        QCOMPARE(number->text(), QStringLiteral("07"));
        QCOMPARE(company->text(), QStringLiteral("旧公司"));

        number->setText(QStringLiteral("01"));
        company->setText(QStringLiteral("新公司"));
        // The spy is attached before OK, so exactly one change signal is counted.
        QSignalSpy changed(&dlg, &TFrmSetSys::machineNumberChanged);
        click(&dlg, "btnOk");

        QVERIFY(p->messages.isEmpty());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(RegistryKey().value(SettingNames::CompID), QStringLiteral("01"));
        QCOMPARE(RegistryKey().value(SettingNames::CompayName), QStringLiteral("新公司"));
        // Saving stores both values and also sets the session's machine number.
        QCOMPARE(session().MachineNo, QStringLiteral("01"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(TFrmSetSys::statusText(changed[0][0].toString()), QStringLiteral("本机编号: 01"));

        // The next bill number is counted for machine "01".
        const QString bill = NewBillId(QStringLiteral("SaleMaster"), QStringLiteral("I"));
        // NewBillId must already use the new machine number. ConsumeBillId must then record one
        // counter row under it.
        QVERIFY(bill.startsWith(QStringLiteral("XS240305")));
        ConsumeBillId(QStringLiteral("SaleMaster"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BillId WHERE WorkID = ?"), {QStringLiteral("01")}), 1);
    }

    void systemParametersRefuseToCloseOn00_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("stored");
        // The same number is refused on OK, on Cancel and on the close box. When no number has
        // been stored, Cancel is refused in the same way.
        QTest::newRow("ok") << QStringLiteral("ok") << QStringLiteral("00");
        QTest::newRow("cancel") << QStringLiteral("cancel") << QStringLiteral("00");
        QTest::newRow("close box") << QStringLiteral("close") << QStringLiteral("00");
        QTest::newRow("cancel, never stored") << QStringLiteral("cancel") << QString();
    }
    void systemParametersRefuseToCloseOn00()
    {
        QFETCH(QString, way);
        QFETCH(QString, stored);
        RegistryKey().setValue(SettingNames::CompID, stored);
        TFrmSetSys dlg;
        keep(dlg);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // One helper performs the chosen way of leaving, so each attempt is made the same way
        // twice.
        auto leave = [&] {
            if (way == QLatin1String("ok")) click(&dlg, "btnOk");
            else if (way == QLatin1String("cancel")) click(&dlg, "btnCancel");
            else dlg.close();
        };
        leave();
        // The refusal keeps the dialog open, shows one warning, and leaves the stored value
        // untouched.
        QVERIFY(dlg.isVisible());
        QCOMPARE(p->texts(), QStringList{QStringLiteral("本机编号不能为00")});
        QCOMPARE(p->messages[0].icon, Prompter::Icon::Warning);
        QCOMPARE(p->messages[0].caption, QStringLiteral("Zorvan软件提示"));
        QCOMPARE(RegistryKey().value(SettingNames::CompID), stored);

        // Another number lets the dialog go; only "确定" stores it.
        p->clear();
        dlg.findChild<QLineEdit *>(QStringLiteral("edtMachineNo"))->setText(QStringLiteral("03"));
        leave();
        // With another number every way closes quietly, but only OK writes it.
        QVERIFY(!dlg.isVisible());
        QVERIFY(p->messages.isEmpty());
        QCOMPARE(RegistryKey().value(SettingNames::CompID), way == QLatin1String("ok") ? QStringLiteral("03") : stored);
    }

    void systemParametersRefuseIncompleteNumber()
    {
        RegistryKey().setValue(SettingNames::CompID, QStringLiteral("05"));
        TFrmSetSys dlg;
        keep(dlg);
        // A one-digit number is refused on OK with one message, and the stored value stays.
        dlg.findChild<QLineEdit *>(QStringLiteral("edtMachineNo"))->setText(QStringLiteral("4"));
        click(&dlg, "btnOk");
        QCOMPARE(p->messages.size(), 1);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(RegistryKey().value(SettingNames::CompID), QStringLiteral("05"));
    }

    // ---- commands of the main window ----

    void commandsOpenTheAdminWindows_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("modal");
        // The users-and-rights window opens as an MDI child, while the other three commands run as
        // modal dialogs through the prompter.
        QTest::newRow("users and rights") << QStringLiteral("sys.powerset") << QStringLiteral("TFrmPoweSet") << false;
        QTest::newRow("change operator") << QStringLiteral("sys.changeuser") << QStringLiteral("TFrmChangUser") << true;
        QTest::newRow("change password") << QStringLiteral("sys.password") << QStringLiteral("TModiPwFrm") << true;
        QTest::newRow("system parameters") << QStringLiteral("sys.setsys") << QStringLiteral("TFrmSetSys") << true;
    }
    void commandsOpenTheAdminWindows()
    {
        QFETCH(QString, command);
        QFETCH(QString, window);
        QFETCH(bool, modal);
        // The admin windows are registered before the main window is built, so their commands can
        // be run.
        registerAdminWindows();
        RegistryKey().setValue(SettingNames::CompID, QStringLiteral("05"));
        TMainFrm main;
        // Command states are refreshed before the command is run.
        main.updateCommandStates();

        // runCommand returns the opened child window. For modal commands, the prompter's dialog
        // list is checked instead.
        QWidget *w = main.runCommand(command);
        if (modal) {
            QCOMPARE(p->dialogs, QStringList{window});
        } else {
            QVERIFY(w);
            QCOMPARE(w->objectName(), window);
            QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
        }

        // Refused for a user without the right: nothing opens.
        addUser(QStringLiteral("Hank"), QStringLiteral("pw"));
        // The new user has no rights, so the same command must be refused with one message and
        // open nothing.
        session().UserName = QStringLiteral("Hank");
        p->clear();
        QVERIFY(!main.runCommand(command));
        QCOMPARE(p->texts(), QStringList{Denied});
        QVERIFY(p->dialogs.isEmpty());
        // The MDI window opened earlier is still there, so its count stays one.
        QCOMPARE(main.mdiArea()->subWindowList().size(), modal ? 0 : 1);
    }

    void changeOperatorRewritesStatusPanel()
    {
        registerAdminWindows();
        addUser(QStringLiteral("Ivy"), QStringLiteral("ivy-pw"));
        TMainFrm main;
        main.updateCommandStates();
        main.refreshStatusPanels();
        QCOMPARE(main.panelText(0), QStringLiteral(" 操作员:   管理员"));
        p->clear();
        QString panelWhileOpen;
        // The panel is read inside the script, while the dialog is still running. It must already
        // show the new operator, so the panel follows the dialog's change signal rather than
        // waiting for the dialog to return.
        p->dialogScripts.enqueue([&](QDialog *d) {
            auto *users = d->findChild<QComboBox *>(QStringLiteral("cmbUser"));
            users->setCurrentIndex(users->findText(QStringLiteral("Ivy")));
            d->findChild<QLineEdit *>(QStringLiteral("edtPassword"))->setText(QStringLiteral("ivy-pw"));
            d->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
            panelWhileOpen = main.panelText(0);
            return d->result();
        });
        main.runCommand(QStringLiteral("sys.changeuser"));
        QVERIFY(p->messages.isEmpty());
        QCOMPARE(panelWhileOpen, QStringLiteral(" 操作员:   Ivy"));
        QCOMPARE(main.panelText(0), QStringLiteral(" 操作员:   Ivy"));
        QCOMPARE(session().UserName, QStringLiteral("Ivy"));
    }

    // ---- operation log viewer ----

    void operationLogNewestFirst()
    {
        // Each WriteLoginLog closes the previous sign-in at the current clock. A call with an
        // empty user adds no sign-in row, so the viewer shows two rows.
        WriteLoginLog(Admin, QStringLiteral("演示公司"));
        Clock::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        WriteLoginLog(QString(), QString());
        Clock::setNow(QDateTime(QDate(2024, 3, 6), QTime(8, 15)));
        WriteLoginLog(QStringLiteral("张三"), QStringLiteral("演示公司"));
        WriteOperLog(QStringLiteral("修改口令"), QStringLiteral("修改"), QStringLiteral("备注一"));

        TFrmOperLog w;

        keep(w);
        OperLogModel *m = w.logModel();
        QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Rows come newest sign-in first. The older sign-in has its sign-out time and no
        // operation, so its module cell is empty.
        QCOMPARE(m->rowCount(), 2);
        auto cell = [m](int r, int c) { return m->data(m->index(r, c)).toString(); };
        QCOMPARE(cell(0, OperLogModel::UserCol), QStringLiteral("张三"));
        QCOMPARE(cell(0, OperLogModel::SignInCol), QStringLiteral("2024-03-06 08:15"));
        QCOMPARE(cell(0, OperLogModel::SignOutCol), QString());
        QCOMPARE(cell(0, OperLogModel::ModuleCol), QStringLiteral("修改口令"));
        QCOMPARE(cell(0, OperLogModel::RemarkCol), QStringLiteral("备注一"));
        QCOMPARE(cell(1, OperLogModel::UserCol), Admin);
        QCOMPARE(cell(1, OperLogModel::AccountCol), QStringLiteral("演示公司"));
        QCOMPARE(cell(1, OperLogModel::SignOutCol), QStringLiteral("2024-03-05 10:00"));
        QCOMPARE(cell(1, OperLogModel::ModuleCol), QString());
        // The grid shows the same two rows as the model.
        QCOMPARE(w.grid()->rowCount(), 2);
        QVERIFY(p->messages.isEmpty());
    }

    // A log longer than a page: pages give every row once, newest sign-in first and its newest operation
    // first, sign-ins without operations included; export reaches the last page.
    void operationLogPages()
    {
        const QSqlDatabase db = dm().CnnMdb();
        QStringList expected;   // sign-in number and remark, in the order shown
        {
            Transaction tx(db);
            // 260 sign-ins are numbered 1 to 260, and sign-in s gets s % 3 operations. For
            // example, s = 3 gets none and is shown as "3|", while s = 5 gets two operations at
            // the same minute.
            for (int s = 1; s <= 260; ++s) {
                runSql(db, QStringLiteral("INSERT INTO czrz_m (sj_xh, sj_user, ztmc, sj_time) VALUES (?, ?, ?, ?)"),
                       {s, QStringLiteral("U%1").arg(s % 7), QStringLiteral("演示公司"), QStringLiteral("2024-03-01 08:00:00")});
                // 0 to 2 operations, two of them at the same minute.
                QStringList ops;
                // The minute is k, except when s is a multiple of 5, where both operations share
                // minute 00. This gives equal times.
                for (int k = 0; k < s % 3; ++k) {
                    const QString remark = QStringLiteral("r%1-%2").arg(s).arg(k);
                    runSql(db, QStringLiteral("INSERT INTO czrz_d (sj_xh, mk_mc, cz_mc, cz_time, cz_bz) VALUES (?, ?, ?, ?, ?)"),
                           {s, QStringLiteral("模块"), QStringLiteral("操作"),
                            QStringLiteral("2024-03-01 09:%1:00").arg(s % 5 == 0 ? 0 : k, 2, 10, QLatin1Char('0')), remark});
                    ops << remark;
                }
                QStringList shown;
                // A sign-in with no operations still shows as one row with an empty remark.
                if (ops.isEmpty()) shown << QStringLiteral("%1|").arg(s);
                // Newest first; equal times by the later row first.
                for (auto it = ops.crbegin(); it != ops.crend(); ++it) shown << QStringLiteral("%1|%2").arg(s).arg(*it);
                // Each block is put in front of the rest, so the highest sign-in number comes
                // first.
                expected = shown + expected;
            }
            tx.commit();
        }
        TFrmOperLog w;
        keep(w);
        OperLogModel *m = w.logModel();
        // Only the first page is loaded when the window opens.
        QCOMPARE(m->rowCount(), PagedTableModel::PageSize);
        auto shownRows = [m] {
            QStringList out;
            for (int r = 0; r < m->rowCount(); ++r)
                out << m->data(m->index(r, OperLogModel::SeqCol)).toString() + u'|'
                           + m->data(m->index(r, OperLogModel::RemarkCol)).toString();
            return out;
        };
        // The first page must be exactly the first PageSize expected rows.
        QCOMPARE(shownRows(), expected.mid(0, PagedTableModel::PageSize));
        while (m->canFetchMore({})) m->fetchMore({});
        // Fetching every page gives each row once, in order.
        QCOMPARE(shownRows(), expected);
        // refresh goes back to the first page only.
        w.refresh();
        QCOMPARE(m->rowCount(), PagedTableModel::PageSize);
        // Export returns every row of the log, not just the page that is loaded.
        QCOMPARE(w.grid()->exportRows().size(), expected.size());
        // The model tester fetches after every change; a refresh under it still gives each row once in order.
        QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        w.refresh();
        while (m->canFetchMore({})) m->fetchMore({});
        QCOMPARE(shownRows(), expected);
    }
};

SD_TEST_MAIN(TestShellAdmin)
#include "test_shelladmin.moc"
