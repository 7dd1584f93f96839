#pragma once
// The order windows: 销售订单 (TFrmSaleOrdeEdit) and 采购订单 (TFrmStocOrdeEdit), one layout for both.
#include "billeditor.h"
#include "headerfields.h"
#include "orderbill.h"

class QComboBox;
class QLineEdit;
class ScannerPanel;

class TFrmOrderEdit : public BillEditor {
    Q_OBJECT
public:
    OrderBill::Rules &orderRules() const { return *m_rules; }
    HeaderFields &fields() { return m_fields; }

protected:
    TFrmOrderEdit(OrderBill::Side side, QWidget *parent);
    void showHeader() override;
    void newBillDefaults() override;
    QWidget *fieldWidget(BillDocument::Field field) const override;

private:
    TFrmOrderEdit(std::shared_ptr<OrderBill::Rules> rules, QWidget *parent);
    void buildHeader();
    void headerChanged(const QString &column);

    std::shared_ptr<OrderBill::Rules> m_rules;
    HeaderFields m_fields;
    QComboBox *m_party = nullptr;
    QLineEdit *m_number = nullptr;
    ScannerPanel *m_scanner = nullptr;
};

class TFrmSaleOrdeEdit : public TFrmOrderEdit {
    Q_OBJECT
public:
    explicit TFrmSaleOrdeEdit(QWidget *parent = nullptr);
};

class TFrmStocOrdeEdit : public TFrmOrderEdit {
    Q_OBJECT
public:
    explicit TFrmStocOrdeEdit(QWidget *parent = nullptr);
};

// The order editors (新增 commands) and the kinds "销售订单", "采购订单" of OpenBillEditor.
void registerOrderEditWindows();
