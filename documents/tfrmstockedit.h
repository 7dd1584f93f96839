#pragma once
// The purchase bill window: 采购收货单 and 采购退货单.
#include "billeditor.h"
#include "headerfields.h"
#include "stockbill.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class ScannerPanel;

class TFrmStockEdit : public BillEditor {
    Q_OBJECT
public:
    explicit TFrmStockEdit(QWidget *parent = nullptr);

    StockBill::Rules &stockRules() const { return *m_rules; }
    HeaderFields &fields() { return m_fields; }

    // The ellipsis of "订单号": a purchase order drawn in, or in a return a purchase bill copied in.
    void chooseSource();
    // Draws the purchase order (return: copies the purchase bill) with this shown number; false when none.
    bool drawSource(const QString &number);
    QAction *detailAction() const { return m_detail; }

protected:
    void showHeader() override;
    void newBillDefaults() override;
    QWidget *fieldWidget(BillDocument::Field field) const override;

private:
    TFrmStockEdit(std::shared_ptr<StockBill::Rules> rules, QWidget *parent);
    void buildHeader();
    void headerChanged(const QString &column);
    void fillChoices();

    std::shared_ptr<StockBill::Rules> m_rules;
    HeaderFields m_fields;
    QComboBox *m_supp = nullptr;
    QComboBox *m_saleMan = nullptr;
    QComboBox *m_operater = nullptr;
    QComboBox *m_ware = nullptr;
    QComboBox *m_invoice = nullptr;
    QLineEdit *m_number = nullptr;
    QLineEdit *m_order = nullptr;
    QLineEdit *m_remark = nullptr;
    QAction *m_detail = nullptr;
    ScannerPanel *m_scanner = nullptr;
};

// The purchase bill editor (新增 commands) and the kinds "采购入库", "采购退货" of OpenBillEditor.
void registerStockEditWindows();
