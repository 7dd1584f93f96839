#include "documentwindows.h"
#include "billprint.h"
#include "orderlists.h"
#include "partslists.h"
#include "paylists.h"
#include "salelists.h"
#include "stocklists.h"
#include "tfrmadjuedit.h"
#include "tfrmorderedit.h"
#include "tfrmpayedit.h"
#include "tfrmsaleedit.h"
#include "tfrmstockedit.h"
#include "tfrmzlfhedit.h"

void registerDocumentWindows()
{
    registerSaleEditWindows();
    registerSaleListWindows();
    registerStockEditWindows();
    registerStockListWindows();
    registerOrderEditWindows();
    registerOrderListWindows();
    registerPayEditWindows();
    registerPayListWindows();
    registerAdjuEditWindows();
    registerZlFhEditWindows();
    registerPartsListWindows();
    BillPrint::registerPrintHandlers();
}
