#pragma once
// The search dialog "客户查询".
#include "partnerwindows.h"

class TFrmFindCust : public PartnerFindDialog {
    Q_OBJECT
public:
    explicit TFrmFindCust(QWidget *parent = nullptr);
};
