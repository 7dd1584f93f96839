#pragma once
// TFrmStorInit ("库存货品初始化"): the opening stock of every warehouse as one grid, saved whole.
#include "tfrm.h"

class BillLineGrid;
class BillLineModel;
class QComboBox;

class TFrmStorInit : public TFrm {
    Q_OBJECT
public:
    static inline const QString ChooseWarehouseFirst = QStringLiteral("请先选择仓库！");
    static inline const QString SavedMessage = QStringLiteral("恭喜！已成功保存！");
    static inline const QString CancelQuestion = QStringLiteral("您确认要取消吗？");
    static inline const QString ClearQuestion = QStringLiteral("警告: 删除后将不能再恢复!\r    您确认要取消吗？");
    static inline const QString ClearedMessage = QStringLiteral("OK！您已成功删除！");

    explicit TFrmStorInit(QWidget *parent = nullptr);

    BillLineModel *linesModel() const { return m_model; }
    BillLineGrid *grid() const { return m_grid; }
    QComboBox *warehouseBox() const { return m_ware; }

    // "保存(&S)", "取消(&C)", "清除全部数据(&A)".
    bool save();
    void cancel();
    void clearAll();
    // Reads every row of StoreInit again (pending changes are dropped).
    void reload();

private:
    BillLineModel *m_model;
    BillLineGrid *m_grid;
    QComboBox *m_ware;
};

void registerStorInitWindow();
