// Change account set on both backends: a switch re-points Cnn and the process-wide values and writes the
// sign-out/sign-in rows; a cancelled or failed switch goes back to where it started.
#include "accountsets.h"
#include "db.h"
#include "passwords.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdm.h"
#include "testbackends.h"
#include "testmain.h"
#include "tfrmchangezhtao.h"
#include "utilty.h"
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

namespace test_changeaccountset {

namespace {
// Name of the second account set, created in init under code "002"; the tests find it in the set
// list by this text, and findText gives -1 for a name that is not listed.
const QString Second = QStringLiteral("分公司");

// Name of the account set Cnn is really connected to, read from the database itself.
QString connectedMarker()
{
    // The LIKE pattern matches only the marker user that init puts into each account set (marker1
    // in "001", marker2 in "002"). The result shows which database Cnn is really open on, whatever
    // session() says.
    return scalarSql(dm().Cnn(), QStringLiteral("SELECT Name FROM Users WHERE Name LIKE ?"), {QStringLiteral("marker%")}).toString();
}

// One row of the log table as read back; signedOut is true once the row's third column is no
// longer null.
struct SignIn { QString user, set; bool signedOut; };
QList<SignIn> signIns()
{
    QList<SignIn> rows;
    // Ordered by sj_xh so rows come back in the order they were written, and rows[0] is always the
    // oldest sign-in.
    QSqlQuery q = runSql(dm().CnnMdb(), QStringLiteral("SELECT sj_user, ztmc, xj_time FROM czrz_m ORDER BY sj_xh"));
    while (q.next()) rows.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), !q.value(2).isNull()});
    return rows;
}
}

// Every test runs once per backend row from addBackendRows. init rebuilds the same starting point
// each time: two account sets, connected to "001" as the admin user, with one open sign-in row.
class TestChangeAccountSet : public QObject {
    Q_OBJECT
    ScriptedPrompter *sp = nullptr;

    // Picks the account set by name, leaves the list (connect), picks the user, types the password, confirms.
    static void fill(TfrmChangezhtao *f, const QString &set, const QString &user, const QString &password)
    {
        // Choosing an entry alone does not connect: leaveingTheListConnects shows the user list
        // stays empty until the list is left.
        f->setBox()->setCurrentIndex(f->setBox()->findText(set));
        // Stands in for the focus leaving the set box. Only after this call does userBox hold the
        // chosen set's users, so the user lookup must come after it.
        f->accountSetChosen();
        f->userBox()->setCurrentIndex(f->userBox()->findText(user));
        f->passwordEdit()->setText(password);
        // The password goes in exactly as given: switchesAndLogs passes " zs " with spaces and
        // still expects the switch to succeed against the stored "zs".
        f->confirm();
    }

    // Checks both sides of a switch. The process-wide session values and the database Cnn is
    // really on (through its marker) must agree, so a switch that updates only one of them fails
    // here.
    void expectAt(const QString &code, const QString &name, const QString &marker, const QString &user)
    {
        QCOMPARE(session().AccountCode, code);
        QCOMPARE(session().AccountName, name);
        QCOMPARE(session().UserName, user);
        QVERIFY(dm().accountSetOpen());
        QCOMPARE(connectedMarker(), marker);
    }

private slots:
    void initTestCase_data() { TestDb::addBackendRows(); }
    // Installed once for the whole run; init clears its queued dialog scripts and recorded
    // messages before each test.
    void initTestCase() { sp = ScriptedPrompter::install(); }
    void init()
    {
        TESTDB_SETUP();
        sp->clear();
        QString error;
        // Creates "002" with boss2 as its first user, so there are two sets to switch between.
        QVERIFY2(AccountSets::create({QStringLiteral("002"), Second, {}, {}}, QStringLiteral("boss2"), &error), qPrintable(error));
        // A user only in "002", and a marker user in each account set to tell them apart.
        QVERIFY(dm().openAccountSet(QStringLiteral("002"), &error));
        runSql(dm().Cnn(), QStringLiteral("INSERT INTO Users (Name, Pw) VALUES (?, ?)"), {QStringLiteral("张三"), HashPassword(QStringLiteral("zs"))});
        runSql(dm().Cnn(), QStringLiteral("INSERT INTO Users (Name, Pw) VALUES (?, ?)"), {QStringLiteral("marker2"), HashPassword(QStringLiteral("m"))});
        QVERIFY(dm().openAccountSet(QStringLiteral("001"), &error));
        runSql(dm().Cnn(), QStringLiteral("INSERT INTO Users (Name, Pw) VALUES (?, ?)"), {QStringLiteral("marker1"), HashPassword(QStringLiteral("m"))});
        // The one sign-in row every test starts from. The sign-in counts below compare against
        // this baseline of one.
        WriteLoginLog(QStringLiteral("管理员"), QStringLiteral("演示公司"));
    }
    void cleanup() { TestDb::tearDown(); }

    void switchesAndLogs()
    {
        int changedCalls = 0;
        QString userSeenByCallback;
        bool fixedSize = false;
        // The script runs when ShowChangeAccountSet shows its modal dialog, and its return value
        // is taken as the dialog's result.
        sp->dialogScripts.enqueue([&fixedSize](QDialog *d) {
            auto *f = qobject_cast<TfrmChangezhtao *>(d);
            // A dialog border: the window cannot be resized.
            f->layout()->activate();
            // After the layout is activated, equal minimum and maximum sizes mean the window
            // cannot be resized.
            fixedSize = f->minimumSize() == f->maximumSize();
            fill(f, Second, QStringLiteral("张三"), QStringLiteral(" zs "));
            return d->result();
        });
        // The callback must fire exactly once after a successful switch. Reading
        // session().UserName inside it shows the session already holds the new user when it runs.
        const bool switched = ShowChangeAccountSet(nullptr, [&] { ++changedCalls; userSeenByCallback = session().UserName; });
        QVERIFY(switched);
        QVERIFY(fixedSize);
        QVERIFY(sp->messages.isEmpty());
        QCOMPARE(changedCalls, 1);
        QCOMPARE(userSeenByCallback, QStringLiteral("张三"));
        expectAt(QStringLiteral("002"), Second, QStringLiteral("marker2"), QStringLiteral("张三"));

        const QList<SignIn> rows = signIns();
        // Two rows: the starting sign-in, now closed, and a new open one for the new user in the
        // second set.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].user, QStringLiteral("管理员"));
        QVERIFY(rows[0].signedOut);
        QCOMPARE(rows[1].user, QStringLiteral("张三"));
        QCOMPARE(rows[1].set, Second);
        QVERIFY(!rows[1].signedOut);
        // The change is recorded under the old sign-in record.
        QSqlQuery q = runSql(dm().CnnMdb(), QStringLiteral("SELECT d.mk_mc, d.cz_mc, d.cz_bz, m.sj_user FROM czrz_d d JOIN czrz_m m ON m.sj_xh = d.sj_xh"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("更换帐套登录"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("登录"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("更换帐套名称为：") + Second);
        QCOMPARE(q.value(3).toString(), QStringLiteral("管理员"));
        QVERIFY(!q.next());
        // Rights now answer for the new user in the new account set (no rights granted there).
        QVERIFY(!CheckPower(QStringLiteral("Pow_Find"), QStringLiteral("0101")));
    }

    void switchToSameAccountSetSignsInAgain()
    {
        sp->dialogScripts.enqueue([](QDialog *d) {
            fill(qobject_cast<TfrmChangezhtao *>(d), QStringLiteral("演示公司"), QStringLiteral("管理员"), TestDb::AdminPassword);
            return d->result();
        });
        // Choosing the set that is already open, with the same user, still counts as a switch. The
        // old row is closed and a new one written, which gives two rows.
        QVERIFY(ShowChangeAccountSet());
        expectAt(QStringLiteral("001"), QStringLiteral("演示公司"), QStringLiteral("marker1"), QStringLiteral("管理员"));
        QCOMPARE(signIns().size(), 2);
    }

    void cancelOrFailureGoesBack_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("messages");
        // An empty password makes the script only choose the set and then cancel; the other rows
        // also try to confirm first.
        QTest::newRow("cancel after choosing") << QString() << QString() << QStringList();
        QTest::newRow("wrong password") << QStringLiteral("张三") << QStringLiteral("nope")
                                        << QStringList{QStringLiteral("用户口令错误,请重新输入 ！")};
        QTest::newRow("no user") << QString() << QStringLiteral("x") << QStringList{QStringLiteral("用户名称不能为空！")};
        // A user of the old account set only.
        QTest::newRow("user missing there") << QStringLiteral("marker1") << QStringLiteral("m")
                                            << QStringList{QStringLiteral("用户名称不能为空！")};
    }
    // Every row connects to "002" first and then cancels. The checks at the end show that the
    // cancel takes session and Cnn back to "001" and writes nothing to the log.
    void cancelOrFailureGoesBack()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QStringList, messages);
        bool onNew = false;
        bool yellow = false;
        // Checked right after accountSetChosen: both the session and Cnn must already be on "002",
        // so the final checks prove a real connection was undone.
        sp->dialogScripts.enqueue([&](QDialog *d) {
            auto *f = qobject_cast<TfrmChangezhtao *>(d);
            f->setBox()->setCurrentIndex(f->setBox()->findText(Second));
            f->accountSetChosen();
            onNew = session().AccountCode == QStringLiteral("002") && connectedMarker() == QStringLiteral("marker2");
            if (!password.isEmpty()) {
                f->userBox()->setCurrentIndex(f->userBox()->findText(user));
                f->passwordEdit()->setText(password);
                f->confirm();
                // Read after the failed confirm; on a wrong password the field's base colour must
                // turn yellow.
                yellow = f->passwordEdit()->palette().color(QPalette::Base) == QColor(Qt::yellow);
            }
            f->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
            return d->result();
        });
        // The callback fails the test if it ever runs, because no row may complete a switch.
        QVERIFY(!ShowChangeAccountSet(nullptr, [] { QFAIL("no switch expected"); }));
        QVERIFY(onNew);
        QCOMPARE(sp->texts(), messages);
        for (const auto &m : sp->messages) QCOMPARE(m.caption, QStringLiteral("Quilmar软件提示"));
        // Only the wrong-password row checks for the yellow field and the Question icon.
        if (messages.value(0).startsWith(QStringLiteral("用户口令"))) {
            QVERIFY(yellow);
            QCOMPARE(sp->messages[0].icon, Prompter::Icon::Question);
        }
        expectAt(QStringLiteral("001"), QStringLiteral("演示公司"), QStringLiteral("marker1"), QStringLiteral("管理员"));
        // Still one row, and it is not signed out: a switch that does not complete closes no
        // sign-in and adds none.
        QCOMPARE(signIns().size(), 1);
        QVERIFY(!signIns()[0].signedOut);
    }

    void wrongPasswordThenRetry()
    {
        sp->dialogScripts.enqueue([](QDialog *d) {
            auto *f = qobject_cast<TfrmChangezhtao *>(d);
            // The first confirm fails with the wrong password, but the dialog stays open, so the
            // script can retype and confirm again in the same dialog.
            fill(f, Second, QStringLiteral("张三"), QStringLiteral("bad"));
            f->passwordEdit()->setText(QStringLiteral("zs"));
            f->confirm();
            return d->result();
        });
        QVERIFY(ShowChangeAccountSet());
        // Only the failed attempt shows a message; the second, successful confirm adds none.
        QCOMPARE(sp->texts(), QStringList{QStringLiteral("用户口令错误,请重新输入 ！")});
        expectAt(QStringLiteral("002"), Second, QStringLiteral("marker2"), QStringLiteral("张三"));
    }

    void emptyChoiceIsRefused()
    {
        sp->dialogScripts.enqueue([](QDialog *d) {
            auto *f = qobject_cast<TfrmChangezhtao *>(d);
            // Confirm with no set chosen; a new dialog starts with index -1 (see
            // listsAreSortedAndUserListFollowsChoice).
            f->confirm();
            return d->result();
        });
        QVERIFY(!ShowChangeAccountSet());
        QCOMPARE(sp->texts(), QStringList{QStringLiteral("帐套名称不能为空！")});
        expectAt(QStringLiteral("001"), QStringLiteral("演示公司"), QStringLiteral("marker1"), QStringLiteral("管理员"));
    }

    void listsAreSortedAndUserListFollowsChoice()
    {
        // Built directly instead of through ShowChangeAccountSet, so no script is involved.
        // Rejecting it at the end must still leave the first set connected.
        TfrmChangezhtao f;
        QCOMPARE(f.objectName(), QStringLiteral("TfrmChangezhtao"));
        QCOMPARE(f.windowTitle(), QStringLiteral("选择帐套"));
        QCOMPARE(f.setBox()->count(), 2);
        // A new dialog starts with no set chosen and an empty user list, even though "001" is
        // open.
        QCOMPARE(f.setBox()->currentIndex(), -1);
        QCOMPARE(f.userBox()->count(), 0);
        f.setBox()->setCurrentIndex(f.setBox()->findText(Second));
        QVERIFY(f.accountSetChosen());
        QStringList users;
        for (int i = 0; i < f.userBox()->count(); ++i) users << f.userBox()->itemText(i);
        QVERIFY(users.contains(QStringLiteral("张三")));
        QVERIFY(!users.contains(QStringLiteral("marker1")));
        QStringList sorted = users;
        // localeAwareCompare orders the names by locale rules, not by code point; the dialog's
        // list must already be in that order.
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
        QCOMPARE(users, sorted);
        // Choosing another entry empties the user list until the list is left.
        f.setBox()->setCurrentIndex(f.setBox()->findText(QStringLiteral("演示公司")));
        // Choosing a different entry drops the users loaded for the previous choice.
        QCOMPARE(f.userBox()->count(), 0);
        f.reject();
        expectAt(QStringLiteral("001"), QStringLiteral("演示公司"), QStringLiteral("marker1"), QStringLiteral("管理员"));
    }

    void leavingTheListConnects()
    {
        TfrmChangezhtao f;
        f.setBox()->setCurrentIndex(f.setBox()->findText(Second));
        // Opening the list's own popup is not leaving it.
        QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
        QCoreApplication::sendEvent(f.setBox(), &popup);
        QCOMPARE(f.userBox()->count(), 0);
        QCOMPARE(session().AccountCode, QStringLiteral("001"));
        // TabFocusReason is a real leave: the chosen set is connected at once, before any confirm.
        QFocusEvent tab(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(f.setBox(), &tab);
        QVERIFY(f.userBox()->findText(QStringLiteral("张三")) >= 0);
        QCOMPARE(session().AccountCode, QStringLiteral("002"));
        QCOMPARE(connectedMarker(), QStringLiteral("marker2"));
        // Rejecting after a connect to "002" must take both the session and Cnn back to "001".
        f.reject();
        expectAt(QStringLiteral("001"), QStringLiteral("演示公司"), QStringLiteral("marker1"), QStringLiteral("管理员"));
    }

    void unreachableAccountSetKeepsCurrent()
    {
        // Listed but its database is gone.
        runSql(dm().CnnMdb(), QStringLiteral("INSERT INTO Zt_Inf (Zt_code, Zt_name, phone, adress) VALUES (?, ?, ?, ?)"),
               {QStringLiteral("009"), QStringLiteral("空壳"), QString(), QString()});
        // The script chooses the entry inserted above, which has no database behind it.
        // accountSetChosen cannot connect, and the script then rejects.
        sp->dialogScripts.enqueue([](QDialog *d) {
            auto *f = qobject_cast<TfrmChangezhtao *>(d);
            f->setBox()->setCurrentIndex(f->setBox()->findText(QStringLiteral("空壳")));
            f->accountSetChosen();
            f->reject();
            return d->result();
        });
        QVERIFY(!ShowChangeAccountSet());
        // Exactly one message, with the program's caption, and nothing switched.
        QCOMPARE(sp->texts(), QStringList{QStringLiteral("不能打开数据库!")});
        QCOMPARE(sp->messages[0].caption, QStringLiteral("Quilmar软件提示"));
        expectAt(QStringLiteral("001"), QStringLiteral("演示公司"), QStringLiteral("marker1"), QStringLiteral("管理员"));
    }
};

SD_TEST_MAIN(TestChangeAccountSet)
} // namespace test_changeaccountset
#include "test_changeaccountset.moc"
