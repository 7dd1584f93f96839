#pragma once
// Business navigator "业务导航": six pages of pictures and links, each running a main-menu command.
#include <QWidget>
#include <functional>

class QStackedWidget;
class QToolButton;

class TForm2 : public QWidget {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("业务导航");
    using Runner = std::function<void(const QString &commandId)>;

    // run executes a command of the command table (right check and hand-over flags included).
    explicit TForm2(Runner run, QWidget *parent = nullptr);

    QStringList pageTitles() const;
    int currentPage() const;
    void setCurrentPage(int page);
    // The elements of a page in order; each carries its command id in the property "commandId".
    QList<QToolButton *> elements(int page) const;
    // Enables the elements whose command has its window.
    void refreshStates();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Runner m_run;
    QStackedWidget *m_pages;
    QList<QToolButton *> m_pageButtons;
};
