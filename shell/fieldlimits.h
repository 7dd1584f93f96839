#pragma once
// Entry limits taken from the schema in code, applied to a window's fields by their object names.
#include <QDate>
#include <QString>

class QWidget;

namespace FieldLimits {

// Every line edit (and editable combo box) under root whose objectName is a text column of table gets that
// column's width as its maximum length.
void capToColumns(QWidget *root, const QString &table);
// Every date and date-time editor under root accepts only dates from first to last.
void limitDates(QWidget *root, const QDate &first, const QDate &last);

}
