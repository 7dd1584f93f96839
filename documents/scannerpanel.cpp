/*
 * ScannerEntry turns a scanned barcode into a bill line and a typed count into that line's
 * quantity, and ScannerPanel is the hidden two-box strip whose Enter keys drive it. The usual path
 * is Enter in the barcode box, then scan, then focus on the quantity box, then Enter, then
 * enterQuantity, then the line's checks, then a new line and focus back on the barcode box. In
 * barcode-only mode the quantity step runs at once with an empty count. The entry remembers the
 * scanned line and the package size between the two calls, so the package multiply only works when
 * scan came first.
 */
#include "scannerpanel.h"
#include "billlines.h"
#include "prompter.h"
#include "session.h"
#include "tfrm.h"
#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

using BillLines::EntryPath;

int ScannerEntry::scan(const QString &barcode)
{
    // Reuses the last line while it is still blank, else appends one. An empty model gives -1
    // here, so a line is appended.
    int line = m_model.lineCount() - 1;
    if (line < 0 || !m_model.isBlankLine(line)) line = m_model.appendLine();
    m_line = line;
    const QSqlDatabase db = m_model.database();
    // Unit barcodes are tried first, so a code known both as a unit and a package barcode is
    // entered as a unit.
    if (auto p = BillLines::productByBarcode(db, barcode)) {
        m_model.enterProduct(line, *p, EntryPath::UnitBarcode);
        m_model.setLineValue(line, m_countField, Quantity(1).toString());
        m_packageSize.reset();
    } else if (m_unitOnly) {
        m_packageSize.reset();
    } else if (auto pk = BillLines::productByPackageBarcode(db, barcode)) {
        m_model.enterProduct(line, *pk, EntryPath::PackageBarcode);
        m_packageSize = pk->packageSize();
        // The count starts at the package size, e.g. 12 for a package of 12, until a quantity is
        // typed.
        m_model.setLineValue(line, m_countField, m_packageSize->toString());
    }
    return line;
}

QString ScannerEntry::enterQuantity(const QString &typed)
{
    // No scan yet, or the remembered line was removed, so the last line is used. With no lines at
    // all it reports success and changes nothing.
    if (m_line < 0 || m_line >= m_model.lineCount()) {
        m_line = m_model.lineCount() - 1;
        if (m_line < 0) return {};
    }
    const QString t = typed.trimmed();
    if (!t.isEmpty()) {
        // A quantity that is not a number keeps the scanned one.
        if (auto q = Quantity::parse(t)) {
            Quantity total = *q;
            // A package scan multiplies the typed count: 3 typed on a package of 12 stores 36.
            // After a unit scan the typed 3 is stored as it is.
            if (m_packageSize) total = toQuantity(toMoney(*q) * *m_packageSize);
            m_model.setLineValue(m_line, m_countField, total.toString());
        }
    }
    // On a refusal m_line stays on this line, so the next Enter checks it again.
    const QString refusal = m_model.checkLine(m_line);
    if (!refusal.isEmpty()) return refusal;
    // The new line is blank, so the next scan fills it instead of appending another.
    m_line = m_model.appendLine();
    return {};
}

// The entry works on the grid's own line model, so the grid and its model must exist when the
// panel is built.
ScannerPanel::ScannerPanel(BillLineGrid *grid, QWidget *parent)
    : QWidget(parent), m_grid(grid), m_entry(*grid->lineModel())
{
    setObjectName(QStringLiteral("ScannerPanel"));
    m_barcodeLabel = new QLabel(BarcodeLabel, this);
    m_barcode = new QLineEdit(this);
    m_barcode->setObjectName(QStringLiteral("edtBarcode"));
    m_barcodeLabel->setBuddy(m_barcode);
    m_quantityLabel = new QLabel(QuantityLabel, this);
    m_quantity = new QLineEdit(this);
    m_quantity->setObjectName(QStringLiteral("edtScanQty"));
    m_quantity->setMaxLength(5);
    // At most five digits, with no sign or decimal point. An empty box is allowed and keeps the
    // scanned count.
    m_quantity->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), m_quantity));
    m_quantityLabel->setBuddy(m_quantity);
    for (QLineEdit *e : {m_barcode, m_quantity}) {
        e->setProperty(enterwalk::KeepEnterProperty, true);
        // Enter in both boxes is handled by eventFilter below.
        e->installEventFilter(this);
    }
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_barcodeLabel);
    layout->addWidget(m_barcode, 2);
    layout->addWidget(m_quantityLabel);
    layout->addWidget(m_quantity, 1);
    hide();
}

void ScannerPanel::attachToggle(QAbstractButton *button)
{
    m_toggle = button;
    connect(button, &QAbstractButton::clicked, this, &ScannerPanel::toggle);
    updateToggle();
}

void ScannerPanel::toggle()
{
    setPanelVisible(isHidden());
}

void ScannerPanel::setPanelVisible(bool visible)
{
    setVisible(visible);
    if (visible) {
        // Selecting the old text lets the next scan overwrite it.
        m_barcode->selectAll();
        m_barcode->setFocus();
    }
    updateToggle();
}

void ScannerPanel::setBarcodeOnly(bool on)
{
    m_barcodeOnly = on;
    m_quantityLabel->setHidden(on);
    m_quantity->setHidden(on);
}

void ScannerPanel::setBarcodeLabel(const QString &text)
{
    m_barcodeLabel->setText(text);
}

void ScannerPanel::updateToggle()
{
    if (!m_toggle) return;
    const bool shown = !isHidden();
    m_toggle->setText(shown ? HideText : ShowText);
    // The caption offers the opposite action, and it is red while the panel is shown.
    m_toggle->setStyleSheet(shown ? QStringLiteral("color: red;") : QString());
}

void ScannerPanel::barcodeEntered()
{
    const int line = m_entry.scan(m_barcode->text().trimmed());
    // Barcode-only mode stores the line without asking for a count, and the focus stays in the
    // barcode box.
    if (m_barcodeOnly) {
        // A code that is not found adds nothing; a found one is stored and the next line started.
        if (!m_grid->lineModel()->isBlankLine(line)) {
            const QString refusal = m_entry.enterQuantity(QString());
            if (!refusal.isEmpty()) prompter().inform(refusal, session().BoxCaption, Prompter::Icon::Error);
        }
        // After a stored line this is the newly appended line; after a refusal or an unknown code
        // it is the same line.
        m_grid->setCurrent(m_entry.line(), 0);
        m_barcode->selectAll();
        m_barcode->setFocus();
        return;
    }
    m_grid->setCurrent(line, 0);
    m_quantity->selectAll();
    m_quantity->setFocus();
}

void ScannerPanel::quantityEntered()
{
    const QString refusal = m_entry.enterQuantity(m_quantity->text());
    // The focus stays in the quantity box so the count can be corrected.
    if (!refusal.isEmpty()) {
        prompter().inform(refusal, session().BoxCaption, Prompter::Icon::Error);
        return;
    }
    m_grid->setCurrent(m_entry.line(), 0);
    m_barcode->selectAll();
    m_barcode->setFocus();
}

bool ScannerPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Returning true consumes the key, so Enter does not also reach a default button or
            // other handlers.
            if (watched == m_barcode) { barcodeEntered(); return true; }
            if (watched == m_quantity) { quantityEntered(); return true; }
        }
    }
    return QWidget::eventFilter(watched, event);
}
