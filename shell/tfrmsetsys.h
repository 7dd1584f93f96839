#pragma once
// System parameters: this machine's two-digit number and the company name printed on bills.
#include "tfrm.h"

class QLineEdit;
class QPushButton;

class TFrmSetSys : public TFrmb {
    Q_OBJECT
public:
    explicit TFrmSetSys(QWidget *parent = nullptr);

    // Text of status panel 2 for a machine number.
    static QString statusText(const QString &machineNo);

public slots:
    // "确定(&Y)": stores both values and closes.
    void okClick();
    void done(int result) override;

signals:
    // The machine number was stored (session().MachineNo already holds it).
    void machineNumberChanged(const QString &machineNo);

private:
    QLineEdit *m_number = nullptr;
    QLineEdit *m_company = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
