/*
 * Deletes all master or all business data after a chain of prompts. Both buttons go through run,
 * which asks for the confirmation code, then offerBackup, then calls deleteAll behind a wait panel
 * and reports the result. The master button shows an extra warning first. offerBackup can stop the
 * run on Cancel or on a failed backup.
 */
#include "tfrmdellall.h"
#include "accountsets.h"
#include "db.h"
#include "dbserver.h"
#include "prompter.h"
#include "session.h"
#include "tdm.h"
#include "tfrmshow.h"
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Maintenance;

namespace {
// Only the label's text colour is set, through its palette.
QLabel *redLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    l->setPalette(p);
    return l;
}
}

TfrmdellAll::TfrmdellAll(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmdellAll"));
    setWindowTitle(Caption);
    auto *info = new QLabel(QStringLiteral("[业务数据]就是销售或进货等等的业务数据.\n[基础数据]就是商品档案、客户、供应商等等静态数据."), this);
    auto *warning = redLabel(QStringLiteral("警告： 数据删除不可恢复! 谨慎操作。"), this);
    auto *code = new QLabel(QStringLiteral("确认码：") + Text::ConfirmCode, this);

    auto *master = new QPushButton(QStringLiteral("删除所有[基础数据]"), this);
    master->setObjectName(QStringLiteral("btnMaster"));
    QPalette p = master->palette();
    p.setColor(QPalette::ButtonText, Qt::red);
    master->setPalette(p);
    auto *business = new QPushButton(QStringLiteral("删除所有[业务数据]"), this);
    business->setObjectName(QStringLiteral("btnBusiness"));
    auto *quit = new QPushButton(QStringLiteral("退出(&Q)"), this);
    quit->setObjectName(QStringLiteral("btnQuit"));
    // With autoDefault off, pressing Enter in the dialog does not click a delete button.
    for (QPushButton *b : {master, business, quit}) b->setAutoDefault(false);
    connect(master, &QPushButton::clicked, this, &TfrmdellAll::deleteMaster);
    connect(business, &QPushButton::clicked, this, &TfrmdellAll::deleteBusiness);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(master);
    buttons->addWidget(business);
    buttons->addWidget(quit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(warning);
    layout->addWidget(code);
    layout->addLayout(buttons);
}

void TfrmdellAll::deleteMaster()
{
    // The warning can only be dismissed; the confirmation code that follows is the real chance to
    // stop.
    prompter().inform(Text::MasterWarning, session().BoxCaption, Prompter::Icon::Warning);
    run(DataSet::Master);
}

void TfrmdellAll::deleteBusiness() { run(DataSet::Business); }

void TfrmdellAll::run(DataSet set)
{
    QString answer;
    // A cancelled prompt or a wrong code ends the run without a message.
    if (!prompter().input(Text::ConfirmCaption, Text::ConfirmPrompt, &answer) || !isConfirmCode(answer)) return;
    // The backup is offered only after the right code, so a wrong code never triggers a backup.
    if (!offerBackup()) return;
    try {
        // The wait panel lives inside the try, so it closes before either message appears.
        TFrmShowGuard wait(this);
        deleteAll(dm().Cnn(), set);
    } catch (const std::exception &e) {
        prompter().inform(Text::DeleteFailed + QString::fromUtf8(e.what()), session().BoxCaption, Prompter::Icon::Error);
        return;
    }
    prompter().inform(Text::Deleted, session().BoxCaption);
}

bool TfrmdellAll::offerBackup()
{
    const auto answer = prompter().ask(Text::BackupQuestion, session().BoxCaption,
                                       Prompter::Yes | Prompter::No | Prompter::Cancel, Prompter::Yes);
    // Yes is the default; No carries on without a backup.
    if (answer == Prompter::Cancel) return false;
    if (answer != Prompter::Yes) return true;
    DbServer *server = dm().server();
    // With no server, the folder is empty, so the backup fails with an empty error text and
    // nothing is deleted.
    const QString folder = server ? server->backupFolder() : QString();
    QString error;
    bool ok = !folder.isEmpty() && QDir().mkpath(folder);
    // The file name comes from the account name, while the backup itself is looked up by the
    // account code.
    const QString file = AccountSets::defaultBackupFile(session().AccountName);
    if (ok) {
        TFrmShowGuard wait(this);
        ok = AccountSets::backup(session().AccountCode, file, &error);
    }
    if (!ok) {
        prompter().inform(Text::BackupFailed + error, session().BoxCaption, Prompter::Icon::Error);
        return false;
    }
    prompter().inform(Text::BackupDone + file, session().BoxCaption);
    return true;
}
