// The application object catches what an event handler throws: the error box shows it and the program,
// with its windows and their data, goes on.
#include "db.h"
#include "money.h"
#include "safeapplication.h"
#include "scriptedprompter.h"
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {
// Throws from a mouse press what it is told to.
class Thrower : public QLineEdit {
public:
    std::function<void()> raise;
protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (raise) raise();
        QLineEdit::mousePressEvent(event);
    }
};
} // namespace

class TestEventBoundary : public QObject {
    Q_OBJECT

private slots:
    void exceptionsInHandlersAreShown_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("database") << 0 << QStringLiteral("连接已断开");
        QTest::newRow("overflow") << 1 << QStringLiteral("数值超出范围，操作未完成。");
        QTest::newRow("standard") << 2 << QStringLiteral("bad thing");
        QTest::newRow("anything") << 3 << SafeApplication::errorText({});
    }

    void exceptionsInHandlersAreShown()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        ScriptedPrompter *p = ScriptedPrompter::install();
        Thrower w;
        w.setText(QStringLiteral("未保存的内容"));
        w.raise = [kind] {
            switch (kind) {
            case 0: throw DbError(QStringLiteral("连接已断开"));
            case 1: (void)(Money::fromUnits(INT64_MAX) + Money(1)); break;
            case 2: throw std::runtime_error("bad thing");
            default: throw 42;
            }
        };
        w.show();
        QTest::mouseClick(&w, Qt::LeftButton);
        QCOMPARE(p->texts(), QStringList{message});
        QCOMPARE(p->messages.first().icon, Prompter::Icon::Error);
        // The window and what it holds are still there and still take events.
        w.raise = {};
        QTest::keyClicks(&w, QStringLiteral("x"));
        QVERIFY(w.text().endsWith(u'x'));
        QVERIFY(w.text().startsWith(QStringLiteral("未保存的内容")));
    }

    void queuedCallsAreCaughtToo()
    {
        ScriptedPrompter *p = ScriptedPrompter::install();
        bool after = false;
        QTimer::singleShot(0, qApp, [] { throw DbError(QStringLiteral("定时任务失败")); });
        QTimer::singleShot(0, qApp, [&after] { after = true; });
        QTRY_VERIFY(after);
        QCOMPARE(p->texts(), QStringList{QStringLiteral("定时任务失败")});
    }
};

int main(int argc, char **argv)
{
    SafeApplication app(argc, argv);
    TestEventBoundary t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_eventboundary.moc"
