#pragma once
// "库存结存表": every product with the closing quantity and average cost of the last closed month.
#include "tfrm.h"

class DataGrid;
class QStandardItemModel;

class TfrmStocktotalTable : public TFrm {
    Q_OBJECT
public:
    enum Column { Barcode, Name, Qty, Price, Amount, ProdId, ColumnCount };

    explicit TfrmStocktotalTable(QWidget *parent = nullptr);
    DataGrid *grid() const { return m_grid; }
    QStandardItemModel *model() const { return m_model; }

    void refresh();
    // "查找": asks for a bar code and moves to its row.
    void findBarcode();
    void printGrid();
    // "调价": the cost adjustment dialog for the current row, then the table again at the same position.
    void adjustCurrent();

private:
    DataGrid *m_grid;
    QStandardItemModel *m_model;
};

class QLineEdit;

// "库存调价": one product's closing quantity and cost by hand.
class TfrmStockTotalModifyPrice : public TFrmb {
    Q_OBJECT
public:
    TfrmStockTotalModifyPrice(const QString &prodId, const QString &barcode, const QString &price, const QString &qty,
                              QWidget *parent = nullptr);
    // "确定(&O)".
    void confirm();

private:
    QString m_prodId;
    QLineEdit *m_price;
    QLineEdit *m_qty;
};
