#pragma once
// The sales and purchase report windows and the receivable and payable books, each a configured ReportWindow.
class ReportWindow;

namespace SalesReportWindows {
// Detail windows opened only by drill-down.
inline constexpr const char *ReceivableDetail = "TFrmTotPay_YsD";
inline constexpr const char *PayableDetail = "TFrmTotPay_YfD";

ReportWindow *customerSummary(bool purchases);   // TFrmSaleSum / TFrmStocSum
ReportWindow *customerDetail(bool purchases);    // TFrmRepSaleDeta / TFrmRepStocD
ReportWindow *productSummary();                  // TFrmSaleSumPrd (purchases when IsReturnBill)
ReportWindow *book(bool receivables);            // TFrmTotPay_Ys / TFrmTotPay_Yf
ReportWindow *bookDetail(bool receivables);      // TFrmTotPay_YsD / TFrmTotPay_YfD

void registerWindows();
}
