#pragma once
// Rules of the sales exchange bill (QualCh_M / QualCh_D): goods taken back ("2001", 换入) and goods
// handed out ("2002", 换出) on one bill, numbered by one line counter. Posting writes no ledger rows.
#include "linemodel.h"
#include "salebill.h"

namespace QualChBill {

inline const QString ChTag = QStringLiteral("ChTag");
inline const QString In = QStringLiteral("2001");
inline const QString Out = QStringLiteral("2002");

BillDescriptor descriptor();
// The grid columns of one direction ("换入|货品编号", …).
QList<BillLineColumn> columns(const QString &tag);

class Rules : public SaleBill::Rules {
public:
    using SaleBill::Rules::Rules;

    // The direction given to the next appended line (In unless set).
    void setAppendTag(const QString &tag) { m_appendTag = tag; }

    void initMaster(BillDocument &doc) override;
    void initLine(BillDocument &doc, QVariantMap &line) override;
    // The line checks of every line, then "销售资料不能为空!!" when no 换入 line is left.
    QString checkLines(const BillDocument &doc, int *line) override;
    void addPostingRows(BillDocument &) override {}
    QString removePostingRows(BillDocument &) override { return {}; }

private:
    QString m_appendTag = In;
};

// Like-for-like exchange: copies ProdId, EditProdId, Quantity and UnitPric of the 换入 line `inLine`
// into the 换出 line being entered (the last one while it is blank, else a new one), then appends the
// next 换出 line. Returns the document index of the filled 换出 line.
int mirrorLine(BillDocument &doc, Rules &rules, int inLine);

// The lines of one direction as the store of one grid.
class TaggedLineStore : public BillLineStore {
public:
    TaggedLineStore(BillDocument &doc, Rules &rules, QString tag) : m_doc(doc), m_rules(rules), m_tag(std::move(tag)) {}
    // Document index of the n-th line of this direction (-1 when none).
    int documentLine(int line) const;
    // The reverse: this store's line showing a document line (-1 when it is of the other direction).
    int lineOf(int documentLine) const;
    int count() const override;
    QVariant value(int line, const QString &field) const override;
    void setValue(int line, const QString &field, const QVariant &value) override;
    int append() override;
    void remove(int line) override;

private:
    BillDocument &m_doc;
    Rules &m_rules;
    QString m_tag;
};

} // namespace QualChBill
