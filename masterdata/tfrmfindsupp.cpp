/*
 * Supplier search dialog: the shared partner finder bound to the supplier family.
 */
#include "tfrmfindsupp.h"

TFrmFindSupp::TFrmFindSupp(QWidget *parent) : PartnerFindDialog(Partners::Family::Supplier, parent)
{
    setObjectName(QStringLiteral("TFrmFindSupp"));
}
