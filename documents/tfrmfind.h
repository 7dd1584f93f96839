#pragma once
// TFrmFind ("查找"): the generic look-up window. The caller sets the column captions, the field names
// and a fixed SQL text (from code), runs it modally and reads the trimmed first column of the chosen
// row ("" when cancelled).
#include "tfrm.h"
#include <QVariantList>

class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

class TFrmFind : public TFrmb {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("查找");
    static inline const QString GridHint = QStringLiteral("请双击选择！");
    // The product look-up of every detail grid.
    static const QStringList &productCaptions();
    static const QStringList &productFields();
    static inline const QString ProductSql =
        QStringLiteral("Select EditProdId,ProdName,memoCode,Model,ProdSpec,Pricsale From Products");

    explicit TFrmFind(QWidget *parent = nullptr);

    // Inputs, set before the window is run.
    void setColumns(const QStringList &captions, const QStringList &fields);
    void setSql(const QString &sql, const QVariantList &params = {});
    // Runs the query (done when the window is shown, or before by the caller).
    void load();

    // The trimmed first column of the chosen row, "" when none was chosen.
    QString result() const { return m_result; }
    // Chooses the current row and accepts ("选中" / double click).
    void choose();

    QTableView *grid() const { return m_grid; }
    QLineEdit *findBox(int i) const { return m_boxes.value(i); }
    int rowCount() const;
    int currentRow() const;

    // Runs a look-up through the prompter; returns the chosen code or "".
    static QString lookUp(QWidget *parent, const QStringList &captions, const QStringList &fields,
                          const QString &sql, const QVariantList &params = {});
    static QString lookUpProduct(QWidget *parent);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void boxEdited(int box, const QString &text);
    void fill(const QString &nameFilter);
    void selectFirstStartingWith(int column, const QString &text);

    QStringList m_captions;
    QStringList m_fields;
    QString m_sql;
    QVariantList m_params;
    bool m_loaded = false;
    QString m_result;
    QList<QLabel *> m_labels;
    QList<QLineEdit *> m_boxes;
    QTableView *m_grid;
    QStandardItemModel *m_model;
    QPushButton *m_select;
    QPushButton *m_cancel;
};
