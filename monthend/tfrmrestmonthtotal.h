#pragma once
// "删除重新做月结": reopens the closed months from a given month on.
#include "tfrm.h"

class QLineEdit;

class TfrmRestMonthTotal : public TFrmb {
    Q_OBJECT
public:
    explicit TfrmRestMonthTotal(QWidget *parent = nullptr);
    // "确定".
    void confirm();

private:
    QLineEdit *m_year;
    QLineEdit *m_month;
};
