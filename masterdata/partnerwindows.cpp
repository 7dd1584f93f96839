/*
 * Builds the customer and supplier windows on the Partners rules and registers them with the
 * command table. PartnerListWindow shows listQuery rows in a DataGrid with the key in a hidden
 * first column. It checks rights per action and opens PartnerEditWindow editors, whose saved
 * signal makes the list reload and reselect. PartnerEditWindow keeps one box per column, turns
 * them into a Record for validate, insert or update, and continues in modify mode after a first
 * insert. PartnerFindDialog collects a Filter, handed on directly or through the stored condition.
 */
#include "partnerwindows.h"
#include "catalogues.h"
#include "commandtable.h"
#include "datagrid.h"
#include "db.h"
#include "pinyin/pinyin.h"
#include "prompter.h"
#include "regionpicker.h"
#include "schema.h"
#include "session.h"
#include "kindtreewindow.h"
#include "tfrmcustedit.h"
#include "tfrmcustomer.h"
#include "tfrmfindcust.h"
#include "tfrmfindsupp.h"
#include "tfrmshow.h"
#include "tfrmsupp.h"
#include "tfrmsuppedit.h"
#include "utilty.h"
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

using namespace Partners;

namespace {

// Where an MDI child opened from w should go: w's own area, if any.
QMdiArea *areaOf(const QWidget *w)
{
    // Walks up the parent chain to the first QMdiSubWindow; nullptr when w is not inside one.
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (auto *sub = qobject_cast<const QMdiSubWindow *>(p)) return sub->mdiArea();
    return nullptr;
}

void showChild(TFrm *child, QWidget *from, QMdiArea *area)
{
    // An explicit area wins; otherwise the area is found from the window the child came from.
    if (!area) area = areaOf(from);
    if (area) {
        child->showInArea(area);
    } else {
        // Outside a frame (tests, stand-alone use) the child belongs to the window it came from.
        if (from) child->setParent(from, Qt::Window);
        child->show();
    }
}

} // namespace

// Each factory makes a new window per request. The find factories give the dialog a list maker, so
// accepting it opens a filtered list in the request's MDI area; both kind trees reuse
// KindTreeWindow.
void registerPartnerWindows()
{
    registerWindowFactory(WindowIds::Customers, [](const WindowRequest &) -> QWidget * { return new TFrmcustomer; });
    registerWindowFactory(WindowIds::Suppliers, [](const WindowRequest &) -> QWidget * { return new TFrmSupp; });
    registerWindowFactory(WindowIds::FindCustomers, [](const WindowRequest &r) -> QWidget * {
        auto *d = new TFrmFindCust(r.owner);
        d->setStandAlone(r.mdiArea, [] { return new TFrmcustomer; });
        return d;
    });
    registerWindowFactory(WindowIds::FindSuppliers, [](const WindowRequest &r) -> QWidget * {
        auto *d = new TFrmFindSupp(r.owner);
        d->setStandAlone(r.mdiArea, [] { return new TFrmSupp; });
        return d;
    });
    registerWindowFactory(PartnerWindowIds::ClientKinds, [](const WindowRequest &) -> QWidget * {
        return new KindTreeWindow(KindTrees::Tree::Customers);
    });
    registerWindowFactory(PartnerWindowIds::SupplierKinds, [](const WindowRequest &) -> QWidget * {
        return new KindTreeWindow(KindTrees::Tree::Suppliers);
    });
}

// ---- PartnerEditWindow ----

PartnerEditWindow::PartnerEditWindow(Family family, QWidget *parent) : TFrm(parent), m_family(family)
{
    const Def &d = def(family);
    const bool customer = family == Family::Customer;
    setWindowTitle(d.editCaption);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pages"));
    auto *page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("pageBasic"));
    m_pages->addTab(page, QStringLiteral("基本信息"));

    // Upper panel: identity and bank data.
    auto *upper = new QGroupBox(page);
    upper->setObjectName(QStringLiteral("panelUpper"));
    auto *uf = new QFormLayout(upper);
    // addText registers each box in m_fields under its column name, which is how record and
    // setRecord find it. Family-specific column names come from Def.
    addText(upper, uf, d.number, customer ? QStringLiteral("客户编号：") : QStringLiteral("供应商编号："));
    QLineEdit *name = addText(upper, uf, d.name, customer ? QStringLiteral("客户名称：") : QStringLiteral("供应商名称："));
    QLineEdit *memo = addText(upper, uf, QStringLiteral("MemoCode"), QStringLiteral("助记码："));
    // The mnemonic box is read-only because refillMemoCode fills it from the name.
    memo->setEnabled(false);
    addText(upper, uf, d.allName, customer ? QStringLiteral("客户全称：") : QStringLiteral("供应商全称："));
    // Region uses its own picker instead of an m_fields box; field, fieldText and setFieldText
    // handle "Region" separately.
    m_region = new RegionPicker(upper);
    m_region->setObjectName(QStringLiteral("edtRegion"));
    uf->addRow(QStringLiteral("所属地区："), m_region);
    addText(upper, uf, QStringLiteral("Bank"), QStringLiteral("开户帐号："));
    addText(upper, uf, QStringLiteral("TaxNumb"), QStringLiteral("纳税号："));
    addText(upper, uf, QStringLiteral("ArtiPers"), QStringLiteral("法人代表："));
    addText(upper, uf, QStringLiteral("Address"), QStringLiteral("地址："));
    // Discount exists only for customers and is put into m_fields directly, so it gets no schema
    // width limit; the validator limits typing to 0 through 100.
    if (customer) {
        auto *discount = new QLineEdit(upper);
        discount->setObjectName(QStringLiteral("edtDiscount"));
        discount->setValidator(new QIntValidator(0, 100, discount));
        m_fields.insert(QStringLiteral("Discount"), discount);
        auto *row = new QHBoxLayout;
        row->addWidget(discount);
        row->addWidget(new QLabel(QStringLiteral("%"), upper));
        row->addStretch();
        uf->addRow(QStringLiteral("折  扣："), row);
    }

    // Lower panel: contacts.
    auto *lower = new QGroupBox(page);
    lower->setObjectName(QStringLiteral("panelLower"));
    auto *lf = new QFormLayout(lower);
    addText(lower, lf, QStringLiteral("ContName1"), QStringLiteral("联系人一："));
    addText(lower, lf, QStringLiteral("Phone1"), QStringLiteral("电话一："));
    addText(lower, lf, QStringLiteral("ContName2"), QStringLiteral("联系人二："));
    addText(lower, lf, QStringLiteral("Phone2"), QStringLiteral("联系人电话二："));
    addText(lower, lf, QStringLiteral("ContName3"), QStringLiteral("联系人三："));
    addText(lower, lf, QStringLiteral("Phone3"), QStringLiteral("联系人电话三："));
    addText(lower, lf, QStringLiteral("Fax"), QStringLiteral("传真："));
    addText(lower, lf, QStringLiteral("PostCode"), QStringLiteral("邮政编码："));
    addText(lower, lf, d.email, QStringLiteral("E-Mail："));
    addText(lower, lf, QStringLiteral("HomePage"), QStringLiteral("网址："));
    addText(lower, lf, QStringLiteral("Remark"), QStringLiteral("备注："));

    auto *pl = new QVBoxLayout(page);
    pl->addWidget(upper);
    pl->addWidget(lower);

    auto *saveClose = formButton(this, QStringLiteral("保存退出"), QStringLiteral("btnSaveClose"));
    auto *cancel = formButton(this, QStringLiteral("取消退出"), QStringLiteral("btnCancel"));
    auto *saveNew = formButton(this, QStringLiteral("保存新增"), QStringLiteral("btnSaveNew"));
    connect(saveClose, &QPushButton::clicked, this, &PartnerEditWindow::saveAndClose);
    connect(cancel, &QPushButton::clicked, this, &PartnerEditWindow::cancelAndClose);
    connect(saveNew, &QPushButton::clicked, this, &PartnerEditWindow::saveAndNew);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveClose);
    buttons->addWidget(cancel);
    buttons->addWidget(saveNew);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    // The mnemonic follows the name when its editing finishes, and store refills it again before
    // saving.
    connect(name, &QLineEdit::editingFinished, this, &PartnerEditWindow::refillMemoCode);
}

// The box's maximum length comes from the schema width when the column is a text column with a
// positive width.
QLineEdit *PartnerEditWindow::addText(QWidget *page, QFormLayout *form, const QString &column, const QString &label)
{
    auto *e = new QLineEdit(page);
    e->setObjectName(QStringLiteral("edt") + column);
    // Texts longer than the column would be refused by the server.
    if (const Schema::Table *t = Schema::findTable(def(m_family).table))
        if (const Schema::Column *c = t->column(column); c && c->kind == Schema::Kind::Text && c->width > 0)
            e->setMaxLength(c->width);
    m_fields.insert(column, e);
    form->addRow(label, e);
    return e;
}

QWidget *PartnerEditWindow::field(const QString &column) const
{
    // Unknown columns give nullptr.
    if (column == QLatin1String("Region")) return m_region;
    return m_fields.value(column);
}

QString PartnerEditWindow::fieldText(const QString &column) const
{
    // The picker's text is returned untrimmed; any other box is trimmed, and an unknown column
    // gives an empty string.
    if (column == QLatin1String("Region")) return m_region->text();
    const QLineEdit *e = m_fields.value(column);
    return e ? e->text().trimmed() : QString();
}

void PartnerEditWindow::setFieldText(const QString &column, const QString &text)
{
    if (column == QLatin1String("Region")) m_region->setText(text);
    else if (QLineEdit *e = m_fields.value(column)) e->setText(text);
}

void PartnerEditWindow::refillMemoCode()
{
    QString memo = PinyinInitials(fieldText(def(m_family).name));
    // Cut to the box's maximum length, which addText took from the schema, so the stored mnemonic
    // fits its column.
    if (QLineEdit *e = m_fields.value(QStringLiteral("MemoCode")); e && e->maxLength() > 0) memo = memo.left(e->maxLength());
    setFieldText(QStringLiteral("MemoCode"), memo);
}

Record PartnerEditWindow::record() const
{
    // Starts from m_loaded so columns without a box (Account, SaleLeve, CredSum) travel along. The
    // key has no box either, so it is set from m_key.
    Record r = m_loaded;
    const Def &d = def(m_family);
    for (const QString &c : d.columns) r.insert(c, fieldText(c));
    r.insert(d.key, m_key);
    return r;
}

void PartnerEditWindow::setRecord(const Record &r)
{
    m_loaded = r;
    // Null values show as empty text; the key column has no box, so setFieldText ignores it.
    for (const QString &c : def(m_family).columns) {
        const QVariant v = r.value(c);
        setFieldText(c, v.isNull() ? QString() : v.toString());
    }
}

void PartnerEditWindow::focusField(const QString &column)
{
    // Every box sits on the first page, so that page is shown before focusing.
    m_pages->setCurrentIndex(0);
    if (QWidget *w = field(column)) w->setFocus();
}

void PartnerEditWindow::startNew()
{
    m_mode = Mode::New;
    Record r;
    try {
        r = newRecord(m_family);
    } catch (const DbError &e) {
        // Without a code the key is taken when the row is stored.
        qWarning("PartnerEditWindow: %s", qPrintable(e.message()));
        for (const QString &c : def(m_family).columns) r.insert(c, QString());
    }
    // m_key stays empty when no code could be made; insert then takes the next free code.
    m_key = r.value(def(m_family).key).toString();
    setRecord(r);
    focusField(def(m_family).number);
}

bool PartnerEditWindow::startModify(const QString &key)
{
    Record r;
    try {
        // Load errors are only logged. An empty record (row gone or error) returns false and
        // leaves mode, key and boxes untouched, so the caller can discard the editor.
        r = load(m_family, key);
    } catch (const DbError &e) {
        qWarning("PartnerEditWindow: %s", qPrintable(e.message()));
    }
    if (r.isEmpty()) return false;
    m_mode = Mode::Modify;
    m_key = key;
    setRecord(r);
    focusField(def(m_family).number);
    return true;
}

bool PartnerEditWindow::store()
{
    const Def &d = def(m_family);
    // The order matters: mnemonic, then validation, then the discount default, then saving, so the
    // record checked and the record stored carry the same mnemonic.
    refillMemoCode();
    const Check check = validate(m_family, record());
    if (!check.ok()) {
        prompter().inform(check.message, CheckCaption, Prompter::Icon::Information);
        focusField(check.field == Field::Number ? d.number : d.name);
        return false;
    }
    // Writing 100 into the box lets the user see the value that normalized would store anyway.
    if (m_family == Family::Customer && fieldText(QStringLiteral("Discount")).isEmpty())
        setFieldText(QStringLiteral("Discount"), QString::number(DefaultDiscount));

    SaveResult result;
    try {
        if (m_mode == Mode::New) {
            QString stored;
            result = insert(m_family, record(), &stored);
            if (result == SaveResult::Saved) {
                // The key actually stored may differ from the one handed out. Switching to Modify
                // makes the next save update this row instead of inserting it again.
                m_key = stored;
                m_mode = Mode::Modify;
            }
        } else {
            result = Partners::update(m_family, m_key, record());
        }
    } catch (const DbError &e) {
        // Nothing was stored; the typed values stay in the dialog.
        qWarning("PartnerEditWindow: %s", qPrintable(e.message()));
        prompter().inform(SaveFailed, CheckCaption, Prompter::Icon::Warning);
        return false;
    }
    if (result == SaveResult::Missing) {
        // Deleted meanwhile (another workstation): nothing was stored.
        prompter().inform(SaveFailed, CheckCaption, Prompter::Icon::Warning);
        return false;
    }
    if (result == SaveResult::DuplicateNumber) {
        prompter().inform(DuplicateNumber, CheckCaption, Prompter::Icon::Information);
        focusField(d.number);
        return false;
    }
    // saved is emitted only after a successful insert or update, carrying the stored key.
    emit saved(m_key);
    return true;
}

void PartnerEditWindow::saveAndClose()
{
    if (store()) close();
}

void PartnerEditWindow::saveAndNew()
{
    // On success, startNew resets the editor to New mode with a fresh code, leaving this window
    // open.
    if (store()) startNew();
}

void PartnerEditWindow::cancelAndClose()
{
    close();
}

// ---- PartnerFindDialog ----

PartnerFindDialog::PartnerFindDialog(Family family, QWidget *parent) : TFrmb(parent), m_family(family)
{
    const bool customer = family == Family::Customer;
    setWindowTitle(def(family).findCaption);
    // A search dialog being shown starts without a stored condition.
    clearCondition(family);

    auto *group = new QGroupBox(QStringLiteral("查询条件"), this);
    group->setObjectName(QStringLiteral("grpCondition"));
    // Helper creating one named search box inside the group.
    const auto box = [group](const QString &name) {
        auto *e = new QLineEdit(group);
        e->setObjectName(name);
        return e;
    };
    m_number = box(QStringLiteral("edtNumber"));
    m_mnemonic = box(QStringLiteral("edtMemoCode"));
    m_name = box(QStringLiteral("edtName"));
    m_region = new RegionPicker(group);
    m_region->setObjectName(QStringLiteral("edtRegion"));
    m_contact = box(QStringLiteral("edtContact"));
    auto *form = new QFormLayout(group);
    form->addRow(customer ? QStringLiteral("客户编号") : QStringLiteral("供应商编号"), m_number);
    form->addRow(customer ? QStringLiteral("助记符") : QStringLiteral("助 记 符"), m_mnemonic);
    form->addRow(customer ? QStringLiteral("客户名称") : QStringLiteral("供应商名称"), m_name);
    form->addRow(QStringLiteral("所属区域"), m_region);
    form->addRow(QStringLiteral("联 系 人"), m_contact);

    auto *ok = formButton(this, QStringLiteral("确定(&Y)"), QStringLiteral("btnOk"));
    auto *cancel = formButton(this, QStringLiteral("取消(&C)"), QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, &PartnerFindDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &PartnerFindDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

Filter PartnerFindDialog::filter() const
{
    // Each box is a prefix condition; the region text is taken as the picker gives it.
    return {m_number->text().trimmed(), m_mnemonic->text().trimmed(), m_name->text().trimmed(), m_region->text(),
            m_contact->text().trimmed()};
}

// Without a list maker, accept only closes the dialog and the caller reads filter(), as
// PartnerListWindow::find does.
void PartnerFindDialog::setStandAlone(QMdiArea *area, ListMaker makeList)
{
    m_area = area;
    m_makeList = std::move(makeList);
}

void PartnerFindDialog::accept()
{
    if (m_makeList) {
        TFrmShowGuard wait(parentWidget());
        // The condition must be stored before the list is made because PartnerListWindow's
        // constructor reads it. If making the list throws, it is cleared and the exception passes
        // on.
        storeCondition(m_family, filter());
        QWidget *list = nullptr;
        try {
            list = m_makeList();
        } catch (...) {
            clearCondition(m_family);
            throw;
        }
        // The new list has taken the condition; lists opened later show every partner again.
        clearCondition(m_family);
        m_opened = list;
        // A TFrm goes into the given MDI area when one is set; anything else is shown as its own
        // window.
        if (auto *frm = qobject_cast<TFrm *>(list); frm && m_area) frm->showInArea(m_area);
        else if (list) list->show();
    }
    // The dialog closes as accepted whether or not a list was opened.
    QDialog::accept();
}

void PartnerFindDialog::reject()
{
    // Clears the condition so a list opened later shows every partner.
    clearCondition(m_family);
    QDialog::reject();
}

// ---- PartnerListWindow ----

PartnerListWindow::PartnerListWindow(Family family, QWidget *parent) : TFrm(parent), m_family(family)
{
    setWindowTitle(def(family).listCaption);
    resize(900, 520);   // room for a page of partners, as the product list
    m_model = new Catalogues::RowsModel(this);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setModel(m_model);
    m_grid->setMultiSelection(false);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setPrintTitle(windowTitle());
    // The footer under the address column shows the row count.
    m_grid->setFooterCount(AddressColumn, QStringLiteral("记录数："));

    m_buttons = new QHBoxLayout;
    addButton(QStringLiteral("新增"), QStringLiteral("btnAdd"), [this] { addNew(); });
    addButton(QStringLiteral("修改"), QStringLiteral("btnModify"), [this] { modifyCurrent(); });
    addButton(QStringLiteral("删除"), QStringLiteral("btnDelete"), [this] { deleteCurrent(); });
    addButton(QStringLiteral("查找"), QStringLiteral("btnFind"), [this] { find(); });
    addButton(QStringLiteral("刷新"), QStringLiteral("btnRefresh"), [this] { refresh(); });
    addButton(QStringLiteral("  打印  "), QStringLiteral("btnPrint"), [this] { m_grid->printWithDialog(); });
    m_buttons->addStretch();
    // A double-click works like the 修改 button, including its rights check.
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this] { modifyCurrent(); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_buttons);
    layout->addWidget(m_grid, 1);

    // A list opened by a main-menu search shows its matches.
    const std::optional<Filter> condition = storedCondition(family);
    setQuery(listQuery(family, condition ? &*condition : nullptr));
    // refresh hides the key column again after each load.
    m_grid->setColumnHidden(0, true);
}

PartnerListWindow::~PartnerListWindow()
{
    // Clearing on destruction means the next list opened from the menu starts unfiltered.
    clearCondition(m_family);
}

QPushButton *PartnerListWindow::addButton(const QString &text, const QString &objectName, std::function<void()> action)
{
    auto *b = formButton(this, text, objectName);
    // The action is moved into the lambda, so each button owns its callback.
    connect(b, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    m_buttons->addWidget(b);
    return b;
}

bool PartnerListWindow::allowed(const QString &column) const
{
    // CheckPower gets the right name and the family's funId ("0101" or "0102").
    return CheckPower(column, def(m_family).funId);
}

void PartnerListWindow::setQuery(const Query &q)
{
    m_query = q;
    refresh();
}

void PartnerListWindow::refresh()
{
    // The current key is kept across the reload so the same partner can be selected again. After a
    // DbError the warning is shown and no reselect is made.
    const QString key = currentKey();
    try {
        m_model->load(m_query.sql, m_query.params, listTitles(m_family));
    } catch (const DbError &e) {
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Warning);
        return;
    }
    m_grid->setColumnHidden(0, true);
    if (!key.isEmpty()) selectKey(key);
}

QString PartnerListWindow::currentKey() const
{
    const int row = m_grid->currentSourceRow();
    // The grid row is mapped to the model row first because the two can differ.
    return row < 0 ? QString() : m_model->value(row, 0).toString().trimmed();
}

void PartnerListWindow::selectKey(const QString &key)
{
    // Looks for the view row that shows the key's model row. Column 1 is used because column 0 is
    // hidden.
    const int source = m_model->findKey(key);
    if (source < 0) return;
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        if (m_grid->sourceRow(row) != source) continue;
        m_grid->view()->setCurrentIndex(m_grid->view()->model()->index(row, 1));
        m_grid->view()->selectRow(row);
        return;
    }
}

void PartnerListWindow::showEditor(PartnerEditWindow *editor)
{
    QPointer<PartnerListWindow> self(this);
    // The stored key is used, which after an insert is the key actually stored, so a new partner
    // is selected even if its key changed.
    connect(editor, &PartnerEditWindow::saved, this, [self](const QString &key) {
        if (!self) return;
        self->refresh();
        self->selectKey(key);
    });
    showChild(editor, this, nullptr);
}

PartnerEditWindow *PartnerListWindow::addNew()
{
    // Returns the editor to the caller, or nullptr when the user lacks the add right.
    if (!allowed(QStringLiteral("Pow_Add"))) return nullptr;
    PartnerEditWindow *e = makeEditor();
    e->startNew();
    showEditor(e);
    return e;
}

PartnerEditWindow *PartnerListWindow::modifyCurrent()
{
    if (!allowed(QStringLiteral("Pow_Modi"))) return nullptr;
    const QString key = currentKey();
    if (key.isEmpty()) return nullptr;
    PartnerEditWindow *e = makeEditor();
    // A failed load usually means the row is gone, so the editor is deleted and the list refreshed
    // to drop it.
    if (!e->startModify(key)) {
        delete e;
        refresh();
        return nullptr;
    }
    showEditor(e);
    return e;
}

void PartnerListWindow::deleteCurrent()
{
    if (!allowed(QStringLiteral("Pow_Dele"))) return;
    const QString key = currentKey();
    if (key.isEmpty()) return;
    // No is the default answer, so Enter does not delete.
    if (prompter().ask(DeleteQuestion, session().BoxCaption, Prompter::Yes | Prompter::No, Prompter::No,
                       Prompter::Icon::Error)
        != Prompter::Yes)
        return;
    try {
        Partners::remove(m_family, key);
    } catch (const DbError &e) {
        // The row stays; the list shows it again.
        qWarning("PartnerListWindow: %s", qPrintable(e.message()));
    }
    // The list is refreshed even after a failed delete.
    refresh();
}

void PartnerListWindow::find()
{
    if (!allowed(QStringLiteral("Pow_Find"))) return;
    QPointer<PartnerFindDialog> dlg = makeFindDialog();
    // The QPointer detects the dialog being destroyed during exec; it is freed with deleteLater.
    const int result = prompter().exec(dlg);
    if (dlg && result == QDialog::Accepted) applyFilter(dlg->filter());
    if (dlg) dlg->deleteLater();
}

void PartnerListWindow::applyFilter(const Filter &filter)
{
    // The new filter replaces the whole query rather than narrowing an earlier filter.
    setQuery(listQuery(m_family, &filter));
}
