/*
 * Manages the payment methods in PayMentZL. The list window shows rows where bs_xt is 1 and opens
 * a modal edit dialog for adding and modifying. Each successful save emits saved() with the row's
 * code, which the list uses to reload and select that row. Database errors are shown with the
 * session caption and an error icon.
 */
#include "tfrm_paymentkind.h"
#include "catalogues.h"
#include "datagrid.h"
#include "db.h"
#include "prompter.h"
#include "session.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace PaymentKinds;

namespace {
void showDbError(const DbError &e)
{
    prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
}
}

TFrm_PayMentKindEdit::TFrm_PayMentKindEdit(QWidget *parent) : TFrmb(parent)
{
    setObjectName(QStringLiteral("TFrm_PayMentKindEdit"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edtName"));
    m_name->setMaxLength(20);
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(QStringLiteral("edtRemark"));
    m_remark->setMaxLength(50);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("结款方式："), m_name);
    form->addRow(QStringLiteral("备    注："), m_remark);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    const auto button = [this, buttons](const QString &text, const QString &name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    connect(button(QStringLiteral("保存并新增"), QStringLiteral("btnSaveNew")), &QPushButton::clicked, this, [this] {
        if (store()) startNew();
    });
    connect(button(QStringLiteral("保存"), QStringLiteral("btnSave")), &QPushButton::clicked, this, [this] {
        if (store()) accept();
    });
    connect(button(QStringLiteral("退出"), QStringLiteral("btnExit")), &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    startNew();
}

void TFrm_PayMentKindEdit::startNew()
{
    // A code of 0 marks a new record, so the next store() inserts rather than updates.
    m_code = 0;
    setWindowTitle(QStringLiteral("新增"));
    m_name->clear();
    m_remark->clear();
    m_name->setFocus();
}

void TFrm_PayMentKindEdit::startEdit(const Method &m)
{
    m_code = m.code;
    setWindowTitle(QStringLiteral("编辑"));
    m_name->setText(m.name);
    m_remark->setText(m.remark);
    m_name->setFocus();
}

bool TFrm_PayMentKindEdit::store()
{
    // Only a blank name, after trimming, is refused here; the texts passed on below are not
    // trimmed.
    if (m_name->text().trimmed().isEmpty()) {
        prompter().inform(NameMissing, Catalogues::CheckCaption);
        m_name->setFocus();
        return false;
    }
    try {
        // add() returns the new code, and m_code keeps it. A second 保存 in the same dialog then
        // updates that row instead of adding another. 保存并新增 resets the code to 0 through
        // startNew().
        if (m_code == 0) m_code = PaymentKinds::add(m_name->text(), m_remark->text());
        else PaymentKinds::update(m_code, m_name->text(), m_remark->text());
    } catch (const DbError &e) {
        showDbError(e);
        return false;
    }
    emit saved(m_code);
    return true;
}

TFrm_PayMentKind::TFrm_PayMentKind(QWidget *parent) : TFrm(parent)
{
    setObjectName(QStringLiteral("TFrm_PayMentKind"));
    setWindowTitle(QStringLiteral("付款类别"));
    m_model = new Catalogues::RowsModel(this);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setModel(m_model);
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setPrintTitle(windowTitle());

    auto *buttons = new QHBoxLayout;
    const auto button = [this, buttons](const QString &text, const QString &name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    connect(button(QStringLiteral("新增"), QStringLiteral("btnAdd")), &QPushButton::clicked, this, &TFrm_PayMentKind::addNew);
    connect(button(QStringLiteral("修改"), QStringLiteral("btnModify")), &QPushButton::clicked, this,
            &TFrm_PayMentKind::modifyCurrent);
    connect(button(QStringLiteral("删除"), QStringLiteral("btnDelete")), &QPushButton::clicked, this,
            &TFrm_PayMentKind::deleteCurrent);
    // Nothing is edited in the grid itself; cancelling re-reads the rows.
    connect(button(QStringLiteral("取消"), QStringLiteral("btnCancel")), &QPushButton::clicked, this,
            &TFrm_PayMentKind::refresh);
    button(QStringLiteral("  打印  "), QStringLiteral("btnPrint"));
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_grid);
    refresh();
    // Column 0 holds the code bm, which is kept in the model for lookups but hidden from view.
    m_grid->setColumnHidden(0, true);
}

qint64 TFrm_PayMentKind::currentCode() const
{
    const int row = m_grid->currentSourceRow();
    // Returns 0 when no row is current, and callers treat 0 as no selection.
    return row < 0 ? 0 : m_model->value(row, 0).toLongLong();
}

void TFrm_PayMentKind::selectCode(qint64 code)
{
    const int source = m_model->findKey(QString::number(code));
    if (source < 0) return;
    // The index uses column 1, the first visible column, and is mapped through the grid's proxy to
    // the displayed row. Codes not found after a reload are ignored.
    m_grid->view()->setCurrentIndex(m_grid->proxy()->mapFromSource(m_model->index(source, 1)));
}

void TFrm_PayMentKind::refresh()
{
    // The current code is remembered before the model is replaced, and selected again after a
    // successful load.
    const qint64 keep = currentCode();
    try {
        m_model->load(QStringLiteral("SELECT bm, mc, bz FROM PayMentZL WHERE bs_xt = 1 ORDER BY bm"), {},
                      {QStringLiteral("bm"), QStringLiteral("结算方式"), QStringLiteral("备注")});
    } catch (const DbError &e) {
        showDbError(e);
        return;
    }
    if (keep) selectCode(keep);
}

void TFrm_PayMentKind::runEditor(TFrm_PayMentKindEdit *editor)
{
    // After each save the list is reloaded and the saved code is selected, including after every
    // 保存并新增.
    connect(editor, &TFrm_PayMentKindEdit::saved, this, [this](qint64 code) {
        refresh();
        selectCode(code);
    });
    // The guard prevents a second delete when the dialog is destroyed while it runs.
    QPointer<TFrm_PayMentKindEdit> guard(editor);
    prompter().exec(editor);
    if (guard) guard->deleteLater();
}

void TFrm_PayMentKind::addNew()
{
    auto *e = new TFrm_PayMentKindEdit(this);
    e->startNew();
    runEditor(e);
}

void TFrm_PayMentKind::modifyCurrent()
{
    const int row = m_grid->currentSourceRow();
    // Values are taken from the source row under the cursor, with names and remarks trimmed, and
    // passed to startEdit.
    if (m_model->rowCount() == 0 || row < 0) return;
    auto *e = new TFrm_PayMentKindEdit(this);
    e->startEdit({m_model->value(row, 0).toLongLong(), m_model->value(row, 1).toString().trimmed(),
                  m_model->value(row, 2).toString().trimmed()});
    runEditor(e);
}

void TFrm_PayMentKind::deleteCurrent()
{
    const qint64 code = currentCode();
    // Nothing happens with an empty list, no selection, or a code that isBuiltIn() reports. The
    // question defaults to No.
    if (m_model->rowCount() == 0 || code == 0 || isBuiltIn(code)) return;
    if (prompter().ask(DeleteQuestion, DeleteCaption, Prompter::Yes | Prompter::No, Prompter::No) != Prompter::Yes)
        return;
    try {
        PaymentKinds::remove(code);
    } catch (const DbError &e) {
        showDbError(e);
    }
    // The list is reloaded even after a failed delete.
    refresh();
}
