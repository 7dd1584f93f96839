/*
 * Base dialog whose constructor fills the window with a fixed light green and whose key handler
 * turns an unmodified Return or Enter into a move to the next field; every other key goes on to
 * QDialog.
 */
#include "booksetdialog.h"
#include <QAbstractButton>
#include <QKeyEvent>
#include <QPalette>

BooksetDialog::BooksetDialog(QWidget *parent) : QDialog(parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 220, 192));
    setPalette(pal);
    setAutoFillBackground(true);
}

void BooksetDialog::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // With Shift or Ctrl held, Enter reaches QDialog and can trigger the default button.
    if (enter && event->modifiers() == Qt::NoModifier && !qobject_cast<QAbstractButton *>(focusWidget())) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}
