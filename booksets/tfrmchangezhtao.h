#pragma once
// Change account set "选择帐套": sign in to another account set without restarting.
#include "accountsets.h"
#include "booksetdialog.h"
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmChangezhtao : public BooksetDialog {
    Q_OBJECT
public:
    explicit TfrmChangezhtao(QWidget *parent = nullptr);

    // Called after a successful switch, once UserName, AccountCode and AccountName hold the new values
    // (the main window rewrites its status panels).
    std::function<void()> onChanged;

    QComboBox *setBox() const { return m_sets; }
    QComboBox *userBox() const { return m_users; }
    QLineEdit *passwordEdit() const { return m_password; }
    // Code of the account set Cnn points at while the dialog runs.
    QString openedCode() const { return m_openedCode; }

public slots:
    // The focus left the account-set list: connect to the chosen account set and list its users.
    bool accountSetChosen();
    void confirm();
    void done(int r) override;

signals:
    void accountSetChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void inform(const QString &text, int icon);
    void clearUsers();
    bool reopen(const QString &code, const QString &name, bool wasOpen);

    QList<AccountSetInfo> m_list;
    QComboBox *m_sets;
    QComboBox *m_users;
    QLineEdit *m_password;
    // Where the dialog started, to go back there when it ends without a switch.
    QString m_prevCode, m_prevName;
    bool m_prevOpen = false;
    QString m_openedCode;
    bool m_openedAny = false;
    bool m_switched = false;
    bool m_choosing = false;
};

// Runs the dialog modally through the prompter; true when the switch was made.
bool ShowChangeAccountSet(QWidget *parent = nullptr, std::function<void()> onChanged = {});
