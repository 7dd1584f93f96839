#pragma once
// Header widgets bound to master columns of a bill: a change by the user writes the column, fill() shows
// the master row again. Line edits are capped at their column's width from the schema.
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class BillDocument;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QWidget;

class HeaderFields {
public:
    explicit HeaderFields(BillDocument &doc) : m_doc(doc) {}

    // Called after the user changed a bound widget (the column is already written).
    void onChanged(std::function<void(const QString &column)> f) { m_changed = std::move(f); }

    // A drop-down whose shown text is stored, or (withData) whose item data is stored (party ids).
    QComboBox *combo(QWidget *parent, const QString &column, bool withData = false);
    QLineEdit *line(QWidget *parent, const QString &column);
    QDateTimeEdit *dateTime(QWidget *parent, const QString &column);

    // Master row → widgets.
    void fill();
    bool filling() const { return m_filling; }

    // Drop-down contents (nothing selected afterwards).
    static void setItems(QComboBox *box, const QStringList &texts);
    static void setItems(QComboBox *box, const QList<QPair<QString, QString>> &idAndName);

private:
    struct Bound {
        QWidget *widget;
        QString column;
        bool withData;
    };
    void changed(const QString &column);

    BillDocument &m_doc;
    QList<Bound> m_bound;
    bool m_filling = false;
    std::function<void(const QString &)> m_changed;
};
