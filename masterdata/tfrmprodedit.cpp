/*
 * The product editor form: it lays out the product fields, fills the unit and category look-ups,
 * and either starts a new product under the next free number or loads a stored one for changes.
 * current() turns the fields back into a ProductRules::Product, which save() hands to
 * ProductRules::save as an insert or an update according to m_mode and m_originalId. m_loading is
 * shared by every fill routine: while it is set, change signals do not raise m_modified. A
 * file-level registry of constructed editors lets lastOpened() find the newest one still open.
 * Besides saving, the form manages a JPEG picture, barcode generation and a video capture window.
 */
#include "tfrmprodedit.h"
#include "db.h"
#include "codecs/jpegcodec.h"
#include "prompter.h"
#include "tfrmcreatebarc.h"
#include "showsingleform.h"
#include "tfrmsp.h"
#include "utilty.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Registry of every constructed editor, oldest first; the constructor appends and the destructor
// removes, and QPointer entries turn null once their editor is gone.
QList<QPointer<TFrmProdEdit>> &openDialogs()
{
    static QList<QPointer<TFrmProdEdit>> list;
    return list;
}

// The red star only renders because the label lambda sets Qt::RichText on every label.
QString starred(const QString &label)
{
    return label + QStringLiteral("<font color=\"red\">*</font>");
}

// An empty or blank field means no value (nullopt); any other text goes to Money::parse as
// trimmed.
std::optional<Money> moneyField(const QLineEdit *e)
{
    const QString t = e->text().trimmed();
    if (t.isEmpty()) return std::nullopt;
    return Money::parse(t);
}

// A failed conversion gives nullopt, e.g. "" or "abc" give no value while " 12 " gives 12.
std::optional<int> intField(const QLineEdit *e)
{
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// No value gives empty text; decimals sets the shown precision, 4 for prices and 2 for the bag
// price in fill().
QString moneyText(const std::optional<Money> &m, int decimals = 2)
{
    return m ? m->format(decimals) : QString();
}

} // namespace

TFrmProdEdit::TFrmProdEdit(QWidget *parent) : TFrm(parent)
{
    setObjectName(QStringLiteral("TFrmProdEdit"));
    setWindowTitle(Caption);
    buildUi();
    openDialogs().append(this);
}

// Closes a capture window still open, and drops this editor from the registry so lastOpened() can
// no longer return it.
TFrmProdEdit::~TFrmProdEdit()
{
    if (m_capture) m_capture->close();
    openDialogs().removeAll(QPointer<TFrmProdEdit>(this));
}

// Walks from the newest entry back, skipping null entries and editors that singleform reports as
// not open; nullptr when none qualifies.
TFrmProdEdit *TFrmProdEdit::lastOpened()
{
    auto &list = openDialogs();
    for (int i = list.size() - 1; i >= 0; --i) {
        TFrmProdEdit *d = list[i];
        if (d && singleform::isOpen(d)) return d;
    }
    return nullptr;
}

// Fields sit in a four-column grid: label and field at columns 0-1 and 2-3 of the current row, and
// row advances after each visual row.
void TFrmProdEdit::buildUi()
{
    auto *grid = new QGridLayout;
    int row = 0;
    // textEdited fires only for user typing, not for setText, so programmatic fills never mark the
    // form modified through line edits.
    auto line = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        connect(e, &QLineEdit::textEdited, this, &TFrmProdEdit::markModified);
        return e;
    };
    auto label = [this](const QString &text) {
        auto *l = new QLabel(text, this);
        l->setTextFormat(Qt::RichText);
        return l;
    };
    auto pair = [&](const QString &text, QWidget *w, int col) {
        grid->addWidget(label(text), row, col);
        grid->addWidget(w, row, col + 1);
    };
    // Money fields: optional minus, at most 14 integer digits and 4 decimals, e.g. "-12.3456" is
    // accepted and "1.23456" rejected; the bag price allows 15 integer digits and 2 decimals.
    auto *moneyValidator =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^-?\\d{0,14}(\\.\\d{0,4})?$")), this);
    auto *price2Validator =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^-?\\d{0,15}(\\.\\d{0,2})?$")), this);

    // The number cannot be typed; it comes from ProductRules::nextNumber or from the loaded
    // product.
    m_number = line("EditProdId");
    m_number->setReadOnly(true);
    m_number->setToolTip(NumberHint);
    // Disabled because refreshMemoCode derives it from the name.
    m_memo = line("MemoCode");
    m_memo->setEnabled(false);
    pair(starred(QStringLiteral("货品编号")), m_number, 0);
    pair(QStringLiteral("助记符"), m_memo, 2);
    ++row;

    m_name = line("ProdName");
    m_name->setMaxLength(30);
    connect(m_name, &QLineEdit::editingFinished, this, &TFrmProdEdit::refreshMemoCode);
    pair(starred(QStringLiteral("商品名称")), m_name, 0);
    m_barcode = line("ProdBarCode");
    m_barcode->setMaxLength(50);
    m_random = new QPushButton(QStringLiteral("<<生成条码"), this);
    m_random->setObjectName(QStringLiteral("btnRandomBarcode"));
    m_structured = new QPushButton(QStringLiteral("<<条码生成"), this);
    m_structured->setObjectName(QStringLiteral("btnCreateBarcode"));
    auto *barcodeBox = new QHBoxLayout;
    barcodeBox->setContentsMargins(0, 0, 0, 0);
    barcodeBox->addWidget(m_barcode, 1);
    barcodeBox->addWidget(m_random);
    barcodeBox->addWidget(m_structured);
    grid->addWidget(label(QStringLiteral("条  码")), row, 2);
    grid->addLayout(barcodeBox, row, 3);
    ++row;

    m_spec = line("ProdSpec");
    m_spec->setMaxLength(20);
    m_model = line("Model");
    m_model->setMaxLength(20);
    pair(QStringLiteral("规   格"), m_spec, 0);
    pair(QStringLiteral("型  号"), m_model, 2);
    ++row;

    m_features = line("CharAc");
    m_features->setMaxLength(50);
    grid->addWidget(label(QStringLiteral("主要特点")), row, 0);
    grid->addWidget(m_features, row, 1, 1, 3);
    ++row;

    m_unit = new QComboBox(this);
    m_unit->setObjectName(QStringLiteral("Unit"));
    m_unit->setEditable(true);
    m_unit->lineEdit()->setMaxLength(8);
    // Unlike textEdited, currentTextChanged, currentIndexChanged and toggled also fire on
    // programmatic changes, which is why fills set m_loading.
    connect(m_unit, &QComboBox::currentTextChanged, this, &TFrmProdEdit::markModified);
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("Category"));
    connect(m_category, &QComboBox::currentIndexChanged, this, &TFrmProdEdit::markModified);
    pair(starred(QStringLiteral("单   位")), m_unit, 0);
    pair(QStringLiteral("类   别"), m_category, 2);
    ++row;

    m_priceSale = line("PricSale");
    m_priceStock = line("PricStoc");
    m_special = line("TPrice");
    m_promo = line("CPrice");
    for (QLineEdit *e : {m_priceSale, m_priceStock, m_special, m_promo}) e->setValidator(moneyValidator);
    pair(starred(QStringLiteral("销售价格")), m_priceSale, 0);
    pair(starred(QStringLiteral("进货价格")), m_priceStock, 2);
    ++row;
    pair(QStringLiteral("特   价"), m_special, 0);
    pair(QStringLiteral("促销价"), m_promo, 2);
    ++row;

    m_upper = line("StorUppe");
    m_lower = line("StorLowe");
    // Each int validator is owned by its edit and limits stock bounds to -32768..32767.
    for (QLineEdit *e : {m_upper, m_lower}) e->setValidator(new QIntValidator(-32768, 32767, e));
    pair(QStringLiteral("库存上限"), m_upper, 0);
    pair(QStringLiteral("库存下限"), m_lower, 2);
    ++row;

    auto check = [this](const char *name, const QString &text) {
        auto *c = new QCheckBox(text, this);
        c->setObjectName(QString::fromLatin1(name));
        connect(c, &QCheckBox::toggled, this, &TFrmProdEdit::markModified);
        return c;
    };
    m_inUse = check("UseStat", QStringLiteral("使用状态"));
    m_specialOn = check("IsTj", QStringLiteral("特价开始"));
    m_promoOn = check("IsCj", QStringLiteral("促销开始"));
    auto *checks = new QHBoxLayout;
    checks->addWidget(m_inUse);
    checks->addWidget(m_specialOn);
    checks->addWidget(m_promoOn);
    checks->addStretch();
    grid->addLayout(checks, row, 1, 1, 3);
    ++row;

    m_area = line("ProdArea");
    m_area->setMaxLength(20);
    m_remark = line("Remark1");
    m_remark->setMaxLength(30);
    pair(QStringLiteral("产  地"), m_area, 0);
    pair(QStringLiteral("备 注"), m_remark, 2);
    ++row;

    m_bagBarcode = line("ProdBarcode1");
    m_bagBarcode->setMaxLength(50);
    m_bagQty = line("BagQty");
    // Pack count: digits only, up to 15, no sign.
    m_bagQty->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,15}$")), m_bagQty));
    pair(QStringLiteral("大包装条码"), m_bagBarcode, 0);
    pair(QStringLiteral("包装数"), m_bagQty, 2);
    ++row;
    m_bagUnit = line("Unit1");
    m_bagUnit->setMaxLength(10);
    m_bagPrice = line("PricSale1");
    m_bagPrice->setValidator(price2Validator);
    pair(QStringLiteral("单位"), m_bagUnit, 0);
    pair(QStringLiteral("价格"), m_bagPrice, 2);
    ++row;

    m_pic = new QLabel(this);
    m_pic->setObjectName(QStringLiteral("Pic"));
    m_pic->setScaledContents(true);
    // Scaled contents stretch any picture into the fixed 180x180 box regardless of its aspect
    // ratio.
    m_pic->setFixedSize(180, 180);
    m_pic->setFrameShape(QFrame::Box);
    m_loadPic = new QPushButton(QStringLiteral("载入图片"), this);
    m_loadPic->setObjectName(QStringLiteral("btnLoadPicture"));
    m_clearPic = new QPushButton(QStringLiteral("清除图片"), this);
    m_clearPic->setObjectName(QStringLiteral("btnClearPicture"));
    auto *picBox = new QVBoxLayout;
    picBox->addWidget(m_pic);
    picBox->addWidget(m_loadPic);
    picBox->addWidget(m_clearPic);
    picBox->addStretch();

    m_save = new QPushButton(QStringLiteral("保存(&S)"), this);
    m_save->setObjectName(QStringLiteral("btnSave"));
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_video = new QPushButton(OpenVideo, this);
    m_video->setObjectName(QStringLiteral("btnVideo"));
    // Without this, Enter in a line edit could trigger one of these buttons.
    for (QPushButton *b : {m_save, m_cancel, m_video, m_random, m_structured, m_loadPic, m_clearPic})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_video);
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);

    auto *top = new QHBoxLayout;
    top->addLayout(grid, 1);
    top->addLayout(picBox);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // The flag is cleared before close() so the closing form no longer reports unsaved edits.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_modified = false;
        close();
    });
    connect(m_video, &QPushButton::clicked, this, &TFrmProdEdit::toggleVideo);
    // setText does not emit textEdited, so the generated barcode must mark the form modified
    // itself.
    connect(m_random, &QPushButton::clicked, this, [this] {
        m_barcode->setText(ProductRules::randomBarcode());
        markModified();
    });
    connect(m_structured, &QPushButton::clicked, this, &TFrmProdEdit::createBarcode);
    connect(m_loadPic, &QPushButton::clicked, this, &TFrmProdEdit::loadPictureFile);
    // An empty array leaves the label blank and is stored as no picture.
    connect(m_clearPic, &QPushButton::clicked, this, [this] { setPicture({}); });

    setTabOrder(m_name, m_barcode);
}

// Restores the caller's m_loading afterwards instead of clearing it, so it can run inside another
// fill without ending that guard early.
void TFrmProdEdit::fillLookups()
{
    const bool was = m_loading;
    m_loading = true;
    m_unit->clear();
    m_category->clear();
    try {
        m_unit->addItems(ProductRules::unitNames());
        // Index 0 is a blank entry with empty data, so "no category" saves as an empty string;
        // other items carry the id as text.
        m_category->addItem(QString(), QString());
        const QList<ProductRules::Category> all = ProductRules::categories();
        for (const ProductRules::Category &c : all) m_category->addItem(c.name, QString::number(c.id));
    } catch (const DbError &e) {
        qWarning("product look-ups: %s", qPrintable(e.message()));
    }
    m_unit->setCurrentIndex(-1);
    m_unit->setEditText(QString());
    m_loading = was;
}

// Resets every field to the new-product defaults: in use checked, special and promotion off, blank
// category, no picture. It always leaves m_loading false, so callers needing the guard afterwards
// set it again.
void TFrmProdEdit::clearFields()
{
    m_loading = true;
    for (QLineEdit *e : {m_number, m_memo, m_name, m_barcode, m_spec, m_model, m_features, m_priceSale, m_priceStock,
                         m_special, m_promo, m_upper, m_lower, m_area, m_remark, m_bagBarcode, m_bagQty, m_bagUnit,
                         m_bagPrice})
        e->clear();
    m_unit->setCurrentIndex(-1);
    m_unit->setEditText(QString());
    m_category->setCurrentIndex(0);
    m_inUse->setChecked(true);
    m_specialOn->setChecked(false);
    m_promoOn->setChecked(false);
    m_picture.clear();
    showPicture();
    m_loading = false;
}

// On a number lookup error the user is told and false returned, with the fields already cleared
// and the mode set to New.
bool TFrmProdEdit::startNew(const QString &categoryId)
{
    m_mode = Mode::New;
    m_originalId.clear();
    fillLookups();
    clearFields();
    QString number;
    try {
        number = ProductRules::nextNumber();
    } catch (const DbError &e) {
        prompter().inform(e.message(), ProductRules::Text::Caption, Prompter::Icon::Error);
        return false;
    }
    m_loading = true;
    m_number->setText(number);
    if (!categoryId.isEmpty()) {
        // The id is trimmed before lookup; an id with no matching item leaves the blank category.
        const int i = m_category->findData(categoryId.trimmed());
        if (i >= 0) m_category->setCurrentIndex(i);
    }
    m_loading = false;
    m_modified = false;
    m_name->setFocus();
    return true;
}

// Returns false without touching mode or fields when loading throws or finds no product.
bool TFrmProdEdit::openProduct(const QString &prodId)
{
    std::optional<ProductRules::Product> p;
    try {
        p = ProductRules::load(prodId);
    } catch (const DbError &e) {
        qWarning("product load: %s", qPrintable(e.message()));
    }
    if (!p) return false;
    m_mode = Mode::Modify;
    m_originalId = p->prodId;
    fillLookups();
    fill(*p);
    m_modified = false;
    m_name->setFocus();
    return true;
}

// Unit text missing from the look-up list still shows, as free edit text.
void TFrmProdEdit::fill(const ProductRules::Product &p)
{
    clearFields();
    m_loading = true;
    m_number->setText(p.editProdId);
    m_memo->setText(p.memoCode);
    m_name->setText(p.name);
    m_barcode->setText(p.barcode);
    m_spec->setText(p.prodSpec);
    m_model->setText(p.model);
    m_features->setText(p.features);
    const int u = m_unit->findText(p.unit);
    if (u >= 0) m_unit->setCurrentIndex(u);
    else m_unit->setEditText(p.unit);
    const int c = m_category->findData(p.category);
    // A stored category not in the list is appended with that value as both text and data, so
    // saving writes it back unchanged.
    if (c >= 0) {
        m_category->setCurrentIndex(c);
    } else if (!p.category.isEmpty()) {
        // A category that is gone: keep the stored value.
        m_category->addItem(p.category, p.category);
        m_category->setCurrentIndex(m_category->count() - 1);
    }
    // Four decimals match what the money validator accepts for these fields.
    m_priceSale->setText(moneyText(p.priceSale, 4));
    m_priceStock->setText(moneyText(p.priceStock, 4));
    m_special->setText(moneyText(p.specialPrice, 4));
    m_promo->setText(moneyText(p.promoPrice, 4));
    m_upper->setText(p.stockUpper ? QString::number(*p.stockUpper) : QString());
    m_lower->setText(p.stockLower ? QString::number(*p.stockLower) : QString());
    m_inUse->setChecked(p.inUse);
    m_specialOn->setChecked(p.specialOn);
    m_promoOn->setChecked(p.promoOn);
    m_area->setText(p.area);
    m_remark->setText(p.remark);
    m_bagBarcode->setText(p.bagBarcode);
    m_bagQty->setText(p.bagQty ? QString::number(*p.bagQty) : QString());
    m_bagUnit->setText(p.bagUnit);
    m_bagPrice->setText(moneyText(p.bagPrice, 2));
    m_picture = p.picture;
    showPicture();
    m_loading = false;
}

ProductRules::Product TFrmProdEdit::current() const
{
    ProductRules::Product p;
    // In Modify mode the key stays the id the product was loaded with, even if the shown number
    // differs; for a new product both come from the number field.
    p.prodId = m_mode == Mode::Modify ? m_originalId : m_number->text().trimmed();
    p.editProdId = m_number->text().trimmed();
    p.barcode = m_barcode->text().trimmed();
    p.memoCode = m_memo->text().trimmed();
    p.name = m_name->text().trimmed();
    p.prodSpec = m_spec->text().trimmed();
    p.model = m_model->text().trimmed();
    p.category = m_category->currentData().toString();
    p.area = m_area->text().trimmed();
    p.unit = m_unit->currentText().trimmed();
    p.priceSale = moneyField(m_priceSale);
    p.priceStock = moneyField(m_priceStock);
    p.specialPrice = moneyField(m_special);
    p.promoPrice = moneyField(m_promo);
    p.specialOn = m_specialOn->isChecked();
    p.promoOn = m_promoOn->isChecked();
    p.stockUpper = intField(m_upper);
    p.stockLower = intField(m_lower);
    p.inUse = m_inUse->isChecked();
    p.features = m_features->text().trimmed();
    p.remark = m_remark->text().trimmed();
    p.picture = m_picture;
    p.bagBarcode = m_bagBarcode->text().trimmed();
    bool ok = false;
    // An empty or non-numeric pack count leaves bagQty unset rather than zero.
    const qint64 bag = m_bagQty->text().trimmed().toLongLong(&ok);
    if (ok) p.bagQty = bag;
    p.bagUnit = m_bagUnit->text().trimmed();
    p.bagPrice = moneyField(m_bagPrice);
    return p;
}

void TFrmProdEdit::markModified()
{
    // Only user changes count: anything set while m_loading is true is ignored.
    if (!m_loading) m_modified = true;
}

void TFrmProdEdit::refreshMemoCode()
{
    // Marks the form modified only when the derived code actually differs from the shown one.
    const QString memo = ProductRules::memoCodeOf(m_name->text());
    if (memo != m_memo->text()) {
        m_memo->setText(memo);
        markModified();
    }
}

void TFrmProdEdit::setPicture(const QByteArray &jpeg)
{
    m_picture = jpeg;
    showPicture();
    markModified();
}

// Bytes that do not decode leave the label empty while m_picture keeps them, so they are still
// saved.
void TFrmProdEdit::showPicture()
{
    m_pic->clear();
    if (m_picture.isEmpty()) return;
    const QImage img = DecodeJpeg(m_picture);
    if (!img.isNull()) m_pic->setPixmap(QPixmap::fromImage(img));
}

bool TFrmProdEdit::save()
{
    // Skipped for an empty name, so a failed save of a nameless product does not blank the memo
    // code.
    if (!m_name->text().trimmed().isEmpty()) refreshMemoCode();
    ProductRules::Product p = current();
    const ProductRules::SaveResult r = ProductRules::save(p, m_mode == Mode::New, m_originalId);
    // Failed shows an error icon, any other non-saved status a warning; the form stays modified
    // and focused on the name for another try.
    if (r.status != ProductRules::SaveStatus::Saved) {
        if (!r.error.isEmpty()) qWarning("product save: %s", qPrintable(r.error));
        const auto icon = r.status == ProductRules::SaveStatus::Failed ? Prompter::Icon::Error
                                                                        : Prompter::Icon::Warning;
        prompter().inform(ProductRules::messageOf(r.status), ProductRules::Text::Caption, icon);
        // The number cannot be typed: when another workstation took it meanwhile, take the next one.
        if (m_mode == Mode::New && r.status == ProductRules::SaveStatus::Failed
            && ValueExists(QStringLiteral("Products"), QStringLiteral("ProdId"), p.editProdId)) {
            try {
                m_number->setText(ProductRules::nextNumber());
            } catch (const DbError &e) {
                qWarning("product number: %s", qPrintable(e.message()));
            }
        }
        m_modified = true;
        m_name->setFocus();
        return false;
    }
    // Listeners hear of the save before the form closes or resets for the next product.
    emit productSaved(p.prodId);
    if (m_mode == Mode::Modify) {
        m_originalId = p.prodId;
        m_modified = false;
        prompter().inform(ProductRules::Text::Saved, ProductRules::Text::Caption, Prompter::Icon::Information);
        close();
        return true;
    }
    // New mode: the next product starts at once.
    if (!startNew()) {
        m_modified = false;
        return true;
    }
    m_name->setFocus();
    return true;
}

// A second press closes the open capture window; its closed or destroyed handler then restores the
// button text.
void TFrmProdEdit::toggleVideo()
{
    if (m_capture) {
        m_capture->close();
        return;
    }
    auto *sp = new TFrmSP;
    m_capture = sp;
    m_video->setText(CloseVideo);
    connect(sp, &QObject::destroyed, this, [this] { m_video->setText(OpenVideo); });
    connect(sp, &TFrmSP::closed, this, [this] { m_video->setText(OpenVideo); });
    // Inside an MDI area the capture sub-window is placed just right of this editor's sub-window
    // at the same top; otherwise the top-level window goes right of this frame.
    QMdiSubWindow *mine = subWindow();
    if (mine && mine->mdiArea()) {
        QMdiSubWindow *sub = sp->showInArea(mine->mdiArea());
        sub->move(mine->geometry().right() + 1, mine->geometry().top());
    } else {
        const QRect g = frameGeometry();
        sp->move(g.right() + 1, g.top());
        sp->show();
    }
    // Capture starts only after the window is shown and placed.
    sp->start();
}

// Any image QImage can read is re-encoded as JPEG; an unreadable file or empty encoding warns and
// keeps the current picture.
void TFrmProdEdit::loadPictureFile()
{
    const QString file = prompter().openFileName(QStringLiteral("载入图片"), QString(),
                                                 QStringLiteral("图片文件 (*.jpg *.jpeg *.png *.bmp)"));
    if (file.isEmpty()) return;
    const QImage img(file);
    const QByteArray jpeg = img.isNull() ? QByteArray() : EncodeJpeg(img);
    if (jpeg.isEmpty()) {
        prompter().inform(NoPictureFile, ProductRules::Text::Caption, Prompter::Icon::Warning);
        return;
    }
    setPicture(jpeg);
}

void TFrmProdEdit::createBarcode()
{
    // The QPointer turns null if the dialog is deleted during exec, so the checks below never
    // touch a freed dialog.
    QPointer<TFrmCreateBarC> dlg = new TFrmCreateBarC(this);
    prompter().exec(dlg);
    // Only an accepted barcode replaces the field; cancelling leaves the text and the modified
    // flag as they were.
    if (dlg && dlg->isBarcodeAccepted()) {
        m_barcode->setText(dlg->barcode());
        markModified();
    }
    if (dlg) dlg->deleteLater();
}
