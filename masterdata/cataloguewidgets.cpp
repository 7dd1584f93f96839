/*
 * Builds the shared catalogue editor and list windows on top of the Catalogues functions. An
 * editor keeps one widget per column in m_fields, keyed by column name. record() reads those
 * widgets back into a Record, setFieldValue writes into them, and store() validates, inserts or
 * updates, then emits saved with the key. startNew or startModify must run before the editor is
 * used, since they set the mode and m_key that store() relies on. The list loads its query into a
 * RowsModel shown through a DataGrid and opens editors made by the factory given to setEditor,
 * reloading and reselecting the saved row whenever an editor emits saved.
 */
#include "cataloguewidgets.h"
#include "datagrid.h"
#include "db.h"
#include "prompter.h"
#include "schema.h"
#include "session.h"
#include "utilty.h"
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Catalogues;

namespace {
// A date box with this date shows blank and stands for "no date".
const QDate NoDate(1900, 1, 1);
}

// ---- CatalogueEditor ----

CatalogueEditor::CatalogueEditor(Kind kind, QWidget *parent) : TFrmb(parent), m_kind(kind)
{
    // The form and the button row exist before any subclass builder runs, because addField and
    // addButton append to them.
    m_form = new QFormLayout;
    m_buttons = new QHBoxLayout;
    // The stretch goes first, so buttons added later line up at the right end of the row.
    m_buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_form);
    layout->addLayout(m_buttons);
}

void CatalogueEditor::addField(const QString &column, const QString &label, QWidget *w)
{
    // Each field widget is named "edt" followed by its column, so a column X gives the object name
    // edtX.
    w->setObjectName(QStringLiteral("edt") + column);
    // QHash::insert replaces, so adding the same column twice keeps only the later widget in
    // m_fields, though both rows stay in the form.
    m_fields.insert(column, w);
    m_form->addRow(label, w);
}

QWidget *CatalogueEditor::addText(const QString &column, const QString &label, bool readOnly)
{
    auto *e = new QLineEdit(this);
    // Texts longer than the column would be refused by the server.
    if (const Schema::Table *t = Schema::findTable(def(m_kind).table))
        if (const Schema::Column *c = t->column(column); c && c->kind == Schema::Kind::Text && c->width > 0)
            e->setMaxLength(c->width);
    // A read-only box also refuses focus, so tabbing passes over it.
    e->setReadOnly(readOnly);
    if (readOnly) e->setFocusPolicy(Qt::NoFocus);
    addField(column, label, e);
    return e;
}

QWidget *CatalogueEditor::addChoice(const QString &column, const QString &label, const QStringList &items, bool editable)
{
    auto *c = new QComboBox(this);
    c->setEditable(editable);
    // The first item is always blank, so a choice can be cleared; setFieldValue falls back to this
    // index 0 for unknown texts on a fixed box.
    c->addItem(QString());
    c->addItems(items);
    addField(column, label, c);
    return c;
}

QWidget *CatalogueEditor::addDate(const QString &column, const QString &label)
{
    auto *d = new QDateEdit(this);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    // NoDate is the minimum, and the special value text shows exactly at the minimum, so a box
    // holding NoDate looks blank; setting it here starts the field empty.
    d->setMinimumDate(NoDate);
    d->setSpecialValueText(QStringLiteral(" "));
    d->setDate(NoDate);
    addField(column, label, d);
    return d;
}

QPushButton *CatalogueEditor::addButton(const QString &text, const QString &objectName, std::function<void()> action)
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    // The action is moved into the lambda, so the connection keeps its own callable for as long as
    // the button lives.
    connect(b, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    m_buttons->addWidget(b);
    return b;
}

QString CatalogueEditor::fieldText(const QString &column) const
{
    // An unknown column gives a null widget, every cast fails, and the result is an empty string.
    QWidget *w = m_fields.value(column);
    if (auto *e = qobject_cast<QLineEdit *>(w)) return e->text().trimmed();
    if (auto *c = qobject_cast<QComboBox *>(w)) return c->currentText().trimmed();
    // A real date comes back as ISO text (yyyy-MM-dd), and the NoDate sentinel as an empty string.
    if (auto *d = qobject_cast<QDateEdit *>(w)) return d->date() == NoDate ? QString() : d->date().toString(Qt::ISODate);
    return {};
}

void CatalogueEditor::setFieldValue(const QString &column, const QVariant &value)
{
    QWidget *w = m_fields.value(column);
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(value.toString().trimmed());
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        const QString t = value.toString().trimmed();
        // Lookup is by exact text: a match is selected, an editable box otherwise shows the text
        // as given, and a fixed box falls back to the blank first item.
        const int i = c->findText(t);
        if (i >= 0) c->setCurrentIndex(i);
        else if (c->isEditable()) c->setEditText(t);
        else c->setCurrentIndex(0);
    } else if (auto *d = qobject_cast<QDateEdit *>(w)) {
        const QDate date = value.toDate();
        d->setDate(date.isValid() && date > NoDate ? date : NoDate);
    }
}

Record CatalogueEditor::record() const
{
    const Def &d = def(m_kind);
    Record r;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        // Dates keep their type: a blank date goes in as a null QDate variant rather than an empty
        // string, while every other field goes in as trimmed text.
        if (auto *de = qobject_cast<QDateEdit *>(it.value()))
            r.insert(it.key(), de->date() == NoDate ? QVariant(QMetaType::fromType<QDate>()) : QVariant(de->date()));
        else
            r.insert(it.key(), fieldText(it.key()));
    }
    // When the kind has an internal key separate from the visible number, m_key is added under
    // that key column; when both are the same column, the number field already carries it.
    if (d.key != d.number) r.insert(d.key, m_key);
    return r;
}

void CatalogueEditor::focusField(const QString &column)
{
    if (QWidget *w = m_fields.value(column)) w->setFocus(Qt::OtherFocusReason);
}

void CatalogueEditor::applyMode()
{
    const Def &d = def(m_kind);
    if (QWidget *name = m_fields.value(d.name))
        name->setEnabled(!(m_lockNameOnModify && m_mode == Mode::Modify));
}

void CatalogueEditor::startNew()
{
    const Def &d = def(m_kind);
    m_mode = Mode::New;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) setFieldValue(it.key(), QVariant());
    try {
        // If the next code cannot be read, the key is left empty and the user is warned, but the
        // editor still opens in new mode.
        m_key = nextCode(m_kind);
    } catch (const DbError &e) {
        m_key.clear();
        prompter().inform(e.message(), CheckCaption, Prompter::Icon::Warning);
    }
    // Prefilling the number with m_key is what lets store() tell whether the user has since typed
    // a number of their own.
    setFieldValue(d.number, m_key);
    applyMode();
    focusField(d.number);
}

bool CatalogueEditor::startModify(const QString &key)
{
    Record r;
    // A database error counts as a missing row: the empty record makes this return false and
    // leaves mode, key and fields untouched.
    try {
        r = load(m_kind, key);
    } catch (const DbError &) {
    }
    if (r.isEmpty()) return false;
    m_mode = Mode::Modify;
    m_key = key;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) setFieldValue(it.key(), r.value(it.key()));
    applyMode();
    focusField(def(m_kind).number);
    return true;
}

bool CatalogueEditor::store(bool validateFirst)
{
    const Def &d = def(m_kind);
    Record r = record();
    if (validateFirst) {
        const Check c = validate(m_kind, r);
        if (!c.ok()) {
            prompter().inform(c.message, CheckCaption);
            // Only two fields can be blamed: the number, or otherwise the name.
            focusField(c.field == Field::Number ? d.number : d.name);
            return false;
        }
    }
    try {
        SaveResult result;
        if (m_mode == Mode::New) {
            // Someone else may have taken the internal code since the editor opened.
            if (d.key != d.number && numberTaken(m_kind, m_key) && fieldText(d.number) != m_key) {
                // A fresh code is taken only when the reserved one is now used and the number
                // field no longer shows it; it is written into the record under the key column.
                m_key = nextCode(m_kind);
                r.insert(d.key, m_key);
            }
            result = Catalogues::insert(m_kind, r);
        } else {
            result = Catalogues::update(m_kind, m_key, r);
        }
        // On Duplicate the mode stays as it was, so the user can change the number and store
        // again.
        if (result == SaveResult::Duplicate) {
            prompter().inform(m_duplicateMessage, CheckCaption);
            focusField(d.number);
            return false;
        }
    } catch (const DbError &e) {
        prompter().inform(e.message(), CheckCaption, Prompter::Icon::Warning);
        return false;
    }
    // Where the number is the key, the key follows whatever number was saved. Switching to modify
    // mode makes a second store update the row just written.
    if (d.key == d.number) m_key = fieldText(d.number);
    m_mode = Mode::Modify;
    emit saved(m_key);
    return true;
}

void CatalogueEditor::saveAndNew(bool validateFirst)
{
    // The next blank row starts only after a successful store; a failed one keeps what was
    // entered.
    if (store(validateFirst)) startNew();
}

void CatalogueEditor::saveAndClose()
{
    // A failed store keeps the dialog open, with its message already shown.
    if (!store()) return;
    accept();
}

// ---- CatalogueList ----

CatalogueList::CatalogueList(Kind kind, QWidget *parent) : TFrm(parent), m_kind(kind)
{
    resize(640, 480);   // room for a page of entries
    m_query = {listSql(kind), {}};
    m_model = new RowsModel(this);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setModel(m_model);
    // The grid is read-only and selects single whole rows, which currentKey relies on when it
    // reads column 0 of the current row.
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    m_buttons = new QHBoxLayout;
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_buttons);
    layout->addWidget(m_grid);
    refresh();
    // The internal code is not shown where the user has a number of its own.
    const Def &d = def(kind);
    if (d.key != d.number) m_grid->setColumnHidden(0, true);
}

QPushButton *CatalogueList::addButton(const QString &text, const QString &objectName, std::function<void()> action)
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(objectName);
    connect(b, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    m_buttons->addWidget(b);
    return b;
}

bool CatalogueList::allowed(const QString &column) const
{
    return CheckPower(column, def(m_kind).funId);
}

void CatalogueList::setQuery(const Query &q)
{
    m_query = q;
    refresh();
}

void CatalogueList::refresh()
{
    // The current key is read before the reload so the same row can be reselected afterwards; on a
    // load error the user is warned and no reselect is tried.
    const QString keep = currentKey();
    try {
        m_model->load(m_query, listTitles(m_kind));
    } catch (const DbError &e) {
        prompter().inform(e.message(), CheckCaption, Prompter::Icon::Warning);
        return;
    }
    if (!keep.isEmpty()) selectKey(keep);
}

QString CatalogueList::currentKey() const
{
    // currentSourceRow is a model row, so the key is read from the model directly; no current row
    // gives an empty key.
    const int row = m_grid->currentSourceRow();
    return row < 0 ? QString() : m_model->value(row, 0).toString();
}

void CatalogueList::selectKey(const QString &key)
{
    const int source = m_model->findKey(key);
    if (source < 0) return;
    // Column 1 is targeted when it exists, so the current cell lands on a visible column even when
    // column 0 is hidden; the index is mapped through the proxy that the view sits on.
    const QModelIndex proxyIndex = m_grid->proxy()->mapFromSource(m_model->index(source, 1 < m_model->columnCount() ? 1 : 0));
    m_grid->view()->setCurrentIndex(proxyIndex);
}

void CatalogueList::deleteCurrent()
{
    const QString key = currentKey();
    if (key.isEmpty()) return;
    // No is the default button, so pressing Enter alone does not delete.
    if (prompter().ask(DeleteQuestion, session().BoxCaption, Prompter::Yes | Prompter::No, Prompter::No,
                       Prompter::Icon::Error) != Prompter::Yes)
        return;
    try {
        Catalogues::remove(m_kind, key);
    } catch (const DbError &) {
        // The row stays; the list shows it.
    }
    // The list is refreshed after either outcome, so it shows the row gone or, after an error,
    // still present.
    refresh();
}

void CatalogueList::showEditor(CatalogueEditor *editor, bool modal)
{
    // Each shown editor gets its own connection, so every save reloads the list and selects the
    // saved row.
    connect(editor, &CatalogueEditor::saved, this, [this](const QString &key) {
        refresh();
        selectKey(key);
    });
    if (modal) {
        // The QPointer tells whether the editor still exists after exec; only an editor that
        // survived is scheduled for deletion.
        QPointer<CatalogueEditor> guard(editor);
        prompter().exec(editor);
        if (guard) guard->deleteLater();
    } else {
        editor->show();
        editor->raise();
    }
}

void CatalogueList::setEditor(EditorFactory factory, bool modal)
{
    m_editorFactory = std::move(factory);
    m_modalEditor = modal;
}

CatalogueEditor *CatalogueList::openNew()
{
    if (!m_editorFactory || !allowed(QStringLiteral("Pow_Add"))) return nullptr;
    CatalogueEditor *e = m_editorFactory(this);
    e->startNew();
    showEditor(e, m_modalEditor);
    // A modal editor has already run to its end inside showEditor, so only a non-modal one is
    // returned.
    return m_modalEditor ? nullptr : e;
}

CatalogueEditor *CatalogueList::openCurrent()
{
    if (!m_editorFactory || !allowed(QStringLiteral("Pow_Modi"))) return nullptr;
    const QString key = currentKey();
    if (key.isEmpty()) return nullptr;
    CatalogueEditor *e = m_editorFactory(this);
    // A row deleted since the list loaded fails startModify: the unused editor is deleted and the
    // list reloaded so the stale row drops out.
    if (!e->startModify(key)) {
        delete e;
        refresh();
        return nullptr;
    }
    showEditor(e, m_modalEditor);
    return m_modalEditor ? nullptr : e;
}

void CatalogueList::deleteWithRight()
{
    if (allowed(QStringLiteral("Pow_Dele"))) deleteCurrent();
}
