#pragma once
// Account-set edit dialog "企业资料编辑": code, name, phone, address; a new account set also
// takes its administrator password, typed twice.
#include "accountsets.h"
#include "booksetdialog.h"
#include "booksetprofile.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TZtAddFrm : public BooksetDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Edit };
    TZtAddFrm(Mode mode, const AccountSetInfo &info, const BooksetProfile &profile = BooksetProfile::forProgram(),
              QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    // The fields, trimmed.
    AccountSetInfo info() const;
    QString adminPassword() const;

    QLineEdit *codeEdit() const { return m_code; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *phoneEdit() const { return m_phone; }
    QLineEdit *addressEdit() const { return m_address; }
    QLineEdit *passwordEdit() const { return m_password; }
    QLineEdit *password2Edit() const { return m_password2; }

public slots:
    // "确定": checks the fields; a new account set closes accepted (the manager creates it),
    // an existing one is saved here.
    void confirm();

private:
    bool refuse(const QString &text, int icon, QLineEdit *focus);

    Mode m_mode;
    AccountSetInfo m_original;
    const BooksetProfile &m_profile;
    QLineEdit *m_code;
    QLineEdit *m_name;
    QLineEdit *m_phone;
    QLineEdit *m_address;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_password2 = nullptr;
};
