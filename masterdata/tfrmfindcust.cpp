/*
 * Customer search dialog: the shared partner finder bound to the customer family.
 */
#include "tfrmfindcust.h"

TFrmFindCust::TFrmFindCust(QWidget *parent) : PartnerFindDialog(Partners::Family::Customer, parent)
{
    setObjectName(QStringLiteral("TFrmFindCust"));
}
