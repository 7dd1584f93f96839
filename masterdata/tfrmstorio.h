#pragma once
// Stock in/out types: the list "出入库类型表" and its modal editor "出入库类型表编辑".
#include "cataloguewidgets.h"

class TFrmStorIOEdit : public CatalogueEditor {
    Q_OBJECT
public:
    explicit TFrmStorIOEdit(QWidget *parent = nullptr);
};

class TFrmStorIO : public CatalogueList {
    Q_OBJECT
public:
    explicit TFrmStorIO(QWidget *parent = nullptr);
    void addNew();
    void modifyCurrent();
};
