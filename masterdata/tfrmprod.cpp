/*
 * Lists products beside a category tree. The tree accepts drops only from the grid's view, and
 * each drop emits rowsDropped, which moveSelectedTo turns into a category change for the selected
 * products. The grid's model holds one row per product, with ProdId under IdRole on column 0 and
 * the category id under IdRole on the category cell. The DataGrid proxy sorts the rows, so view
 * rows are mapped to model rows before use. Tree and list load on the first show, and an optional
 * floating picture window follows the current row.
 */
#include "tfrmprod.h"
#include "categorytree.h"
#include "datagrid.h"
#include "db.h"
#include "prompter.h"
#include "tfrmfindprod.h"
#include "tfrmprodedit.h"
#include "tfrmprodsxin.h"
#include "tfrmshow.h"
#include "tfrmshowjpg.h"
#include "utilty.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QStandardItemModel>
#include <QVBoxLayout>

// ---- ProductCategoryTree ----

ProductCategoryTree::ProductCategoryTree(QWidget *parent) : QTreeWidget(parent)
{
    // Item views receive drag events on their viewport, so both the widget and the viewport must
    // accept drops. DropOnly keeps the tree from starting drags of its own.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(true);
}

void ProductCategoryTree::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags coming from the registered source view are taken; with no source set, every drag
    // is ignored.
    if (m_source && event->source() == m_source) event->acceptProposedAction();
    else event->ignore();
}

void ProductCategoryTree::dragMoveEvent(QDragMoveEvent *event)
{
    // Moves over empty space are refused, so the drag is accepted only where dropEvent will find a
    // target item.
    if (m_source && event->source() == m_source && itemAt(event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ProductCategoryTree::dropEvent(QDropEvent *event)
{
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    if (!m_source || event->source() != m_source || !item) {
        event->ignore();
        return;
    }
    // The rows stay in the grid: only their category changes.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit rowsDropped(item);
}

// ---- TFrmProd ----

TFrmProd::TFrmProd(QWidget *parent) : TFrm(parent)
{
    setObjectName(QStringLiteral("TFrmProd"));
    setWindowTitle(Caption);

    // With Qt::TabFocus, clicking a toolbar button does not take focus away from the grid.
    auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
        return b;
    };
    QPushButton *add = button(QStringLiteral("新增"), "btnAdd");
    QPushButton *modify = button(QStringLiteral("修改"), "btnModify");
    QPushButton *remove = button(QStringLiteral("删除"), "btnDelete");
    QPushButton *find = button(QStringLiteral("查找"), "btnFind");
    QPushButton *refreshButton = button(QStringLiteral("刷新"), "btnRefresh");
    QPushButton *print = button(QStringLiteral("  打印  "), "btnPrint");
    QPushButton *attributes = button(QStringLiteral("商品属性"), "btnAttributes");
    m_showPicture = new QCheckBox(QStringLiteral("显示图片"), this);
    m_showPicture->setObjectName(QStringLiteral("chkShowPicture"));

    auto *bar = new QHBoxLayout;
    for (QPushButton *b : {add, modify, remove, find, refreshButton, print, attributes}) bar->addWidget(b);
    bar->addWidget(m_showPicture);
    bar->addStretch();

    m_tree = new ProductCategoryTree(this);
    m_tree->setObjectName(QStringLiteral("tvCategories"));
    m_tree->setHeaderHidden(true);

    m_model = new QStandardItemModel(this);
    QStringList titles;
    // The header titles follow listColumns, the same order loadProducts uses to fill each row, so
    // model column i is listColumns()[i].
    for (const ProductRules::ListColumn &c : ProductRules::listColumns()) titles << c.title;
    m_model->setHorizontalHeaderLabels(titles);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grdProducts"));
    m_grid->setModel(m_model);
    m_grid->setMultiSelection(true);
    m_grid->setSortingEnabled(true);
    m_grid->setPrintTitle(Caption);
    m_grid->setColumnFormat(4, QStringLiteral("0.00"));
    m_grid->setColumnFormat(5, QStringLiteral("0.00"));
    QTableView *view = m_grid->view();
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view only starts drags. The tree, given this view as its source, accepts them by
    // comparing each drag's source with it.
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::DragOnly);
    view->setDefaultDropAction(Qt::CopyAction);
    m_tree->setDragSource(view);

    auto *split = new QSplitter(this);
    split->addWidget(m_tree);
    split->addWidget(m_grid);
    split->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(split, 1);

    connect(add, &QPushButton::clicked, this, [this] { addProduct(); });
    connect(modify, &QPushButton::clicked, this, [this] { modifyProduct(); });
    connect(remove, &QPushButton::clicked, this, &TFrmProd::deleteProducts);
    connect(find, &QPushButton::clicked, this, &TFrmProd::findProducts);
    connect(refreshButton, &QPushButton::clicked, this, &TFrmProd::refresh);
    connect(print, &QPushButton::clicked, m_grid, &DataGrid::printWithDialog);
    connect(attributes, &QPushButton::clicked, this, &TFrmProd::showAttributes);
    connect(m_showPicture, &QCheckBox::toggled, this, &TFrmProd::setPictureShown);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { showCategory(item); });
    connect(m_tree, &ProductCategoryTree::rowsDropped, this, &TFrmProd::moveSelectedTo);
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this] { modifyProduct(); });
    connect(m_grid, &DataGrid::currentRowChanged, this, &TFrmProd::updatePicture);
    resize(900, 520);
}

void TFrmProd::showEvent(QShowEvent *event)
{
    TFrm::showEvent(event);
    // On the first show the tree loads before the products, so categoryName can translate ids.
    // m_loaded stops later shows from reloading.
    if (!m_loaded) {
        m_loaded = true;
        loadTree();
        refresh();
    }
}

void TFrmProd::closeEvent(QCloseEvent *event)
{
    TFrm::closeEvent(event);
    // The picture window's parent is the top-level window rather than this one, so it is deleted
    // here once the close is accepted.
    if (event->isAccepted() && m_pictureWindow) m_pictureWindow->deleteLater();
}

void TFrmProd::loadTree()
{
    m_tree->clear();
    // A database error leaves m_categories empty, and the next refresh then tries loading the tree
    // again.
    try {
        m_categories = ProductRules::categories();
    } catch (const DbError &e) {
        qWarning("categories: %s", qPrintable(e.message()));
        m_categories.clear();
    }
    fillCategoryTree(m_tree, m_categories, IdRole);
}

QTreeWidgetItem *TFrmProd::categoryItem(int id) const
{
    // Walks every item of the tree in order and returns the first whose column-0 IdRole equals id,
    // or null.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, IdRole).toInt() == id) return *it;
    return nullptr;
}

QString TFrmProd::categoryName(const QString &id) const
{
    // Ids arrive as text. For example, " 12 " becomes 12 and gets that category's name, while
    // "abc" or an unknown number is shown as given.
    bool ok = false;
    const int n = id.trimmed().toInt(&ok);
    if (ok)
        for (const ProductRules::Category &c : m_categories)
            if (c.id == n) return c.name;
    return id;
}

void TFrmProd::loadProducts(const ProductRules::Filter &filter)
{
    // The filter is recorded even when the query fails, and a failure leaves the grid empty.
    m_filter = filter;
    QList<ProductRules::ListRow> rows;
    try {
        rows = ProductRules::list(filter);
    } catch (const DbError &e) {
        qWarning("products: %s", qPrintable(e.message()));
    }
    m_model->removeRows(0, m_model->rowCount());
    const QList<ProductRules::ListColumn> &cols = ProductRules::listColumns();
    for (const ProductRules::ListRow &r : rows) {
        QList<QStandardItem *> items;
        for (const ProductRules::ListColumn &c : cols) {
            auto *item = new QStandardItem;
            const QVariant v = r.value(c.column);
            // UseStat shows 是 or 否. The category cell shows the name but keeps the raw id under
            // IdRole. Other columns keep the raw value as display data.
            if (c.column == QLatin1String("UseStat")) {
                item->setText(v.toBool() ? QStringLiteral("是") : QStringLiteral("否"));
            } else if (c.column == QLatin1String("Category")) {
                item->setText(categoryName(v.toString()));
                item->setData(v.toString(), IdRole);
            } else {
                item->setData(v, Qt::DisplayRole);
            }
            item->setEditable(false);
            items << item;
        }
        // The ProdId on the first cell is the key that selection, deletion, editing and the
        // picture look up.
        items.first()->setData(r.value(QStringLiteral("ProdId")), IdRole);
        m_model->appendRow(items);
    }
    // Refreshes the picture for whichever row is current after the reload.
    updatePicture();
}

void TFrmProd::refresh()
{
    // Reloads the tree only when no categories are loaded, then lists with a default-constructed
    // filter.
    if (m_categories.isEmpty()) loadTree();
    loadProducts({});
}

void TFrmProd::showCategory(QTreeWidgetItem *item)
{
    if (!item) return;
    loadProducts(ProductRules::categoryFilter(m_categories, item->data(0, IdRole).toInt()));
}

QStringList TFrmProd::selectedProdIds() const
{
    QStringList ids;
    QItemSelectionModel *sel = m_grid->view()->selectionModel();
    if (!sel) return ids;
    QList<int> rows;
    // Selected view rows are mapped through the proxy to model rows and sorted, so ids come out in
    // model order whatever the grid's sort or selection order.
    for (const QModelIndex &i : sel->selectedRows()) rows << m_grid->proxy()->mapToSource(i).row();
    std::sort(rows.begin(), rows.end());
    for (int r : rows) ids << m_model->item(r, 0)->data(IdRole).toString();
    return ids;
}

QString TFrmProd::currentProdId() const
{
    const int r = m_grid->currentSourceRow();
    if (r < 0 || r >= m_model->rowCount()) return {};
    return m_model->item(r, 0)->data(IdRole).toString();
}

void TFrmProd::selectProducts(const QStringList &prodIds)
{
    QTableView *view = m_grid->view();
    view->clearSelection();
    bool first = true;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        // Rows whose ProdId is listed are selected, and the first match also becomes current
        // without changing the selection.
        if (!prodIds.contains(m_model->item(r, 0)->data(IdRole).toString())) continue;
        const QModelIndex idx = m_grid->proxy()->mapFromSource(m_model->index(r, 0));
        if (first) view->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
        first = false;
        view->selectionModel()->select(idx, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void TFrmProd::moveSelectedTo(QTreeWidgetItem *item)
{
    if (!item) return;
    // The item's id passes through int, so the category written and compared is its plain decimal
    // text.
    const QString id = QString::number(item->data(0, IdRole).toInt());
    const QStringList ids = selectedProdIds();
    // On screen nothing changes unless setCategory reports success. Then the category cells are
    // updated in place rather than reloaded.
    if (ids.isEmpty() || !ProductRules::setCategory(ids, id)) return;
    int col = 0;
    const QList<ProductRules::ListColumn> &cols = ProductRules::listColumns();
    while (col < cols.size() && cols[col].column != QLatin1String("Category")) ++col;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        if (!ids.contains(m_model->item(r, 0)->data(IdRole).toString())) continue;
        QStandardItem *cell = m_model->item(r, col);
        cell->setText(categoryName(id));
        cell->setData(id, IdRole);
    }
}

void TFrmProd::showEditor(TFrmProdEdit *editor)
{
    // When this window sits in an MDI area, the editor opens in that same area; otherwise it opens
    // as a separate window.
    QMdiSubWindow *sub = subWindow();
    if (sub && sub->mdiArea()) editor->showInArea(sub->mdiArea());
    else editor->show();
}

TFrmProdEdit *TFrmProd::addProduct()
{
    if (!CheckPower(QStringLiteral("Pow_Add"), FunId)) return nullptr;
    QString category;
    // A new product starts in the tree's current category, or with an empty category when no item
    // is current.
    if (QTreeWidgetItem *item = m_tree->currentItem())
        category = QString::number(item->data(0, IdRole).toInt());
    auto *editor = new TFrmProdEdit;
    // An editor that fails to start is deleted at once and null is returned, so callers must check
    // the result.
    if (!editor->startNew(category)) {
        delete editor;
        return nullptr;
    }
    showEditor(editor);
    return editor;
}

TFrmProdEdit *TFrmProd::modifyProduct()
{
    if (!CheckPower(QStringLiteral("Pow_Modi"), FunId)) return nullptr;
    const QString id = currentProdId();
    // Without a current row, nothing opens and null is returned.
    if (id.isEmpty()) return nullptr;
    auto *editor = new TFrmProdEdit;
    if (!editor->openProduct(id)) {
        delete editor;
        return nullptr;
    }
    showEditor(editor);
    return editor;
}

void TFrmProd::deleteProducts()
{
    if (!CheckPower(QStringLiteral("Pow_Dele"), FunId)) return;
    const QStringList ids = selectedProdIds();
    if (ids.isEmpty()) return;
    // The default answer is No, so confirming takes a deliberate choice.
    const auto answer = prompter().ask(ProductRules::Text::DeleteQuestion, ProductRules::Text::Caption,
                                       Prompter::Yes | Prompter::No, Prompter::No, Prompter::Icon::Error);
    if (answer != Prompter::Yes) return;
    // All or nothing; a refusal by the database leaves the list as it was, without a message.
    if (!ProductRules::remove(ids)) return;
    // Rows are removed from the bottom up, so each removal leaves the rows still to be checked in
    // place.
    for (int r = m_model->rowCount() - 1; r >= 0; --r)
        if (ids.contains(m_model->item(r, 0)->data(IdRole).toString())) m_model->removeRow(r);
    updatePicture();
}

void TFrmProd::findProducts()
{
    if (!CheckPower(QStringLiteral("Pow_Find"), FunId)) return;
    QPointer<TFrmFindProd> dlg = new TFrmFindProd(this);
    prompter().exec(dlg);
    // The result text and filter are read before deleteLater. A dialog destroyed during exec ends
    // the method without loading.
    if (!dlg) return;
    const bool ok = dlg->resultText() == QLatin1String("OK");
    const ProductRules::Filter filter = dlg->filter();
    dlg->deleteLater();
    if (!ok) return;
    // The guard, made with this window and the loading text, lives until loadProducts returns.
    TFrmShowGuard wait(this, ProductRules::Text::Loading);
    // With every box empty this lists all products in use.
    loadProducts(filter);
}

void TFrmProd::showAttributes()
{
    // The check uses AttributeFunId rather than FunId, so the attribute dialog needs its own
    // right.
    if (!CheckPower(QStringLiteral("Pow_Find"), AttributeFunId)) return;
    QPointer<TFrmProdSxin> dlg = new TFrmProdSxin(this);
    prompter().exec(dlg);
    if (dlg) dlg->deleteLater();
}

void TFrmProd::setPictureShown(bool shown)
{
    // When called with a value the box does not have, this only sets the box; toggled then calls
    // it again to act.
    if (m_showPicture->isChecked() != shown) {
        m_showPicture->setChecked(shown); // comes back here through the signal
        return;
    }
    if (!shown) {
        // Deleting a null pointer does nothing, so switching off with no window open has no
        // effect.
        delete m_pictureWindow;
        return;
    }
    // At most one picture window exists at a time.
    if (m_pictureWindow) return;
    m_pictureWindow = new TFrmShowJpg(window());
    // The window is placed at the global position of this window's top-right corner, beside the
    // list.
    const QPoint topRight = mapToGlobal(QPoint(width(), 0));
    m_pictureWindow->move(topRight);
    m_pictureWindow->show();
    updatePicture();
}

void TFrmProd::updatePicture()
{
    // Nothing happens without a picture window. Otherwise the window is cleared first, so a
    // missing current row or a database error leaves it empty.
    if (!m_pictureWindow) return;
    m_pictureWindow->clear();
    const QString id = currentProdId();
    if (id.isEmpty()) return;
    try {
        m_pictureWindow->showJpeg(ProductRules::pictureOf(id));
    } catch (const DbError &e) {
        qWarning("product picture: %s", qPrintable(e.message()));
    }
}
