#pragma once
// Product search dialog: seven boxes; each non-empty one adds a condition with a placeholder.
#include "products.h"
#include "tfrm.h"

class QLineEdit;

class TFrmFindProd : public TFrmb {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("货品查询");

    explicit TFrmFindProd(QWidget *parent = nullptr);

    // "OK" after Yes, "" otherwise.
    QString resultText() const { return m_result; }
    // The boxes as confirmed with Yes.
    ProductRules::Criteria criteria() const { return m_criteria; }
    // The list filter of the confirmed boxes (products in use).
    ProductRules::Filter filter() const { return ProductRules::searchFilter(m_criteria); }

private:
    void confirm();

    QLineEdit *m_barcode, *m_name, *m_number, *m_memo, *m_bagBarcode, *m_area, *m_remark;
    ProductRules::Criteria m_criteria;
    QString m_result;
};
