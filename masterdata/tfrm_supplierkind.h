#pragma once
// The classification tree "供应商分类" (table SuppKind).
#include "partnerwindows.h"

class TFrm_SupplierKind : public PartnerKindWindow {
    Q_OBJECT
public:
    explicit TFrm_SupplierKind(QWidget *parent = nullptr);
};
