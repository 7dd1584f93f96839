#pragma once
// The edit dialog "客户资料编辑" (an MDI child).
#include "partnerwindows.h"

class TFrmCustEdit : public PartnerEditWindow {
    Q_OBJECT
public:
    explicit TFrmCustEdit(QWidget *parent = nullptr);
};
