#pragma once
// Bills of the ledger tests built without windows: suppliers beside the bill fixture's shop, and helpers
// that make, post, save and reopen sales, purchase and payment documents.
#include "billdescriptor.h"
#include "billfixture.h"
#include "clock.h"
#include "paybill.h"
#include "salebill.h"
#include "stockbill.h"
#include <QTest>
#include <memory>

namespace LedgerFixture {
using namespace BillFixture;

// Two suppliers with the same name (ids differ) and one more; product P004 bought at 8, sold at 12.
inline void seedLedger()
{
    BillFixture::seed();
    runSql(cnn(), QStringLiteral("INSERT INTO Suppliers (SuppId, EditSuppId, SuppName) VALUES "
                                 "('S01', 'S01', '同名供应商'), ('S02', 'S02', '同名供应商'), ('S03', 'S03', '南方纸业')"));
    runSql(cnn(), QStringLiteral("INSERT INTO Products (ProdId, EditProdId, ProdName, Unit, ProdBarCode, PricStoc, "
                                 "PricSale) VALUES ('P004', 'P004', '计算器', '个', '6900004', 8, 12)"));
}

struct Line {
    QString code;
    QString quantity;
    QString price;
};

enum class Kind { Sale, Purchase };

inline std::shared_ptr<BillRules> rulesOf(Kind k)
{
    if (k == Kind::Sale) return std::make_shared<SaleBill::Rules>();
    return std::make_shared<StockBill::Rules>();
}

inline BillDescriptor descriptorOf(Kind k)
{
    return k == Kind::Sale ? SaleBill::descriptor() : StockBill::descriptor();
}

// A new sales or purchase bill for a party with lines (tax 0).
inline std::unique_ptr<BillDocument> bill(Kind k, bool ret, const QString &party, const QList<Line> &lines)
{
    const BillDescriptor d = descriptorOf(k);
    auto doc = std::make_unique<BillDocument>(d, rulesOf(k), ret);
    doc->newBill(Clock::now());
    doc->setValue(d.partyColumn, party);
    doc->setValue(d.warehouseColumn, QStringLiteral("主仓库"));
    doc->removeLine(0);
    for (const Line &l : lines) {
        const int i = doc->appendLine();
        doc->setLineValue(i, QStringLiteral("EditProdId"), l.code);
        doc->setLineValue(i, QStringLiteral("ProdId"), l.code);
        doc->setLineValue(i, QStringLiteral("Quantity"), l.quantity);
        doc->setLineValue(i, QStringLiteral("UnitPric"), l.price);
    }
    return doc;
}

// The stored bill loaded into a fresh document of its kind.
inline std::unique_ptr<BillDocument> reopen(Kind k, bool ret, const QString &id)
{
    auto doc = std::make_unique<BillDocument>(descriptorOf(k), rulesOf(k), ret);
    if (!doc->load(id)) return {};
    return doc;
}

inline std::unique_ptr<BillDocument> payment(bool receipt, const QString &party)
{
    auto doc = std::make_unique<BillDocument>(PayBill::descriptor(receipt), std::make_shared<PayBill::Rules>(receipt));
    doc->newBill(Clock::now());
    doc->setValue(PayBill::ReLaId, party);
    return doc;
}

inline PayBill::Rules &payRules(BillDocument &doc)
{
    return static_cast<PayBill::Rules &>(doc.rules());
}

inline int lineOfBill(const BillDocument &doc, const QString &billId)
{
    for (int i = 0; i < doc.lineCount(); ++i)
        if (doc.lineValue(i, PayBill::BillId).toString() == billId) return i;
    return -1;
}

inline Money money(const QVariant &v) { return moneyOf(v); }

} // namespace LedgerFixture
