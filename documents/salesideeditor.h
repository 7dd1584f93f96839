#pragma once
// The window of the sales-side bills (sales, parts sales, sales exchange): the sales bill's header
// (customer, date, salesman, operator, number, warehouse, invoice type, remark, and as the bill has
// them the sales order and the discount rate), the promotion banner and the sales prices of each entry path.
#include "billeditor.h"
#include "salebill.h"

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLayout;
class QLineEdit;
class ScannerPanel;

class SaleSideEditor : public BillEditor {
    Q_OBJECT
public:
    struct Options {
        QString numberLabel;          // caption of EditSaleId
        bool discount = false;        // "折扣率:" … "%" field
        bool addressToRemark = false; // a new bill's remark takes the customer's address
        bool orderField = false;      // "销售订单" (SaleOrdeId)
    };

    SaleSideEditor(const BillDescriptor &descriptor, std::shared_ptr<SaleBill::Rules> rules, Options options,
                   QWidget *parent = nullptr);

    SaleBill::Rules &saleRules() const { return *m_rules; }
    bool promotionInForce() const { return m_rules->promotion().inForce; }
    // Checks the discount field as on leaving it; false (message shown, focus kept) when refused.
    bool checkDiscount();

protected:
    void showHeader() override;
    void newBillDefaults() override;
    QWidget *fieldWidget(BillDocument::Field field) const override;
    // Tool-strip actions with this property change the lines (the bill framework locks them on a posted bill).
    static constexpr const char *EditsLines = "editsLines";
    // A scanner panel for a grid with its toggle button, both put into `into` (or the toggle into the
    // bill's tool strip and the panel below the grid when none).
    ScannerPanel *addScanner(BillLineGrid *grid, QWidget *panelParent, QLayout *into);
    // Whether the grids may take the focus (a customer is chosen); marks the customer field otherwise.
    bool customerChosen();
    // A master value that the amounts depend on changed (customer, discount).
    virtual void amountsChanged();
    QLabel *numberLabel() const { return m_numberLabel; }
    QComboBox *customerBox() const { return m_cust; }

private:
    void customerChanged();
    void invoiceChanged();
    void fillChoices();

    std::shared_ptr<SaleBill::Rules> m_rules;
    Options m_options;
    QComboBox *m_cust = nullptr;
    QDateTimeEdit *m_makeDate = nullptr;
    QComboBox *m_saleMan = nullptr;
    QComboBox *m_operater = nullptr;
    QLabel *m_numberLabel = nullptr;
    QLineEdit *m_number = nullptr;
protected:
    QLineEdit *m_order = nullptr; // "销售订单" when the window has it
private:
    QComboBox *m_ware = nullptr;
    QComboBox *m_invoice = nullptr;
    QLineEdit *m_remark = nullptr;
    QLineEdit *m_discount = nullptr;
    QList<ScannerPanel *> m_scanners;
    bool m_filling = false;
};
