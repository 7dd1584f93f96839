/*
 * Catches exceptions that escape any event handler in notify, turns each kind into a message and
 * shows it once in the error box, and returns false so the event counts as unhandled.
 */
#include "safeapplication.h"
#include "db.h"
#include "money.h"
#include "prompter.h"
#include "session.h"

namespace {
void report(const QString &message)
{
    // A failure while the box is up is logged, not shown in a second box on top of it.
    static bool showing = false;
    qWarning("exception reached the event loop: %s", qPrintable(message));
    // The box runs its own event loop, so a failure inside it comes back through notify; the
    // static flag lets that one be logged only. Any exception from showing the box is swallowed.
    if (showing) return;
    showing = true;
    try {
        prompter().inform(SafeApplication::errorText(message), session().BoxCaption, Prompter::Icon::Error);
    } catch (...) {
    }
    showing = false;
}
} // namespace

SafeApplication::SafeApplication(int &argc, char **argv) : QApplication(argc, argv) {}

QString SafeApplication::errorText(const QString &message)
{
    return message.isEmpty() ? QStringLiteral("程序发生错误，操作未完成。") : message;
}

bool SafeApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError &e) {
        report(e.message());
    } catch (const FixedOverflow &) {
        report(QStringLiteral("数值超出范围，操作未完成。"));
    } catch (const std::exception &e) {
        report(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        report(QString());
    }
    // Reached only after an exception: the event is dropped.
    return false;
}
