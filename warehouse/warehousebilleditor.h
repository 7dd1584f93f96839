#pragma once
// The editor of every warehouse bill: a header built from the kind's fields, the line grid and the
// kind's extras (shortage question, book quantities, kit). Its objectName is the kind's window name
// (TFrmStorChanEdit, TFrmOrthStocEdit, TFrmStorChecEdit, TFrmTakeOutEdit, TFrmStockInEdit, TFrmAsseEdit,
// TFrmDisAsseEdit).
#include "billeditor.h"
#include "warehousebills.h"
#include <QHash>

class QLabel;
class QLineEdit;
class ScannerPanel;

class WarehouseBillEditor : public BillEditor {
    Q_OBJECT
public:
    explicit WarehouseBillEditor(WarehouseBills::Kind kind, QWidget *parent = nullptr);

    WarehouseBills::Kind kind() const { return m_kind; }
    // The header widget bound to a master column (named after it), nullptr when none.
    QWidget *headerWidget(const QString &column) const { return m_fields.value(column.toLower()); }
    // The kit chosen by code (assembly, disassembly); false when the code is unknown.
    bool setKit(const QString &code);
    // ShortageCheck of a line of an issuing bill; false when the user answered No. A line the user already
    // let go short is not asked about again while its product, quantity and warehouse stay the same.
    bool shortageGuard(int line);

protected:
    void showHeader() override;
    void newBillDefaults() override;
    QWidget *fieldWidget(BillDocument::Field field) const override;
    QWidget *columnWidget(const QString &column) const override;
    void productEntered(int line, const QString &code, BillLines::EntryPath path) override;
    bool beforeSave() override;
    bool confirmPost() override;

private:
    WarehouseBillEditor(WarehouseBills::Kind kind, std::shared_ptr<WarehouseBills::Rules> rules, QWidget *parent);
    enum class Input { Number, Date, Employee, Warehouse, IOType, Text, Kit, KitQuantity };
    struct Field {
        QString column;
        QString label;
        Input input;
    };
    QList<Field> fields() const;
    // Other stock-out, material return: from the stored flag, else the mode the window was created in.
    bool isReturnVariant() const;
    void buildHeader();
    void wireLines();
    void bind(const Field &f, QWidget *w);
    void showKit();
    void setCaptions();
    void recountLine(int line);

    WarehouseBills::Kind m_kind;
    std::shared_ptr<WarehouseBills::Rules> m_rules;
    QHash<QString, QWidget *> m_fields;   // by lower-case column
    QHash<QString, QLabel *> m_labels;    // by lower-case column
    QLineEdit *m_kitSpec = nullptr;
    QLineEdit *m_kitUnit = nullptr;
    ScannerPanel *m_scanner = nullptr;
    bool m_filling = false;
    // Lines answered Yes: product, quantity and warehouse by line (forgotten when lines are reloaded or removed).
    QHash<int, QString> m_shortAccepted;
};

// Window factories of the editors and their OpenBillEditor kinds.
void registerWarehouseEditWindows();
