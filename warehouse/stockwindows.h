#pragma once
// The stock windows on ReportWindow: 即时库存 (TFrmGetStor) and 库存警报表 (TFrmStorWarn).
#include "reportwindow.h"

class QComboBox;
class QLineEdit;

namespace StockWindows {
inline const QString LimitHint = QStringLiteral("上限或下限为0表示不设限");
// Rows of GetStorQty's "A" set with 进价小计 (InPriceSum = Qty × PricStoc) and 售价小计 (OutPriceSum = Qty × PricSale).
ReportData stockRows(const QString &prodFilter, const QString &wareFilter);
ReportWindow *createStockOnHand(QWidget *parent = nullptr);
ReportWindow *createStockWarning(QWidget *parent = nullptr);
}

void registerStockWindows();
