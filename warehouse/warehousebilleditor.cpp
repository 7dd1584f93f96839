/*
 * One BillEditor subclass serves seven warehouse bill kinds, choosing its object name, header
 * fields, captions and line behaviour from the Kind given at construction. The constructor builds
 * the header from fields(), wires the line model and grid, then sets captions. showHeader copies
 * the document into the widgets with m_filling set, and bind's handlers copy widget edits back
 * only while it is clear. Stock checks derive each line's Quantity from counted and book
 * quantities, and shortage questions guard take-out and other stock lines. beforeSave and
 * confirmPost run these checks again before saving and posting.
 */
#include "warehousebilleditor.h"
#include "billfields.h"
#include "commandtable.h"
#include "datagrid.h"
#include "db.h"
#include "openbilleditor.h"
#include "prompter.h"
#include "salebill.h"
#include "scannerpanel.h"
#include "schema.h"
#include "session.h"
#include "tdm.h"
#include "tfrmfind.h"
#include "tmainfrm.h"
#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

using WarehouseBills::Kind;

namespace {

using billfields::kWareName;
const QString kRemark = QStringLiteral("Remark");

// Gives each kind's editor its object name; the empty fallback is reached only for a value outside
// the enumerators.
QString windowName(Kind kind)
{
    switch (kind) {
    case Kind::Transfer: return QStringLiteral("TFrmStorChanEdit");
    case Kind::OtherStock: return QStringLiteral("TFrmOrthStocEdit");
    case Kind::StockCheck: return QStringLiteral("TFrmStorChecEdit");
    case Kind::TakeOut: return QStringLiteral("TFrmTakeOutEdit");
    case Kind::StockIn: return QStringLiteral("TFrmStockInEdit");
    case Kind::Assembly: return QStringLiteral("TFrmAsseEdit");
    case Kind::Disassembly: return QStringLiteral("TFrmDisAsseEdit");
    }
    return {};
}

// A failed query is logged and the names read before it are returned, so the 出入库类型 box may come up
// empty.
QStringList ioTypes()
{
    QStringList out;
    try {
        QSqlQuery q = runSql(dm().Cnn(), QStringLiteral("SELECT IOName FROM StorIOType ORDER BY IOId"));
        while (q.next()) out << q.value(0).toString().trimmed();
    } catch (const DbError &e) {
        qWarning("stock in/out types: %s", qPrintable(e.message()));
    }
    return out;
}

// Returns 0 for an unknown table or column and for non-text columns; buildHeader treats 0 as no
// length limit.
int widthOf(const QString &table, const QString &column)
{
    const Schema::Table *t = Schema::findTable(table);
    const Schema::Column *c = t ? t->column(column) : nullptr;
    return c && c->kind == Schema::Kind::Text ? c->width : 0;
}

} // namespace

// Builds the kind's own Rules and forwards to the constructor below.
WarehouseBillEditor::WarehouseBillEditor(Kind kind, QWidget *parent)
    : WarehouseBillEditor(kind, std::make_shared<WarehouseBills::Rules>(kind), parent)
{
}

WarehouseBillEditor::WarehouseBillEditor(Kind kind, std::shared_ptr<WarehouseBills::Rules> rules, QWidget *parent)
    : BillEditor(WarehouseBills::descriptor(kind), rules, parent), m_kind(kind), m_rules(std::move(rules))
{
    setObjectName(windowName(kind));
    // Printing belongs to whoever registers a print handler for the kind; until then the button is off.
    if (auto *print = findChild<QPushButton *>(QStringLiteral("btnPrint")))
        print->setEnabled(hasPrintHandler(document().descriptor().masterTable));
    // buildHeader must run before setCaptions, which only relabels the labels that buildHeader
    // stored in m_labels.
    buildHeader();
    wireLines();
    setCaptions();
}

bool WarehouseBillEditor::isReturnVariant() const
{
    return WarehouseBills::isReturnVariant(document(), m_kind);
}

// Each list's order is the header's layout order. Labels that depend on isReturnVariant are
// recomputed each time setCaptions runs, so a loaded return bill gets its return wording.
QList<WarehouseBillEditor::Field> WarehouseBillEditor::fields() const
{
    const bool ret = isReturnVariant();
    const QString date = QStringLiteral("制单日期");
    const QString maker = QStringLiteral("制单人");
    switch (m_kind) {
    case Kind::Transfer:
        return {{QStringLiteral("EditChanId"), QStringLiteral("调拔单号"), Input::Number},
                {QStringLiteral("MakeDate"), date, Input::Date},
                {QStringLiteral("Operater"), maker, Input::Employee},
                {QStringLiteral("OutWareName"), QStringLiteral("调出仓库"), Input::Warehouse},
                {QStringLiteral("InWareName"), QStringLiteral("调入仓库"), Input::Warehouse},
                {kRemark, QStringLiteral("备注"), Input::Text}};
    case Kind::OtherStock:
        return {{QStringLiteral("EditOrthId"), QStringLiteral("单号"), Input::Number},
                {QStringLiteral("MakeDate"), date, Input::Date},
                {QStringLiteral("MakeMan"), maker, Input::Employee},
                {kWareName, ret ? QStringLiteral("领料仓库") : QStringLiteral("存放仓库"), Input::Warehouse},
                {QStringLiteral("IOType"), QStringLiteral("出入库类型"), Input::IOType},
                {kRemark, QStringLiteral("备  注"), Input::Text}};
    case Kind::StockCheck:
        return {{QStringLiteral("EditChecId"), QStringLiteral("盘点单号"), Input::Number},
                {QStringLiteral("MakeDate"), date, Input::Date},
                {QStringLiteral("Operater"), maker, Input::Employee},
                {QStringLiteral("ConfMan"), QStringLiteral("盘点人"), Input::Employee},
                {kWareName, QStringLiteral("盘点仓库"), Input::Warehouse},
                {kRemark, QStringLiteral("备注"), Input::Text}};
    case Kind::TakeOut:
        return {{QStringLiteral("EditTakeId"), ret ? QStringLiteral("退料单号") : QStringLiteral("领料单号"), Input::Number},
                {QStringLiteral("MakeDate"), date, Input::Date},
                {QStringLiteral("Operater"), maker, Input::Employee},
                {QStringLiteral("TakeMan"), ret ? QStringLiteral("退料人") : QStringLiteral("领料人"), Input::Employee},
                {kWareName, ret ? QStringLiteral("退料仓库") : QStringLiteral("领出仓库"), Input::Warehouse},
                {kRemark, QStringLiteral("备注"), Input::Text}};
    case Kind::StockIn:
        return {{QStringLiteral("EditStockInId"), QStringLiteral("单 号"), Input::Number},
                {QStringLiteral("MakeDate"), date, Input::Date},
                {QStringLiteral("MakeMan"), maker, Input::Employee},
                {kWareName, QStringLiteral("存放仓库"), Input::Warehouse},
                {QStringLiteral("PoNo"), QStringLiteral("批 号"), Input::Text},
                {kRemark, QStringLiteral("备注"), Input::Text}};
    case Kind::Assembly:
    // Assembly and disassembly share one list that differs only in the number column and some
    // labels; only these two kinds have the kit fields, so only they create m_kitSpec and
    // m_kitUnit.
    case Kind::Disassembly: {
        const bool a = m_kind == Kind::Assembly;
        return {{a ? QStringLiteral("EditAsseId") : QStringLiteral("EditDisAId"),
                 a ? QStringLiteral("组装单号") : QStringLiteral("拆卸单号"), Input::Number},
                {QStringLiteral("MakeDate"), date, Input::Date},
                {QStringLiteral("Operater"), maker, Input::Employee},
                {QStringLiteral("OutWareName"), QStringLiteral("领料仓库"), Input::Warehouse},
                {QStringLiteral("InWareName"), QStringLiteral("存放仓库"), Input::Warehouse},
                {WarehouseBills::KitColumn, a ? QStringLiteral("组装货品") : QStringLiteral("拆卸货品"), Input::Kit},
                {WarehouseBills::KitQuantity, a ? QStringLiteral("数量") : QStringLiteral("拆卸数量"), Input::KitQuantity},
                {kRemark, QStringLiteral("备注"), Input::Text}};
    }
    }
    return {};
}

void WarehouseBillEditor::buildHeader()
{
    QGridLayout *h = headerLayout();
    const QString master = document().descriptor().masterTable;
    const QStringList people = SaleBill::employees();
    const QStringList wares = SaleBill::warehouses();
    // Non-remark fields fill a grid three pairs wide: slot s goes to row s / 3, with its label in
    // column (s % 3) × 2 and its widget one column to the right; slot 4, for example, lands in row
    // 1, columns 2 and 3.
    int slot = 0;
    for (const Field &f : fields()) {
        QWidget *w = nullptr;
        switch (f.input) {
        case Input::Number:
        case Input::Text:
        case Input::KitQuantity: {
            auto *e = new QLineEdit(this);
            if (const int width = widthOf(master, f.column)) e->setMaxLength(width);
            if (f.input == Input::Number) watchNumberField(e);
            // The fixed limit of 12 replaces any width taken from the schema for the kit quantity.
            if (f.input == Input::KitQuantity) e->setMaxLength(12);
            w = e;
            break;
        }
        case Input::Date: {
            auto *e = new QDateTimeEdit(this);
            e->setCalendarPopup(true);
            e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            w = e;
            break;
        }
        case Input::Employee:
        case Input::Warehouse:
        case Input::IOType: {
            auto *c = new QComboBox(this);
            // Employee and warehouse lists are read once per header build, while the I/O type list
            // is queried for each such field; every box starts with no selection.
            c->addItems(f.input == Input::Employee ? people : f.input == Input::Warehouse ? wares : ioTypes());
            c->setCurrentIndex(-1);
            w = c;
            break;
        }
        case Input::Kit: {
            // The kit's name, chosen with the ellipsis; its specification and unit beside it.
            auto *name = new QLineEdit(this);
            name->setReadOnly(true);
            name->setObjectName(QStringLiteral("KitName"));
            auto *pick = new QToolButton(this);
            pick->setObjectName(QStringLiteral("btnKit"));
            pick->setText(QStringLiteral("..."));
            connect(pick, &QToolButton::clicked, this, [this] {
                const QString code = TFrmFind::lookUpProduct(this);
                if (!code.isEmpty()) setKit(code);
            });
            m_kitSpec = new QLineEdit(this);
            m_kitSpec->setObjectName(QStringLiteral("KitSpec"));
            m_kitSpec->setReadOnly(true);
            m_kitUnit = new QLineEdit(this);
            m_kitUnit->setObjectName(QStringLiteral("KitUnit"));
            m_kitUnit->setReadOnly(true);
            auto *box = new QHBoxLayout;
            box->addWidget(name, 1);
            box->addWidget(pick);
            auto *label = new QLabel(f.label, this);
            // The kit takes three slots: its name with the picker, then its specification and its
            // unit, all read-only.
            m_labels.insert(f.column.toLower(), label);
            h->addWidget(label, slot / 3, (slot % 3) * 2);
            h->addLayout(box, slot / 3, (slot % 3) * 2 + 1);
            ++slot;
            h->addWidget(new QLabel(QStringLiteral("货品规格"), this), slot / 3, (slot % 3) * 2);
            h->addWidget(m_kitSpec, slot / 3, (slot % 3) * 2 + 1);
            ++slot;
            h->addWidget(new QLabel(QStringLiteral("单位"), this), slot / 3, (slot % 3) * 2);
            h->addWidget(m_kitUnit, slot / 3, (slot % 3) * 2 + 1);
            ++slot;
            name->setProperty("column", f.column);
            // The name box is registered under the kit column but never passed to bind, so only
            // setKit writes the kit into the document.
            m_fields.insert(f.column.toLower(), name);
            continue;
        }
        }
        w->setObjectName(f.column);
        bind(f, w);
        auto *label = new QLabel(f.label, this);
        label->setObjectName(f.column + QStringLiteral("Label"));
        m_labels.insert(f.column.toLower(), label);
        if (f.column == kRemark) {
            // The remark sits below the grid.
            auto *row = new QHBoxLayout;
            row->addWidget(label);
            row->addWidget(w, 1);
            bottomArea()->addLayout(row);
            continue;
        }
        h->addWidget(label, slot / 3, (slot % 3) * 2);
        h->addWidget(w, slot / 3, (slot % 3) * 2 + 1);
        ++slot;
    }
}

void WarehouseBillEditor::bind(const Field &f, QWidget *w)
{
    // Widgets are keyed by lowercase column name, the same key that m_labels, showHeader and
    // showKit use.
    m_fields.insert(f.column.toLower(), w);
    const QString column = f.column;
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        connect(e, &QLineEdit::textChanged, this, [this, column, e](const QString &s) {
            // Changes are ignored while showHeader fills the widgets, so loading a bill does not
            // write its values back.
            if (m_filling) return;
            clearMark(e);
            if (column == WarehouseBills::KitQuantity) {
                // Kept only when it reads as a quantity; anything else counts as none ("数量不能为零").
                const auto q = Quantity::parse(s);
                // Text that parses is stored in the quantity's own text form, while unparsable or
                // empty text stores a null value.
                document().setValue(column, q ? QVariant(q->toString()) : QVariant());
            } else {
                document().setValue(column, s);
            }
        });
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        connect(c, &QComboBox::currentIndexChanged, this, [this, column, c] {
            if (m_filling) return;
            clearMark(c);
            // An unselected box yields empty text.
            document().setValue(column, c->currentText());
        });
    } else if (auto *d = qobject_cast<QDateTimeEdit *>(w)) {
        connect(d, &QDateTimeEdit::dateTimeChanged, this, [this, column](const QDateTime &dt) {
            if (!m_filling) document().setValue(column, dt);
        });
    }
}

void WarehouseBillEditor::wireLines()
{
    BillLineModel *m = linesModel();
    m->setInternalProdId(true);
    m->setPriceSide(BillLines::PriceSide::Purchase);
    // Only a stock check takes its price from the product when the product is entered.
    m->setPriceField(m_kind == Kind::StockCheck ? QStringLiteral("UnitPric") : QString());
    // Warehouse lines have no checks of their own: a line without product counts for no product.
    m->setLineCheck([](int) { return QString(); });
    // Take-out and other stock bills check stock when a line is left. Accepted answers are keyed
    // by line number, so they are dropped whenever rows are removed or the model is reset, because
    // the numbers may then point to other lines.
    if (m_kind == Kind::TakeOut || m_kind == Kind::OtherStock) {
        grid()->setLineGuard([this](int line) { return shortageGuard(line); });
        connect(m, &QAbstractItemModel::modelReset, this, [this] { m_shortAccepted.clear(); });
        connect(m, &QAbstractItemModel::rowsRemoved, this, [this] { m_shortAccepted.clear(); });
    }
    if (m_kind == Kind::StockCheck) {
        // In a stock check any edit recomputes Quantity for each line in the changed range;
        // recountLine skips the write when the value already matches.
        connect(m, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
            for (int line = from.row(); line <= to.row(); ++line) recountLine(line);
        });
    }
    // Disassembly lines have no amount, so entry ends on Quantity.
    const bool hasAmount = m_kind != Kind::Disassembly;
    grid()->setLastEntryField(hasAmount ? WarehouseBills::Amt : QStringLiteral("Quantity"));
    // Only transfers and other stock bills offer Excel export and import.
    const bool excel = m_kind == Kind::Transfer || m_kind == Kind::OtherStock;
    grid()->exportAction()->setVisible(excel);
    grid()->importAction()->setVisible(excel);
    grid()->exportAction()->setEnabled(excel);
    grid()->importAction()->setEnabled(excel);

    QToolBar *t = toolStrip();
    // Only take-out, stock-in and stock-check bills get the scanner panel and its toggle; other
    // kinds create no panel, which newBillDefaults checks for.
    if (m_kind == Kind::TakeOut || m_kind == Kind::StockIn || m_kind == Kind::StockCheck) {
        auto *scan = new QToolButton(this);
        scan->setObjectName(QStringLiteral("btnScanner"));
        t->addWidget(scan);
        m_scanner = new ScannerPanel(grid(), this);
        m_scanner->setBarcodeLabel(QStringLiteral("条  码"));
        bottomArea()->addWidget(m_scanner);
        m_scanner->attachToggle(scan);
        if (m_kind == Kind::StockCheck) {
            // A scan counts the shelf: 1 for a unit barcode, BagQty per pack for a pack barcode.
            m_scanner->entry().setCountField(WarehouseBills::NowStrore);
        } else {
            // Each scan of a unit barcode is one line of quantity 1.
            m_scanner->entry().setUnitBarcodesOnly(true);
            m_scanner->setBarcodeOnly(true);
            t->addAction(QStringLiteral("采集器导入"), this, [this] { grid()->importFromCollector(); })
                ->setObjectName(QStringLiteral("actCollector"));
        }
    }
    if (m_kind != Kind::StockCheck) {
        // Every kind except stock check gets this action, but it is enabled only for take-out and
        // stock-in; it runs ware.onhand in the main window when one exists.
        QAction *stock = t->addAction(QStringLiteral("库存查看"), this, [] {
            if (TMainFrm *main = TMainFrm::instance()) main->runCommand(QStringLiteral("ware.onhand"));
        });
        stock->setObjectName(QStringLiteral("actStock"));
        stock->setEnabled(m_kind == Kind::TakeOut || m_kind == Kind::StockIn);
    }
    if (m_kind == Kind::Transfer || m_kind == Kind::OtherStock || m_kind == Kind::Assembly
        || m_kind == Kind::Disassembly) {
        // No action in these bills: shown, never silent.
        t->addAction(QStringLiteral("明细帐目"))->setEnabled(false);
    }
}

void WarehouseBillEditor::setCaptions()
{
    // Return variants of other stock and take-out bills get their own window and title texts; the
    // loop then relabels the header fields whose wording depends on the same flag.
    const bool ret = isReturnVariant();
    QString window, title;
    switch (m_kind) {
    case Kind::Transfer: window = QStringLiteral("调拔单编辑"); title = QStringLiteral("货品调拔单"); break;
    case Kind::OtherStock:
        window = ret ? QStringLiteral("其他出库单编辑") : QStringLiteral("其他入库单编辑");
        title = ret ? QStringLiteral("其他出库单") : QStringLiteral("其他入库单");
        break;
    case Kind::StockCheck: window = QStringLiteral("盘点单编辑"); title = QStringLiteral("盘点单"); break;
    case Kind::TakeOut:
        window = ret ? QStringLiteral("退料单编辑") : QStringLiteral("领料单编辑");
        title = ret ? QStringLiteral("生产退料单") : QStringLiteral("领料单");
        break;
    case Kind::StockIn: window = QStringLiteral("产品进仓单编辑"); title = QStringLiteral("产品进仓单"); break;
    case Kind::Assembly: window = QStringLiteral("组装单编辑"); title = QStringLiteral("货品组装单"); break;
    case Kind::Disassembly: window = QStringLiteral("拆卸单编辑"); title = QStringLiteral("货品拆卸单"); break;
    }
    setWindowTitle(window);
    titleLabel()->setText(title);
    for (const Field &f : fields())
        if (QLabel *l = m_labels.value(f.column.toLower())) l->setText(f.label);
}

void WarehouseBillEditor::showHeader()
{
    const BillDocument &d = document();
    // m_filling stays set until showKit has run, so no widget handler writes back during the fill.
    m_filling = true;
    for (const Field &f : fields()) {
        QWidget *w = m_fields.value(f.column.toLower());
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // Kit quantity is shown in its shortest form and left blank when null; the kit name
            // box is skipped because showKit fills it from the product.
            if (f.input == Input::KitQuantity)
                e->setText(d.value(f.column).isNull() ? QString()
                                                      : WarehouseBills::shortest(Quantity::fromVariant(d.value(f.column))));
            else if (f.input != Input::Kit)
                e->setText(d.text(f.column));
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            // A value not in the list gives index -1, leaving the box empty.
            c->setCurrentIndex(c->findText(d.text(f.column).trimmed()));
        } else if (auto *dt = qobject_cast<QDateTimeEdit *>(w)) {
            dt->setDateTime(dateTimeOf(d.value(f.column)));
        }
    }
    showKit();
    m_filling = false;
    setCaptions();
}

void WarehouseBillEditor::showKit()
{
    auto *name = qobject_cast<QLineEdit *>(m_fields.value(WarehouseBills::KitColumn.toLower()));
    // Kinds without kit fields return here.
    if (!name || !m_kitSpec) return;
    const QString code = document().text(WarehouseBills::KitColumn).trimmed();
    std::optional<ProductInfo> p;
    if (!code.isEmpty()) {
        try {
            // A failed look-up is logged and, like an unknown code, clears the three boxes.
            p = BillLines::productByCode(dm().Cnn(), code);
        } catch (const DbError &e) {
            qWarning("kit: %s", qPrintable(e.message()));
        }
    }
    name->setText(p ? p->name : QString());
    m_kitSpec->setText(p ? p->prodSpec : QString());
    m_kitUnit->setText(p ? p->unit : QString());
}

bool WarehouseBillEditor::setKit(const QString &code)
{
    std::optional<ProductInfo> p;
    try {
        // On a database error the message is shown and false is returned; an unknown code returns
        // false without a message.
        p = BillLines::productByCode(dm().Cnn(), code);
    } catch (const DbError &e) {
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
    }
    if (!p) return false;
    // The document keeps the product's ProdId in the kit column, and showKit then redisplays from
    // it.
    document().setValue(WarehouseBills::KitColumn, p->prodId);
    clearMark(m_fields.value(WarehouseBills::KitColumn.toLower()));
    showKit();
    return true;
}

void WarehouseBillEditor::newBillDefaults()
{
    // Only kinds with a scanner have a package size to clear.
    if (m_scanner) m_scanner->entry().clearPackageSize();
}

QWidget *WarehouseBillEditor::fieldWidget(BillDocument::Field field) const
{
    switch (field) {
    // Only the number and warehouse fields map to header widgets, through the descriptor's column
    // names; any other field has none.
    case BillDocument::Field::Number: return headerWidget(document().descriptor().numberColumn);
    case BillDocument::Field::Warehouse: return headerWidget(document().descriptor().warehouseColumn);
    default: return nullptr;
    }
}

QWidget *WarehouseBillEditor::columnWidget(const QString &column) const
{
    return headerWidget(column);
}

void WarehouseBillEditor::productEntered(int line, const QString &, BillLines::EntryPath)
{
    // Only stock checks react; the book quantity is read for the line's ProdId in the bill's
    // warehouse.
    if (m_kind != Kind::StockCheck) return;
    // The book quantity is frozen when the product is entered.
    const BillDocument &d = document();
    Quantity book;
    try {
        book = WarehouseBills::bookQuantity(dm().Cnn(), d.lineValue(line, QStringLiteral("ProdId")).toString(),
                                            d.text(kWareName));
    } catch (const DbError &e) {
        // If the read fails, the error is logged and the default-constructed Quantity is stored as
        // the book figure.
        qWarning("book quantity: %s", qPrintable(e.message()));
    }
    linesModel()->setLineValue(line, WarehouseBills::ComputerStore, book.toString());
    recountLine(line);
}

void WarehouseBillEditor::recountLine(int line)
{
    // Lines out of range are ignored, including any part of a dataChanged range past the
    // document's end.
    if (line < 0 || line >= document().lineCount()) return;
    const BillDocument &d = document();
    // Quantity becomes WarehouseBills::difference of the counted quantity (NowStrore) and the book
    // quantity (ComputerStore).
    const Quantity diff = WarehouseBills::difference(Quantity::fromVariant(d.lineValue(line, WarehouseBills::NowStrore)),
                                                     Quantity::fromVariant(d.lineValue(line, WarehouseBills::ComputerStore)));
    const QVariant stored = d.lineValue(line, QStringLiteral("Quantity"));
    // An invalid stored value is always rewritten; an equal one is left alone, so no write
    // happens.
    if (stored.isValid() && Quantity::fromVariant(stored) == diff) return;
    linesModel()->setLineValue(line, QStringLiteral("Quantity"), diff.toString());
}

bool WarehouseBillEditor::shortageGuard(int line)
{
    // Only bills that issue goods for this kind and return flag, and only editable ones, are
    // checked.
    if (!WarehouseBills::issuesGoods(m_kind, isReturnVariant())) return true;
    const BillDocument &d = document();
    if (d.isReadOnly()) return true;
    std::optional<WarehouseBills::Shortage> s;
    try {
        s = WarehouseBills::shortageCheck(dm().Cnn(), d.lineValue(line, QStringLiteral("EditProdId")).toString(),
                                          d.lineValue(line, QStringLiteral("ProdId")).toString(),
                                          Quantity::fromVariant(d.lineValue(line, QStringLiteral("Quantity"))),
                                          d.text(kWareName));
    } catch (const DbError &e) {
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
        return false;
    }
    if (!s) return true;
    // The answer is remembered for this line as product, quantity and warehouse joined by the unit
    // separator, so the question returns only when one of them changes; its default answer is Yes.
    const QString accepted = QStringList{s->prodId, s->quantity.toString(), d.text(kWareName).trimmed()}.join(u'\x1f');
    if (m_shortAccepted.value(line) == accepted) return true;
    const auto answer = prompter().ask(s->question(), session().BoxCaption, Prompter::Yes | Prompter::No, Prompter::Yes,
                                       Prompter::Icon::Warning);
    // No keeps the user on the line, or, when called from beforeSave, stops the save.
    if (answer != Prompter::Yes) return false;
    m_shortAccepted.insert(line, accepted);
    return true;
}

bool WarehouseBillEditor::beforeSave()
{
    if (m_kind == Kind::StockCheck) {
        // Differences are recomputed on the document first and the model reloaded, so the grid
        // shows them before the line is posted.
        WarehouseBills::recountDifferences(document());
        linesModel()->reload();
    }
    // The line being edited is stored (with its checks and stock question) before the bill is saved.
    if (!grid()->postLine()) return false;
    // Lines that never passed the grid's guard (scanned, imported) get the stock question now; No stops the
    // save on that line.
    for (int line = 0; line < document().lineCount(); ++line) {
        if (linesModel()->isBlankLine(line) || shortageGuard(line)) continue;
        // The first refused line becomes current and the grid gets focus, so the user lands on it.
        grid()->setCurrent(line, 0);
        grid()->view()->setFocus();
        return false;
    }
    return true;
}

bool WarehouseBillEditor::confirmPost()
{
    // Only stock checks are confirmed here: the lines reported by staleBookQuantities go into one
    // question whose default answer is No, and a read error stops posting.
    if (m_kind != Kind::StockCheck) return true;
    QList<WarehouseBills::StaleLine> stale;
    try {
        stale = WarehouseBills::staleBookQuantities(dm().Cnn(), document());
    } catch (const DbError &e) {
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
        return false;
    }
    if (stale.isEmpty()) return true;
    return prompter().ask(WarehouseBills::staleQuestion(stale), session().BoxCaption, Prompter::Yes | Prompter::No,
                          Prompter::No, Prompter::Icon::Question)
           == Prompter::Yes;
}

void registerWarehouseEditWindows()
{
    // Each kind is registered under its window id; the stock-check id is written as a literal that
    // matches windowName.
    const QList<QPair<QString, Kind>> editors = {
        {WindowIds::TransferEdit, Kind::Transfer},       {WindowIds::OtherStockEdit, Kind::OtherStock},
        {QStringLiteral("TFrmStorChecEdit"), Kind::StockCheck}, {WindowIds::TakeOutEdit, Kind::TakeOut},
        {WindowIds::StockInEdit, Kind::StockIn},         {WindowIds::AssemblyEdit, Kind::Assembly},
        {WindowIds::DisassemblyEdit, Kind::Disassembly}};
    for (const auto &[id, kind] : editors)
        registerWindowFactory(id, [kind](const WindowRequest &) -> QWidget * { return new WarehouseBillEditor(kind); });

    // Ledger rows open these bills by their kind name.
    struct Named {
        const char *name;
        Kind kind;
        const char *functionId;
        bool returnBill;
    };
    // 其他入库 and 其他出库 both open the OtherStock editor and differ only in the returnBill flag, as do
    // 生产领料 and 生产退料, whose function id is empty; each function id and flag is passed on with the
    // factory.
    const Named named[] = {{"仓库调拔", Kind::Transfer, "0401", false},  {"其他入库", Kind::OtherStock, "0402", false},
                           {"其他出库", Kind::OtherStock, "0405", true}, {"库存盘点", Kind::StockCheck, "0403", false},
                           {"生产领料", Kind::TakeOut, "", false},       {"生产退料", Kind::TakeOut, "", true},
                           {"产品进仓", Kind::StockIn, "0303", false},   {"产品组装", Kind::Assembly, "0306", false},
                           {"产品拆卸", Kind::Disassembly, "0306", false}};
    for (const Named &n : named) {
        // kind is copied so each factory lambda captures its own value.
        const Kind kind = n.kind;
        registerBillEditorKind(QString::fromUtf8(n.name),
                               {QString::fromLatin1(n.functionId), n.returnBill, false, false,
                                [kind]() -> BillEditor * { return new WarehouseBillEditor(kind); }});
    }
}
