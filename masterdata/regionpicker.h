#pragma once
// The region box of the partner windows: typed text or a name chosen from a drop-down tree of Regions.
#include <QWidget>

class QFrame;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class RegionPicker : public QWidget {
    Q_OBJECT
public:
    explicit RegionPicker(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return m_edit; }
    // The drop-down tree (built on the first drop-down, or by reload()).
    QTreeWidget *tree() const { return m_tree; }
    bool isPopupVisible() const;

public slots:
    // Rebuilds the tree from Regions (each node the trimmed name); read errors leave it empty.
    void reload();
    void showPopup();
    void hidePopup();
    // Takes the node's name as the box text and closes the drop-down.
    void choose(QTreeWidgetItem *item);

signals:
    // The box text after leaving the box or choosing a node.
    void committed(const QString &text);

private:
    QLineEdit *m_edit;
    QToolButton *m_button;
    QFrame *m_popup;
    QTreeWidget *m_tree;
    bool m_loaded = false;
};
