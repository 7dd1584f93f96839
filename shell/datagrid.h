#pragma once
// DataGrid: a table view over a caller's model with a footer row, two-level titles, in-memory
// sort and filter, export to .xlsx and printing fitted to the page width.
#include "money.h"
#include <QAbstractTableModel>
#include <QHash>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <optional>

class QPrinter;
class QScrollBar;
class DataGrid;

namespace datagrid {

// Shown for a figure too large to hold: in a cell, it makes the column's footer total show it as well.
inline const QString OverflowText = QStringLiteral("####");

// Formats a number the way the grid's display formats read: "0.00", ",.00", "#.00", "#%", "0.000"...
// Digits before the point ('0' or '#') give at least one integer digit; a ',' in the integer part groups
// thousands; '0' or '#' after the point give the decimals; anything after the digits is a literal suffix
// (so "#%" shows the whole number followed by "%"). An empty format shows the exact value without
// trailing zeros. Rounds half to even.
QString formatNumber(Money value, const QString &format);

// A model that holds only the first rows of a longer list and knows that list's column sums: the footer shows
// them instead of summing the rows held, and reads no more rows for them.
class ListFigures {
public:
    virtual ~ListFigures();
    // The whole list's sum of a column; nullopt when the rows held are the whole list or the sum is not known.
    virtual std::optional<Money> wholeListSum(int column) const = 0;
};

// The proxy between the caller's model and the view: filter by column texts and/or a function, numeric
// sort, per-column display formats and right alignment of numbers.
class ProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using RowFilter = std::function<bool(const QAbstractItemModel *source, int sourceRow)>;
    explicit ProxyModel(QObject *parent = nullptr);

    void setColumnFilter(int column, const QString &text);
    void setRowFilter(RowFilter filter);
    void clearFilters();
    void setColumnFormat(int column, const QString &format);
    QString columnFormat(int column) const { return m_formats.value(column); }
    // True when a column filter or a row filter narrows the rows.
    bool isFiltering() const { return !m_filters.isEmpty() || bool(m_rowFilter); }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QHash<int, QString> m_filters;
    QHash<int, QString> m_formats;
    RowFilter m_rowFilter;
};

// One row of footer texts computed from the proxy's rows.
class FooterModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Kind { None, Sum, Count, Text };
    struct Column {
        Kind kind = Kind::None;
        QString text;    // static text, or the prefix before a sum or count
        QString format;  // display format of a sum
    };

    explicit FooterModel(QAbstractItemModel *rows, QObject *parent = nullptr);
    void setColumn(int column, const Column &c);
    Column column(int column) const { return m_columns.value(column); }
    void clearColumns();
    bool hasComputed() const;
    // Exact sum of a column over the rows (non-numeric cells count as zero).
    Money sum(int column) const;
    void recompute();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void columnsChanged();
    void rowsAdded(int first, int last);
    // Texts from the sums in m_sums.
    void publish();
    Money sumRows(int column, int first, int last) const;
    // The figure of a computed column over the whole list from a paged model's aggregate (nullopt: count the rows).
    std::optional<Money> wholeListFigure(int column, Kind kind) const;
    QAbstractItemModel *m_rows;
    QHash<int, Column> m_columns;
    QStringList m_texts;
    // Sum of each summed column (nullopt: too large to hold).
    QHash<int, std::optional<Money>> m_sums;
    int m_columnCount = 0;
    bool m_computing = false;
};

// Horizontal header that draws a group title above the titles of the columns in that group.
// Groups come from setColumnGroup or from titles written "group|title".
class GroupHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit GroupHeaderView(QWidget *parent = nullptr);
    void setColumnGroup(int first, int count, const QString &text);
    void clearColumnGroups();
    // The group of a logical column ("" when none), and its own title.
    QString groupOf(int logical) const;
    QString titleOf(int logical) const;
    bool hasGroups() const;
    // First and last logical columns of the group around logical (same group text, adjacent).
    std::pair<int, int> groupSpan(int logical) const;

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    QString rawTitle(int logical) const;
    struct Group { int first; int count; QString text; };
    QList<Group> m_groups;
};

// The footer strip drawn under the grid, cell by cell at the grid's column positions.
class FooterBar : public QWidget {
    Q_OBJECT
public:
    FooterBar(QTableView *grid, FooterModel *model, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The rectangle of a column's cell in this strip's coordinates (empty when hidden).
    QRect cellRect(int logical) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTableView *m_grid;
    FooterModel *m_model;
};

} // namespace datagrid

class DataGrid : public QWidget {
    Q_OBJECT
public:
    using FooterKind = datagrid::FooterModel::Kind;

    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    // The caller's model (not owned). Sorting and filtering happen in the proxy above it; a paged model
    // (PagedTableModel) sorts itself in the database and gives its footer figures from its aggregate.
    void setModel(QAbstractItemModel *model);
    QAbstractItemModel *model() const;
    datagrid::ProxyModel *proxy() const { return m_proxy; }
    QTableView *view() const { return m_view; }
    datagrid::GroupHeaderView *header() const { return m_header; }
    datagrid::FooterModel *footerModel() const { return m_footer; }
    datagrid::FooterBar *footerBar() const { return m_footerBar; }

    // Rows shown (after the filter) and the source row behind a shown row.
    int rowCount() const;
    int sourceRow(int row) const;
    // The source row of the current row, -1 when none.
    int currentSourceRow() const;

    // Columns.
    void setColumnHidden(int column, bool hidden);
    void setColumnWidth(int column, int width);
    void setColumnFormat(int column, const QString &format);
    void setColumnGroup(int first, int count, const QString &text);
    // The title of a column as exported: "group|title" when it belongs to a group.
    QString columnTitle(int column) const;
    // Visible columns in display order.
    QList<int> visibleColumns() const;
    // Width the view needs to show every visible column side by side.
    int columnsWidth() const;
    // Widens the window holding the grid (its MDI sub-window when it has one) so that every column shows,
    // within the room its area or screen gives.
    void widenWindowToColumns();
    // Each column as wide as its loaded entries and its footer figure.
    void resizeColumnsToContents();

    // Footer.
    void setFooterVisible(bool visible);
    bool isFooterVisible() const;
    void setColumnFooter(int column, FooterKind kind, const QString &text = QString(),
                         const QString &format = QString());
    void setFooterSum(int column, const QString &format = QString()) { setColumnFooter(column, FooterKind::Sum, {}, format); }
    void setFooterCount(int column, const QString &prefix = QString()) { setColumnFooter(column, FooterKind::Count, prefix); }
    void setFooterText(int column, const QString &text) { setColumnFooter(column, FooterKind::Text, text); }
    void clearFooters();
    QString footerText(int column) const;
    Money footerSum(int column) const;

    // Selection and sorting.
    void setMultiSelection(bool multi);
    void setSortingEnabled(bool enabled);

    // Filter: a row is shown when every column filter's text occurs in that column (ignoring case)
    // and the function, when set, accepts it. An empty text removes the column's filter.
    void setFilter(int column, const QString &text);
    void setFilterFunction(datagrid::ProxyModel::RowFilter filter);
    void clearFilter();

    // Loads every row a lazily fetching model still holds back.
    void fetchAll();

    // Export: titles and the shown rows of the visible columns.
    QStringList exportTitles() const;
    QList<QVariantList> exportRows() const;
    // Asks for a file name (initial folder the program's, filter "Excel表格 (*.xlsx)"), adds ".xlsx" when
    // missing and writes the file. Cancel does nothing and returns false; errors are shown.
    bool exportToExcel();
    bool exportToFile(const QString &path, QString *error = nullptr);

    // Printing: page header the title with "%[Today]" replaced by today's date, footer "Page. &[Page]".
    void setPrintTitle(const QString &title) { m_printTitle = title; }
    QString printTitle() const { return m_printTitle; }
    QString pageHeaderText() const;
    static QString pageFooterText(int page);
    // Prints to printer (fitted to the page width); returns the number of pages.
    int print(QPrinter *printer);
    // Print dialog / preview run through the prompter.
    void printWithDialog();
    void printPreview();
    // The HTML table that is printed.
    QString printHtml() const;

signals:
    void currentRowChanged(int sourceRow);
    void rowDoubleClicked(int sourceRow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateScrollBar();
    void refreshFooter();
    // Widens the columns whose footer text is wider than they are.
    void fitFooterColumns();

    QTableView *m_view;
    datagrid::GroupHeaderView *m_header;
    datagrid::ProxyModel *m_proxy;
    datagrid::FooterModel *m_footer;
    datagrid::FooterBar *m_footerBar;
    QScrollBar *m_hbar;
    QString m_printTitle;
};

// The utility service's name for DataGrid::exportToExcel.
inline bool ExportGridToExcel(DataGrid &grid) { return grid.exportToExcel(); }
