#pragma once
// Registers the catalogue, goods-kind, payment-kind and promotion windows with the command table.
#include <QString>

namespace CatalogueWindowIds {
inline const QString GoodsKinds = QStringLiteral("TFrm_Goodskind");
inline const QString PaymentKinds = QStringLiteral("TFrm_PayMentKind");
inline const QString PromotionSettings = QStringLiteral("TFrmCx_Set");   // modal
}

void registerCatalogueWindows();
