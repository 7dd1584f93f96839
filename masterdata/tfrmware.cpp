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
    addButton(QStringLiteral("新增"), QStringLiteral("btnAdd"), [this] { addNew(); });
    addButton(QStringLiteral("修改"), QStringLiteral("btnModify"), [this] { modifyCurrent(); });
    addButton(QStringLiteral("删除"), QStringLiteral("btnDelete"), [this] {
        if (allowed(QStringLiteral("Pow_Dele"))) deleteCurrent();
    });
    addButton(QStringLiteral("取消"), QStringLiteral("btnCancel"), [this] { close(); });
}

TFrmWareEdit *TFrmWare::addNew()
{
    if (!allowed(QStringLiteral("Pow_Add"))) return nullptr;
    auto *e = new TFrmWareEdit(this);
    e->startNew();
    showEditor(e, false);
    return e;
}

TFrmWareEdit *TFrmWare::modifyCurrent()
{
    if (!allowed(QStringLiteral("Pow_Modi"))) return nullptr;
    const QString key = currentKey();
    if (key.isEmpty()) return nullptr;
    auto *e = new TFrmWareEdit(this);
    if (!e->startModify(key)) {
        delete e;
        refresh();
        return nullptr;
    }
    showEditor(e, false);
    return e;
}
