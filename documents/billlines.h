#pragma once
// BillLineGrid: the detail grid a bill window hosts. It shows a BillLineModel with the footer of the
// bill's line columns and adds the entry rules: Enter on the product code jumps to the quantity, Enter
// on the last entry column appends a line, elsewhere it moves one column right; the ellipsis of the
// code column opens the product look-up; the pop-up menu appends, deletes, exports and imports.
#include "datagrid.h"
#include "lineimport.h"
#include "linemodel.h"
#include <functional>

class QAction;
class QMenu;

class BillLineGrid : public DataGrid {
    Q_OBJECT
public:
    // Pop-up menu captions.
    static inline const QString AppendText = QStringLiteral("新增(&I)");
    static inline const QString DeleteText = QStringLiteral("删除(&D)");
    static inline const QString ExportText = QStringLiteral("导出EXCEL");
    static inline const QString ImportText = QStringLiteral("导入EXCEL");
    static inline const QString TotalText = QStringLiteral("合计：");

    explicit BillLineGrid(BillLineModel *model, QWidget *parent = nullptr);

    BillLineModel *lineModel() const { return m_model; }

    // Enter on this field appends a line (default: the last column).
    void setLastEntryField(const QString &field) { m_lastEntryField = field; }
    QString lastEntryField() const;
    void setCollectorFormat(LineImport::CollectorFormat f) { m_collectorFormat = f; }
    LineImport::CollectorFormat collectorFormat() const { return m_collectorFormat; }
    // Called when the focus enters the grid; returning false keeps it out (the host moves it elsewhere).
    void setEnterGuard(std::function<bool()> guard) { m_enterGuard = std::move(guard); }
    // Runs after a line passed its checks, just before it is stored (e.g. a stock question); false keeps the
    // user on the line without a further message.
    void setLineGuard(std::function<bool(int line)> guard) { m_lineGuard = std::move(guard); }
    // Runs before the product look-up window opens; false opens nothing (the host said why).
    void setLookUpGuard(std::function<bool()> guard) { m_lookUpGuard = std::move(guard); }

    // A posted bill's grid: no typing, appending, deleting or importing.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;

    // Current line (model row) and column; -1 when none.
    int currentLine() const;
    int currentColumn() const;
    void setCurrent(int line, int column);

    // Commits an open cell editor and runs the current line's checks; shows the refusal as an error box.
    bool postLine();
    // "新增(&I)": stores the current line (checks) and appends an empty one; false when refused.
    bool appendLine();
    // "删除(&D)": removes the current line.
    void deleteCurrentLine();
    // The ellipsis of the code column: product look-up; true when a product was chosen into the line.
    bool lookUpProduct(int line);
    // "导入EXCEL" / "采集器导入" / "导出EXCEL".
    int importFromExcel();
    int importFromCollector();
    bool exportLines();

    // Enter as the grid handles it: at (line, column) of the model; returns the new current column.
    void enterPressed();

    QMenu *popupMenu() const { return m_menu; }
    QAction *appendAction() const { return m_append; }
    QAction *deleteAction() const { return m_delete; }
    QAction *exportAction() const { return m_export; }
    QAction *importAction() const { return m_import; }

signals:
    // A product was chosen through the look-up window (the bill may overwrite the price, set the cost).
    void productLookedUp(int line, const QString &code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupFooter();

    BillLineModel *m_model;
    QString m_lastEntryField;
    LineImport::CollectorFormat m_collectorFormat = LineImport::CollectorFormat::A;
    std::function<bool()> m_enterGuard;
    std::function<bool(int)> m_lineGuard;
    std::function<bool()> m_lookUpGuard;
    QMenu *m_menu;
    QAction *m_append;
    QAction *m_delete;
    QAction *m_export;
    QAction *m_import;
};
