/*
 * Supplier editor: PartnerEditWindow fixed to the Supplier family, naming itself.
 */
#include "tfrmsuppedit.h"

TFrmSuppEdit::TFrmSuppEdit(QWidget *parent) : PartnerEditWindow(Partners::Family::Supplier, parent)
{
    setObjectName(QStringLiteral("TFrmSuppEdit"));
}
