#pragma once
// Account-set manager: lists the account sets and creates, edits, deletes, backs up and restores them.
#include "accountsets.h"
#include "booksetprofile.h"
#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

class TZtglFrm : public QDialog {
    Q_OBJECT
public:
    explicit TZtglFrm(const BooksetProfile &profile = BooksetProfile::forProgram(), QWidget *parent = nullptr);

    // Re-reads the list and the count line.
    void refresh();
    // Selects the row of that code; false when it is not listed.
    bool selectCode(const QString &code);
    QList<AccountSetInfo> rows() const { return m_sets; }
    QTableView *grid() const { return m_grid; }
    QString countText() const;
    QPushButton *button(const QString &objectName) const;
    // Whether the server settings were saved here, so that the program has to end.
    bool endProgramRequested() const { return m_endProgram; }

    // Whether the account-set server runs on this computer (embedded store, or a PostgreSQL server
    // addressed by this computer's name, localhost or one of its addresses).
    static bool serverOnThisMachine();

public slots:
    void addSet();
    void modifySet();
    void deleteSet();
    void backupSet();
    void restoreSet();
    void serverSettings();
    void done(int r) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool currentSet(AccountSetInfo *out) const;
    void message(const QString &text, int icon);

    const BooksetProfile &m_profile;
    QList<AccountSetInfo> m_sets;
    QStandardItemModel *m_model;
    QTableView *m_grid;
    QLabel *m_count;
    bool m_endProgram = false;
    bool m_closing = false;
};

// Shows the manager modally through the prompter. Returns true when the program has to end
// (server settings were saved).
bool ShowAccountSetManager(QWidget *parent = nullptr, const BooksetProfile &profile = BooksetProfile::forProgram());
