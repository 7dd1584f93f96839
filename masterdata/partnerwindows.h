#pragma once
// Customer and supplier windows: the shared list, edit dialog, search dialog and classification tree
// (the two families are built alike), and the registration of their window factories.
#include "partners.h"
#include "tfrm.h"
#include <optional>
#include <QHash>
#include <QPointer>
#include <functional>

class DataGrid;
class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class RegionPicker;
namespace Catalogues { class RowsModel; }

namespace PartnerWindowIds {
inline const QString ClientKinds = QStringLiteral("TFrm_ClientKind");
inline const QString SupplierKinds = QStringLiteral("TFrm_SupplierKind");
}

// Registers the customer, supplier and classification windows with the command table.
void registerPartnerWindows();

// The edit dialog: an MDI child editing one partner row (new or modify mode).
class PartnerEditWindow : public TFrm {
    Q_OBJECT
public:
    enum class Mode { New, Modify };

    PartnerEditWindow(Partners::Family family, QWidget *parent = nullptr);

    Partners::Family family() const { return m_family; }
    Mode mode() const { return m_mode; }
    // The key of the row being edited (the code handed out while adding).
    QString key() const { return m_key; }

    // A new row with the next code; first page, focus on the number.
    void startNew();
    // The stored row; false when it no longer exists.
    bool startModify(const QString &key);

    Partners::Record record() const;
    // The box of a column ("Region" is the region picker).
    QWidget *field(const QString &column) const;
    QString fieldText(const QString &column) const;
    void setFieldText(const QString &column, const QString &text);
    RegionPicker *regionPicker() const { return m_region; }
    QTabWidget *pages() const { return m_pages; }

    // Validates and stores the row; messages and focus on the field at fault. True when stored.
    bool store();

public slots:
    void saveAndClose();   // "保存退出"
    void saveAndNew();     // "保存新增"
    void cancelAndClose(); // "取消退出"

signals:
    void saved(const QString &key);

private:
    QLineEdit *addText(QWidget *page, QFormLayout *form, const QString &column, const QString &label);
    void refillMemoCode();
    void focusField(const QString &column);
    void setRecord(const Partners::Record &r);

    Partners::Family m_family;
    Mode m_mode = Mode::New;
    QString m_key;
    Partners::Record m_loaded;   // values not edited here (Account, SaleLeve, CredSum)
    QHash<QString, QLineEdit *> m_fields;
    RegionPicker *m_region = nullptr;
    QTabWidget *m_pages;
};

// The search dialog. From a list it only returns its filter; in stand-alone mode (main menu) "确定(&Y)"
// stores the condition and opens a new, filtered list window.
class PartnerFindDialog : public TFrmb {
    Q_OBJECT
public:
    using ListMaker = std::function<QWidget *()>;

    PartnerFindDialog(Partners::Family family, QWidget *parent = nullptr);

    Partners::Family family() const { return m_family; }
    // The trimmed box values.
    Partners::Filter filter() const;
    RegionPicker *regionPicker() const { return m_region; }

    // Stand-alone mode: makeList creates the list window (which reads the stored condition), area holds it.
    void setStandAlone(QMdiArea *area, ListMaker makeList);
    bool isStandAlone() const { return bool(m_makeList); }
    // The list opened by the last stand-alone "确定(&Y)".
    QWidget *openedList() const { return m_opened; }

public slots:
    void accept() override;
    void reject() override;

private:
    Partners::Family m_family;
    QLineEdit *m_number, *m_mnemonic, *m_name, *m_contact;
    RegionPicker *m_region;
    QMdiArea *m_area = nullptr;
    ListMaker m_makeList;
    QPointer<QWidget> m_opened;
};

// The list window with its tool bar.
class PartnerListWindow : public TFrm {
    Q_OBJECT
public:
    // Takes (and keeps) the condition a main-menu search stored.
    PartnerListWindow(Partners::Family family, QWidget *parent = nullptr);
    ~PartnerListWindow() override;

    Partners::Family family() const { return m_family; }
    DataGrid *grid() const { return m_grid; }
    Catalogues::RowsModel *rows() const { return m_model; }
    const Partners::Query &query() const { return m_query; }
    QString currentKey() const;
    void selectKey(const QString &key);

    // Tool bar actions (each checks its right first).
    PartnerEditWindow *addNew();
    PartnerEditWindow *modifyCurrent();
    void deleteCurrent();
    void find();
    void applyFilter(const Partners::Filter &filter);

public slots:
    // Re-reads the current query.
    void refresh();

protected:
    virtual PartnerEditWindow *makeEditor() = 0;
    virtual PartnerFindDialog *makeFindDialog() = 0;

private:
    bool allowed(const QString &column) const;
    QPushButton *addButton(const QString &text, const QString &objectName, std::function<void()> action);
    void setQuery(const Partners::Query &q);
    void showEditor(PartnerEditWindow *editor);

    Partners::Family m_family;
    Partners::Query m_query;
    Catalogues::RowsModel *m_model;
    DataGrid *m_grid;
    QHBoxLayout *m_buttons;
};

