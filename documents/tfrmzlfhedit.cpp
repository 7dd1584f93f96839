/*
 * Builds the sales exchange editor as a SaleSideEditor showing one bill document in two grids: two
 * TaggedLineStore objects split the document's lines into 换入 and 换出, the base editor's model shows
 * the first and a second model and grid show the second. Both models compute fields through one
 * shared rules object, whose promotion is read for today when the window is created. Row
 * insertions in the upper grid drive inLineStored, which, with "同货兑换" checked, copies a finished
 * 换入 line to the 换出 side once per line number. The destructor detaches the models from the stores
 * before those are destroyed.
 */
#include "tfrmzlfhedit.h"
#include "clock.h"
#include "commandtable.h"
#include "openbilleditor.h"
#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

// The promotion is read once, with today's date, and kept for the life of the window.
TFrmZlFhEdit::TFrmZlFhEdit(QWidget *parent)
    : TFrmZlFhEdit(std::make_shared<QualChBill::Rules>(SaleBill::readPromotion(Clock::today())), parent)
{
}

// The base receives its copy of the rules pointer before m_rules moves from it, since bases are
// initialised first.
TFrmZlFhEdit::TFrmZlFhEdit(std::shared_ptr<QualChBill::Rules> rules, QWidget *parent)
    : SaleSideEditor(QualChBill::descriptor(), rules,
                     {.numberLabel = QStringLiteral("单   号"), .discount = true, .addressToRemark = false}, parent),
      m_rules(std::move(rules))
{
    setObjectName(QStringLiteral("TFrmZlFhEdit"));
    setWindowTitle(QStringLiteral("销售单编辑(换货功能不计入客户收款里面)"));
    titleLabel()->setText(QStringLiteral("销售换货单"));
    BillDocument &doc = document();
    m_inStore = std::make_unique<QualChBill::TaggedLineStore>(doc, *m_rules, QualChBill::In);
    m_outStore = std::make_unique<QualChBill::TaggedLineStore>(doc, *m_rules, QualChBill::Out);

    // Upper grid: the bill editor's own, over the 换入 lines.
    const auto calculator = [this](QualChBill::TaggedLineStore *store) {
        // Each calculator turns a grid row into its document line through its own store, so the
        // rules always work on the document's numbering.
        return [this, store](int line, const QString &field, const ProductInfo &) {
            return m_rules->calculated(document(), store->documentLine(line), field);
        };
    };
    linesModel()->setStore(m_inStore.get());
    linesModel()->setCalculator(calculator(m_inStore.get()));
    grid()->setLastEntryField(SaleBill::DiscAmt);
    m_sameGoods = new QCheckBox(QStringLiteral("同货兑换"), this);
    m_sameGoods->setObjectName(QStringLiteral("chkSameGoods"));
    toolStrip()->addWidget(m_sameGoods)->setProperty(EditsLines, true);

    // Lower grid over the 换出 lines.
    m_outModel = new BillLineModel(QualChBill::columns(QualChBill::Out), this);
    m_outModel->setObjectName(QStringLiteral("outLinesModel"));
    m_outModel->setStore(m_outStore.get());
    m_outModel->setCalculator(calculator(m_outStore.get()));
    // Lines handed out are priced by the sales rules for their entry path, taking the promotion
    // into account.
    m_outModel->setPricer([this](int, const ProductInfo &p, BillLines::EntryPath path) -> std::optional<Money> {
        return SaleBill::priceFor(SaleBill::entryPathOf(path), p, promotionInForce()).unitPrice;
    });
    m_outGrid = new BillLineGrid(m_outModel, this);
    m_outGrid->setObjectName(QStringLiteral("detailGridOut"));
    m_outGrid->setLastEntryField(SaleBill::DiscAmt);
    // No line can be entered in the lower grid until a customer is chosen.
    m_outGrid->setEnterGuard([this] { return customerChosen(); });

    // The pop-up of either grid offers only 新增(&I) and 删除(&D).
    for (BillLineGrid *g : {grid(), m_outGrid})
        for (QAction *a : {g->exportAction(), g->importAction()}) a->setVisible(false);

    // The upper scanner row goes first in the bottom area and the lower pane second, with stretch
    // 1 so it takes the remaining height.
    auto *upperRow = new QHBoxLayout;
    bottomArea()->insertLayout(0, upperRow);
    addScanner(grid(), this, upperRow);
    auto *outPane = new QWidget(this);
    auto *outLayout = new QVBoxLayout(outPane);
    outLayout->setContentsMargins(0, 0, 0, 0);
    outLayout->addWidget(m_outGrid, 1);
    auto *lowerRow = new QHBoxLayout;
    outLayout->addLayout(lowerRow);
    addScanner(m_outGrid, outPane, lowerRow);
    bottomArea()->insertWidget(1, outPane, 1);

    // Whatever reloads the upper lines (new bill, load, post, save) reloads the lower ones too.
    connect(linesModel(), &QAbstractItemModel::modelReset, this, [this] { m_outModel->reload(); });
    connect(linesModel(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int) {
        if (first > 0) inLineStored(first - 1);
    });
}

TFrmZlFhEdit::~TFrmZlFhEdit()
{
    // The models outlive the stores and calculators of this class.
    disconnect(linesModel(), nullptr, this, nullptr);
    linesModel()->setCalculator({});
    linesModel()->setStore(nullptr);
    delete m_outGrid;
    m_outModel->setCalculator({});
    m_outModel->setStore(nullptr);
}

void TFrmZlFhEdit::inLineStored(int line)
{
    // Copying needs the box checked, a line known to the 换入 store, a product code and a line
    // number (Cs) not yet copied.
    if (!m_sameGoods->isChecked()) return;
    const int i = m_inStore->documentLine(line);
    if (i < 0) return;
    BillDocument &doc = document();
    if (doc.lineValue(i, QStringLiteral("EditProdId")).toString().trimmed().isEmpty()) return;
    const int cs = doc.lineValue(i, QStringLiteral("Cs")).toInt();
    // m_mirrored ensures that finishing the same 换入 line again, for example after editing it, does
    // not copy it a second time.
    if (m_mirrored.contains(cs)) return;
    m_mirrored.insert(cs);
    QualChBill::mirrorLine(doc, *m_rules, i);
    m_outModel->reload();
}

void TFrmZlFhEdit::newBillDefaults()
{
    // The set of copied line numbers belongs to one bill and is emptied for each new one.
    m_mirrored.clear();
    // Each grid starts with one empty line carrying the bill id.
    m_outStore->append();
    SaleSideEditor::newBillDefaults();
}

void TFrmZlFhEdit::amountsChanged()
{
    SaleSideEditor::amountsChanged();
    // The lower model has to refresh its computed cells itself; the base editor updates only its
    // own grid.
    m_outModel->refreshCalculated();
}

std::pair<BillLineGrid *, int> TFrmZlFhEdit::gridRowOf(int documentLine) const
{
    // A document line not in the 换出 store is taken as an upper-grid row, which is -1 when that
    // store does not know it either.
    const int out = m_outStore->lineOf(documentLine);
    if (out >= 0) return {m_outGrid, out};
    return {grid(), m_inStore->lineOf(documentLine)};
}

void registerZlFhEditWindows()
{
    registerWindowFactory(WindowIds::ExchangeEdit, [](const WindowRequest &) -> QWidget * { return new TFrmZlFhEdit; });
    // Journal rows open the exchange by its kind name.
    registerBillEditorKind(QStringLiteral("质量换货"), {QStringLiteral("0306"), false, false, false,
                                                     []() -> BillEditor * { return new TFrmZlFhEdit; }});
}
