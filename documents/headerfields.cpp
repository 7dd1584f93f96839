/*
 * Creates header widgets and records each in m_bound with its master column. Each widget's change
 * signal writes the new value into the BillDocument and then reports the column through the
 * onChanged callback. fill() walks m_bound the other way, from document to widgets, with m_filling
 * set so the writes it causes are not taken for user edits. setItems refills a drop-down with its
 * signals blocked, so filling the list never writes the column either.
 */
#include "headerfields.h"
#include "billdescriptor.h"
#include "db.h"
#include "schema.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>

QComboBox *HeaderFields::combo(QWidget *parent, const QString &column, bool withData)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(column);
    m_bound.append({box, column, withData});
    // Stores the item data (an id) or the shown text; using the box as context disconnects the
    // handler when the box is destroyed.
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [this, box, column, withData] {
        if (m_filling) return;
        m_doc.setValue(column, withData ? box->currentData().toString() : box->currentText());
        changed(column);
    });
    // Typed text matters only for editable boxes that store text; a data box stores ids, so free
    // text is never written for it.
    QObject::connect(box, &QComboBox::editTextChanged, box, [this, box, column, withData](const QString &text) {
        if (m_filling || withData || !box->isEditable()) return;
        m_doc.setValue(column, text);
        changed(column);
    });
    return box;
}

QLineEdit *HeaderFields::line(QWidget *parent, const QString &column)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(column);
    const Schema::Table *t = Schema::findTable(m_doc.descriptor().masterTable);
    const Schema::Column *c = t ? t->column(column) : nullptr;
    // The cap applies only to a text column with a positive width; an unknown table or column
    // leaves the length unlimited.
    if (c && c->kind == Schema::Kind::Text && c->width > 0) e->setMaxLength(c->width);
    m_bound.append({e, column, false});
    QObject::connect(e, &QLineEdit::textChanged, e, [this, column](const QString &text) {
        if (m_filling) return;
        m_doc.setValue(column, text);
        changed(column);
    });
    return e;
}

QDateTimeEdit *HeaderFields::dateTime(QWidget *parent, const QString &column)
{
    auto *e = new QDateTimeEdit(parent);
    e->setObjectName(column);
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    m_bound.append({e, column, false});
    QObject::connect(e, &QDateTimeEdit::dateTimeChanged, e, [this, column](const QDateTime &dt) {
        if (m_filling) return;
        m_doc.setValue(column, dt);
        changed(column);
    });
    return e;
}

void HeaderFields::changed(const QString &column)
{
    // The callback is optional; without one a change is only written to the document.
    if (m_changed) m_changed(column);
}

void HeaderFields::fill()
{
    m_filling = true;
    for (const Bound &b : std::as_const(m_bound)) {
        const QVariant v = m_doc.value(b.column);
        if (auto *box = qobject_cast<QComboBox *>(b.widget)) {
            const QString text = v.toString().trimmed();
            // A value missing from the list gives index -1, which clears the selection; an
            // editable box then shows the raw text so the stored value stays visible.
            const int i = b.withData ? box->findData(text) : box->findText(text);
            box->setCurrentIndex(i);
            if (i < 0 && box->isEditable()) box->setEditText(text);
        } else if (auto *e = qobject_cast<QLineEdit *>(b.widget)) {
            e->setText(v.toString().trimmed());
        } else if (auto *d = qobject_cast<QDateTimeEdit *>(b.widget)) {
            // A null or invalid value shows as an empty QDateTime rather than a converted one.
            d->setDateTime(v.isNull() || !v.isValid() ? QDateTime() : dateTimeOf(v));
        }
    }
    m_filling = false;
}

void HeaderFields::setItems(QComboBox *box, const QStringList &texts)
{
    // Signals are blocked so clearing and deselecting do not fire currentIndexChanged and write an
    // empty value into the document.
    box->blockSignals(true);
    box->clear();
    box->addItems(texts);
    box->setCurrentIndex(-1);
    box->blockSignals(false);
}

void HeaderFields::setItems(QComboBox *box, const QList<QPair<QString, QString>> &idAndName)
{
    box->blockSignals(true);
    box->clear();
    // The name is the shown text and the id the item data, which is what fill() finds with
    // findData for a withData box.
    for (const auto &p : idAndName) box->addItem(p.second, p.first);
    box->setCurrentIndex(-1);
    box->blockSignals(false);
}
