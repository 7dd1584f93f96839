#pragma once
// The sales exchange bill window ("销售换货单"): goods taken back in the upper grid (换入), goods handed
// out in the lower one (换出), and the like-for-like switch "同货兑换".
#include "qualchbill.h"
#include "salesideeditor.h"
#include <QSet>

class QCheckBox;

class TFrmZlFhEdit : public SaleSideEditor {
    Q_OBJECT
public:
    explicit TFrmZlFhEdit(QWidget *parent = nullptr);
    ~TFrmZlFhEdit() override;

    BillLineGrid *outGrid() const { return m_outGrid; }
    BillLineModel *outModel() const { return m_outModel; }
    QCheckBox *sameGoods() const { return m_sameGoods; }
    // A 换入 line was stored: with "同货兑换" checked its product, quantity and price go into the 换出 line
    // being entered and the next 换出 line is started (once per 换入 line).
    void inLineStored(int line);

protected:
    void newBillDefaults() override;
    void amountsChanged() override;
    std::pair<BillLineGrid *, int> gridRowOf(int documentLine) const override;

private:
    TFrmZlFhEdit(std::shared_ptr<QualChBill::Rules> rules, QWidget *parent);

    std::shared_ptr<QualChBill::Rules> m_rules;
    std::unique_ptr<QualChBill::TaggedLineStore> m_inStore;
    std::unique_ptr<QualChBill::TaggedLineStore> m_outStore;
    BillLineModel *m_outModel = nullptr;
    BillLineGrid *m_outGrid = nullptr;
    QCheckBox *m_sameGoods = nullptr;
    QSet<int> m_mirrored;   // line numbers (Cs) of the 换入 lines already copied
};

// Registers the window factory of "销售换货单 › 新增" (OpenBillEditor has no kind for it).
void registerZlFhEditWindows();
