#pragma once
// Rules of the purchase bill (采购收货单) and the purchase return (采购退货单): amounts with the
// sales-price columns, prices by entry path, line checks and the payable rows of posting and reversal.
#include "billdescriptor.h"
#include "linemodel.h"
#include "money.h"
#include "orderbill.h"
#include <QHash>
#include <optional>

namespace StockBill {

// Line fields calculated for display.
inline const QString ProdBarCode = QStringLiteral("ProdBarCode");
inline const QString ProdName = QStringLiteral("ProdName");
inline const QString Price = QStringLiteral("Price");
inline const QString Amt = QStringLiteral("Amt");
inline const QString TaxAmt = QStringLiteral("TaxAmt");
inline const QString SalePrice = QStringLiteral("SalePrice");
inline const QString SumSalePrice = QStringLiteral("SumSalePrice");

inline const QString BalanceTag = QStringLiteral("TG");

struct Amounts {
    Money price;        // 税后价 = UnitPric × (100 + Tax) / 100
    Money amt;          // 金额 = UnitPric × Quantity
    Money taxAmt;       // 税后金额 = Price × Quantity
    Money salePrice;    // 销售价格 = the product's PricSale
    Money sumSalePrice; // 销售金额 = Quantity × SalePrice
};
Amounts lineAmounts(Money unitPrice, Quantity quantity, Quantity tax, Money salePrice);

// Every entry path takes the purchase price PricStoc (a package scan per piece, not divided); a sheet's or
// an order line's own price wins.
Money priceFor(const ProductInfo &p, std::optional<Money> given = {});

QList<QPair<QString, QString>> suppliers();   // (SuppId, SuppName)

BillDescriptor descriptor();

class Rules : public BillRules {
public:
    Quantity defaultTax() const { return m_defaultTax; }
    void setDefaultTax(Quantity t) { m_defaultTax = t; }

    std::optional<ProductInfo> productOf(const QString &code) const;
    Amounts amounts(const BillDocument &doc, int line) const;
    Money sumAmt(const BillDocument &doc) const;

    void initMaster(BillDocument &doc) override;
    void initLine(BillDocument &doc, QVariantMap &line) override;
    QString checkLines(const BillDocument &doc, int *line) override;
    void addPostingRows(BillDocument &doc) override;
    QString removePostingRows(BillDocument &doc) override;
    QString voidRefusal(const BillDocument &doc) override;
    QVariant calculated(const BillDocument &doc, int line, const QString &field) const override;
    // Payments that refer to the bill: a reversal or change is refused when they changed since it was loaded.
    QString settlementState(const BillDocument &doc) const override;

private:
    Quantity m_defaultTax;
    mutable QHash<QString, std::optional<ProductInfo>> m_products;
};

// The purchase bill with this shown number (for copying into a return), nullopt when none.
std::optional<BillSource> purchaseBillByNumber(const QString &editStocId);

} // namespace StockBill
