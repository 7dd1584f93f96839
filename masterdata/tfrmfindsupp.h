#pragma once
// The search dialog "供应商查询".
#include "partnerwindows.h"

class TFrmFindSupp : public PartnerFindDialog {
    Q_OBJECT
public:
    explicit TFrmFindSupp(QWidget *parent = nullptr);
};
