#pragma once
// The application object of the programs: an exception that reaches the event loop is shown in the error box
// and the program goes on; the event that raised it is dropped.
#include <QApplication>

class SafeApplication : public QApplication {
    Q_OBJECT
public:
    SafeApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // The text shown for an exception of the given message (the message as it stands when empty: a generic one).
    static QString errorText(const QString &message);
};
