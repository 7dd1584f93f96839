#pragma once
// BillList: the browse window of one bill kind in one variant ("销售单浏览", "销售退货单浏览", ...), with
// new, modify, delete, find, refresh and print. The rules (statement, loading, deletion) are plain
// functions in BillLists so that they can be used and tested without the window.
#include "billquerydialog.h"
#include "keysetpager.h"
#include "tfrm.h"
#include <QSqlDatabase>
#include <optional>

class DataGrid;
class QPushButton;

struct BillListColumn {
    enum class Kind { Text, Date, Flag };
    QString caption;
    QString field;            // a selected master column, or PartyNameField
    Kind kind = Kind::Text;
    QString returnCaption;    // caption in return mode ("" = same)
};

struct BillListSpec {
    static inline const QString PartyNameField = QStringLiteral("PartyName");

    QString masterTable;      // "SaleMaster"
    QString keyColumn;        // "SaleId"
    QString numberColumn;     // "EditSaleId"
    QStringList selectColumns; // master columns read, in order (key first)
    QString partyColumn;      // "CustId" ("" when the bill has no party)
    QString partyTable;       // "Customers"
    QString partyKey;         // "CustId"
    QString partyNameColumn;  // "CustName"
    QList<BillListColumn> columns; // the grid's visible columns
    QString countField;       // its footer shows "记录数：" and the row count
    QStringList sumFields;    // selected columns whose footers show their sums over the whole list
    bool hasReturnTag = false;
    QString returnTagColumn = QStringLiteral("RetuTag"); // the master flag of the variant (other stock: IOTag)
    bool hasCashTag = false;
    std::optional<bool> receipt; // receipts/payments: IOTag filter, and IsReceipt of the editors it opens
    QString detailTable;      // lines deleted with the bill ("SaleDetail")
    QString detailKey;        // "SaleId"
    bool deletesReceivables = true; // own receivable row in PayMentDetail deleted with the bill
    QString functionId;       // "0302" ("" = the list's commands check no right)
    QString returnFunctionId; // "0304"
    QString normalMarker;     // when set: a caption containing it takes functionId, any other returnFunctionId
    QString caption;          // "销售单浏览"
    QString returnCaption;    // "销售退货单浏览"
    QString cashCaption;      // "现款销售单浏览"
    QString editorWindow;     // window factory id of the editor ("TFrmSaleEdit")
    BillQuerySpec query;
};

struct BillListMode {
    bool returnBill = false;
    bool cashSale = false;
};

namespace BillLists {

inline const QString PostedMessage = QStringLiteral("此单已过帐，不能删除!");
inline const QString DeleteQuestion = QStringLiteral("您确实要删除吗？\r删除后将不能恢复!!!");

QString caption(const BillListSpec &listDef, BillListMode mode);
// The function id of a list: the return id when its caption contains "退" (or lacks normalMarker), else the normal id.
QString functionIdForCaption(const BillListSpec &listDef, const QString &caption);

// The list statement (master alias M, party name joined as PartyName) for a mode and an optional filter,
// in the list's order: date made, number, internal id.
KeysetPager::Statement listStatement(const QSqlDatabase &db, const BillListSpec &listDef, BillListMode mode,
                                     const BillFilter &filter);
QList<KeysetPager::Term> listOrder(const BillListSpec &listDef);

enum class DeleteResult { Deleted, Posted, Missing };
// Deletes an unposted bill with its lines and own receivable row in one transaction. The posted flag is
// read from the database inside that transaction, so a bill posted since the list was read is refused.
// Throws DbError (nothing deleted) on failure.
DeleteResult deleteBill(const QSqlDatabase &db, const BillListSpec &listDef, const QString &billId);

} // namespace BillLists

// The rows of a list: read-only, read page by page in the list's order (or the order of a header click).
class BillListModel : public PagedTableModel {
    Q_OBJECT
public:
    explicit BillListModel(const BillListSpec &listDef, QObject *parent = nullptr);

    // Runs the statement of mode and filter on db: the first page and the count, in the order of the last
    // header click. Throws DbError (rows left empty).
    void load(const QSqlDatabase &db, BillListMode mode, const BillFilter &filter);
    void clear();
    void setReturnCaptions(bool on);

    // Column of a field (selected column or PartyNameField), -1 when none.
    int columnOf(const QString &field) const;
    QVariant value(int row, const QString &field) const;
    QString billId(int row) const;
    // The row of a bill, reading the pages up to it; -1 when the list does not hold it.
    int fetchBill(const QString &billId);

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    KeysetPager::Term sortTerm(int column) const override;
    QList<KeysetPager::Term> tieBreak() const override;
    QList<KeysetPager::Term> defaultOrder() const override;
    QString sumExpression(int column) const override;
    QVariantList convertRow(const QVariantList &raw) const override;

private:
    struct Col {
        QString field;
        QString caption;
        QString returnCaption;
        BillListColumn::Kind kind = BillListColumn::Kind::Text;
        bool visible = false;
    };
    BillListSpec m_spec;
    QList<Col> m_cols;
    QList<int> m_rawAt;   // position of each column in a page's raw rows
    bool m_returnCaptions = false;
};

class BillList : public TFrm {
    Q_OBJECT
public:
    BillList(const BillListSpec &listDef, BillListMode mode, QWidget *parent = nullptr);

    const BillListSpec &listDef() const { return m_spec; }
    BillListMode mode() const { return m_mode; }
    // Id used for every command of the window, from its caption.
    QString functionId() const;

    BillListModel *model() const { return m_model; }
    DataGrid *grid() const { return m_grid; }
    const BillFilter &filter() const { return m_filter; }
    // Internal id of the current row, "" when none.
    QString currentBillId() const;
    bool selectBill(const QString &billId);

    // Toolbar commands.
    QWidget *newBill();       // "新增": the new-bill editor, or nullptr when refused
    QWidget *modifyBill();    // "修改" / double click: the editor on the current bill
    bool deleteBill();        // "删除": true when a bill was deleted
    bool find();              // "查找": true when a filter was chosen and the list reopened
    void refresh();           // "刷新"
    void print();             // "  打印  "

    // Reopens the list with a filter (empty: every bill of the variant).
    void setFilter(const BillFilter &filter);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *openEditor(const QString &billId);
    void reload();

    BillListSpec m_spec;
    BillListMode m_mode;
    BillFilter m_filter;
    BillListModel *m_model;
    DataGrid *m_grid;
    bool m_sized = false;
};
