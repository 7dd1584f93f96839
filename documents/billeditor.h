#pragma once
// BillEditor: the window every bill is edited in. Holds the cached bill (BillDocument), its line grid,
// the lifecycle buttons and the stamp; a concrete bill adds its header fields, tool strip and rules.
#include "billdescriptor.h"
#include "billlines.h"
#include "tfrm.h"
#include <QPointer>
#include <memory>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolBar;
class QVBoxLayout;

// The red ellipse with "已作废" / "已过帐" over the header.
class BillStamp : public QWidget {
    Q_OBJECT
public:
    explicit BillStamp(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    QSize sizeHint() const override { return {150, 60}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

class BillEditor : public TFrm {
    Q_OBJECT
public:
    static inline const QString SaveQuestion = QStringLiteral("此单暂未过帐,你要过帐保存吗?");
    static inline const QString SavedMessage = QStringLiteral("恭喜！您已成功保存！");
    static inline const QString SaveFailedMessage = QStringLiteral("抱歉！您的保存失败！");

    // Printing of a bill kind (by master table), registered by whoever provides it.
    using PrintHandler = std::function<void(BillEditor &)>;
    static void setPrintHandler(const QString &masterTable, PrintHandler handler);
    // "打印(&P)" is enabled only when the bill kind has a print handler.
    static bool hasPrintHandler(const QString &masterTable);
    // Property of a yellow-marked field.
    static constexpr const char *MarkedProperty = "markedYellow";
    // Property of a tool-strip action that changes the lines (disabled while the bill is posted).
    static constexpr const char *EditsLinesProperty = "editsLines";

    // Copies the process-wide hand-over flags (IsReturnBill, IsCashSale); they are not read again.
    BillEditor(const BillDescriptor &descriptor, std::shared_ptr<BillRules> rules, QWidget *parent = nullptr);
    ~BillEditor() override;

    BillDocument &document() { return *m_doc; }
    const BillDocument &document() const { return *m_doc; }
    bool IsReturnBill() const { return m_doc->isReturnBill(); }
    bool IsCashSale() const { return m_doc->isCashSale(); }
    int LineCounter() const { return m_doc->lineCounter(); }
    BillState state() const { return m_doc->state(); }

    // false: the editor starts a new bill when shown; true: a bill was loaded with OpenBill.
    bool OpenExisting() const { return m_openExisting; }
    void setOpenExisting(bool existing) { m_openExisting = existing; }
    // Loads an existing bill into the editor (OpenExisting := true); false when there is no such bill.
    bool OpenBill(const QString &billId);

    void NewBill();
    bool ValidateBill();
    bool SaveBill();
    void CancelEdit();
    void VoidBill();
    void ReuseBill();
    bool PostBill();
    bool ReverseBill();
    void RefreshBillState();
    void ShowBillState(BillState state);

    BillLineGrid *grid() const { return m_grid; }
    BillLineModel *linesModel() const { return m_lines; }
    BillStamp *stamp() const { return m_stamp; }
    // Caps the header fields named after master columns at their width and every date editor at the bill
    // date range (run when the window is first shown).
    void applyFieldLimits();
    // Appends a line and makes it current; returns its index.
    int addLine();
    void deleteCurrentLine();
    int currentLine() const;

protected:
    // The concrete bill fills these.
    QGridLayout *headerLayout() const { return m_headerLayout; }
    QToolBar *toolStrip() const { return m_toolStrip; }
    QVBoxLayout *bottomArea() const { return m_bottom; }
    QLabel *titleLabel() const { return m_title; }
    QVBoxLayout *buttonColumn() const { return m_buttons; }

    // Shows the master row in the header widgets (after NewBill, OpenBill and a failed save).
    virtual void showHeader() {}
    // Fixed drop-down choices of a new bill, written into the master row (NewBill step 6).
    virtual void newBillDefaults() {}
    // The header widget of a checked field (for focus and colour).
    virtual QWidget *fieldWidget(BillDocument::Field) const { return nullptr; }
    // The header widget of a master column named by the rules' header check (painted yellow and focused).
    virtual QWidget *columnWidget(const QString &column) const { Q_UNUSED(column); return nullptr; }
    // Runs before a save checks anything (e.g. the current line's guard); false stops the save silently.
    virtual bool beforeSave() { return true; }
    // Runs before a posting; false stops it silently (the bill asked its own question).
    virtual bool confirmPost() { return true; }
    // A product entered into a line by any path (after the model set code and price).
    virtual void productEntered(int line, const QString &code, BillLines::EntryPath path)
    { Q_UNUSED(line); Q_UNUSED(code); Q_UNUSED(path); }
    virtual void printBill();
    // The grid and row that show a document line (-1: none); a bill with more than one grid overrides it.
    virtual std::pair<BillLineGrid *, int> gridRowOf(int documentLine) const { return {m_grid, documentLine}; }
    // The editable number is painted aqua while it has the focus.
    void watchNumberField(QWidget *w);

    // Paints a field yellow until it is changed or left.
    void markField(QWidget *w);
    void clearMark(QWidget *w);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    void refreshAll();

private:
    void warn(const QString &text);
    void commitOpenCell();
    void showLineRefusal(const BillDocument::Check &c);
    void placeStamp();
    // Header, lines and line-changing tools follow the bill's read-only state.
    void applyReadOnly();

    std::unique_ptr<BillDocument> m_doc;
    bool m_openExisting = false;
    bool m_started = false;
    bool m_sized = false;
    std::unique_ptr<DocumentLineStore<BillDocument>> m_store;
    BillLineModel *m_lines = nullptr;
    BillLineGrid *m_grid = nullptr;
    QLabel *m_title = nullptr;
    BillStamp *m_stamp = nullptr;
    QGridLayout *m_headerLayout = nullptr;
    QToolBar *m_toolStrip = nullptr;
    QVBoxLayout *m_bottom = nullptr;
    QVBoxLayout *m_buttons = nullptr;
    QPushButton *m_void = nullptr;
    QPushButton *m_reuse = nullptr;
    QPushButton *m_post = nullptr;
    QPushButton *m_reverse = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_cancel = nullptr;
};
