#pragma once
// The sales and purchase report windows, the receivable and payable books and the journals, each a configured
// ReportWindow.
class ReportWindow;

namespace SalesReportWindows {
// Detail windows opened only by drill-down.
inline constexpr const char *ReceivableDetail = "TFrmTotPay_YsD";
inline constexpr const char *PayableDetail = "TFrmTotPay_YfD";

// Opens the bill of a detail row (cs 1) by its SaleId, RetuTag and CashTag; group rows open nothing.
void openRowBill(ReportWindow *w, int row, bool purchases);

ReportWindow *customerSummary(bool purchases);   // TFrmSaleSum / TFrmStocSum
ReportWindow *customerDetail(bool purchases);    // TFrmRepSaleDeta / TFrmRepStocD
ReportWindow *productSummary();                  // TFrmSaleSumPrd (purchases when IsReturnBill)
ReportWindow *summaryStatistics(bool purchases); // TFrmTotaDetail
ReportWindow *salesmanSummary();                 // TFrmSaleSumYw (purchases when IsReturnBill)
ReportWindow *salesmanPerformance();             // TFrmSaleSumYJ
ReportWindow *book(bool receivables);            // TFrmTotPay_Ys / TFrmTotPay_Yf
ReportWindow *bookDetail(bool receivables);      // TFrmTotPay_YsD / TFrmTotPay_YfD
enum class StreamKind { Date, Customers, Suppliers };
ReportWindow *stream(StreamKind kind);           // TFrmDateStream / TFrmCustStream / TFrmSuppStream

void registerWindows();
}
