#pragma once
// Attribute content window: the values each attribute of a product class may take.
#include "barcodes.h"
#include "tfrm.h"

class QLineEdit;
class QListWidget;
class QPushButton;

class TFrmProdSxin : public TFrmb {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("商品属性资料录入");

    explicit TFrmProdSxin(QWidget *parent = nullptr);

    void selectClass(int row);
    void selectAttribute(int row);
    // "增加", "保存", "删除".
    void startAdding();
    void saveValue();
    void deleteValue();

private:
    QList<BarcodeRules::ProductClass> m_classes;
    QList<BarcodeRules::Attribute> m_attributes;

    QListWidget *m_classList, *m_attrList, *m_valueList;
    QLineEdit *m_text;
    QPushButton *m_add, *m_delete, *m_save, *m_close;
};
