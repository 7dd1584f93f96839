#pragma once
// The classification tree "客户分类" (table ClientKind).
#include "partnerwindows.h"

class TFrm_ClientKind : public PartnerKindWindow {
    Q_OBJECT
public:
    explicit TFrm_ClientKind(QWidget *parent = nullptr);
};
