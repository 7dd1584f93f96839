#pragma once
// Stock movement reports over the stock rule's movements (posted, unvoided bills and the opening stock), each
// movement valued at its line's cost price (the product's purchase price where the bill carries none): the
// warehouse journal, the in/out summary per product and its detail per bill. And the account statements of
// suppliers and customers over the receivable and payable entries.
#include "procedures.h"
#include "reportsql.h"

namespace LedgerReports {

// WareStream (@bDate, @eDate, @WareName): every movement line of the period in the warehouse ("*ALL" for all):
// YwName, ConfDate, BillId, BillNo, WareName, ProdId, ProdName, Unit, Quantity (in +, out −), UnitPric, Amt;
// by date and bill.
ProcResult WareStream(const QSqlDatabase &db, const Procedures::Params &params);

// CRAcc (@bDate, @eDate, @WareName): per product ProdId, ProdName, Unit, opening iBQty/iBAmt (opening stock and
// everything posted before the period), received iCQty/iCAmt and issued oCQty/oCAmt in the period (by the
// movement's sign), closing eQty/eAmt = opening + received − issued. Products with nothing to show are left out.
ProcResult CRAcc(const QSqlDatabase &db, const Procedures::Params &params);

// CRAccDetail (@bDate, @eDate, @ProdName, @WareName; "*ALL" for all): per product a "期初结存" row (Cs 0), its
// movements of the period (Cs 1: YwName, ConfDate, BillId, RelaName, Qty signed, CostPric, Amt) and a "期末结存"
// row (Cs 2); columns ProdId, ProdName, YwName, ConfDate, BillId, BillNo, RelaName, Qty, CostPric, Amt, Cs.
ProcResult CRAccDetail(const QSqlDatabase &db, const Procedures::Params &params);
inline const QString OpeningRow = QStringLiteral("期初结存");
inline const QString ClosingRow = QStringLiteral("期末结存");

// TotaSuppDetail (@bDate, @eDate, @SuppId) and TotaCustDetail (@bDate, @eDate, @CustId): the entries of the
// period of one partner ("*ALL" for all) with StocId (the bill or payment key), EditStocId, bAmt (opening
// balance of the statement), eAmt (its closing balance), ConfDate, memo, SuppId (the partner's key), jAmt
// (debit), dAmt (credit). Receivables debit what a customer owes and credit what it paid; payables credit
// what is owed to the supplier and debit what was paid. The balances are those of the receivable books.
ProcResult TotaSuppDetail(const QSqlDatabase &db, const Procedures::Params &params);
ProcResult TotaCustDetail(const QSqlDatabase &db, const Procedures::Params &params);

} // namespace LedgerReports
