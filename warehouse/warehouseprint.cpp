/*
 * Builds the print job of a warehouse bill and hooks it into the bill editors. job collects the
 * document's lines and values through BillPrint::collect, adds header fields read from document
 * columns, then picks a title and header placeholder texts by bill kind and, for some kinds, by
 * the return variant. It then expands the form through BillPrint. registerWarehousePrintHandlers
 * wraps job in one preview handler and binds it to each kind's master table, so printing from a
 * WarehouseBillEditor reaches job.
 */
#include "warehouseprint.h"
#include "billeditor.h"
#include "linemodel.h"
#include "tdm.h"
#include "utilty.h"
#include "warehousebilleditor.h"

using WarehouseBills::Kind;

namespace WarehousePrint {

std::optional<BillPrint::PrintJob> job(const BillDocument &doc, Kind kind)
{
    // Only the OtherStock and TakeOut cases read ret; every other kind prints the same wording
    // either way.
    const bool ret = WarehouseBills::isReturnVariant(doc, kind);
    BillPrint::PrintedBill b = BillPrint::collect(doc, QStringLiteral("sumAmt"));
    QVariantMap &v = b.values;
    // put copies a document column's trimmed text into the print values under a placeholder name,
    // e.g. column "TakeMan" fills {{person}}.
    const auto put = [&](const QString &name, const char *column) {
        v.insert(name, doc.text(QString::fromLatin1(column)).trimmed());
    };
    put(QStringLiteral("outWarehouse"), "OutWareName");
    put(QStringLiteral("inWarehouse"), "InWareName");
    const QString company = PrintCompanyName(false);
    QString title;
    // Header entries are templates whose {{name}} placeholders are filled from v when the form is
    // expanded; each case appends its own entries after date and number.
    QStringList header = {QStringLiteral("开单日期:{{date}}"), QStringLiteral("NO:{{number}}")};
    bool capitals = false;
    switch (kind) {
    case Kind::Transfer:
        title = company + QStringLiteral("货品调拔单");
        header << QStringLiteral("调出仓:{{outWarehouse}}") << QStringLiteral("调入仓:{{inWarehouse}}");
        break;
    case Kind::OtherStock:
        title = company + (ret ? QStringLiteral("其他出库单") : QStringLiteral("其他入库单"));
        header << QStringLiteral("存放仓:{{warehouse}}") << QStringLiteral("出入库类型:{{ioType}}");
        put(QStringLiteral("ioType"), "IOType");
        put(QStringLiteral("operater"), "MakeMan");
        break;
    case Kind::StockCheck:
        // The stock check title, like the assembly and disassembly titles, is built without the
        // company name.
        title = QStringLiteral("盘点单");
        header << QStringLiteral("盘点仓:{{warehouse}}");
        break;
    case Kind::TakeOut:
        title = company + (ret ? QStringLiteral("退料单") : QStringLiteral("领料单"));
        header << (ret ? QStringLiteral("退料仓:{{warehouse}}") : QStringLiteral("领料仓:{{warehouse}}"))
               << (ret ? QStringLiteral("退料人:{{person}}") : QStringLiteral("领料人:{{person}}"));
        put(QStringLiteral("person"), "TakeMan");
        break;
    case Kind::StockIn:
        title = company + QStringLiteral("产品进仓单");
        header << QStringLiteral("存放仓:{{warehouse}}") << QStringLiteral("批号:{{batch}}");
        put(QStringLiteral("batch"), "PoNo");
        put(QStringLiteral("operater"), "MakeMan");
        break;
    case Kind::Assembly:
    case Kind::Disassembly: {
        const bool assembly = kind == Kind::Assembly;
        title = assembly ? QStringLiteral("产品组装单") : QStringLiteral("产品拆卸单");
        header << QStringLiteral("领料仓:{{outWarehouse}}") << QStringLiteral("存放仓:{{inWarehouse}}")
               << (assembly ? QStringLiteral("组装货品:{{kit}}") : QStringLiteral("拆卸货品:{{kit}}"))
               << (assembly ? QStringLiteral("组装数量:{{kitQuantity}}") : QStringLiteral("拆卸数量:{{kitQuantity}}"));
        const QString kit = doc.text(WarehouseBills::KitColumn).trimmed();
        // An empty kit code skips the product lookup; an empty code or one that finds no product
        // leaves {{kit}} empty.
        const auto p = kit.isEmpty() ? std::nullopt : BillLines::productByCode(dm().Cnn(), kit);
        v.insert(QStringLiteral("kit"), p ? p->name : QString());
        const QVariant kitQty = doc.value(WarehouseBills::KitQuantity);
        // A null kit quantity prints as empty text rather than as zero.
        v.insert(QStringLiteral("kitQuantity"),
                 kitQty.isNull() ? QString() : WarehouseBills::shortest(Quantity::fromVariant(kitQty)));
        // Only the assembly form is built with capitals set; every other kind passes false to
        // warehouseForm.
        capitals = assembly;
        if (!assembly) {
            // Disassembly lines carry no price: price, amount and total stay empty.
            for (QVariantMap &line : b.lines)
                for (const char *f : {"UnitPric", "Amt"}) line.insert(QString::fromLatin1(f), QString());
            v.insert(QStringLiteral("sumAmt"), QString());
        }
        break;
    }
    }
    v.insert(QStringLiteral("title"), title);
    // The form is looked up by the bill's master table, the same key the print handlers are
    // registered under below.
    const QString form = BillPrint::warehouseForm(doc.descriptor().masterTable, header, capitals);
    return BillPrint::jobFromTemplate(form, QStringLiteral("(内置) ") + title, b, title);
}

} // namespace WarehousePrint

void registerWarehousePrintHandlers()
{
    // One handler serves all kinds; an editor that is not a WarehouseBillEditor yields nullopt, so
    // no job is produced.
    const auto handler = BillPrint::previewHandler([](BillEditor &e) -> std::optional<BillPrint::PrintJob> {
        auto *w = qobject_cast<WarehouseBillEditor *>(&e);
        if (!w) return std::nullopt;
        return WarehousePrint::job(w->document(), w->kind());
    });
    for (Kind kind : {Kind::Transfer, Kind::OtherStock, Kind::StockCheck, Kind::TakeOut, Kind::StockIn, Kind::Assembly,
                      Kind::Disassembly})
        BillEditor::setPrintHandler(WarehouseBills::descriptor(kind).masterTable, handler);
}
