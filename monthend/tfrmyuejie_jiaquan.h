/*
 * Declares the month-end window. m_running and m_stopRequested are shared between progress, which
 * runs inside closeMonth's callback, and the stop button, the close event and the reopen window.
 * m_pendingLog and m_sinceEvents hold the batched log and the time since the last event pump.
 */
#pragma once
// Month-end window "进销存月结(全月一次加权平均价)": opening the books and closing a month.
#include "tfrm.h"
#include <QElapsedTimer>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmYueJie_JiaQuan : public TFrm {
    Q_OBJECT
public:
    explicit TfrmYueJie_JiaQuan(QWidget *parent = nullptr);

    bool isRunning() const { return m_running; }
    // The buttons' actions.
    void openBooks();
    void startRun();
    void requestStop() { m_stopRequested = true; }
    // Opens the month reopening window (Ctrl+Alt+R), not modal.
    void openReopenWindow();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildForm();
    void loadBooks();
    void setRunning(bool running);
    bool progress(int index, int total, const QString &line);
    void flushLog();

    QComboBox *m_year;
    QComboBox *m_month;
    QLineEdit *m_code;
    QPushButton *m_start;
    QDateEdit *m_openDate;
    QPushButton *m_open;
    QLabel *m_total;
    QLabel *m_index;
    QPlainTextEdit *m_log;
    QLabel *m_runningLabel;
    QPushButton *m_stop;
    QPushButton *m_close;
    QStringList m_pendingLog;
    // Invalid until the first pump of a run; progress restarts it after each pump.
    QElapsedTimer m_sinceEvents;
    bool m_stopRequested = false;
    bool m_running = false;
};
