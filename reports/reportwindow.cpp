/*
 * Runs configured reports into a grid. ReportWindow holds a period panel, a DataGrid over a
 * ReportModel, and a data source set by setStatement or setProcedure. execute asks the source for
 * the first page of rows, then gives the model a source for the whole listing. The model calls
 * that source once, when every row is needed: when the view fetches more, on sorting, filtering,
 * export, preview or print, and for a footer sum that the source did not total. The model converts
 * each result row into the configured columns by their kind. The session's hand-over values set
 * the window's period at construction, and openDetail writes them back before it opens another
 * registered window.
 */
#include "reportwindow.h"
#include "../documents/billeditor.h"
#include "../documents/openbilleditor.h"
#include "clock.h"
#include "commandtable.h"
#include "datagrid.h"
#include "db.h"
#include "handover.h"
#include "procedures.h"
#include "procedures/reportsql.h"
#include "prompter.h"
#include "session.h"
#include "tdm.h"
#include "tfrmfilt.h"
#include "tfrmfiltcust.h"
#include "tfrmshow.h"
#include "tmainfrm.h"
#include <QDateEdit>
#include <QFrame>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlRecord>
#include <QVBoxLayout>

// ---- hand-over values ----

namespace {
QString keyOrAll(const QString &v)
{
    // A blank value stands for every record: for example, " 001 " becomes "001" and "  " becomes
    // "*ALL".
    const QString t = v.trimmed();
    return t.isEmpty() ? QStringLiteral("*ALL") : t;
}
const QString kIso = QStringLiteral("yyyy-MM-dd");
// The printed page header: the title with today's date after it.
QString printTitleOf(const QString &caption)
{
    return caption + QStringLiteral("    %[Today]");
}
} // namespace

ReportHandOver ReportHandOver::current()
{
    // This takes a snapshot of the session at the moment of the call. The window keeps its copy,
    // so later session changes made by other windows do not reach it.
    const Session &s = session();
    ReportHandOver h;
    h.beginDate = s.RepBeginDate.trimmed();
    h.endDate = s.RepEndDate.trimmed();
    h.relaId = keyOrAll(s.RepRelaId);
    h.itemKey = keyOrAll(s.RepItemKey);
    h.saleName = keyOrAll(s.RepSaleName);
    h.wareName = keyOrAll(s.RepWareName);
    h.returnBill = s.IsReturnBill;
    return h;
}

QDate ReportHandOver::parseDate(const QString &text)
{
    const QString t = text.trimmed();
    // The ISO form is tried on the first ten characters first, so a date-time text with a time
    // after the date still parses. After that come the system locale's short date and then its
    // short date-time. A text that none of these read gives an invalid QDate, which
    // setPeriodDefault ignores.
    QDate d = QDate::fromString(t.left(10), kIso);
    if (!d.isValid()) d = QLocale::system().toDate(t, QLocale::ShortFormat);
    if (!d.isValid()) d = QLocale::system().toDateTime(t, QLocale::ShortFormat).date();
    return d;
}

// ---- result sets ----

ReportData ReportData::fromQuery(QSqlQuery &query)
{
    // Column names come from the query's record, and every row is read to the end with its values
    // kept as they are.
    ReportData d;
    const QSqlRecord rec = query.record();
    for (int i = 0; i < rec.count(); ++i) d.columns << rec.fieldName(i);
    while (query.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i) row << query.value(i);
        d.rows << row;
    }
    return d;
}

ReportData ReportData::fromProcedure(const ProcResult &result)
{
    // The procedure's partial flag and its totals are passed through so the model can tell a first
    // page from the whole listing.
    return {result.columns, result.rows, result.partial, result.totals};
}

namespace Reports {

std::pair<QDate, QDate> defaultPeriod(const QDate &today)
{
    // The period runs from the first day of today's month through today.
    return {QDate(today.year(), today.month(), 1), today};
}

bool sameName(const QString &a, const QString &b)
{
    // Only trailing white space is cut, and case is ignored: "abc  " matches "ABC", but " abc"
    // does not.
    auto norm = [](const QString &s) {
        qsizetype n = s.size();
        while (n > 0 && s.at(n - 1).isSpace()) --n;
        return s.left(n);
    };
    return norm(a).compare(norm(b), Qt::CaseInsensitive) == 0;
}

} // namespace Reports

// ---- ReportModel ----

ReportModel::ReportModel(QObject *parent) : QAbstractTableModel(parent) {}

// The held rows are dropped because they are stored in the order of the old columns.
void ReportModel::setColumns(const QList<ReportColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    m_rows.clear();
    endResetModel();
}

QList<QVariantList> ReportModel::converted(const ReportData &data) const
{
    // Each configured column is matched to the first result column of the same name, ignoring
    // case, and -1 marks a column the result lacks.
    QList<int> at;
    for (const ReportColumn &c : m_columns) {
        int found = -1;
        for (qsizetype i = 0; i < data.columns.size(); ++i)
            if (data.columns[i].compare(c.field, Qt::CaseInsensitive) == 0) { found = int(i); break; }
        at << found;
    }
    QList<QVariantList> rows;
    rows.reserve(data.rows.size());
    for (const QVariantList &src : data.rows) {
        QVariantList row;
        row.reserve(m_columns.size());
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            // A missing column, or a row shorter than the index, reads as null through
            // QList::value.
            const QVariant v = at[i] >= 0 ? src.value(at[i]) : QVariant();
            // A null value becomes an empty string in a Text column and an invalid QVariant in any
            // other column except Flag. A null Flag value goes on to the switch and becomes false.
            if (v.isNull() && m_columns[i].kind != ReportColumn::Kind::Flag) {
                row << (m_columns[i].kind == ReportColumn::Kind::Text ? QVariant(QString()) : QVariant());
                continue;
            }
            switch (m_columns[i].kind) {
            case ReportColumn::Kind::Money: row << moneyOf(v).toString(); break;
            case ReportColumn::Kind::Qty: row << qtyOf(v).toString(); break;
            case ReportColumn::Kind::Rate: row << v; break;
            case ReportColumn::Kind::Date: row << dateOf(v); break;
            case ReportColumn::Kind::Flag: row << (!v.isNull() && flagOf(v)); break;
            case ReportColumn::Kind::Text: row << v.toString().trimmed(); break;
            }
        }
        rows << row;
    }
    return rows;
}

void ReportModel::setData(const ReportData &data)
{
    // The conversion runs before beginResetModel, so the views see the old rows until the new list
    // is complete.
    QList<QVariantList> rows = converted(data);
    beginResetModel();
    m_rows = std::move(rows);
    m_partial = data.partial;
    m_fetchFailed = false;
    m_totals.clear();
    // Totals are keyed by column index, and a total whose field is not a configured column is
    // dropped.
    for (auto it = data.totals.cbegin(); it != data.totals.cend(); ++it)
        if (const int c = columnOf(it.key()); c >= 0) m_totals.insert(c, moneyOf(it.value()));
    endResetModel();
}

// The whole listing is read again from its start. This call leaves the first page's totals in
// place.
void ReportModel::appendRest(const ReportData &whole)
{
    QList<QVariantList> rows = converted(whole);
    const qsizetype held = m_rows.size();
    m_partial = whole.partial;
    m_fetchFailed = false;
    // If the new listing begins with exactly the held rows, only the tail is inserted: with 50
    // rows held and 120 read, rows 50 to 119 are added. Equal counts change nothing.
    if (rows.size() >= held && std::equal(m_rows.cbegin(), m_rows.cend(), rows.cbegin())) {
        if (rows.size() == held) return;
        beginInsertRows({}, int(held), int(rows.size() - 1));
        m_rows.reserve(rows.size());
        for (qsizetype i = held; i < rows.size(); ++i) m_rows.append(std::move(rows[i]));
        endInsertRows();
        return;
    }
    // Bills posted or changed since the first page: the listing starts differently now.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// A sum is given only while the model holds part of the listing and the source reported a total
// for that column.
std::optional<Money> ReportModel::wholeListSum(int column) const
{
    if (!m_partial || !m_totals.contains(column)) return std::nullopt;
    return m_totals.value(column);
}

bool ReportModel::canFetchMore(const QModelIndex &parent) const
{
    // A failed fetch stops further fetching until setData, appendRest or clear resets the flag.
    return !parent.isValid() && m_partial && m_wholeSource && !m_loading && !m_fetchFailed;
}

void ReportModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent)) loadAll();
}

bool ReportModel::loadAll()
{
    // Returns true when there is nothing to load: the listing is already whole, there is no whole
    // source, or a load is already running. m_loading blocks re-entry during the load, and the
    // scope guard lowers it on every exit.
    if (!m_partial || !m_wholeSource || m_loading) return true;
    m_loading = true;
    const auto done = qScopeGuard([this] { m_loading = false; });
    try {
        // The wait window is parented to the model's parent widget, if that parent is a widget.
        TFrmShowGuard wait(qobject_cast<QWidget *>(QObject::parent()));
        appendRest(m_wholeSource());
    } catch (const DbError &e) {
        m_fetchFailed = true;
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
        return false;
    }
    return true;
}

void ReportModel::clear()
{
    // The columns are kept, so the grid keeps its headers with no rows under them.
    beginResetModel();
    m_rows.clear();
    m_partial = false;
    m_fetchFailed = false;
    m_totals.clear();
    endResetModel();
}

int ReportModel::columnOf(const QString &field) const
{
    // Returns the first column matching the field name, ignoring case, or -1 when none matches.
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

QVariant ReportModel::value(int row, const QString &field) const
{
    const int c = columnOf(field);
    // Returns an invalid QVariant for a row out of range or an unknown field.
    if (row < 0 || row >= m_rows.size() || c < 0) return {};
    return m_rows[row].value(c);
}

int ReportModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ReportModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ReportModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size()) return {};
    const QVariant v = m_rows[index.row()].value(index.column());
    // Flag columns answer CheckStateRole and show "√" for true. Date columns show ISO text, or
    // nothing for an invalid date. EditRole returns the stored value, which the filter compares.
    switch (m_columns[index.column()].kind) {
    case ReportColumn::Kind::Flag:
        if (role == Qt::CheckStateRole) return v.toBool() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::EditRole) return v;
        if (role == Qt::DisplayRole) return v.toBool() ? QStringLiteral("√") : QString();
        return {};
    case ReportColumn::Kind::Date:
        if (role == Qt::DisplayRole) return v.toDate().isValid() ? v.toDate().toString(kIso) : QString();
        if (role == Qt::EditRole) return v;
        return {};
    default:
        if (role == Qt::DisplayRole || role == Qt::EditRole) return v;
        return {};
    }
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---- ReportWindow ----

ReportWindow::ReportWindow(const QString &caption, QWidget *parent)
    : TFrm(parent), m_handOver(ReportHandOver::current()), m_firstPageRows(ReportSql::FirstPageRows)
{
    setObjectName(QStringLiteral("ReportWindow"));
    setWindowTitle(caption);

    auto *top = new QFrame(this);
    top->setObjectName(QStringLiteral("PeriodPanel"));
    top->setAutoFillBackground(true);
    QPalette pal = top->palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFB, 0xF0));
    top->setPalette(pal);
    m_begin = new QDateEdit(top);
    m_begin->setObjectName(QStringLiteral("BeginDate"));
    m_end = new QDateEdit(top);
    m_end->setObjectName(QStringLiteral("EndDate"));
    for (QDateEdit *e : {m_begin, m_end}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(kIso);
        // Every date change goes through dateChanged, which decides whether to run the report
        // again.
        connect(e, &QDateEdit::dateChanged, this, [this] { dateChanged(); });
    }
    m_run = new QPushButton(top);
    m_run->setObjectName(QStringLiteral("RunButton"));
    // The button stays hidden until setRunButtonText gives it a text.
    m_run->setVisible(false);
    connect(m_run, &QPushButton::clicked, this, [this] { run(); });
    auto *topLayout = new QHBoxLayout(top);
    topLayout->addWidget(new QLabel(QStringLiteral("起始日期"), top));
    topLayout->addWidget(m_begin);
    topLayout->addWidget(new QLabel(QStringLiteral("结束日期"), top));
    topLayout->addWidget(m_end);
    topLayout->addWidget(m_run);
    topLayout->addStretch();

    m_model = new ReportModel(this);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("ReportGrid"));
    m_grid->setModel(m_model);
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->header()->setDefaultAlignment(Qt::AlignCenter);
    m_grid->setPrintTitle(printTitleOf(caption));
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this](int) { drillDown(); });
    // A sort orders every row, not only the first page's.
    connect(m_grid->header(), &QHeaderView::sortIndicatorChanged, this, [this] { loadAllRows(); });

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    auto button = [&](const QString &name, const QString &text, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        bottom->addWidget(b);
    };
    button(QStringLiteral("ExportButton"), QStringLiteral("导出报表"), [this] { exportReport(); });
    button(QStringLiteral("RefreshButton"), QStringLiteral("刷新"), [this] { refresh(); });
    button(QStringLiteral("FilterButton"), QStringLiteral("过滤"), [this] { filter(); });
    button(QStringLiteral("DetailButton"), QStringLiteral("明细"), [this] { drillDown(); });
    // The Detail button stays disabled until setDrillDown supplies a handler.
    findChild<QPushButton *>(QStringLiteral("DetailButton"))->setEnabled(false);
    button(QStringLiteral("PreviewButton"), QStringLiteral("预览"), [this] { preview(); });
    button(QStringLiteral("PrintButton"), QStringLiteral("打印"), [this] { printReport(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    resize(800, 500);

    // The period starts on this month. setPeriod suppresses dateChanged, so this does not run the
    // report.
    setPeriodDefault(PeriodDefault::ThisMonth);
}

void Reports::setGridColumns(DataGrid *grid, ReportModel *model, const QList<ReportColumn> &columns)
{
    // Hidden columns stay in the model and are only hidden in the grid, so drill-downs and filters
    // can still read them.
    model->setColumns(columns);
    grid->clearFooters();
    bool anySum = false, anyText = false;
    int first = -1;
    for (int i = 0; i < columns.size(); ++i) {
        const ReportColumn &c = columns[i];
        grid->setColumnHidden(i, c.hidden);
        if (!c.hidden && first < 0) first = i;
        QString format = c.format;
        if (format.isEmpty()) {
            // Without an explicit format, Money and Qty columns show two decimals and Rate columns
            // show a percentage.
            if (c.kind == ReportColumn::Kind::Money || c.kind == ReportColumn::Kind::Qty) format = QStringLiteral("0.00");
            else if (c.kind == ReportColumn::Kind::Rate) format = QStringLiteral("#%");
        }
        if (!format.isEmpty()) grid->setColumnFormat(i, format);
        if (c.sum) {
            grid->setFooterSum(i, Reports::SumFormat);
            anySum = true;
        } else if (!c.footer.isEmpty()) {
            grid->setFooterText(i, c.footer);
            anyText = true;
        }
    }
    // When sums exist but no column has footer text, the total caption goes under the first
    // visible column unless that column is summed too. For example, columns [hidden id, name,
    // summed amount] put the caption under name.
    if (anySum && !anyText && first >= 0 && !columns[first].sum) grid->setFooterText(first, Reports::TotalText);
    grid->setFooterVisible(anySum || anyText);
}

void ReportWindow::setColumns(const QList<ReportColumn> &columns)
{
    Reports::setGridColumns(m_grid, m_model, columns);
}

void ReportWindow::setStatement(const QString &sql, std::function<QVariantList(const ReportParams &)> binder)
{
    // A statement never receives the first-page row count. An empty binder binds no values.
    m_source = [sql, binder](const ReportParams &p) {
        QSqlQuery q = runSql(dm().Cnn(), sql, binder ? binder(p) : QVariantList());
        return ReportData::fromQuery(q);
    };
}

void ReportWindow::setProcedure(const QString &name, std::function<QVariantMap(const ReportParams &)> binder)
{
    m_source = [name, binder](const ReportParams &p) {
        QVariantMap params = binder ? binder(p) : QVariantMap();
        // The row limit is added only when firstRows is above 0, so the whole-listing call, which
        // passes 0, omits it.
        if (p.firstRows > 0) params.insert(ReportSql::FirstRowsParam, p.firstRows);
        return ReportData::fromProcedure(Procedures::call(name, params));
    };
}

void ReportWindow::setPeriodDefault(PeriodDefault d)
{
    // Each hand-over date that parses replaces one end of this month's default on its own, so an
    // invalid begin date keeps the first of the month.
    std::pair<QDate, QDate> period = Reports::defaultPeriod(Clock::today());
    if (d == PeriodDefault::HandOver) {
        const QDate b = ReportHandOver::parseDate(m_handOver.beginDate);
        const QDate e = ReportHandOver::parseDate(m_handOver.endDate);
        if (b.isValid()) period.first = b;
        if (e.isValid()) period.second = e;
    }
    setPeriod(period.first, period.second);
}

void ReportWindow::setRunButtonText(const QString &text)
{
    m_run->setText(text);
    // An empty text hides the button again.
    m_run->setVisible(!text.isEmpty());
}

void ReportWindow::setRunOnDateChange(bool on)
{
    m_runOnDateChange = on;
}

void ReportWindow::setFilter(FilterKind kind, const QString &field, const QString &label)
{
    m_filterKind = kind;
    m_filterField = field;
    m_filterLabel = label;
}

QDate ReportWindow::beginDate() const
{
    return m_begin->date();
}

QDate ReportWindow::endDate() const
{
    return m_end->date();
}

void ReportWindow::setPeriod(const QDate &begin, const QDate &end)
{
    // The flag is raised for both setDate calls, so two dateChanged signals cannot start two runs.
    m_settingPeriod = true;
    m_begin->setDate(begin);
    m_end->setDate(end);
    m_settingPeriod = false;
}

ReportParams ReportWindow::params() const
{
    return {beginDate(), endDate(), m_handOver};
}

void ReportWindow::dateChanged()
{
    // When the dates change, any name filter is dropped before the report is run again.
    if (!m_runOnDateChange || m_settingPeriod) return;
    applyFilter(QString());
    execute();
}

bool ReportWindow::execute()
{
    if (!m_source) return false;
    ReportParams p = params();
    // m_firstPageRows limits the first read, and 0 asks for every row.
    p.firstRows = m_firstPageRows;
    try {
        m_model->setData(m_source(p));
    } catch (const DbError &e) {
        m_model->clear();
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
        return false;
    }
    // The whole-listing source captures this run's parameters with firstRows set to 0, so a later
    // load reads the same period and keys even if the date edits have changed since.
    m_model->setWholeSource([this, p] {
        ReportParams whole = p;
        whole.firstRows = 0;
        return m_source(whole);
    });
    // A column summed in the footer needs the whole listing's sum, or every row.
    const QList<ReportColumn> &columns = m_model->columns();
    // The first summed column that lacks a total triggers one full load. After that every row is
    // held, so the loop stops.
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].sum && m_model->isPartial() && !m_model->wholeListSum(c)) {
            if (loadAllRows()) break;
            m_model->clear();   // a footer over the first rows alone would pass for the total
            return false;
        }
    // The period is recorded only after a successful run, and run compares against it to decide
    // whether to drop the filter.
    m_lastRunPeriod = {beginDate(), endDate()};
    // The window is widened here only once it is visible, because showEvent widens it on its first
    // show.
    if (isVisible()) m_grid->widenWindowToColumns();
    return true;
}

bool ReportWindow::loadAllRows()
{
    return m_model->loadAll();
}

void ReportWindow::showEvent(QShowEvent *event)
{
    TFrm::showEvent(event);
    // Opens wide enough for every column (or as wide as the room there is).
    m_grid->widenWindowToColumns();
}

bool ReportWindow::run()
{
    // With the check on, a period whose end is before its begin is refused with a warning before
    // any query runs.
    if (m_checksPeriod && endDate() < beginDate()) {
        prompter().inform(Reports::InvertedPeriodMessage, session().BoxCaption, Prompter::Icon::Warning);
        return false;
    }
    // A rerun for another period drops the in-memory filter.
    if (m_lastRunPeriod != std::pair<QDate, QDate>(beginDate(), endDate())) applyFilter(QString());
    return execute();
}

bool ReportWindow::refresh()
{
    // Reruns the same period without the period check and keeps the current filter.
    return execute();
}

bool ReportWindow::filter()
{
    // Returns false when no filter kind is set or the dialog is cancelled.
    if (m_filterKind == FilterKind::None) return false;
    QString name;
    int rc = QDialog::Rejected;
    // Product names use TFrmFilt. Every other kind uses TFrmFiltCust with the matching kind, and
    // Customers is the fallback.
    if (m_filterKind == FilterKind::ProductName) {
        auto *d = new TFrmFilt(this);
        rc = prompter().exec(d);
        name = d->result();
        delete d;
    } else {
        auto *d = new TFrmFiltCust(this);
        switch (m_filterKind) {
        case FilterKind::Suppliers: d->setKind(TFrmFiltCust::Kind::Suppliers); break;
        case FilterKind::Employees: d->setKind(TFrmFiltCust::Kind::Employees); break;
        case FilterKind::Products: d->setKind(TFrmFiltCust::Kind::Products); break;
        default: d->setKind(TFrmFiltCust::Kind::Customers); break;
        }
        if (!m_filterLabel.isEmpty()) d->setLabel(m_filterLabel);
        rc = prompter().exec(d);
        name = d->result();
        delete d;
    }
    if (rc != QDialog::Accepted) return false;
    applyFilter(name);
    return true;
}

void ReportWindow::applyFilter(const QString &name)
{
    m_filterName = name.trimmed();
    const int column = m_model->columnOf(m_filterField);
    // An empty name, or a filter field that is not among the columns, clears the filter instead.
    if (m_filterName.isEmpty() || column < 0) {
        m_grid->clearFilter();
        return;
    }
    // The filter looks through every row.
    loadAllRows();
    const QString wanted = m_filterName;
    // The name is copied into the lambda and compared with each row's EditRole text through
    // sameName.
    m_grid->setFilterFunction([column, wanted](const QAbstractItemModel *source, int row) {
        return Reports::sameName(source->data(source->index(row, column), Qt::EditRole).toString(), wanted);
    });
}

void ReportWindow::setDrillDown(DrillDown d)
{
    m_drillDown = std::move(d);
    // The Detail button is enabled exactly while a handler is set.
    if (auto *b = findChild<QPushButton *>(QStringLiteral("DetailButton"))) b->setEnabled(bool(m_drillDown));
}

void ReportWindow::drillDown()
{
    // Does nothing when the grid has no current row or no handler is set.
    const int row = m_grid->currentSourceRow();
    if (row < 0 || !m_drillDown) return;
    m_drillDown(row);
}

void ReportWindow::exportReport()
{
    // Export, preview and print each load every row first, and they stop if that load fails.
    if (!loadAllRows()) return;
    m_grid->exportToExcel();
}

void ReportWindow::preview()
{
    if (!loadAllRows()) return;
    // A set print heading replaces the window caption in the printed title.
    m_grid->setPrintTitle(printTitleOf(m_printHeading.isEmpty() ? windowTitle() : m_printHeading));
    m_grid->printPreview();
}

void ReportWindow::printReport()
{
    if (!loadAllRows()) return;
    m_grid->setPrintTitle(printTitleOf(m_printHeading.isEmpty() ? windowTitle() : m_printHeading));
    m_grid->printWithDialog();
}

QWidget *ReportWindow::openDetail(const QString &windowId, HandOverKey key, const QString &value)
{
    // Returns null in three cases: no factory is registered for windowId, creation throws a
    // database error (whose message is shown), or the factory returns nothing.
    if (!hasWindowFactory(windowId)) return nullptr;
    TFrmShowGuard wait(this);
    Session &s = session();
    // The period, and only the one key chosen by key, are written to the session, where the new
    // window's ReportHandOver::current reads them. The other keys keep their session values.
    HandOver::setPeriod(beginDate(), endDate());
    switch (key) {
    case HandOverKey::RelaId: s.RepRelaId = value; break;
    case HandOverKey::ItemKey: s.RepItemKey = value; break;
    case HandOverKey::SaleName: s.RepSaleName = value; break;
    case HandOverKey::WareName: s.RepWareName = value; break;
    }
    TMainFrm *main = TMainFrm::instance();
    // The detail opens in this window's own MDI area, or in the main window's area when this
    // window has none.
    QMdiArea *area = subWindow() ? subWindow()->mdiArea() : nullptr;
    if (!area && main) area = main->mdiArea();
    QWidget *w = nullptr;
    // The detail opens in this window's own purpose (sales or purchases), whatever the flag is now.
    struct PurposeGuard {
        // The destructor puts the previous flag back on every exit from openDetail, including the
        // early returns.
        bool saved = session().IsReturnBill;
        explicit PurposeGuard(bool purpose) { session().IsReturnBill = purpose; }
        ~PurposeGuard() { session().IsReturnBill = saved; }
    } purpose(m_handOver.returnBill);
    try {
        w = createWindow(windowId, {QString(), main, area});
    } catch (const DbError &e) {
        // The wait window is closed before the error message is shown.
        wait.close();
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
        return nullptr;
    }
    wait.close();
    if (!w) return nullptr;
    if (area) {
        // If the factory has already placed the widget in a sub-window, that one is shown.
        // Otherwise the widget is wrapped in a new sub-window that is deleted on close.
        auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
        if (!sub) {
            sub = area->addSubWindow(w);
            sub->setAttribute(Qt::WA_DeleteOnClose);
        }
        sub->show();
    }
    w->show();
    return w;
}

QWidget *ReportWindow::openBill(const QString &kindName, const QString &billId)
{
    return OpenBillEditor(kindName, billId);
}

QWidget *ReportWindow::openSaleBill(const QString &saleId, bool returnBill, bool cashSale)
{
    // returnBill is checked before cashSale, so a cash-sale return opens as "销售退货".
    const QString kind = returnBill ? QStringLiteral("销售退货")
                         : cashSale ? QStringLiteral("现款销售")
                                    : QStringLiteral("往来销售");
    return openBill(kind, saleId);
}
