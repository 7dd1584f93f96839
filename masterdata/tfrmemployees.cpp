/*
 * Defines the three employee windows. The editor declares its fields, choices and buttons on the
 * shared catalogue editor. The query dialog only collects trimmed search values. The list window
 * wires its buttons to the catalogue list's open, delete, find, refresh and print operations. It
 * also installs the editor factory, so the editors it opens are TFrmEmplEdit instances, and an
 * accepted query dialog becomes a new list query built by employeeQuery.
 */
#include "tfrmemployees.h"
#include "datagrid.h"
#include "prompter.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Catalogues;

TFrmEmplEdit::TFrmEmplEdit(QWidget *parent) : CatalogueEditor(Kind::Employee, parent)
{
    setObjectName(QStringLiteral("TFrmEmplEdit"));
    setWindowTitle(QStringLiteral("职员资料编辑"));
    addText(QStringLiteral("EditEmplId"), QStringLiteral("编    号："));
    addText(QStringLiteral("EmplName"), QStringLiteral("姓    名："));
    addChoice(QStringLiteral("Sex"), QStringLiteral("性    别："), {QStringLiteral("男"), QStringLiteral("女")}, false);
    addDate(QStringLiteral("Birthday"), QStringLiteral("出生年月："));
    addText(QStringLiteral("IdNumb"), QStringLiteral("身份证号："));
    addText(QStringLiteral("AnceRegi"), QStringLiteral("籍    贯："));
    addChoice(QStringLiteral("Knowledge"), QStringLiteral("学    历："), educationLevels(), true);
    addText(QStringLiteral("Duty"), QStringLiteral("职    务："));
    addText(QStringLiteral("Workphon"), QStringLiteral("工作电话："));
    addText(QStringLiteral("ContPhon"), QStringLiteral("联系电话："));
    addText(QStringLiteral("EMail"), QStringLiteral("E-Mail："));
    addText(QStringLiteral("Postcode"), QStringLiteral("邮    码："));
    addText(QStringLiteral("HomeAddr"), QStringLiteral("家庭住址："));
    addText(QStringLiteral("Remark"), QStringLiteral("备    注："));
    // Each button's lambda calls one of the editor's own save or reject operations.
    addButton(QStringLiteral("保存新增"), QStringLiteral("btnSaveNew"), [this] { saveAndNew(); });
    addButton(QStringLiteral("保存退出"), QStringLiteral("btnSaveClose"), [this] { saveAndClose(); });
    addButton(QStringLiteral("取消"), QStringLiteral("btnCancel"), [this] { reject(); });
}

TFrmFindEmpl::TFrmFindEmpl(QWidget *parent) : TFrmb(parent)
{
    setObjectName(QStringLiteral("TFrmFindEmpl"));
    setWindowTitle(QStringLiteral("职员查询"));
    // Each box created here gets the object name passed in.
    const auto box = [this](const QString &name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        return e;
    };
    m_number = box(QStringLiteral("edtNumber"));
    m_name = box(QStringLiteral("edtName"));
    m_place = box(QStringLiteral("edtPlace"));
    m_mnemonic = box(QStringLiteral("edtMemoCode"));
    m_sex = new QComboBox(this);
    m_sex->setObjectName(QStringLiteral("cmbSex"));
    // The blank first item is current by default, so filter() passes an empty sex unless 男 or 女 is
    // chosen.
    m_sex->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("编号"), m_number);
    form->addRow(QStringLiteral("姓名 "), m_name);
    form->addRow(QStringLiteral("籍贯"), m_place);
    form->addRow(QStringLiteral("性别"), m_sex);
    form->addRow(QStringLiteral("助记符"), m_mnemonic);
    auto *ok = new QPushButton(QStringLiteral("确定(&Y)"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // With auto-default off, neither button becomes the default just by having focus.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    // 确定 only accepts; the caller reads the values afterwards through filter().
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

EmployeeFilter TFrmFindEmpl::filter() const
{
    // Values are placed by position in EmployeeFilter, so reordering them here or there swaps
    // conditions. The mnemonic goes second, unlike its place in the form.
    return {m_number->text().trimmed(), m_mnemonic->text().trimmed(), m_name->text().trimmed(),
            m_place->text().trimmed(), m_sex->currentText().trimmed()};
}

TFrmEmployees::TFrmEmployees(QWidget *parent) : CatalogueList(Kind::Employee, parent)
{
    setObjectName(QStringLiteral("TFrmEmployees"));
    setWindowTitle(QStringLiteral("职员资料"));
    grid()->setPrintTitle(windowTitle());
    rows()->setDateColumns({6});
    grid()->setFooterCount(5, QStringLiteral("记录数："));
    // Every editor comes from this factory as a TFrmEmplEdit, and that is what makes the
    // static_cast in addNew and modifyCurrent valid.
    setEditor([](QWidget *p) { return new TFrmEmplEdit(p); }, false);
    addButton(QStringLiteral("新增"), QStringLiteral("btnAdd"), [this] { addNew(); });
    addButton(QStringLiteral("修改"), QStringLiteral("btnModify"), [this] { modifyCurrent(); });
    addButton(QStringLiteral("删除"), QStringLiteral("btnDelete"), [this] { deleteWithRight(); });
    addButton(QStringLiteral("查找"), QStringLiteral("btnFind"), [this] { find(); });
    addButton(QStringLiteral("刷新"), QStringLiteral("btnRefresh"), [this] { refresh(); });
    addButton(QStringLiteral("  打印  "), QStringLiteral("btnPrint"), [this] { grid()->printWithDialog(); });
    connect(grid(), &DataGrid::rowDoubleClicked, this, [this] { modifyCurrent(); });
}

// A null result from openNew stays null after the cast.
TFrmEmplEdit *TFrmEmployees::addNew() { return static_cast<TFrmEmplEdit *>(openNew()); }

TFrmEmplEdit *TFrmEmployees::modifyCurrent() { return static_cast<TFrmEmplEdit *>(openCurrent()); }

void TFrmEmployees::find()
{
    // Without the Pow_Find right, the dialog is never shown.
    if (!allowed(QStringLiteral("Pow_Find"))) return;
    // The QPointer becomes null if the dialog is destroyed during exec, so both uses below check
    // it first.
    QPointer<TFrmFindEmpl> dlg = new TFrmFindEmpl(this);
    const int result = prompter().exec(dlg);
    if (dlg && result == QDialog::Accepted) applyFilter(dlg->filter());
    // deleteLater frees the dialog once control is back in the event loop.
    if (dlg) dlg->deleteLater();
}

void TFrmEmployees::applyFilter(const EmployeeFilter &filter)
{
    // The filter goes by address to employeeQuery, whose query then replaces the list's current
    // one.
    setQuery(employeeQuery(&filter));
}
