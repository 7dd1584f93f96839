#pragma once
// Payment kinds: the list "付款类别" and its modal editor. Built-in methods (code below 7) are kept.
#include "paymentkinds.h"
#include "tfrm.h"

class DataGrid;
class QLineEdit;
namespace Catalogues { class RowsModel; }

class TFrm_PayMentKindEdit : public TFrmb {
    Q_OBJECT
public:
    explicit TFrm_PayMentKindEdit(QWidget *parent = nullptr);

    // Adding (caption "新增") or editing a stored method (caption "编辑").
    void startNew();
    void startEdit(const PaymentKinds::Method &m);
    bool isNew() const { return m_code == 0; }
    qint64 code() const { return m_code; }

    // Stores the boxes; "不能为空" for a blank name, database errors shown. True when stored.
    bool store();

signals:
    void saved(qint64 code);

private:
    qint64 m_code = 0;
    QLineEdit *m_name;
    QLineEdit *m_remark;
};

class TFrm_PayMentKind : public TFrm {
    Q_OBJECT
public:
    explicit TFrm_PayMentKind(QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    Catalogues::RowsModel *rows() const { return m_model; }
    // Code of the current row, 0 when none.
    qint64 currentCode() const;
    void selectCode(qint64 code);

public slots:
    void refresh();
    void addNew();
    void modifyCurrent();
    void deleteCurrent();

private:
    void runEditor(TFrm_PayMentKindEdit *editor);

    Catalogues::RowsModel *m_model;
    DataGrid *m_grid;
};
