#pragma once
// The price look-up ("进价查询" / "销价查询") and the cost look-up ("查找成本").
#include "lookupwindow.h"
#include "procedures/reportsql.h"
#include <QHash>

class QLabel;
class QLineEdit;

class TFrmFindPric : public LookUpWindow {
    Q_OBJECT
public:
    // Sales prices when IsReturnBill is set at creation, else purchase prices.
    explicit TFrmFindPric(QWidget *parent = nullptr);
    bool salesPrices() const { return m_sales; }
    ReportModel *model() const { return m_model; }
    DataGrid *grid() const { return m_grid; }
    // The rows read at first (0: every row); the rest follow on demand.
    void setFirstPageRows(int rows) { m_firstPageRows = rows; }
    QString avgTaxText() const;
    QString avgText() const;
    QString partyText() const;

protected:
    ReportQueryDialog *makeDialog() override;
    void runQuery(const ReportQueryDialog &dialog) override;
    DataGrid *printedGrid() const override { return m_grid; }

private:
    bool m_sales;
    int m_firstPageRows = ReportSql::FirstPageRows;
    ReportModel *m_model;
    DataGrid *m_grid;
    QLabel *m_avgTax;
    QLabel *m_avg;
    QLabel *m_party;
};

class TFrmFindCost : public LookUpWindow {
    Q_OBJECT
public:
    explicit TFrmFindCost(QWidget *parent = nullptr);
    ReportModel *model() const { return m_model; }
    DataGrid *grid() const { return m_grid; }
    // The read-only field captioned caption ("仓库", "货品", "库存数", "参考进价", ...).
    QLineEdit *field(const QString &caption) const;

protected:
    ReportQueryDialog *makeDialog() override;
    void runQuery(const ReportQueryDialog &dialog) override;
    DataGrid *printedGrid() const override { return m_grid; }

private:
    ReportModel *m_model;
    DataGrid *m_grid;
    QHash<QString, QLineEdit *> m_fields;
};

namespace PriceWindows {
void registerWindows();
}
