#pragma once
// Rules of the parts sales bill (Adjunct_M / Adjunct_D): the sales bill without discount, order drawing
// or cash receipt. Posting writes one receivable row of the tax-inclusive total.
#include "salebill.h"

namespace AdjuBill {

BillDescriptor descriptor();

// Unit price by entry path: a typed code and the look-up take CPrice during a promotion, else PricSale;
// the other paths price as on the sales bill.
Money priceFor(BillLines::EntryPath path, const ProductInfo &p, bool promotion);

class Rules : public SaleBill::Rules {
public:
    using SaleBill::Rules::Rules;

    // Neither a return nor a cash sale; the discount rate is fixed at 100.
    void initMaster(BillDocument &doc) override;
    // One PayMentDetail row: TotAmt = Σ TaxAmt, the customer and the bill date.
    void addPostingRows(BillDocument &doc) override;
    // Σ TaxAmt over the lines.
    Money sumTaxAmt(const BillDocument &doc) const;
};

} // namespace AdjuBill
