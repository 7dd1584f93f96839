/*
 * PowerRightsModel holds one row per catalogue function under a code prefix. Each row has four
 * right flags plus a stored copy, and a row is dirty while the two differ. save() writes the
 * changed rows in one transaction, trying an update first and inserting when no row exists.
 * TFrmPowChec shows a tree of six groups; choosing child i loads prefix "0"+(i+1). Before
 * switching or closing, unsaved changes are settled by asking the user; if that is refused or the
 * load fails, the tree goes back to the previous group.
 */
#include "tfrmpowchec.h"
#include "db.h"
#include "prompter.h"
#include "session.h"
#include "tdm.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Tree index 4 gives prefix "0"+(4+1)="05", which must equal ReportPrefix. That keeps the model's
// find-only flags and the dialog's hidden columns in step.
const int ReportGroup = 4;   // 报表中心: only 查询 can be set
const QString ReportPrefix = QStringLiteral("05");
}

bool PowerRightsModel::Row::changed() const
{
    for (int i = 0; i < 4; ++i)
        if (rights[i] != stored[i]) return true;
    return false;
}

PowerRightsModel::PowerRightsModel(QObject *parent) : QAbstractTableModel(parent) {}

void PowerRightsModel::load(const QString &userName, const QString &prefix)
{
    // Every function of the catalogue is listed, also those the user has no rights row for yet
    // (a renamed user, a function added by an upgrade); save creates the missing rows.
    QSqlQuery q = runSql(dm().Cnn(),
                         QStringLiteral("SELECT f.FunId, f.FunName, p.Pow_Add, p.Pow_Modi, p.Pow_Dele, p.Pow_Find "
                                        "FROM SystemFun f LEFT JOIN User_Power p ON p.FunID = f.FunId AND p.UserName = ? "
                                        "WHERE f.FunId LIKE ? ORDER BY f.FunId"),
                         {userName, prefix + u'%'});
    // Rows are gathered before the reset, so anything thrown by the query leaves the model
    // untouched and the view sees the new data in a single step.
    QList<Row> rows;
    while (q.next()) {
        Row r;
        r.funId = q.value(0).toString().trimmed();
        r.funName = q.value(1).toString().trimmed();
        // Rights and the stored copy start equal, so a freshly loaded row is not dirty.
        for (int i = 0; i < 4; ++i) r.rights[i] = r.stored[i] = flagOf(q.value(2 + i));
        rows << r;
    }
    beginResetModel();
    m_user = userName;
    m_rows = rows;
    m_findOnly = prefix == ReportPrefix;
    endResetModel();
}

void PowerRightsModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_findOnly = false;
    endResetModel();
}

bool PowerRightsModel::isDirty() const
{
    for (const Row &r : m_rows)
        if (r.changed()) return true;
    return false;
}

bool PowerRightsModel::save()
{
    // With nothing changed, no transaction is opened and the result is success.
    if (!isDirty()) return true;
    const QSqlDatabase db = dm().Cnn();
    try {
        Transaction t(db);
        for (const Row &r : std::as_const(m_rows)) {
            if (!r.changed()) continue;
            const QVariantList rights = {Dialect::flag(r.rights[0]), Dialect::flag(r.rights[1]),
                                         Dialect::flag(r.rights[2]), Dialect::flag(r.rights[3])};
            QSqlQuery q = runSql(db, QStringLiteral("UPDATE User_Power SET Pow_Add = ?, Pow_Modi = ?, Pow_Dele = ?, Pow_Find = ? "
                                                    "WHERE UserName = ? AND FunID = ?"),
                                 rights + QVariantList{m_user, r.funId});
            // No row was updated because none exists yet for this user and function (for example,
            // a function added to the catalogue). The row is inserted instead.
            if (q.numRowsAffected() == 0)
                runSql(db, QStringLiteral("INSERT INTO User_Power (Pow_Add, Pow_Modi, Pow_Dele, Pow_Find, UserName, FunID) "
                                          "VALUES (?, ?, ?, ?, ?, ?)"),
                       rights + QVariantList{m_user, r.funId});
        }
        t.commit();
    } catch (const DbError &) {
        return false;
    }
    // The stored copies move only after the commit. After a failure the rows stay dirty, so the
    // next save writes them again.
    for (Row &r : m_rows)
        for (int i = 0; i < 4; ++i) r.stored[i] = r.rights[i];
    return true;
}

void PowerRightsModel::revertRow(int row)
{
    if (row < 0 || row >= m_rows.size()) return;
    Row &r = m_rows[row];
    for (int i = 0; i < 4; ++i) r.rights[i] = r.stored[i];
    // Signals all four right columns of the row.
    emit dataChanged(index(row, AddCol), index(row, FindCol));
}

void PowerRightsModel::revertAll()
{
    for (int i = 0; i < m_rows.size(); ++i) revertRow(i);
}

QString PowerRightsModel::funId(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].funId : QString();
}

bool PowerRightsModel::right(int row, int column) const
{
    // Right columns run from AddCol to FindCol, so column minus AddCol indexes the four flags.
    if (row < 0 || row >= m_rows.size() || column < AddCol || column > FindCol) return false;
    return m_rows[row].rights[column - AddCol];
}

void PowerRightsModel::setRight(int row, int column, bool value)
{
    // Goes through setData, so flags() applies: in find-only mode, setting any column other than
    // Find is refused.
    setData(index(row, column), value ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

int PowerRightsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PowerRightsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PowerRightsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Row &r = m_rows[index.row()];
    if (index.column() == NameCol)
        return role == Qt::DisplayRole ? QVariant(r.funName) : QVariant();
    if (role == Qt::CheckStateRole)
        return r.rights[index.column() - AddCol] ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool PowerRightsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return false;
    // Rejects the name column, and in find-only mode every right column except Find.
    if (!(flags(index) & Qt::ItemIsUserCheckable) || role != Qt::CheckStateRole) return false;
    // Any check state other than Checked, partial included, counts as off.
    const bool on = value.toInt() == Qt::Checked;
    bool &cell = m_rows[index.row()].rights[index.column() - AddCol];
    // Setting the value already held succeeds without a dataChanged signal.
    if (cell == on) return true;
    cell = on;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags PowerRightsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    // In find-only mode the Add, Modi and Dele columns stop being checkable, whether or not the
    // view shows them.
    if (index.column() == NameCol || (m_findOnly && index.column() != FindCol))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

QVariant PowerRightsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles fall back to the default.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NameCol: return QStringLiteral("模块名");
    case AddCol: return QStringLiteral("新增");
    case ModiCol: return QStringLiteral("修改");
    case DeleCol: return QStringLiteral("删除");
    case FindCol: return QStringLiteral("查询");
    default: return {};
    }
}

const QStringList &TFrmPowChec::groupNames()
{
    // Six groups. A name's position is its tree child index, and openGroup builds the code prefix
    // from that index.
    static const QStringList names = {QStringLiteral("基本资料"), QStringLiteral("采购"), QStringLiteral("销售"),
                                      QStringLiteral("仓库"), QStringLiteral("报表中心"), QStringLiteral("系统管理")};
    return names;
}

TFrmPowChec::TFrmPowChec(const QString &userName, QWidget *parent) : TFrmb(parent), m_user(userName)
{
    setObjectName(QStringLiteral("TFrmPowChec"));
    setWindowTitle(QStringLiteral("授权中心"));

    auto *caption = new QLabel(QStringLiteral("被授权用户:"), this);
    m_userLabel = new QLabel(userName, this);
    m_userLabel->setObjectName(QStringLiteral("lblUser"));

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("moduleTree"));
    m_tree->setHeaderHidden(true);
    // The single top-level item; group i is its child i, and selectGroupItem relies on that.
    auto *root = new QTreeWidgetItem(m_tree, {QStringLiteral("所有模块")});
    for (const QString &g : groupNames()) new QTreeWidgetItem(root, {g});
    root->setExpanded(true);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &TFrmPowChec::treeItemChanged);

    m_model = new PowerRightsModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("rightsGrid"));
    m_grid->setModel(m_model);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(PowerRightsModel::NameCol, QHeaderView::Stretch);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);

    m_save = new QPushButton(QStringLiteral("保存(&S)"), this);
    m_save->setObjectName(QStringLiteral("btnSave"));
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    // Neither button becomes the default, so Enter in the dialog does not save or cancel.
    m_save->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &TFrmPowChec::saveClick);
    connect(m_cancel, &QPushButton::clicked, this, &TFrmPowChec::cancelClick);

    auto *top = new QHBoxLayout;
    top->addWidget(caption);
    top->addWidget(m_userLabel);
    top->addStretch();
    auto *middle = new QHBoxLayout;
    middle->addWidget(m_tree, 1);
    middle->addWidget(m_grid, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle);
    layout->addLayout(buttons);
    resize(560, 400);
}

void TFrmPowChec::treeItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    // A null item or the root is ignored.
    if (!current || !current->parent()) return;   // the root does nothing
    const int index = current->parent()->indexOfChild(current);
    // Re-selecting the group already open does not reload it.
    if (index == m_group) return;
    // If changes were not settled or the load failed, the tree is put back on m_group; -1 selects
    // the root.
    if (!openGroup(index)) selectGroupItem(m_group);
}

void TFrmPowChec::selectGroupItem(int index)
{
    QTreeWidgetItem *root = m_tree->topLevelItem(0);
    QTreeWidgetItem *item = index >= 0 ? root->child(index) : root;
    // Signals are blocked so that moving the selection back does not call treeItemChanged again.
    const QSignalBlocker block(m_tree);
    m_tree->setCurrentItem(item);
}

bool TFrmPowChec::settleChanges()
{
    // Only unsaved ticks lead to the question.
    if (!m_model->isDirty()) return true;
    switch (prompter().ask(QStringLiteral("您想要保存所做的更改吗?"), session().BoxCaption,
                           Prompter::Yes | Prompter::No | Prompter::Cancel, Prompter::Yes)) {
    case Prompter::Yes:
        // A failed save returns false, so the caller keeps the current group or stays open.
        return saveClick();
    case Prompter::No:
        m_model->revertAll();
        return true;
    // Cancel, or any other answer, keeps the dialog where it is.
    default:
        return false;
    }
}

bool TFrmPowChec::openGroup(int index)
{
    if (index < 0 || index >= groupNames().size()) return false;
    if (!settleChanges()) return false;
    try {
        // Example: index 0 gives prefix "01" and index 5 gives "06".
        m_model->load(m_user, QStringLiteral("0") + QString::number(index + 1));
    } catch (const DbError &) {
        // Changes were already settled, so clearing loses nothing. With m_group at -1 the tree
        // shows the root.
        m_model->clear();
        m_group = -1;
        prompter().inform(QStringLiteral("读取权限不成功！"), session().BoxCaption, Prompter::Icon::Error);
        return false;
    }
    m_group = index;
    const bool reportsOnly = index == ReportGroup;
    for (int c : {PowerRightsModel::AddCol, PowerRightsModel::ModiCol, PowerRightsModel::DeleCol})
        m_grid->setColumnHidden(c, reportsOnly);
    selectGroupItem(index);
    return true;
}

bool TFrmPowChec::saveClick()
{
    // Also true when nothing was dirty.
    if (m_model->save()) return true;
    prompter().inform(QStringLiteral("保存权限不成功！"), session().BoxCaption, Prompter::Icon::Error);
    return false;
}

void TFrmPowChec::cancelClick()
{
    const QModelIndex current = m_grid->currentIndex();
    // Reverts only the current row, not the whole group. With no current row, nothing happens.
    if (current.isValid()) m_model->revertRow(current.row());
}

void TFrmPowChec::reject()
{
    // Closing must not lose ticked rights silently.
    if (!settleChanges()) return;
    QDialog::reject();
}
