/*
 * Builds and runs the barcode-number dialog. The constructor loads the product classes into the
 * class list. Selecting a class fills the attribute combo boxes. "查询" turns the chosen values into
 * a search prefix and a proposed barcode, then lists the matching products and their pictures.
 * "确定" accepts the barcode only when no product already has it. m_classes and m_products are
 * indexed by the row numbers of the class list and the grid, so they must change together with
 * those widgets, and m_accepted holds the outcome.
 */
#include "tfrmcreatebarc.h"
#include "db.h"
#include "codecs/jpegcodec.h"
#include "products.h"
#include "prompter.h"
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFrmCreateBarC::TFrmCreateBarC(QWidget *parent) : TFrmb(parent)
{
    setObjectName(QStringLiteral("TFrmCreateBarC"));
    setWindowTitle(Caption);

    auto *conditions = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *classBox = new QGroupBox(QStringLiteral("1、先选择商品大类"), conditions);
    m_classList = new QListWidget(classBox);
    m_classList->setObjectName(QStringLiteral("lstClasses"));
    (new QVBoxLayout(classBox))->addWidget(m_classList);

    auto *attrBox = new QGroupBox(QStringLiteral("2、后录入属性内容"), conditions);
    m_attrPanel = new QWidget(attrBox);
    m_attrPanel->setObjectName(QStringLiteral("pnlAttributes"));
    auto *attrGrid = new QGridLayout(m_attrPanel);
    // One label and one combo box per slot, appended in slot order, so m_labels[i] and m_lists[i]
    // always belong to slot i as selectClass and query use it.
    for (int i = 0; i < BarcodeRules::SlotCount; ++i) {
        auto *l = new QLabel(m_attrPanel);
        l->setObjectName(QStringLiteral("lblAttr%1").arg(i + 1));
        auto *c = new QComboBox(m_attrPanel);
        c->setObjectName(QStringLiteral("cboAttr%1").arg(i + 1));
        c->setMinimumWidth(140);
        attrGrid->addWidget(l, i, 0);
        attrGrid->addWidget(c, i, 1);
        m_labels << l;
        m_lists << c;
    }
    auto *queryButton = new QPushButton(QStringLiteral("查询"), attrBox);
    queryButton->setObjectName(QStringLiteral("btnQuery"));
    queryButton->setAutoDefault(false);
    auto *attrLayout = new QVBoxLayout(attrBox);
    attrLayout->addWidget(m_attrPanel);
    attrLayout->addWidget(queryButton);
    // Stays hidden until a class is selected whose stored values carry a nonzero cateId.
    m_attrPanel->setVisible(false);

    auto *condLayout = new QHBoxLayout(conditions);
    condLayout->addWidget(classBox);
    condLayout->addWidget(attrBox, 1);

    // Row r of the grid shows m_products[r], and showPictureOfRow depends on that match.
    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(QStringLiteral("grdProducts"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("商品条码"), QStringLiteral("商品名称"), QStringLiteral("主要特征")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("imgPicture"));
    m_picture->setScaledContents(true);
    m_picture->setFixedSize(160, 160);
    m_picture->setFrameShape(QFrame::Box);
    auto *middle = new QHBoxLayout;
    middle->addWidget(m_grid, 1);
    middle->addWidget(m_picture);

    auto *result = new QGroupBox(QStringLiteral("生成条码内容"), this);
    m_barcode = new QLineEdit(result);
    m_barcode->setObjectName(QStringLiteral("edtBarcode"));
    m_barcode->setMaxLength(50);
    (new QHBoxLayout(result))->addWidget(m_barcode);

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // With auto-default off, a focused button does not become the dialog's default, so Enter in
    // the barcode box does not press it.
    for (QPushButton *b : {ok, cancel}) b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(conditions);
    layout->addLayout(middle, 1);
    layout->addWidget(result);
    layout->addLayout(buttons);

    connect(m_classList, &QListWidget::currentRowChanged, this, &TFrmCreateBarC::selectClass);
    connect(queryButton, &QPushButton::clicked, this, &TFrmCreateBarC::query);
    // currentCellChanged passes the new row first, and only that argument is taken.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) { showPictureOfRow(row); });
    connect(ok, &QPushButton::clicked, this, &TFrmCreateBarC::confirm);
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_accepted = false;
        reject();
    });

    // A database failure is only logged, and the class list then stays empty.
    try {
        m_classes = BarcodeRules::classes();
    } catch (const DbError &e) {
        qWarning("product classes: %s", qPrintable(e.message()));
    }
    for (const BarcodeRules::ProductClass &c : m_classes) m_classList->addItem(c.name);
}

QString TFrmCreateBarC::barcode() const
{
    return m_barcode->text().trimmed();
}

void TFrmCreateBarC::selectClass(int row)
{
    // When called directly with a row other than the current one, this only moves the list;
    // currentRowChanged then calls it again with that row current, and the second call does the
    // work.
    if (m_classList->currentRow() != row) {
        m_classList->setCurrentRow(row); // comes back here through the signal
        return;
    }
    // Clearing first means an invalid row leaves every combo box empty.
    for (QComboBox *c : m_lists) c->clear();
    if (row < 0 || row >= m_classes.size()) {
        m_attrPanel->setVisible(false);
        return;
    }
    const BarcodeRules::ProductClass &cls = m_classes[row];
    BarcodeRules::ClassValues values;
    QList<BarcodeRules::Attribute> layout;
    // A failed lookup is only logged, and whatever values and layout then hold is still used
    // below.
    try {
        values = BarcodeRules::classValues(cls.name);
        layout = BarcodeRules::attributesOf(cls.name);
    } catch (const DbError &e) {
        qWarning("product class values: %s", qPrintable(e.message()));
    }
    m_attrPanel->setVisible(values.cateId != 0);
    const QStringList labels = BarcodeRules::labelsFor(cls.cateId, layout);
    // Each slot gets a blank first entry, so combo index 0 means no value and index k is the k-th
    // entry of perSlot[i]. For example, with {"红","蓝"}, index 2 is 蓝. A slot whose label is empty
    // is hidden together with its box.
    for (int i = 0; i < BarcodeRules::SlotCount; ++i) {
        m_lists[i]->addItem(QString());
        m_lists[i]->addItems(values.perSlot[i]);
        const bool shown = !labels.value(i).isEmpty();
        m_labels[i]->setText(labels.value(i));
        m_labels[i]->setVisible(shown);
        m_lists[i]->setVisible(shown);
    }
}

void TFrmCreateBarC::query()
{
    const int row = m_classList->currentRow();
    // Without a selected class, nothing happens.
    if (row < 0 || row >= m_classes.size()) return;
    BarcodeRules::Choices choices{};
    // An empty box reports -1, and clamping turns that into 0, the same as the blank entry.
    for (int i = 0; i < BarcodeRules::SlotCount; ++i) choices[i] = std::max(0, m_lists[i]->currentIndex());
    try {
        const QList<BarcodeRules::Attribute> layout = BarcodeRules::layoutOf(m_classes[row].cateId);
        // Both come from the class row, the layout and the choices. If either is empty, only the
        // warning is shown, and the grid and barcode box keep their old contents.
        const auto search = BarcodeRules::searchPrefix(row, layout, choices);
        const auto proposal = BarcodeRules::propose(row, layout, choices);
        if (!search || !proposal) {
            prompter().inform(BarcodeRules::Text::CodeTooWide, BarcodeRules::Text::Caption, Prompter::Icon::Warning);
            return;
        }
        m_products = BarcodeRules::productsUnder(*search);
        // Setting the count to 0 first drops the old items before the grid is sized for the new
        // list.
        m_grid->setRowCount(0);
        m_grid->setRowCount(m_products.size());
        for (int r = 0; r < m_products.size(); ++r) {
            const BarcodeRules::MatchingProduct &p = m_products[r];
            m_grid->setItem(r, 0, new QTableWidgetItem(p.barcode));
            m_grid->setItem(r, 1, new QTableWidgetItem(p.name));
            m_grid->setItem(r, 2, new QTableWidgetItem(p.features));
        }
        // With no products the picture is cleared here, because no current cell will be reported.
        // Otherwise, making cell (0,0) current shows the first picture through currentCellChanged.
        if (m_products.isEmpty()) showPictureOfRow(-1);
        else m_grid->setCurrentCell(0, 0);
        // The proposal replaces any text already typed into the barcode box.
        m_barcode->setText(*proposal);
    } catch (const DbError &e) {
        prompter().inform(e.message(), BarcodeRules::Text::Caption, Prompter::Icon::Error);
    }
}

void TFrmCreateBarC::showPictureOfRow(int row)
{
    // Clearing first means an out-of-range row, an empty picture, an undecodable image or a
    // database error all leave the frame blank.
    m_picture->clear();
    if (row < 0 || row >= m_products.size()) return;
    try {
        const QByteArray bytes = ProductRules::pictureOf(m_products[row].prodId);
        if (bytes.isEmpty()) return;
        const QImage img = DecodeJpeg(bytes);
        if (!img.isNull()) m_picture->setPixmap(QPixmap::fromImage(img));
    } catch (const DbError &e) {
        qWarning("product picture: %s", qPrintable(e.message()));
    }
}

void TFrmCreateBarC::confirm()
{
    const QString code = barcode();
    // barcode() trims the text, so a box of spaces counts as empty and confirming does nothing.
    if (code.isEmpty()) return;
    bool taken = true;
    try {
        // If the check fails, the error is shown and the dialog stays open.
        taken = BarcodeRules::exists(code);
    } catch (const DbError &e) {
        prompter().inform(e.message(), BarcodeRules::Text::Caption, Prompter::Icon::Error);
        return;
    }
    if (taken) {
        prompter().inform(BarcodeRules::Text::Duplicate, BarcodeRules::Text::Caption, Prompter::Icon::Error);
        return;
    }
    // The flag is set before accept() so that it is already true when exec() returns to the
    // caller.
    m_accepted = true;
    accept();
}
