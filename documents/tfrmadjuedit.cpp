/*
 * Sets up the parts sales bill window on the shared sales-side editor with AdjuBill's rules. It
 * adds collector import, a scanner that takes unit barcodes only, and a pricer by entry path and
 * promotion. It also registers the window and the two journal kind names that open it.
 */
#include "tfrmadjuedit.h"
#include "clock.h"
#include "commandtable.h"
#include "openbilleditor.h"
#include "scannerpanel.h"
#include <QAction>
#include <QLabel>
#include <QToolBar>

TFrmAdjuEdit::TFrmAdjuEdit(QWidget *parent)
    : TFrmAdjuEdit(std::make_shared<AdjuBill::Rules>(SaleBill::readPromotion(Clock::today())), parent)
{
}

TFrmAdjuEdit::TFrmAdjuEdit(std::shared_ptr<AdjuBill::Rules> rules, QWidget *parent)
    : SaleSideEditor(AdjuBill::descriptor(), rules,
                     {.numberLabel = QStringLiteral("销售单号"), .discount = false, .addressToRemark = true}, parent)
{
    setObjectName(QStringLiteral("TFrmAdjuEdit"));
    setWindowTitle(QStringLiteral("销售单编辑"));
    titleLabel()->setText(QStringLiteral("配件销售单"));
    QAction *collector = toolStrip()->addAction(QStringLiteral("采集器导入"), this, [this] { grid()->importFromCollector(); });
    collector->setObjectName(QStringLiteral("actCollector"));
    // Marked as changing lines, so the editor locks it on a posted bill.
    collector->setProperty(EditsLines, true);
    // Package barcodes are not recognised here; an unknown code leaves the scanned line blank.
    addScanner(grid(), this, nullptr)->entry().setUnitBarcodesOnly(true);
    linesModel()->setPricer([this](int, const ProductInfo &p, BillLines::EntryPath path) -> std::optional<Money> {
        // Whether the promotion is in force is asked each time a price is set, not just when the
        // window is built.
        return AdjuBill::priceFor(path, p, promotionInForce());
    });
    grid()->setLastEntryField(SaleBill::Amt);
}

void registerAdjuEditWindows()
{
    registerWindowFactory(WindowIds::PartsSaleEdit, [](const WindowRequest &) -> QWidget * { return new TFrmAdjuEdit; });
    // Journal rows open these bills by their kind name.
    auto create = []() -> BillEditor * { return new TFrmAdjuEdit; };
    // Both kind names open this window under function 0303; only the second flag differs, set for
    // the return kind.
    registerBillEditorKind(QStringLiteral("配件销售"), {QStringLiteral("0303"), false, false, false, create});
    registerBillEditorKind(QStringLiteral("配件退货"), {QStringLiteral("0303"), true, false, false, create});
}
