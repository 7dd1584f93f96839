#pragma once
// Change the signed-in operator's password.
#include "tfrm.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TModiPwFrm : public TFrmb {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("Quilmar软件提示!");

    explicit TModiPwFrm(QWidget *parent = nullptr);

public slots:
    // "确定": checks the old password and the confirmation, then stores the new one. The dialog stays open.
    void okClick();

private:
    QString m_stored;   // stored password hash of the operator
    QLabel *m_user = nullptr;
    QLineEdit *m_old = nullptr;
    QLineEdit *m_new = nullptr;
    QLineEdit *m_confirm = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
