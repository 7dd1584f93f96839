#pragma once
// Detail reports by product and by salesman in the layout with title and "-小计-" rows (cs 0, 1, 2), and the
// cumulative table of customers. Posted, unvoided bills; returns negative.
#include "procedures.h"
#include "reportsql.h"
#include "salesreports.h"

namespace SalesDetails {

using Side = SalesReports::Side;

// Per product (one ProdId or "*ALL"): a title row "name 单位:unit", the product's lines summed per partner, bill,
// discount and unit price, and a "-小计-" row. Columns ProdName, Unit, ProdId, cs, ConfDate, ywname, SaleId,
// EditSaleId, CustName, UnitPric, Quantity, Amt, Discount, TaxAmt (discounted), RetuTag, CashTag.
ProcResult productDetail(const QSqlDatabase &db, Side side, const ReportSql::Period &period, const QString &prodId);

// Per salesman (one name or "*ALL"): a title row with the name, one row per bill with Amt (signed amount) and
// TaxAmt (Amt × Tax / 100 per line), and a "-小计-" row. Columns SaleName, cs, ConfDate, ywname, SaleId, EditSaleId,
// CustName, Amt, TaxAmt, RetuTag, CashTag, SumAmt (= Amt + TaxAmt).
ProcResult salesmanDetail(const QSqlDatabase &db, Side side, const ReportSql::Period &period, const QString &saleName);

// Stp_SaleTotal(@bDate, @eDate, @CustID): one row per customer (one key or "*ALL"): CustId, EditCustID, CustName,
// discount, SyqkAmt (owed at the end of the month before @bDate's), SumAmt, SumAmt_disc, AdjAmt (parts sales),
// SumRet (discounted returns, negative), QualAmt (discounted goods taken back by exchanges), OrthAmt (other
// receipts, PayTag "13").
ProcResult Stp_SaleTotal(const QSqlDatabase &db, const Procedures::Params &params);

} // namespace SalesDetails
