/*
 * Supplier list declaration, overriding the two PartnerListWindow factory hooks.
 */
#pragma once
// The supplier list "供应商资料".
#include "partnerwindows.h"

class TFrmSupp : public PartnerListWindow {
    Q_OBJECT
public:
    explicit TFrmSupp(QWidget *parent = nullptr);

protected:
    PartnerEditWindow *makeEditor() override;
    PartnerFindDialog *makeFindDialog() override;
};
