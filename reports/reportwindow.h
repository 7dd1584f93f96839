#pragma once
// ReportWindow: the grid window every report is built on. A period ("起始日期" … "结束日期"), one result set
// run for the period and the hand-over keys copied at creation, an in-memory filter whose footer sums
// follow it, drill-down, export, preview and print.
#include "tfrm.h"
#include "datagrid.h"
#include "money.h"
#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantList>
#include <functional>

class DataGrid;
class QDateEdit;
class QPushButton;
class QSqlQuery;
struct ProcResult;

// The process-wide hand-over values, as a report window copies them when it is created.
struct ReportHandOver {
    QString beginDate;
    QString endDate;
    QString relaId = QStringLiteral("*ALL");
    QString itemKey = QStringLiteral("*ALL");
    QString saleName = QStringLiteral("*ALL");
    QString wareName = QStringLiteral("*ALL");
    bool returnBill = false;   // IsReturnBill: the purchase variant of a window serving both

    static ReportHandOver current();
    // Reads a hand-over date: "yyyy-MM-dd" (time part ignored) or the system short date; invalid when neither.
    static QDate parseDate(const QString &text);
};

// Which hand-over value a drill-down writes its row key into.
enum class HandOverKey { RelaId, ItemKey, SaleName, WareName };

// The parameters a report's result set is run with.
struct ReportParams {
    QDate begin;               // midnight of the first day
    QDate end;                 // last day, inclusive
    ReportHandOver keys;
    int firstRows = 0;         // only the first rows of the listing where the source can cut it; 0 = all
};

// A result set: column names and rows.
struct ReportData {
    QStringList columns;
    QList<QVariantList> rows;
    bool partial = false;      // the first rows of a longer listing
    QVariantMap totals;        // with partial: the whole listing's sums by column name
    static ReportData fromQuery(QSqlQuery &query);
    static ReportData fromProcedure(const ProcResult &result);
};

struct ReportColumn {
    enum class Kind { Text, Money, Qty, Rate, Date, Flag };
    QString field;             // column of the result set (case ignored)
    QString title;             // "group|title" for a two-level title
    Kind kind = Kind::Text;
    bool sum = false;          // footer sum (format ",.00")
    bool hidden = false;
    QString format;            // cell format; "" = the kind's ("0.00" money and quantities, "#%" rates)
    QString footer;            // static footer text in place of "-合计-" (e.g. "合计：")
};

namespace Reports {
inline const QString InvertedPeriodMessage = QStringLiteral("统计开始日期不能大于结束日期!");
inline const QString TotalText = QStringLiteral("-合计-");
inline const QString SumFormat = QStringLiteral(",.00");
// First day of today's month … today.
std::pair<QDate, QDate> defaultPeriod(const QDate &today);
// Whether a row's text equals a filter name the way the database compares names (case and trailing
// blanks ignored).
bool sameName(const QString &a, const QString &b);
}

class ReportModel;
namespace Reports {
// Gives the model its columns and the grid their formats, hidden columns and footers: sums, the columns' own
// footer texts, else "-合计-" under the first visible column when any column sums.
void setGridColumns(DataGrid *grid, ReportModel *model, const QList<ReportColumn> &columns);
}

// The rows of a report, read-only; values converted by column kind (money and quantities exact).
class ReportModel : public QAbstractTableModel, public datagrid::ListFigures {
    Q_OBJECT
public:
    explicit ReportModel(QObject *parent = nullptr);
    void setColumns(const QList<ReportColumn> &columns);
    const QList<ReportColumn> &columns() const { return m_columns; }
    void setData(const ReportData &data);
    void clear();
    // Where a partial result's whole listing comes from (the same run without its cut).
    void setWholeSource(std::function<ReportData()> source) { m_wholeSource = std::move(source); }
    bool isPartial() const { return m_partial; }
    // Reads the whole listing of a partial result behind the wait panel and appends its rest; false when that
    // failed (the error shown; no more fetching, so a view's fetch loop ends, until the next data).
    bool loadAll();
    // The whole listing of which the rows held are the first: the rows after them are appended (all of them
    // replaced when the listing changed meanwhile).
    void appendRest(const ReportData &whole);
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // The whole listing's sum of a column while only its first rows are held.
    std::optional<Money> wholeListSum(int column) const override;

    int columnOf(const QString &field) const;
    QVariant value(int row, const QString &field) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<QVariantList> converted(const ReportData &data) const;

    QList<ReportColumn> m_columns;
    QList<QVariantList> m_rows;
    QHash<int, Money> m_totals;
    bool m_partial = false;
    bool m_loading = false;
    bool m_fetchFailed = false;
    std::function<ReportData()> m_wholeSource;
};

class ReportWindow : public TFrm {
    Q_OBJECT
public:
    enum class PeriodDefault { ThisMonth, HandOver };
    // The filter dialog of "过滤": the party / employee / product look-up, or the product-name box.
    enum class FilterKind { None, Customers, Suppliers, Employees, Products, ProductName };
    using Source = std::function<ReportData(const ReportParams &)>;
    using DrillDown = std::function<void(int sourceRow)>;

    // Copies the hand-over values now; later changes do not reach this window.
    explicit ReportWindow(const QString &caption, QWidget *parent = nullptr);

    // Set-up by the concrete report.
    void setColumns(const QList<ReportColumn> &columns);
    void setSource(Source source) { m_source = std::move(source); }
    // An SQL statement held by the window, its "?" values bound from the parameters.
    void setStatement(const QString &sql, std::function<QVariantList(const ReportParams &)> binder);
    // A procedure of the registry with its named parameters.
    void setProcedure(const QString &name, std::function<QVariantMap(const ReportParams &)> binder);
    void setPeriodDefault(PeriodDefault d);
    void setChecksPeriod(bool on) { m_checksPeriod = on; }
    // Shows the run button with this text ("查询(&F)" or "查询"); "" hides it.
    void setRunButtonText(const QString &text);
    // Runs on every change of either date (no period check).
    void setRunOnDateChange(bool on);
    // Filter dialog and the column compared; label replaces "往来单位" (e.g. "员工姓名").
    void setFilter(FilterKind kind, const QString &field, const QString &label = QString());
    // "明细" and the double click; the button stays disabled while there is none.
    void setDrillDown(DrillDown d);
    // The printed page header in place of the caption.
    void setPrintHeading(const QString &heading) { m_printHeading = heading; }

    const ReportHandOver &handOver() const { return m_handOver; }
    // The purpose of a window that serves only sales (false) or only purchases, in place of the copied flag.
    void setPurchases(bool purchases) { m_handOver.returnBill = purchases; }
    QDate beginDate() const;
    QDate endDate() const;
    void setPeriod(const QDate &begin, const QDate &end);
    ReportParams params() const;
    ReportModel *model() const { return m_model; }
    DataGrid *grid() const { return m_grid; }
    QDateEdit *beginEdit() const { return m_begin; }
    QDateEdit *endEdit() const { return m_end; }

    // Run button: checks the period (where the window checks it), then runs; false when refused or failed.
    bool run();
    // "刷新": reruns with the current parameters, keeping the filter.
    bool refresh();
    // "过滤": the filter dialog, then the in-memory filter; false when cancelled.
    bool filter();
    // Filters the rows by name ("" clears the filter).
    void applyFilter(const QString &name);
    // Where the columns sum nothing the window opens on the first rows of a long listing and reads the rest when
    // they are scrolled to, filtered, sorted, exported or printed. 0 reads every row at once.
    void setFirstPageRows(int rows) { m_firstPageRows = rows; }
    // Reads the rows a first page held back; false when that failed (the error shown).
    bool loadAllRows();
    QString filterName() const { return m_filterName; }
    // "明细" / double click on the current row.
    void drillDown();
    void exportReport();
    void preview();
    void printReport();

    // Drill-down helpers. Writes the period of the pickers and key into the hand-over values and opens
    // the detail window registered under windowId (behind the wait panel); nullptr when not registered.
    QWidget *openDetail(const QString &windowId, HandOverKey key, const QString &value);
    // Opens a bill in its editor through the bill-kind registry (rights checked there).
    static QWidget *openBill(const QString &kindName, const QString &billId);
    // The sales bill of a detail row: kind from the row's return and cash flags.
    static QWidget *openSaleBill(const QString &saleId, bool returnBill, bool cashSale);

protected:
    // Runs the source now with the current parameters; false (grid empty, error shown) on failure.
    bool execute();
    void showEvent(QShowEvent *event) override;

private:
    void dateChanged();

    ReportHandOver m_handOver;
    Source m_source;
    int m_firstPageRows;
    bool m_checksPeriod = true;
    bool m_runOnDateChange = false;
    bool m_settingPeriod = false;
    FilterKind m_filterKind = FilterKind::None;
    QString m_filterField;
    QString m_filterLabel;
    QString m_filterName;
    QString m_printHeading;
    std::pair<QDate, QDate> m_lastRunPeriod;
    DrillDown m_drillDown;
    ReportModel *m_model;
    DataGrid *m_grid;
    QDateEdit *m_begin;
    QDateEdit *m_end;
    QPushButton *m_run;
};
