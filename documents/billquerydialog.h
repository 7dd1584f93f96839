#pragma once
// BillQueryDialog ("销售单查询" and its kin): the modal dialog behind a bill list's "查找". It hands back a
// filter over the list's master table (alias M) with "?" placeholders; no typed text enters the SQL.
#include "tfrm.h"
#include <QDate>
#include <QVariantList>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

// What a bill kind's query dialog shows and searches.
struct BillQuerySpec {
    QString caption;            // "销售单查询"
    QString returnCaption;      // "销售退货单查询" ("" when the kind has no returns)
    QString numberLabel;        // "销售单号"
    QString returnNumberLabel;  // "退货单号"
    QString numberColumn;       // "EditSaleId"
    QString partyLabel;         // "客户编号" ("" when the bill has no party)
    QString partyColumn;        // master column, "CustId"
    QString partyTable;         // "Customers"
    QString partyKey;           // "CustId"
    QString partyCodeColumn;    // the code users see, "EditCustId"
    QString warehouseColumn = QStringLiteral("WareName"); // "" hides the field
    QString warehouseLabel = QStringLiteral("存放仓库");
    QString returnWarehouseLabel;                          // in return mode ("" = same)
    QStringList warehouseChoices;                          // fixed choices instead of the warehouses
    QString makerColumn = QStringLiteral("Operater");
    QString makerLabel = QStringLiteral("制 单 人");
    bool makerFromEmployees = true;                        // false: a plain text field
    QString dateColumn = QStringLiteral("MakeDate");
};

// The filter handed back: "Where ..." with placeholders, or empty when cancelled.
struct BillFilter {
    QString text;
    QVariantList params;
    bool isEmpty() const { return text.isEmpty(); }
};

// The dialog's inputs (trimmed when the filter is built).
struct BillQueryValues {
    QDate from;
    QDate to;
    QString number;
    QString partyCode;
    QString warehouse;
    QString maker;
};

// The filter of a set of inputs: the date range (whole days, both ends included) and, for every field
// that is not blank, its column starting with the typed text (case ignored, wildcards taken literally).
BillFilter buildBillFilter(const BillQuerySpec &listDef, const BillQueryValues &values);

class BillQueryDialog : public TFrmb {
    Q_OBJECT
public:
    static inline const QString OkText = QStringLiteral("确定(&Y)");
    static inline const QString CancelText = QStringLiteral("取消(&C)");

    BillQueryDialog(const BillQuerySpec &listDef, bool returnMode, QWidget *parent = nullptr);

    BillQueryValues values() const;
    // The filter built when "确定(&Y)" was pressed; empty before and after "取消(&C)".
    BillFilter filter() const { return m_result; }

    QLineEdit *numberEdit() const { return m_number; }
    QLineEdit *partyEdit() const { return m_party; }
    QComboBox *warehouseBox() const { return m_ware; }
    QComboBox *makerBox() const { return m_maker; }
    QDateEdit *fromEdit() const { return m_from; }
    QDateEdit *toEdit() const { return m_to; }

    // Shows the dialog through the prompter; the filter, or an empty one when cancelled.
    static BillFilter ask(const BillQuerySpec &listDef, bool returnMode, QWidget *parent = nullptr);

private:
    void confirm();
    void fillChoices();

    BillQuerySpec m_spec;
    BillFilter m_result;
    QLineEdit *m_number;
    QLineEdit *m_party = nullptr;
    QComboBox *m_ware;
    QComboBox *m_maker;
    QDateEdit *m_from;
    QDateEdit *m_to;
};
