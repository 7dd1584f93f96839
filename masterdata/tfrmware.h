#pragma once
// Warehouses: the list "仓库资料" and its editor "仓库资料编辑". A stored warehouse keeps its name.
#include "cataloguewidgets.h"

class TFrmWareEdit : public CatalogueEditor {
    Q_OBJECT
public:
    explicit TFrmWareEdit(QWidget *parent = nullptr);
};

class TFrmWare : public CatalogueList {
    Q_OBJECT
public:
    explicit TFrmWare(QWidget *parent = nullptr);
    // The buttons' actions; each returns the editor it opened (nullptr when refused or nothing to edit).
    TFrmWareEdit *addNew();
    TFrmWareEdit *modifyCurrent();
};
