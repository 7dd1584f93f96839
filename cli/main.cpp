// stockdesk-cli: the administrator's companion on the command line.
#include "accountsets.h"
#include "codecs/spreadsheet.h"
#include "clock.h"
#include "db.h"
#include "dbserver.h"
#include "money.h"
#include "pinyin/pinyin.h"
#include "procedures.h"
#include "procedures/stock.h"
#include "prompter.h"
#include "session.h"
#include "tdm.h"
#include "utilty.h"
#if defined(HAVE_SD_MONTHEND)
#include "monthend.h"
#endif
#if defined(HAVE_SD_DEMO)
#include "demogenerator.h"
#include <QElapsedTimer>
#endif
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <memory>

namespace {

// Printed in full by help. Trimmed, it is also the error when no command is given, and because
// that text starts with "usage", main exits with 2 for it.
const char *kUsage =
    "usage:\n"
    "  stockdesk-cli accounts list\n"
    "  stockdesk-cli accounts create CODE NAME [--admin-password P | --admin-password-file FILE] [--phone PHONE]\n"
    "                                [--address ADDRESS] [--demo]   (without either option the password is read from stdin;\n"
    "                                --demo fills it with demo books: 200 products, 20,000 lines)\n"
    "  stockdesk-cli accounts backup CODE [FILE]\n"
    "  stockdesk-cli accounts restore CODE FILE\n"
    "  stockdesk-cli accounts delete CODE\n"
    "  stockdesk-cli proc --account CODE NAME [PARAM=VALUE ...]\n"
    "  stockdesk-cli monthend --account CODE --month YYYY-MM --confirm CODE\n"
    "  stockdesk-cli stockbalance --account CODE [--rebuild]   (pairs whose stored stock differs from the bills;\n"
    "                                exit 1 when any; --rebuild rewrites the stored stock from the bills)\n"
    "  stockdesk-cli demo CODE NAME [--admin-password P | --admin-password-file FILE] [--products N]\n"
    "                    [--customers N] [--suppliers N] [--lines N] [--months N] [--seed S]\n"
    "  stockdesk-cli capitals AMOUNT\n"
    "  stockdesk-cli pinyin TEXT\n"
    "  stockdesk-cli sheet FILE        (first sheet of an .xls or .xlsx file as CSV)\n";

struct CliError {
    QString message;
};

void out(const QString &s)
{
    std::fputs(s.toUtf8().constData(), stdout);
}

// Quotes a field only when it holds a comma, a double quote, CR or LF, doubling inner quotes: he
// said "hi" becomes "he said ""hi""". Other values, including empty ones, go out as they are.
QString csvField(const QVariant &v)
{
    QString s = v.toString();
    if (s.contains(u',') || s.contains(u'"') || s.contains(u'\n') || s.contains(u'\r')) {
        s.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        s = u'"' + s + u'"';
    }
    return s;
}

// Every row ends with a single LF, not CRLF.
QString csvLine(const QVariantList &fields)
{
    QStringList parts;
    for (const QVariant &f : fields) parts << csvField(f);
    return parts.join(u',') + u'\n';
}

// Keeps messages for the one error line instead of printing them as they come.
class CliPrompter : public ConsolePrompter {
public:
    // Never waits for an answer. It returns the message's default button, else Yes when Yes is
    // offered, else Ok, and it keeps only the latest text for connectMaster's error line.
    Button message(const Message &m) override
    {
        last = m.text;
        return m.defaultButton != NoButton ? m.defaultButton : (m.buttons & Yes ? Yes : Ok);
    }
    QString last;
};

// Set in main before any command runs. It points at the prompter whose ownership main hands to
// installPrompter through a unique_ptr.
CliPrompter *g_prompter = nullptr;

void connectMaster()
{
    if (!ConnectServer()) {
        // The reason is whatever text the prompter recorded last, which may be empty, so the error
        // can be just "server unreachable".
        QString why = g_prompter ? g_prompter->last : QString();
        throw CliError{QStringLiteral("server unreachable") + (why.isEmpty() ? QString() : QStringLiteral(": ") + why)};
    }
}

AccountSetInfo findAccountSet(const QString &code)
{
    // Matches the code exactly and case-sensitively, and returns the first match.
    for (const AccountSetInfo &a : AccountSets::list())
        if (a.code == code) return a;
    throw CliError{QStringLiteral("unknown account set: ") + code};
}

// The first line of a file or of standard input, without its line end.
QString firstLine(QFile &f)
{
    // Reads one line and strips all trailing CR and LF bytes, so files saved with CRLF work. An
    // empty file gives an empty string, which createAccountSet rejects as a missing password.
    QByteArray line = f.readLine();
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    return QString::fromUtf8(line);
}

// Where the administrator password comes from: the option, a file named by the other option, or
// standard input, so that it need not show in the process list.
struct PasswordSource {
    bool given = false;
    QString value;
    bool fromFile = false;
    QString path;
};

QString readPassword(const PasswordSource &src)
{
    // createAccountSet rejects giving both options before it calls here, so at most one of given
    // and fromFile is set.
    if (src.given) return src.value;
    QFile f;
    if (src.fromFile) {
        f.setFileName(src.path);
        if (!f.open(QIODevice::ReadOnly)) throw CliError{QStringLiteral("cannot read ") + src.path};
    } else if (!f.open(stdin, QIODevice::ReadOnly)) {
        throw CliError{QStringLiteral("cannot read the password from standard input")};
    }
    return firstLine(f);
}

// Takes "--name value" options out of args.
QString takeOption(QStringList &args, const QString &name, bool *found = nullptr)
{
    // Only the first occurrence is taken, and a repeat stays in args for the caller's leftover
    // checks. The value is never checked, so "--phone --address" takes "--address" as the phone.
    const int i = args.indexOf(name);
    if (found) *found = i >= 0;
    if (i < 0) return {};
    if (i + 1 >= args.size()) throw CliError{QStringLiteral("missing value after ") + name};
    const QString v = args.at(i + 1);
    // Removes the name and its value together, so the remaining positional arguments keep their
    // order.
    args.remove(i, 2);
    return v;
}

#if defined(HAVE_SD_DEMO)
// Fills the account set just created with demo books, a progress bar on stderr.
void fillDemo(const AccountSetInfo &a, const Demo::Options &options)
{
    QString error;
    if (!dm().openAccountSet(a.code, &error)) throw CliError{error};
    session().AccountCode = a.code;
    session().AccountName = a.name;
    QElapsedTimer clock;
    clock.start();
    // Starting a second in the past lets the first callback draw at once. After that, redraws are
    // at least 200 ms apart.
    qint64 shown = -1000;
    const auto progress = [&](const Demo::Progress &p) {
        if (clock.elapsed() - shown < 200) return;
        shown = clock.elapsed();
        // \r returns to the start of the line and ESC [K clears the rest, so each bar overwrites
        // the one before.
        std::fprintf(stderr, "\r%s\x1b[K", qUtf8Printable(Demo::progressBar(p, double(shown) / 1000.0)));
        std::fflush(stderr);
    };
    Demo::Summary s;
    try {
        s = Demo::generate(options, progress);
    } catch (...) {
        // Half-made demo books help nobody: the account set goes again.
        std::fputs("\n", stderr);
        // The error from remove is dropped, and the rethrow reports the original failure.
        QString ignored;
        AccountSets::remove(a.code, &ignored);
        throw;
    }
    // The final bar comes from the summary's counts with the label "done". The newline after it
    // keeps it on screen above the totals line.
    std::fprintf(stderr, "\r%s\x1b[K\n%lld bills, %lld lines, %d months closed in %.1f s\n",
                 qUtf8Printable(Demo::progressBar({s.lines, options.lines, s.bills, QStringLiteral("done")},
                                                  double(clock.elapsed()) / 1000.0)),
                 s.bills, s.lines, s.closedMonths, double(clock.elapsed()) / 1000.0);
}

int intOption(QStringList &args, const QString &name, int fallback)
{
    bool found = false;
    const QString v = takeOption(args, name, &found);
    if (!found) return fallback;
    bool ok = false;
    // Spaces around the number are allowed. "12x", or an empty value, throws instead of giving the
    // fallback.
    const int n = v.trimmed().toInt(&ok);
    if (!ok) throw CliError{QStringLiteral("malformed number after %1: %2").arg(name, v)};
    return n;
}
#endif

// accounts create and demo: the account set, then (with demo options) its demo books.
int createAccountSet(QStringList args, bool demo)
{
    PasswordSource src;
    src.value = takeOption(args, QStringLiteral("--admin-password"), &src.given);
    src.path = takeOption(args, QStringLiteral("--admin-password-file"), &src.fromFile);
    const QString phone = takeOption(args, QStringLiteral("--phone"));
    const QString address = takeOption(args, QStringLiteral("--address"));
    // removeAll drops every copy of --demo, so none is left to be counted as CODE or NAME.
    if (args.removeAll(QStringLiteral("--demo")) > 0) demo = true;
#if defined(HAVE_SD_DEMO)
    Demo::Options options;
    // These are taken out even without demo, so their flags and values are not counted as CODE and
    // NAME. Their values are checked only when demo is set.
    options.products = intOption(args, QStringLiteral("--products"), options.products);
    options.customers = intOption(args, QStringLiteral("--customers"), options.customers);
    options.suppliers = intOption(args, QStringLiteral("--suppliers"), options.suppliers);
    options.lines = intOption(args, QStringLiteral("--lines"), int(options.lines));
    options.months = intOption(args, QStringLiteral("--months"), options.months);
    options.seed = quint32(intOption(args, QStringLiteral("--seed"), int(options.seed)));
    // The books end with this month, up to today: reports, which open on this month, show them.
    const QDate today = Clock::today();
    // For example, with months 3 and today in month M, the start is the 1st of month M-2. A months
    // value below 1 counts as 1, which starts the books at the current month.
    options.start = QDate(today.year(), today.month(), 1).addMonths(-(std::max(options.months, 1) - 1));
    options.until = today;
    if (const QString bad = Demo::checkOptions(options); demo && !bad.isEmpty()) throw CliError{bad};
#else
    if (demo) throw CliError{QStringLiteral("this build has no demo books")};
#endif
    // Checked only after every option has been taken out, so exactly CODE and NAME must remain.
    if (args.size() != 2) throw CliError{QStringLiteral("accounts create needs CODE and NAME")};
    if (src.given && src.fromFile)
        throw CliError{QStringLiteral("give --admin-password or --admin-password-file, not both")};
    const QString pw = readPassword(src);
    // Reading and checking the password before connectMaster means a bad invocation fails without
    // contacting the server. The password is tested trimmed but passed on as read.
    if (pw.trimmed().isEmpty()) throw CliError{QStringLiteral("accounts create needs an administrator password")};
    connectMaster();
    // Code, name, phone and address are trimmed. Missing phone and address options give empty
    // strings.
    const AccountSetInfo info{args[0].trimmed(), args[1].trimmed(), phone.trimmed(), address.trimmed()};
    QString error;
    if (!AccountSets::create(info, pw, &error)) throw CliError{error};
#if defined(HAVE_SD_DEMO)
    if (demo) fillDemo(info, options);
#endif
    return 0;
}

int accounts(QStringList args)
{
    if (args.isEmpty()) throw CliError{QStringLiteral("missing accounts command")};
    const QString cmd = args.takeFirst();
    // Prints a header row first, so the output has a header even when there are no account sets.
    if (cmd == u"list") {
        if (!args.isEmpty()) throw CliError{QStringLiteral("unexpected argument: ") + args.first()};
        connectMaster();
        out(csvLine({QStringLiteral("code"), QStringLiteral("name"), QStringLiteral("phone"), QStringLiteral("address")}));
        for (const AccountSetInfo &a : AccountSets::list()) out(csvLine({a.code, a.name, a.phone, a.address}));
        return 0;
    }
    if (cmd == u"create") return createAccountSet(args, false);
    if (cmd == u"backup") {
        if (args.isEmpty() || args.size() > 2) throw CliError{QStringLiteral("accounts backup needs CODE [FILE]")};
        connectMaster();
        const AccountSetInfo a = findAccountSet(args[0]);
        QString file = args.value(1);
        // An empty FILE argument, as well as a missing one, falls back to the default name.
        if (file.isEmpty()) {
            // The same safe name as the program's: an account-set name never leaves the backup folder.
            QDir().mkpath(dm().server()->backupFolder());
            file = AccountSets::defaultBackupFile(a.name);
        }
        QString error;
        if (!AccountSets::backup(a.code, file, &error)) throw CliError{error};
        // Prints the path actually used, so a caller learns the generated name.
        out(file + u'\n');
        return 0;
    }
    if (cmd == u"restore") {
        if (args.size() != 2) throw CliError{QStringLiteral("accounts restore needs CODE FILE")};
        connectMaster();
        const AccountSetInfo a = findAccountSet(args[0]);
        // The file is checked here, so a mistyped path fails before restore is called for the set.
        if (!QFile::exists(args[1])) throw CliError{QStringLiteral("no such file: ") + args[1]};
        QString error;
        if (!AccountSets::restore(a.code, args[1], &error)) throw CliError{error};
        return 0;
    }
    if (cmd == u"delete") {
        if (args.size() != 1) throw CliError{QStringLiteral("accounts delete needs CODE")};
        connectMaster();
        const AccountSetInfo a = findAccountSet(args[0]);
        QString error;
        if (!AccountSets::remove(a.code, &error)) throw CliError{error};
        return 0;
    }
    throw CliError{QStringLiteral("unknown accounts command: ") + cmd};
}

int proc(QStringList args)
{
    const QString code = takeOption(args, QStringLiteral("--account"));
    if (code.isEmpty()) throw CliError{QStringLiteral("proc needs --account CODE")};
    if (args.isEmpty()) throw CliError{QStringLiteral("proc needs a procedure name")};
    const QString name = args.takeFirst();
    Procedures::Params params;
    for (const QString &a : args) {
        const int eq = a.indexOf(u'=');
        // eq <= 0 rejects both a missing '=' and an empty name such as "=5". The value may be
        // empty ("X=") and may itself contain '='.
        if (eq <= 0) throw CliError{QStringLiteral("malformed parameter (expected NAME=VALUE): ") + a};
        QString key = a.left(eq);
        // "from=1" and "@from=1" give the same key.
        if (!key.startsWith(u'@')) key.prepend(u'@');
        params.insert(key, a.mid(eq + 1));
    }
    // The name is checked before connecting, so an unknown procedure fails without the server.
    if (!Procedures::exists(name)) throw CliError{QStringLiteral("unknown procedure: ") + name};
    connectMaster();
    const AccountSetInfo a = findAccountSet(code);
    QString error;
    if (!dm().openAccountSet(a.code, &error)) throw CliError{error};
    session().AccountCode = a.code;
    session().AccountName = a.name;
    ProcResult r;
    try {
        r = Procedures::call(name, params);
    } catch (const DbError &e) {
        // A DbError from the call leaves as a CliError with the same message, and main prints it
        // as one line with exit code 1.
        throw CliError{e.message()};
    }
    QVariantList header;
    for (const QString &c : r.columns) header << c;
    out(csvLine(header));
    for (const QVariantList &row : r.rows) out(csvLine(row));
    // Output parameters follow the result rows as two-field lines, name then value, with no header
    // of their own.
    for (auto it = r.outputs.cbegin(); it != r.outputs.cend(); ++it) out(csvLine({it.key(), it.value()}));
    return 0;
}

// Lists the (product, warehouse) pairs whose stored balance differs from the stock rule; --rebuild then
// rewrites the balance from the rule in one transaction.
int stockBalance(QStringList args)
{
    const QString code = takeOption(args, QStringLiteral("--account"));
    const bool rebuild = args.removeAll(QStringLiteral("--rebuild")) > 0;
    if (code.isEmpty() || !args.isEmpty())
        throw CliError{QStringLiteral("stockbalance needs --account CODE [--rebuild]")};
    connectMaster();
    const AccountSetInfo a = findAccountSet(code);
    QString error;
    if (!dm().openAccountSet(a.code, &error)) throw CliError{error};
    const QSqlDatabase db = dm().Cnn();
    const QList<StockRule::BalanceDifference> diffs = StockRule::balanceDifferences(db);
    out(csvLine({QStringLiteral("ProdId"), QStringLiteral("WareName"), QStringLiteral("Stored"), QStringLiteral("Bills")}));
    for (const StockRule::BalanceDifference &d : diffs)
        out(csvLine({d.prodId, d.wareName, d.stored.toString(), d.rule.toString()}));
    // Without --rebuild the exit code is 0 when nothing differs and 1 otherwise. With --rebuild
    // the printed list shows the state before rebuilding, and the exit code is 0.
    if (!rebuild) return diffs.isEmpty() ? 0 : 1;
    Transaction tx(db);
    StockRule::rebuildBalance(db);
    // commit is reached only when rebuildBalance returns normally. If it throws, the exception
    // passes tx unchecked and goes on to main.
    tx.commit();
    out(QStringLiteral("rebuilt\n"));
    return 0;
}

#if defined(HAVE_SD_MONTHEND)
// Closes a month as the month-end window does, without the question: --confirm stands for it.
int monthend(QStringList args)
{
    const QString code = takeOption(args, QStringLiteral("--account"));
    const QString month = takeOption(args, QStringLiteral("--month"));
    const QString confirm = takeOption(args, QStringLiteral("--confirm"));
    if (code.isEmpty() || month.isEmpty() || !args.isEmpty())
        throw CliError{QStringLiteral("monthend needs --account CODE --month YYYY-MM --confirm CODE")};
    // "YYYY-MM" splits into two parts. Any other number of dash-separated parts passes an empty
    // month string, and checkRequest judges it.
    const QStringList ym = month.split(u'-');
    QDate monthStart;
    const QString refusal = MonthEnd::checkRequest(ym.value(0), ym.size() == 2 ? ym.value(1) : QString(), confirm,
                                                   Clock::now(), &monthStart);
    if (!refusal.isEmpty()) throw CliError{refusal};
    connectMaster();
    const AccountSetInfo a = findAccountSet(code);
    QString error;
    if (!dm().openAccountSet(a.code, &error)) throw CliError{error};
    const MonthEnd::RunResult r =
        MonthEnd::closeMonth(dm().Cnn(), monthStart, [](int, int, const MonthEnd::Figure *f) {
            if (f) out(MonthEnd::logLine(*f) + u'\n');
            return true;
        });
    // Any status other than Closed becomes the error, carrying the result's message.
    if (r.status != MonthEnd::RunResult::Status::Closed) throw CliError{r.message};
    out(r.message + u'\n');
    return 0;
}
#endif

int run(QStringList args)
{
    // With no command at all, the usage text is the error, which gives exit code 2.
    if (args.isEmpty()) throw CliError{QString::fromLatin1(kUsage).trimmed()};
    const QString cmd = args.takeFirst();
    if (cmd == u"accounts") return accounts(args);
    if (cmd == u"proc") return proc(args);
    if (cmd == u"demo") return createAccountSet(args, true);
    if (cmd == u"stockbalance") return stockBalance(args);
#if defined(HAVE_SD_MONTHEND)
    if (cmd == u"monthend") return monthend(args);
#endif
    if (cmd == u"capitals") {
        if (args.size() != 1) throw CliError{QStringLiteral("capitals needs AMOUNT")};
        // Money::parse returns an empty value for text it cannot read, and that becomes the
        // malformed-amount error.
        const auto amount = Money::parse(args[0]);
        if (!amount) throw CliError{QStringLiteral("malformed amount: ") + args[0]};
        out(AmountInCapitals(*amount) + u'\n');
        return 0;
    }
    if (cmd == u"pinyin") {
        if (args.isEmpty()) throw CliError{QStringLiteral("pinyin needs TEXT")};
        // All remaining arguments are joined with single spaces, so multi-word text need not be
        // quoted.
        out(PinyinInitials(args.join(u' ')) + u'\n');
        return 0;
    }
    if (cmd == u"sheet") {
        if (args.size() != 1) throw CliError{QStringLiteral("sheet needs FILE")};
        QString error;
        const auto sheet = ReadSpreadsheet(args[0], &error);
        if (!sheet) throw CliError{error};
        // Each row's cells are copied into QVariants so that csvLine can quote them like any other
        // output.
        for (const QStringList &row : sheet->rows) out(csvLine(QVariantList(row.cbegin(), row.cend())));
        return 0;
    }
    // Help prints the untrimmed usage text to stdout and succeeds, unlike the no-command case.
    if (cmd == u"help" || cmd == u"--help" || cmd == u"-h") {
        out(QString::fromLatin1(kUsage));
        return 0;
    }
    throw CliError{QStringLiteral("unknown command: ") + cmd};
}

// Library diagnostics stay quiet: an error is reported as one line by main().
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    // Fatal messages are always printed. Everything else is printed only when
    // STOCKDESK_CLI_VERBOSE is set, whatever its value.
    if (type == QtFatalMsg || qEnvironmentVariableIsSet("STOCKDESK_CLI_VERBOSE"))
        std::fprintf(stderr, "%s\n", qUtf8Printable(msg));
}

} // namespace

int main(int argc, char **argv)
{
    Clock::useZoneFileOnce();
    // Installed before QCoreApplication is constructed, so messages from its start-up pass through
    // the filter too.
    qInstallMessageHandler(quietMessages);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("stockdesk"));
    // The prompter is installed before run, so messages raised while connecting are captured for
    // the error line.
    auto p = std::make_unique<CliPrompter>();
    g_prompter = p.get();
    installPrompter(std::move(p));
    QStringList args = app.arguments();
    // Drops the program path, leaving the command as the first entry.
    args.removeFirst();
    int rc = 0;
    try {
        rc = run(args);
    } catch (const CliError &e) {
        std::fprintf(stderr, "stockdesk-cli: %s\n", qUtf8Printable(e.message.simplified()));
        // Only errors whose text starts with "usage" exit with 2. All other caught errors give 1.
        rc = e.message.startsWith(QStringLiteral("usage")) ? 2 : 1;
    } catch (const DbError &e) {
        std::fprintf(stderr, "stockdesk-cli: %s\n", qUtf8Printable(e.message().simplified()));
        rc = 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "stockdesk-cli: %s\n", e.what());
        rc = 1;
    }
    // Runs after a normal return and after any of the three caught exception types, before main
    // returns the exit code.
    dm().closeAll();
    return rc;
}
