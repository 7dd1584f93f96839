#pragma once
// Product list: tool bar, category tree and product grid; rows can be dragged onto a category.
#include "products.h"
#include "tfrm.h"
#include "tfrmshowjpg.h"
#include <QPointer>
#include <QTreeWidget>

class DataGrid;
class QCheckBox;
class QPushButton;
class QStandardItemModel;
class TFrmProdEdit;

// Category tree that takes rows dragged from the product grid.
class ProductCategoryTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit ProductCategoryTree(QWidget *parent = nullptr);
    void setDragSource(QObject *source) { m_source = source; }

signals:
    void rowsDropped(QTreeWidgetItem *item);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QObject *m_source = nullptr;
};

class TFrmProd : public TFrm {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("货品资料");
    static inline const QString FunId = QStringLiteral("0103");
    static inline const QString AttributeFunId = QStringLiteral("0111");
    enum { IdRole = Qt::UserRole + 1 };

    explicit TFrmProd(QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    QStandardItemModel *model() const { return m_model; }
    QTreeWidget *tree() const { return m_tree; }
    TFrmShowJpg *pictureWindow() const { return m_pictureWindow; }

    // Rebuilds the category tree from Cotegories.
    void loadTree();
    // Lists products through a filter ("" = all) and remembers it for reloads after changes.
    void loadProducts(const ProductRules::Filter &filter = {});
    // "刷新": all products.
    void refresh();
    // A click on a tree node: its category and everything below it.
    void showCategory(QTreeWidgetItem *item);
    // Rows dropped onto a node: the selected products move into its category.
    void moveSelectedTo(QTreeWidgetItem *item);
    // The node of a category id (nullptr when none).
    QTreeWidgetItem *categoryItem(int id) const;

    // ProdId of the rows selected in the grid, and of the current row.
    QStringList selectedProdIds() const;
    QString currentProdId() const;
    // Selects the grid rows holding these products.
    void selectProducts(const QStringList &prodIds);

    // Tool buttons.
    TFrmProdEdit *addProduct();
    TFrmProdEdit *modifyProduct();
    void deleteProducts();
    void findProducts();
    void showAttributes();
    void setPictureShown(bool shown);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showEditor(TFrmProdEdit *editor);
    void updatePicture();
    QString categoryName(const QString &id) const;

    DataGrid *m_grid;
    QStandardItemModel *m_model;
    ProductCategoryTree *m_tree;
    QCheckBox *m_showPicture;
    QPointer<TFrmShowJpg> m_pictureWindow;
    QList<ProductRules::Category> m_categories;
    ProductRules::Filter m_filter;
    bool m_loaded = false;
};
