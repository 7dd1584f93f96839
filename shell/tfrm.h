#pragma once
// Base windows: TFrm (MDI child) and TFrmb (normal window/dialog). Both free themselves when closed
// and walk the focus on Enter: in a grid to the next column (from the last back to the first of the
// same row), on a focused push button it presses the button, elsewhere to the next control in tab order.
#include <QDialog>
#include <QWidget>

class QKeyEvent;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;
class QTableView;

namespace enterwalk {
// Moves the focus to the next control of form in tab order, wrapping; returns the new focus widget.
QWidget *focusNext(QWidget *form);
// Moves the current cell of view to the next visible column of the same row, wrapping to the first.
void nextColumn(QTableView *view);
// Installs the application-wide Enter handler (done by the base windows' constructors).
void install();
// A widget with this property set to true, and everything inside it (a grid's cell editors), receives
// Enter unchanged (e.g. a multi-line memo, a grid with entry rules of its own).
inline constexpr const char *KeepEnterProperty = "keepEnter";
}

// A named push button that Enter does not press unless it has the focus (Enter walks the form).
QPushButton *formButton(QWidget *parent, const QString &text, const QString &objectName);

class TFrm : public QWidget {
    Q_OBJECT
public:
    explicit TFrm(QWidget *parent = nullptr);
    // The MDI sub-window holding this form, if any.
    QMdiSubWindow *subWindow() const;
    // Adds the form to area as a sub-window and shows it.
    QMdiSubWindow *showInArea(QMdiArea *area);
    // A form given a size keeps it in the window area, which opens a sub-window at its widget's size hint.
    QSize sizeHint() const override;

protected:
    // The buttons on the title bar of the form's sub-window (Qt::Window...ButtonHint flags), beside its system
    // menu; without this call it has the usual minimise, maximise and close buttons.
    void setTitleButtons(Qt::WindowFlags buttons);
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Flags of a new sub-window: none for Qt's default ones.
    Qt::WindowFlags subWindowFlags() const;
    Qt::WindowFlags m_titleButtons;
    bool m_ownTitleButtons = false;
};

// Create with new: closing deletes it. Through prompter().exec() it stays readable until control
// returns to the event loop.
class TFrmb : public QDialog {
    Q_OBJECT
public:
    explicit TFrmb(QWidget *parent = nullptr);

protected:
    void closeEvent(QCloseEvent *event) override;
};
