/*
 * Builds the list specs of the parts sales and sales exchange bills by copying the sales list spec
 * and pointing it at other tables. It also registers the window factories that open a BillList
 * over each spec. Each spec is built on its first call and kept in a function-local static, so
 * every list window opened afterwards reads the same spec.
 */
#include "partslists.h"
#include "commandtable.h"
#include "salelists.h"

namespace PartsLists {

namespace {
// The sales list over another pair of tables with one fixed function id and caption.
BillListSpec fromSales(const QString &master, const QString &detail, const QString &functionId, const QString &caption,
                       const QString &editor)
{
    BillListSpec s = SaleLists::listDef();
    s.masterTable = master;
    s.detailTable = detail;
    s.functionId = functionId;
    // The return function id and every column's return caption are cleared, so nothing of the
    // sales returns setup carries over. The normal, return and cash captions all take the one
    // caption given.
    s.returnFunctionId.clear();
    s.caption = s.returnCaption = s.cashCaption = caption;
    s.editorWindow = editor;
    for (BillListColumn &c : s.columns) c.returnCaption.clear();
    return s;
}
} // namespace

const BillListSpec &partsSales()
{
    static const BillListSpec s = fromSales(QStringLiteral("Adjunct_M"), QStringLiteral("Adjunct_D"),
                                            QStringLiteral("0303"), QStringLiteral("配件销售单浏览"),
                                            WindowIds::PartsSaleEdit);
    return s;
}

const BillListSpec &exchanges()
{
    static const BillListSpec s = [] {
        BillListSpec s = fromSales(QStringLiteral("QualCh_M"), QStringLiteral("QualCh_D"), QStringLiteral("0306"),
                                   QStringLiteral("销售换货单浏览"), WindowIds::ExchangeEdit);
        // Only the first column's caption changes; every other copied column keeps its sales
        // caption.
        s.columns.first().caption = QStringLiteral("单 号");
        // An exchange writes no receivable.
        s.deletesReceivables = false;
        return s;
    }();
    return s;
}

} // namespace PartsLists

void registerPartsListWindows()
{
    registerWindowFactory(WindowIds::PartsSales, [](const WindowRequest &) -> QWidget * {
        return new BillList(PartsLists::partsSales(), {false, false});
    });
    registerWindowFactory(WindowIds::Exchanges, [](const WindowRequest &) -> QWidget * {
        return new BillList(PartsLists::exchanges(), {false, false});
    });
}
