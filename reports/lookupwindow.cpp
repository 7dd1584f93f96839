/*
 * Builds the shared frame of the look-up windows and runs their query cycle. The constructor lays
 * out the centred title, the body layout that subclasses fill, and the 打印/查找/退出 buttons. find()
 * asks the subclass for a new query dialog, then runs runQuery behind a wait notice and shows any
 * DbError in a message box. print() previews whichever grid the subclass names through
 * printedGrid(). On every showing the window widens to its visible grids, and after the first
 * showing it queues one automatic find().
 */
#include "lookupwindow.h"
#include "datagrid.h"
#include "db.h"
#include "prompter.h"
#include "reportquerydialog.h"
#include "session.h"
#include "tfrmshow.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

LookUpWindow::LookUpWindow(const QString &objectName, const QString &caption, const QString &title, QWidget *parent)
    : TFrm(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("TitleLabel"));
    QFont f = m_title->font();
    f.setPointSize(14);
    f.setBold(true);
    m_title->setFont(f);
    m_title->setAlignment(Qt::AlignCenter);
    m_body = new QVBoxLayout;
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // Each call makes a button with formButton under the given object name, connects its click to
    // slot on this window and adds it after the stretch, so the three buttons sit at the right
    // edge in the order of the calls below.
    const auto button = [&](const char *text, const char *name, auto slot) {
        QPushButton *b = formButton(this, QString::fromUtf8(text), QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button("打印", "PrintButton", [this] { print(); });
    button("查找", "FindButton", [this] { find(); });
    button("退出", "ExitButton", [this] { close(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    // Stretch factor 1 gives the body all the extra height, while the title and the button row
    // keep their size hints.
    layout->addLayout(m_body, 1);
    layout->addLayout(buttons);
    resize(820, 520);
}

QLabel *LookUpWindow::addValueLabel(QHBoxLayout *row, const QString &caption, const QString &name)
{
    row->addWidget(new QLabel(caption, this));
    auto *l = new QLabel(this);
    l->setObjectName(name);
    row->addWidget(l);
    row->addSpacing(24);
    return l;
}

DataGrid *LookUpWindow::addGrid(ReportModel *model, const QList<ReportColumn> &columns, QWidget *parent)
{
    auto *grid = new DataGrid(parent);
    grid->setModel(model);
    grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->header()->setDefaultAlignment(Qt::AlignCenter);
    Reports::setGridColumns(grid, model, columns);
    // The windows in pricewindows pass nullptr and place the grid into body() themselves, so the
    // grid is added here only when the parent already has a layout.
    if (parent && parent->layout()) parent->layout()->addWidget(grid);
    return grid;
}

bool LookUpWindow::find()
{
    // A new dialog is made for each run and deleted below on every path, after runQuery has read
    // it.
    ReportQueryDialog *d = makeDialog();
    const int rc = prompter().exec(d);
    bool done = false;
    if (rc == QDialog::Accepted) {
        // The guard keeps the wait notice up for this scope. On DbError it is closed before the
        // error box appears.
        TFrmShowGuard wait(this);
        try {
            runQuery(*d);
            // done becomes true only after runQuery returns, so a throw leaves it false and skips
            // the widening.
            done = true;
            widenToColumns();
        } catch (const DbError &e) {
            wait.close();
            prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
        }
    }
    delete d;
    return done;
}

void LookUpWindow::print()
{
    DataGrid *g = printedGrid();
    if (!g) return;
    // The print title is the window caption followed by the %[Today] token, handed to the grid as
    // it stands.
    g->setPrintTitle(windowTitle() + QStringLiteral("    %[Today]"));
    g->printPreview();
}

void LookUpWindow::widenToColumns()
{
    // Only visible grids count, so a grid on a hidden page does not widen the window.
    for (DataGrid *g : findChildren<DataGrid *>())
        if (g->isVisible()) g->widenWindowToColumns();
}

void LookUpWindow::showEvent(QShowEvent *event)
{
    TFrm::showEvent(event);
    widenToColumns();
    // Widening runs on every showing, but m_shown limits the automatic find to the first.
    // singleShot(0) defers it until the show event has been handled.
    if (m_shown) return;
    m_shown = true;
    QTimer::singleShot(0, this, [this] { find(); });
}
