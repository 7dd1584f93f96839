/*
 * Drives the month-end window: opening the books on a chosen date, then closing one month at a
 * time by a weighted average cost run. The constructor builds the form and calls loadBooks, which
 * reads the book state, enables either opening or closing, and fixes the offered month. startRun
 * checks the request, asks for confirmation and calls MonthEnd::closeMonth with a callback into
 * progress. progress batches log lines and pumps events about every 50 ms, so "终止运行" or closing
 * the window can set m_stopRequested; the callback's false return is how the run learns to stop.
 * setRunning brackets the run, and closeEvent turns a close during a run into a stop request.
 */
#include "tfrmyuejie_jiaquan.h"
#include "clock.h"
#include "monthend.h"
#include "prompter.h"
#include "session.h"
#include "tdm.h"
#include "tfrmrestmonthtotal.h"
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
// Appended after the year list; picking it makes the year box editable (see buildForm).
const QString kMoreYears = QStringLiteral("....");
const QString kExplain = QStringLiteral(
    "月结后会计算出该月全月加权平均价，平均价=(上期结存金额+本期入库\n金额)除以(上期结存库存+本期入库数量)，"
    "这过程一旦结算不可逆，否则\n影响下期成本的推算。月结前要核对本期业务准确。反结帐:Ctrl+alt+R");
const QString kPanel = QStringLiteral("结算，等待时间比较长\n(1000多个商品要结算4分钟,3000个商品那么就要12分钟)");
const QString kRunningText = QStringLiteral("结算中...请勿关闭!");
const QString kFailed = QStringLiteral("结存不成功！所有数据保持结存前的样子。\n");

// Red label owned by parent; bold only adds weight to the same red style.
QLabel *redLabel(const QString &text, QWidget *parent, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(bold ? QStringLiteral("color: red; font-weight: bold;") : QStringLiteral("color: red;"));
    return l;
}

// How long the run may keep the window from repainting and noticing "终止运行".
constexpr int kResponsiveMs = 50;
}

TfrmYueJie_JiaQuan::TfrmYueJie_JiaQuan(QWidget *parent) : TFrm(parent)
{
    setObjectName(QStringLiteral("TfrmYueJie_JiaQuan"));
    setWindowTitle(QStringLiteral("进销存月结(全月一次加权平均价)"));
    setTitleButtons(Qt::WindowCloseButtonHint);
    buildForm();
    loadBooks();
    // With the WidgetWithChildrenShortcut context the shortcut fires only while focus is in this
    // window or one of its children.
    auto *reopen = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R), this);
    reopen->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reopen, &QShortcut::activated, this, &TfrmYueJie_JiaQuan::openReopenWindow);
}

void TfrmYueJie_JiaQuan::buildForm()
{
    auto *top = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    top->addLayout(grid);

    m_year = new QComboBox(this);
    m_year->setObjectName(QStringLiteral("cbYear"));
    m_month = new QComboBox(this);
    m_month->setObjectName(QStringLiteral("cbMonth"));
    // Items are "01" to "12", so a month's index is its number minus one, which loadBooks relies
    // on when it selects the offered month.
    for (int m = 1; m <= 12; ++m) m_month->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    // Choosing the "...." entry makes the box editable and leaves "...." as its text for the user
    // to overwrite; choosing a year does nothing here.
    connect(m_year, &QComboBox::textActivated, this, [this](const QString &text) {
        if (text != kMoreYears) return;
        m_year->setEditable(true);
        m_year->setEditText(kMoreYears);
    });
    auto *monthRow = new QHBoxLayout;
    monthRow->addWidget(m_year);
    monthRow->addWidget(m_month);
    grid->addWidget(new QLabel(QStringLiteral("结算月份"), this), 0, 0);
    grid->addLayout(monthRow, 0, 1);

    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("edCode"));
    grid->addWidget(new QLabel(QStringLiteral("确认码："), this), 1, 0);
    grid->addWidget(m_code, 1, 1);

    m_start = new QPushButton(QStringLiteral("开始结存"), this);
    m_start->setObjectName(QStringLiteral("btnStart"));
    m_start->setMinimumHeight(48);
    // Red only while it can be pressed, so that the disabled button looks disabled.
    m_start->setStyleSheet(QStringLiteral("QPushButton { font-size: 16pt; font-weight: bold; } "
                                          "QPushButton:enabled { color: red; }"));
    connect(m_start, &QPushButton::clicked, this, &TfrmYueJie_JiaQuan::startRun);
    // Spans rows 0 and 1 of the third column, beside the month and code rows.
    grid->addWidget(m_start, 0, 2, 2, 1);
    // Shows the code the user has to type into the code field; startRun hands that field's text to
    // MonthEnd::checkRequest.
    grid->addWidget(new QLabel(QStringLiteral("(确认码是：%1，每个月只能结存一次)").arg(MonthEnd::ConfirmCode), this), 2,
                    1, 1, 2);

    m_openDate = new QDateEdit(this);
    m_openDate->setObjectName(QStringLiteral("dtStart"));
    m_openDate->setCalendarPopup(true);
    m_openDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_open = new QPushButton(QStringLiteral("开账"), this);
    m_open->setObjectName(QStringLiteral("btnOpen"));
    connect(m_open, &QPushButton::clicked, this, &TfrmYueJie_JiaQuan::openBooks);
    grid->addWidget(new QLabel(QStringLiteral("开账日期："), this), 3, 0);
    grid->addWidget(m_openDate, 3, 1);
    grid->addWidget(m_open, 3, 2);
    top->addWidget(redLabel(QStringLiteral("(一旦开账，开账日期不可再更改!不再能开账!)"), this));
    top->addWidget(redLabel(QStringLiteral("(核算期间不能停电或者强行关闭软件,会可能导致数据丢失)"), this));
    top->addWidget(new QLabel(QStringLiteral("每月初1号对上个月成本进行加权计算"), this));
    top->addWidget(new QLabel(kExplain, this));

    auto *counts = new QHBoxLayout;
    m_total = new QLabel(QStringLiteral("总共："), this);
    m_total->setObjectName(QStringLiteral("lblTotal"));
    m_index = new QLabel(QStringLiteral("-->"), this);
    m_index->setObjectName(QStringLiteral("lblIndex"));
    counts->addWidget(m_total);
    counts->addWidget(m_index);
    counts->addStretch();
    top->addLayout(counts);

    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("memoLog"));
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_log->setProperty(enterwalk::KeepEnterProperty, true);
    // Stretch factor 1 gives the log all spare height.
    top->addWidget(m_log, 1);

    top->addWidget(new QLabel(kPanel, this));
    m_runningLabel = redLabel(kRunningText, this, true);
    m_runningLabel->setObjectName(QStringLiteral("lblRunning"));
    m_runningLabel->hide();
    top->addWidget(m_runningLabel);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_stop = new QPushButton(QStringLiteral("终止运行"), this);
    m_stop->setObjectName(QStringLiteral("btnStop"));
    m_stop->hide();
    connect(m_stop, &QPushButton::clicked, this, &TfrmYueJie_JiaQuan::requestStop);
    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("btnClose"));
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(m_stop);
    buttons->addWidget(m_close);
    top->addLayout(buttons);
}

void TfrmYueJie_JiaQuan::loadBooks()
{
    MonthEnd::Books books;
    // On a read failure both actions are disabled and the other widgets keep what they showed, so
    // neither opening nor closing can start.
    try {
        books = MonthEnd::readBooks(dm().Cnn());
    } catch (const DbError &e) {
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
        m_open->setEnabled(false);
        m_start->setEnabled(false);
        return;
    }
    const QDate today = Clock::today();
    // Opened books lock the date at the opening date and allow closing but not opening; unopened
    // books allow opening, from today's date, but not closing.
    m_openDate->setDate(books.opened() ? books.openedOn : today);
    m_openDate->setEnabled(!books.opened());
    m_open->setEnabled(!books.opened());
    m_start->setEnabled(books.opened());

    // The offered month is books.nextMonth() once the books are opened, otherwise the first of the
    // current month.
    const QDate offered = books.opened() ? books.nextMonth() : QDate(today.year(), today.month(), 1);
    m_year->clear();
    // Years run from the earlier of the opening (or today's) year and the offered year to the
    // later of today's and the offered year; e.g. opened in 2019 with 2020 offered and today in
    // 2021 gives 2019, 2020, 2021, then "....".
    const int firstYear = std::min(books.opened() ? books.openedOn.year() : today.year(), offered.year());
    const int lastYear = std::max(today.year(), offered.year());
    for (int y = firstYear; y <= lastYear; ++y) m_year->addItem(QString::number(y));
    m_year->addItem(kMoreYears);
    m_year->setCurrentText(QString::number(offered.year()));
    m_month->setCurrentIndex(offered.month() - 1);
    // Both boxes are disabled, so only the offered month can be started from here.
    m_year->setEnabled(false);
    m_month->setEnabled(false);
}

void TfrmYueJie_JiaQuan::openBooks()
{
    // Disabled before the call so a second click cannot open twice; each failure path calls
    // loadBooks to restore them from the database.
    m_openDate->setEnabled(false);
    m_open->setEnabled(false);
    try {
        if (MonthEnd::openBooks(dm().Cnn(), m_openDate->date()) == MonthEnd::OpenResult::AlreadyOpened) {
            prompter().inform(MonthEnd::Text::AlreadyOpened, session().BoxCaption, Prompter::Icon::Warning);
            loadBooks();
            return;
        }
    } catch (const DbError &e) {
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
        loadBooks();
        return;
    }
    prompter().inform(MonthEnd::Text::Opened, session().BoxCaption);
    close();
}

void TfrmYueJie_JiaQuan::startRun()
{
    const QString year = m_year->currentText();
    const QString month = m_month->currentText();
    QDate monthStart;
    // An empty refusal means the request is accepted, and monthStart then holds the month to
    // close.
    const QString refusal = MonthEnd::checkRequest(year, month, m_code->text(), Clock::now(), &monthStart);
    if (!refusal.isEmpty()) {
        prompter().inform(refusal, session().BoxCaption, Prompter::Icon::Warning);
        return;
    }
    if (prompter().ask(QStringLiteral("你确定要对 %1年 %2月，进行结存吗？").arg(year, month), QStringLiteral("确认结存"),
                       Prompter::Yes | Prompter::No, Prompter::Yes)
        != Prompter::Yes)
        return;

    // Must come before closeMonth so the stop button and the running guard in closeEvent are live
    // while the callback pumps events.
    setRunning(true);
    MonthEnd::RunResult r;
    try {
        r = MonthEnd::closeMonth(dm().Cnn(), monthStart,
                                 [this](int index, int total, const MonthEnd::Figure *f) {
                                     return progress(index, total, f ? MonthEnd::logLine(*f) : QString());
                                 });
    } catch (const DbError &e) {
        // DbError and std::exception become a Failed result so flushLog and setRunning(false)
        // still run for them and the override cursor is restored.
        r.status = MonthEnd::RunResult::Status::Failed;
        r.message = e.message();
    } catch (const std::exception &e) {
        r.status = MonthEnd::RunResult::Status::Failed;
        r.message = QString::fromLocal8Bit(e.what());
    }
    // Lines buffered since the last pump are shown before the outcome box.
    flushLog();
    setRunning(false);

    using S = MonthEnd::RunResult::Status;
    switch (r.status) {
    case S::Closed:
        // After a successful close the start button stays off until loadBooks runs again, e.g.
        // after a month is reopened.
        m_start->setEnabled(false);
        prompter().inform(MonthEnd::Text::Closed, QStringLiteral("成功"), Prompter::Icon::Information);
        return;
    case S::Stopped:
        prompter().inform(MonthEnd::Text::Stopped, QStringLiteral("终止"), Prompter::Icon::Warning);
        // m_running is already false here, so close() passes closeEvent and the window closes,
        // completing a close that was requested during the run.
        close();
        return;
    case S::Failed:
        // When a failing product is named, the message is also appended to the log after the lines
        // already written.
        if (!r.failedProduct.isEmpty()) m_log->appendPlainText(r.message);
        prompter().inform(kFailed + r.message, session().BoxCaption, Prompter::Icon::Error);
        return;
    default:
        // Any other status is shown as a warning and the book state is reread.
        prompter().inform(r.message, session().BoxCaption, Prompter::Icon::Warning);
        loadBooks();
        return;
    }
}

void TfrmYueJie_JiaQuan::setRunning(bool running)
{
    m_running = running;
    // The stop flag is cleared on both edges, so a request left over from one run cannot stop the
    // next.
    m_stopRequested = false;
    m_close->setEnabled(!running);
    m_start->setEnabled(!running);
    m_stop->setVisible(running);
    m_runningLabel->setVisible(running);
    if (running) {
        m_log->clear();
        // Override cursors stack, so each setRunning(true) needs exactly one setRunning(false),
        // which startRun keeps.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

bool TfrmYueJie_JiaQuan::progress(int index, int total, const QString &line)
{
    // The start call (index 0, no line) shows the total and invalidates the timer so the first
    // call pumps at once.
    if (index == 0 && line.isEmpty()) {
        m_total->setText(QStringLiteral("总共：%1").arg(total));
        m_sinceEvents.invalidate();
    }
    if (!line.isEmpty()) m_pendingLog << line;
    // Pumps when the timer is invalid, 50 ms have passed, or the last item arrives; e.g. 3000
    // items at 2 ms each pump about every 25 items instead of 3000 times, and index == total still
    // shows the final count.
    if (!m_sinceEvents.isValid() || m_sinceEvents.elapsed() >= kResponsiveMs || index == total) {
        m_index->setText(QStringLiteral("-->%1").arg(index));
        flushLog();
        // Stop clicks and close events are delivered here, so m_stopRequested can be set before
        // the return below and the run stops at this same call.
        QCoreApplication::processEvents();
        m_sinceEvents.start();
    }
    return !m_stopRequested;
}

void TfrmYueJie_JiaQuan::flushLog()
{
    // Joined into one append, so a batch costs a single update of the log.
    if (m_pendingLog.isEmpty()) return;
    m_log->appendPlainText(m_pendingLog.join(u'\n'));
    m_pendingLog.clear();
}

void TfrmYueJie_JiaQuan::openReopenWindow()
{
    // Parented to this window and not modal; each press creates another one.
    auto *w = new TfrmRestMonthTotal(this);
    // Months reopened from here: the window offers the first one again, ready to close it.
    connect(w, &QDialog::accepted, this, [this] {
        // Skipped while a run is going, since loadBooks would re-enable the start button that
        // setRunning turned off.
        if (!m_running) loadBooks();
    });
    w->show();
}

void TfrmYueJie_JiaQuan::closeEvent(QCloseEvent *event)
{
    // Closing while running stops the run; the stopped run closes the window once nothing is left open.
    if (m_running) {
        m_stopRequested = true;
        event->ignore();
        return;
    }
    TFrm::closeEvent(event);
}
