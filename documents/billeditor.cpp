/*
 * Builds the window a bill is edited in and drives the bill through its lifecycle. The constructor
 * creates the BillDocument, a line store over it, the line model and grid, and the header, tool
 * strip and bottom areas a concrete bill fills. It also adds a column of buttons wired to the
 * lifecycle methods and ends by showing the Open state. Void, reuse, post, reverse and save each
 * ask the document to act and turn a DbError or other exception into a message; on success they
 * call ShowBillState, which sets the enabled buttons, the stamp text and read-only locking. On the
 * first show the editor applies field limits and starts a new bill unless one was already started
 * or opened.
 */
#include "billeditor.h"
#include "clock.h"
#include "datagrid.h"
#include "fieldlimits.h"
#include "db.h"
#include "prompter.h"
#include "session.h"
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLayout>
#include <QLineEdit>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

// ---- BillStamp ----

BillStamp::BillStamp(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("billStamp"));
    // Mouse events pass through to the header widgets underneath. The size stays fixed at the
    // 150x60 hint, and the stamp stays hidden until setText gives it text.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
    hide();
}

void BillStamp::setText(const QString &text)
{
    m_text = text;
    // An empty text hides the stamp, which is how ShowBillState removes it for Open and Reversed
    // bills.
    setVisible(!text.isEmpty());
    update();
}

void BillStamp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::red);
    pen.setWidth(3);
    p.setPen(pen);
    // The ellipse is inset by 2 pixels so the 3-pixel pen, centred on the outline, is not clipped
    // at the widget edge.
    p.drawEllipse(rect().adjusted(2, 2, -2, -2));
    QFont f = font();
    f.setPointSize(16);
    f.setBold(true);
    p.setFont(f);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

// ---- BillEditor ----

namespace {
QHash<QString, BillEditor::PrintHandler> &printHandlers()
{
    // The table is constructed on first call, so a handler registered during another file's static
    // initialisation never reaches an unconstructed table.
    static QHash<QString, BillEditor::PrintHandler> h;
    return h;
}
} // namespace

void BillEditor::setPrintHandler(const QString &masterTable, PrintHandler handler)
{
    // Keys are lower-cased here and in every lookup, so "Sales" and "sales" name one entry. An
    // empty handler removes the entry instead of storing a null function, and a later registration
    // for the same table replaces the earlier one.
    if (handler) printHandlers().insert(masterTable.toLower(), std::move(handler));
    else printHandlers().remove(masterTable.toLower());
}

bool BillEditor::hasPrintHandler(const QString &masterTable)
{
    return printHandlers().contains(masterTable.toLower());
}

void BillEditor::printBill()
{
    // value() yields an empty function for a bill kind with no handler, so printing then does
    // nothing.
    const PrintHandler h = printHandlers().value(m_doc->descriptor().masterTable.toLower());
    if (h) h(*this);
}

void BillEditor::watchNumberField(QWidget *w)
{
    if (!w) return;
    // The property makes eventFilter paint the widget cyan on focus-in and white on focus-out. It
    // also makes clearMark keep the filter installed after a yellow mark is removed.
    w->setProperty("numberField", true);
    w->installEventFilter(this);
}

namespace {
// Colours a field through its palette. Its style sheet is never touched: replacing a style sheet while the
// field's popup is opening destroys the popup under the open call.
void paintField(QWidget *w, const QColor &colour)
{
    // An invalid colour restores the default palette; clearMark uses this to undo a yellow mark.
    if (!colour.isValid()) {
        w->setPalette(QPalette());
        return;
    }
    QPalette p = w->palette();
    // Setting all three roles lets the colour show on entry fields as well as on button-like and
    // framed widgets.
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
        p.setColor(role, colour);
    w->setPalette(p);
}

// Every widget placed in a layout, nested layouts included.
void collectWidgets(QLayout *layout, QList<QWidget *> *out)
{
    if (!layout) return;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        // Nested layouts are walked recursively. A spacer item has neither a widget nor a layout,
        // so it ends at the null check at the top.
        if (QWidget *w = item->widget()) *out << w;
        else collectWidgets(item->layout(), out);
    }
}

// Disabled for a posted bill (a widget or an action); only what this turned off is turned on again.
template <class T>
void lockEnabled(T *o, bool locked)
{
    // The lockedByState property records that this call did the disabling. Unlocking therefore
    // re-enables only those objects and leaves disabled anything that was already disabled before
    // the lock.
    if (locked && o->isEnabled()) {
        o->setEnabled(false);
        o->setProperty("lockedByState", true);
    } else if (!locked && o->property("lockedByState").toBool()) {
        o->setEnabled(true);
        o->setProperty("lockedByState", false);
    }
}

// Read-only for a posted bill; only what this turned off is turned on again.
void lockField(QWidget *w, bool locked)
{
    // Labels are skipped; they take no input.
    if (qobject_cast<QLabel *>(w)) return;
    // Line edits become read-only rather than disabled, so their text can still be selected and
    // copied.
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        if (locked && !e->isReadOnly()) {
            e->setReadOnly(true);
            e->setProperty("lockedByState", true);
        } else if (!locked && e->property("lockedByState").toBool()) {
            e->setReadOnly(false);
            e->setProperty("lockedByState", false);
        }
        return;
    }
    lockEnabled(w, locked);
}
} // namespace

BillEditor::BillEditor(const BillDescriptor &descriptor, std::shared_ptr<BillRules> rules, QWidget *parent)
    : TFrm(parent),
      m_doc(std::make_unique<BillDocument>(descriptor, std::move(rules), session().IsReturnBill,
                                           session().IsCashSale))
{
    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    // Stretch factor 1 gives the left column all spare width; the button column keeps its natural
    // width.
    outer->addLayout(left, 1);

    auto *top = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("titleLabel"));
    QFont tf = m_title->font();
    tf.setPointSize(tf.pointSize() + 6);
    tf.setBold(true);
    m_title->setFont(tf);
    top->addStretch();
    top->addWidget(m_title);
    top->addStretch();
    // The stamp lies over the header without taking room in it (placeStamp).
    m_stamp = new BillStamp(this);
    left->addLayout(top);

    m_headerLayout = new QGridLayout;
    left->addLayout(m_headerLayout);
    m_toolStrip = new QToolBar(this);
    m_toolStrip->setObjectName(QStringLiteral("toolStrip"));
    left->addWidget(m_toolStrip);

    // The store wraps the document and must exist before the model is given it.
    m_store = std::make_unique<DocumentLineStore<BillDocument>>(*m_doc);
    m_lines = new BillLineModel(descriptor.lineColumns, this);
    m_lines->setObjectName(QStringLiteral("linesModel"));
    m_lines->setDetailTable(descriptor.detailTable);
    m_lines->setStore(m_store.get());
    // Calculated columns are answered by the bill's rules from the whole document. Because this
    // lambda captures this, the destructor clears it.
    m_lines->setCalculator([this](int line, const QString &field, const ProductInfo &) {
        return m_doc->rules().calculated(*m_doc, line, field);
    });
    // This forwards to the virtual productEntered so a concrete bill can react to a product
    // entered by any path.
    connect(m_lines, &BillLineModel::productEntered, this,
            [this](int line, const QString &code, BillLines::EntryPath path) { productEntered(line, code, path); });
    m_grid = new BillLineGrid(m_lines, this);
    m_grid->setObjectName(QStringLiteral("detailGrid"));
    left->addWidget(m_grid, 1);

    m_bottom = new QVBoxLayout;
    left->addLayout(m_bottom);

    m_buttons = new QVBoxLayout;
    outer->addLayout(m_buttons);
    // Each button has autoDefault off, so Enter in a field does not click it. Buttons are stacked
    // in the right-hand column in creation order.
    auto button = [this](const char *name, const QString &text, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        m_buttons->addWidget(b);
        return b;
    };
    m_void = button("btnVoid", QStringLiteral("作废"), [this] { VoidBill(); });
    m_reuse = button("btnReuse", QStringLiteral("重用"), [this] { ReuseBill(); });
    m_post = button("btnPost", QStringLiteral("过帐"), [this] { PostBill(); });
    m_reverse = button("btnReverse", QStringLiteral("冲帐"), [this] { ReverseBill(); });
    m_save = button("btnSave", QStringLiteral("保存(&S)"), [this] { SaveBill(); });
    m_print = button("btnPrint", QStringLiteral("打印(&P)"), [this] { printBill(); });
    m_cancel = button("btnCancel", QStringLiteral("取消"), [this] { CancelEdit(); });
    m_buttons->addStretch();
    // Showing the Open state here also runs applyReadOnly once, before any bill is loaded.
    ShowBillState(BillState::Open);
}

void BillEditor::placeStamp()
{
    // Top right of the header area, over whatever lies there.
    QRect area = m_headerLayout->geometry();
    // Before the first layout pass the header geometry is invalid. The fallback uses the window's
    // full height and its width less 120 pixels.
    if (!area.isValid()) area = QRect(0, 0, width() - 120, height());
    // For example, a header right edge of 800 and a 150-wide stamp give x = 650; qMax keeps x at 0
    // when the header is narrower than the stamp.
    const int x = qMax(0, area.right() - m_stamp->width());
    const int y = qMax(0, m_title->geometry().top());
    m_stamp->move(x, y);
    // Header widgets added later are stacked above the stamp, so it is raised each time it is
    // placed.
    m_stamp->raise();
}

void BillEditor::resizeEvent(QResizeEvent *event)
{
    TFrm::resizeEvent(event);
    // The stamp is in no layout, so each resize must reposition it.
    placeStamp();
}

void BillEditor::applyReadOnly()
{
    const bool locked = m_doc->isReadOnly();
    m_grid->setReadOnly(locked);
    QList<QWidget *> fields;
    // Header and bottom widgets are found by walking their layouts, so fields a concrete bill adds
    // are covered without registering them. Only tool-strip actions carrying EditsLinesProperty
    // are locked.
    collectWidgets(m_headerLayout, &fields);
    collectWidgets(m_bottom, &fields);
    for (QWidget *w : std::as_const(fields)) lockField(w, locked);
    for (QAction *a : m_toolStrip->actions()) {
        if (a->property(EditsLinesProperty).toBool()) lockEnabled(a, locked);
    }
}

void BillEditor::applyFieldLimits()
{
    // Both calls act on the child widgets that exist at the time. That is why showEvent runs this
    // on the first show, after the concrete bill has built its fields.
    FieldLimits::capToColumns(this, m_doc->descriptor().masterTable);
    FieldLimits::limitDates(this, BillDocument::firstDate(), BillDocument::lastDate());
}

BillEditor::~BillEditor()
{
    // The grid and the model outlive the members they read: detach them first.
    delete m_grid;
    // Members are destroyed before the QWidget base deletes the model as a child. Clearing the
    // store and the this-capturing calculator keeps the model from reaching them once they are
    // gone.
    m_lines->setStore(nullptr);
    m_lines->setCalculator({});
}

void BillEditor::warn(const QString &text)
{
    prompter().inform(text, session().BoxCaption, Prompter::Icon::Warning);
}

void BillEditor::showEvent(QShowEvent *event)
{
    TFrm::showEvent(event);
    // This is re-evaluated on every show, so a handler registered after construction enables the
    // button.
    m_print->setEnabled(hasPrintHandler(m_doc->descriptor().masterTable));
    placeStamp();
    // Everything below runs only on the first show.
    if (m_sized) return;
    m_sized = true;
    applyFieldLimits();
    // m_started is set by NewBill and OpenBill, so a bill started before the first show is not
    // replaced. An editor marked open-existing never starts a new bill here.
    if (!m_started) {
        m_started = true;
        if (!m_openExisting) NewBill();
    }
    m_grid->widenWindowToColumns();
}

void BillEditor::refreshAll()
{
    // Lines are reloaded first, then the virtual showHeader puts the master row into the concrete
    // bill's widgets.
    m_lines->reload();
    showHeader();
}

void BillEditor::NewBill()
{
    // With this cleared, a later successful save starts another new bill instead of reloading this
    // one.
    m_openExisting = false;
    m_started = true;
    try {
        // A database error is shown, and defaults, refresh and the Open state still follow.
        m_doc->newBill(Clock::now());
    } catch (const DbError &e) {
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
    }
    newBillDefaults();
    refreshAll();
    m_save->setEnabled(true);
    ShowBillState(BillState::Open);
    // Focus goes to the bill number field when the concrete bill provides one.
    if (QWidget *w = fieldWidget(BillDocument::Field::Number)) w->setFocus();
}

bool BillEditor::OpenBill(const QString &billId)
{
    // A database error and a missing bill both return false with the editor's flags unchanged;
    // only the error shows a message.
    bool found = false;
    try {
        found = m_doc->load(billId);
    } catch (const DbError &e) {
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
        return false;
    }
    if (!found) return false;
    m_openExisting = true;
    m_started = true;
    refreshAll();
    // The state is read from the document, so the stamp and buttons match a voided or posted bill.
    RefreshBillState();
    return true;
}

void BillEditor::RefreshBillState()
{
    const BillState s = m_doc->refreshState();
    ShowBillState(s);
    // ShowBillState never disables saving and enables it only for Reversed, so a posted bill is
    // blocked from saving here.
    if (s == BillState::Posted) m_save->setEnabled(false);
}

void BillEditor::ShowBillState(BillState state)
{
    // Voided allows only reuse, Open allows void and post, Posted allows only reverse, and
    // Reversed is like Open and also re-enables save.
    switch (state) {
    case BillState::Voided:
        m_void->setEnabled(false);
        m_reuse->setEnabled(true);
        m_post->setEnabled(false);
        m_reverse->setEnabled(false);
        m_stamp->setText(QStringLiteral("已作废"));
        break;
    case BillState::Open:
        m_void->setEnabled(true);
        m_reuse->setEnabled(false);
        m_post->setEnabled(true);
        m_reverse->setEnabled(false);
        m_stamp->setText({});
        break;
    case BillState::Posted:
        m_void->setEnabled(false);
        m_reuse->setEnabled(false);
        m_post->setEnabled(false);
        m_reverse->setEnabled(true);
        m_stamp->setText(QStringLiteral("已过帐"));
        break;
    case BillState::Reversed:
        m_void->setEnabled(true);
        m_reuse->setEnabled(false);
        m_post->setEnabled(true);
        m_reverse->setEnabled(false);
        m_save->setEnabled(true);
        m_stamp->setText({});
        break;
    }
    // The stamp's visibility may just have changed, so it is placed again; the fields then follow
    // the document's read-only state.
    placeStamp();
    applyReadOnly();
}

void BillEditor::VoidBill()
{
    // A bill carrying either the CancTag or the ConfTag flag is ignored without a message.
    if (m_doc->flag(QStringLiteral("CancTag")) || m_doc->flag(QStringLiteral("ConfTag"))) return;
    QString refusal;
    try {
        // An empty string means voiding is allowed; a database error is shown the same way as a
        // refusal.
        refusal = m_doc->voidRefusal();
    } catch (const DbError &e) {
        refusal = e.message();
    }
    if (!refusal.isEmpty()) {
        warn(refusal);
        return;
    }
    if (m_doc->voidBill()) ShowBillState(BillState::Voided);
}

void BillEditor::ReuseBill()
{
    if (m_doc->reuseBill()) ShowBillState(BillState::Open);
}

void BillEditor::showLineRefusal(const BillDocument::Check &c)
{
    prompter().inform(c.message, session().BoxCaption, Prompter::Icon::Error);
    // Line -1 means the refusal names no line, so only the message is shown.
    if (c.line < 0) return;
    // gridRowOf picks the grid and row. The row is checked against that grid's row count before it
    // is made current.
    const auto [g, row] = gridRowOf(c.line);
    if (g && row >= 0 && row < g->lineModel()->rowCount()) {
        g->setCurrent(row, 0);
        g->view()->setFocus();
    }
}

void BillEditor::commitOpenCell()
{
    // An open cell editor hands its text over when it loses the focus.
    QWidget *f = QApplication::focusWidget();
    // Moving the focus to the view makes an editor inside its viewport lose focus and commit;
    // focus held elsewhere is left alone.
    if (f && m_grid->view()->viewport()->isAncestorOf(f)) m_grid->view()->setFocus();
}

bool BillEditor::PostBill()
{
    commitOpenCell();
    if (m_doc->flag(QStringLiteral("ConfTag")) || m_doc->flag(QStringLiteral("CancTag"))) return false;
    // A concrete bill may ask its own question here; false ends posting without a message.
    if (!confirmPost()) return false;
    QString refusal;
    try {
        refusal = m_doc->post();
    } catch (const DbError &e) {
        refusal = e.message();
    } catch (const std::exception &e) {
        refusal = QString::fromLocal8Bit(e.what());
    }
    // Lines are reloaded before the outcome is checked, so the grid shows the document after the
    // attempt either way.
    m_lines->reload();
    if (!refusal.isEmpty()) {
        BillDocument::Check c = m_doc->checkLines();
        // When the line check repeats the refusal, it also names the line to select. Otherwise the
        // refusal is shown with line -1, and no row is selected.
        if (c.message != refusal) c = {refusal, BillDocument::Field::Line, -1};
        showLineRefusal(c);
        return false;
    }
    ShowBillState(BillState::Posted);
    return true;
}

bool BillEditor::ReverseBill()
{
    // Only a bill carrying the ConfTag flag can be reversed; otherwise this returns false without
    // a message.
    if (!m_doc->flag(QStringLiteral("ConfTag"))) return false;
    QString refusal;
    try {
        refusal = m_doc->reverse();
    } catch (const DbError &e) {
        refusal = e.message();
    } catch (const std::exception &e) {
        refusal = QString::fromLocal8Bit(e.what());
    }
    if (!refusal.isEmpty()) {
        warn(refusal);
        return false;
    }
    ShowBillState(BillState::Reversed);
    return true;
}

bool BillEditor::ValidateBill()
{
    BillDocument::Check c;
    try {
        c = m_doc->validate();
    } catch (const DbError &e) {
        c = {e.message(), BillDocument::Field::None};
    }
    if (c.ok()) return true;
    warn(c.message);
    QWidget *w = fieldWidget(c.field);
    // The bill date editor is named after its column in every bill window.
    if (!w && c.field == BillDocument::Field::Date) w = findChild<QWidget *>(QStringLiteral("MakeDate"));
    // Focus preference: the grid for detail problems, then a master column named by the check
    // (painted yellow), then the field's widget. Of those widgets, only party and warehouse are
    // painted yellow.
    if (c.field == BillDocument::Field::Detail) {
        m_grid->view()->setFocus();
    } else if (QWidget *cw = c.column.isEmpty() ? nullptr : columnWidget(c.column)) {
        markField(cw);
        cw->setFocus();
    } else if (w) {
        if (c.field == BillDocument::Field::Party || c.field == BillDocument::Field::Warehouse) markField(w);
        w->setFocus();
    }
    return false;
}

bool BillEditor::SaveBill()
{
    // Checking the button also blocks direct calls, so a posted bill is not saved through this
    // path either.
    if (!m_save->isEnabled()) return false;
    commitOpenCell();
    if (!beforeSave()) return false;
    // The snapshot is taken before untouched lines are dropped, so the refused or failed saves
    // below restore those lines as well.
    const auto before = m_doc->snapshot();
    m_doc->dropUntouchedLines();
    m_lines->reload();
    BillDocument::Check lines;
    try {
        lines = m_doc->checkLines();
    } catch (const DbError &e) {
        lines = {e.message(), BillDocument::Field::Line, -1};
    } catch (const std::exception &e) {
        lines = {QString::fromLocal8Bit(e.what()), BillDocument::Field::Line, -1};
    }
    if (!lines.ok()) {
        showLineRefusal(lines);
        return false;
    }
    if (!ValidateBill()) return false;

    // An unposted bill offers posting first. Cancel stops, Yes posts and stops if posting fails,
    // and No saves unposted.
    if (!m_doc->flag(QStringLiteral("ConfTag")) && !m_doc->flag(QStringLiteral("CancTag"))) {
        const auto answer = prompter().ask(SaveQuestion, session().BoxCaption,
                                           Prompter::Yes | Prompter::No | Prompter::Cancel, Prompter::Yes);
        if (answer == Prompter::Cancel) return false;
        if (answer == Prompter::Yes && !PostBill()) return false;
    }

    try {
        m_doc->save();
    } catch (const BillRefused &e) {
        // Refused before anything was written: the user's edits stay in the window.
        m_doc->restore(*before);
        refreshAll();
        ShowBillState(m_doc->state());
        warn(e.message());
        return false;
    } catch (const SaveRefused &e) {
        // The user's edits stay: the window goes back to the bill as it was before this save.
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Warning);
        m_doc->restore(*before);
        refreshAll();
        ShowBillState(m_doc->state());
        return false;
    } catch (const std::exception &e) {
        // Details go to the log; the user sees only the generic message.
        qWarning("bill save failed: %s", e.what());
        prompter().inform(SaveFailedMessage, session().BoxCaption, Prompter::Icon::Error);
        // Nothing reached the database: the window goes back to the bill as it was before this save.
        m_doc->restore(*before);
        refreshAll();
        ShowBillState(m_doc->state());
        return false;
    }
    prompter().inform(SavedMessage, session().BoxCaption, Prompter::Icon::Information);
    // A new bill replaces the saved one unless the editor was opened on an existing bill, which is
    // refreshed instead. Either way the state is then re-read.
    if (!m_openExisting) NewBill();
    else refreshAll();
    RefreshBillState();
    return true;
}

void BillEditor::CancelEdit()
{
    close();
}

int BillEditor::currentLine() const
{
    return m_grid->currentSourceRow();
}

int BillEditor::addLine()
{
    const int line = m_lines->appendLine();
    m_grid->setCurrent(line, 0);
    return line;
}

void BillEditor::deleteCurrentLine()
{
    const int line = currentLine();
    // No current row gives -1, and nothing is removed.
    if (line >= 0) m_lines->removeLine(line);
}

void BillEditor::markField(QWidget *w)
{
    if (!w) return;
    // The property lets clearMark undo only marks set here. The filter removes the mark when the
    // field loses focus.
    w->setProperty(MarkedProperty, true);
    paintField(w, Qt::yellow);
    w->installEventFilter(this);
}

void BillEditor::clearMark(QWidget *w)
{
    if (!w || !w->property(MarkedProperty).toBool()) return;
    w->setProperty(MarkedProperty, false);
    paintField(w, {});
    // A number field keeps the filter for its cyan and white focus colouring.
    if (!w->property("numberField").toBool()) w->removeEventFilter(this);
}

bool BillEditor::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    // For number fields, focus changes only repaint them cyan or white; the mark-clearing branch
    // below is not reached for them.
    if (w && w->property("numberField").toBool()
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        paintField(w, event->type() == QEvent::FocusIn ? QColor(Qt::cyan) : QColor(Qt::white));
    // A popup taking the focus is not leaving the field.
    else if (w && event->type() == QEvent::FocusOut
             && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        clearMark(w);
    // The event is passed on to the base filter in every case.
    return TFrm::eventFilter(watched, event);
}
