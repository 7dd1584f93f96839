#pragma once
// Rules of the sales bill (credit sale, cash sale, sales return): pricing of a line, amounts, tax by
// invoice type, discount rate, promotion, line checks and the receivable rows of posting and reversal.
#include "billdescriptor.h"
#include "billledger.h"
#include "linemodel.h"
#include "money.h"
#include <QDate>
#include <QHash>
#include <QPair>
#include <optional>

namespace SaleBill {

// Line fields calculated for display.
inline const QString ProdBarCode = QStringLiteral("ProdBarCode");
inline const QString ProdName = QStringLiteral("ProdName");
inline const QString Unit = QStringLiteral("Unit");
inline const QString Model = QStringLiteral("Model");
inline const QString ProdSpec = QStringLiteral("ProdSpec");
inline const QString Cprice = QStringLiteral("Cprice");
inline const QString TPrice = QStringLiteral("TPrice");
inline const QString Price = QStringLiteral("Price");
inline const QString Amt = QStringLiteral("Amt");
inline const QString DiscAmt = QStringLiteral("DiscAmt");
inline const QString TaxAmt = QStringLiteral("TaxAmt");

// Invoice types in drop-down order.
const QStringList &invoiceTypes();
// Default tax rate of an invoice type: 收据 0, 普通发票 6, 增值税发票 17 (0 for anything else).
Quantity taxForInvoice(const QString &invoiceType);

// The discount rate as typed: a whole number 1..100 after trimming.
std::optional<int> parseDiscount(const QString &text);

struct Amounts {
    Money price;    // 税后价 = UnitPric × (100 + Tax) / 100
    Money amt;      // 金额 = UnitPric × Quantity
    Money discAmt;  // 折后金额 = Amt × DisCount / 100
    Money taxAmt;   // 税后金额 = Price × Quantity
};
Amounts lineAmounts(Money unitPrice, Quantity quantity, Quantity tax, int discount);

using ProductInfo = ::ProductInfo;
// Products by code (EditProdId, ignoring case and trailing blanks), in one query; keys are normalised codes.
QHash<QString, ProductInfo> lookupProducts(const QStringList &codes);
std::optional<ProductInfo> lookupProduct(const QString &code);
QString normalisedCode(const QString &code);

// How a product reached a line.
enum class EntryPath { Typed, Lookup, ScanUnit, ScanPackage, ExcelImport, Collector, SalesOrder };

// The entry paths of the line grid and back.
EntryPath entryPathOf(BillLines::EntryPath path);
BillLines::EntryPath linePathOf(EntryPath path);

struct LinePrice {
    Money unitPrice;
    std::optional<Quantity> quantity;   // set when the path gives one
    bool lookUpCost = false;            // the cost comes from AveragePurchaseCost
};
// Unit price (and quantity) by entry path. `given` is the sheet's or the order line's price when there is one.
LinePrice priceFor(EntryPath path, const ProductInfo &p, bool promotion, std::optional<Money> given = {});

struct Promotion {
    bool inForce = false;
    QDate begin, end;
    // "正在促销...   促销期由(…)至(…)止!" with the machine's short date format.
    QString banner() const;
};
// The promotion switch (CX_Set) as of today: in force when switched on and today is not after its end.
Promotion readPromotion(const QDate &today);

// Drop-down contents.
QList<QPair<QString, QString>> customers();   // (CustId, CustName)
QStringList employees();
QStringList warehouses();
struct CustomerTerms {
    std::optional<int> discount;
    QString address;
};
CustomerTerms customerTerms(const QString &custId);

BillDescriptor descriptor();

// Window-independent rules of one sales bill window.
class Rules : public BillRules {
public:
    explicit Rules(Promotion promotion = {}) : m_promotion(promotion) {}

    const Promotion &promotion() const { return m_promotion; }
    // Default tax rate given to new lines (set from the invoice type).
    Quantity defaultTax() const { return m_defaultTax; }
    void setDefaultTax(Quantity t) { m_defaultTax = t; }

    // Cached product of a line (nullopt when unknown).
    std::optional<ProductInfo> productOf(const QString &code) const;
    void forgetProducts() { m_products.clear(); }

    Amounts amounts(const BillDocument &doc, int line) const;
    Money sumAmt(const BillDocument &doc) const;
    Money sumDiscAmt(const BillDocument &doc) const;

    void initMaster(BillDocument &doc) override;
    void initLine(BillDocument &doc, QVariantMap &line) override;
    QString checkLines(const BillDocument &doc, int *line) override;
    void addPostingRows(BillDocument &doc) override;
    QString removePostingRows(BillDocument &doc) override;
    QVariant calculated(const BillDocument &doc, int line, const QString &field) const override;

private:
    Promotion m_promotion;
    Quantity m_defaultTax;
    mutable QHash<QString, std::optional<ProductInfo>> m_products;
};

inline const QString ReversalRefused = BillLedger::ReversalRefused;

} // namespace SaleBill
