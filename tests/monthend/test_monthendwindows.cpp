// Month-end windows and stockdesk-cli monthend: texts, checks in their order, and what each button writes.
#include "clock.h"
#include "datagrid.h"
#include "monthend.h"
#include "monthfixture.h"
#include "scriptedprompter.h"
#include "session.h"
#include "showsingleform.h"
#include "testbackends.h"
#include "testmain.h"
#include "tfrmrestmonthtotal.h"
#include "tfrmstocktotaltable.h"
#include "tfrmyuejie_jiaquan.h"
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

namespace test_monthendwindows {

using namespace MonthFixture;

namespace {
// Looks up a descendant widget of type T by object name, searching recursively as findChild does
// by default; a missing name stops the whole run with qFatal, so a renamed widget fails loudly
// here instead of as a null dereference later.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    if (!c) qFatal("no child %s", name);
    return c;
}
QPushButton *button(QWidget *w, const char *name) { return child<QPushButton>(w, name); }

// Returns the combo box entries in index order, from index 0 up to count() − 1, so comparisons
// also check their order; an empty box gives an empty list.
QStringList items(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// Delivers pending deleteLater requests at once, so a window that deleted itself is really gone
// before a QPointer is checked with isNull().
void processDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Pixels of w drawn in a strong red.
int redPixels(QWidget *w)
{
    // grab() renders the widget as it would be painted, so the count reflects the drawn style
    // rather than a property.
    const QImage image = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Thresholds make, for example, (220, 40, 40) count and (220, 120, 40) not; a
            // disabled, greyed button gives 0.
            if (c.red() > 200 && c.green() < 90 && c.blue() < 90) ++n;
        }
    return n;
}
}

// Each slot builds windows against a fresh database; the ScriptedPrompter records every message
// (text, caption, icon) and hands out queued answers, inputs and dialog scripts in the order the
// tests enqueue them.
class TestMonthEndWindows : public QObject {
    Q_OBJECT

    ScriptedPrompter *m_prompter = nullptr;

    struct Run { int code; QString out; QString err; };
    Run cli(const QStringList &args)
    {
        QProcess p;
        p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        p.start(QStringLiteral(STOCKDESK_CLI), args);
        p.waitForFinished(120000);
        // A crashed or otherwise abnormal exit is reported as code -1, so a nonzero check also
        // catches crashes; stdout and stderr are kept apart so the tests can look for errors on
        // stderr only.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

private Q_SLOTS:
    // Rows added here are global data in QtTest, so every test function below runs once for each
    // row.
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        TESTDB_SETUP();
        m_prompter = ScriptedPrompter::install();
        // A fixed clock makes the "month not over yet" check and the default picker date
        // deterministic.
        Clock::setNow(AfterMarch);
    }
    void cleanup()
    {
        // Clock reset and deferred deletes happen before the database is torn down, so windows
        // queued for deletion are destroyed first.
        Clock::setNow({});
        processDeletes();
        TestDb::tearDown();
    }

    void openingTheBooks()
    {
        // The clock date becomes the picker's default (checked below) and sets the last year
        // offered, 2028.
        Clock::setNow(QDateTime(QDate(2028, 1, 9), QTime(9, 0)));
        QPointer<TfrmYueJie_JiaQuan> w = new TfrmYueJie_JiaQuan;
        QCOMPARE(w->windowTitle(), QStringLiteral("进销存月结(全月一次加权平均价)"));
        QVERIFY(!button(w, "btnStart")->isEnabled());
        QVERIFY(button(w, "btnOpen")->isEnabled());
        auto *picker = child<QDateEdit>(w, "dtStart");
        QCOMPARE(picker->date(), QDate(2028, 1, 9));
        picker->setDate(QDate(2026, 2, 10));
        // Opening records the picked date, 2026-02-10, shows Opened and makes the window delete
        // itself later, which processDeletes then carries out.
        button(w, "btnOpen")->click();
        QCOMPARE(m_prompter->lastText(), MonthEnd::Text::Opened);
        processDeletes();
        QVERIFY(w.isNull());
        QCOMPARE(MonthEnd::readBooks(cnn()).openedOn, QDate(2026, 2, 10));

        // Opened: the picker and "开账" stay off, the month offered is the opening month, the years reach this year.
        w = new TfrmYueJie_JiaQuan;
        QVERIFY(!child<QDateEdit>(w, "dtStart")->isEnabled());
        QCOMPARE(child<QDateEdit>(w, "dtStart")->date(), QDate(2026, 2, 10));
        QVERIFY(!button(w, "btnOpen")->isEnabled());
        QVERIFY(button(w, "btnStart")->isEnabled());
        auto *year = child<QComboBox>(w, "cbYear");
        auto *month = child<QComboBox>(w, "cbMonth");
        // Years run from the opening year 2026 through the clock's year 2028, followed by a "...."
        // entry.
        QCOMPARE(items(year), QStringList({"2026", "2027", "2028", "...."}));
        QCOMPARE(year->currentText(), QStringLiteral("2026"));
        QCOMPARE(month->currentText(), QStringLiteral("02"));
        QVERIFY(!year->isEnabled() && !month->isEnabled());
        delete w;
    }

    // As the user sees it in the main window: the sub-window has the system menu and the close button only, and
    // the big start button is red while it can be pressed and looks disabled while it cannot.
    void windowLook()
    {
        // A real, shown MDI area is needed so the form gets a sub-window with its flags and is
        // actually painted for redPixels.
        QMdiArea area;
        area.resize(1000, 700);
        area.show();
        auto *w = ShowSingleForm<TfrmYueJie_JiaQuan>(&area);
        const Qt::WindowFlags f = w->subWindow()->windowFlags();
        QVERIFY(f & Qt::WindowSystemMenuHint);
        QVERIFY(f & Qt::WindowCloseButtonHint);
        QVERIFY(!(f & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(f & Qt::WindowMaximizeButtonHint));
        QPushButton *start = button(w, "btnStart");
        QVERIFY(!start->isEnabled());   // books not opened
        QCOMPARE(redPixels(start), 0);
        w->close();
        processDeletes();

        // The books are opened directly through MonthEnd, and a new window is made because the
        // form's enabled state is checked only on a window created after the change.
        QCOMPARE(MonthEnd::openBooks(cnn(), QDate(2026, 3, 1)), MonthEnd::OpenResult::Opened);
        w = ShowSingleForm<TfrmYueJie_JiaQuan>(&area);
        start = button(w, "btnStart");
        QVERIFY(start->isEnabled());
        QVERIFY(redPixels(start) > 0);
        w->close();
        processDeletes();
    }

    void closingAMonth()
    {
        seedMarch();
        // snapshot() captures the stored data, so later comparisons prove that refused or
        // cancelled runs wrote nothing.
        const QStringList before = snapshot();
        auto *w = new TfrmYueJie_JiaQuan;
        QCOMPARE(child<QComboBox>(w, "cbMonth")->currentText(), QStringLiteral("03"));
        auto *code = child<QLineEdit>(w, "edCode");

        // A wrong code is refused with BadCode before any confirmation question is asked.
        code->setText(QStringLiteral("2964"));
        button(w, "btnStart")->click();
        QCOMPARE(m_prompter->lastText(), MonthEnd::Text::BadCode);

        code->setText(MonthEnd::ConfirmCode);
        // Answering No to the question, whose text names the year and month, leaves the data
        // untouched.
        m_prompter->answers.enqueue(Prompter::No);
        button(w, "btnStart")->click();
        QCOMPARE(m_prompter->messages.last().text, QStringLiteral("你确定要对 2026年 03月，进行结存吗？"));
        QCOMPARE(m_prompter->messages.last().caption, QStringLiteral("确认结存"));
        QCOMPARE(snapshot(), before);

        // After clear() the count covers this click only: the confirmation question plus the
        // success message, 2 in all.
        m_prompter->clear();
        m_prompter->answers.enqueue(Prompter::Yes);
        button(w, "btnStart")->click();
        QCOMPARE(m_prompter->messages.size(), 2);
        QCOMPARE(m_prompter->messages.last().text, MonthEnd::Text::Closed);
        QCOMPARE(m_prompter->messages.last().caption, QStringLiteral("成功"));
        // Total 4 and index 4 show that all four products were processed; the first log line gives
        // P1 closing at quantity 38 and price 5.75.
        QCOMPARE(child<QLabel>(w, "lblTotal")->text(), QStringLiteral("总共：4"));
        QCOMPARE(child<QLabel>(w, "lblIndex")->text(), QStringLiteral("-->4"));
        QCOMPARE(child<QPlainTextEdit>(w, "memoLog")->toPlainText().split(u'\n').first(),
                 QStringLiteral("ProdId:P1 StockPrice:5.75 Qty:38"));
        QVERIFY(button(w, "btnClose")->isEnabled());
        QVERIFY(!button(w, "btnStart")->isEnabled());
        QVERIFY(button(w, "btnStop")->isHidden());
        // figures() reads a product's stored closing as "qty@price".
        QCOMPARE(figures("P1"), QStringLiteral("38@5.75"));
        delete w;

        // The next window offers April, which is not over on the 5th of April.
        w = new TfrmYueJie_JiaQuan;
        QCOMPARE(child<QComboBox>(w, "cbMonth")->currentText(), QStringLiteral("04"));
        child<QLineEdit>(w, "edCode")->setText(MonthEnd::ConfirmCode);
        button(w, "btnStart")->click();
        QCOMPARE(m_prompter->lastText(), MonthEnd::Text::NotOver);
        delete w;
    }

    void stopButtonLeavesEverything_data()
    {
        // Both ways of stopping must end the same: a Stopped warning and no change to the data.
        QTest::addColumn<bool>("byClosing");
        QTest::newRow("终止运行") << false;
        QTest::newRow("closing the window") << true;
    }
    void stopButtonLeavesEverything()
    {
        QFETCH(bool, byClosing);
        seedMarch();
        const QStringList before = snapshot();
        QPointer<TfrmYueJie_JiaQuan> w = new TfrmYueJie_JiaQuan;
        child<QLineEdit>(w, "edCode")->setText(MonthEnd::ConfirmCode);
        m_prompter->answers.enqueue(Prompter::Yes);
        // Runs inside the run, when it first lets the window handle events.
        QTimer::singleShot(0, w, [w, byClosing] {
            QVERIFY(w->isRunning());
            QVERIFY(!button(w, "btnClose")->isEnabled());
            if (byClosing) QVERIFY(!w->close());   // refused while running: it stops the run instead
            else button(w, "btnStop")->click();
        });
        // click() returns only after the run has ended, because the stop happens inside it;
        // afterwards the window has queued its own deletion.
        button(w, "btnStart")->click();
        QCOMPARE(m_prompter->messages.last().text, MonthEnd::Text::Stopped);
        QCOMPARE(m_prompter->messages.last().caption, QStringLiteral("终止"));
        QCOMPARE(m_prompter->messages.last().icon, Prompter::Icon::Warning);
        QCOMPARE(snapshot(), before);
        processDeletes();
        QVERIFY(w.isNull());
    }

    void reopeningMonths()
    {
        seedMarch();
        closed(March);
        auto *w = new TfrmYueJie_JiaQuan;
        w->show();
        QApplication::setActiveWindow(w);
        // Ctrl+Alt+R opens the reopen form as a visible, non-modal child of the month-end window.
        QTest::keyClick(w, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
        auto *reopen = w->findChild<TfrmRestMonthTotal *>();
        QVERIFY(reopen);
        QVERIFY(reopen->isVisible() && !reopen->isModal());
        QCOMPARE(reopen->windowTitle(), QStringLiteral("删除重新做月结"));
        child<QLineEdit>(reopen, "edYear")->setText(QStringLiteral("2026"));
        // Month 13 is refused with BadDate, and the closed state stays at March.
        child<QLineEdit>(reopen, "edMonth")->setText(QStringLiteral("13"));
        button(reopen, "btnOk")->click();
        QCOMPARE(m_prompter->lastText(), MonthEnd::Text::BadDate);
        QCOMPARE(MonthEnd::readBooks(cnn()).lastClosed, March);
        // Closed through March, the window offers April; reopened from March it offers March at once.
        QCOMPARE(child<QComboBox>(w, "cbMonth")->currentText(), QStringLiteral("04"));
        child<QLineEdit>(reopen, "edMonth")->setText(QStringLiteral("03"));
        button(reopen, "btnOk")->click();
        QCOMPARE(m_prompter->lastText(), MonthEnd::Text::Reopened);
        // After reopening, the open month-end window switches its year and month to March at once,
        // without being recreated.
        QCOMPARE(MonthEnd::readBooks(cnn()).nextMonth(), March);
        QCOMPARE(child<QComboBox>(w, "cbYear")->currentText(), QStringLiteral("2026"));
        QCOMPARE(child<QComboBox>(w, "cbMonth")->currentText(), QStringLiteral("03"));
        child<QLineEdit>(w, "edCode")->setText(MonthEnd::ConfirmCode);
        m_prompter->answers.enqueue(Prompter::Yes);
        button(w, "btnStart")->click();
        QCOMPARE(m_prompter->lastText(), MonthEnd::Text::Closed);
        // Closing March again succeeds, and March is again the last closed month.
        QCOMPARE(MonthEnd::readBooks(cnn()).lastClosed, March);
        delete w;
    }

    void balanceTable()
    {
        seedMarch();
        // March is closed directly, and P9 is added without a closing, so it appears as the fifth
        // row (index 4) with empty quantity and amount.
        QCOMPARE(MonthEnd::closeMonth(cnn(), March).status, MonthEnd::RunResult::Status::Closed);
        product("P9", "1", "ABC-9");   // never closed
        auto *w = new TfrmStocktotalTable;
        QCOMPARE(w->windowTitle(), QStringLiteral("库存结存表"));
        DataGrid *grid = w->grid();
        QCOMPARE(grid->rowCount(), 5);
        const auto shown = [&](int row, int column) { return grid->proxy()->index(row, column).data().toString(); };
        // Prices are shown with three decimals: 5.75 becomes "5.750".
        QCOMPARE(shown(0, TfrmStocktotalTable::Price), QStringLiteral("5.750"));
        QCOMPARE(shown(4, TfrmStocktotalTable::Barcode), QStringLiteral("ABC-9"));
        QCOMPARE(shown(4, TfrmStocktotalTable::Qty), QString());
        QCOMPARE(shown(4, TfrmStocktotalTable::Amount), QString());
        // 38 − 1.5 + 6 + 8; 38 × 5.75 − 1.5 × 7.346 + 6 × 2.5 + 8 × 1.625 = 218.5 − 11.019 + 15 + 13.
        QCOMPARE(grid->footerSum(TfrmStocktotalTable::Qty), *Money::parse("50.5"));
        // Adding the parts gives 218.5 − 11.019 + 15 + 13 = 235.481; the amount footer keeps three
        // decimals.
        QCOMPARE(grid->footerSum(TfrmStocktotalTable::Amount), *Money::parse("235.481"));
        // The quantity sum shows two decimals, as the quantities do.
        QCOMPARE(grid->footerText(TfrmStocktotalTable::Qty), QStringLiteral("50.50"));
        QCOMPARE(grid->footerText(TfrmStocktotalTable::Amount), QStringLiteral("235.481"));

        // The barcode search ignores case: "abc-9" finds "ABC-9" in source row 4, and an unknown
        // code shows a message instead of moving the selection.
        m_prompter->inputs.enqueue({true, QStringLiteral("abc-9")});
        w->findBarcode();
        QCOMPARE(grid->currentSourceRow(), 4);
        m_prompter->inputs.enqueue({true, QStringLiteral("nope")});
        w->findBarcode();
        QCOMPARE(m_prompter->lastText(), QStringLiteral("查不到该条码"));

        // Adjusting the first row: a word is refused with a message, numbers are stored, the row stays selected.
        grid->view()->setCurrentIndex(grid->proxy()->index(0, 0));
        // The script runs on the adjust dialog while it is shown, and it returns the dialog's
        // result to the prompter.
        m_prompter->dialogScripts.enqueue([this](QDialog *d) {
            // QCOMPARE returns from the function it sits in when it fails, so the checks are
            // wrapped in an inner lambda; this way the outer lambda still reaches its return.
            [&] {
                QCOMPARE(d->objectName(), QStringLiteral("TfrmStockTotalModifyPrice"));
                // The edit box shows the stored price with four decimals, "5.7500".
                QCOMPARE(child<QLineEdit>(d, "edPrice")->text(), QStringLiteral("5.7500"));
                child<QLineEdit>(d, "edPrice")->setText(QStringLiteral("abc"));
                button(d, "btnOk")->click();
                QCOMPARE(m_prompter->lastText(), MonthEnd::Text::NotNumber);
                child<QLineEdit>(d, "edPrice")->setText(QStringLiteral("6.125"));
                child<QLineEdit>(d, "edQty")->setText(QStringLiteral("40.25"));
                button(d, "btnOk")->click();
                QCOMPARE(m_prompter->lastText(), MonthEnd::Text::Adjusted);
            }();
            return d->result();
        });
        w->adjustCurrent();
        QCOMPARE(figures("P1"), QStringLiteral("40.25@6.125"));
        QCOMPARE(shown(0, TfrmStocktotalTable::Price), QStringLiteral("6.125"));
        QCOMPARE(grid->currentSourceRow(), 0);
        delete w;
    }

    void commandLine()
    {
        seedMarch();
        const QStringList before = snapshot();
        // Runs the real command-line program; a wrong code and month 13 each exit nonzero with the
        // reason on stderr, and neither changes the data.
        Run r = cli({"monthend", "--account", "001", "--month", "2026-03", "--confirm", "2964"});
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(MonthEnd::Text::BadCode), qPrintable(r.err));
        r = cli({"monthend", "--account", "001", "--month", "2026-13", "--confirm", "2963"});
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(MonthEnd::Text::BadDate), qPrintable(r.err));
        QCOMPARE(snapshot(), before);

        // A successful close prints one log line per product on stdout, with the Closed text last.
        r = cli({"monthend", "--account", "001", "--month", "2026-03", "--confirm", "2963"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("ProdId:P1 StockPrice:5.75 Qty:38\n")), qPrintable(r.out));
        QVERIFY(r.out.trimmed().endsWith(MonthEnd::Text::Closed));
        QCOMPARE(figures("P1"), QStringLiteral("38@5.75"));

        // Repeating March is refused because the next month to close is now 2026-04.
        r = cli({"monthend", "--account", "001", "--month", "2026-03", "--confirm", "2963"});
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(MonthEnd::Text::NotNext.arg("2026", "04")), qPrintable(r.err));
    }
};

SD_TEST_MAIN(TestMonthEndWindows)
} // namespace test_monthendwindows
#include "test_monthendwindows.moc"
