/*
 * Registers two window factories with the command table. The new-product editor is dropped and no
 * window is returned when its startNew() fails. The product list opens through ShowSingleForm, in
 * the MDI area when the request has one, else under the owner.
 */
#include "productwindows.h"
#include "commandtable.h"
#include "showsingleform.h"
#include "tfrmprod.h"
#include "tfrmprodedit.h"

void registerProductWindows()
{
    registerWindowFactory(WindowIds::ProductEdit, [](const WindowRequest &r) -> QWidget * {
        auto *editor = new TFrmProdEdit;
        if (!editor->startNew()) {
            delete editor;
            return nullptr;
        }
        if (r.mdiArea) editor->showInArea(r.mdiArea);
        return editor;
    });
    registerWindowFactory(WindowIds::Products, [](const WindowRequest &r) -> QWidget * {
        if (r.mdiArea) return ShowSingleForm<TFrmProd>(r.mdiArea);
        return ShowSingleForm<TFrmProd>(r.owner);
    });
}
