#pragma once
// TFrmFilt ("过滤"): one box for a product name.
#include "tfrm.h"

class QLineEdit;

class TFrmFilt : public TFrmb {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("过滤");
    explicit TFrmFilt(QWidget *parent = nullptr);
    QLineEdit *edit() const { return m_edit; }
    // The typed product name, trimmed.
    QString result() const;

private:
    QLineEdit *m_edit;
};
