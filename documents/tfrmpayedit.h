#pragma once
// The receipt and payment window (收款单 / 付款单): header with amount and account, the party's open bills
// in which the amount is allocated, and the totals strip.
#include "billeditor.h"
#include "headerfields.h"
#include "paybill.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class TFrmPayEdit : public BillEditor {
    Q_OBJECT
public:
    static inline const QString BadNumber = QStringLiteral("非法数值!!请重输!");

    explicit TFrmPayEdit(QWidget *parent = nullptr);

    bool IsReceipt() const { return m_rules->receipt(); }
    PayBill::Rules &payRules() const { return *m_rules; }
    HeaderFields &fields() { return m_fields; }

    // The amount as on leaving its field; false (message shown, focus kept) for an entry that is not money.
    bool amountEntered();
    // Double click on 结算否 of a line.
    void toggleAllocation(int line);

protected:
    void showHeader() override;
    QWidget *fieldWidget(BillDocument::Field field) const override;
    QWidget *columnWidget(const QString &column) const override;

private:
    TFrmPayEdit(std::shared_ptr<PayBill::Rules> rules, QWidget *parent);
    void buildHeader();
    void headerChanged(const QString &column);
    void partyChanged();
    void allocationEdited(int line);
    void showTotals();

    std::shared_ptr<PayBill::Rules> m_rules;
    HeaderFields m_fields;
    QLineEdit *m_number = nullptr;
    QLineEdit *m_amount = nullptr;
    QComboBox *m_party = nullptr;
    QComboBox *m_type = nullptr;
    QLabel *m_noBalance = nullptr;
    QLabel *m_total = nullptr;
    QLabel *m_after = nullptr;
    QCheckBox *m_useBalance = nullptr;
    bool m_busy = false;
};

// The receipt/payment editor (新增 commands) and the kinds "销售收款", "采购付款" of OpenBillEditor.
void registerPayEditWindows();
