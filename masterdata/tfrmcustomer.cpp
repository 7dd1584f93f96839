/*
 * Customer list built on the shared partner list, which supplies the customer editor and search
 * dialog through two factory overrides.
 */
#include "tfrmcustomer.h"
#include "tfrmcustedit.h"
#include "tfrmfindcust.h"

TFrmcustomer::TFrmcustomer(QWidget *parent) : PartnerListWindow(Partners::Family::Customer, parent)
{
    setObjectName(QStringLiteral("TFrmcustomer"));
}

PartnerEditWindow *TFrmcustomer::makeEditor()
{
    return new TFrmCustEdit;
}

PartnerFindDialog *TFrmcustomer::makeFindDialog()
{
    return new TFrmFindCust(this);
}
