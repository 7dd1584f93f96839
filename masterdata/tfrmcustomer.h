/*
 * Declares the customer list window and its two factory overrides for editing and searching.
 */
#pragma once
// The customer list "客户资料".
#include "partnerwindows.h"

class TFrmcustomer : public PartnerListWindow {
    Q_OBJECT
public:
    explicit TFrmcustomer(QWidget *parent = nullptr);

protected:
    PartnerEditWindow *makeEditor() override;
    PartnerFindDialog *makeFindDialog() override;
};
