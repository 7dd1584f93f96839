#pragma once
// Gross profit of posted, unvoided sales without tax: income is the discounted amount, cost the line's cost
// price (as month-end costing leaves it) × the signed quantity, returns negative; and the sales chart figures.
#include "money.h"
#include "procedures.h"
#include <QDate>
#include <QList>

namespace GrossProfit {

// @Tag 0 (or anything else) by customer, 1 by product, 2 by salesman: TmpId, RelaName, Amt, CostAmt, AmtML.
ProcResult TotSale_ML(const QSqlDatabase &db, const Procedures::Params &params);
// Sales lines for @CustId, @ProdId and @SaleName ("*ALL" each).
ProcResult TotSale_MLD(const QSqlDatabase &db, const Procedures::Params &params);
// One row per bill.
ProcResult TotSale_MlB(const QSqlDatabase &db, const Procedures::Params &params);
// Sales including tax per product (@Tag 1) or customer (@Tag 2): ProdName, Amt.
ProcResult Tot_SaleChart(const QSqlDatabase &db, const Procedures::Params &params);

// Posted sales including tax per month ("yyyy.MM", returns negative) for a product and a customer ("*ALL" each).
struct MonthAmount {
    QString ym;
    Money amt;
};
QList<MonthAmount> salesByMonth(const QSqlDatabase &db, const QDate &begin, const QDate &end, const QString &prodId,
                                const QString &custId);

} // namespace GrossProfit
