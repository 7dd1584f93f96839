/*
 * Ties the weighted-average closing window and the month balance table to their window ids. Each
 * factory puts its form in the request's MDI area when one is given, otherwise under the request's
 * owner.
 */
#include "monthendwindows.h"
#include "commandtable.h"
#include "showsingleform.h"
#include "tfrmstocktotaltable.h"
#include "tfrmyuejie_jiaquan.h"

void registerMonthendWindows()
{
    registerWindowFactory(WindowIds::WeightedAverage, [](const WindowRequest &r) -> QWidget * {
        if (r.mdiArea) return ShowSingleForm<TfrmYueJie_JiaQuan>(r.mdiArea);
        return ShowSingleForm<TfrmYueJie_JiaQuan>(r.owner);
    });
    registerWindowFactory(WindowIds::StockTotalTable, [](const WindowRequest &r) -> QWidget * {
        if (r.mdiArea) return ShowSingleForm<TfrmStocktotalTable>(r.mdiArea);
        return ShowSingleForm<TfrmStocktotalTable>(r.owner);
    });
}
