#pragma once
// The gross-profit report windows: summary by customer, product or salesman, its line detail, and by bill.
class ReportWindow;

namespace GrossProfitWindows {
ReportWindow *summary();   // TFrmTotSale_ML
ReportWindow *detail();    // TFrmTotSale_MLD
ReportWindow *byBill();    // TFrmTotSale_MLB
void registerWindows();
}
