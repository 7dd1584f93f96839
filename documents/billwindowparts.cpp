/*
 * Adds the collector-import action, the scanner toggle button and the scanner panel to a bill
 * editor, and writes an invoice type's tax rate onto one detail line.
 */
#include "billwindowparts.h"
#include "billeditor.h"
#include "scannerpanel.h"
#include <QAction>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

ScannerPanel *addEntryTools(BillEditor *editor, QToolBar *strip, QVBoxLayout *bottom)
{
    // The editor is both the captured pointer and the action's context object, so the connection
    // ends when the editor is destroyed.
    strip->addAction(QStringLiteral("采集器导入"), editor, [editor] { editor->grid()->importFromCollector(); })
        ->setObjectName(QStringLiteral("actCollector"));
    auto *scan = new QToolButton(editor);
    scan->setObjectName(QStringLiteral("btnScanner"));
    strip->addWidget(scan);
    // The panel works on the editor's grid and is owned by the editor; the button gets no text
    // here and is handed to the panel as its toggle.
    auto *panel = new ScannerPanel(editor->grid(), editor);
    bottom->addWidget(panel);
    panel->attachToggle(scan);
    return panel;
}

void setCurrentLineTax(BillEditor &editor, Quantity tax)
{
    int line = editor.currentLine();
    // With no current line the last line is used; with zero lines that is -1 and nothing is
    // written.
    if (line < 0) line = editor.document().lineCount() - 1;
    if (line >= 0) editor.linesModel()->setLineValue(line, QStringLiteral("Tax"), tax.toString());
}
