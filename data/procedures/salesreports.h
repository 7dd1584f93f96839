#pragma once
// Sales and purchase reports: summaries and details by partner and by product over posted, unvoided bills,
// returns counted negative. Sales amounts are UnitPric × signed quantity, discounted by the bill's DisCount
// percent; purchases have no discount.
#include "procedures.h"
#include "reportsql.h"

namespace SalesReports {

enum class Side { Sales, Purchases };

// The tables and names of one side; every text fixed here.
struct SideSql {
    const char *master;
    const char *detail;
    const char *key;        // bill key
    const char *number;     // bill number
    const char *party;      // partner key of the master
    const char *parties;    // partner table
    const char *partyKey;
    const char *partyNumber;
    const char *partyName;
    const char *sold;       // business names of a bill and of its return
    const char *returned;
};
const SideSql &sqlOf(Side side);

// One row per partner with bills in the period: CustId, EditId, RelaName, Discount (sales), SumAmt, SumTax
// (discounted), AdjAmt (parts sales, sales only).
// The counted lines of a period as a sub-select with the columns BillId, BillNo, PartyId, ConfDate, Remark, RetuTag,
// CashTag, DisCount, SaleMan, WareName, ProdId, UnitPric, Tax, Qty (signed), Amt, Disc (discounted), CostPric (sales: the
// line's cost price; purchases: its price) and CostAmt. Binds the period's
// begin and end, then, with partyFilter, the partner twice ("*ALL" for all).
QString billLines(const QSqlDatabase &db, Side side, bool partyFilter);

ProcResult partySummary(const QSqlDatabase &db, Side side, const ReportSql::Period &period);
// Bill lines of one partner (or "*ALL") with a "-小计-" row (cs 2) closing each partner's block.
ProcResult partyDetail(const QSqlDatabase &db, Side side, const ReportSql::Period &period, const QString &partyId,
                       int firstRows = 0);
// Per product and return flag: a product both sold and returned gives two rows.
ProcResult productSummary(const QSqlDatabase &db, Side side, const ReportSql::Period &period);

// TotaDetail: per product and unit price, sales (@OutType 1) or purchases (2): ProdBarcode, ProdName, Unit,
// UnitPric, Qty, Amt, DisAmt, PricSale, SaleAmt (quantity at the product's sale price). @WareName and
// @CustName ("*ALL" for all), @ProdBarcode and @ProdName as LIKE patterns, all bound.
ProcResult TotaDetail(const QSqlDatabase &db, const Procedures::Params &params);

// Per salesman: SaleName, SumAmt (signed amount), SumTax (amount × Tax / 100), SumAmtTax.
ProcResult salesmanSummary(const QSqlDatabase &db, Side side, const ReportSql::Period &period);
// Salesman performance on sales: SaleMan, TaxAmt (discounted sales), RTaxAmt (discounted returns, positive),
// PayAmt (received against those bills by posted receipts), NoAmt = TaxAmt − RTaxAmt − PayAmt.
ProcResult salesmanPerformance(const QSqlDatabase &db, const ReportSql::Period &period);

ProcResult Stp_CustSum(const QSqlDatabase &db, const Procedures::Params &params);
ProcResult Stp_CustList(const QSqlDatabase &db, const Procedures::Params &params);

} // namespace SalesReports
