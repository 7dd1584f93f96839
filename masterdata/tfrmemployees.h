#pragma once
// Employees: the list "职员资料", the editor "职员资料编辑" and the query dialog "职员查询".
#include "cataloguewidgets.h"

class QComboBox;
class QLineEdit;

class TFrmEmplEdit : public CatalogueEditor {
    Q_OBJECT
public:
    explicit TFrmEmplEdit(QWidget *parent = nullptr);
};

class TFrmFindEmpl : public TFrmb {
    Q_OBJECT
public:
    explicit TFrmFindEmpl(QWidget *parent = nullptr);
    // The trimmed box values.
    Catalogues::EmployeeFilter filter() const;

private:
    QLineEdit *m_number, *m_name, *m_place, *m_mnemonic;
    QComboBox *m_sex;
};

class TFrmEmployees : public CatalogueList {
    Q_OBJECT
public:
    explicit TFrmEmployees(QWidget *parent = nullptr);
    TFrmEmplEdit *addNew();
    TFrmEmplEdit *modifyCurrent();
    // "查找": runs the query dialog; on "确定(&Y)" the list shows the matches.
    void find();
    // Shows the employees that match filter (the list keeps it for "刷新").
    void applyFilter(const Catalogues::EmployeeFilter &filter);
};
