#pragma once
// Server settings dialog "远程设置": login name, password, server, database name, and the kind of server.
#include "booksetdialog.h"
#include "booksetprofile.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TSeverSetFrm : public BooksetDialog {
    Q_OBJECT
public:
    // What the caller has to do once the dialog closed.
    enum class Outcome {
        Unchanged,      // closed without saving (nothing typed, or cancelled in normal mode)
        Cancelled,      // first-run mode cancelled: the program ends
        Saved,          // normal mode saved: the program ends (changes take effect on the next start)
        Connected,      // first-run mode saved and the master connection is made: start-up goes on
        ConnectFailed,  // first-run mode saved but the connection failed: the program ends
    };
    static bool endsProgram(Outcome o) { return o == Outcome::Cancelled || o == Outcome::Saved || o == Outcome::ConnectFailed; }

    explicit TSeverSetFrm(bool firstRun, const BooksetProfile &profile = BooksetProfile::forProgram(),
                          QWidget *parent = nullptr);

    bool firstRun() const { return m_firstRun; }
    bool modified() const { return m_modified; }
    Outcome outcome() const { return m_outcome; }

    QLineEdit *userEdit() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }
    QLineEdit *serverEdit() const { return m_server; }
    QLineEdit *databaseEdit() const { return m_database; }
    QComboBox *kindBox() const { return m_kind; }
    QSpinBox *portBox() const { return m_port; }

public slots:
    void confirm();
    void cancel();
    void reject() override;

private:
    void markModified() { m_modified = true; }
    void kindChanged();
    bool embedded() const;
    void save();

    bool m_firstRun;
    const BooksetProfile &m_profile;
    bool m_modified = false;
    bool m_decided = false;
    Outcome m_outcome = Outcome::Unchanged;
    QString m_serverForPostgres;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QLineEdit *m_server;
    QLineEdit *m_database;
    QComboBox *m_kind;
    QSpinBox *m_port;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

// Creates the dialog in the given mode, runs it modally through the prompter and returns what happened.
// The caller ends the program when TSeverSetFrm::endsProgram(outcome) says so.
TSeverSetFrm::Outcome ShowServerSettings(bool firstRun, QWidget *parent = nullptr,
                                         const BooksetProfile &profile = BooksetProfile::forProgram());
