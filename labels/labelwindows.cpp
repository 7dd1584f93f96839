/*
 * Registers a factory that creates the label window and loads its settings, which warns when
 * loading fails.
 */
#include "labelwindows.h"
#include "commandtable.h"
#include "tfrmprnbarcode.h"

void registerLabelWindows()
{
    registerWindowFactory(WindowIds::PrintBarcode, [](const WindowRequest &r) -> QWidget * {
        auto *w = new TFrmPrnBarCode(r.owner);
        w->reloadSettings();
        return w;
    });
}
