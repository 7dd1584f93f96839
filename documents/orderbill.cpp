/*
 * Builds the descriptor and rules of the sales and purchase order, and reads an order into a
 * BillSource whose lines drawLines fills into another bill's line model. Rules keeps the tax of
 * the invoice type chosen in initMaster and gives it to each new line, so initMaster has to run
 * before initLine. Line amounts come from SaleBill::lineAmounts over the line's stored price,
 * quantity and tax.
 */
#include "orderbill.h"
#include "billfields.h"
#include "clock.h"
#include "db.h"
#include "salebill.h"
#include "tdm.h"

namespace OrderBill {

using billfields::kInvoType;
using billfields::kTax;

namespace {

} // namespace

std::optional<BillSource> readSource(const QString &masterSql, const QString &key, const QString &detailSql)
{
    // Only the first master row is read, and every value is trimmed. The detail query is bound to
    // the id read from the master, not to the key, so a source looked up by its shown number still
    // finds its lines by internal id.
    const QSqlDatabase db = dm().Cnn();
    QSqlQuery m = runSql(db, masterSql, {key.trimmed()});
    if (!m.next()) return std::nullopt;
    BillSource s{m.value(0).toString().trimmed(), m.value(1).toString().trimmed(), m.value(2).toString().trimmed(),
                 m.value(3).toString().trimmed(), {}};
    QSqlQuery d = runSql(db, detailSql, {s.id});
    while (d.next())
        s.lines.append({d.value(0).toString().trimmed(), qtyOf(d.value(1)), qtyOf(d.value(2)), moneyOf(d.value(3))});
    return s;
}

BillDescriptor descriptor(Side side)
{
    using C = BillLineColumn;
    const bool sale = side == Side::Sale;
    BillDescriptor d;
    d.masterTable = sale ? QStringLiteral("SaleOrderMaster") : QStringLiteral("StockOrderMaster");
    d.detailTable = sale ? QStringLiteral("SaleOrderDetail") : QStringLiteral("StockOrderDetail");
    d.keyColumn = sale ? QStringLiteral("SaleOrdeId") : QStringLiteral("StocOrdeId");
    d.numberColumn = sale ? QStringLiteral("EditSaleOrdeId") : QStringLiteral("EditStocOrdeId");
    // Both kinds get the same value, so a return order is stored with the same kind as a normal
    // one.
    d.normalKind = d.returnKind = sale ? QStringLiteral("S") : QStringLiteral("Yes");
    d.functionId = sale ? QStringLiteral("0301") : QStringLiteral("0201");
    d.partyColumn = sale ? QStringLiteral("CustId") : QStringLiteral("SuppId");
    d.partyMessage = sale ? QStringLiteral("客户不能为空！") : QStringLiteral("供应商不能为空！");
    d.headerFields = {d.partyColumn, QStringLiteral("MakeDate"), QStringLiteral("SaleName"), QStringLiteral("Operater"),
                      d.numberColumn, kInvoType, QStringLiteral("Remark")};
    // Only the sales order header carries SaleDate and OrderMoney, and only the sales lines get
    // the after-tax price and amount columns below.
    if (sale) d.headerFields << QStringLiteral("SaleDate") << QStringLiteral("OrderMoney");
    d.lineColumns = {
        C{.caption = QStringLiteral("货品编号"), .field = QStringLiteral("EditProdId")},
        C{.caption = QStringLiteral("商品条码"), .field = QStringLiteral("ProdBarCode"), .calculated = true},
        C{.caption = sale ? QStringLiteral("货品名称") : QStringLiteral("商品名称"), .field = QStringLiteral("ProdName"),
          .calculated = true},
        C{.caption = QStringLiteral("数量"), .field = QStringLiteral("Quantity"), .footerSum = true},
        C{.caption = QStringLiteral("单价"), .field = QStringLiteral("UnitPric"), .format = QStringLiteral("0.00")},
        C{.caption = QStringLiteral("金额"), .field = Amt, .calculated = true, .footerSum = true,
          .format = QStringLiteral("0.00")},
    };
    if (sale)
        d.lineColumns << C{.caption = QStringLiteral("税后价"), .field = Price, .calculated = true,
                           .format = QStringLiteral("0.00")}
                      << C{.caption = QStringLiteral("税后金额"), .field = TaxAmt, .calculated = true,
                           .footerSum = true, .format = QStringLiteral("0.00")};
    return d;
}

void Rules::initMaster(BillDocument &doc)
{
    // A sales order starts as 收据 (tax 0) with delivery now, a purchase order as 普通发票 (tax 6).
    const QString invoice = SaleBill::invoiceTypes().value(m_side == Side::Sale ? 0 : 1);
    doc.setValue(kInvoType, invoice);
    // Kept for initLine; a later setDefaultTax overrides it for lines appended afterwards.
    m_defaultTax = SaleBill::taxForInvoice(invoice);
    if (m_side == Side::Sale) doc.setValue(QStringLiteral("SaleDate"), Clock::now());
}

void Rules::initLine(BillDocument &, QVariantMap &line)
{
    line.insert(kTax, m_defaultTax.toString());
}

QVariant Rules::calculated(const BillDocument &doc, int line, const QString &field) const
{
    // Price, quantity and tax are read from the stored line on every call, so the value follows
    // the latest edit; any field other than Price, Amt or TaxAmt gives an invalid QVariant, which
    // leaves the cell empty.
    const SaleBill::Amounts a =
        SaleBill::lineAmounts(Money::fromVariant(doc.lineValue(line, QStringLiteral("UnitPric"))),
                              Quantity::fromVariant(doc.lineValue(line, QStringLiteral("Quantity"))),
                              Quantity::fromVariant(doc.lineValue(line, kTax)), 100);
    if (field == Price) return a.price.toString();
    if (field == Amt) return a.amt.toString();
    if (field == TaxAmt) return a.taxAmt.toString();
    return {};
}

std::optional<BillSource> saleOrderById(const QString &saleOrdeId)
{
    return readSource(
        QStringLiteral("SELECT SaleOrdeId, CustId, SaleName, InvoType FROM SaleOrderMaster WHERE %1")
            .arg(Dialect::textEquals(QStringLiteral("SaleOrdeId"))),
        saleOrdeId,
        QStringLiteral("SELECT EditProdId, Quantity, Tax, UnitPric FROM SaleOrderDetail WHERE SaleOrdeId = ?"));
}

std::optional<BillSource> purchaseOrderByNumber(const QString &editStocOrdeId)
{
    return readSource(
        QStringLiteral("SELECT StocOrdeId, SuppId, SaleName, InvoType FROM StockOrderMaster WHERE %1")
            .arg(Dialect::textEquals(QStringLiteral("EditStocOrdeId"))),
        editStocOrdeId,
        QStringLiteral("SELECT EditProdId, Quantity, Tax, UnitPric FROM StockOrderDetail WHERE StocOrdeId = ?"));
}

int drawLines(BillLineModel &model, int startLine, const BillSource &source, const EnterLine &enter)
{
    // No current line: the last one, when it is still blank.
    if (startLine < 0 || startLine >= model.lineCount()) startLine = model.lineCount() - 1;
    int line = startLine >= 0 && model.isBlankLine(startLine) ? startLine : -1;
    int filled = 0;
    for (const BillSource::Line &l : source.lines) {
        if (line < 0) line = model.appendLine();
        enter(line, l);
        model.setLineValue(line, QStringLiteral("Quantity"), l.quantity.toString());
        model.setLineValue(line, kTax, l.tax.toString());
        ++filled;
        line = model.appendLine();
    }
    return filled;
}

} // namespace OrderBill
