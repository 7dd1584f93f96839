/*
 * Supplier classification window: the shared partner-kind tree bound to the supplier family.
 */
#include "tfrm_supplierkind.h"

TFrm_SupplierKind::TFrm_SupplierKind(QWidget *parent) : PartnerKindWindow(Partners::Family::Supplier, parent)
{
    setObjectName(QStringLiteral("TFrm_SupplierKind"));
}
