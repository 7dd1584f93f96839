/*
 * Registers one factory per catalogue window id so the command table can create each window from
 * its id. Every factory ignores the request except the promotion settings one, which passes the
 * request's owner to its window.
 */
#include "cataloguewindows.h"
#include "cataloguetreefrm.h"
#include "commandtable.h"
#include "kindtreewindow.h"
#include "tfrm_paymentkind.h"
#include "tfrmcx_set.h"
#include "tfrmemployees.h"
#include "tfrmstorio.h"
#include "tfrmunit.h"
#include "tfrmware.h"

void registerCatalogueWindows()
{
    registerWindowFactory(WindowIds::Warehouses, [](const WindowRequest &) -> QWidget * { return new TFrmWare; });
    registerWindowFactory(WindowIds::Categories, [](const WindowRequest &) -> QWidget * { return new TFrmCote; });
    registerWindowFactory(WindowIds::Units, [](const WindowRequest &) -> QWidget * { return new TFrmUnit; });
    registerWindowFactory(WindowIds::Regions, [](const WindowRequest &) -> QWidget * { return new TFrmRegions; });
    registerWindowFactory(WindowIds::Employees, [](const WindowRequest &) -> QWidget * { return new TFrmEmployees; });
    registerWindowFactory(WindowIds::StorIOTypes, [](const WindowRequest &) -> QWidget * { return new TFrmStorIO; });
    // Goods kinds use the shared kind-tree window on the Goods tree rather than a window class of
    // their own.
    registerWindowFactory(CatalogueWindowIds::GoodsKinds,
                          [](const WindowRequest &) -> QWidget * { return new KindTreeWindow(KindTrees::Tree::Goods); });
    registerWindowFactory(CatalogueWindowIds::PaymentKinds,
                          [](const WindowRequest &) -> QWidget * { return new TFrm_PayMentKind; });
    registerWindowFactory(CatalogueWindowIds::PromotionSettings,
                          [](const WindowRequest &r) -> QWidget * { return new TFrmCx_Set(r.owner); });
}
