// Base windows: Enter walk, freeing on close, ShowSingleForm, wait panel, about box.
#include "aboutbox.h"
#include "datagrid.h"
#include "qtprompter.h"
#include "showsingleform.h"
#include "testmain.h"
#include "tfrm.h"
#include "tfrmshow.h"
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QTest>

namespace test_basewindows {

namespace {

// A dialog-style base window with three edits (the middle one optionally disabled), a check box,
// and a default button.
class EditForm : public TFrmb {
    Q_OBJECT
public:
    // Children are added in layout order, so the focus chain runs Edit1, Edit2, Edit3, Check,
    // Spin, Combo. BtnOk is the dialog's default button wired to accept, so a Return that reaches
    // the dialog's default handling shows up as an accepted signal.
    explicit EditForm(QWidget *parent = nullptr) : TFrmb(parent)
    {
        setObjectName(QStringLiteral("EditForm"));
        auto *l = new QVBoxLayout(this);
        for (const char *name : {"Edit1", "Edit2", "Edit3"}) {
            auto *e = new QLineEdit(this);
            e->setObjectName(QLatin1String(name));
            l->addWidget(e);
        }
        auto *check = new QCheckBox(QStringLiteral("选项"), this);
        check->setObjectName(QStringLiteral("Check"));
        l->addWidget(check);
        auto *spin = new QSpinBox(this);
        spin->setObjectName(QStringLiteral("Spin"));
        l->addWidget(spin);
        auto *combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("Combo"));
        // An editable combo holds an inner line edit that takes the focus, which is why the walk
        // test climbs from the focus widget to the form's direct child.
        combo->setEditable(true);
        l->addWidget(combo);
        auto *ok = new QPushButton(QStringLiteral("确定"), this);
        ok->setObjectName(QStringLiteral("BtnOk"));
        ok->setDefault(true);
        // With no focus the button is left out of the Enter walk, so the cycle wraps from Combo
        // straight back to Edit1.
        ok->setFocusPolicy(Qt::NoFocus);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        l->addWidget(ok);
    }
    // Looks the edit up by object name with a 1-based index, so edit(2) is the middle one; any
    // other index finds no child and gives null.
    QLineEdit *edit(int i) const { return findChild<QLineEdit *>(QStringLiteral("Edit%1").arg(i)); }
};

// An MDI base window with an edit and a grid of 2 rows × 4 columns.
class GridForm : public TFrm {
    Q_OBJECT
public:
    // Layout order is edit, grid, after, so Enter from after wraps to edit and then goes to grid.
    // Each cell holds "row.column", e.g. row 1, column 3 gives "1.3".
    explicit GridForm(QWidget *parent = nullptr) : TFrm(parent), model(2, 4)
    {
        setObjectName(QStringLiteral("GridForm"));
        auto *l = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        l->addWidget(edit);
        grid = new QTableView(this);
        grid->setModel(&model);
        l->addWidget(grid);
        after = new QLineEdit(this);
        l->addWidget(after);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 4; ++c) model.setItem(r, c, new QStandardItem(QStringLiteral("%1.%2").arg(r).arg(c)));
    }
    QStandardItemModel model;
    QLineEdit *edit;
    QTableView *grid;
    QLineEdit *after;
};

// A second TFrm class with no children, used where a form of a different class is needed.
class OtherForm : public TFrm {
    Q_OBJECT
public:
    using TFrm::TFrm;
};

// A form whose sub-window offers only the given title-bar buttons.
class ButtonsForm : public TFrm {
    Q_OBJECT
public:
    // Buttons are set here before the form goes into an area, and through setButtons after, so
    // both paths can be checked.
    explicit ButtonsForm(Qt::WindowFlags buttons) { setTitleButtons(buttons); }
    void setButtons(Qt::WindowFlags buttons) { setTitleButtons(buttons); }
};

// Derived from GridForm: a different class for ShowSingleForm.
class DerivedGridForm : public GridForm {
    Q_OBJECT
public:
    using GridForm::GridForm;
};

// A TFrmb whose owner becomes its parent widget, so ShowSingleForm can be given a plain widget
// instead of an MDI area.
class OwnedDialog : public TFrmb {
    Q_OBJECT
public:
    explicit OwnedDialog(QWidget *owner = nullptr) : TFrmb(owner) { setObjectName(QStringLiteral("OwnedDialog")); }
};

// Key clicks go to the focus widget of the active window, so each test waits until the window is
// really active before typing.
void showActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

} // namespace

class TestBaseWindows : public QObject {
    Q_OBJECT

private slots:
    // The form starts with focus on Edit1; each entry names the widget expected after one more
    // Return. With Edit2 disabled the first press lands on Edit3 and the list is one entry
    // shorter.
    void enterWalksLikeTab_data()
    {
        QTest::addColumn<bool>("middleDisabled");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("all enabled") << false << QStringList({"Edit2", "Edit3", "Check", "Spin", "Combo", "Edit1"});
        QTest::newRow("disabled skipped") << true << QStringList({"Edit3", "Check", "Spin", "Combo", "Edit1"});
    }
    void enterWalksLikeTab()
    {
        QFETCH(bool, middleDisabled);
        QFETCH(QStringList, order);
        // The form is heap-allocated because the tests expect a closed base window to free itself;
        // the QPointer tells whether it still exists before the final delete.
        auto *form = new EditForm;
        QPointer<EditForm> guard(form);
        form->edit(2)->setEnabled(!middleDisabled);
        QSignalSpy accepted(form, &QDialog::accepted);
        QSignalSpy returnPressed(form->edit(1), &QLineEdit::returnPressed);
        showActive(form);
        form->edit(1)->setFocus();
        QCOMPARE(QApplication::focusWidget(), form->edit(1));
        // The last entry is always Edit1, which proves the walk wraps around inside the form.
        for (const QString &next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QWidget *f = QApplication::focusWidget();
            QVERIFY(f);
            // Composite controls count as one: the focus may sit in their inner edit.
            while (f->parentWidget() && f->parentWidget() != form) f = f->parentWidget();
            QCOMPARE(f->objectName(), next);
        }
        // After the loop the focus is on Edit1, so one keypad Enter must step to the first name in
        // the list, e.g. Edit2 when all are enabled, showing keypad Enter is walked the same way
        // as Return.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), order.first());
        // The key was taken: neither the edit nor the default button saw it.
        QCOMPARE(returnPressed.count(), 0);
        QCOMPARE(accepted.count(), 0);
        // The form was never closed, so it is still alive and must be deleted here.
        delete guard;
    }

    void enterWithModifierOrKeepEnterIsLeftAlone()
    {
        auto *form = new EditForm;
        QPointer<EditForm> guard(form);
        showActive(form);
        form->edit(1)->setFocus();
        // Only a plain Return walks; with Shift held the focus stays on Edit1.
        QTest::keyClick(form->edit(1), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), form->edit(1));
        // With the property the key goes its usual way: the edit, then the dialog's default button.
        form->edit(1)->setProperty(enterwalk::KeepEnterProperty, true);
        QSignalSpy returnPressed(form->edit(1), &QLineEdit::returnPressed);
        QSignalSpy accepted(form, &QDialog::accepted);
        QTest::keyClick(form->edit(1), Qt::Key_Return);
        QCOMPARE(returnPressed.count(), 1);
        QCOMPARE(accepted.count(), 1);
        // Accepting closes the dialog and the deletion comes later from the event loop, hence the
        // waiting check.
        QTRY_VERIFY(guard.isNull());  // closed, and so freed
    }

    // Two forms share one area; the walk is bounded by the form holding the focus. The forms end
    // up inside the area's sub-windows and go away with the stack-allocated area.
    void enterWalkStaysInsideMdiForm()
    {
        QMdiArea area;
        area.resize(800, 600);
        auto *a = new GridForm;
        auto *b = new GridForm;
        a->showInArea(&area);
        b->showInArea(&area);
        showActive(&area);
        area.setActiveSubWindow(a->subWindow());
        a->after->setFocus();
        QCOMPARE(QApplication::focusWidget(), a->after);
        // From a->after, the last widget in a, the walk must wrap to a->edit.
        QTest::keyClick(a->after, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), a->edit);  // wraps inside a, never into b
        QTest::keyClick(a->edit, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), a->grid);
    }

    // A focusable button added after construction is part of the walk, but Return on it clicks it
    // instead of moving on.
    void enterOnFocusedButtonPressesIt()
    {
        auto *form = new EditForm;
        QPointer<EditForm> guard(form);
        auto *save = new QPushButton(QStringLiteral("保存"), form);
        form->layout()->addWidget(save);
        QSignalSpy clicked(save, &QPushButton::clicked);
        QSignalSpy accepted(form, &QDialog::accepted);
        showActive(form);
        save->setFocus();
        QTest::keyClick(save, Qt::Key_Return);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(accepted.count(), 0);  // not the default button
        // The press is used up by the click, so the focus does not advance.
        QCOMPARE(QApplication::focusWidget(), save);
        delete guard;
    }

    void enterInGridWrapsWithinRow()
    {
        GridForm form;
        // The form lives on the stack; switching off delete-on-close keeps a close from freeing it
        // a second time.
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        // With column 2 hidden, Return from column 0 goes to 1, then 3, then wraps to 0 in the
        // same row, then 1.
        form.grid->setColumnHidden(2, true);
        showActive(&form);
        form.grid->setFocus();
        form.grid->setCurrentIndex(form.model.index(0, 0));
        QSignalSpy activated(form.grid, &QAbstractItemView::activated);
        const QList<int> expected = {1, 3, 0, 1};
        for (int col : expected) {
            QTest::keyClick(form.grid, Qt::Key_Return);
            QCOMPARE(form.grid->currentIndex().row(), 0);  // never the next row
            QCOMPARE(form.grid->currentIndex().column(), col);
            QCOMPARE(QApplication::focusWidget(), form.grid);
        }
        // The key still reaches the grid, after the move.
        QCOMPARE(activated.count(), expected.size());
        QCOMPARE(activated.last().first().value<QModelIndex>().column(), 1);
    }

    void enterInDataGridInsideDialogDoesNotPressDefault()
    {
        auto *form = new EditForm;
        QPointer<EditForm> guard(form);
        // The model is declared after the form pointer, but the form is deleted explicitly at the
        // end while the model still exists.
        QStandardItemModel model(1, 2);
        auto *grid = new DataGrid(form);
        grid->setModel(&model);
        form->layout()->addWidget(grid);
        QSignalSpy accepted(form, &QDialog::accepted);
        showActive(form);
        grid->view()->setFocus();
        // The view shows the proxy's rows, so its current index must come from the proxy, not from
        // the source model.
        grid->view()->setCurrentIndex(grid->proxy()->index(0, 1));
        // Column 1 is the last of two, so Return wraps to column 0 inside the grid.
        QTest::keyClick(grid->view(), Qt::Key_Return);
        QCOMPARE(grid->view()->currentIndex().column(), 0);
        QCOMPARE(accepted.count(), 0);
        // The grid consumed the key, so the dialog neither accepted nor closed itself.
        QVERIFY(guard);
        delete guard;
    }

    void enterInOpenCellEditorCommitsAndMoves()
    {
        GridForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        showActive(&form);
        form.grid->setFocus();
        const QModelIndex cell = form.model.index(0, 3);
        form.grid->setCurrentIndex(cell);
        // Column 3 is the last one, so after the commit the walk wraps to column 0 of the same
        // row.
        form.grid->edit(cell);
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit *>(editor));
        static_cast<QLineEdit *>(editor)->setText(QStringLiteral("新值"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(form.model.item(0, 3)->text(), QStringLiteral("新值"));
        QCOMPARE(form.grid->currentIndex(), form.model.index(0, 0));
        // The focus returns to the grid only after the editor has closed, which happens through
        // the event loop.
        QTRY_COMPARE(QApplication::focusWidget(), form.grid);
    }

    void gridKeepingEnterGetsItInItsEditorsToo()
    {
        GridForm form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        // The property on the grid also covers its cell editors, which are child widgets of the
        // view.
        form.grid->setProperty(enterwalk::KeepEnterProperty, true);
        showActive(&form);
        form.grid->setFocus();
        const QModelIndex cell = form.model.index(0, 1);
        form.grid->setCurrentIndex(cell);
        QTest::keyClick(form.grid, Qt::Key_Return);
        // With the property set, Return on the grid leaves the current cell where it was.
        QCOMPARE(form.grid->currentIndex(), cell);
        form.grid->edit(cell);
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit *>(editor));
        static_cast<QLineEdit *>(editor)->setText(QStringLiteral("x"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate took the key: committed (it does so once control returns), same cell.
        QTRY_COMPARE(form.model.item(0, 1)->text(), QStringLiteral("x"));
        QCOMPARE(form.grid->currentIndex(), cell);
    }

    // Closing a form frees it whether it stands alone or sits in an MDI area; deletion is
    // deferred, so each check waits for the pointer to clear.
    void closedFormIsFreed()
    {
        // Alone and inside an MDI area: the form and its sub-window go away.
        QPointer<TFrm> alone = new OtherForm;
        alone->show();
        alone->close();
        QTRY_VERIFY(alone.isNull());

        QMdiArea area;
        area.resize(800, 600);
        area.show();
        auto *form = new GridForm;
        // Both the sub-window and the form are tracked, since the sub-window must go too and leave
        // the area's list empty.
        QPointer<QMdiSubWindow> sub = form->showInArea(&area);
        QPointer<GridForm> inArea(form);
        QCOMPARE(area.subWindowList().size(), 1);
        form->close();
        QTRY_VERIFY(inArea.isNull());
        QTRY_VERIFY(sub.isNull());
        QVERIFY(area.subWindowList().isEmpty());

        // Closing the sub-window frees the form as well.
        auto *second = new GridForm;
        QPointer<GridForm> secondGuard(second);
        // This form goes into the area through addSubWindow rather than showInArea, and closing
        // its sub-window still frees the form.
        QPointer<QMdiSubWindow> secondSub = area.addSubWindow(second);
        secondSub->show();
        secondSub->close();
        QTRY_VERIFY(secondGuard.isNull());
        QTRY_VERIFY(secondSub.isNull());
    }

    // A form keeps the title-bar buttons it chose, set before or after it went into the area; others have all.
    void titleButtons()
    {
        QMdiArea area;
        area.resize(800, 600);
        area.show();
        // A form that never chose buttons gets both minimize and maximize.
        const Qt::WindowFlags minMax = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
        auto *plain = new OtherForm;
        QVERIFY((plain->showInArea(&area)->windowFlags() & minMax) == minMax);

        auto *form = new ButtonsForm(Qt::WindowCloseButtonHint);
        QMdiSubWindow *sub = form->showInArea(&area);
        QVERIFY(sub->windowFlags() & Qt::WindowCloseButtonHint);
        // The system menu flag comes along with the close button.
        QVERIFY(sub->windowFlags() & Qt::WindowSystemMenuHint);
        QVERIFY(!(sub->windowFlags() & minMax));
        form->setButtons(Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
        QVERIFY(sub->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(sub->windowFlags() & Qt::WindowMaximizeButtonHint));
        // Changing a widget's window flags hides it in Qt, so the sub-window must be shown again
        // after setButtons.
        QVERIFY(sub->isVisible());
    }

    void showSingleFormReusesOpenWindow()
    {
        QMdiArea area;
        area.resize(800, 600);
        area.show();
        // ShowSingleForm keys on the exact class: the first call creates and shows a GridForm, the
        // call for OtherForm adds a second window and activates it.
        GridForm *first = ShowSingleForm<GridForm>(&area);
        QVERIFY(first && first->isVisible());
        OtherForm *other = ShowSingleForm<OtherForm>(&area);
        QCOMPARE(area.activeSubWindow()->widget(), other);

        first->subWindow()->showMinimized();
        // A second call returns the open GridForm, restores it from minimized and activates it,
        // without adding a window.
        QCOMPARE(ShowSingleForm<GridForm>(&area), first);
        QVERIFY(!first->subWindow()->isMinimized());
        QCOMPARE(area.activeSubWindow()->widget(), first);
        QCOMPARE(area.subWindowList().size(), 2);

        // Exactly that class: a derived class is a window of its own.
        DerivedGridForm *derived = ShowSingleForm<DerivedGridForm>(&area);
        QVERIFY(static_cast<GridForm *>(derived) != first);
        QCOMPARE(area.subWindowList().size(), 3);

        // Closed means gone: the next call makes a fresh one.
        QPointer<GridForm> old(first);
        // The closed form may not be deleted yet when the next call runs, but the call must not
        // return it; the following call then reuses the fresh one.
        first->close();
        GridForm *fresh = ShowSingleForm<GridForm>(&area);
        QVERIFY(fresh);
        QTRY_VERIFY(old.isNull());
        QCOMPARE(ShowSingleForm<GridForm>(&area), fresh);
    }

    void showSingleFormWithOwner()
    {
        QWidget owner;
        // Given a plain widget, the dialog is made as its child and a second call returns the same
        // one.
        OwnedDialog *d = ShowSingleForm<OwnedDialog>(&owner);
        QVERIFY(d);
        QCOMPARE(d->parentWidget(), &owner);
        QCOMPARE(ShowSingleForm<OwnedDialog>(&owner), d);
        d->show();
        QPointer<OwnedDialog> guard(d);
        d->close();
        // Right after close the old dialog may still exist, yet a new one is created; the old one
        // then goes away.
        OwnedDialog *again = ShowSingleForm<OwnedDialog>(&owner);
        QVERIFY(again != d);
        QTRY_VERIFY(guard.isNull());
        // An MDI form given a main window finds the area inside it.
        QWidget main;
        auto *area = new QMdiArea(&main);
        // Given a widget that contains an area, the MDI form is placed in that area.
        auto *f = ShowSingleForm<OtherForm>(&main);
        QCOMPARE(f->subWindow()->mdiArea(), area);
    }

    void execKeepsSelfFreeingDialogReadable()
    {
        QtPrompter p;
        auto *d = new OwnedDialog;
        QPointer<OwnedDialog> guard(d);
        // The accept runs from the event loop inside exec and is dropped if the dialog is gone by
        // then.
        QTimer::singleShot(0, d, &QDialog::accept);
        QCOMPARE(p.exec(d), int(QDialog::Accepted));
        // exec returns while the self-freeing dialog still exists, so the caller can read
        // result(); it is deleted only afterwards.
        QVERIFY(!guard.isNull());  // still there for the caller to read
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QTRY_VERIFY(guard.isNull());
    }

    void waitPanel()
    {
        TFrmShow panel;
        QCOMPARE(panel.objectName(), QStringLiteral("TFrmShow"));
        QCOMPARE(panel.text(), QStringLiteral("正从数据库获取数据..."));
        // The panel has a fixed default size of 332 by 65 and stays frameless on top.
        QCOMPARE(panel.size(), QSize(332, 65));
        QVERIFY(panel.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(panel.windowFlags() & Qt::FramelessWindowHint);
        panel.setText(QStringLiteral("正在新增帐套...，请稍候!"));
        QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("LabelText"))->text(),
                 QStringLiteral("正在新增帐套...，请稍候!"));

        QWidget owner;
        owner.setGeometry(100, 100, 800, 600);
        owner.show();
        QPointer<TFrmShow> shown;
        {
            // The guard shows the panel centred on the owner, within 2 pixels, and destroys it
            // when it leaves scope; the pointer is null right away, so that destruction is not
            // deferred.
            TFrmShowGuard wait(&owner, QStringLiteral("正要导入数据,请稍等..."));
            shown = wait.panel();
            QVERIFY(shown->isVisible());
            QCOMPARE(shown->text(), QStringLiteral("正要导入数据,请稍等..."));
            QVERIFY((shown->geometry().center() - owner.geometry().center()).manhattanLength() <= 2);
        }
        QVERIFY(shown.isNull());
        // The last text shown is kept by the class after its panel is gone.
        QCOMPARE(TFrmShow::lastShownText(), QStringLiteral("正要导入数据,请稍等..."));
    }

    void aboutBox()
    {
        // The application version is process-wide, so it is saved here and put back at the end.
        const QString saved = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(QString());
        // With an empty application version the text falls back to the build-time
        // STOCKDESK_VERSION.
        QCOMPARE(AboutBox::versionText(), QStringLiteral("版本：进销存-") + QStringLiteral(STOCKDESK_VERSION));
        // The version is set before the box is built, so its label picks up "2.3.4".
        QCoreApplication::setApplicationVersion(QStringLiteral("2.3.4"));
        AboutBox box;
        QCOMPARE(box.windowTitle(), QStringLiteral("关于我们"));
        QCOMPARE(box.findChild<QLabel *>(QStringLiteral("LabelVersion"))->text(), QStringLiteral("版本：进销存-2.3.4"));
        QSignalSpy rejected(&box, &QDialog::rejected);
        // The close button rejects the dialog rather than accepting it.
        box.findChild<QPushButton *>(QStringLiteral("BtnClose"))->click();
        QCOMPARE(rejected.count(), 1);
        QCoreApplication::setApplicationVersion(saved);
    }
};

SD_TEST_MAIN(TestBaseWindows)
} // namespace test_basewindows
#include "test_basewindows.moc"
