#pragma once
// Label pages: the label list built from the print list, pages of `columns` labels, the place of every
// element on a label (report pixels of 1/96 inch) and the drawing of pages and barcodes (libzint).
#include "labelsettings.h"
#include "money.h"
#include <QList>
#include <QRect>
#include <QString>

class QPainter;
class QPagedPaintDevice;

// One row of the print list.
struct PrintRow {
    QString prodId;
    QString barcode;
    QString name;
    QString prodSpec;
    Money price{0};   // sale price rounded to two decimals
    int count = 1;    // labels wanted
};

struct LabelItem {
    QString barcode;
    QString name;
    QString price;        // "价格￥0.00"
    QString memberPrice;  // "会员￥0.00"
    QString prodSpec;         // "规格: " + the product's ProdSpec
    QString title;        // shop title
};

// copies × count labels per row, in list order (none for a count of zero or less).
QList<LabelItem> buildLabels(const QList<PrintRow> &rows, int copies, const QString &title);
// Labels cut into pages of `columns`, the last one possibly partly filled (columns >= 1).
QList<QList<LabelItem>> paginate(const QList<LabelItem> &labels, int columns);

enum class LabelElement { Name, Barcode, Price, MemberPrice, ProdSpec, Title };
struct PlacedElement {
    LabelElement what;
    QRect rect;      // px; the barcode's width is 0 (as wide as the symbol)
    QString text;
};
// The elements of the k-th label of a page (k from 0) that the options print.
QList<PlacedElement> layoutLabel(int k, const LabelSettings &s, const PrintOptions &o, const LabelItem &item);

// Draws data in the symbology at topLeft (px): bars `height` px high, one module `zoom` px wide.
// Returns "" or the encoder's message when the data cannot be drawn in that symbology.
QString paintBarcode(QPainter &p, QPointF topLeft, int symbology, const QString &data, int height, int zoom);

// Draws one page in px coordinates; returns the messages of barcodes that could not be drawn.
QStringList paintPage(QPainter &p, const QList<LabelItem> &page, const LabelSettings &s, const PrintOptions &o);

// Sets the custom page size (PageW × PageH mm, portrait, no margins) and draws every page on device.
// Returns the messages of barcodes that could not be drawn.
QStringList printLabels(QPagedPaintDevice *device, const QList<LabelItem> &labels, const LabelSettings &s,
                        const PrintOptions &o);
