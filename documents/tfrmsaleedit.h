#pragma once
// The sales bill window in its three variants: credit sale, cash sale and sales return.
#include "salesideeditor.h"
#include <QUrl>
#include <functional>

class TFrmSaleEdit : public SaleSideEditor {
    Q_OBJECT
public:
    // Opens a written file with the desktop's program for it; replaced in tests.
    using FileOpener = std::function<bool(const QUrl &)>;
    static void setFileOpener(FileOpener opener);

    explicit TFrmSaleEdit(QWidget *parent = nullptr);

    // A product chosen in the look-up window for a line (price PricSale, cost from the warehouse).
    void productChosen(int line, const QString &code);
    // Puts a product into a line along any entry path (scanner, imports, order drawing).
    bool enterProduct(int line, const QString &code, SaleBill::EntryPath path, std::optional<Money> price = {},
                      std::optional<Quantity> tax = {});
    // "导出数据": the lines to a temporary workbook opened with the desktop's spreadsheet program.
    bool exportData(QString *writtenPath = nullptr);
    // The ellipsis of "销售订单": a sales order chosen in the look-up window and drawn in.
    void chooseOrder();
    // Draws a sales order into the bill (customer, salesman, invoice type, lines); false when none.
    bool drawOrder(const QString &saleOrdeId);
    // "明细帐目": the customer's sales detail report.
    void openCustomerDetail();

protected:
    void showHeader() override;
    void productEntered(int line, const QString &code, BillLines::EntryPath path) override;

private:
    TFrmSaleEdit(std::shared_ptr<SaleBill::Rules> rules, QWidget *parent);
    void setCaptions();
};

// Registers the sales bill editor: the factory of the 新增 commands and the kinds "往来销售", "销售退货",
// "现款销售" of OpenBillEditor.
void registerSaleEditWindows();
