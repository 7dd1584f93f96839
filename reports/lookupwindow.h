#pragma once
// The look-up windows that ask their query dialog for every run ("查找"): a title label, their own content,
// and the buttons "打印", "查找", "退出". The first time the window is shown it runs "查找" by itself.
#include "reportwindow.h"
#include "tfrm.h"

class DataGrid;
class QLabel;
class QVBoxLayout;
class ReportQueryDialog;

class LookUpWindow : public TFrm {
    Q_OBJECT
public:
    LookUpWindow(const QString &objectName, const QString &caption, const QString &title, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    // "查找": the query dialog; on "确定(&Y)" the query runs behind the wait notice. False when cancelled or failed
    // (the rows shown stay as they were).
    bool find();
    // "打印": preview of the grid shown, titled as the window.
    void print();

protected:
    QVBoxLayout *body() const { return m_body; }
    // A caption and its value label (named name) at the end of row.
    QLabel *addValueLabel(class QHBoxLayout *row, const QString &caption, const QString &name);
    // A grid over a report model with these columns, added to parent's layout when given.
    DataGrid *addGrid(ReportModel *model, const QList<ReportColumn> &columns, QWidget *parent);
    virtual ReportQueryDialog *makeDialog() = 0;
    // Runs the query of the accepted dialog; throws DbError.
    virtual void runQuery(const ReportQueryDialog &dialog) = 0;
    virtual DataGrid *printedGrid() const = 0;
    void showEvent(QShowEvent *event) override;

private:
    // As wide as the shown grids' columns need, where there is room.
    void widenToColumns();
    QLabel *m_title;
    QVBoxLayout *m_body;
    bool m_shown = false;
};
