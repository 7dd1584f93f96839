#pragma once
// Barcode-number window: choose a class and attribute values, list the products under that
// prefix and propose the next free barcode. Its result: whether "确定" accepted the barcode.
#include "barcodes.h"
#include "tfrm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;
class QWidget;

class TFrmCreateBarC : public TFrmb {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("条码生成");

    explicit TFrmCreateBarC(QWidget *parent = nullptr);

    bool isBarcodeAccepted() const { return m_accepted; }
    QString barcode() const;

    // Selects the class at a row of the class list (as a click does).
    void selectClass(int row);
    // "查询": lists the products under the search prefix and proposes the barcode.
    void query();
    // "确定": refuses a barcode that a product already has.
    void confirm();

private:
    void showPictureOfRow(int row);

    QList<BarcodeRules::ProductClass> m_classes;
    QList<BarcodeRules::MatchingProduct> m_products;
    bool m_accepted = false;

    QListWidget *m_classList;
    QWidget *m_attrPanel;
    QList<QLabel *> m_labels;
    QList<QComboBox *> m_lists;
    QTableWidget *m_grid;
    QLabel *m_picture;
    QLineEdit *m_barcode;
};
