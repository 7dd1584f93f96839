/*
 * Runs the data tidy from a small dialog. runTidy shows the running label and disables both
 * buttons, then calls Maintenance::tidy on the account connection and reports success or the
 * exception text.
 */
#include "tform3.h"
#include "db.h"
#include "maintenance.h"
#include "prompter.h"
#include "session.h"
#include "tdm.h"
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TForm3::TForm3(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm3"));
    setWindowTitle(Caption);
    m_running = new QLabel(QStringLiteral("正在执行,请稍候..."), this);
    m_running->setObjectName(QStringLiteral("lblRunning"));
    m_running->hide();
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_quit = new QPushButton(QStringLiteral("退出"), this);
    m_quit->setObjectName(QStringLiteral("btnQuit"));
    m_ok->setAutoDefault(false);
    m_quit->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TForm3::runTidy);
    connect(m_quit, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_quit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_running);
    layout->addLayout(buttons);
}

void TForm3::runTidy()
{
    m_running->show();
    m_ok->setEnabled(false);
    m_quit->setEnabled(false);
    // This lets the label and the disabled buttons paint before the long tidy, while keeping user
    // input from being handled in the meantime.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QString failure;
    try {
        // The TidyResult is dropped; only whether tidy threw decides the message.
        Maintenance::tidy(dm().Cnn());
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // The controls come back before the message box, so the dialog is usable again once it is
    // closed.
    m_ok->setEnabled(true);
    m_quit->setEnabled(true);
    m_running->hide();
    if (failure.isEmpty()) prompter().inform(Maintenance::Text::TidyDone, session().BoxCaption);
    else prompter().inform(Maintenance::Text::TidyFailed + failure, session().BoxCaption, Prompter::Icon::Error);
}
