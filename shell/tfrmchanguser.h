#pragma once
// Change operator: another user of the open account set takes over after giving the password.
#include "tfrm.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class TFrmChangUser : public TFrmb {
    Q_OBJECT
public:
    explicit TFrmChangUser(QWidget *parent = nullptr);

    // Text of status panel 0 for an operator.
    static QString statusText(const QString &userName);

public slots:
    // "确定(&Y)": accepts and closes when the password matches.
    void okClick();

signals:
    // The operator was changed (session().UserName already holds the new name).
    void operatorChanged(const QString &userName);

private:
    QComboBox *m_users = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_ok = nullptr;
};
