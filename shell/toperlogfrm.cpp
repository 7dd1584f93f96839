/*
 * A read-only window over the operation log, with one row per sign-in joined to its operations.
 * OperLogModel builds the column list and LEFT JOIN, then hands them to PagedTableModel::open on
 * the master connection; the base class fetches pages and asks back through sortTerm, tieBreak and
 * defaultOrder for the ORDER BY terms. data formats the raw row values for display. TFrmOperLog
 * puts the model in a non-editable DataGrid and loads it at construction and on 刷新, reporting a
 * failed query through prompter().
 */
#include "toperlogfrm.h"
#include "datagrid.h"
#include "db.h"
#include "prompter.h"
#include "session.h"
#include "tdm.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Columns as read, in the order of OperLogModel::Column (fixed list).
const char *const kColumns[] = {"m.sj_xh", "m.sj_user", "m.ztmc", "m.sj_time", "m.xj_time",
                                "d.mk_mc", "d.cz_mc", "d.cz_time", "d.cz_bz"};
// Header titles are indexed by column number, so this list must stay the same length and order as
// kColumns and the Column enum.
const char *const kTitles[] = {"序号", "用户", "帐套名称", "登录时间", "退出时间", "模块", "操作", "操作时间", "备注"};
}

OperLogModel::OperLogModel(QObject *parent) : PagedTableModel(parent) {}

bool OperLogModel::refresh()
{
    KeysetPager::Statement st;
    QStringList cols;
    // The select list becomes "m.sj_xh, m.sj_user, …, d.cz_bz", with its order fixing the value
    // index that data() reads for each column.
    for (const char *c : kColumns) cols << QString::fromLatin1(c);
    st.columns = cols.join(QStringLiteral(", "));
    // With the LEFT JOIN, a sign-in that has no operations still gives one row, with every d.*
    // column null.
    st.from = QStringLiteral("FROM czrz_m m LEFT JOIN czrz_d d ON d.sj_xh = m.sj_xh");
    try {
        // Any DbError from opening the query is turned into a false return; the caller shows the
        // message.
        open(dm().CnnMdb(), st);
    } catch (const DbError &) {
        return false;
    }
    return true;
}

int OperLogModel::columnCount(const QModelIndex &parent) const
{
    // Only the invisible root has children, which keeps this a flat table for the view.
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OperLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromUtf8(kTitles[section]);
    return PagedTableModel::headerData(section, orientation, role);
}

KeysetPager::Term OperLogModel::sortTerm(int column) const
{
    // Out-of-range columns give an empty term.
    if (column < 0 || column >= ColumnCount) return {};
    // The sign-in row's columns are required; an operation's are empty for a sign-in without any.
    return {QString::fromLatin1(kColumns[column]), column > SignInCol, false};
}

QList<KeysetPager::Term> OperLogModel::tieBreak() const
{
    // Operation rows have no key of their own: the row's place in its table tells them apart.
    const bool pg = backendOf(dm().CnnMdb()) == Backend::Postgres;
    // The last term uses the row's physical position: ctid on PostgreSQL, rowid otherwise.
    // Operation rows of one sign-in that share a time are then still told apart, so each row has a
    // strict place for keyset paging.
    return {{QStringLiteral("m.sj_xh"), false, false}, {pg ? QStringLiteral("d.ctid") : QStringLiteral("d.rowid"), true, false}};
}

QList<KeysetPager::Term> OperLogModel::defaultOrder() const
{
    // Newest sign-in first, its newest operation first.
    QList<KeysetPager::Term> order{{QStringLiteral("m.sj_xh"), false, true}, {QStringLiteral("d.cz_time"), true, true}};
    // Only the row-position term from tieBreak is added, because m.sj_xh already leads the order.
    order << tieBreak().mid(1);
    // The row-position term is flipped to descending, so among operations of the same time the one
    // stored last comes first, as with the two terms before it.
    order.last().descending = true;
    return order;
}

QVariant OperLogModel::data(const QModelIndex &index, int role) const
{
    // Rows not yet fetched, or a column past the end, give an empty value rather than reading out
    // of range.
    if (!index.isValid() || index.row() >= rows().size() || index.column() >= ColumnCount) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const QVariant v = rows()[index.row()].value(index.column());
    // EditRole returns the raw value, so sorting or copying sees the stored value; only
    // DisplayRole is formatted.
    if (role != Qt::DisplayRole) return v;
    switch (index.column()) {
    case SignInCol:
    case SignOutCol:
    case TimeCol: {
        const QDateTime dt = dateTimeOf(v);
        // Times are cut to the minute, so 2024-03-05 10:00:37 shows as "2024-03-05 10:00". A value
        // that is not a valid date-time shows as empty.
        return dt.isValid() ? QVariant(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm"))) : QVariant();
    }
    case UserCol:
    case AccountCol:
    case ModuleCol:
    case OperationCol:
    case RemarkCol:
        // Text is trimmed for display, and a null stays null, so a sign-in without operations
        // shows blank cells.
        return v.isNull() ? v : QVariant(v.toString().trimmed());
    default:
        return v;
    }
}

TFrmOperLog::TFrmOperLog(QWidget *parent) : TFrm(parent)
{
    setObjectName(QStringLiteral("TFrmOperLog"));
    setWindowTitle(QStringLiteral("操作日志"));

    m_model = new OperLogModel(this);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("logGrid"));
    m_grid->setModel(m_model);
    // NoEditTriggers keeps the grid read-only.
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setPrintTitle(windowTitle());

    m_refresh = new QPushButton(QStringLiteral("刷新(&R)"), this);
    m_refresh->setObjectName(QStringLiteral("btnRefresh"));
    m_close = new QPushButton(QStringLiteral("关闭(&X)"), this);
    m_close->setObjectName(QStringLiteral("btnClose"));
    connect(m_refresh, &QPushButton::clicked, this, &TFrmOperLog::refresh);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_refresh);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    resize(900, 480);

    // Loading at construction means a failing query shows its message while the window is still
    // being built.
    refresh();
}

void TFrmOperLog::refresh()
{
    if (!m_model->refresh())
        prompter().inform(QStringLiteral("读取操作日志不成功！"), session().BoxCaption, Prompter::Icon::Error);
}
