// Column names the bill kinds and their editors share.
#pragma once
#include <QString>

namespace billfields {
inline const QString kCustId = QStringLiteral("CustId");
inline const QString kDisCount = QStringLiteral("DisCount");
inline const QString kEditProdId = QStringLiteral("EditProdId");
inline const QString kInvoType = QStringLiteral("InvoType");
inline const QString kPayBalance = QStringLiteral("PayBalance");
inline const QString kProdId = QStringLiteral("ProdId");
inline const QString kQuantity = QStringLiteral("Quantity");
inline const QString kSuppId = QStringLiteral("SuppId");
inline const QString kTax = QStringLiteral("Tax");
inline const QString kUnitPric = QStringLiteral("UnitPric");
inline const QString kWareName = QStringLiteral("WareName");
} // namespace billfields
