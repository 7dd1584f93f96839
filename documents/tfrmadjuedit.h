#pragma once
// The parts sales bill window ("配件销售单").
#include "adjubill.h"
#include "salesideeditor.h"

class TFrmAdjuEdit : public SaleSideEditor {
    Q_OBJECT
public:
    explicit TFrmAdjuEdit(QWidget *parent = nullptr);

private:
    TFrmAdjuEdit(std::shared_ptr<AdjuBill::Rules> rules, QWidget *parent);
};

// Registers the window factory of "配件销售单 › 新增" (OpenBillEditor has no kind for it).
void registerAdjuEditWindows();
