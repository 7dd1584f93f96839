/*
 * Supplier list: the editor is made without a parent, the find dialog as a child.
 */
#include "tfrmsupp.h"
#include "tfrmfindsupp.h"
#include "tfrmsuppedit.h"

TFrmSupp::TFrmSupp(QWidget *parent) : PartnerListWindow(Partners::Family::Supplier, parent)
{
    setObjectName(QStringLiteral("TFrmSupp"));
}

PartnerEditWindow *TFrmSupp::makeEditor()
{
    return new TFrmSuppEdit;
}

PartnerFindDialog *TFrmSupp::makeFindDialog()
{
    return new TFrmFindSupp(this);
}
