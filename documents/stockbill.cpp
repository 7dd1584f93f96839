/*
 * Rules of the purchase bill and purchase return over StockMaster/StockDetail. Line amounts reuse
 * the sales formulas with no discount, plus two sale-price columns taken from the product.
 * Rules::calculated goes through amounts and productOf, which caches product look-ups by
 * normalised code; checkLines empties that cache. Posting writes a supplier row, negative on a
 * return, with a tagged return balance, and removal deletes the rows by that tag.
 */
#include "stockbill.h"
#include "billfields.h"
#include "billledger.h"
#include "db.h"
#include "salebill.h"
#include "tdm.h"
#include "utilty.h"

namespace StockBill {

using billfields::kEditProdId;
using billfields::kProdId;
using billfields::kQuantity;
using billfields::kSuppId;
using billfields::kTax;
using billfields::kUnitPric;

namespace {
} // namespace

Amounts lineAmounts(Money unitPrice, Quantity quantity, Quantity tax, Money salePrice)
{
    // The sales bill's formulas without a discount.
    const SaleBill::Amounts s = SaleBill::lineAmounts(unitPrice, quantity, tax, 100);
    // The sale total is sale price times quantity, e.g. 15.00 × 3 = 45.00, whatever the purchase
    // price is.
    return {s.price, s.amt, s.taxAmt, salePrice, salePrice * quantity};
}

Money priceFor(const ProductInfo &p, std::optional<Money> given)
{
    // A price from a sheet or an order line wins; otherwise the product's purchase price is used.
    return given.value_or(p.pricStoc);
}

QList<QPair<QString, QString>> suppliers()
{
    QList<QPair<QString, QString>> list;
    // When the query cannot be opened the list is empty. Codes and names are trimmed and ordered
    // by SuppId.
    if (auto q = OpenSql(QStringLiteral("SELECT SuppId, SuppName FROM Suppliers ORDER BY SuppId")))
        while (q->next()) list.append({q->value(0).toString().trimmed(), q->value(1).toString().trimmed()});
    return list;
}

BillDescriptor descriptor()
{
    using C = BillLineColumn;
    BillDescriptor d;
    d.masterTable = QStringLiteral("StockMaster");
    d.detailTable = QStringLiteral("StockDetail");
    d.keyColumn = QStringLiteral("StocId");
    d.numberColumn = QStringLiteral("EditStocId");
    // "I" marks a purchase bill and "O" a return, with function ids 0202 and 0203 for the two.
    d.normalKind = QStringLiteral("I");
    d.returnKind = QStringLiteral("O");
    d.functionId = QStringLiteral("0202");
    d.returnFunctionId = QStringLiteral("0203");
    d.partyColumn = kSuppId;
    d.partyMessage = QStringLiteral("供应商不能为空！");
    d.warehouseColumn = QStringLiteral("WareName");
    d.warehouseMessage = QStringLiteral("仓库不能为空！");
    d.detailMessage = QStringLiteral("采购资料不能为空!!");
    d.lineNumberColumn = QStringLiteral("Cs");
    d.headerFields = {kSuppId,
                      QStringLiteral("MakeDate"),
                      QStringLiteral("SaleMan"),
                      QStringLiteral("Operater"),
                      QStringLiteral("EditStocId"),
                      QStringLiteral("StocOrdeId"),
                      QStringLiteral("WareName"),
                      QStringLiteral("InvoType"),
                      QStringLiteral("Remark")};
    // Columns marked calculated are filled by Rules::calculated; footerSum columns get a total
    // under the grid.
    d.lineColumns = {
        C{.caption = QStringLiteral("货品编号"), .field = kEditProdId},
        C{.caption = QStringLiteral("商品条码"), .field = ProdBarCode, .calculated = true},
        C{.caption = QStringLiteral("商品名称"), .field = ProdName, .calculated = true},
        C{.caption = QStringLiteral("数量"), .field = kQuantity, .footerSum = true},
        C{.caption = QStringLiteral("单价"), .field = kUnitPric, .format = QStringLiteral("0.00")},
        C{.caption = QStringLiteral("金额"), .field = Amt, .calculated = true, .footerSum = true,
          .format = QStringLiteral("0.00")},
        C{.caption = QStringLiteral("销售价格"), .field = SalePrice, .calculated = true,
          .format = QStringLiteral("0.00")},
        C{.caption = QStringLiteral("销售金额"), .field = SumSalePrice, .calculated = true, .footerSum = true,
          .format = QStringLiteral("0.00")},
    };
    return d;
}

// ---- Rules ----

std::optional<ProductInfo> Rules::productOf(const QString &code) const
{
    const QString k = SaleBill::normalisedCode(code);
    // An empty code is never looked up or cached.
    if (k.isEmpty()) return std::nullopt;
    auto it = m_products.constFind(k);
    if (it != m_products.constEnd()) return *it;
    // Misses are cached too: an unknown code, or a look-up that threw DbError (logged), is stored
    // as nullopt until checkLines clears the cache.
    std::optional<ProductInfo> p;
    try {
        p = SaleBill::lookupProduct(k);
    } catch (const DbError &e) {
        qWarning("product look-up: %s", qPrintable(e.message()));
    }
    m_products.insert(k, p);
    return p;
}

Amounts Rules::amounts(const BillDocument &doc, int line) const
{
    const auto p = productOf(doc.lineValue(line, kEditProdId).toString());
    // With an unknown product the sale price is a default Money, so both sale columns come out as
    // that value.
    return lineAmounts(Money::fromVariant(doc.lineValue(line, kUnitPric)),
                       Quantity::fromVariant(doc.lineValue(line, kQuantity)),
                       Quantity::fromVariant(doc.lineValue(line, kTax)), p ? p->pricSale : Money());
}

Money Rules::sumAmt(const BillDocument &doc) const
{
    Money s;
    for (int i = 0; i < doc.lineCount(); ++i)
        s += Money::fromVariant(doc.lineValue(i, kUnitPric)) * Quantity::fromVariant(doc.lineValue(i, kQuantity));
    return s;
}

void Rules::initMaster(BillDocument &doc)
{
    doc.setValue(QStringLiteral("InvoType"), SaleBill::invoiceTypes().first());
    // A new bill starts from a default tax, which is then copied into every line added later.
    m_defaultTax = Quantity();
}

void Rules::initLine(BillDocument &, QVariantMap &line)
{
    // Lines take whatever default tax is current, so setDefaultTax affects only lines added after
    // it.
    line.insert(kTax, m_defaultTax.toString());
}

QString Rules::checkLines(const BillDocument &doc, int *line)
{
    const QSqlDatabase db = dm().Cnn();
    // Clearing the cache makes the check, and later displays, read product data again instead of
    // relying on earlier misses.
    m_products.clear();
    for (int i = 0; i < doc.lineCount(); ++i) {
        *line = i;
        const QString m = BillLines::checkLine(db, doc.lineValue(i, kProdId).toString(),
                                               doc.lineValue(i, kEditProdId).toString(),
                                               Quantity::fromVariant(doc.lineValue(i, kQuantity)));
        if (!m.isEmpty()) return m;
    }
    *line = -1;
    return {};
}

void Rules::addPostingRows(BillDocument &doc)
{
    const Money total = sumAmt(doc);
    // A return books the total negated: a 500.00 return posts -500.00 to the supplier.
    BillLedger::addOwnRow(doc, kSuppId, doc.isReturnBill() ? -total : total, false);
    // Only a return adds the balance row, tagged with BalanceTag so that removePostingRows finds
    // it.
    if (doc.isReturnBill()) BillLedger::addReturnBalance(doc, kSuppId, total, BalanceTag);
}

QString Rules::removePostingRows(BillDocument &doc)
{
    return BillLedger::removeOwnRows(doc, BalanceTag);
}

QString Rules::settlementState(const BillDocument &doc) const
{
    return BillLedger::settlement(doc);
}

QString Rules::voidRefusal(const BillDocument &doc)
{
    // Voiding is refused with VoidRefused when BillLedger::rowsAfterSave reports two or more rows;
    // an empty string lets it proceed.
    return BillLedger::rowsAfterSave(doc) >= 2 ? BillLedger::VoidRefused : QString();
}

QVariant Rules::calculated(const BillDocument &doc, int line, const QString &field) const
{
    // Each call recomputes every amount of the line and returns the one asked for, or an invalid
    // QVariant for any other field.
    const Amounts a = amounts(doc, line);
    if (field == Price) return a.price.toString();
    if (field == Amt) return a.amt.toString();
    if (field == TaxAmt) return a.taxAmt.toString();
    if (field == SalePrice) return a.salePrice.toString();
    if (field == SumSalePrice) return a.sumSalePrice.toString();
    return {};
}

std::optional<BillSource> purchaseBillByNumber(const QString &editStocId)
{
    // The number is matched through Dialect::textEquals, and the detail rows come back in line
    // order (Cs).
    return OrderBill::readSource(
        QStringLiteral("SELECT StocId, SuppId, SaleMan, InvoType FROM StockMaster WHERE %1")
            .arg(Dialect::textEquals(QStringLiteral("EditStocId"))),
        editStocId,
        QStringLiteral("SELECT EditProdId, Quantity, Tax, UnitPric FROM StockDetail WHERE StocId = ? ORDER BY Cs"));
}

} // namespace StockBill
