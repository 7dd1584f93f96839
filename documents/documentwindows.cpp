#include "documentwindows.h"
#include "billprint.h"
#include "partslists.h"
#include "salelists.h"
#include "tfrmadjuedit.h"
#include "tfrmsaleedit.h"
#include "tfrmzlfhedit.h"

void registerDocumentWindows()
{
    registerSaleEditWindows();
    registerSaleListWindows();
    registerAdjuEditWindows();
    registerZlFhEditWindows();
    registerPartsListWindows();
    BillPrint::registerPrintHandlers();
}
