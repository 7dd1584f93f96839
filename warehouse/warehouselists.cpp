/*
 * Builds the browse list spec of each warehouse kind on top of its bill descriptor. Each spec adds
 * the columns the list reads and shows, its captions, the query dialog's labels and warehouse
 * filters, and the editor window opened from the list. The specs are built once into a static
 * table indexed by the kind's enum value. registerWarehouseListWindows maps each list window id to
 * a factory that creates a BillList of its kind with the session's IsReturnBill.
 */
#include "warehouselists.h"
#include "commandtable.h"
#include "session.h"

using WarehouseBills::Kind;

namespace WarehouseLists {

namespace {

using K = BillListColumn::Kind;
// Converts UTF-8 literals to QString, so the Chinese captions in the source are read correctly.
const auto S = [](const char *s) { return QString::fromUtf8(s); };

// The columns every warehouse list ends with.
QList<BillListColumn> stateColumns()
{
    // Appended by build after the kind's own columns: the posted flag, the cancelled flag and the
    // posting date.
    return {{S("记帐否"), S("ConfTag"), K::Flag, {}},
            {S("作废否"), S("CancTag"), K::Flag, {}},
            {S("记帐日期"), S("ConfDate"), K::Date, {}}};
}

// Copies tables, key and number columns from the descriptor so the list and the editor use the
// same ones; the detail key is the master key. The maker filter is cleared, so a kind that sets
// none has no maker filter.
BillListSpec base(Kind kind)
{
    const BillDescriptor d = WarehouseBills::descriptor(kind);
    BillListSpec s;
    s.masterTable = d.masterTable;
    s.keyColumn = d.keyColumn;
    s.numberColumn = d.numberColumn;
    s.detailTable = d.detailTable;
    s.detailKey = d.keyColumn;
    s.deletesReceivables = false;
    s.query.numberColumn = d.numberColumn;
    s.query.makerColumn.clear();
    return s;
}

BillListSpec build(Kind kind)
{
    BillListSpec s = base(kind);
    BillQuerySpec &q = s.query;
    // Each case sets the columns read (selectColumns) and those shown; a shown column's fourth
    // member, where set, is the caption used in the return variant.
    switch (kind) {
    case Kind::Transfer:
        s.selectColumns = {S("ChanId"), S("EditChanId"), S("MakeDate"), S("ConfDate"), S("InWareName"),
                           S("OutWareName"), S("CancTag"), S("ConfTag")};
        s.columns = {{S("调拔单号"), S("EditChanId"), K::Text, {}},
                     {S("制单日期"), S("MakeDate"), K::Date, {}},
                     {S("存放仓库"), S("InWareName"), K::Text, {}},
                     {S("领料仓库"), S("OutWareName"), K::Text, {}}};
        s.countField = S("InWareName");
        s.functionId = S("0401");
        s.caption = S("调拔单浏览");
        s.editorWindow = WindowIds::TransferEdit;
        q.caption = S("调拔单查询");
        q.numberLabel = S("调拔单号");
        // The main warehouse filter is the outgoing warehouse, and the incoming one is the second
        // filter.
        q.warehouseColumn = S("OutWareName");
        q.warehouseLabel = S("领料仓库");
        q.secondWarehouseColumn = S("InWareName");
        q.secondWarehouseLabel = S("存放仓库");
        break;
    case Kind::OtherStock:
        s.selectColumns = {S("OrthId"), S("EditOrthId"), S("MakeDate"), S("ConfDate"), S("WareName"), S("MakeMan"),
                           S("CancTag"), S("ConfTag"), S("IOType"), S("Remark")};
        s.columns = {{S("其他入库单号"), S("EditOrthId"), K::Text, S("其他出库单号")},
                     {S("制单日期"), S("MakeDate"), K::Date, {}},
                     {S("制单人"), S("MakeMan"), K::Text, {}},
                     {S("存放仓库"), S("WareName"), K::Text, S("领料仓库")},
                     {S("出入库类型"), S("IOType"), K::Text, {}}};
        s.countField = S("MakeMan");
        s.hasReturnTag = true;
        // The variant of these bills is read from IOTag, the same flag the bill rules use, and the
        // return variant has its own function id, captions and labels.
        s.returnTagColumn = S("IOTag");
        s.functionId = S("0402");
        s.returnFunctionId = S("0405");
        s.normalMarker = S("入");
        s.caption = S("其他入库单浏览");
        s.returnCaption = S("其他出库单浏览");
        s.editorWindow = WindowIds::OtherStockEdit;
        q.caption = S("其它入库单查询");
        q.returnCaption = S("其他出库单查询");
        q.numberLabel = S("入库单号");
        q.returnNumberLabel = S("出库单号");
        q.warehouseLabel = S("存放仓库");
        q.returnWarehouseLabel = S("领料仓库");
        // The maker filter of this kind is the IOType column, with choices from the stock IO
        // types.
        q.makerColumn = S("IOType");
        q.makerLabel = S("出入库类型");
        q.makerChoices = BillQuerySpec::MakerChoices::StorIOTypes;
        break;
    case Kind::StockCheck:
        s.selectColumns = {S("ChecId"), S("EditChecId"), S("MakeDate"), S("ConfDate"), S("ConfMan"), S("WareName"),
                           S("CancTag"), S("ConfTag")};
        s.columns = {{S("盘点单号"), S("EditChecId"), K::Text, {}},
                     {S("制单日期"), S("MakeDate"), K::Date, {}},
                     {S("盘点人"), S("ConfMan"), K::Text, {}},
                     {S("仓库"), S("WareName"), K::Text, {}}};
        s.countField = S("ConfMan");
        s.caption = S("盘点单浏览");
        // A literal window name, the same as the objectName of the stock check editor.
        s.editorWindow = S("TFrmStorChecEdit");
        q.caption = S("盘点单查询");
        q.numberLabel = S("盘点单号");
        q.warehouseLabel = S("盘点仓库");
        q.makerColumn = S("ConfMan");
        q.makerLabel = S("盘点人");
        break;
    case Kind::TakeOut:
        s.selectColumns = {S("TakeId"), S("EditTakeId"), S("MakeDate"), S("ConfDate"), S("WareName"), S("TakeMan"),
                           S("CancTag"), S("ConfTag")};
        s.columns = {{S("领料单号"), S("EditTakeId"), K::Text, S("退料单")},
                     {S("制单日期"), S("MakeDate"), K::Date, {}},
                     {S("领料人"), S("TakeMan"), K::Text, {}},
                     {S("领料仓库"), S("WareName"), K::Text, {}}};
        s.countField = S("TakeMan");
        s.hasReturnTag = true;
        s.caption = S("领料单浏览");
        s.returnCaption = S("退料单浏览");
        s.editorWindow = WindowIds::TakeOutEdit;
        q.caption = S("领料单查询");
        q.returnCaption = S("退料单查询");
        q.numberLabel = S("领料单号");
        q.returnNumberLabel = S("退料单号");
        q.warehouseLabel = S("领料仓库");
        q.makerColumn = S("TakeMan");
        q.makerLabel = S("领料人");
        break;
    case Kind::StockIn:
        s.selectColumns = {S("StockInId"), S("EditStockInId"), S("MakeDate"), S("MakeMan"), S("ConfDate"),
                           S("WareName"), S("PoNo"), S("CancTag"), S("ConfTag")};
        s.columns = {{S("进仓单号"), S("EditStockInId"), K::Text, {}},
                     {S("制单日期"), S("MakeDate"), K::Date, {}},
                     {S("批号"), S("PoNo"), K::Text, {}},
                     {S("存放仓库"), S("WareName"), K::Text, {}}};
        s.countField = S("PoNo");
        s.hasReturnTag = true;
        s.caption = S("产品进仓单浏览");
        s.editorWindow = WindowIds::StockInEdit;
        q.caption = S("产品进仓单查询");
        q.numberLabel = S("进仓单号");
        q.warehouseLabel = S("存放仓库");
        // The batch number PoNo serves as the maker filter, typed freely (MakerChoices::None).
        q.makerColumn = S("PoNo");
        q.makerLabel = S("批   号");
        q.makerChoices = BillQuerySpec::MakerChoices::None;
        break;
    case Kind::Assembly:
    case Kind::Disassembly: {
        const bool a = kind == Kind::Assembly;
        const QString id = a ? S("AsseId") : S("DisAId");
        const QString number = a ? S("EditAsseId") : S("EditDisAId");
        s.selectColumns = {id, number, S("MakeDate"), S("ConfDate"), S("ProdId"), S("Quantity"), S("InWareName"),
                           S("OutWareName"), S("CancTag"), S("ConfTag")};
        s.columns = {{a ? S("组装单号") : S("拆卸单号"), number, K::Text, {}},
                     {S("制单日期"), S("MakeDate"), K::Date, {}},
                     {a ? S("组装货品") : S("拆卸货品"), S("ProdId"), K::Text, {}},
                     {S("数量"), S("Quantity"), K::Text, {}},
                     {S("存放仓库"), S("InWareName"), K::Text, {}},
                     {S("领料仓库"), S("OutWareName"), K::Text, {}}};
        s.countField = S("Quantity");
        s.caption = a ? S("组装单浏览") : S("拆卸单浏览");
        s.editorWindow = a ? WindowIds::AssemblyEdit : WindowIds::DisassemblyEdit;
        q.caption = a ? S("组装单查询") : S("拆卸单查询");
        q.numberLabel = a ? S("组装单号") : S("拆卸单号");
        // Both kit kinds filter by kit product: the master's ProdId is matched against Products on
        // ProdId, with EditProdId as its code column.
        q.partyLabel = a ? S("组装货品") : S("拆卸货品");
        q.partyColumn = S("ProdId");
        q.partyTable = S("Products");
        q.partyKey = S("ProdId");
        q.partyCodeColumn = S("EditProdId");
        q.warehouseColumn = S("OutWareName");
        q.warehouseLabel = S("领料仓库");
        q.secondWarehouseColumn = S("InWareName");
        q.secondWarehouseLabel = S("存放仓库");
        break;
    }
    }
    s.columns += stateColumns();
    return s;
}

} // namespace

const BillListSpec &listDef(Kind kind)
{
    // Built once, on the first call. The loop order must match the declaration order of Kind,
    // because specs.at(int(kind)) indexes by enum value.
    static const QList<BillListSpec> specs = [] {
        QList<BillListSpec> out;
        for (Kind k : {Kind::Transfer, Kind::OtherStock, Kind::StockCheck, Kind::TakeOut, Kind::StockIn, Kind::Assembly,
                       Kind::Disassembly})
            out << build(k);
        return out;
    }();
    return specs.at(int(kind));
}

BillList *create(Kind kind, QWidget *parent)
{
    const Session &s = session();
    // The list gets its kind's shared spec and the session's IsReturnBill, and belongs to parent
    // when one is given.
    auto *list = new BillList(listDef(kind), {s.IsReturnBill, false}, parent);
    return list;
}

} // namespace WarehouseLists

// Each factory captures its kind by value, ignores the request and creates the list without a
// parent.
void registerWarehouseListWindows()
{
    const QList<QPair<QString, Kind>> lists = {
        {WindowIds::Transfers, Kind::Transfer},   {WindowIds::OtherStocks, Kind::OtherStock},
        {WindowIds::StockChecks, Kind::StockCheck}, {WindowIds::TakeOuts, Kind::TakeOut},
        {WindowIds::StockIns, Kind::StockIn},     {WindowIds::Assemblies, Kind::Assembly},
        {WindowIds::Disassemblies, Kind::Disassembly}};
    for (const auto &[id, kind] : lists)
        registerWindowFactory(id, [kind](const WindowRequest &) -> QWidget * { return WarehouseLists::create(kind); });
}
