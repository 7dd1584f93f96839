/*
 * Gives the application its shared look: a proxy style for password fields, an icon drawn in code
 * at six sizes and built once, the default locale, and a helper that trims a dialog's title-bar
 * buttons. apply installs the icon, locale and style, and plainDialog is called for each dialog.
 */
#include "programlook.h"
#include <QApplication>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProxyStyle>
#include <QWidget>

namespace {

class ProgramStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // Password fields show "*" and, with a mask delay of 0, never show the last typed
        // character.
        if (hint == SH_LineEdit_PasswordCharacter) return u'*';
        if (hint == SH_LineEdit_PasswordMaskDelay) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// A green ledger tile with three stacked crates.
QPixmap drawIcon(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 32-unit grid scaled to size: at 16 pixels s is 0.5, so the tile is 15 pixels
    // wide.
    const qreal s = size / 32.0;
    QPainterPath tile;
    tile.addRoundedRect(QRectF(1 * s, 1 * s, 30 * s, 30 * s), 6 * s, 6 * s);
    p.fillPath(tile, QColor(0x2e, 0x7d, 0x5b));
    p.setPen(QPen(QColor(0x1b, 0x4d, 0x38), 1.2 * s));
    p.setBrush(QColor(0xf4, 0xc4, 0x5a));
    p.drawRect(QRectF(6 * s, 17 * s, 9 * s, 9 * s));
    p.drawRect(QRectF(17 * s, 17 * s, 9 * s, 9 * s));
    p.setBrush(QColor(0xff, 0xe3, 0x9a));
    p.drawRect(QRectF(11.5 * s, 7 * s, 9 * s, 9 * s));
    return pm;
}

}

namespace ProgramLook {

QIcon icon()
{
    static const QIcon i = [] {
        QIcon icon;
        for (int size : {16, 24, 32, 48, 64, 128}) icon.addPixmap(drawIcon(size));
        return icon;
    }();
    return i;
}

void apply()
{
    // Dates and numbers read the Chinese way whatever the system locale is.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QApplication::setWindowIcon(icon());
    // The cast check keeps a repeated apply from installing a second style.
    if (!dynamic_cast<ProgramStyle *>(QApplication::style())) QApplication::setStyle(new ProgramStyle);
}

void plainDialog(QWidget *dialog)
{
    Qt::WindowFlags f = dialog->windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint);
    // Left to itself the window manager decides the buttons; a dialog that chose its own keeps its choice.
    if (!(f & Qt::CustomizeWindowHint))
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // Flags are written only when they change, since setWindowFlags hides a visible window.
    if (f != dialog->windowFlags()) dialog->setWindowFlags(f);
}

}
