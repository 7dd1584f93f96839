/*
 * Registers the catalogue, partner and product window factories in one call.
 */
#include "masterdatawindows.h"
#include "cataloguewindows.h"
#include "partnerwindows.h"
#include "productwindows.h"

void registerMasterdataWindows()
{
    registerCatalogueWindows();
    registerPartnerWindows();
    registerProductWindows();
}
