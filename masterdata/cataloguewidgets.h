#pragma once
// Shared parts of the catalogue windows: the list window (grid and button row) and the editor
// (one field per column, new and modify modes, storing with its messages).
#include "catalogues.h"
#include "tfrm.h"
#include <QHash>
#include <functional>

class DataGrid;
class QFormLayout;
class QHBoxLayout;
class QPushButton;

class CatalogueEditor : public TFrmb {
    Q_OBJECT
public:
    enum class Mode { New, Modify };

    CatalogueEditor(Catalogues::Kind kind, QWidget *parent = nullptr);

    Catalogues::Kind kind() const { return m_kind; }
    Mode mode() const { return m_mode; }
    // The key of the row being edited (the next code while adding).
    QString key() const { return m_key; }

    // A new row with the next code; focus on the number.
    void startNew();
    // The stored row; false when it no longer exists.
    bool startModify(const QString &key);

    Catalogues::Record record() const;
    QWidget *field(const QString &column) const { return m_fields.value(column); }
    QString fieldText(const QString &column) const;
    void setFieldValue(const QString &column, const QVariant &value);

    // Validates (when asked) and stores the row; shows the messages and focuses the field at fault.
    bool store(bool validateFirst = true);

signals:
    void saved(const QString &key);

protected:
    // Builders for the subclasses.
    QWidget *addText(const QString &column, const QString &label, bool readOnly = false);
    QWidget *addChoice(const QString &column, const QString &label, const QStringList &items, bool editable);
    QWidget *addDate(const QString &column, const QString &label);
    QPushButton *addButton(const QString &text, const QString &objectName, std::function<void()> action);
    void addField(const QString &column, const QString &label, QWidget *w);

    // Button actions.
    void saveAndNew(bool validateFirst = true);
    void saveAndClose();

    // Message shown when the number is already taken.
    QString m_duplicateMessage = Catalogues::DuplicateCode;
    // Whether the name field is locked in modify mode.
    bool m_lockNameOnModify = false;

private:
    void applyMode();
    void focusField(const QString &column);

    Catalogues::Kind m_kind;
    Mode m_mode = Mode::New;
    QString m_key;
    QHash<QString, QWidget *> m_fields;
    QFormLayout *m_form;
    QHBoxLayout *m_buttons;
};

class CatalogueList : public TFrm {
    Q_OBJECT
public:
    CatalogueList(Catalogues::Kind kind, QWidget *parent = nullptr);

    Catalogues::Kind kind() const { return m_kind; }
    DataGrid *grid() const { return m_grid; }
    Catalogues::RowsModel *rows() const { return m_model; }
    // Key of the current row, "" when none.
    QString currentKey() const;
    void selectKey(const QString &key);

public slots:
    // Re-reads the current query.
    void refresh();

protected:
    QPushButton *addButton(const QString &text, const QString &objectName, std::function<void()> action);
    bool allowed(const QString &column) const;
    void setQuery(const Catalogues::Query &q);
    // Asks the delete question; Yes deletes the current row. A database error is left silent.
    void deleteCurrent();
    // Opens an editor already set up: non-modal ones are shown, modal ones run through the prompter.
    void showEditor(CatalogueEditor *editor, bool modal);

    // The list's editor: made by factory, shown modally or not.
    using EditorFactory = std::function<CatalogueEditor *(QWidget *parent)>;
    void setEditor(EditorFactory factory, bool modal);
    // Add and modify with their right checks. They return the editor left open (nullptr when refused,
    // when there is nothing to edit, or when the editor was modal and is done).
    CatalogueEditor *openNew();
    CatalogueEditor *openCurrent();
    // Delete with its right check.
    void deleteWithRight();

private:
    Catalogues::Kind m_kind;
    Catalogues::Query m_query;
    Catalogues::RowsModel *m_model;
    DataGrid *m_grid;
    QHBoxLayout *m_buttons;
    EditorFactory m_editorFactory;
    bool m_modalEditor = false;
};
