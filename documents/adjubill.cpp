/*
 * Builds the parts sales bill kind on the sales bill: the descriptor takes the sales bill's and
 * swaps in the Adjunct tables, its function id and a shorter line grid. priceFor turns the look-up
 * path into the typed path before it asks the sales bill's pricing. The rules extend the sales
 * bill's fresh master. Their posting adds one PayMentDetail row whose TotAmt sums each line's
 * TaxAmt.
 */
#include "adjubill.h"

namespace AdjuBill {

BillDescriptor descriptor()
{
    BillDescriptor d = SaleBill::descriptor();
    d.masterTable = QStringLiteral("Adjunct_M");
    d.detailTable = QStringLiteral("Adjunct_D");
    // A return variant draws its ids from the same counter kind as a normal bill. With
    // returnFunctionId cleared, function(true) falls back to functionId.
    d.returnKind = d.normalKind;
    d.functionId = QStringLiteral("0303");
    d.returnFunctionId.clear();
    // The header edits neither the sales order drawing nor the discount.
    d.headerFields.removeAll(QStringLiteral("SaleOrdeId"));
    d.headerFields.removeAll(QStringLiteral("DisCount"));
    d.lineColumns = {
        {.caption = QStringLiteral("货品编号"), .field = QStringLiteral("EditProdId")},
        {.caption = QStringLiteral("商品条码"), .field = SaleBill::ProdBarCode, .calculated = true},
        {.caption = QStringLiteral("商品名称"), .field = SaleBill::ProdName, .calculated = true},
        {.caption = QStringLiteral("数量"), .field = QStringLiteral("Quantity"), .footerSum = true},
        {.caption = QStringLiteral("单价"), .field = QStringLiteral("UnitPric"), .format = QStringLiteral("0.00")},
        {.caption = QStringLiteral("金额"), .field = SaleBill::Amt, .calculated = true, .footerSum = true,
         .format = QStringLiteral("0.00")},
    };
    return d;
}

Money priceFor(BillLines::EntryPath path, const ProductInfo &p, bool promotion)
{
    // The look-up writes only the code, so it follows the typed-code rule.
    if (path == BillLines::EntryPath::LookUp) path = BillLines::EntryPath::Typed;
    // Only the unit price of the sales bill's result is kept.
    return SaleBill::priceFor(SaleBill::entryPathOf(path), p, promotion).unitPrice;
}

void Rules::initMaster(BillDocument &doc)
{
    // The base defaults come first so that the three values set below replace whatever the base
    // put there.
    SaleBill::Rules::initMaster(doc);
    doc.setValue(QStringLiteral("RetuTag"), false);
    doc.setValue(QStringLiteral("CashTag"), false);
    doc.setValue(QStringLiteral("DisCount"), 100);
}

Money Rules::sumTaxAmt(const BillDocument &doc) const
{
    Money s;
    for (int i = 0; i < doc.lineCount(); ++i) s += amounts(doc, i).taxAmt;
    return s;
}

void Rules::addPostingRows(BillDocument &doc)
{
    // Queued in the side rows, so it is written only inside save()'s transaction. The customer id
    // is trimmed and the total is bound as exact text.
    doc.sideRows().inserts.append({QStringLiteral("PayMentDetail"),
                                   {{QStringLiteral("BillId"), doc.billId()},
                                    {QStringLiteral("PayDate"), doc.value(QStringLiteral("MakeDate"))},
                                    {QStringLiteral("RelaId"), doc.text(QStringLiteral("CustId")).trimmed()},
                                    {QStringLiteral("TotAmt"), sumTaxAmt(doc).toString()}}});
}

} // namespace AdjuBill
