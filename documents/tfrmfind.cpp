/*
 * A modal look-up dialog that lists rows from a caller's SQL in a read-only grid, with up to three
 * filter boxes over its first columns. Choosing a row returns the text of its first column.
 * setColumns and setSql mark the grid stale, and load (or the first show) runs the query. Typing
 * in the second box re-queries by ProdName when the SQL mentions it; typing in any other box jumps
 * to the first row whose column starts with the text. lookUp runs the whole cycle and frees the
 * dialog.
 */
#include "tfrmfind.h"
#include "db.h"
#include "prompter.h"
#include "tdm.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

const QStringList &TFrmFind::productCaptions()
{
    static const QStringList c{QStringLiteral("货品编号"), QStringLiteral("货品名称"), QStringLiteral("助记码"),
                               QStringLiteral("型号"), QStringLiteral("规格"), QStringLiteral("售价")};
    return c;
}

const QStringList &TFrmFind::productFields()
{
    // These align with the captions by index; EditProdId comes first, so the result is the
    // product's code.
    static const QStringList f{QStringLiteral("EditProdId"), QStringLiteral("ProdName"), QStringLiteral("MemoCode"),
                               QStringLiteral("Model"), QStringLiteral("ProdSpec"), QStringLiteral("Pricsale")};
    return f;
}

TFrmFind::TFrmFind(QWidget *parent) : TFrmb(parent)
{
    setObjectName(QStringLiteral("TFrmFind"));
    setWindowTitle(Caption);
    resize(640, 420);

    auto *boxes = new QGridLayout;
    // Three label and box pairs sit side by side in one grid row, at columns 0 to 5.
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("lblFind%1").arg(i + 1));
        auto *box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("edtFind%1").arg(i + 1));
        label->setBuddy(box);
        boxes->addWidget(label, 0, i * 2);
        boxes->addWidget(box, 0, i * 2 + 1);
        m_labels << label;
        m_boxes << box;
        // textEdited fires only on user edits, so filling a box from code does not filter.
        connect(box, &QLineEdit::textEdited, this, [this, i](const QString &t) { boxEdited(i, t); });
    }

    m_model = new QStandardItemModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setModel(m_model);
    m_grid->setToolTip(GridHint);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    connect(m_grid, &QTableView::doubleClicked, this, [this] { choose(); });
    // Enter on a row chooses it, as the default button does.
    m_grid->setProperty(enterwalk::KeepEnterProperty, true);
    m_grid->installEventFilter(this);

    m_select = new QPushButton(QStringLiteral("选中"), this);
    m_select->setObjectName(QStringLiteral("btnSelect"));
    m_select->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(m_select, &QPushButton::clicked, this, [this] { choose(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Cancel leaves an empty result.
        m_result.clear();
        reject();
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_select);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
}

void TFrmFind::setColumns(const QStringList &captions, const QStringList &fields)
{
    m_captions = captions;
    m_fields = fields;
    for (int i = 0; i < m_labels.size(); ++i) {
        // Pairs beyond the caption count are hidden; QStringList::value gives an empty caption for
        // them.
        m_labels.at(i)->setText(captions.value(i));
        m_labels.at(i)->setVisible(i < captions.size());
        m_boxes.at(i)->setVisible(i < captions.size());
    }
    // Marked stale so that the next show reloads with the new columns.
    m_loaded = false;
}

void TFrmFind::setSql(const QString &sql, const QVariantList &params)
{
    m_sql = sql;
    m_params = params;
    m_loaded = false;
}

void TFrmFind::load()
{
    fill(QString());
}

bool TFrmFind::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            return true;
        }
    }
    return TFrmb::eventFilter(watched, event);
}

void TFrmFind::showEvent(QShowEvent *event)
{
    // lookUp loads before exec, so showing the dialog there does not query twice.
    if (!m_loaded) load();
    TFrmb::showEvent(event);
}

void TFrmFind::fill(const QString &nameFilter)
{
    m_loaded = true;
    m_model->clear();
    m_model->setColumnCount(int(m_fields.size()));
    // Headers are cut to the field count, so extra captions are ignored.
    m_model->setHorizontalHeaderLabels(m_captions.mid(0, m_fields.size()));
    const QSqlDatabase db = dm().Cnn();
    // Without SQL or an open connection the grid keeps its headers and has no rows.
    if (m_sql.isEmpty() || !db.isOpen()) return;

    QString sql = m_sql;
    QVariantList params = m_params;
    if (!nameFilter.isEmpty()) {
        // The typed text is a bound pattern; its own wildcards are taken literally.
        QString t = nameFilter;
        // The backslash is escaped first so the later escapes are not doubled: 50%_a becomes
        // 50\%\_a, bound as %50\%\_a%.
        t.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
        // The caller's SQL becomes a subquery, so it must yield a ProdName column; the match
        // ignores case.
        sql = QStringLiteral("SELECT * FROM (") + m_sql
            + QStringLiteral(") q WHERE LOWER(ProdName) LIKE LOWER(?) ESCAPE '\\'");
        params << QVariant(u'%' + t + u'%');
    }
    try {
        QSqlQuery q = runSql(db, sql, params);
        const QSqlRecord rec = q.record();
        QList<int> at;
        // Each field is found by column name, ignoring case (Pricsale matches PricSale). If no
        // column matches, the column at the same index is used, or else a blank.
        for (int i = 0; i < m_fields.size(); ++i) {
            int pos = -1;
            for (int c = 0; c < rec.count(); ++c)
                if (rec.fieldName(c).compare(m_fields.at(i), Qt::CaseInsensitive) == 0) { pos = c; break; }
            at << (pos >= 0 ? pos : (i < rec.count() ? i : -1));
        }
        while (q.next()) {
            QList<QStandardItem *> row;
            for (int pos : at) {
                QVariant v = pos >= 0 ? q.value(pos) : QVariant();
                QString text = v.toString();
                // Doubles are shown with two decimals through Money; other values as their text.
                // All cells are trimmed.
                if (v.typeId() == QMetaType::Double) text = Money::fromDouble(v.toDouble()).format(2);
                row << new QStandardItem(text.trimmed());
            }
            m_model->appendRow(row);
        }
    } catch (const DbError &) {
        // A look-up that cannot run shows an empty grid.
    }
    // The first row is made current so Enter or 选中 picks it without a click.
    if (m_model->rowCount() > 0) m_grid->setCurrentIndex(m_model->index(0, 0));
}

int TFrmFind::rowCount() const
{
    return m_model->rowCount();
}

int TFrmFind::currentRow() const
{
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TFrmFind::selectFirstStartingWith(int column, const QString &text)
{
    // A box past the model's columns does nothing.
    if (column >= m_model->columnCount()) return;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        // The prefix match is case-sensitive; empty text matches the first row. With no match the
        // current row stays where it was.
        if (m_model->item(r, column)->text().startsWith(text, Qt::CaseSensitive)) {
            m_grid->setCurrentIndex(m_model->index(r, column));
            m_grid->scrollTo(m_model->index(r, column));
            return;
        }
    }
}

void TFrmFind::boxEdited(int box, const QString &text)
{
    // Box index 1 re-queries only when the SQL text contains ProdName, since the filter reads that
    // column.
    if (box == 1 && m_sql.contains(QStringLiteral("ProdName"), Qt::CaseSensitive)) {
        fill(text.trimmed());
        return;
    }
    selectFirstStartingWith(box, text);
}

void TFrmFind::choose()
{
    const int row = currentRow();
    // With no current row the dialog is still accepted, but with an empty result.
    m_result = row >= 0 ? m_model->item(row, 0)->text().trimmed() : QString();
    accept();
}

QString TFrmFind::lookUp(QWidget *parent, const QStringList &captions, const QStringList &fields, const QString &sql,
                         const QVariantList &params)
{
    auto *f = new TFrmFind(parent);
    // Read after the run, then freed here.
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->setColumns(captions, fields);
    f->setSql(sql, params);
    f->load();
    const int rc = prompter().exec(f);
    // Any result but Accepted gives an empty string.
    const QString out = rc == QDialog::Accepted ? f->result() : QString();
    delete f;
    return out;
}

QString TFrmFind::lookUpProduct(QWidget *parent)
{
    return lookUp(parent, productCaptions(), productFields(), ProductSql);
}
