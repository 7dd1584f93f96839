#pragma once
// The edit dialog "供应商资料编辑" (an MDI child).
#include "partnerwindows.h"

class TFrmSuppEdit : public PartnerEditWindow {
    Q_OBJECT
public:
    explicit TFrmSuppEdit(QWidget *parent = nullptr);
};
