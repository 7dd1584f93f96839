/*
 * Builds the fixed catalogue of bill kinds the soak exercises, and the journal and bill-shape
 * plumbing the workers use. Each Kind is a recipe: it makes a fresh BillDocument with its own
 * rules, names its list spec, and says which column carries a line price or a header amount.
 * kinds() is built once and searched by name through kindNamed, so a journal record can name a
 * kind and be mapped back to it after a restart. shapeOf reduces a document to a BillShape, which
 * goes to and from JSON, so intents and acks carry comparable snapshots. Journal appends one
 * compact JSON object per line and fsyncs each one.
 */
#include "soak.h"
#include "paybill.h"
#include "paylists.h"
#include "salebill.h"
#include "salelists.h"
#include "schema.h"
#include "stockbill.h"
#include "stocklists.h"
#include "warehousebills.h"
#include "warehouselists.h"
#include <QFile>
#include <QJsonDocument>
#include <fcntl.h>
#include <unistd.h>

namespace Soak {

namespace {
using WK = WarehouseBills::Kind;

// Captures the descriptor, flags and rule constructor arguments by value. Each call of the
// returned function therefore builds a new document with its own freshly constructed R, and no
// rules object is shared between documents.
template <class R, class... A>
std::function<std::unique_ptr<BillDocument>()> maker(BillDescriptor d, bool isReturn, bool cash, A... ruleArgs)
{
    return [=] { return std::make_unique<BillDocument>(d, std::make_shared<R>(ruleArgs...), isReturn, cash); };
}

Kind sale(const QString &name, bool isReturn, bool cash)
{
    // Sales total their lines as UnitPric times quantity. The cash flag is passed into the
    // document and also recorded on the kind.
    Kind k{.name = name, .make = maker<SaleBill::Rules>(SaleBill::descriptor(), isReturn, cash),
           .list = []() -> const BillListSpec & { return SaleLists::listDef(); }, .priceColumn = QStringLiteral("UnitPric")};
    k.isReturn = isReturn;
    k.cashSale = cash;
    k.ledger = Kind::Ledger::Receivable;
    return k;
}

Kind purchase(const QString &name, bool isReturn)
{
    // Purchases use the same Receivable ledger as sales and always pass cash as false. Only the
    // stock rules, descriptor and list differ.
    Kind k{.name = name, .make = maker<StockBill::Rules>(StockBill::descriptor(), isReturn, false),
           .list = []() -> const BillListSpec & { return StockLists::listDef(); }, .priceColumn = QStringLiteral("UnitPric")};
    k.isReturn = isReturn;
    k.ledger = Kind::Ledger::Receivable;
    return k;
}

Kind settlement(const QString &name, bool receipt)
{
    // receipt is passed twice: once to pick the descriptor and once as the PayBill rules
    // constructor argument. There is no price column, so shapeOf takes the total from the header
    // Amount. needsLines is false.
    Kind k{.name = name, .make = maker<PayBill::Rules>(PayBill::descriptor(receipt), false, false, receipt),
           .list = [receipt]() -> const BillListSpec & { return PayLists::listDef(receipt); }};
    k.amountColumn = QStringLiteral("Amount");
    k.needsLines = false;
    k.ledger = Kind::Ledger::Settlement;
    return k;
}

// A warehouse kind gets a price column only when its detail table is found in the schema and has a
// UnitPric column. Otherwise shapeOf adds no line totals and only quantities are compared. The
// ledger keeps its default.
Kind warehouse(const QString &name, WK wk, bool isReturn)
{
    const BillDescriptor d = WarehouseBills::descriptor(wk);
    const Schema::Table *t = Schema::findTable(d.detailTable);
    Kind k{.name = name, .make = maker<WarehouseBills::Rules>(d, isReturn, false, wk),
           .list = [wk]() -> const BillListSpec & { return WarehouseLists::listDef(wk); }};
    if (t && t->column(QStringLiteral("UnitPric"))) k.priceColumn = QStringLiteral("UnitPric");
    k.isReturn = isReturn;
    return k;
}
} // namespace

// Builds a throwaway document only to read its descriptor, so each call also constructs a rules
// object.
BillDescriptor Kind::desc() const { return make()->descriptor(); }

const QList<Kind> &kinds()
{
    // A function-local static, so the list is built on first use and the pointers kindNamed
    // returns stay valid. Return variants share a warehouse kind and differ only by isReturn. The
    // names are what the journal stores: an unknown name makes kindNamed return null, and the
    // worker's replay then keeps that bill out of its live set.
    static const QList<Kind> all = {
        sale(QStringLiteral("sale"), false, false),
        sale(QStringLiteral("saleReturn"), true, false),
        sale(QStringLiteral("cashSale"), false, true),
        purchase(QStringLiteral("purchase"), false),
        purchase(QStringLiteral("purchaseReturn"), true),
        settlement(QStringLiteral("receipt"), true),
        settlement(QStringLiteral("payment"), false),
        warehouse(QStringLiteral("transfer"), WK::Transfer, false),
        warehouse(QStringLiteral("otherIn"), WK::OtherStock, false),
        warehouse(QStringLiteral("otherOut"), WK::OtherStock, true),
        warehouse(QStringLiteral("stockCheck"), WK::StockCheck, false),
        warehouse(QStringLiteral("takeOut"), WK::TakeOut, false),
        warehouse(QStringLiteral("takeBack"), WK::TakeOut, true),
        warehouse(QStringLiteral("stockIn"), WK::StockIn, false),
        warehouse(QStringLiteral("stockInReturn"), WK::StockIn, true),
        warehouse(QStringLiteral("assembly"), WK::Assembly, false),
        warehouse(QStringLiteral("disassembly"), WK::Disassembly, false),
    };
    return all;
}

// Linear search in list order; returns nullptr when no kind has the name.
const Kind *kindNamed(const QString &name)
{
    for (const Kind &k : kinds())
        if (k.name == name) return &k;
    return nullptr;
}

QJsonObject BillShape::toJson() const
{
    // Quantity and Money are written in their string forms and read back through fromVariant in
    // fromJson.
    return {{QStringLiteral("exists"), exists}, {QStringLiteral("number"), number},
            {QStringLiteral("lines"), lines},   {QStringLiteral("qty"), qty.toString()},
            {QStringLiteral("total"), total.toString()}, {QStringLiteral("posted"), posted},
            {QStringLiteral("voided"), voided}};
}

// Absent keys read as false, empty or zero through QJsonValue conversions, so an empty object
// gives a shape whose exists is false.
BillShape BillShape::fromJson(const QJsonObject &o)
{
    BillShape s;
    s.exists = o.value(QStringLiteral("exists")).toBool();
    s.number = o.value(QStringLiteral("number")).toString();
    s.lines = o.value(QStringLiteral("lines")).toInt();
    s.qty = Quantity::fromVariant(o.value(QStringLiteral("qty")).toString());
    s.total = Money::fromVariant(o.value(QStringLiteral("total")).toString());
    s.posted = o.value(QStringLiteral("posted")).toBool();
    s.voided = o.value(QStringLiteral("voided")).toBool();
    return s;
}

// Two non-existent shapes match whatever their other fields hold. number is never compared, so a
// bill given a different number on save still matches by content.
bool BillShape::sameContent(const BillShape &o) const
{
    if (exists != o.exists) return false;
    if (!exists) return true;
    return lines == o.lines && qty == o.qty && total == o.total && posted == o.posted && voided == o.voided;
}

// Example: lines of 2.00 at 1.50 and 3.00 at 2.00 give qty 5.00 and, with a price column, a total
// of 9.00. A kind with an amountColumn replaces any line total with the header amount.
BillShape shapeOf(const Kind &kind, const BillDocument &doc)
{
    BillShape s;
    s.exists = true;
    s.number = doc.text(doc.descriptor().numberColumn).trimmed();
    s.lines = doc.lineCount();
    for (int i = 0; i < doc.lineCount(); ++i) {
        const Quantity q = Quantity::fromVariant(doc.lineValue(i, QStringLiteral("Quantity")));
        s.qty = s.qty + q;
        if (!kind.priceColumn.isEmpty()) s.total = s.total + Money::fromVariant(doc.lineValue(i, kind.priceColumn)) * q;
    }
    if (!kind.amountColumn.isEmpty()) s.total = Money::fromVariant(doc.value(kind.amountColumn));
    s.posted = doc.flag(QStringLiteral("ConfTag"));
    s.voided = doc.flag(QStringLiteral("CancTag"));
    return s;
}

// Worker 2 at seq 17 gives sk2-17. newBill writes this into Remark, and the same token goes into
// the intent and the ack.
QString tokenFor(int worker, qint64 seq) { return QStringLiteral("sk%1-%2").arg(worker).arg(seq); }

Journal::Journal(const QString &path)
{
    // Opened in append mode with owner-only permissions and close-on-exec. A failed open throws
    // DbError, so no Journal exists without a descriptor.
    m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (m_fd < 0) throw DbError(QStringLiteral("cannot open journal %1").arg(path));
}

Journal::~Journal()
{
    if (m_fd >= 0) ::close(m_fd);
}

void Journal::append(const QJsonObject &record)
{
    // The loop keeps writing after short writes until the whole line is out. The fsync after every
    // record means each ack is on disk before the worker's next action, and replay depends on
    // that.
    const QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(m_fd, line.constData() + done, size_t(line.size() - done));
        if (n < 0) throw DbError(QStringLiteral("journal write failed"));
        done += n;
    }
    if (::fsync(m_fd) != 0) throw DbError(QStringLiteral("journal fsync failed"));
}

QList<QJsonObject> Journal::read(const QString &path)
{
    QList<QJsonObject> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    // A missing or unreadable file yields an empty list, which is how a first start looks. The
    // empty piece after the final newline fails to parse and is dropped as well.
    for (const QByteArray &line : f.readAll().split('\n')) {
        // A record torn by a kill is not a record.
        const QJsonDocument d = QJsonDocument::fromJson(line);
        if (d.isObject()) out << d.object();
    }
    return out;
}

} // namespace Soak
