/*
 * Warehouses, as a list and an editor on the catalogue base classes. The editor fills the memo
 * code from the name whenever the name is edited and still enabled. The list's add and modify
 * actions return the editor that openNew or openCurrent opened, so callers can reach its fields.
 */
#include "tfrmware.h"
#include "datagrid.h"
#include "pinyin/pinyin.h"
#include <QLineEdit>

using namespace Catalogues;

TFrmWareEdit::TFrmWareEdit(QWidget *parent) : CatalogueEditor(Kind::Warehouse, parent)
{
    setObjectName(QStringLiteral("TFrmWareEdit"));
    setWindowTitle(QStringLiteral("仓库资料编辑"));
    m_lockNameOnModify = true;
    addText(QStringLiteral("EditWareId"), QStringLiteral("编号"));
    auto *name = static_cast<QLineEdit *>(addText(QStringLiteral("WareName"), QStringLiteral("名称")));
    auto *memo = static_cast<QLineEdit *>(addText(QStringLiteral("MemoCode"), QStringLiteral("助记符"), true));
    addText(QStringLiteral("Remark"), QStringLiteral("备注"));
    // Runs only while the name is enabled, so a locked name never rewrites the memo; the pinyin
    // initials of the trimmed name are cut to their first 10 characters.
    connect(name, &QLineEdit::editingFinished, this,
            [name, memo] { if (name->isEnabled()) memo->setText(PinyinInitials(name->text().trimmed()).left(10)); });
    addButton(QStringLiteral("保存新增(&S)"), QStringLiteral("btnSaveNew"), [this] { saveAndNew(); });
    addButton(QStringLiteral("保存退出(&Q)"), QStringLiteral("btnSaveClose"), [this] { saveAndClose(); });
    addButton(QStringLiteral("取消(&C)"), QStringLiteral("btnCancel"), [this] { reject(); });
}

TFrmWare::TFrmWare(QWidget *parent) : CatalogueList(Kind::Warehouse, parent)
{
    setObjectName(QStringLiteral("TFrmWare"));
    setWindowTitle(QStringLiteral("仓库资料"));
    grid()->setPrintTitle(windowTitle());
    setEditor([](QWidget *p) { return new TFrmWareEdit(p); }, false);
    addButton(QStringLiteral("新增"), QStringLiteral("btnAdd"), [this] { addNew(); });
    addButton(QStringLiteral("修改"), QStringLiteral("btnModify"), [this] { modifyCurrent(); });
    addButton(QStringLiteral("删除"), QStringLiteral("btnDelete"), [this] { deleteWithRight(); });
    addButton(QStringLiteral("取消"), QStringLiteral("btnCancel"), [this] { close(); });
}

// The static_cast holds because the factory above only ever makes TFrmWareEdit, and a null result
// stays null.
TFrmWareEdit *TFrmWare::addNew() { return static_cast<TFrmWareEdit *>(openNew()); }

TFrmWareEdit *TFrmWare::modifyCurrent() { return static_cast<TFrmWareEdit *>(openCurrent()); }
