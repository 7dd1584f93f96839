#pragma once
// The query dialog of the look-up reports ("查询"): a period, and where the report has them a partner, a product
// and a warehouse. Partner and product are chosen through the look-up window, which keeps the record's key and
// shows its name; a name typed by hand is matched by name when the dialog is confirmed. An empty box means
// "*ALL".
#include "tfrm.h"
#include "tfrmfiltcust.h"
#include <QDate>

// The choice that stands for every customer, product, clerk or warehouse.
namespace ReportChoice {
inline const QString All = QStringLiteral("*ALL");
}

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

class ReportQueryDialog : public TFrmb {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("查询");
    static inline const QString UnknownParty = QStringLiteral("没有这个往来单位！");
    static inline const QString UnknownProduct = QStringLiteral("没有这个货品！");

    ReportQueryDialog(const QString &objectName, const QString &beginLabel, const QString &endLabel,
                      QWidget *parent = nullptr);

    void setPeriod(const QDate &begin, const QDate &end);
    // Adds the partner box over customers or suppliers.
    void addParty(TFrmFiltCust::Kind kind, const QString &label = QStringLiteral("往来单位"));
    void addProduct(const QString &label = QStringLiteral("货品"));
    // Adds the warehouse drop-down (names of WareHouse; typing allowed).
    void addWarehouse(const QString &label = QStringLiteral("仓库"));

    QDate beginDate() const;
    QDate endDate() const;
    QString partyKey() const { return m_partyKey; }     // "*ALL" when none
    QString partyName() const;
    QString productKey() const { return m_productKey; } // "*ALL" when none
    QString productName() const;
    QString wareName() const;                            // "*ALL" when none

    QLineEdit *partyEdit() const { return m_party; }
    QLineEdit *productEdit() const { return m_product; }
    QComboBox *wareBox() const { return m_ware; }
    // The look-up buttons' work (public for tests driving the look-up through the prompter).
    void lookUpParty();
    void lookUpProduct();

    // An editable drop-down of the warehouse names (typing allowed, capped at the column's width).
    static QComboBox *newWarehouseBox(QWidget *parent);

    // "确定(&Y)": a typed name that matches no record is refused with a message.
    void accept() override;

private:
    QLineEdit *addBox(const QString &label, const QString &name, void (ReportQueryDialog::*lookUp)());

    class QGridLayout *m_grid;
    QDateEdit *m_begin;
    QDateEdit *m_end;
    TFrmFiltCust::Kind m_partyKind = TFrmFiltCust::Kind::Customers;
    QLineEdit *m_party = nullptr;
    QLineEdit *m_product = nullptr;
    QComboBox *m_ware = nullptr;
    QString m_partyKey = QStringLiteral("*ALL");
    QString m_productKey = QStringLiteral("*ALL");
    bool m_filling = false;
};
