/*
 * Turns print rows into label items, splits them into pages that each hold one row of labels,
 * places each label's texts and barcode in pixel rectangles, and paints the pages with QPainter,
 * drawing the barcodes from zint's vector output. Positions are worked out at 96 pixels per inch;
 * printLabels scales the painter to the device's resolution for each page. A barcode that cannot
 * be encoded does not stop printing: its message is collected, and printLabels returns the list
 * with duplicates removed.
 */
#include "labellayout.h"
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <memory>
#include <zint.h>

QList<LabelItem> buildLabels(const QList<PrintRow> &rows, int copies, const QString &title)
{
    QList<LabelItem> out;
    for (const PrintRow &r : rows) {
        const LabelItem item{r.barcode, r.name, QStringLiteral("价格￥") + r.price.format(2),
                             QStringLiteral("会员￥") + Money(0).format(2), QStringLiteral("规格: ") + r.prodSpec, title};
        // The product is taken in 64 bits so a large copy count cannot overflow int; for example 3
        // copies of a row with count 2 give 6 labels, and a zero or negative result gives none.
        const qint64 n = qint64(copies) * r.count;
        for (qint64 i = 0; i < n; ++i) out << item;
    }
    return out;
}

QList<QList<LabelItem>> paginate(const QList<LabelItem> &labels, int columns)
{
    QList<QList<LabelItem>> pages;
    // Each page holds up to columns labels, for example 7 labels in 3 columns give pages of 3, 3
    // and 1; an empty list gives no pages.
    for (qsizetype i = 0; i < labels.size(); i += columns) pages << labels.mid(i, columns);
    return pages;
}

QList<PlacedElement> layoutLabel(int k, const LabelSettings &s, const PrintOptions &o, const LabelItem &item)
{
    // Labels on a page sit side by side: with left 10 and pitch 200, label 2 starts at x 410.
    const int x = s.left + k * s.pitch;
    const int y = s.top;
    const int h = s.barHeight;
    // Text below the barcode starts 20 px under the bar's bottom edge; the barcode itself starts
    // 17 px below the name.
    const int below = y + h + 20;
    QList<PlacedElement> out = {
        {LabelElement::Name, QRect(x, y, LabelWidthPx, 18), item.name},
        {LabelElement::Barcode, QRect(x + 10, y + 17, 0, h), item.barcode},
    };
    if (o.price) out << PlacedElement{LabelElement::Price, QRect(x, below, LabelWidthPx, 18), item.price};
    if (o.memberPrice)
        out << PlacedElement{LabelElement::MemberPrice, QRect(x + 90, below, LabelWidthPx, 18), item.memberPrice};
    if (o.prodSpec) out << PlacedElement{LabelElement::ProdSpec, QRect(x, o.price ? y + h + 37 : below, LabelWidthPx, 18), item.prodSpec};
    if (o.shopName) {
        // The shop name moves down past whatever is shown: with y 5 and bar height 40, below is
        // 65, one of price or spec gives 84, and both give 101.
        int top = below;
        if (o.price || o.prodSpec) top += 19;
        if (o.price && o.prodSpec) top += 17;
        out << PlacedElement{LabelElement::Title, QRect(x, top, 150, 18), item.title};
    }
    return out;
}

namespace {

struct Encoding {
    int symbology = BARCODE_C25INTER;
    int inputMode = DATA_MODE;
    QByteArray data;
};

Encoding encodingFor(int index, const QString &text)
{
    // An index outside the name list falls back to the first name, and anything not matched below
    // keeps Interleaved 2 of 5 in data mode.
    const QString name = symbologyNames().value(index, symbologyNames().first());
    const QByteArray raw = text.toUtf8();
    auto is = [&](const char *n) { return name == QLatin1String(n); };
    Encoding e{BARCODE_C25INTER, DATA_MODE, raw};
    if (is("Code_2_5_industrial")) e.symbology = BARCODE_C25IND;
    else if (is("Code_2_5_matrix")) e.symbology = BARCODE_C25STANDARD;
    else if (is("Code39")) e.symbology = BARCODE_CODE39;
    else if (is("Code39Extended")) e.symbology = BARCODE_EXCODE39;
    else if (is("Code128B")) e.symbology = BARCODE_CODE128B;
    else if (is("Code128A") || is("Code128C")) e.symbology = BARCODE_CODE128;   // the encoder picks the sets
    else if (is("Code93") || is("Code93Extended")) e.symbology = BARCODE_CODE93; // full ASCII either way
    else if (is("CodeMSI")) e.symbology = BARCODE_MSI_PLESSEY;
    else if (is("CodePostNet")) e.symbology = BARCODE_POSTNET;
    else if (is("CodeCodabar")) {
        e.symbology = BARCODE_CODABAR;
        // Start and stop characters A to D; plain data gets "A" at both ends.
        static const QByteArray guards("ABCDabcd");
        // Empty data, or data not starting with A to D in either case, is wrapped as "A…A", so
        // empty input becomes "AA".
        if (raw.isEmpty() || !guards.contains(raw.front())) e.data = "A" + raw + "A";
    } else if (is("CodeEAN8") || is("CodeEAN13") || is("CodeUPC_Supp2") || is("CodeUPC_Supp5")) e.symbology = BARCODE_EANX;
    else if (is("CodeUPC_A")) e.symbology = BARCODE_UPCA;
    else if (is("CodeUPC_E0") || is("CodeUPC_E1")) {
        e.symbology = BARCODE_UPCE;
        // Six digits get the number system of the list entry.
        if (raw.size() == 6) e.data = (is("CodeUPC_E1") ? "1" : "0") + raw;
    } else if (is("CodeEAN128A") || is("CodeEAN128B") || is("CodeEAN128C")) {
        e.symbology = BARCODE_GS1_128;
        e.inputMode = GS1_MODE;
        // A product number of 8 to 14 digits becomes a GTIN (AI 01); other data without application
        // identifiers is carried as internal information (AI 90).
        const bool digits = std::all_of(raw.cbegin(), raw.cend(), [](char c) { return c >= '0' && c <= '9'; });
        // Data starting with '[' already carries application identifiers; digits are zero-padded
        // to 14, so "12345678" becomes "[01]00000012345678".
        if (raw.startsWith('[')) e.data = raw;
        else if (digits && raw.size() >= 8 && raw.size() <= 14) e.data = "[01]" + QByteArray(14 - raw.size(), '0') + raw;
        else e.data = "[90]" + raw;
    }
    return e;
}

struct SymbolDeleter {
    // Frees the zint symbol when the unique_ptr in paintBarcode goes out of scope, on every return
    // path.
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};

}

QString paintBarcode(QPainter &p, QPointF topLeft, int symbology, const QString &data, int height, int zoom)
{
    // Blank data is reported as a message and nothing is drawn.
    if (data.trimmed().isEmpty()) return QStringLiteral("条码为空");
    zoom = std::max(zoom, 1);
    const Encoding e = encodingFor(symbology, data.trimmed());
    std::unique_ptr<zint_symbol, SymbolDeleter> sym(ZBarcode_Create());
    sym->symbology = e.symbology;
    sym->input_mode = e.inputMode;
    sym->scale = 0.5f;   // one vector unit per module
    // The height is divided by zoom because the painter is later scaled by zoom; height 40 with
    // zoom 2 encodes 20 units, drawn 40 px tall.
    sym->height = float(std::max(height, 1)) / zoom;
    int rc = ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char *>(e.data.constData()), int(e.data.size()));
    // Only results at or above ZINT_ERROR stop drawing; warnings still draw the symbol.
    if (rc >= ZINT_ERROR) return QString::fromUtf8(sym->errtxt);
    rc = ZBarcode_Buffer_Vector(sym.get(), 0);
    if (rc >= ZINT_ERROR || !sym->vector) return QString::fromUtf8(sym->errtxt);

    p.save();
    p.translate(topLeft);
    p.scale(zoom, zoom);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (zint_vector_rect *r = sym->vector->rectangles; r; r = r->next)
        p.drawRect(QRectF(r->x, r->y, r->width, r->height));
    p.setPen(Qt::black);
    for (zint_vector_string *s = sym->vector->strings; s; s = s->next) {
        QFont f(QStringLiteral("Sans"));
        f.setPixelSize(std::max(1, int(s->fsize)));
        p.setFont(f);
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(s->text));
        const qreal w = p.fontMetrics().horizontalAdvance(text);
        // halign 1 anchors the text's left edge at x and 2 its right edge; anything else centres
        // it on x, with y used as the baseline.
        const qreal left = s->halign == 1 ? s->x : s->halign == 2 ? s->x - w : s->x - w / 2;
        p.drawText(QPointF(left, s->y), text);
    }
    // Restoring undoes the translate and zoom so the caller's painter state is unchanged.
    p.restore();
    return {};
}

QStringList paintPage(QPainter &p, const QList<LabelItem> &page, const LabelSettings &s, const PrintOptions &o)
{
    QStringList errors;
    // 10 pt at 96 px per inch; the painter is already in px.
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(13);
    for (int k = 0; k < page.size(); ++k) {
        for (const PlacedElement &e : layoutLabel(k, s, o, page[k])) {
            if (e.what == LabelElement::Barcode) {
                const QString err = paintBarcode(p, e.rect.topLeft(), s.symbology, e.text, e.rect.height(), s.zoom);
                // Each error names the label's barcode so the user can tell which item failed.
                if (!err.isEmpty()) errors << page[k].barcode + QStringLiteral("：") + err;
                // A barcode element never falls through to the text drawing below.
                continue;
            }
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(e.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, e.text);
        }
    }
    return errors;
}

QStringList printLabels(QPagedPaintDevice *device, const QList<LabelItem> &labels, const LabelSettings &s,
                        const PrintOptions &o)
{
    const QPageSize size(QSizeF(s.pageWidthMm, s.pageHeightMm), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    // For printers the full page is used, so coordinates start at the paper's corner rather than
    // inside the printable margins.
    if (auto *printer = dynamic_cast<QPrinter *>(device)) printer->setFullPage(true);
    device->setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QStringList errors;
    QPainter p;
    // If the device cannot be opened the only result is this one message.
    if (!p.begin(device)) return {QStringLiteral("无法打开打印设备")};
    // Layout pixels are converted to device units, for example 300 dpi gives a factor of 3.125.
    const qreal scale = device->logicalDpiX() / 96.0;
    const auto pages = paginate(labels, std::max(s.columns, 1));
    for (int i = 0; i < pages.size(); ++i) {
        // A new page is started between pages, never before the first.
        if (i > 0) device->newPage();
        // Saving and restoring around each page keeps the scale from compounding from page to
        // page.
        p.save();
        p.scale(scale, scale);
        errors += paintPage(p, pages[i], s, o);
        p.restore();
    }
    p.end();
    // The same bad barcode repeated across copies or pages is reported once.
    errors.removeDuplicates();
    return errors;
}
