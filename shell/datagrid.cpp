/*
 * Shows a model in a table with sorting, filtering, number formats, a two-level header and a
 * one-row footer of texts, counts and sums. Data flows source model → ProxyModel → QTableView.
 * FooterModel listens to the proxy and rebuilds its texts. FooterBar repaints that row under the
 * grid's columns whenever the header or scroll position changes. DataGrid wires these together,
 * widens columns as rows arrive and widens its window on first show. Export and printing first
 * fetch every row, then read through the proxy.
 */
#include "datagrid.h"
#include "clock.h"
#include "keysetpager.h"
#include "prompter.h"
#include "session.h"
#include "utilty.h"
#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTextDocument>
#include <QVBoxLayout>

namespace datagrid {

namespace {

// Only built-in integer and floating meta types count; a string holding digits is not numeric
// here, and numberOf handles that case.
bool isNumericType(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// A number as text only when the whole text is a plain decimal (numeric columns that come back as text).
std::optional<Money> numberOf(const QVariant &v)
{
    // Invalid and null values are never numbers, so empty cells sort and sum as non-numbers.
    if (!v.isValid() || v.isNull()) return std::nullopt;
    if (isNumericType(v)) {
        try {
            // A typed number too large for Money yields no number, so callers fall back to
            // treating it as text.
            return Money::fromVariant(v);
        } catch (const FixedOverflow &) {
            return std::nullopt;
        }
    }
    if (v.typeId() == QMetaType::QString) {
        // Accepts an optional minus, digits and an optional fraction, with surrounding spaces; a
        // plus sign, exponent, grouping comma or bare ".5" does not match. For example " -12.50 "
        // matches but "1,200" does not. Compiled once, on first use.
        static const QRegularExpression plain(QStringLiteral("^\\s*-?\\d+(\\.\\d+)?\\s*$"));
        const QString s = v.toString();
        if (plain.match(s).hasMatch()) {
            // If Money::parse still refuses the matched text, the function falls through to no
            // number.
            if (auto m = Money::parse(s.trimmed())) return *m;
        }
    }
    return std::nullopt;
}

// Drops trailing fraction zeros and a dangling point: "12.500" becomes "12.5" and "3.000" becomes
// "3". Text without a point, such as "1200", keeps its zeros.
QString exactText(Money m)
{
    QString s = m.toString();
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    return s;
}

} // namespace

// Reads the format as a literal prefix, a run of 0/#/, for the integer part, an optional '.' with
// a run of 0/# for decimals, then a literal suffix. Only two things are used from the
// placeholders: whether a comma appears, and how many decimal places follow the point. For example
// "$#,##0.00 net" gives prefix "$", grouping on, 2 decimals and suffix " net". An empty format
// shows the exact value.
QString formatNumber(Money value, const QString &format)
{
    if (format.isEmpty()) return exactText(value);
    int pos = 0;
    const int n = format.size();
    // Literal prefix up to the first digit placeholder.
    QString prefix;
    // The prefix ends at the first placeholder or point, so ".00" has an empty prefix and goes
    // straight to the decimals.
    while (pos < n && format[pos] != QLatin1Char('0') && format[pos] != QLatin1Char('#')
           && format[pos] != QLatin1Char(',') && format[pos] != QLatin1Char('.')) {
        prefix += format[pos++];
    }
    bool grouping = false;
    while (pos < n && (format[pos] == QLatin1Char('0') || format[pos] == QLatin1Char('#')
                       || format[pos] == QLatin1Char(','))) {
        if (format[pos] == QLatin1Char(',')) grouping = true;
        ++pos;
    }
    int decimals = 0;
    // Decimal places are counted only after a point; "#,##0" gives 0 decimals.
    if (pos < n && format[pos] == QLatin1Char('.')) {
        ++pos;
        while (pos < n && (format[pos] == QLatin1Char('0') || format[pos] == QLatin1Char('#'))) {
            ++decimals;
            ++pos;
        }
    }
    // Everything after the decimal run is copied literally, even placeholder characters that
    // appear later.
    const QString suffix = format.mid(pos);
    // More decimal placeholders than Money holds are cut down to Money::scale.
    decimals = qMin(decimals, Money::scale);
    return prefix + value.format(decimals, grouping) + suffix;
}

// ---------------------------------------------------------------------------------------------------------

ProxyModel::ProxyModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    // Affects the base-class comparison that lessThan falls back to for text.
    setSortCaseSensitivity(Qt::CaseInsensitive);
}

// One filter text per column. Empty text removes that column's filter instead of storing an empty
// match.
void ProxyModel::setColumnFilter(int column, const QString &text)
{
    if (text.isEmpty())
        m_filters.remove(column);
    else
        m_filters.insert(column, text);
    // Re-runs filterAcceptsRow over the rows only; the columns stay as they are.
    invalidateRowsFilter();
}

void ProxyModel::setRowFilter(RowFilter filter)
{
    m_rowFilter = std::move(filter);
    invalidateRowsFilter();
}

void ProxyModel::clearFilters()
{
    m_filters.clear();
    // Drops the column texts and the row function together, so every source row shows again.
    m_rowFilter = nullptr;
    invalidateRowsFilter();
}

// Only DisplayRole changes, so views are told to redraw the whole column. The signal is skipped
// when there are no rows or the column is out of range.
void ProxyModel::setColumnFormat(int column, const QString &format)
{
    if (format.isEmpty())
        m_formats.remove(column);
    else
        m_formats.insert(column, format);
    const int rows = rowCount();
    if (rows > 0 && column >= 0 && column < columnCount())
        emit dataChanged(index(0, column), index(rows - 1, column), {Qt::DisplayRole});
}

// Formatted columns show numbers through formatNumber and leave every other value as it is.
// Unformatted columns and other roles go to the base proxy unchanged.
QVariant ProxyModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) {
        const auto f = m_formats.constFind(index.column());
        if (f != m_formats.constEnd()) {
            const QVariant v = QSortFilterProxyModel::data(index, Qt::DisplayRole);
            if (auto m = numberOf(v)) return formatNumber(*m, *f);
            return v;
        }
    } else if (role == Qt::TextAlignmentRole) {
        // An alignment set by the source wins. Otherwise typed numbers are right-aligned, and so
        // are plain-decimal texts, but only in columns that have a format.
        const QVariant a = QSortFilterProxyModel::data(index, role);
        if (a.isValid()) return a;
        const QVariant v = QSortFilterProxyModel::data(index, Qt::DisplayRole);
        if (isNumericType(v) || (m_formats.contains(index.column()) && numberOf(v)))
            return QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    }
    return QSortFilterProxyModel::data(index, role);
}

QVariant ProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A title clicked for the first time sorts ascending.
    if (role == Qt::InitialSortOrderRole && orientation == Qt::Horizontal) {
        // A section with no initial order of its own gets ascending.
        const QVariant v = QSortFilterProxyModel::headerData(section, orientation, role);
        return v.isValid() ? v : QVariant(int(Qt::AscendingOrder));
    }
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

// A row passes only if every in-range column filter appears, case-insensitively, in the source's
// display text, and the row function (if set) accepts it. The source's text is used, not the
// proxy's formatted text.
bool ProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QAbstractItemModel *src = sourceModel();
    // Without a source model, every row is accepted.
    if (!src) return true;
    for (auto it = m_filters.constBegin(); it != m_filters.constEnd(); ++it) {
        if (it.key() < 0 || it.key() >= src->columnCount(sourceParent)) continue;
        const QString text = src->data(src->index(sourceRow, it.key(), sourceParent), Qt::DisplayRole).toString();
        if (!text.contains(it.value(), Qt::CaseInsensitive)) return false;
    }
    // The row function receives the source model and the source row number, not proxy coordinates.
    if (m_rowFilter && !m_rowFilter(src, sourceRow)) return false;
    return true;
}

// Values come from the source in the sort role. When both sides are numbers they compare by value,
// so "9" sorts before "10".
bool ProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QVariant l = sourceModel()->data(left, sortRole());
    const QVariant r = sourceModel()->data(right, sortRole());
    const auto ln = numberOf(l);
    const auto rn = numberOf(r);
    if (ln && rn) return *ln < *rn;
    // Empty cells sort before everything else.
    const bool le = !l.isValid() || l.isNull() || l.toString().isEmpty();
    const bool re = !r.isValid() || r.isNull() || r.toString().isEmpty();
    // Exactly one empty side puts the empty one first; two empty cells compare equal both ways.
    // For example, empty versus "abc" gives true, while "abc" versus empty gives false.
    if (le || re) return le && !re;
    // A number against text, or two texts, falls back to the base comparison, which is
    // case-insensitive.
    return QSortFilterProxyModel::lessThan(left, right);
}

// ---------------------------------------------------------------------------------------------------------

FooterModel::FooterModel(QAbstractItemModel *rows, QObject *parent)
    : QAbstractTableModel(parent), m_rows(rows)
{
    // The column count is remembered so that later structural signals can tell whether the footer
    // must be reset. m_texts keeps one text per column.
    m_columnCount = m_rows->columnCount();
    m_texts.resize(m_columnCount);
    // Structural changes go through columnsChanged. Removed, moved and edited rows recompute every
    // sum, while inserted top-level rows take the incremental path.
    auto re = [this] { recompute(); };
    auto cols = [this] { columnsChanged(); };
    connect(m_rows, &QAbstractItemModel::modelReset, this, cols);
    connect(m_rows, &QAbstractItemModel::columnsInserted, this, cols);
    connect(m_rows, &QAbstractItemModel::columnsRemoved, this, cols);
    connect(m_rows, &QAbstractItemModel::columnsMoved, this, cols);
    connect(m_rows, &QAbstractItemModel::layoutChanged, this, cols);
    connect(m_rows, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &parent, int first, int last) {
                // Child rows are ignored; only top-level rows count toward the footer.
                if (!parent.isValid()) rowsAdded(first, last);
            });
    connect(m_rows, &QAbstractItemModel::rowsRemoved, this, re);
    connect(m_rows, &QAbstractItemModel::rowsMoved, this, re);
    connect(m_rows, &QAbstractItemModel::dataChanged, this, re);
    recompute();
}

// Kind::None removes the column's footer; any other kind replaces it. The figures are recomputed
// straight away.
void FooterModel::setColumn(int column, const Column &c)
{
    if (c.kind == Kind::None)
        m_columns.remove(column);
    else
        m_columns.insert(column, c);
    recompute();
}

void FooterModel::clearColumns()
{
    m_columns.clear();
    recompute();
}

// True when at least one column shows a sum or a count.
bool FooterModel::hasComputed() const
{
    for (const Column &c : m_columns)
        if (c.kind == Kind::Sum || c.kind == Kind::Count) return true;
    return false;
}

namespace {
// The paged model under the proxy, when the grid shows one.
PagedTableModel *pagedSource(const QAbstractItemModel *rows)
{
    // Found only when the rows model is a QSortFilterProxyModel directly over a PagedTableModel.
    auto *proxy = qobject_cast<const QSortFilterProxyModel *>(rows);
    return proxy ? qobject_cast<PagedTableModel *>(proxy->sourceModel()) : nullptr;
}
const ListFigures *figuresSource(const QAbstractItemModel *rows)
{
    auto *proxy = qobject_cast<const QSortFilterProxyModel *>(rows);
    // Uses dynamic_cast, so any source deriving from ListFigures qualifies.
    return proxy ? dynamic_cast<const ListFigures *>(proxy->sourceModel()) : nullptr;
}
bool filtering(const QAbstractItemModel *rows)
{
    // Only a ProxyModel can report filtering; any other rows model counts as unfiltered.
    auto *proxy = qobject_cast<const ProxyModel *>(rows);
    return proxy && proxy->isFiltering();
}
} // namespace

ListFigures::~ListFigures() = default;

// Checks are made in order. An active filter means no whole-list figure. A ListFigures source
// answers sums only. A paged source answers counts with totalRows and sums with columnTotal.
// Anything else gives no figure, and the caller counts the rows itself. A count on a ListFigures
// source that is not paged therefore falls through to no figure.
std::optional<Money> FooterModel::wholeListFigure(int column, Kind kind) const
{
    // A filter in the grid narrows the fetched rows only: then the rows themselves are counted.
    if (filtering(m_rows)) return std::nullopt;
    // The proxy sorts and filters rows only: its columns are the source's.
    if (const ListFigures *figures = figuresSource(m_rows); figures && kind == Kind::Sum) return figures->wholeListSum(column);
    PagedTableModel *paged = pagedSource(m_rows);
    if (!paged) return std::nullopt;
    // The total row count reaches Money through its decimal text.
    if (kind == Kind::Count) return Money::fromVariant(QString::number(paged->totalRows()));
    if (kind == Kind::Sum) return paged->columnTotal(column);
    return std::nullopt;
}

// With zero rows, last is -1, so the loop in sumRows never runs and the result is zero.
Money FooterModel::sum(int column) const
{
    if (const auto whole = wholeListFigure(column, Kind::Sum)) return *whole;
    return sumRows(column, 0, m_rows->rowCount() - 1);
}

// Adds EditRole values of the rows model over first..last inclusive. Typed numbers and
// plain-decimal texts are added, and other text is skipped. An out-of-range column gives zero.
// FixedOverflow escapes to the caller, whether from an OverflowText cell or from converting a
// typed number.
Money FooterModel::sumRows(int column, int first, int last) const
{
    Money total;
    if (column < 0 || column >= m_rows->columnCount()) return total;
    for (int r = first; r <= last; ++r) {
        const QVariant v = m_rows->data(m_rows->index(r, column), Qt::EditRole);
        // A cell already showing the overflow marker makes the whole total overflow, rather than
        // giving a partial sum.
        if (v.typeId() == QMetaType::QString && v.toString() == OverflowText) throw FixedOverflow();
        if (isNumericType(v))
            total += Money::fromVariant(v);
        else if (auto m = numberOf(v))
            total += *m;
    }
    return total;
}

// A model reset happens only when the column count really changed, and it clears the texts. Moves,
// resets and layout changes with the same count still recompute.
void FooterModel::columnsChanged()
{
    const int count = m_rows->columnCount();
    if (count != m_columnCount) {
        beginResetModel();
        m_columnCount = count;
        m_texts = QStringList();
        m_texts.resize(count);
        endResetModel();
    }
    recompute();
}

void FooterModel::recompute()
{
    // publish sets m_computing while it builds texts. A change signal arriving during that time is
    // dropped here, instead of recomputing inside publish.
    if (m_computing) return;
    // A count that differs from the snapshot goes through columnsChanged, which resets and then
    // calls back here.
    if (m_rows->columnCount() != m_columnCount) {
        columnsChanged();
        return;
    }
    // m_sums is rebuilt from scratch. It holds an entry only for in-range Sum columns, and an
    // empty optional marks one that overflowed.
    m_sums.clear();
    for (auto it = m_columns.constBegin(); it != m_columns.constEnd(); ++it) {
        if (it->kind != Kind::Sum || it.key() < 0 || it.key() >= m_columnCount) continue;
        try {
            m_sums.insert(it.key(), sum(it.key()));
        } catch (const FixedOverflow &) {
            m_sums.insert(it.key(), std::nullopt);
        }
    }
    publish();
}

// Adds only the new rows to each stored sum. For example, a total of 10.5 plus new rows holding 2
// and 1 becomes 13.5. A sum that has already overflowed stays overflowed.
void FooterModel::rowsAdded(int first, int last)
{
    // A list filled row by row adds each row once instead of summing every row again; whole-list figures
    // of a paged model and a changed column count take the full way.
    if (m_computing || pagedSource(m_rows) || figuresSource(m_rows) || m_rows->columnCount() != m_columnCount) {
        recompute();
        return;
    }
    for (auto it = m_sums.begin(); it != m_sums.end(); ++it) {
        if (!it.value()) continue;
        try {
            *it.value() += sumRows(it.key(), first, last);
        } catch (const FixedOverflow &) {
            // Overflow in the new rows turns that column's total into the overflow marker.
            it.value().reset();
        }
    }
    publish();
}

// Text columns show their text. Count columns show the text followed by the whole-list count (0
// decimals) or by the proxy's row count. Sum columns show the text followed by the formatted
// total, or OverflowText when there is no total. dataChanged is sent only when some text differs.
void FooterModel::publish()
{
    if (m_computing) return;
    m_computing = true;
    QStringList texts;
    texts.resize(m_columnCount);
    for (auto it = m_columns.constBegin(); it != m_columns.constEnd(); ++it) {
        const int col = it.key();
        if (col < 0 || col >= m_columnCount) continue;
        const Column &c = it.value();
        switch (c.kind) {
        case Kind::Text:
            texts[col] = c.text;
            break;
        case Kind::Count:
            if (const auto whole = wholeListFigure(col, Kind::Count))
                texts[col] = c.text + whole->format(0);
            else
                texts[col] = c.text + QString::number(m_rows->rowCount());
            break;
        case Kind::Sum:
            // m_sums.value returns an empty optional for a column without an entry, which also
            // leads to OverflowText.
            if (const std::optional<Money> total = m_sums.value(col))
                texts[col] = c.text + formatNumber(*total, c.format);
            else
                texts[col] = OverflowText;
            break;
        case Kind::None:
            break;
        }
    }
    const bool changed = texts != m_texts;
    m_texts = texts;
    // The guard is cleared before the signal, so listeners reacting to dataChanged may trigger a
    // new recompute.
    m_computing = false;
    if (changed && m_columnCount > 0)
        emit dataChanged(index(0, 0), index(0, m_columnCount - 1), {Qt::DisplayRole});
    // Totals count every row: rows a lazy model holds back are loaded once control returns, unless the
    // model's own aggregate gives every figure shown.
    bool needsRows = false;
    for (auto it = m_columns.constBegin(); it != m_columns.constEnd(); ++it)
        if ((it->kind == Kind::Sum || it->kind == Kind::Count) && !wholeListFigure(it.key(), it->kind)) needsRows = true;
    // When a shown figure depends on counting rows and more rows can be fetched, a queued call
    // fetches until nothing is left. Each fetch inserts rows, and rowsAdded updates the sums.
    if (needsRows && m_rows->canFetchMore(QModelIndex())) {
        QMetaObject::invokeMethod(this, [this] {
            while (m_rows->canFetchMore(QModelIndex())) m_rows->fetchMore(QModelIndex());
        }, Qt::QueuedConnection);
    }
}

int FooterModel::rowCount(const QModelIndex &parent) const
{
    // The footer is always a single top-level row.
    return parent.isValid() ? 0 : 1;
}

int FooterModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columnCount;
}

QVariant FooterModel::data(const QModelIndex &index, int role) const
{
    // Anything but row 0 within the known columns gives no data.
    if (!index.isValid() || index.row() != 0 || index.column() >= m_columnCount) return {};
    if (role == Qt::DisplayRole) return m_texts.value(index.column());
    if (role == Qt::TextAlignmentRole) {
        const Kind k = m_columns.value(index.column()).kind;
        // Sums are right-aligned, and so are counts with no label text. Labelled counts and plain
        // texts are left-aligned.
        if (k == Kind::Sum || (k == Kind::Count && m_columns.value(index.column()).text.isEmpty()))
            return QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    }
    return {};
}

// ---------------------------------------------------------------------------------------------------------

GroupHeaderView::GroupHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    // Sections stay clickable for sorting, and selection does not highlight them.
    setSectionsClickable(true);
    setHighlightSections(false);
}

// Any older group whose range overlaps [first, first+count) is dropped whole, not trimmed. For
// example, an older group {2,3} is removed by setColumnGroup(3,2,...). A zero count or empty text
// only clears overlaps and adds nothing.
void GroupHeaderView::setColumnGroup(int first, int count, const QString &text)
{
    // A new group replaces the columns it covers in older ones.
    for (int i = m_groups.size() - 1; i >= 0; --i) {
        const Group &g = m_groups[i];
        if (g.first < first + count && first < g.first + g.count) m_groups.removeAt(i);
    }
    if (count > 0 && !text.isEmpty()) m_groups.append({first, count, text});
    // Geometries are redone so that sizeHint's taller two-line height takes effect.
    updateGeometries();
    viewport()->update();
}

void GroupHeaderView::clearColumnGroups()
{
    m_groups.clear();
    updateGeometries();
    viewport()->update();
}

QString GroupHeaderView::rawTitle(int logical) const
{
    if (!model()) return {};
    return model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
}

// Explicit groups are checked first, in the order they were added. Otherwise the group is the
// title text before the first '|'. "Amount|Tax" gives "Amount", while "|Tax" gives no group
// because the bar is at position 0.
QString GroupHeaderView::groupOf(int logical) const
{
    for (const Group &g : m_groups)
        if (logical >= g.first && logical < g.first + g.count) return g.text;
    const QString t = rawTitle(logical);
    const int bar = t.indexOf(QLatin1Char('|'));
    return bar > 0 ? t.left(bar) : QString();
}

// The title is the text after the first '|', or the whole text if there is none; "Amount|Tax"
// gives "Tax".
QString GroupHeaderView::titleOf(int logical) const
{
    const QString t = rawTitle(logical);
    const int bar = t.indexOf(QLatin1Char('|'));
    return bar >= 0 ? t.mid(bar + 1) : t;
}

// Without explicit groups, this scans every section's title for a group part.
bool GroupHeaderView::hasGroups() const
{
    if (!m_groups.isEmpty()) return true;
    for (int i = 0; i < count(); ++i)
        if (!groupOf(i).isEmpty()) return true;
    return false;
}

// Walks visual neighbours while their group text is equal, then returns the logical indices of the
// two visual ends. Equal group texts join only when their columns are adjacent.
std::pair<int, int> GroupHeaderView::groupSpan(int logical) const
{
    const QString g = groupOf(logical);
    if (g.isEmpty()) return {logical, logical};
    int v = visualIndex(logical);
    int first = v, last = v;
    while (first > 0 && groupOf(logicalIndex(first - 1)) == g) --first;
    while (last + 1 < count() && groupOf(logicalIndex(last + 1)) == g) ++last;
    return {logicalIndex(first), logicalIndex(last)};
}

QSize GroupHeaderView::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    if (hasGroups()) {
        // Each line is the font height plus 8 pixels; a two-level header needs at least two of
        // them.
        const int line = fontMetrics().height() + 8;
        s.setHeight(qMax(s.height(), 2 * line));
    }
    return s;
}

// The base hint measures the raw title, including the group part and the '|'. The width is cut
// down to the shown title plus 16 pixels, never below 30.
QSize GroupHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    QSize s = QHeaderView::sectionSizeFromContents(logicalIndex);
    const QFontMetrics fm = fontMetrics();
    const int own = fm.horizontalAdvance(titleOf(logicalIndex)) + 16;
    s.setWidth(qMin(s.width(), qMax(own, 30)));
    return s;
}

void GroupHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid()) return;
    const QString group = groupOf(logicalIndex);
    const bool twoLevel = hasGroups();
    QStyleOptionHeader opt;
    initStyleOptionForIndex(&opt, logicalIndex);
    opt.text = titleOf(logicalIndex);
    if (!twoLevel || group.isEmpty()) {
        opt.rect = rect;
        style()->drawControl(QStyle::CE_Header, &opt, painter, this);
        return;
    }
    // The group takes the top half and the title the bottom. With an odd height, the extra pixel
    // goes to the bottom.
    const int topHeight = rect.height() / 2;
    const QRect top(rect.left(), rect.top(), rect.width(), topHeight);
    const QRect bottom(rect.left(), rect.top() + topHeight, rect.width(), rect.height() - topHeight);

    // The group cell spans its columns; each section paints its own slice of it.
    const auto [first, last] = groupSpan(logicalIndex);
    // Viewport x positions of the whole group, from the left edge of its first section to the
    // right edge of its last.
    const int x0 = sectionViewportPosition(first);
    const int x1 = sectionViewportPosition(last) + sectionSize(last);
    QStyleOptionHeader g;
    initStyleOption(&g);
    // The group cell covers the full span, but the clip below limits painting to this section's
    // top slice. Adjacent sections then paint adjacent slices of the same cell.
    g.rect = QRect(x0, rect.top(), x1 - x0, topHeight);
    g.text = group;
    g.textAlignment = Qt::AlignCenter;
    // The option is marked Middle with no sort indicator, whichever section paints the slice, so
    // every slice is drawn alike.
    g.section = logicalIndex;
    g.position = QStyleOptionHeader::Middle;
    g.sortIndicator = QStyleOptionHeader::None;
    painter->save();
    painter->setClipRect(top);
    style()->drawControl(QStyle::CE_Header, &g, painter, this);
    painter->restore();

    opt.rect = bottom;
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
}

// ---------------------------------------------------------------------------------------------------------

FooterBar::FooterBar(QTableView *grid, FooterModel *model, QWidget *parent)
    : QWidget(parent), m_grid(grid), m_model(model)
{
    // Fixed height, from sizeHint.
    setObjectName(QStringLiteral("FooterBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Any header geometry change, horizontal scroll or footer data change repaints the bar, so its
    // cells stay under the grid's columns.
    auto repaint = [this] { update(); };
    QHeaderView *h = m_grid->horizontalHeader();
    connect(h, &QHeaderView::sectionResized, this, repaint);
    connect(h, &QHeaderView::sectionMoved, this, repaint);
    connect(h, &QHeaderView::geometriesChanged, this, repaint);
    connect(h, &QHeaderView::sectionCountChanged, this, repaint);
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    connect(m_model, &QAbstractItemModel::dataChanged, this, repaint);
    connect(m_model, &QAbstractItemModel::modelReset, this, repaint);
}

QSize FooterBar::sizeHint() const
{
    // The height is one text line plus 8 pixels; the width of 100 is nominal because the layout
    // stretches the bar.
    return {100, fontMetrics().height() + 8};
}

// Returns a null rect for sections that are out of range or hidden, and paintEvent skips those.
QRect FooterBar::cellRect(int logical) const
{
    QHeaderView *h = m_grid->horizontalHeader();
    if (logical < 0 || logical >= h->count() || h->isSectionHidden(logical)) return {};
    // Same x as the grid's cells: frame plus vertical header, then the header's viewport position.
    int left = m_grid->frameWidth();
    if (m_grid->verticalHeader()->isVisible()) left += m_grid->verticalHeader()->width();
    // Both the grid and the bar are mapped into a common parent, and their x difference moves the
    // grid's cell positions into the bar's own coordinates.
    const QPoint origin = m_grid->mapTo(parentWidget() ? parentWidget() : m_grid, QPoint(0, 0));
    const QPoint mine = mapTo(parentWidget() ? parentWidget() : this, QPoint(0, 0));
    left += origin.x() - mine.x();
    // sectionViewportPosition already includes the horizontal scroll, so cells move together with
    // the grid's.
    const int x = left + h->sectionViewportPosition(logical);
    return QRect(x, 0, h->sectionSize(logical), height());
}

void FooterBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    QHeaderView *h = m_grid->horizontalHeader();
    int left = m_grid->frameWidth();
    if (m_grid->verticalHeader()->isVisible()) left += m_grid->verticalHeader()->width();
    // The clip keeps cells scrolled past the left edge from painting over the area under the frame
    // and vertical header.
    const QRect area(left, 0, m_grid->viewport()->width(), height());
    p.setClipRect(area);
    p.setPen(palette().color(QPalette::Mid));
    // Sections are painted in visual order; cellRect takes the logical index.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        const QRect r = cellRect(logical);
        if (r.isEmpty()) continue;
        p.setPen(palette().color(QPalette::Mid));
        // The border is drawn even when the cell has no text.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        const QString text = m_model->data(m_model->index(0, logical), Qt::DisplayRole).toString();
        if (text.isEmpty()) continue;
        // The alignment comes from FooterModel::data, so sums sit right and labels sit left.
        const int align = m_model->data(m_model->index(0, logical), Qt::TextAlignmentRole).toInt();
        p.setPen(palette().color(QPalette::ButtonText));
        // A figure wider than its cell loses its left-hand digits visibly, behind "…".
        const QRect inner = r.adjusted(3, 0, -3, 0);
        // ElideLeft keeps the trailing digits and replaces the leading ones.
        p.drawText(inner, align, p.fontMetrics().elidedText(text, Qt::ElideLeft, inner.width()));
    }
}

} // namespace datagrid

namespace {

// Rows looked at when a column is fitted to its contents; later rows look like these.
constexpr int FitSampleRows = 500;
// No column grows past this by itself.
constexpr int FitMaxWidth = 360;

// Widens (never narrows) each shown column to its title and to the texts of its first rows, so that a bill
// number or a code shows whole. Only rows first..last of the sample are measured: a list filled row by row
// measures each row once, not the whole sample again for every row.
void fitColumnsToContents(QTableView *view, QHeaderView *header, int first = 0, int last = FitSampleRows - 1)
{
    // With no model there is nothing to measure.
    QAbstractItemModel *m = view->model();
    if (!m) return;
    // first..last is clamped to the model's rows and the sample. For example, rows 490..600 in a
    // 1000-row list are measured only up to 499. When first lies past last, no cells are measured,
    // but the title's size hint can still widen a column.
    last = std::min({last, m->rowCount() - 1, FitSampleRows - 1});
    const QFontMetrics fm(view->font());
    // Two focus-frame margins plus one pixel on each side, and 4 more pixels.
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 4;
    for (int c = 0; c < m->columnCount(); ++c) {
        if (header->isSectionHidden(c)) continue;
        int need = header->sectionSizeHint(c);
        for (int r = first; r <= last; ++r)
            need = std::max(need, fm.horizontalAdvance(m->index(r, c).data(Qt::DisplayRole).toString()) + margin);
        // A column never grows past FitMaxWidth by itself, and the check below only ever widens.
        need = std::min(need, FitMaxWidth);
        if (header->sectionSize(c) < need) header->resizeSection(c, need);
    }
}

// Widens the window around a grid the first time the grid shows, so that its columns show.
class FirstShowWidener : public QObject {
public:
    // Parented to the grid, so it is destroyed along with it.
    explicit FirstShowWidener(DataGrid *grid) : QObject(grid) { grid->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            // Removed on the first Show, so the window is widened only once.
            watched->removeEventFilter(this);
            auto *grid = static_cast<DataGrid *>(watched);
            // Queued so the widening runs after the show event has been handled and the view has
            // its width.
            QMetaObject::invokeMethod(grid, [grid] { grid->widenWindowToColumns(); }, Qt::QueuedConnection);
        }
        // Returning false lets the Show event reach the grid as usual.
        return false;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------------------

using namespace datagrid;

DataGrid::DataGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DataGrid"));
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("DataGridView"));
    // The header is parented to the view and replaces the view's default header.
    m_header = new GroupHeaderView(m_view);
    m_view->setHorizontalHeader(m_header);
    m_proxy = new ProxyModel(this);
    // The footer watches the proxy, not the source, so filtered-out rows drop out of counts and
    // sums.
    m_footer = new FooterModel(m_proxy, this);
    m_view->setModel(m_proxy);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSortingEnabled(true);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->verticalHeader()->hide();
    m_view->setWordWrap(false);
    m_view->installEventFilter(this);
    m_header->setSectionsMovable(false);
    m_header->setSortIndicatorShown(true);
    // Column -1 means no section shows a sort indicator at the start.
    m_header->setSortIndicator(-1, Qt::AscendingOrder);

    // The grid's own horizontal bar stays hidden; a mirror below the footer drives it.
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_hbar->setObjectName(QStringLiteral("DataGridScrollBar"));
    QScrollBar *inner = m_view->horizontalScrollBar();
    // Range and step changes are copied by updateScrollBar, which also hides the mirror when there
    // is nothing to scroll.
    connect(inner, &QScrollBar::rangeChanged, this, [this] { updateScrollBar(); });
    connect(inner, &QScrollBar::valueChanged, m_hbar, &QScrollBar::setValue);
    connect(m_hbar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);

    m_footerBar = new FooterBar(m_view, m_footer, this);
    // The footer bar stays hidden until setColumnFooter sets a kind other than None.
    m_footerBar->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Stretch 1 gives the grid all spare height; the footer bar and the scroll bar keep their hint
    // heights.
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footerBar);
    layout->addWidget(m_hbar);
    updateScrollBar();

    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // Listeners receive source row numbers, or -1 when there is no current row.
                emit currentRowChanged(current.isValid() ? m_proxy->mapToSource(current).row() : -1);
            });
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid()) emit rowDoubleClicked(m_proxy->mapToSource(index).row());
    });
    connect(m_header, &QHeaderView::sectionResized, m_footerBar, qOverload<>(&QWidget::update));
    // Footer figures can be wider than the cells, so any footer change refits the columns.
    connect(m_footer, &QAbstractItemModel::dataChanged, this, &DataGrid::fitFooterColumns);
    connect(m_footer, &QAbstractItemModel::modelReset, this, &DataGrid::fitFooterColumns);
    // A reset model gives the header default widths again: the footer's figures are fitted once more too.
    const auto fitRows = [this](int first, int last) {
        // Only the first FitSampleRows rows are ever measured; insertions and changes past them do
        // nothing.
        if (first >= FitSampleRows) return;
        fitColumnsToContents(m_view, m_header, first, last);
        fitFooterColumns();
    };
    const auto fitCells = [fitRows] { fitRows(0, FitSampleRows - 1); };
    connect(m_proxy, &QAbstractItemModel::modelReset, this, fitCells);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, fitCells);
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this,
            [fitRows](const QModelIndex &, int first, int last) { fitRows(first, last); });
    connect(m_proxy, &QAbstractItemModel::dataChanged, this,
            [fitRows](const QModelIndex &from, const QModelIndex &to) { fitRows(from.row(), to.row()); });
    // A one-shot filter; it deletes nothing itself and lives until the grid is destroyed.
    new FirstShowWidener(this);
}

DataGrid::~DataGrid() = default;

// The filter sees key presses before the view does. After fetchAll, the base result lets the view
// handle Ctrl+End as usual, now over the whole list.
bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+End goes to the last row of the whole list, not of the rows fetched so far.
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_End && (key->modifiers() & Qt::ControlModifier)) fetchAll();
    }
    return QWidget::eventFilter(watched, event);
}

// The view's own resize may narrow columns below their footer text, so the footer fit runs
// afterwards.
void DataGrid::resizeColumnsToContents()
{
    m_view->resizeColumnsToContents();
    fitFooterColumns();
}

// Widens, never narrows, each shown column to its footer text plus 10 pixels.
void DataGrid::fitFooterColumns()
{
    const QFontMetrics fm = m_footerBar->fontMetrics();
    bool widened = false;
    for (int c = 0; c < m_footer->columnCount(); ++c) {
        const QString text = footerText(c);
        if (text.isEmpty() || m_header->isSectionHidden(c)) continue;
        const int need = fm.horizontalAdvance(text) + 10;
        if (m_header->sectionSize(c) < need) {
            m_header->resizeSection(c, need);
            widened = true;
        }
    }
    // A figure that arrives after the window was sized (a whole list's count) still shows every column.
    if (widened && isVisible()) widenWindowToColumns();
}

// Two frame widths plus one scroll-bar extent, the vertical header when shown, and every visible
// section.
int DataGrid::columnsWidth() const
{
    int w = 2 * m_view->frameWidth() + m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view);
    if (m_view->verticalHeader()->isVisible()) w += m_view->verticalHeader()->width();
    for (int c : visibleColumns()) w += m_header->sectionSize(c);
    return w;
}

// The frame found is the nearest MDI sub-window ancestor or, failing that, the top-level window.
// Its width grows by the missing amount, capped to the MDI viewport or to the screen's available
// width.
void DataGrid::widenWindowToColumns()
{
    const int extra = columnsWidth() - m_view->width();
    if (extra <= 0) return;
    QWidget *frame = nullptr;
    int room = 0;
    bool movable = false;
    for (QWidget *p = parentWidget(); p; p = p->parentWidget()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(p)) {
            frame = sub;
            // A sub-window placed beside another may move left to show all its columns.
            if (QMdiArea *area = sub->mdiArea()) {
                room = area->viewport()->width();
                movable = true;
            }
            break;
        }
        if (p->isWindow()) {
            frame = p;
            if (QScreen *screen = p->screen()) room = screen->availableGeometry().width();
            break;
        }
    }
    if (!frame) return;
    int width = frame->width() + extra;
    // A room of 0 (no screen found) leaves the width uncapped.
    if (room > 0) width = qMin(width, room);
    if (width <= frame->width()) return;
    // For example, with room 1000, x 600 and a new width of 700, the sub-window moves left to x
    // 300; it never moves past 0.
    if (movable && frame->x() + width > room) frame->move(qMax(0, room - width), frame->y());
    frame->resize(width, frame->height());
}

// Copies the inner bar's range, steps and value to the mirror, and shows the mirror only when
// there is something to scroll.
void DataGrid::updateScrollBar()
{
    QScrollBar *inner = m_view->horizontalScrollBar();
    m_hbar->setRange(inner->minimum(), inner->maximum());
    m_hbar->setPageStep(inner->pageStep());
    m_hbar->setSingleStep(inner->singleStep());
    m_hbar->setValue(inner->value());
    m_hbar->setVisible(inner->maximum() > inner->minimum());
}

void DataGrid::setModel(QAbstractItemModel *model)
{
    // Header clicks stop reaching the previous paged model.
    if (PagedTableModel *old = qobject_cast<PagedTableModel *>(m_proxy->sourceModel()))
        disconnect(m_header, &QHeaderView::sortIndicatorChanged, old, nullptr);
    m_proxy->setSourceModel(model);
    // A paged model sorts its own rows through sort(), so the proxy does not sort them and keeps
    // the order they arrive in.
    if (auto *paged = qobject_cast<PagedTableModel *>(model)) {
        // A header click reads the rows again in the database's order; the proxy keeps that order.
        m_view->setSortingEnabled(false);
        m_header->setSectionsClickable(true);
        m_header->setSortIndicatorShown(true);
        connect(m_header, &QHeaderView::sortIndicatorChanged, paged,
                [paged](int column, Qt::SortOrder order) { paged->sort(column, order); });
    }
    // The sort indicator is cleared for the new model, whatever its type.
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    m_header->updateGeometry();
    m_footerBar->update();
}

QAbstractItemModel *DataGrid::model() const
{
    return m_proxy->sourceModel();
}

int DataGrid::rowCount() const
{
    return m_proxy->rowCount();
}

// Maps a proxy row to its source row, giving -1 when the row is out of range.
int DataGrid::sourceRow(int row) const
{
    const QModelIndex i = m_proxy->index(row, 0);
    return i.isValid() ? m_proxy->mapToSource(i).row() : -1;
}

int DataGrid::currentSourceRow() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? m_proxy->mapToSource(i).row() : -1;
}

// The footer bar skips hidden sections, so it is repainted.
void DataGrid::setColumnHidden(int column, bool hidden)
{
    m_view->setColumnHidden(column, hidden);
    m_footerBar->update();
}

void DataGrid::setColumnWidth(int column, int width)
{
    m_view->setColumnWidth(column, width);
}

// Only the shown text changes; sorting, filtering, sums and export use the unformatted values.
void DataGrid::setColumnFormat(int column, const QString &format)
{
    m_proxy->setColumnFormat(column, format);
}

void DataGrid::setColumnGroup(int first, int count, const QString &text)
{
    m_header->setColumnGroup(first, count, text);
    // The item layout is redone so the view picks up the header's new height when groups first
    // appear.
    m_view->updateGeometry();
    m_view->doItemsLayout();
}

// Rebuilds the "group|title" form, for explicit groups as well as for groups taken from the title.
QString DataGrid::columnTitle(int column) const
{
    const QString group = m_header->groupOf(column);
    const QString title = m_header->titleOf(column);
    return group.isEmpty() ? title : group + QLatin1Char('|') + title;
}

// Logical indices in visual order, without hidden columns.
QList<int> DataGrid::visibleColumns() const
{
    QList<int> out;
    const int n = m_proxy->columnCount();
    for (int v = 0; v < n; ++v) {
        const int logical = m_header->logicalIndex(v);
        if (logical >= 0 && !m_header->isSectionHidden(logical)) out << logical;
    }
    return out;
}

void DataGrid::setFooterVisible(bool visible)
{
    m_footerBar->setVisible(visible);
}

bool DataGrid::isFooterVisible() const
{
    // isHidden, not isVisible, so the answer holds before the grid itself is shown.
    return !m_footerBar->isHidden();
}

void DataGrid::setColumnFooter(int column, FooterKind kind, const QString &text, const QString &format)
{
    m_footer->setColumn(column, {kind, text, format});
    // Any footer kind but None shows the bar; None never hides it again.
    if (kind != FooterKind::None) m_footerBar->show();
    m_footerBar->update();
}

void DataGrid::clearFooters()
{
    m_footer->clearColumns();
    m_footerBar->update();
}

QString DataGrid::footerText(int column) const
{
    return m_footer->data(m_footer->index(0, column), Qt::DisplayRole).toString();
}

// Computed on each call; unlike publish, a FixedOverflow from sumRows reaches the caller.
Money DataGrid::footerSum(int column) const
{
    return m_footer->sum(column);
}

void DataGrid::setMultiSelection(bool multi)
{
    m_view->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

// With a paged source, the proxy's sorting stays off, and only header clicks (which call the
// model's sort) are switched.
void DataGrid::setSortingEnabled(bool enabled)
{
    if (qobject_cast<PagedTableModel *>(m_proxy->sourceModel())) {
        m_header->setSectionsClickable(enabled);
        return;
    }
    m_view->setSortingEnabled(enabled);
}

void DataGrid::setFilter(int column, const QString &text)
{
    m_proxy->setColumnFilter(column, text);
}

void DataGrid::setFilterFunction(ProxyModel::RowFilter filter)
{
    m_proxy->setRowFilter(std::move(filter));
}

void DataGrid::clearFilter()
{
    m_proxy->clearFilters();
}

// The loop then fetches whatever the proxy can still fetch, for paged and other models alike.
void DataGrid::fetchAll()
{
    // A paged model reads the rest in one statement.
    if (auto *paged = qobject_cast<PagedTableModel *>(m_proxy->sourceModel())) paged->fetchAll();
    while (m_proxy->canFetchMore(QModelIndex())) m_proxy->fetchMore(QModelIndex());
}

QStringList DataGrid::exportTitles() const
{
    QStringList out;
    for (int c : visibleColumns()) out << columnTitle(c);
    return out;
}

// All rows are fetched first. Cells come from the source's display role in the proxy's order and
// the visible columns' order, so filters and sort apply but column formats do not. Dates become
// ISO text and booleans become "True" or "False".
QList<QVariantList> DataGrid::exportRows() const
{
    const_cast<DataGrid *>(this)->fetchAll();
    const QList<int> cols = visibleColumns();
    QList<QVariantList> rows;
    const int n = m_proxy->rowCount();
    rows.reserve(n);
    for (int r = 0; r < n; ++r) {
        QVariantList row;
        row.reserve(cols.size());
        for (int c : cols) {
            const QModelIndex i = m_proxy->index(r, c);
            QVariant v = m_proxy->sourceModel()->data(m_proxy->mapToSource(i), Qt::DisplayRole);
            if (v.typeId() == QMetaType::QDate)
                v = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
            else if (v.typeId() == QMetaType::QDateTime)
                v = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            else if (v.typeId() == QMetaType::Bool)
                v = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
            row << v;
        }
        rows << row;
    }
    return rows;
}

bool DataGrid::exportToFile(const QString &path, QString *error)
{
    // Titles and rows are built before ExportRowsToXlsx runs; error receives its message on
    // failure.
    return ExportRowsToXlsx(path, exportTitles(), exportRows(), error);
}

// Asks for a file name starting in the application's folder and adds ".xlsx" when it is missing.
// On failure it shows a message, with any error text on a new line, and returns false. A cancelled
// dialog also returns false.
bool DataGrid::exportToExcel()
{
    QString name = prompter().saveFileName(QStringLiteral("导出数据"), QCoreApplication::applicationDirPath(),
                                           QStringLiteral("Excel表格 (*.xlsx)"));
    if (name.isEmpty()) return false;
    if (!name.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) name += QStringLiteral(".xlsx");
    QString error;
    if (!exportToFile(name, &error)) {
        prompter().inform(QStringLiteral("导出数据失败！") + (error.isEmpty() ? QString() : QLatin1Char('\n') + error),
                          session().BoxCaption, Prompter::Icon::Error);
        return false;
    }
    return true;
}

QString DataGrid::pageHeaderText() const
{
    // Every "%[Today]" in the print title becomes today's date from Clock, as yyyy-MM-dd.
    QString t = m_printTitle;
    t.replace(QStringLiteral("%[Today]"), Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
    return t;
}

QString DataGrid::pageFooterText(int page)
{
    // The page number is used as given; print passes it counting from 1.
    QString t = QStringLiteral("Page. &[Page]");
    t.replace(QStringLiteral("&[Page]"), QString::number(page));
    return t;
}

// Builds the printed table from all rows, in proxy order with formats applied. Each column's width
// is its share of the visible width; for example, sections of 100 and 300 pixels give 25% and 75%.
// The footer row follows in bold when the bar is shown.
QString DataGrid::printHtml() const
{
    const_cast<DataGrid *>(this)->fetchAll();
    const QList<int> cols = visibleColumns();
    int totalWidth = 0;
    for (int c : cols) totalWidth += qMax(1, m_header->sectionSize(c));
    auto cell = [](const QString &s) { return s.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")); };

    QString html;
    html += QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\" "
                           "style=\"border-collapse:collapse; border-color:#808080\">");
    html += QStringLiteral("<thead>");
    const bool twoLevel = m_header->hasGroups();
    const QString th = QStringLiteral("<th bgcolor=\"#d8e4f0\"%1>%2</th>");
    QString top, bottom;
    for (int i = 0; i < cols.size(); ++i) {
        const int c = cols[i];
        // Integer percentages, never below 1.
        const int pct = qMax(1, m_header->sectionSize(c) * 100 / qMax(1, totalWidth));
        const QString width = QStringLiteral(" width=\"%1%\"").arg(pct);
        const QString group = m_header->groupOf(c);
        if (!twoLevel) {
            top += th.arg(width, cell(m_header->titleOf(c)));
        } else if (group.isEmpty()) {
            // In a two-level header, an ungrouped title spans both header rows.
            top += th.arg(width + QStringLiteral(" rowspan=\"2\""), cell(m_header->titleOf(c)));
        } else {
            int span = 1;
            while (i + span < cols.size() && m_header->groupOf(cols[i + span]) == group) ++span;
            top += th.arg(QStringLiteral(" colspan=\"%1\"").arg(span), cell(group));
            for (int k = 0; k < span; ++k) {
                const int ck = cols[i + k];
                const int pk = qMax(1, m_header->sectionSize(ck) * 100 / qMax(1, totalWidth));
                bottom += th.arg(QStringLiteral(" width=\"%1%\"").arg(pk), cell(m_header->titleOf(ck)));
            }
            // Skips the columns already placed under the group.
            i += span - 1;
        }
    }
    html += QStringLiteral("<tr>") + top + QStringLiteral("</tr>");
    if (twoLevel) html += QStringLiteral("<tr>") + bottom + QStringLiteral("</tr>");
    html += QStringLiteral("</thead>");

    const int n = m_proxy->rowCount();
    for (int r = 0; r < n; ++r) {
        html += QStringLiteral("<tr>");
        for (int c : cols) {
            const QModelIndex i = m_proxy->index(r, c);
            const int align = m_proxy->data(i, Qt::TextAlignmentRole).toInt();
            const QString a = (align & Qt::AlignRight) ? QStringLiteral(" align=\"right\"")
                              : (align & Qt::AlignHCenter) ? QStringLiteral(" align=\"center\"") : QString();
            html += QStringLiteral("<td%1>%2</td>").arg(a, cell(m_proxy->data(i, Qt::DisplayRole).toString()));
        }
        html += QStringLiteral("</tr>");
    }
    if (isFooterVisible()) {
        html += QStringLiteral("<tr>");
        for (int c : cols) {
            const int align = m_footer->data(m_footer->index(0, c), Qt::TextAlignmentRole).toInt();
            const QString a = (align & Qt::AlignRight) ? QStringLiteral(" align=\"right\"") : QString();
            html += QStringLiteral("<td bgcolor=\"#f0f0f0\"%1><b>%2</b></td>").arg(a, cell(footerText(c)));
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    return html;
}

// Returns the number of pages printed, or 0 when painting on the printer cannot start. Each page
// gets the title band at the top, a slice of the laid-out table, and the page number band at the
// bottom.
int DataGrid::print(QPrinter *printer)
{
    printer->setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(printer)) return 0;

    const QRectF paper = printer->pageLayout().paintRectPixels(printer->resolution());
    const qreal width = paper.width();
    const qreal height = paper.height();

    QFont font(QStringLiteral("Arial"), 9);
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(printer);
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    const QFontMetricsF fm(font, printer);
    // Each band is two lines of the 9-point font, and the table gets the height that is left.
    const qreal band = fm.height() * 2;
    const qreal bodyHeight = height - 2 * band;
    doc.setPageSize(QSizeF(width, bodyHeight));
    doc.setHtml(printHtml());
    // An empty table still prints one page.
    const int pages = qMax(1, doc.pageCount());

    const QString header = pageHeaderText();
    for (int page = 0; page < pages; ++page) {
        if (page > 0) printer->newPage();
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, 0, width, band), Qt::AlignHCenter | Qt::AlignVCenter, header);

        painter.save();
        // Shifts the document so that this page's slice lands under the top band. For example,
        // with band 50 and body 1000, page 2 is translated by -1950, so document y 2000..3000 is
        // drawn at 50..1050.
        painter.translate(0, band - page * bodyHeight);
        const QRectF clip(0, page * bodyHeight, width, bodyHeight);
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = clip;
        doc.documentLayout()->draw(&painter, ctx);
        painter.restore();

        painter.drawText(QRectF(0, height - band, width, band), Qt::AlignRight | Qt::AlignVCenter,
                         pageFooterText(page + 1));
    }
    painter.end();
    return pages;
}

void DataGrid::printWithDialog()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("GridPrintDialog"));
    // Prints only when the dialog is accepted.
    if (prompter().exec(&dialog) == QDialog::Accepted) print(&printer);
}

void DataGrid::printPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("GridPrintPreview"));
    // The preview calls print again each time it needs its pages redrawn.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) { print(p); });
    prompter().exec(&dialog);
}
