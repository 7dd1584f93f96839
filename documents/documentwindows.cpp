#include "documentwindows.h"
#include "salelists.h"
#include "tfrmsaleedit.h"

void registerDocumentWindows()
{
    registerSaleEditWindows();
    registerSaleListWindows();
}
