/*
 * Lists the bills of one kind in a paged grid and lets the user open, delete, filter and print
 * them. BillLists turns a BillListSpec, the list mode (return, cash) and a user filter into a
 * keyset-paged statement. It also deletes an unposted bill, with its details and own ledger rows,
 * inside one retried transaction. BillListModel moves the spec's visible columns to the front,
 * keeps m_rawAt to find each column in a raw page row, and converts values by column kind.
 * BillList connects its buttons to permission-checked actions and reloads while keeping the
 * current bill selected. It opens editors with the session's return, cash and receipt flags set
 * only while the window is created.
 */
#include "billlist.h"
#include "billeditor.h"
#include "commandtable.h"
#include "datagrid.h"
#include "db.h"
#include "procedures/ledger.h"
#include "prompter.h"
#include "schema.h"
#include "session.h"
#include "tdm.h"
#include "tmainfrm.h"
#include "utilty.h"
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace BillLists {

QString caption(const BillListSpec &listDef, BillListMode mode)
{
    // The return caption outranks the cash one; when the matching caption is empty, the plain
    // caption is used.
    if (mode.returnBill && !listDef.returnCaption.isEmpty()) return listDef.returnCaption;
    if (mode.cashSale && !listDef.cashCaption.isEmpty()) return listDef.cashCaption;
    return listDef.caption;
}

QString functionIdForCaption(const BillListSpec &listDef, const QString &caption)
{
    // With a marker, its presence picks functionId and its absence picks returnFunctionId, falling
    // back to functionId when that is empty.
    if (!listDef.normalMarker.isEmpty())
        return caption.contains(listDef.normalMarker) || listDef.returnFunctionId.isEmpty() ? listDef.functionId
                                                                                             : listDef.returnFunctionId;
    // Without a marker, the return id is chosen by the '退' character in the caption.
    if (caption.contains(u'退') && !listDef.returnFunctionId.isEmpty()) return listDef.returnFunctionId;
    return listDef.functionId;
}

KeysetPager::Statement listStatement(const QSqlDatabase &db, const BillListSpec &listDef, BillListMode mode,
                                     const BillFilter &filter)
{
    KeysetPager::Statement st;
    QStringList cols;
    // The master columns come first and the party name last; BillListModel's raw-row positions
    // rely on this order.
    for (const QString &c : listDef.selectColumns) cols << QStringLiteral("M.") + c;
    st.from = QStringLiteral("FROM %1 M").arg(listDef.masterTable);
    // The party's name joins on its key: at most one row, so the count and the sums need no join.
    st.aggregateFrom = st.from;
    if (!listDef.partyColumn.isEmpty() && !listDef.partyTable.isEmpty()) {
        cols << QStringLiteral("P.%1 AS %2").arg(listDef.partyNameColumn, BillListSpec::PartyNameField);
        // A LEFT JOIN keeps bills without a party, whose name is then null.
        st.from += QStringLiteral(" LEFT JOIN %1 P ON P.%2 = M.%3").arg(listDef.partyTable, listDef.partyKey, listDef.partyColumn);
    }
    st.columns = cols.join(QStringLiteral(", "));

    QStringList conds;
    if (!filter.isEmpty()) {
        // The filter text starts with "Where"; its conditions follow.
        QString text = filter.text.trimmed();
        // A text of "Where A = 1" becomes "A = 1"; wrapping it in parentheses keeps an OR inside
        // it from escaping the ANDs below.
        if (text.startsWith(QLatin1String("Where"), Qt::CaseInsensitive)) text = text.mid(5).trimmed();
        if (!text.isEmpty()) conds << QStringLiteral("(%1)").arg(text);
        // The filter's parameters are appended before the flag parameters, matching the order of
        // the placeholders in conds.
        st.params << filter.params;
    }
    // COALESCE with the false literal makes a null flag count as not set, so old rows fall into
    // the normal list.
    const QString no = Dialect::flagLiteral(db, false);
    if (listDef.hasReturnTag) {
        conds << QStringLiteral("COALESCE(M.%1, %2) = ?").arg(listDef.returnTagColumn, no);
        st.params << Dialect::flag(mode.returnBill);
    }
    // The receipt condition applies only when the spec sets receipt; its value then fixes IOTag
    // for every row.
    if (listDef.receipt) {
        conds << QStringLiteral("COALESCE(M.IOTag, %1) = ?").arg(no);
        st.params << Dialect::flag(*listDef.receipt);
    }
    if (listDef.hasCashTag) {
        conds << QStringLiteral("COALESCE(M.CashTag, %1) = ?").arg(no);
        st.params << Dialect::flag(mode.cashSale);
    }
    st.where = conds.join(QStringLiteral(" AND "));
    st.order = listOrder(listDef);
    return st;
}

QList<KeysetPager::Term> listOrder(const BillListSpec &listDef)
{
    // Date, then number, then the key, so the key column gives every row a distinct position for
    // keyset paging.
    return {{QStringLiteral("M.MakeDate"), true, false},
            {QStringLiteral("M.") + listDef.numberColumn, false, false},
            {QStringLiteral("M.") + listDef.keyColumn, false, false}};
}

namespace {
DeleteResult deleteOnce(const QSqlDatabase &db, const BillListSpec &listDef, const QString &billId)
{
    // Nothing is committed unless every step below runs through to commit.
    Transaction tx(db);
    // Held until the end, so that a posting on another station waits instead of leaving its rows behind.
    const QString lock = backendOf(db) == Backend::Postgres ? QStringLiteral(" FOR UPDATE") : QString();
    const QVariant posted = scalarSql(
        db, QStringLiteral("SELECT ConfTag FROM %1 WHERE %2 = ?%3").arg(listDef.masterTable, listDef.keyColumn, lock),
        {billId});
    // An invalid result means no row has this key, and nothing is deleted.
    if (!posted.isValid()) return DeleteResult::Missing;
    // A bill found posted here is refused before any delete runs, even if the list showed it
    // unposted.
    if (flagOf(posted)) return DeleteResult::Posted;
    if (listDef.deletesReceivables) {
        // The bill's own ledger rows; those of a receipt or payment are never touched from here.
        runSql(db, QStringLiteral("DELETE FROM PayMentDetail WHERE %1 AND RTRIM(BillId) = ?").arg(Ledger::OwnRowCondition),
               {billId.trimmed()});
        runSql(db, QStringLiteral("DELETE FROM PayBalance WHERE %1 AND RTRIM(BillId) = ?").arg(Ledger::OwnRowCondition),
               {billId.trimmed()});
    }
    // Detail rows are deleted before the master row, in the same transaction.
    if (!listDef.detailTable.isEmpty())
        runSql(db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(listDef.detailTable, listDef.detailKey), {billId});
    runSql(db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(listDef.masterTable, listDef.keyColumn), {billId});
    tx.commit();
    return DeleteResult::Deleted;
}
} // namespace

DeleteResult deleteBill(const QSqlDatabase &db, const BillListSpec &listDef, const QString &billId)
{
    // Run again whole while another station holds the database.
    DeleteResult result = DeleteResult::Missing;
    // Each retry runs deleteOnce from the start in a new transaction, and result holds the last
    // attempt's outcome.
    retryTransient([&] { result = deleteOnce(db, listDef, billId); });
    return result;
}

} // namespace BillLists

// ---- BillListModel ----

BillListModel::BillListModel(const BillListSpec &listDef, QObject *parent) : PagedTableModel(parent), m_spec(listDef)
{
    // Fields are added once, case-insensitively; the caption starts as the field name until a spec
    // column renames it.
    auto add = [this](const QString &field) {
        for (const Col &c : m_cols)
            if (c.field.compare(field, Qt::CaseInsensitive) == 0) return;
        Col c;
        c.field = field;
        c.caption = field;
        m_cols << c;
    };
    for (const QString &f : listDef.selectColumns) add(f);
    // The party name is added after the select columns, matching where listStatement puts the P.
    // column.
    if (!listDef.partyColumn.isEmpty() && !listDef.partyTable.isEmpty()) add(BillListSpec::PartyNameField);
    // A page's raw rows hold the select list in this order.
    const QList<Col> selected = m_cols;
    // Visible columns first, in the list's order; the others stay behind them, hidden by the window.
    QList<Col> ordered;
    // Spec columns missing from the select list are skipped, and a spec column listed twice is
    // placed only once because the first match is taken out of m_cols.
    for (const BillListColumn &bc : listDef.columns) {
        for (qsizetype i = 0; i < m_cols.size(); ++i) {
            if (m_cols[i].field.compare(bc.field, Qt::CaseInsensitive) != 0) continue;
            Col c = m_cols.takeAt(i);
            c.caption = bc.caption;
            c.returnCaption = bc.returnCaption;
            c.kind = bc.kind;
            c.visible = true;
            ordered << c;
            break;
        }
    }
    m_cols = ordered + m_cols;
    for (const Col &c : std::as_const(m_cols)) {
        // m_rawAt maps each column to its raw position. With select A, B, C and spec columns C, A,
        // m_cols becomes C, A, B and m_rawAt becomes 2, 0, 1.
        int at = -1;
        for (qsizetype i = 0; i < selected.size() && at < 0; ++i)
            if (selected[i].field == c.field) at = int(i);
        m_rawAt << at;
    }
    QList<int> summed;
    // Sum fields that name no column are skipped.
    for (const QString &f : listDef.sumFields)
        if (columnOf(f) >= 0) summed << columnOf(f);
    setSummedColumns(summed);
}

void BillListModel::load(const QSqlDatabase &db, BillListMode mode, const BillFilter &filter)
{
    open(db, BillLists::listStatement(db, m_spec, mode, filter));
}

KeysetPager::Term BillListModel::sortTerm(int column) const
{
    if (column < 0 || column >= m_cols.size()) return {};
    const QString &field = m_cols[column].field;
    // The party name is not a master column, so it sorts on the joined table's name column.
    if (field == BillListSpec::PartyNameField) return {QStringLiteral("P.") + m_spec.partyNameColumn, true, false};
    const Schema::Table *t = Schema::findTable(m_spec.masterTable);
    const Schema::Column *c = t ? t->column(field) : nullptr;
    // A field unknown to the schema returns an empty term.
    if (!c) return {};
    return {QStringLiteral("M.") + c->name, !c->required, false};
}

QList<KeysetPager::Term> BillListModel::tieBreak() const
{
    return {{QStringLiteral("M.") + m_spec.keyColumn, false, false}};
}

QList<KeysetPager::Term> BillListModel::defaultOrder() const
{
    return BillLists::listOrder(m_spec);
}

QString BillListModel::sumExpression(int column) const
{
    const KeysetPager::Term t = sortTerm(column);
    // The party name gives no sum; any other column is summed over its sort expression, which is
    // empty for fields the schema does not know.
    return t.expression == QStringLiteral("P.") + m_spec.partyNameColumn ? QString() : t.expression;
}

QVariantList BillListModel::convertRow(const QVariantList &raw) const
{
    QVariantList row;
    row.reserve(m_cols.size());
    for (qsizetype i = 0; i < m_cols.size(); ++i) {
        // A column absent from the select list reads as null.
        const QVariant v = m_rawAt[i] >= 0 ? raw.value(m_rawAt[i]) : QVariant();
        switch (m_cols[i].kind) {
        // A null flag shows as unset.
        case BillListColumn::Kind::Flag: row << (!v.isNull() && flagOf(v)); break;
        case BillListColumn::Kind::Date: row << (v.isNull() ? QVariant() : QVariant(dateTimeOf(v))); break;
        // Text is trimmed, so values with trailing spaces display cleanly.
        case BillListColumn::Kind::Text: row << (v.isNull() ? QString() : v.toString().trimmed()); break;
        }
    }
    return row;
}

int BillListModel::fetchBill(const QString &billId)
{
    // Without the key column among the model's columns, no bill can be located and -1 is returned.
    const int key = columnOf(m_spec.keyColumn);
    if (key < 0) return -1;
    return fetchThrough(QStringLiteral("M.%1 = ?").arg(m_spec.keyColumn), {billId}, key, billId);
}

QString BillListModel::billId(int row) const
{
    // The id is trimmed, matching the trimmed ids the ledger queries compare with.
    return value(row, m_spec.keyColumn).toString().trimmed();
}

void BillListModel::clear()
{
    clearRows();
}

void BillListModel::setReturnCaptions(bool on)
{
    m_returnCaptions = on;
    // Views only re-read captions on this signal, so switching modes renames the headers at once.
    if (!m_cols.isEmpty()) emit headerDataChanged(Qt::Horizontal, 0, int(m_cols.size()) - 1);
}

int BillListModel::columnOf(const QString &field) const
{
    // The comparison ignores case, so spec fields may differ in case from the select list.
    for (qsizetype i = 0; i < m_cols.size(); ++i)
        if (m_cols[i].field.compare(field, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

QVariant BillListModel::value(int row, const QString &field) const
{
    const int c = columnOf(field);
    if (row < 0 || row >= rows().size() || c < 0) return {};
    return rows()[row].value(c);
}

int BillListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cols.size());
}

QVariant BillListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows().size() || index.column() >= m_cols.size()) return {};
    const QVariant v = rows()[index.row()].value(index.column());
    const Col &c = m_cols[index.column()];
    switch (c.kind) {
    case BillListColumn::Kind::Flag:
        // One mark: "√" for a set flag, no check box beside it.
        if (role == Qt::EditRole) return v;
        // A set flag shows a single "√"; no check-state role is returned, so no check box is
        // drawn.
        if (role == Qt::DisplayRole) return v.toBool() ? QStringLiteral("√") : QString();
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
        return {};
    case BillListColumn::Kind::Date:
        if (role == Qt::DisplayRole)
            return v.toDateTime().isValid() ? v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
        if (role == Qt::EditRole) return v;
        return {};
    case BillListColumn::Kind::Text:
        if (role == Qt::DisplayRole || role == Qt::EditRole) return v;
        return {};
    }
    return {};
}

QVariant BillListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles are left to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_cols.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Col &c = m_cols[section];
    return m_returnCaptions && !c.returnCaption.isEmpty() ? c.returnCaption : c.caption;
}

// ---- BillList ----

BillList::BillList(const BillListSpec &listDef, BillListMode mode, QWidget *parent)
    : TFrm(parent), m_spec(listDef), m_mode(mode)
{
    setObjectName(QStringLiteral("BillList"));
    setWindowTitle(BillLists::caption(listDef, mode));

    auto *bar = new QHBoxLayout;
    auto button = [&](const QString &name, const QString &text, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        // These buttons never take focus, so clicking them leaves the focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    button(QStringLiteral("NewButton"), QStringLiteral("新增"), [this] { newBill(); });
    button(QStringLiteral("ModifyButton"), QStringLiteral("修改"), [this] { modifyBill(); });
    button(QStringLiteral("DeleteButton"), QStringLiteral("删除"), [this] { deleteBill(); });
    button(QStringLiteral("FindButton"), QStringLiteral("查找"), [this] { find(); });
    button(QStringLiteral("RefreshButton"), QStringLiteral("刷新"), [this] { refresh(); });
    button(QStringLiteral("PrintButton"), QStringLiteral("  打印  "), [this] { print(); });
    bar->addStretch();

    m_model = new BillListModel(listDef, this);
    m_model->setReturnCaptions(mode.returnBill);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("ListGrid"));
    m_grid->setModel(m_model);
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every column not named by the spec is hidden, though it stays in the model for value()
    // lookups such as ConfTag.
    for (int c = 0; c < m_model->columnCount(); ++c) {
        bool shown = false;
        for (const BillListColumn &bc : listDef.columns)
            if (m_model->columnOf(bc.field) == c) shown = true;
        m_grid->setColumnHidden(c, !shown);
    }
    // The count footer is shown only when the spec's count field is a column.
    const int count = m_model->columnOf(listDef.countField);
    if (count >= 0) {
        m_grid->setFooterCount(count, QStringLiteral("记录数："));
        m_grid->setFooterVisible(true);
    }
    for (const QString &f : listDef.sumFields)
        if (m_model->columnOf(f) >= 0) m_grid->setFooterSum(m_model->columnOf(f), QStringLiteral("0.00"));
    m_grid->setPrintTitle(windowTitle() + QStringLiteral("    %[Today]"));
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this](int) { modifyBill(); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_grid, 1);
    resize(760, 460);

    // Rows load at construction; widening the window to the columns waits for the first show.
    reload();
}

void BillList::showEvent(QShowEvent *event)
{
    TFrm::showEvent(event);
    // The window is widened only on the first show, so later shows keep any size the user chose.
    if (m_sized) return;
    m_sized = true;
    m_grid->widenWindowToColumns();
}

QString BillList::functionId() const
{
    // The function id follows the window title chosen in the constructor, so return lists get the
    // return id.
    return BillLists::functionIdForCaption(m_spec, windowTitle());
}

QString BillList::currentBillId() const
{
    const int row = m_grid->currentSourceRow();
    return row < 0 ? QString() : m_model->billId(row);
}

bool BillList::selectBill(const QString &billId)
{
    int src = -1;
    // A database error while fetching is reported and counts as not found.
    try {
        src = m_model->fetchBill(billId);
    } catch (const DbError &e) {
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
        return false;
    }
    if (src < 0) return false;
    // The current cell goes on the first spec column; with no spec columns, the index is invalid
    // and false is returned.
    const QModelIndex shown =
        m_grid->proxy()->mapFromSource(m_model->index(src, m_model->columnOf(m_spec.columns.value(0).field)));
    if (!shown.isValid()) return false;
    m_grid->view()->setCurrentIndex(shown);
    m_grid->view()->scrollTo(shown);
    return true;
}

void BillList::reload()
{
    // The id is read before the load resets the rows, so the same bill can be selected again.
    const QString current = currentBillId();
    try {
        m_model->load(dm().Cnn(), m_mode, m_filter);
    } catch (const DbError &e) {
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
    }
    // Every column as wide as its widest entry and its footer, so a whole bill number and count show.
    m_grid->resizeColumnsToContents();
    if (isVisible()) m_grid->widenWindowToColumns();
    if (!current.isEmpty() && selectBill(current)) return;
    // When the bill is gone or none was selected, the first row becomes current.
    if (m_grid->rowCount() > 0) {
        QAbstractItemModel *shown = m_grid->view()->model();
        m_grid->view()->setCurrentIndex(shown->index(0, m_model->columnOf(m_spec.columns.value(0).field)));
    }
}

void BillList::setFilter(const BillFilter &filter)
{
    m_filter = filter;
    reload();
}

QWidget *BillList::openEditor(const QString &billId)
{
    // A spec whose editor window has no factory opens nothing.
    if (!hasWindowFactory(m_spec.editorWindow)) return nullptr;
    TMainFrm *main = TMainFrm::instance();
    QMdiArea *area = subWindow() ? subWindow()->mdiArea() : nullptr;
    if (!area && main) area = main->mdiArea();

    QWidget *w = nullptr;
    // The session flags are set for window creation and bill opening, then restored on both the
    // success and the error path.
    const Commands::FlagState saved = Commands::FlagState::current();
    session().IsReturnBill = m_mode.returnBill;
    session().IsCashSale = m_mode.cashSale;
    if (m_spec.receipt) session().IsReceipt = *m_spec.receipt;
    try {
        w = createWindow(m_spec.editorWindow, {QString(), main, area});
        if (w && !billId.isEmpty()) {
            auto *editor = qobject_cast<BillEditor *>(w);
            // A window that is not a BillEditor, or that fails to open the bill, is destroyed, and
            // null is returned.
            if (!editor || !editor->OpenBill(billId)) {
                delete w;
                w = nullptr;
            }
        }
    } catch (const DbError &e) {
        saved.apply();
        delete w;
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
        return nullptr;
    }
    saved.apply();
    if (!w) return nullptr;
    if (area) {
        // The window may already sit in a subwindow; otherwise it is wrapped in one that deletes
        // itself on close.
        QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
        if (!sub) {
            sub = area->addSubWindow(w);
            sub->setAttribute(Qt::WA_DeleteOnClose);
        }
        sub->show();
        area->setActiveSubWindow(sub);
    }
    w->show();
    return w;
}

QWidget *BillList::newBill()
{
    // Permissions are checked only when the list has a function id.
    if (!functionId().isEmpty() && !CheckPower(QStringLiteral("Pow_Add"), functionId())) return nullptr;
    return openEditor(QString());
}

QWidget *BillList::modifyBill()
{
    if (!functionId().isEmpty() && !CheckPower(QStringLiteral("Pow_Modi"), functionId())) return nullptr;
    const QString id = currentBillId();
    if (id.isEmpty()) return nullptr;
    return openEditor(id);
}

bool BillList::deleteBill()
{
    if (!functionId().isEmpty() && !CheckPower(QStringLiteral("Pow_Dele"), functionId())) return false;
    const int row = m_grid->currentSourceRow();
    if (row < 0) return false;
    const QString id = m_model->billId(row);
    const QString box = session().BoxCaption;
    // The list row gives an early refusal for a posted bill; deleteBill checks again in the
    // database, since the row may be stale.
    if (m_model->value(row, QStringLiteral("ConfTag")).toBool()) {
        prompter().inform(BillLists::PostedMessage, box, Prompter::Icon::Warning);
        return false;
    }
    if (prompter().ask(BillLists::DeleteQuestion, box, Prompter::Yes | Prompter::No, Prompter::No)
        != Prompter::Yes)
        return false;
    BillLists::DeleteResult result;
    try {
        result = BillLists::deleteBill(dm().Cnn(), m_spec, id);
    } catch (const DbError &e) {
        prompter().inform(e.message(), box, Prompter::Icon::Error);
        return false;
    }
    // Only a posted refusal is reported; a missing bill simply disappears on reload.
    if (result == BillLists::DeleteResult::Posted)
        prompter().inform(BillLists::PostedMessage, box, Prompter::Icon::Warning);
    reload();
    return result == BillLists::DeleteResult::Deleted;
}

bool BillList::find()
{
    if (!functionId().isEmpty() && !CheckPower(QStringLiteral("Pow_Find"), functionId())) return false;
    const BillFilter f = BillQueryDialog::ask(m_spec.query, m_mode.returnBill, this);
    // An empty filter means the query was cancelled, and the current filter stays.
    if (f.isEmpty()) return false;
    setFilter(f);
    return true;
}

void BillList::refresh()
{
    reload();
}

void BillList::print()
{
    m_grid->setPrintTitle(windowTitle() + QStringLiteral("    %[Today]"));
    m_grid->printWithDialog();
}
