#pragma once
// The sales bill window in its three variants: credit sale, cash sale and sales return.
#include "billeditor.h"
#include "salebill.h"
#include <QUrl>
#include <functional>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class ScannerPanel;

class TFrmSaleEdit : public BillEditor {
    Q_OBJECT
public:
    // Opens a written file with the desktop's program for it; replaced in tests.
    using FileOpener = std::function<bool(const QUrl &)>;
    static void setFileOpener(FileOpener opener);

    explicit TFrmSaleEdit(QWidget *parent = nullptr);

    SaleBill::Rules &saleRules() const { return *m_rules; }
    bool promotionInForce() const { return m_rules->promotion().inForce; }

    // Checks the discount field as on leaving it; false (message shown, focus kept) when refused.
    bool checkDiscount();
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
    void newBillDefaults() override;
    QWidget *fieldWidget(BillDocument::Field field) const override;
    void productEntered(int line, const QString &code, BillLines::EntryPath path) override;

private:
    TFrmSaleEdit(std::shared_ptr<SaleBill::Rules> rules, QWidget *parent);
    void setCaptions();
    void customerChanged();
    void invoiceChanged();
    void fillChoices();

    std::shared_ptr<SaleBill::Rules> m_rules;
    QComboBox *m_cust = nullptr;
    QDateTimeEdit *m_makeDate = nullptr;
    QComboBox *m_saleMan = nullptr;
    QComboBox *m_operater = nullptr;
    QLabel *m_numberLabel = nullptr;
    QLineEdit *m_number = nullptr;
    QLineEdit *m_order = nullptr;
    QComboBox *m_ware = nullptr;
    QComboBox *m_invoice = nullptr;
    QLineEdit *m_remark = nullptr;
    QLineEdit *m_discount = nullptr;
    QLabel *m_banner = nullptr;
    ScannerPanel *m_scanner = nullptr;
    bool m_filling = false;
};

// Registers the sales bill editor: the factory of the 新增 commands and the kinds "往来销售", "销售退货",
// "现款销售" of OpenBillEditor.
void registerSaleEditWindows();
