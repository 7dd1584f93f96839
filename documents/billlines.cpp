/*
 * Drives the detail grid of a bill window: the model holds the lines, and this grid and its
 * delegate route keys, menu actions and look-ups to it. Enter reaches enterPressed by two paths.
 * When a cell editor is open, LineDelegate's filter commits and closes the editor first; otherwise
 * the grid's filter on the view catches Enter. enterPressed then jumps from the code column to the
 * quantity column, appends a line from the last entry field, or moves one column right. Every
 * action that reads or changes lines first commits the open editor, so the model holds what was
 * typed before checks or imports run. Host-supplied guards can veto focus entry, line storage and
 * the look-up.
 */
#include "billlines.h"
#include "prompter.h"
#include "schema.h"
#include "session.h"
#include "tfrm.h"
#include "tfrmfind.h"
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>

namespace {

// Only plain Return or Enter qualifies; the keypad modifier is ignored, but Shift, Ctrl or Alt
// makes it not Enter.
bool isEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress) return false;
    const auto *k = static_cast<const QKeyEvent *>(event);
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
        && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The "…" of the code column's look-up button.
QIcon ellipsisIcon()
{
    // Drawn at run time onto a transparent 16×16 pixmap, so no image resource is needed.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("…"));
    return QIcon(pm);
}

} // namespace

// Cell editors of the line grid: Enter commits and hands over to the grid's rules; the code column's
// editor carries the ellipsis that opens the product look-up.
class LineDelegate : public QStyledItemDelegate {
public:
    LineDelegate(BillLineGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A null editor is passed back untouched, and no editor is recorded for it.
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (!editor) return editor;
        editor->setProperty(enterwalk::KeepEnterProperty, true);
        // The model line is captured now, so the look-up acts on this editor's line even if the
        // current cell moves before the action fires.
        const int line = m_grid->sourceRow(index.row());
        const QString field = m_grid->lineModel()->fieldOf(m_grid->proxy()->mapToSource(index).column());
        // Text stops at the column's width.
        if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            const Schema::Table *t = Schema::findTable(m_grid->lineModel()->detailTable());
            const Schema::Column *c = t ? t->column(field) : nullptr;
            // Only text columns with a positive width are limited; a width of 20 lets 20
            // characters in, and any other column is unlimited.
            if (c && c->kind == Schema::Kind::Text && c->width > 0) edit->setMaxLength(c->width);
        }
        if (auto *edit = qobject_cast<QLineEdit *>(editor);
            edit && field.compare(BillLineModel::CodeField, Qt::CaseInsensitive) == 0) {
            edit->setObjectName(QStringLiteral("edtProdCode"));
            QAction *more = edit->addAction(ellipsisIcon(), QLineEdit::TrailingPosition);
            more->setObjectName(QStringLiteral("actLookUp"));
            more->setText(QStringLiteral("…"));
            more->setToolTip(QStringLiteral("…"));
            // The editor may already be gone when the action fires; QPointer turns null then, and
            // the close is skipped.
            QPointer<QWidget> ed(editor);
            // Using the grid as the connection's context ends the connection when the grid is
            // destroyed.
            connect(more, &QAction::triggered, m_grid, [this, ed, line] {
                // The editor closes without commitData, so a half-typed code is dropped and the
                // looked-up product fills the line. const_cast is needed because createEditor is
                // const while emitting a signal is not.
                if (ed) emit const_cast<LineDelegate *>(this)->closeEditor(ed, QAbstractItemDelegate::NoHint);
                m_grid->lookUpProduct(line);
            });
        }
        // mutable so the const createEditor can record it; only the newest editor is tracked, and
        // the pointer clears itself when Qt deletes the editor.
        m_editor = editor;
        return editor;
    }

    // Commits and closes the open editor, if any.
    void commitOpenEditor()
    {
        // The pointer is cleared before emitting, so a re-entrant call made while the signals run
        // finds no editor and does nothing. Committing before closing puts the typed value into
        // the model.
        if (!m_editor) return;
        QWidget *e = m_editor;
        m_editor = nullptr;
        emit commitData(e);
        emit closeEditor(e, QAbstractItemDelegate::NoHint);
    }

    QWidget *openEditor() const { return m_editor; }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // Returning true stops the base filter from committing and closing the same editor a
        // second time.
        if (isEnter(event) && object == m_editor) {
            commitOpenEditor();
            m_grid->enterPressed();
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    BillLineGrid *m_grid;
    mutable QPointer<QWidget> m_editor;
};

// The grid's own filter on the view catches Enter when no editor is open; the delegate's filter
// covers open editors. Sorting stays off, although lines are still mapped through the proxy
// everywhere.
BillLineGrid::BillLineGrid(BillLineModel *model, QWidget *parent) : DataGrid(parent), m_model(model)
{
    setObjectName(QStringLiteral("BillLineGrid"));
    setModel(model);
    setSortingEnabled(false);
    QTableView *v = view();
    v->setObjectName(QStringLiteral("gridLines"));
    v->setSelectionBehavior(QAbstractItemView::SelectItems);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                       | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    v->setItemDelegate(new LineDelegate(this));
    v->setProperty(enterwalk::KeepEnterProperty, true);
    v->installEventFilter(this);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("pmDetail"));
    // The actions are kept as members so setReadOnly can disable them; export stays enabled on a
    // read-only grid.
    m_append = m_menu->addAction(AppendText, this, [this] { appendLine(); });
    m_append->setObjectName(QStringLiteral("actAppendLine"));
    m_delete = m_menu->addAction(DeleteText, this, [this] { deleteCurrentLine(); });
    m_delete->setObjectName(QStringLiteral("actDeleteLine"));
    m_export = m_menu->addAction(ExportText, this, [this] { exportLines(); });
    m_export->setObjectName(QStringLiteral("actExportExcel"));
    m_import = m_menu->addAction(ImportText, this, [this] { importFromExcel(); });
    m_import->setObjectName(QStringLiteral("actImportExcel"));
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(v, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_menu->popup(view()->viewport()->mapToGlobal(p)); });

    setupFooter();
    // Columns can change on a reset, so formats and footers are rebuilt each time.
    connect(model, &QAbstractItemModel::modelReset, this, &BillLineGrid::setupFooter);
    // A refused value is told once the cell editor has closed (never from inside its commit).
    connect(model, &BillLineModel::valueRefused, this, [](int, const QString &, const QString &message) {
        prompter().inform(message, session().BoxCaption, Prompter::Icon::Warning);
    }, Qt::QueuedConnection);
}

void BillLineGrid::setReadOnly(bool readOnly)
{
    // Typing still in an editor is committed before the model turns read-only, so it is not lost.
    static_cast<LineDelegate *>(view()->itemDelegate())->commitOpenEditor();
    m_model->setReadOnly(readOnly);
    for (QAction *a : {m_append, m_delete, m_import}) a->setEnabled(!readOnly);
}

bool BillLineGrid::isReadOnly() const
{
    return m_model->isReadOnly();
}

void BillLineGrid::setupFooter()
{
    clearFooters();
    const auto &cols = m_model->columns();
    const Schema::Table *t = Schema::findTable(m_model->detailTable());
    for (int c = 0; c < cols.size(); ++c) {
        QString format = cols.at(c).format;
        // A quantity column without a format shows its two decimals, in the cells and the footer alike.
        const Schema::Column *sc = t ? t->column(cols.at(c).field) : nullptr;
        // The schema decides when the column is known there; otherwise the field's name is
        // compared with QuantityField.
        const bool qty = sc ? sc->kind == Schema::Kind::Qty
                            : cols.at(c).field.compare(BillLineModel::QuantityField, Qt::CaseInsensitive) == 0;
        // An unformatted quantity column gets "0.00", so 3 shows as 3.00.
        if (format.isEmpty() && qty) format = QStringLiteral("0.00");
        if (!format.isEmpty()) setColumnFormat(c, format);
        // The footer sum uses the same format as the cells, so both show the same decimals.
        if (cols.at(c).footerSum) setFooterSum(c, format);
    }
    // The total caption goes in the first column only when that column is not summed itself.
    if (!cols.isEmpty() && !cols.first().footerSum) setFooterText(0, TotalText);
}

QString BillLineGrid::lastEntryField() const
{
    if (!m_lastEntryField.isEmpty()) return m_lastEntryField;
    // With no field set, the model's last column is the last entry field.
    return m_model->fieldOf(m_model->columnCount() - 1);
}

int BillLineGrid::currentLine() const
{
    return currentSourceRow();
}

int BillLineGrid::currentColumn() const
{
    const QModelIndex i = view()->currentIndex();
    return i.isValid() ? proxy()->mapToSource(i).column() : -1;
}

void BillLineGrid::setCurrent(int line, int column)
{
    // Out-of-range positions are ignored silently, so callers may pass a line that was just
    // removed.
    if (line < 0 || line >= m_model->lineCount() || column < 0 || column >= m_model->columnCount()) return;
    view()->setCurrentIndex(proxy()->mapFromSource(m_model->index(line, column)));
}

bool BillLineGrid::postLine()
{
    static_cast<LineDelegate *>(view()->itemDelegate())->commitOpenEditor();
    const int line = currentLine();
    // With no current line, or on a blank line, there is nothing to check, so the caller may go
    // on.
    if (line < 0 || m_model->isBlankLine(line)) return true;
    const QString message = m_model->checkLine(line);
    // The guard runs only after the model's checks pass; with no guard set, the line is accepted.
    if (message.isEmpty()) return !m_lineGuard || m_lineGuard(line);
    prompter().inform(message, session().BoxCaption, Prompter::Icon::Error);
    return false;
}

bool BillLineGrid::appendLine()
{
    if (isReadOnly()) return false;
    static_cast<LineDelegate *>(view()->itemDelegate())->commitOpenEditor();
    const int line = currentLine();
    // An appended line nobody filled is reused rather than stored.
    if (line >= 0 && m_model->isBlankLine(line)) {
        setCurrent(line, 0);
        return true;
    }
    // A refused current line blocks the append; postLine has already shown the refusal when checks
    // fail.
    if (!postLine()) return false;
    const int added = m_model->appendLine();
    setCurrent(added, 0);
    view()->setFocus();
    return true;
}

void BillLineGrid::deleteCurrentLine()
{
    static_cast<LineDelegate *>(view()->itemDelegate())->commitOpenEditor();
    const int line = currentLine();
    if (line < 0) return;
    // The column is kept, so after the delete the cursor stays in the same column.
    const int column = qMax(0, currentColumn());
    m_model->removeLine(line);
    if (m_model->lineCount() > 0) setCurrent(qMin(line, m_model->lineCount() - 1), column);
}

bool BillLineGrid::lookUpProduct(int line)
{
    if (isReadOnly() || line < 0 || line >= m_model->lineCount()) return false;
    if (m_lookUpGuard && !m_lookUpGuard()) return false;
    const QString code = TFrmFind::lookUpProduct(this);
    // An empty code means the look-up was cancelled; the line is left as it was.
    if (code.isEmpty()) return false;
    m_model->enterProduct(line, code, BillLines::EntryPath::LookUp);
    // The signal comes after the model has taken the product, so handlers see the filled line.
    emit productLookedUp(line, code);
    setCurrent(line, 0);
    return true;
}

int BillLineGrid::importFromExcel()
{
    if (isReadOnly()) return 0;
    static_cast<LineDelegate *>(view()->itemDelegate())->commitOpenEditor();
    // The count comes from LineImport; a read-only grid imports nothing and returns 0.
    return LineImport::ImportDetailsFromExcel(*m_model, window());
}

int BillLineGrid::importFromCollector()
{
    if (isReadOnly()) return 0;
    static_cast<LineDelegate *>(view()->itemDelegate())->commitOpenEditor();
    return LineImport::ImportDetailsFromCollector(*m_model, m_collectorFormat, window());
}

bool BillLineGrid::exportLines()
{
    return LineImport::ExportDetailsToExcel(*this);
}

void BillLineGrid::enterPressed()
{
    const int line = currentLine();
    const int column = currentColumn();
    // With no current cell, Enter does nothing.
    if (line < 0 || column < 0) return;
    const QString field = m_model->fieldOf(column);
    if (field.compare(BillLineModel::CodeField, Qt::CaseInsensitive) == 0) {
        const int q = m_model->columnOf(BillLineModel::QuantityField);
        // A bill without a quantity column falls through to the one-column move.
        if (q >= 0) {
            setCurrent(line, q);
            return;
        }
    } else if (field.compare(lastEntryField(), Qt::CaseInsensitive) == 0) {
        appendLine();
        return;
    }
    // Any other column, and the code column without a quantity column, moves one column right.
    enterwalk::nextColumn(view());
}

bool BillLineGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view()) {
        if (isEnter(event)) {
            enterPressed();
            return true;
        }
        // A refused focus entry is swallowed; the guard's owner is left to place the focus
        // elsewhere.
        if (event->type() == QEvent::FocusIn && m_enterGuard && !m_enterGuard()) return true;
    }
    return DataGrid::eventFilter(watched, event);
}
