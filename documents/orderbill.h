#pragma once
// Rules of the sales order (销售订单) and the purchase order (采购订单): no warehouse, no ledger, no line
// checks; amounts and tax as the sales bill. Also the reading of an order (or a purchase bill) that is
// drawn into another bill.
#include "billdescriptor.h"
#include "linemodel.h"
#include "money.h"
#include <optional>

// An order or bill whose party, salesman, invoice type and lines are drawn into another bill.
struct BillSource {
    QString id;         // its internal id
    QString party;      // CustId / SuppId
    QString saleMan;
    QString invoType;
    struct Line {
        QString code;
        Quantity quantity;
        Quantity tax;
        Money unitPrice;
    };
    QList<Line> lines;
};

namespace OrderBill {

enum class Side { Sale, Purchase };

inline const QString Price = QStringLiteral("Price");
inline const QString Amt = QStringLiteral("Amt");
inline const QString TaxAmt = QStringLiteral("TaxAmt");

BillDescriptor descriptor(Side side);

class Rules : public BillRules {
public:
    explicit Rules(Side side) : m_side(side) {}
    Side side() const { return m_side; }
    Quantity defaultTax() const { return m_defaultTax; }
    void setDefaultTax(Quantity t) { m_defaultTax = t; }

    void initMaster(BillDocument &doc) override;
    void initLine(BillDocument &doc, QVariantMap &line) override;
    QVariant calculated(const BillDocument &doc, int line, const QString &field) const override;

private:
    Side m_side;
    Quantity m_defaultTax;
};

// Reads a source: masterSql selects id, party, salesman and invoice type for one bound key; detailSql the
// code, quantity, tax and unit price of its lines for the bound id.
std::optional<BillSource> readSource(const QString &masterSql, const QString &key, const QString &detailSql);
// The sales order with this internal id / the purchase order with this shown number; nullopt when none.
std::optional<BillSource> saleOrderById(const QString &saleOrdeId);
std::optional<BillSource> purchaseOrderByNumber(const QString &editStocOrdeId);

// Fills the source's lines into a bill's lines, starting on startLine (or without one the last line) when
// it is blank (a line holding a product is never overwritten), appending a line after each; `enter` puts the code and price into a line.
// Returns the number of lines filled.
using EnterLine = std::function<bool(int line, const BillSource::Line &l)>;
int drawLines(BillLineModel &model, int startLine, const BillSource &source, const EnterLine &enter);

} // namespace OrderBill
