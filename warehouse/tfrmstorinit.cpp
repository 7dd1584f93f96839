/*
 * Edits opening stock as one grid of lines held in the model's memory store and written back whole
 * through StoreInit. The constructor sets up the line model, grid and warehouse box, then calls
 * reload, which fills the store from the table. save posts the edited line, gathers the non-blank
 * lines, hands them to StoreInit::save and then reloads. cancel reloads and clearAll empties the
 * store, each only after a Yes answer.
 */
#include "tfrmstorinit.h"
#include "billfields.h"
#include "billlines.h"
#include "commandtable.h"
#include "db.h"
#include "prompter.h"
#include "salebill.h"
#include "session.h"
#include "storeinit.h"
#include "tdm.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
using billfields::kWareName;
const QString kAmt = QStringLiteral("Amt");

// Only EditProdId, Quantity and UnitPric are typed; the columns marked calculated are filled by
// the model, Quantity gets a footer total and the two money columns show two decimals.
QList<BillLineColumn> columns()
{
    const auto col = [](const char *caption, const char *field, bool calc = false, bool sum = false,
                        const char *format = "") {
        return BillLineColumn{.caption = QString::fromUtf8(caption), .field = QString::fromLatin1(field),
                              .calculated = calc, .footerSum = sum, .format = QString::fromLatin1(format)};
    };
    return {col("货品编号", "EditProdId"), col("规格", "ProdSpec", true), col("型号", "Model", true),
            col("货品名称", "ProdName", true), col("单位", "Unit", true), col("数量", "Quantity", false, true),
            col("单价", "UnitPric", false, false, "0.00"), col("金额", "Amt", true, false, "0.00")};
}
} // namespace

TFrmStorInit::TFrmStorInit(QWidget *parent) : TFrm(parent)
{
    setObjectName(QStringLiteral("TFrmStorInit"));
    setWindowTitle(QStringLiteral("库存货品初始化"));

    m_model = new BillLineModel(columns(), this);
    m_model->setObjectName(QStringLiteral("linesModel"));
    m_model->setInternalProdId(true);
    m_model->setPriceSide(BillLines::PriceSide::Purchase);
    m_model->setPriceField(QString());   // the opening price is typed
    m_model->setLineCheck([](int) { return QString(); });
    // Only Amt is computed here, as UnitPric × Quantity; for example 2.50 and 4 give 10, shown as
    // 10.00 by the column format. An overflow is caught and leaves the cell empty.
    m_model->setCalculator([this](int line, const QString &field, const ProductInfo &) -> QVariant {
        if (field != kAmt) return {};
        try {
            return (Money::fromVariant(m_model->lineValue(line, QStringLiteral("UnitPric")))
                    * Quantity::fromVariant(m_model->lineValue(line, QStringLiteral("Quantity"))))
                .toString();
        } catch (const FixedOverflow &) {
            return {};
        }
    });
    m_grid = new BillLineGrid(m_model, this);
    m_grid->setObjectName(QStringLiteral("detailGrid"));
    m_grid->setLastEntryField(kAmt);
    m_grid->setToolTip(QStringLiteral("按鼠标右键<新增>或<删除>"));
    m_grid->exportAction()->setVisible(false);
    m_grid->importAction()->setVisible(false);
    m_grid->exportAction()->setEnabled(false);
    m_grid->importAction()->setEnabled(false);
    // Product look-up is refused with a warning while the warehouse box is empty.
    m_grid->setLookUpGuard([this] {
        if (!m_ware->currentText().trimmed().isEmpty()) return true;
        prompter().inform(ChooseWarehouseFirst, session().BoxCaption, Prompter::Icon::Warning);
        return false;
    });
    // A product entered takes the warehouse of the box (a typed code only while the row has none).
    connect(m_model, &BillLineModel::productEntered, this, [this](int line, const QString &, BillLines::EntryPath path) {
        const QString ware = m_ware->currentText().trimmed();
        if (ware.isEmpty()) return;
        if (path == BillLines::EntryPath::LookUp || m_model->lineValue(line, kWareName).toString().trimmed().isEmpty())
            m_model->memoryStore()->setValue(line, kWareName, ware);
    });

    m_ware = new QComboBox(this);
    m_ware->setObjectName(kWareName);
    m_ware->addItems(SaleBill::warehouses());
    // No warehouse is preselected, so currentText stays empty until the user picks one; the
    // look-up guard and the productEntered handler both check it.
    m_ware->setCurrentIndex(-1);

    auto *top = new QHBoxLayout;
    // Each button is named, kept from acting as the default button on Enter, wired to its slot and
    // added to the top row in call order.
    auto button = [&](const char *name, const QString &text, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        top->addWidget(b);
        return b;
    };
    button("btnSave", QStringLiteral("保存(&S)"), [this] { save(); });
    button("btnCancel", QStringLiteral("取消(&C)"), [this] { cancel(); });
    // Print has no action and stays disabled.
    button("btnPrint", QStringLiteral("打印(&P)"), [] {})->setEnabled(false);
    button("btnClearAll", QStringLiteral("清除全部数据(&A)"), [this] { clearAll(); });
    top->addWidget(new QLabel(QStringLiteral("仓库"), this));
    top->addWidget(m_ware);
    top->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    resize(800, 500);
    reload();
}

void TFrmStorInit::reload()
{
    MemoryLineStore *store = m_model->memoryStore();
    // A failed load shows the error and leaves the grid empty; the model is reloaded in both cases
    // so the view matches the store.
    try {
        store->lines = StoreInit::load(dm().Cnn());
    } catch (const DbError &e) {
        store->lines.clear();
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
    }
    m_model->reload();
}

bool TFrmStorInit::save()
{
    // postLine stores the line being edited first; if it refuses, nothing is saved.
    if (!m_grid->postLine()) return false;
    QList<QVariantMap> rows;
    for (int i = 0; i < m_model->lineCount(); ++i)
        if (!m_model->isBlankLine(i)) rows << m_model->memoryStore()->lines.at(i);
    try {
        StoreInit::save(dm().Cnn(), rows);
    } catch (const DbError &e) {
        // The table is as it was; the rows typed stay in the window so that nothing is lost.
        qWarning("opening stock: %s", qPrintable(e.message()));
        prompter().inform(QStringLiteral("抱歉！您的保存失败！"), session().BoxCaption, Prompter::Icon::Error);
        return false;
    }
    prompter().inform(SavedMessage, session().BoxCaption, Prompter::Icon::Information);
    // Reloading after success shows the rows as stored, ordered by code and warehouse, with ProdId
    // resolved from each code.
    reload();
    return true;
}

void TFrmStorInit::cancel()
{
    // The default answer is No; on Yes every unsaved change is replaced by the table's rows.
    if (prompter().ask(CancelQuestion, session().BoxCaption, Prompter::Yes | Prompter::No, Prompter::No)
        == Prompter::Yes)
        reload();
}

void TFrmStorInit::clearAll()
{
    // The default answer is No, so pressing Enter keeps the lines.
    if (prompter().ask(ClearQuestion, session().BoxCaption, Prompter::Yes | Prompter::No, Prompter::No)
        != Prompter::Yes)
        return;
    // Gone from the grid now, from the table with the next save.
    m_model->memoryStore()->lines.clear();
    m_model->reload();
    prompter().inform(ClearedMessage, session().BoxCaption, Prompter::Icon::Information);
}

void registerStorInitWindow()
{
    // The request is not used; each call opens a new window.
    registerWindowFactory(QStringLiteral("TFrmStorInit"), [](const WindowRequest &) -> QWidget * {
        return new TFrmStorInit;
    });
}
