#pragma once
// The stock movement reports (warehouse journal, in/out summary and detail), the outstanding amounts on two
// pages and the account statement of a supplier or customer.
#include "lookupwindow.h"
#include "reportwindow.h"

class QComboBox;
class QTabWidget;

namespace LedgerWindows {
ReportWindow *wareStream();     // TFrmWareStream
ReportWindow *inOutSummary();   // TFrmCRAcc
ReportWindow *inOutDetail();    // TFrmCRAccD (runs at once when a product was handed over)
// The warehouse box of these windows ("*ALL" when empty).
QComboBox *wareBox(ReportWindow *w);

// The lines of a bill of the account statement with the product's columns and the amounts worked out as the
// bills do: EditProdId, ProdSpec, Model, ProdName, Quantity, Tax, UnitPric, Price, Amt, TaxAmt.
ReportData statementLines(bool customers, const QString &billId);

void registerWindows();
}

// "待收付款汇总": outstanding amounts of suppliers ("待付款列表") and customers ("待收款列表").
class TFrmTotaPay : public LookUpWindow {
    Q_OBJECT
public:
    enum Page { Payables = 0, Receivables = 1 };
    // Opens on "待付款列表" when IsReturnBill is set, else on "待收款列表".
    explicit TFrmTotaPay(QWidget *parent = nullptr);
    QTabWidget *pages() const { return m_pages; }
    ReportModel *model(Page page) const { return m_models[page]; }
    DataGrid *grid(Page page) const { return m_grids[page]; }
    Page currentPage() const;

protected:
    ReportQueryDialog *makeDialog() override;
    void runQuery(const ReportQueryDialog &dialog) override;
    DataGrid *printedGrid() const override { return m_grids[currentPage()]; }

private:
    QTabWidget *m_pages;
    ReportModel *m_models[2];
    DataGrid *m_grids[2];
};

// "供应商帐目明细表" / "客户帐目明细表" (when created with IsReturnBill set): the statement and the lines of its
// current bill.
class TFrmSuppTotaD : public LookUpWindow {
    Q_OBJECT
public:
    explicit TFrmSuppTotaD(QWidget *parent = nullptr);
    bool customers() const { return m_customers; }
    QTabWidget *pages() const { return m_pages; }
    ReportModel *statement() const { return m_statement; }
    ReportModel *lines() const { return m_lines; }
    DataGrid *statementGrid() const { return m_statementGrid; }
    QString partyText() const;
    QString openingText() const;
    QString closingText() const;
    // Loads the lines of the current statement row's bill ("单据明细").
    void loadLines();

protected:
    ReportQueryDialog *makeDialog() override;
    void runQuery(const ReportQueryDialog &dialog) override;
    DataGrid *printedGrid() const override;

private:
    bool m_customers;
    QTabWidget *m_pages;
    ReportModel *m_statement;
    ReportModel *m_lines;
    DataGrid *m_statementGrid;
    DataGrid *m_linesGrid;
    class QLabel *m_party;
    class QLabel *m_opening;
    class QLabel *m_closing;
};
