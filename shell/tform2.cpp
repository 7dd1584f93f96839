/*
 * Builds the navigator from a static table of pages, groups and elements. Each page gets a
 * checkable side button and a content page in a stack; the loop index is also the button-group id,
 * so a click passes the page index straight to setCurrentPage. Untitled groups become grids of
 * picture tiles, four per row; titled groups become boxes of text links, two per row. Each element
 * button stores its command id and hands it to the Runner on click. setCurrentPage and showEvent
 * both call refreshStates, which enables each element by looking its command up in the command
 * table.
 */
#include "tform2.h"
#include "commandtable.h"
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The label is UTF-16 text for the button. The command is a Latin-1 id that becomes the button's
// object name and its "commandId" property.
struct Element {
    const char16_t *label;
    const char *command;
};
struct Group {
    const char16_t *title;   // nullptr: pictures; otherwise a box of links
    QList<Element> elements;
};
// The colour is used only to draw the tiles of untitled groups.
struct Page {
    const char16_t *title;
    QColor colour;
    QList<Group> groups;
};

// A function-local static, so it is built once, on first use, and the returned reference stays
// valid. Page order here sets the page indices. A command id may appear on more than one page (for
// example "report.sale.custsum"); each occurrence gets its own button, and refreshStates handles
// each one.
const QList<Page> &pages()
{
    static const QList<Page> p = {
        {u"基本资料", QColor(0x2e, 0x7d, 0x32),
         {{nullptr,
           {{u" 客户资料 ", "base.customer.new"}, {u" 供应商资料 ", "base.supplier.new"},
            {u" 货品资料 ", "base.product.new"}, {u"仓库资料", "base.warehouses"}, {u" 计量单位 ", "base.units"},
            {u" 员工资料 ", "base.employees"}, {u" 出入库资料 ", "base.storio"}, {u"货品列表  ", "base.product.find"}}}}},
        {u"采购管理", QColor(0x15, 0x65, 0xc0),
         {{nullptr,
           {{u" 采购订单 ", "buy.order.new"}, {u" 采购入库 ", "buy.bill.new"}, {u" 采购付款 ", "buy.pay.new"},
            {u" 采购退货 ", "buy.return.new"}}},
          {u"相关查询",
           {{u"1、采购订单查询", "buy.order.find"}, {u"2、采购单查询", "buy.bill.find"},
            {u"3、采购付款单查询", "buy.pay.find"}, {u"4、采购退货单查询", "buy.return.find"}}},
          {u"相关报表", {{u"A、供应商采购汇总表 ", "report.buy.suppsum"}, {u"B、供应商采购明细表 ", "report.buy.suppdetail"}}}}},
        {u"销售管理", QColor(0xc6, 0x28, 0x28),
         {{nullptr,
           {{u"销售订单", "sale.order.new"}, {u"销售出库", "sale.bill.new"}, {u"销售换货", "sale.exchange.new"},
            {u"销售退货", "sale.return.new"}, {u"销售收款", "sale.receipt.new"}, {u"现款销售", "sale.cash.new"}}},
          {u"相关查询",
           {{u"1、销售订单查询", "sale.order.find"}, {u"2、销售出库查询", "sale.bill.find"},
            {u"3、现款销售查询", "sale.cash.find"}, {u"4、销售退货查询", "sale.return.find"},
            {u"5、销售收款查询", "sale.receipt.find"}, {u"6、销售换货查询", "sale.exchange.find"}}},
          {u"相关报表", {{u"A、客户销售汇总表", "report.sale.custsum"}, {u"B、客户销售明细表", "report.sale.custdetail"}}}}},
        {u"仓库管理", QColor(0x6a, 0x1b, 0x9a),
         {{nullptr,
           {{u"仓库调拔", "ware.transfer.new"}, {u"其他入库", "ware.otherin.new"}, {u"其他出库", "ware.otherout.new"},
            {u"库存盘点", "ware.check"}}},
          {u"相关查询",
           {{u"1、仓库调拔单查询", "ware.transfer.find"}, {u"2、其他入库单查询", "ware.otherin.find"},
            {u"3、其他出库单查询", "ware.otherout.find"}}},
          {u"相关报表", {{u"A、即时库存表", "ware.onhand"}, {u"B、进出存帐表", "report.stock.movesum"}}}}},
        {u"报表中心", QColor(0xef, 0x6c, 0x00),
         {{u"销售报表",
           {{u"1、客户销售汇总表", "report.sale.custsum"}, {u"2、客户销售明细表", "report.sale.custdetail"},
            {u"3、货品销售汇总表", "report.sale.goodssum"}, {u"4、货品销售明细表", "report.sale.goodsdetail"}}},
          {u"采购报表",
           {{u"1、供应商采购汇总表", "report.buy.suppsum"}, {u"2、供应商采购明细表", "report.buy.suppdetail"},
            {u"3、货品采购汇总表", "report.buy.goodssum"}, {u"4、货品采购明细表", "report.buy.goodsdetail"}}},
          {u"库存报表",
           {{u"1、货品进出仓库汇总表", "report.stock.movesum"}, {u"2、货品进出仓库明细表", "report.stock.movedetail"}}}}},
        {u"常用功能", QColor(0x00, 0x83, 0x8f),
         {{nullptr,
           {{u"采购入库   ", "buy.bill.new"}, {u"采购付款   ", "buy.pay.new"}, {u"销售出库   ", "sale.bill.new"},
            {u"现款销售   ", "sale.cash.new"}, {u"销售收款   ", "sale.receipt.new"},
            {u"应付款帐薄    ", "report.book.payable"}, {u"应收款帐薄    ", "report.book.receivable"}}},
          {u"相关查询",
           {{u"采购单查询", "buy.bill.find"}, {u"销售单查询", "sale.bill.find"}, {u"现款销售单查询", "sale.cash.find"}}}}},
    };
    return p;
}

// A picture of our own: a rounded tile in the page's colour with the label's first character.
QIcon tileIcon(const QString &label, const QColor &colour)
{
    // The pixmap starts transparent, so the corners outside the rounded rectangle show whatever
    // lies behind the button.
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A vertical gradient: the lightened colour at the top, the page colour at the bottom edge.
    QLinearGradient g(0, 0, 0, 48);
    g.setColorAt(0, colour.lighter(140));
    g.setColorAt(1, colour);
    QPainterPath path;
    // The shape is inset by 2 px on each side, so the 1.5 px outline drawn next stays inside the
    // 48 px pixmap.
    path.addRoundedRect(QRectF(2, 2, 44, 44), 9, 9);
    p.fillPath(path, g);
    p.setPen(QPen(colour.darker(130), 1.5));
    p.drawPath(path);
    QFont f = p.font();
    f.setPixelSize(24);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // Labels carry padding spaces, so they are trimmed before the first character is taken. A
    // label of spaces only gives empty text, and the tile is drawn without a letter.
    const QString trimmed = label.trimmed();
    p.drawText(QRectF(0, 0, 48, 48), Qt::AlignCenter, trimmed.left(1));
    return QIcon(pm);
}

// Labels turn red under the mouse.
const QString ElementStyle = QStringLiteral(
    "QToolButton { border: none; background: transparent; color: palette(window-text); }"
    "QToolButton:hover { color: red; }"
    "QToolButton:disabled { color: palette(mid); }");

}

TForm2::TForm2(Runner run, QWidget *parent) : QWidget(parent), m_run(std::move(run))
{
    setObjectName(QStringLiteral("TForm2"));
    setWindowTitle(Caption);
    resize(625, 414);

    // The stack is filled in the same loop as m_pageButtons. Index i is therefore the stack index,
    // the button-group id and the position in m_pageButtons all at once.
    m_pages = new QStackedWidget(this);
    auto *side = new QVBoxLayout;
    // A QButtonGroup is exclusive by default, so checking one page button unchecks the one checked
    // before.
    auto *group = new QButtonGroup(this);
    const QList<Page> &all = pages();
    for (int i = 0; i < all.size(); ++i) {
        const Page &page = all[i];
        auto *pageButton = new QToolButton(this);
        pageButton->setObjectName(QStringLiteral("page%1").arg(i));
        pageButton->setText(QString::fromUtf16(page.title));
        pageButton->setCheckable(true);
        pageButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
        pageButton->setMinimumSize(96, 36);
        group->addButton(pageButton, i);
        side->addWidget(pageButton);
        m_pageButtons << pageButton;

        auto *content = new QWidget(m_pages);
        content->setObjectName(QStringLiteral("navPage%1").arg(i));
        // The style sheet is set on the content page, so it reaches every element button on that
        // page but none of the page buttons in the side column.
        content->setStyleSheet(ElementStyle);
        auto *layout = new QVBoxLayout(content);
        for (const Group &g : page.groups) {
            QWidget *box = content;
            // The grid is created without a parent. It is handed either to the group box or to the
            // page layout, which then owns it.
            QGridLayout *grid = new QGridLayout;
            if (g.title) {
                auto *gb = new QGroupBox(QString::fromUtf16(g.title), content);
                gb->setLayout(grid);
                layout->addWidget(gb);
                box = gb;
            } else {
                layout->addLayout(grid);
            }
            // Example: in a titled group, element k=5 goes to row 5/2=2, column 5%2=1. In an
            // untitled group with perRow 4, the same k goes to row 1, column 1.
            const int perRow = g.title ? 2 : 4;
            for (int k = 0; k < g.elements.size(); ++k) {
                const Element &e = g.elements[k];
                const QString label = QString::fromUtf16(e.label);
                const QString id = QString::fromLatin1(e.command);
                // The button's parent is the group box or the page itself. Both lie under the
                // content page, so the recursive search in elements() finds it.
                auto *b = new QToolButton(box);
                b->setObjectName(id);
                // elements() selects buttons by this property, so only element buttons are
                // counted. refreshStates reads the property back to look up the command.
                b->setProperty("commandId", id);
                b->setText(label);
                b->setCursor(Qt::PointingHandCursor);
                if (g.title) {
                    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
                } else {
                    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
                    b->setIcon(tileIcon(label, page.colour));
                    b->setIconSize(QSize(48, 48));
                }
                // The id is captured by value, and this serves as the context object, so the
                // lambda is disconnected when the form is destroyed. An empty Runner makes the
                // click do nothing.
                connect(b, &QToolButton::clicked, this, [this, id] { if (m_run) m_run(id); });
                grid->addWidget(b, k / perRow, k % perRow, g.title ? Qt::AlignLeft : Qt::AlignCenter);
            }
        }
        layout->addStretch();
        m_pages->addWidget(content);
    }
    side->addStretch();
    // idClicked passes the id given in addButton, which is the page index.
    connect(group, &QButtonGroup::idClicked, this, &TForm2::setCurrentPage);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(side);
    // Stretch factor 1 gives all extra width to the pages; the side column keeps its natural
    // width.
    layout->addWidget(m_pages, 1);
    // Checks the first page button and runs refreshStates, so the command lookups already happen
    // during construction.
    setCurrentPage(0);
}

// Read back from the buttons, so the titles come in table order.
QStringList TForm2::pageTitles() const
{
    QStringList out;
    for (const QToolButton *b : m_pageButtons) out << b->text();
    return out;
}

int TForm2::currentPage() const { return m_pages->currentIndex(); }

// An out-of-range index is ignored and leaves the page and the buttons unchanged.
void TForm2::setCurrentPage(int page)
{
    if (page < 0 || page >= m_pages->count()) return;
    m_pages->setCurrentIndex(page);
    // The check is needed when the call comes from code rather than a click. The exclusive group
    // then unchecks the previous button.
    m_pageButtons[page]->setChecked(true);
    // Refreshes every page, not only the one now shown.
    refreshStates();
}

QList<QToolButton *> TForm2::elements(int page) const
{
    // widget() returns nullptr for an out-of-range page, which gives an empty list.
    QWidget *w = m_pages->widget(page);
    QList<QToolButton *> out;
    if (!w) return out;
    // Children in creation order: pictures first, then each group's links.
    for (QToolButton *b : w->findChildren<QToolButton *>())
        if (b->property("commandId").isValid()) out << b;
    return out;
}

void TForm2::refreshStates()
{
    for (int i = 0; i < m_pages->count(); ++i)
        for (QToolButton *b : elements(i)) {
            const Commands::Command *c = Commands::find(b->property("commandId").toString());
            // An id the command table does not know leaves its element disabled. Otherwise
            // isAvailable decides.
            b->setEnabled(c && Commands::isAvailable(*c));
        }
}

void TForm2::showEvent(QShowEvent *event)
{
    // States are re-evaluated on each show, so availability that changed while the navigator was
    // hidden is picked up before it appears.
    refreshStates();
    QWidget::showEvent(event);
}

void TForm2::paintEvent(QPaintEvent *)
{
    // Background: a soft gradient of our own.
    QPainter p(this);
    // The end point is the widget's size at paint time, so the gradient runs diagonally corner to
    // corner and follows each resize.
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0xf4, 0xf8, 0xfc));
    g.setColorAt(1, QColor(0xdc, 0xe8, 0xf4));
    p.fillRect(rect(), g);
}
