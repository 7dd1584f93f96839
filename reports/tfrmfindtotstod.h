#pragma once
// TFrmFindTotStoD ("销售单查询"): the query dialog of the goods movement detail. Period, kind of movement,
// warehouse, partner and product; partner and product are looked up by code and kept as their keys.
#include "tfrm.h"
#include "tfrmfiltcust.h"
#include <QDate>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QToolButton;

class TFrmFindTotStoD : public TFrmb {
    Q_OBJECT
public:
    // outVariant: stock-out kinds and customers; otherwise stock-in kinds and suppliers.
    explicit TFrmFindTotStoD(bool outVariant, QWidget *parent = nullptr);

    QDateEdit *beginEdit() const { return m_begin; }
    QDateEdit *endEdit() const { return m_end; }
    QComboBox *kindBox() const { return m_kind; }
    QComboBox *wareBox() const { return m_ware; }
    QLineEdit *partyBox() const { return m_party; }
    QLineEdit *prodBox() const { return m_prod; }

    // The kind number; a blank kind box selects its first entry.
    int takeKind();
    // The trimmed warehouse text, "*ALL" when blank.
    QString wareName() const;
    QString partyId() const { return m_partyId; }
    QString prodId() const { return m_prodId; }

    // The ellipsis buttons: a chosen code sets the key and shows the name; no choice changes nothing.
    void lookUpParty();
    void lookUpProduct();
    // Key and name of a partner or product by its shown code (empty key when there is none).
    void choosePartyCode(const QString &code);
    void chooseProductCode(const QString &code);

private:
    TFrmFiltCust::Kind partyKind() const;

    bool m_out;
    QDateEdit *m_begin;
    QDateEdit *m_end;
    QComboBox *m_kind;
    QComboBox *m_ware;
    QLineEdit *m_party;
    QLineEdit *m_prod;
    QString m_partyId;
    QString m_prodId;
};
