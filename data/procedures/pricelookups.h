#pragma once
// Price and cost look-ups over posted, unvoided bills: the prices a product was bought or sold at, bill by bill,
// and the purchase bills behind its cost. Averages are weighted by quantity and exact to four decimals.
#include "procedures.h"
#include "reportsql.h"

namespace PriceLookups {

// FindPric (@bDate, @eDate, @RelaId, @ProdId, @Tag): purchase prices (@Tag false) or sales prices (@Tag true) of
// each bill and product: ConfDate, Ywname, SuppId (the partner's name, shown as "往来单位"), RelaId, BillId,
// BillNo, ProdId, ProdName, Qty, AvgTaxPric (with tax), AvgPric (without; the bill's unit price, before any
// discount); outputs @@AvgTaxPric and @@AvgPric over the bills that are not returns (0 when there are none).
ProcResult FindPric(const QSqlDatabase &db, const Procedures::Params &params);

// The cost look-up's purchase bills of a warehouse and product ("*ALL" each) in the period: StocId,
// EditStocId, ConfDate, YwName ("采购入库" / "采购退货"), iQty (bought), oQty (returned), TaxUnitPric and
// UnitPric (averages over the bought quantity, 0 on a return bill); outputs @@AvgTaxPric and @@AvgPric over
// every bought line, @@LastDate the latest bill's date.
ProcResult purchaseCosts(const QSqlDatabase &db, const ReportSql::Period &period, const QString &wareName,
                         const QString &prodId);

} // namespace PriceLookups
