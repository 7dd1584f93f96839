/*
 * Customer classification window: a PartnerKindWindow fixed to the Customer family.
 */
#include "tfrm_clientkind.h"

TFrm_ClientKind::TFrm_ClientKind(QWidget *parent) : PartnerKindWindow(Partners::Family::Customer, parent)
{
    setObjectName(QStringLiteral("TFrm_ClientKind"));
}
