/*
 * List of stock in/out types and its editor, both built on the catalogue base classes. The editor
 * declares its three text fields by column name and adds its own duplicate-number message and
 * buttons; the list registers an editor factory and its toolbar buttons, with double-click acting
 * like Modify.
 */
#include "tfrmstorio.h"
#include "datagrid.h"

using namespace Catalogues;

TFrmStorIOEdit::TFrmStorIOEdit(QWidget *parent) : CatalogueEditor(Kind::StorIOType, parent)
{
    setObjectName(QStringLiteral("TFrmStorIOEdit"));
    setWindowTitle(QStringLiteral("出入库类型表编辑"));
    m_lockNameOnModify = true;
    m_duplicateMessage = QStringLiteral("编号重复，请重新输入！");
    addText(QStringLiteral("IOId"), QStringLiteral("编号"));
    addText(QStringLiteral("IOName"), QStringLiteral("名称"));
    addText(QStringLiteral("Remark"), QStringLiteral("备注"));
    // When store fails the row stays open as it is; on success a fresh row starts and focus goes
    // to the name field, if that field exists.
    addButton(QStringLiteral("保存新增"), QStringLiteral("btnSaveNew"), [this] {
        // The next row opens with the name field enabled and focused.
        if (!store()) return;
        startNew();
        if (QWidget *name = field(QStringLiteral("IOName"))) name->setFocus(Qt::OtherFocusReason);
    });
    addButton(QStringLiteral("保存退出"), QStringLiteral("btnSaveClose"), [this] { saveAndClose(); });
    addButton(QStringLiteral("取消"), QStringLiteral("btnCancel"), [this] { reject(); });
}

TFrmStorIO::TFrmStorIO(QWidget *parent) : CatalogueList(Kind::StorIOType, parent)
{
    setObjectName(QStringLiteral("TFrmStorIO"));
    setWindowTitle(QStringLiteral("出入库类型表"));
    grid()->setPrintTitle(windowTitle());
    setEditor([](QWidget *p) { return new TFrmStorIOEdit(p); }, true);
    addButton(QStringLiteral("增加"), QStringLiteral("btnAdd"), [this] { addNew(); });
    addButton(QStringLiteral("修改"), QStringLiteral("btnModify"), [this] { modifyCurrent(); });
    addButton(QStringLiteral("删除"), QStringLiteral("btnDelete"), [this] { deleteWithRight(); });
    addButton(QStringLiteral("刷新"), QStringLiteral("btnRefresh"), [this] { refresh(); });
    addButton(QStringLiteral("打印"), QStringLiteral("btnPrint"), [this] { grid()->printWithDialog(); });
    addButton(QStringLiteral("退出"), QStringLiteral("btnExit"), [this] { close(); });
    // Double-clicking a row does the same as the modify button.
    connect(grid(), &DataGrid::rowDoubleClicked, this, [this] { modifyCurrent(); });
}

void TFrmStorIO::addNew() { openNew(); }

void TFrmStorIO::modifyCurrent() { openCurrent(); }
