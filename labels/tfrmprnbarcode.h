#pragma once
// Label window "打印条码": pick products by category or scanner into the print list, then preview and
// print their labels with the loaded label settings.
#include "labellayout.h"
#include "labelsettings.h"
#include <QDialog>

class DataGrid;
class PrintListModel;
class QLineEdit;
class QStandardItemModel;
class QTreeWidget;
class QTreeWidgetItem;

class TFrmPrnBarCode : public QDialog {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("打印条码");
    static inline const QString Advice = QStringLiteral(
        "支持所有专业条码打印机，比如：TSC, 斑马(PriceAy), ARGOX 等等；安装好他们的驱动，然后设置他们的驱动为默认即可打印。");
    static inline const QString NoData = QStringLiteral("没有数据，请双击表格进行数据操作.");
    static inline const QString NoProduct = QStringLiteral("没有改商品");
    static inline const QString NotWhole = QStringLiteral("“%1”不是有效的整数。");
    static inline const QString TooMany = QStringLiteral("标签数量过多（%1），一次最多打印%2个标签。");
    static inline const QString NotDrawn = QStringLiteral("以下条码无法按所选条码类型生成：\n");
    static constexpr int MaxLabels = 50000;

    explicit TFrmPrnBarCode(QWidget *parent = nullptr);

    // Loads the label settings; shows the loading message and returns false when a value is bad.
    bool reloadSettings();
    const LabelSettings &settings() const { return m_settings; }

    QTreeWidget *tree() const { return m_tree; }
    DataGrid *productGrid() const { return m_products; }
    DataGrid *printGrid() const { return m_printGrid; }
    PrintListModel *printList() const { return m_list; }
    QLineEdit *scanBox() const { return m_scan; }

    // Fills the upper grid with the products of a category node and everything below it.
    void showCategory(QTreeWidgetItem *item);
    // Appends the selected rows of the upper grid to the print list, each with count 1.
    void addSelected();
    // The scan box's Enter.
    void scanEntered();
    // "  移除".
    void removeCurrent();
    // "打印设置": the settings dialog, then the settings are loaded again.
    void openSetup();
    // "打印条码": options dialog, label list, preview.
    void printLabelsClicked();
    // The labels of the last print run.
    const QList<LabelItem> &lastLabels() const { return m_lastLabels; }
    const PrintOptions &lastOptions() const { return m_lastOptions; }

private:
    void buildLayout();
    void loadTree();

    LabelSettings m_settings;
    QTreeWidget *m_tree;
    DataGrid *m_products;
    QStandardItemModel *m_productModel;
    QList<PrintRow> m_shown;   // products of the upper grid, by source row
    DataGrid *m_printGrid;
    PrintListModel *m_list;
    QLineEdit *m_scan;
    QList<LabelItem> m_lastLabels;
    PrintOptions m_lastOptions;
};
