#pragma once
// Units of measure: the list "单位资料" and its modal editor "单位资料编辑".
#include "cataloguewidgets.h"

class TFrmUnitEdit : public CatalogueEditor {
    Q_OBJECT
public:
    explicit TFrmUnitEdit(QWidget *parent = nullptr);
};

class TFrmUnit : public CatalogueList {
    Q_OBJECT
public:
    explicit TFrmUnit(QWidget *parent = nullptr);
    // The buttons' actions: the editor runs modally.
    void addNew();
    void modifyCurrent();
};
