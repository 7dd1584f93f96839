// Account-set manager on both backends: create, administrator check, backup and restore, delete, edit,
// server settings from the manager and the operation log.
#include "accountsets.h"
#include "appsettings.h"
#include "booksetlibrary.h"
#include "clock.h"
#include "db.h"
#include "dbserver.h"
#include "passwords.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdm.h"
#include "testbackends.h"
#include "testmain.h"
#include "tfrmpw.h"
#include "tseversetfrm.h"
#include "tztaddfrm.h"
#include "tztglfrm.h"
#include "utilty.h"
#include "waitpanel.h"
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

namespace test_accountsetmanager {

namespace {
// Caption expected on every message box the manager shows; tests compare each recorded message's
// caption against it.
const QString Caption = QStringLiteral("Zorvan软件提示");

// One operation-log row after trimming: the module (mk_mc), the operation (cz_mc) and the remark
// (cz_bz).
struct LogRow { QString module, operation, remark; };

// Reads every row of czrz_d through CnnMdb, oldest first by cz_time. Each field is trimmed, so
// padded column values compare equal to plain string literals.
QList<LogRow> operLog()
{
    QList<LogRow> rows;
    QSqlQuery q = runSql(dm().CnnMdb(), QStringLiteral("SELECT mk_mc, cz_mc, cz_bz FROM czrz_d ORDER BY cz_time"));
    while (q.next()) rows.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed()});
    return rows;
}

// True when any log row matches all three trimmed fields exactly. The whole log is reread on each
// call, so rows written by the action just run are seen.
bool hasLog(const QString &module, const QString &operation, const QString &remark)
{
    for (const LogRow &r : operLog())
        if (r.module == module && r.operation == operation && r.remark == remark) return true;
    return false;
}

// Returns the trimmed names from Users on the given connection, sorted by name, so two snapshots
// can be compared with QCOMPARE whatever the insertion order was.
QStringList userNames(const QSqlDatabase &db)
{
    QStringList out;
    QSqlQuery q = runSql(db, QStringLiteral("SELECT Name FROM Users ORDER BY Name"));
    while (q.next()) out << q.value(0).toString().trimmed();
    return out;
}
}

// Runs once per backend row from initTestCase_data. Each test drives a TZtglFrm whose dialogs,
// question answers and chosen file names come from ScriptedPrompter queues, then checks the
// account-set list, the server's databases, the czrz_d log and the sign-out time in czrz_m.
class TestAccountSetManager : public QObject {
    Q_OBJECT
    ScriptedPrompter *sp = nullptr;

    // Queues the administrator prompt with that password ("" cancels it).
    void queueAdmin(const QString &password, bool *seen = nullptr)
    {
        // Each queued script handles the next modal dialog and returns its exec result. A dialog
        // that is not a TfrmPW is rejected, and *seen is set to false, so a test can tell whether
        // the password prompt appeared at all.
        sp->dialogScripts.enqueue([password, seen](QDialog *d) {
            auto *pw = qobject_cast<TfrmPW *>(d);
            if (seen) *seen = pw != nullptr;
            // An empty password means cancel: the dialog is rejected without typing anything.
            if (!pw || password.isEmpty()) return int(QDialog::Rejected);
            pw->passwordEdit()->setText(password);
            pw->accept();
            // Returns whatever result accept() left on the dialog, not a fixed Accepted.
            return d->result();
        });
    }
    // Queues the edit dialog of a new account set; returns the messages the dialog showed through *shown.
    void queueAdd(const AccountSetInfo &info, const QString &pw1, const QString &pw2, bool *accepted = nullptr)
    {
        // Fills every field and then calls confirm(), the dialog's own validation. A refused entry
        // leaves the result not Accepted, which *accepted reports back to the test.
        sp->dialogScripts.enqueue([info, pw1, pw2, accepted](QDialog *d) {
            auto *f = qobject_cast<TZtAddFrm *>(d);
            if (!f) return int(QDialog::Rejected);
            f->codeEdit()->setText(info.code);
            f->nameEdit()->setText(info.name);
            f->phoneEdit()->setText(info.phone);
            f->addressEdit()->setText(info.address);
            f->passwordEdit()->setText(pw1);
            f->password2Edit()->setText(pw2);
            f->confirm();
            if (accepted) *accepted = f->result() == QDialog::Accepted;
            return f->result();
        });
    }

private slots:
    // Adds the backend rows, so every test function below runs once for each backend.
    void initTestCase_data() { TestDb::addBackendRows(); }
    // The prompter is installed once for the whole run; init() clears its queues and records
    // before each test.
    void initTestCase() { sp = ScriptedPrompter::install(); }
    void init()
    {
        TESTDB_SETUP();
        sp->clear();
        // Fixes the clock, so date-stamped names are predictable: a backup taken now is named with
        // 20240305.
        Clock::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        // A sign-in row, as the login dialog leaves it.
        WriteLoginLog(QStringLiteral("管理员"), QStringLiteral("演示公司"));
    }
    void cleanup()
    {
        // Drops the fixed time set in init() before the database is torn down.
        Clock::setNow(QDateTime());
        TestDb::tearDown();
    }

    // The setup leaves exactly one account set, 001. The button captions are read in the order
    // findChildren yields them and must match this sequence.
    void listsAccountSets()
    {
        TZtglFrm m;
        QCOMPARE(m.objectName(), QStringLiteral("TZtglFrm"));
        QCOMPARE(m.windowTitle(), QStringLiteral("Zorvan软件"));
        QCOMPARE(m.grid()->model()->rowCount(), 1);
        QCOMPARE(m.grid()->model()->index(0, 0).data().toString(), QStringLiteral("001"));
        QCOMPARE(m.grid()->model()->index(0, 1).data().toString(), QStringLiteral("演示公司"));
        QCOMPARE(m.grid()->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("联系地址"));
        QCOMPARE(m.countText(), QStringLiteral("共有1条记录"));
        QStringList order;
        for (QPushButton *b : m.findChildren<QPushButton *>()) order << b->text();
        QCOMPARE(order, (QStringList{"新增", "修改", "删除", "备份", "恢复", "关闭", "远程设置"}));
    }

    void escapeRunsDeleteEnterInGridCloses()
    {
        TZtglFrm m;
        QVERIFY(m.selectCode(QStringLiteral("001")));
        queueAdmin(QString());
        // Escape is scripted to reach only the administrator prompt, which is cancelled there.
        QTest::keyClick(&m, Qt::Key_Escape);
        // "删除" is the cancel button: Escape starts it behind the administrator prompt, the window stays.
        QCOMPARE(sp->dialogs, QStringList{QStringLiteral("TfrmPW")});
        // result() stays 0 and xj_time stays null, so Escape neither closed the window nor wrote a
        // sign-out.
        QCOMPARE(m.result(), 0);
        QVERIFY(scalarSql(dm().CnnMdb(), QStringLiteral("SELECT xj_time FROM czrz_m")).isNull());
        m.show();
        // Return in the grid closes the window and stamps the sign-out time. The selected account
        // set is not touched.
        QTest::keyClick(m.grid(), Qt::Key_Return);
        QVERIFY(!m.isVisible());
        QVERIFY(!scalarSql(dm().CnnMdb(), QStringLiteral("SELECT xj_time FROM czrz_m")).isNull());
        QVERIFY(AccountSets::exists(QStringLiteral("001")));
    }

    void addAsksPasswordTwiceAndCreates()
    {
        TZtglFrm m;
        bool acceptedFirst = true;
        // First try with two different passwords is refused inside the dialog; the second goes through.
        sp->dialogScripts.enqueue([&acceptedFirst](QDialog *d) {
            auto *f = qobject_cast<TZtAddFrm *>(d);
            if (!f) return int(QDialog::Rejected);
            f->codeEdit()->setText(QStringLiteral("002"));
            // The padded name is compared trimmed in sets[1].name, which shows that creation trims
            // it.
            f->nameEdit()->setText(QStringLiteral(" 新公司 "));
            f->phoneEdit()->setText(QStringLiteral("0571-1234"));
            f->passwordEdit()->setText(QStringLiteral("s3cret"));
            f->password2Edit()->setText(QStringLiteral("s3cre"));
            f->confirm();
            acceptedFirst = f->result() == QDialog::Accepted;
            f->password2Edit()->setText(QStringLiteral("s3cret"));
            f->confirm();
            return f->result();
        });
        m.addSet();
        QVERIFY(!acceptedFirst);
        // messages[0] is the mismatch warning from the first confirm(). The last message is the
        // success notice.
        QCOMPARE(sp->messages.value(0).text, QStringLiteral("两次输入的管理员密码不一致！"));
        QCOMPARE(sp->lastText(), QStringLiteral("已成功新建帐套！"));
        // WaitPanel::lastText holds the text of the wait panel shown during creation.
        QCOMPARE(WaitPanel::lastText(), QStringLiteral("正在新增帐套...，请稍候!"));
        QCOMPARE(sp->messages.last().caption, Caption);
        QCOMPARE(m.countText(), QStringLiteral("共有2条记录"));
        QVERIFY(m.selectCode(QStringLiteral("002")));
        const QList<AccountSetInfo> sets = AccountSets::list();
        // The new set comes second in AccountSets::list().
        QCOMPARE(sets.size(), 2);
        QCOMPARE(sets[1].name, QStringLiteral("新公司"));
        QCOMPARE(sets[1].phone, QStringLiteral("0571-1234"));
        QVERIFY(hasLog(QStringLiteral("帐套管理"), QStringLiteral("新增帐套"), QStringLiteral("新增的帐套编码为：002")));
        // The new account set's administrator has the password typed twice, and no other.
        bool cannot = true;
        // cannot comes back false: the set was reachable and the password was actually compared.
        // The wrong password is then refused the same way.
        QVERIFY(VerifyAdministratorPassword(QStringLiteral("002"), QStringLiteral("s3cret"), &cannot));
        QVERIFY(!cannot);
        QVERIFY(!VerifyAdministratorPassword(QStringLiteral("002"), QStringLiteral("s3cre"), &cannot));
        QVERIFY(!cannot);
    }

    void addRefusesBadInput_data()
    {
        // Each row gives input the dialog must refuse, the single message expected and its icon.
        // Empty or badly formed fields get Information; duplicates and mismatched passwords get
        // Warning.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pw1");
        QTest::addColumn<QString>("pw2");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        const int info = int(Prompter::Icon::Information), warn = int(Prompter::Icon::Warning);
        // A code of one space counts as empty, so the code is trimmed before the emptiness check.
        QTest::newRow("empty code") << " " << "甲" << "p" << "p" << "帐套编号不能为空！" << info;
        QTest::newRow("empty name") << "003" << "  " << "p" << "p" << "帐套名称不能为空！" << info;
        QTest::newRow("same code") << "001" << "甲" << "p" << "p" << "帐套编号不许重复,请重新输入！" << warn;
        QTest::newRow("same name") << "003" << "演示公司" << "p" << "p" << "帐套名称不许重复,请重新输入！" << warn;
        // A quote or a path separator in the code is refused by the same letters-and-digits rule.
        QTest::newRow("code with quote") << "0';--" << "甲" << "p" << "p" << "帐套编号只能由字母和数字组成！" << info;
        QTest::newRow("code as path") << "../x" << "甲" << "p" << "p" << "帐套编号只能由字母和数字组成！" << info;
        // Whitespace-only passwords count as empty.
        QTest::newRow("empty password") << "003" << "甲" << " " << " " << "管理员密码不能为空！" << info;
        QTest::newRow("passwords differ") << "003" << "甲" << "p1" << "p2" << "两次输入的管理员密码不一致！" << warn;
    }
    void addRefusesBadInput()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, pw1);
        QFETCH(QString, pw2);
        QFETCH(QString, message);
        QFETCH(int, icon);
        TZtglFrm m;
        bool accepted = true;
        // Phone and address are left empty in every row.
        queueAdd({code, name, {}, {}}, pw1, pw2, &accepted);
        m.addSet();
        QVERIFY(!accepted);
        // Exactly one message, so validation stops at the first failing check.
        QCOMPARE(sp->texts(), QStringList{message});
        QCOMPARE(int(sp->messages[0].icon), icon);
        QCOMPARE(sp->messages[0].caption, Caption);
        QCOMPARE(AccountSets::list().size(), 1);
        // No database 003 appears on the server, not even for rows that would pass the code
        // checks.
        QVERIFY(!dm().server()->databaseExists(QStringLiteral("003")));
    }

    void addRefusesLeftOverDatabase()
    {
        // A database of that code without its Zt_Inf row (left by someone else) is not overwritten.
        QString error;
        // Creates database 004 straight on the server with administrator password "x". It bypasses
        // AccountSets, so no Zt_Inf row exists for it.
        QVERIFY2(dm().server()->createDatabase(QStringLiteral("004"), QStringLiteral("x"), &error), qPrintable(error));
        TZtglFrm m;
        queueAdd({QStringLiteral("004"), QStringLiteral("乙"), {}, {}}, QStringLiteral("p"), QStringLiteral("p"));
        m.addSet();
        // Refused with the physical-file message, and the list stays at one set.
        QCOMPARE(sp->lastText(), QStringLiteral("在系统目录下己有此物理文件名！"));
        QCOMPARE(AccountSets::list().size(), 1);
        bool cannot = false;
        // The leftover's own password still verifies, showing its contents were not replaced.
        QVERIFY(VerifyAdministratorPassword(QStringLiteral("004"), QStringLiteral("x"), &cannot));
    }

    void administratorCheckGuardsEveryCommand_data()
    {
        // Object names of the four buttons that must pass the administrator check first.
        QTest::addColumn<QString>("command");
        QTest::newRow("modify") << "btnModify";
        QTest::newRow("delete") << "btnDelete";
        QTest::newRow("backup") << "btnBackup";
        QTest::newRow("restore") << "btnRestore";
    }
    void administratorCheckGuardsEveryCommand()
    {
        QFETCH(QString, command);
        TZtglFrm m;
        QVERIFY(m.selectCode(QStringLiteral("001")));
        bool prompted = false;
        // Prefixing the real password makes sure it cannot match.
        queueAdmin(QStringLiteral("wrong-") + TestDb::AdminPassword, &prompted);
        m.button(command)->click();
        QVERIFY(prompted);
        // A wrong password yields only the warning. No confirmation question or file dialog
        // follows, nothing is changed, and no log row is written.
        QCOMPARE(sp->texts(), QStringList{QStringLiteral("管理员密码不对！")});
        QCOMPARE(sp->messages[0].icon, Prompter::Icon::Warning);
        QCOMPARE(sp->messages[0].caption, Caption);
        QCOMPARE(sp->dialogs, QStringList{QStringLiteral("TfrmPW")});
        QVERIFY(sp->fileDialogCaptions.isEmpty());
        QCOMPARE(AccountSets::list().size(), 1);
        QVERIFY(dm().server()->databaseExists(QStringLiteral("001")));
        QVERIFY(operLog().isEmpty());

        // Cancelling the prompt abandons silently.
        sp->clear();
        // Cancelling the prompt leaves no message, and the password dialog is the only dialog
        // recorded.
        queueAdmin(QString());
        m.button(command)->click();
        QVERIFY(sp->messages.isEmpty());
        QCOMPARE(sp->dialogs.size(), 1);
    }

    void administratorCheckTrimsTypedPassword()
    {
        bool cannot = true;
        // Spaces around the typed password are trimmed before comparison, so it still matches.
        QVERIFY(VerifyAdministratorPassword(QStringLiteral("001"), u' ' + TestDb::AdminPassword + u' ', &cannot));
        // An empty password fails while cannot stays false, because the set itself was reachable.
        QVERIFY(!VerifyAdministratorPassword(QStringLiteral("001"), QString(), &cannot));
        QVERIFY(!cannot);
        // An account set that cannot be reached is reported as such, not as a wrong password.
        QVERIFY(!VerifyAdministratorPassword(QStringLiteral("NOSUCH"), TestDb::AdminPassword, &cannot));
        QVERIFY(cannot);
    }

    void backupThenRestoreGivesBackTheBackup()
    {
        TZtglFrm m;
        QVERIFY(m.selectCode(QStringLiteral("001")));
        // Snapshot taken before the backup; the restore must bring back exactly this list.
        const QStringList usersBefore = userNames(dm().Cnn());
        QVERIFY(!usersBefore.isEmpty());

        queueAdmin(TestDb::AdminPassword);
        // No Yes/No answer is queued here, yet the backup goes ahead, as the success message
        // shows.
        m.backupSet();
        QCOMPARE(sp->texts(), (QStringList{QStringLiteral("备份帐套名称是：演示公司"), QStringLiteral("已成功备份帐套！")}));
        QCOMPARE(sp->messages[0].icon, Prompter::Icon::Warning);
        QCOMPARE(sp->messages[0].buttons, Prompter::Yes | Prompter::No);
        QCOMPARE(WaitPanel::lastText(), QStringLiteral("正在备份帐套，请稍候!"));
        // The file name is the set's name followed by the fixed date: 演示公司 + 20240305. The log
        // remark uses the code instead: 001 + 20240305 gives 00120240305.
        const QString file = dm().server()->backupFolder() + QStringLiteral("/演示公司20240305");
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
        QVERIFY(hasLog(QStringLiteral("帐套管理"), QStringLiteral("帐套备份"), QStringLiteral("帐套名称备份为：00120240305")));

        // Rows added after the backup, and one changed.
        runSql(dm().Cnn(), QStringLiteral("INSERT INTO Users (Name, Pw) VALUES (?, ?)"), {QStringLiteral("后来者"), HashPassword(QStringLiteral("x"))});
        QCOMPARE(userNames(dm().Cnn()).size(), usersBefore.size() + 1);

        sp->clear();
        queueAdmin(TestDb::AdminPassword);
        // Restore consumes the queues in order: the password prompt, the Yes/No warning, then the
        // file dialog returning this backup.
        sp->answers.enqueue(Prompter::Yes);
        sp->fileNames.enqueue(file);
        m.restoreSet();
        // \r separates the lines of the warning text, and this warning uses the Information icon.
        QCOMPARE(sp->texts(), (QStringList{QStringLiteral("恢复帐套名称是：演示公司\r<警告！>会造成严重后果\r请慎用此操作！！！"),
                                           QStringLiteral("已成功恢复帐套！")}));
        QCOMPARE(sp->messages[0].icon, Prompter::Icon::Information);
        QCOMPARE(WaitPanel::lastText(), QStringLiteral("正在恢复帐套，请稍候!"));
        QVERIFY(hasLog(QStringLiteral("帐套管理"), QStringLiteral("恢复帐套"), QStringLiteral("恢复帐套名称为：001")));
        // The open account set reads the restored data.
        QVERIFY(dm().accountSetOpen());
        // The set stays open, and its connection now reads the backup's user list without the row
        // added later. The administrator password still verifies.
        QCOMPARE(userNames(dm().Cnn()), usersBefore);
        bool cannot = true;
        QVERIFY(VerifyAdministratorPassword(QStringLiteral("001"), TestDb::AdminPassword, &cannot));
    }

    void backupAnsweredNoWritesNothing()
    {
        TZtglFrm m;
        queueAdmin(TestDb::AdminPassword);
        // A correct password followed by No: only the question is shown, no file is written and
        // the log stays empty.
        sp->answers.enqueue(Prompter::No);
        m.backupSet();
        QCOMPARE(sp->messages.size(), 1);
        QVERIFY(!QFileInfo::exists(dm().server()->backupFolder() + QStringLiteral("/演示公司20240305")));
        QVERIFY(operLog().isEmpty());
    }

    void restoreOfBadFileKeepsData()
    {
        TZtglFrm m;
        const QStringList usersBefore = userNames(dm().Cnn());
        // The temporary directory and the junk file inside it are removed when the test returns.
        QTemporaryDir dir;
        const QString junk = dir.filePath(QStringLiteral("junk"));
        {
            QFile f(junk);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("this is not a backup");
        }
        queueAdmin(TestDb::AdminPassword);
        sp->answers.enqueue(Prompter::Yes);
        sp->fileNames.enqueue(junk);
        m.restoreSet();
        // The failure notice uses the Question icon. The open set and its users are unchanged.
        QCOMPARE(sp->lastText(), QStringLiteral("恢复帐套不成功！"));
        QCOMPARE(sp->messages.last().icon, Prompter::Icon::Question);
        QVERIFY(dm().accountSetOpen());
        QCOMPARE(userNames(dm().Cnn()), usersBefore);

        // No file chosen: nothing happens after the question.
        sp->clear();
        queueAdmin(TestDb::AdminPassword);
        sp->answers.enqueue(Prompter::Yes);
        // No file name is queued: the file dialog is shown once and nothing further happens after
        // the question.
        m.restoreSet();
        QCOMPARE(sp->messages.size(), 1);
        QCOMPARE(sp->fileDialogCaptions.size(), 1);
    }

    void deleteWithConfirmation()
    {
        // A second account set to delete; the open one stays.
        QString error;
        // Set 005 has its own administrator password. The prompt checks the selected set's
        // administrator, not the open set's.
        QVERIFY2(AccountSets::create({QStringLiteral("005"), QStringLiteral("待删公司"), {}, {}}, QStringLiteral("pw5"), &error), qPrintable(error));
        TZtglFrm m;
        QVERIFY(m.selectCode(QStringLiteral("005")));
        queueAdmin(QStringLiteral("pw5"));
        // Answering No keeps the set. The warning's default button is No.
        sp->answers.enqueue(Prompter::No);
        m.deleteSet();
        QCOMPARE(sp->texts(), QStringList{QStringLiteral("删除帐套名称是：待删公司\r<警告！>删除后将不能再恢复\r请慎用此操作！！！")});
        QCOMPARE(sp->messages[0].icon, Prompter::Icon::Warning);
        QCOMPARE(sp->messages[0].defaultButton, Prompter::No);
        QVERIFY(AccountSets::exists(QStringLiteral("005")));

        sp->clear();
        queueAdmin(QStringLiteral("pw5"));
        sp->answers.enqueue(Prompter::Yes);
        // Selects 005 again before the confirmed attempt.
        QVERIFY(m.selectCode(QStringLiteral("005")));
        m.deleteSet();
        QCOMPARE(sp->lastText(), QStringLiteral("已成功删除此帐套！"));
        QCOMPARE(WaitPanel::lastText(), QStringLiteral("正在删除帐套...，请稍候!"));
        // Both the Zt_Inf entry and the server database are gone. The count drops back to 1 and
        // the log names the deleted code.
        QVERIFY(!AccountSets::exists(QStringLiteral("005")));
        QVERIFY(!dm().server()->databaseExists(QStringLiteral("005")));
        QCOMPARE(m.countText(), QStringLiteral("共有1条记录"));
        QVERIFY(hasLog(QStringLiteral("帐套管理"), QStringLiteral("删除帐套"), QStringLiteral("删除的帐套名称为：005")));
        // The other account set is untouched and still open.
        QVERIFY(dm().accountSetOpen());
        QVERIFY(!userNames(dm().Cnn()).isEmpty());
    }

    void modifyKeepsCodeAndChecksNames()
    {
        QString error;
        // Set 006 supplies a name for the collision check further down.
        QVERIFY2(AccountSets::create({QStringLiteral("006"), QStringLiteral("另一家"), {}, {}}, QStringLiteral("pw6"), &error), qPrintable(error));
        TZtglFrm m;
        QVERIFY(m.selectCode(QStringLiteral("001")));
        // Same name, new phone: no duplicate-name complaint.
        bool codeLocked = false;
        queueAdmin(TestDb::AdminPassword);
        sp->dialogScripts.enqueue([&codeLocked](QDialog *d) {
            auto *f = qobject_cast<TZtAddFrm *>(d);
            // In modify mode the code edit is disabled and the dialog has no password edit, so the
            // code cannot change.
            codeLocked = f && !f->codeEdit()->isEnabled() && f->passwordEdit() == nullptr;
            f->phoneEdit()->setText(QStringLiteral("88886666"));
            f->confirm();
            return f->result();
        });
        // Keeping the set's own name is not a duplicate, so only the phone changes. The log remark
        // carries the set's name.
        m.modifySet();
        QVERIFY(codeLocked);
        QCOMPARE(sp->texts(), QStringList{QStringLiteral("已成功修改帐套信息！")});
        QCOMPARE(AccountSets::list()[0].phone, QStringLiteral("88886666"));
        QVERIFY(hasLog(QStringLiteral("帐套管理"), QStringLiteral("修改帐套"), QStringLiteral("帐套名称修改为：演示公司")));

        // Another account set's name is refused; the dialog stays open and nothing changes.
        sp->clear();
        bool accepted = true;
        queueAdmin(TestDb::AdminPassword);
        // The script uses another set's name. confirm() refuses it, so the stored name stays 演示公司.
        sp->dialogScripts.enqueue([&accepted](QDialog *d) {
            auto *f = qobject_cast<TZtAddFrm *>(d);
            f->nameEdit()->setText(QStringLiteral("另一家"));
            f->confirm();
            accepted = f->result() == QDialog::Accepted;
            return f->result();
        });
        m.modifySet();
        QVERIFY(!accepted);
        QCOMPARE(sp->texts(), QStringList{QStringLiteral("帐套名称不许重复,请重新输入！")});
        QCOMPARE(AccountSets::list()[0].name, QStringLiteral("演示公司"));
    }

    void closingWritesSignOut()
    {
        {
            // The window is destroyed at the end of this block, after the Close click.
            TZtglFrm m;
            m.button(QStringLiteral("btnClose"))->click();
        }
        // Close writes a sign-out time, unlike the Escape path, which left xj_time null.
        const QVariant out = scalarSql(dm().CnnMdb(), QStringLiteral("SELECT xj_time FROM czrz_m"));
        QVERIFY(out.isValid() && !out.isNull());
    }

    void serverSettingsFromManagerLogsAndEnds()
    {
        bool ended = false;
        // Records the end request instead of ending the process; it is reset after the call so
        // later tests are unaffected.
        setEndProgramHandler([&ended] { ended = true; });
        // The first script receives the manager window shown by ShowAccountSetManager. Clicking
        // btnServer opens the settings dialog, which the second script handles.
        sp->dialogScripts.enqueue([](QDialog *d) {
            qobject_cast<TZtglFrm *>(d)->button(QStringLiteral("btnServer"))->click();
            return d->result();
        });
        sp->dialogScripts.enqueue([](QDialog *d) {
            auto *f = qobject_cast<TSeverSetFrm *>(d);
            // keyClicks types into the existing text, so the saved user name and password differ
            // from the previous ones.
            QTest::keyClicks(f->userEdit(), QStringLiteral("2"));
            QTest::keyClicks(f->passwordEdit(), QStringLiteral("zz"));
            f->confirm();
            return f->result();
        });
        // Returns true here, and the end handler also ran, after the settings were saved from
        // inside the manager.
        const bool endProgram = ShowAccountSetManager();
        setEndProgramHandler({});
        QVERIFY(endProgram);
        QVERIFY(ended);
        QCOMPARE(sp->dialogs, (QStringList{QStringLiteral("TZtglFrm"), QStringLiteral("TSeverSetFrm")}));
        // The user name read back from the registry, including the typed character, must appear in
        // the log remark.
        const QString user = RegistryKey().value(SettingNames::UserName);
        bool found = false;
        for (const LogRow &r : operLog()) {
            if (r.operation != QStringLiteral("远程设置")) continue;
            found = true;
            QCOMPARE(r.module, QStringLiteral("帐套管理"));
            QVERIFY2(r.remark.startsWith(QStringLiteral("用户名:") + user + QStringLiteral(" 服务器(IP地址):")), qPrintable(r.remark));
            QVERIFY(r.remark.contains(QStringLiteral(" 数据库名称:")));
            // The password stays out of the log.
            QVERIFY(!r.remark.contains(ScramblePassword(RegistryKey().value(SettingNames::PassWord), false)));
        }
        QVERIFY(found);
        // Closing the manager this way also wrote the sign-out time.
        QVERIFY(!scalarSql(dm().CnnMdb(), QStringLiteral("SELECT xj_time FROM czrz_m")).isNull());
    }

    void libraryReadsItsOwnKeyAfreshAndWritesNoLog()
    {
        // The library reads its own registry key, separate from the program's default RegistryKey.
        const BooksetProfile &libProfile = BooksetProfile::forLibrary();
        RegistryKey lib(libProfile.keyPath);
        int rowsSeen = -1;
        QString title;
        // Each queued script records how many rows the manager listed and its window title, then
        // rejects it.
        auto queueManager = [this, &rowsSeen, &title] {
            sp->dialogScripts.enqueue([&rowsSeen, &title](QDialog *d) {
                auto *m = qobject_cast<TZtglFrm *>(d);
                rowsSeen = m ? m->rows().size() : -1;
                title = d->windowTitle();
                d->reject();
                return d->result();
            });
        };

        // First call: the library's key names a server that does not answer.
        lib.setValue(SettingNames::ServerKind, QStringLiteral("postgres"));
        lib.setValue(SettingNames::ServerName, QStringLiteral("127.0.0.1"));
        lib.setValue(SettingNames::ServerPort, QStringLiteral("1"));
        queueManager();
        // RunAccountSetLibrary returns 1 even when the connection fails. The manager still opens
        // with an empty grid after two messages whose captions differ only by the trailing "!".
        QCOMPARE(RunAccountSetLibrary(), 1);
        QCOMPARE(sp->texts(), (QStringList{QStringLiteral("无法连接数据库,请重新核对后再重新连接!"), QStringLiteral("不能连接数据库!")}));
        QCOMPARE(sp->messages[0].caption, QStringLiteral("Dravik软件提示!"));
        QCOMPARE(sp->messages[1].caption, QStringLiteral("Dravik软件提示"));
        QCOMPARE(sp->dialogs, QStringList{QStringLiteral("TZtglFrm")});
        QCOMPARE(rowsSeen, 0);
        QCOMPARE(title, QStringLiteral("Dravik软件"));
        // The first call created the company subkey under the library's key.
        QVERIFY(lib.hasSubkey(SettingNames::CompanySubkey));

        // Second call, after the key was pointed at the program's server: read again, and it connects.
        const RegistryKey program;
        // Copies the five connection values from the program's key into the library's key.
        for (const QString &name : {SettingNames::ServerKind, SettingNames::ServerName, SettingNames::ServerPort,
                                    SettingNames::UserName, SettingNames::PassWord})
            lib.setValue(name, program.value(name));
        sp->clear();
        queueManager();
        // No messages and one row on the second call show that the key was read again, not kept
        // from the first call.
        QCOMPARE(RunAccountSetLibrary(), 1);
        QVERIFY(sp->messages.isEmpty());
        QCOMPARE(rowsSeen, 1);

        // Closing the library's manager wrote no sign-out: reconnect the program and look.
        QVERIFY(ConnectServer());
        // xj_time is still null: the library's manager, closed by reject, wrote no sign-out.
        QVERIFY(scalarSql(dm().CnnMdb(), QStringLiteral("SELECT xj_time FROM czrz_m")).isNull());
    }
};

SD_TEST_MAIN(TestAccountSetManager)
} // namespace test_accountsetmanager
#include "test_accountsetmanager.moc"
