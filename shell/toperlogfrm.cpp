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
#include <QSqlError>
#include <QVBoxLayout>

OperLogModel::OperLogModel(QObject *parent) : QSqlQueryModel(parent) {}

bool OperLogModel::refresh()
{
    QSqlQuery q(dm().CnnMdb());
    if (!q.exec(QStringLiteral(
            "SELECT m.sj_xh, m.sj_user, m.ztmc, m.sj_time, m.xj_time, d.mk_mc, d.cz_mc, d.cz_time, d.cz_bz "
            "FROM czrz_m m LEFT JOIN czrz_d d ON d.sj_xh = m.sj_xh "
            "ORDER BY m.sj_xh DESC, d.cz_time DESC"))) {
        clear();
        return false;
    }
    setQuery(std::move(q));
    static const char *const titles[] = {"序号", "用户", "帐套名称", "登录时间", "退出时间", "模块", "操作", "操作时间", "备注"};
    for (int i = 0; i < int(std::size(titles)); ++i)
        setHeaderData(i, Qt::Horizontal, QString::fromUtf8(titles[i]));
    return !lastError().isValid();
}

QVariant OperLogModel::data(const QModelIndex &index, int role) const
{
    const QVariant v = QSqlQueryModel::data(index, role);
    if (role != Qt::DisplayRole) return v;
    switch (index.column()) {
    case SignInCol:
    case SignOutCol:
    case TimeCol: {
        const QDateTime dt = dateTimeOf(v);
        return dt.isValid() ? QVariant(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm"))) : QVariant();
    }
    case UserCol:
    case AccountCol:
    case ModuleCol:
    case OperationCol:
    case RemarkCol:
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

    refresh();
}

void TFrmOperLog::refresh()
{
    if (!m_model->refresh())
        prompter().inform(QStringLiteral("读取操作日志不成功！"), session().BoxCaption, Prompter::Icon::Error);
}
