#pragma once
// The main window: MDI frame, menu built from the command table, status bar, exit question.
#include "commandtable.h"
#include <QHash>
#include <QMainWindow>
#include <QPointer>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;

class TMainFrm : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("Zorvan进销存通用版");

    explicit TMainFrm(QWidget *parent = nullptr);
    ~TMainFrm() override;

    // The main window of this run (nullptr before it is created).
    static TMainFrm *instance();

    QMdiArea *mdiArea() const { return m_mdi; }
    QAction *action(const QString &commandId) const { return m_actions.value(commandId); }
    QString panelText(int panel) const;

    // Runs a command of the table: right check, hand-over flags, window. Returns the window shown
    // (nullptr when refused, unavailable, modal or without a window).
    QWidget *runCommand(const QString &commandId);
    // Enables the commands whose window factory is registered, and a submenu when any of its items is.
    void updateCommandStates();
    // Ends the program without the exit question (server settings saved: the old connection must go).
    void endProgram();

public slots:
    // Rewrites panels 0 to 2 (operator, account set, machine number).
    void refreshStatusPanels();
    void setPanelText(int panel, const QString &text);
    // On show: machine number (system parameters on a first run) and the status panels.
    void formShow();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildStatusBar();
    void windowCommand(const QString &id);
    void updateWindowMenu();
    void tile(Qt::Orientation orientation);
    // Closes every window but the navigator; false when one refused (its unsaved edits kept).
    bool closeBookWindows();
    QWidget *openWindow(const Commands::Command &c);

    QMdiArea *m_mdi = nullptr;
    QHash<QString, QAction *> m_actions;
    QList<QLabel *> m_panels;
    QPointer<QMenu> m_windowMenu;
    QList<QMenu *> m_subMenus;   // deepest last
    QList<QPointer<QAction>> m_windowListActions;
    bool m_shown = false;
    bool m_ending = false;
    int m_runDepth = 0;
};
