/*
 * Registers every window of the documents folder by calling the edit and list registrations of the
 * sale, stock, order and pay bills, in that order.
 */
#include "documentwindows.h"
#include "orderlists.h"
#include "paylists.h"
#include "salelists.h"
#include "stocklists.h"
#include "tfrmorderedit.h"
#include "tfrmpayedit.h"
#include "tfrmsaleedit.h"
#include "tfrmstockedit.h"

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
}
