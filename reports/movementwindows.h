#pragma once
// The goods movement detail with its query dialog, the product and salesman details, the cumulative customer
// table with its workbook export, and the product sales chart.
class ReportWindow;
class TFrmFindTotStoD;

namespace MovementWindows {

// TFrmTotaOutD: "货品入库明细" or, for the stock-out kinds, "货品出库明细". Its first showing runs "查找" once.
ReportWindow *goodsMoveDetail(bool out);
// "查找": the query dialog, then the list for its choices; false when the dialog was not confirmed or the run failed.
bool findMoves(ReportWindow *w);

ReportWindow *productDetail();    // TFrmRepSalePrd (purchases when IsReturnBill)
ReportWindow *salesmanDetail();   // TFrmRepSaleYw (purchases when IsReturnBill)
ReportWindow *saleTotal();        // TFrmSale_Total
// "导出报表" of the cumulative table: asks, writes the workbook, opens it; false when not done.
bool exportSaleTotal(ReportWindow *w);

void registerWindows();

} // namespace MovementWindows
