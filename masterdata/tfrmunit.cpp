/*
 * Units of measure, as a list and an editor on the catalogue base classes. The editor has number,
 * name and remark fields with save-and-close, save-and-new and cancel; the list registers the
 * editor factory and adds new, modify, delete, cancel and print buttons. The list's actions only
 * forward to openNew and openCurrent.
 */
#include "tfrmunit.h"
#include "datagrid.h"

using namespace Catalogues;

TFrmUnitEdit::TFrmUnitEdit(QWidget *parent) : CatalogueEditor(Kind::Unit, parent)
{
    setObjectName(QStringLiteral("TFrmUnitEdit"));
    setWindowTitle(QStringLiteral("单位资料编辑"));
    addText(QStringLiteral("UnitId"), QStringLiteral("编号"));
    addText(QStringLiteral("UnitName"), QStringLiteral("名称"));
    addText(QStringLiteral("Remark"), QStringLiteral("备注"));
    addButton(QStringLiteral("保存(&S)"), QStringLiteral("btnSave"), [this] { saveAndClose(); });
    addButton(QStringLiteral("保存新增"), QStringLiteral("btnSaveNew"), [this] { saveAndNew(); });
    addButton(QStringLiteral("取消(&C)"), QStringLiteral("btnCancel"), [this] { reject(); });
}

TFrmUnit::TFrmUnit(QWidget *parent) : CatalogueList(Kind::Unit, parent)
{
    setObjectName(QStringLiteral("TFrmUnit"));
    setWindowTitle(QStringLiteral("单位资料"));
    grid()->setPrintTitle(windowTitle());
    // The factory parents each new editor to the widget the base passes in.
    setEditor([](QWidget *p) { return new TFrmUnitEdit(p); }, true);
    addButton(QStringLiteral("新增"), QStringLiteral("btnAdd"), [this] { addNew(); });
    addButton(QStringLiteral("修改"), QStringLiteral("btnModify"), [this] { modifyCurrent(); });
    addButton(QStringLiteral("删除"), QStringLiteral("btnDelete"), [this] { deleteWithRight(); });
    addButton(QStringLiteral("取消"), QStringLiteral("btnCancel"), [this] { close(); });
    addButton(QStringLiteral("  打印  "), QStringLiteral("btnPrint"), [this] { grid()->printWithDialog(); });
}

void TFrmUnit::addNew() { openNew(); }

void TFrmUnit::modifyCurrent() { openCurrent(); }
