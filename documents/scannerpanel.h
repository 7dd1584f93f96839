#pragma once
// Barcode scanner entry: ScannerEntry holds the rules (unit and package barcodes, the remembered
// package size), ScannerPanel the hidden panel with the barcode and quantity boxes.
#include "linemodel.h"
#include <QWidget>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class BillLineGrid;

class ScannerEntry {
public:
    explicit ScannerEntry(BillLineModel &model) : m_model(model) {}

    // Enter in the barcode box: uses the last line while it is blank, else appends one; a unit barcode
    // sets quantity 1 and forgets the package size, a package barcode sets quantity BagQty and remembers it.
    // Returns the line; the product stays blank when the code is unknown.
    int scan(const QString &barcode);
    // Enter in the quantity box: quantity := typed × package size (or the typed number), then the line's
    // checks; on success a new line is appended. Returns the refusal, "" on success.
    QString enterQuantity(const QString &typed);

    // Package barcodes are not known (an unknown code leaves the line empty) and nothing is multiplied.
    void setUnitBarcodesOnly(bool on) { m_unitOnly = on; }
    // The line field a scan and a typed count fill (default the quantity; a stock check counts NowStrore).
    void setCountField(const QString &field) { m_countField = field; }

    int line() const { return m_line; }
    std::optional<Quantity> packageSize() const { return m_packageSize; }
    void clearPackageSize() { m_packageSize.reset(); }

private:
    BillLineModel &m_model;
    int m_line = -1;
    std::optional<Quantity> m_packageSize;
    bool m_unitOnly = false;
    QString m_countField = BillLineModel::QuantityField;
};

class ScannerPanel : public QWidget {
    Q_OBJECT
public:
    static inline const QString ShowText = QStringLiteral("使用扫描器输入");
    static inline const QString HideText = QStringLiteral("取消扫描器输入");
    static inline const QString BarcodeLabel = QStringLiteral("条 码");
    static inline const QString QuantityLabel = QStringLiteral("数量");

    // Hidden until toggled.
    explicit ScannerPanel(BillLineGrid *grid, QWidget *parent = nullptr);

    // The tool-strip button that shows and hides the panel; its caption follows the panel.
    void attachToggle(QAbstractButton *button);
    void toggle();
    void setPanelVisible(bool visible);
    // The barcode box alone: each scan is one line and the next line is started at once.
    void setBarcodeOnly(bool on);
    void setBarcodeLabel(const QString &text);

    ScannerEntry &entry() { return m_entry; }
    QLineEdit *barcodeBox() const { return m_barcode; }
    QLineEdit *quantityBox() const { return m_quantity; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void barcodeEntered();
    void quantityEntered();
    void updateToggle();

    BillLineGrid *m_grid;
    ScannerEntry m_entry;
    QLabel *m_barcodeLabel;
    QLabel *m_quantityLabel;
    QLineEdit *m_barcode;
    QLineEdit *m_quantity;
    bool m_barcodeOnly = false;
    QAbstractButton *m_toggle = nullptr;
};
