/*
 * Customer edit window: the shared partner editor bound to the customer family.
 */
#include "tfrmcustedit.h"

TFrmCustEdit::TFrmCustEdit(QWidget *parent) : PartnerEditWindow(Partners::Family::Customer, parent)
{
    setObjectName(QStringLiteral("TFrmCustEdit"));
}
