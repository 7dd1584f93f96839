/*
 * Walks every child widget under a window: line edits and editable combo boxes named after a text
 * column of the schema table get that column's width as maximum length, and date editors get a
 * fixed date range.
 */
#include "fieldlimits.h"
#include "schema.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>

namespace FieldLimits {

void capToColumns(QWidget *root, const QString &table)
{
    const Schema::Table *t = Schema::findTable(table);
    if (!root || !t) return;
    // Zero means no limit applies: unnamed widget, unknown column or non-text column, so that
    // field keeps its current length.
    auto widthOf = [t](const QObject *o) {
        const Schema::Column *c = o->objectName().isEmpty() ? nullptr : t->column(o->objectName());
        return c && c->kind == Schema::Kind::Text ? c->width : 0;
    };
    for (QLineEdit *e : root->findChildren<QLineEdit *>()) {
        if (const int w = widthOf(e)) e->setMaxLength(w);
    }
    for (QComboBox *b : root->findChildren<QComboBox *>()) {
        const int w = widthOf(b);
        // A non-editable combo box has no line edit, so it is skipped.
        if (w && b->lineEdit()) b->lineEdit()->setMaxLength(w);
    }
}

void limitDates(QWidget *root, const QDate &first, const QDate &last)
{
    if (!root) return;
    for (QDateTimeEdit *e : root->findChildren<QDateTimeEdit *>())
        e->setDateRange(first, last);
}

}
