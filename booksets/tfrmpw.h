#pragma once
// Administrator password prompt "密码输入" and the administrator check of an account set.
#include "accountsets.h"
#include "booksetdialog.h"
#include "booksetprofile.h"

class QLineEdit;
class QPushButton;

class TfrmPW : public BooksetDialog {
    Q_OBJECT
public:
    explicit TfrmPW(const QString &accountSetName, QWidget *parent = nullptr);
    QLineEdit *passwordEdit() const { return m_password; }
    QString password() const;

private:
    QLineEdit *m_password;
};

enum class AdminCheck { Passed, Cancelled, Refused };

// Asks for the administrator password of the account set and verifies it against its "管理员" user.
// Cancelling abandons silently; an unreachable account set or a wrong password is reported and refused.
AdminCheck CheckAdministrator(const AccountSetInfo &set, const BooksetProfile &profile, QWidget *parent = nullptr);

// Verifies a password against the account set's "管理员" without asking. Returns false with
// cannotCheck set when the account set cannot be reached.
bool VerifyAdministratorPassword(const QString &code, const QString &typed, bool *cannotCheck);
