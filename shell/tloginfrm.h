#pragma once
// Sign-in dialog: account set, user and password.
#include <QDialog>
#include <QList>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

class TLoginFrm : public QDialog {
    Q_OBJECT
public:
    explicit TLoginFrm(QWidget *parent = nullptr);

    QComboBox *accountSetBox() const { return m_accountSets; }
    QComboBox *userBox() const { return m_users; }
    QLineEdit *passwordEdit() const { return m_password; }

    // Creates the account-set manager (a modal dialog owned by the given parent); tests replace it.
    // Unset: the account-set folder's manager.
    using ManagerFactory = std::function<QDialog *(QWidget *parent)>;
    static void setManagerFactory(ManagerFactory factory);

public slots:
    // On show: master tables, account-set list, empty user list.
    void formShow();
    // The account-set list lost the focus: open that account set and list its users.
    void accountSetExit();
    void okClick();
    void manageClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void accountSetChanged();
    void message(const QString &text, int icon);

    QComboBox *m_accountSets = nullptr;
    QComboBox *m_users = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_manage = nullptr;
    bool m_shown = false;
};
