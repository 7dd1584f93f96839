// One workstation of the soak: saves, posts, reverses, voids and deletes random bills through the bill rules
// and journals every acknowledged action before the next one.
#include "clock.h"
#include "paybill.h"
#include "session.h"
#include "soak.h"
#include "soaktarget.h"
#include "tdm.h"
#include "utilty.h"
#include "warehousebills.h"
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <cstdio>

namespace Soak {

namespace {

// Column name used for line quantities in every kind.
const QString kQuantity = QStringLiteral("Quantity");

// What the worker last acknowledged for one of its bills: the kind, which is null when the journal
// names an unknown kind, and the shape after that action.
struct OwnBill {
    const Kind *kind = nullptr;
    BillShape shape;
};

// Drives one process's random workload against the open account set. State is rebuilt from the
// journal at construction, so a restarted worker resumes its count of new bills and its set of
// owned bills. Each action writes an intent before touching the database and an ack, refused or
// failed record after it, all carrying the current m_seq.
class Worker {
public:
    // Replay must run before seeding, because m_starts counts the earlier start records. Seed 1,
    // index 2 on its second start gives 1000003 + 15838 + 104729 = 1120570.
    Worker(int index, int bills, quint64 seed, const QString &journalPath)
        : m_index(index), m_bills(bills), m_journal(journalPath)
    {
        replay(Journal::read(journalPath));
        // A restarted worker takes another path than the one it was killed on.
        m_rng.seed(seed * 1000003u + quint64(index) * 7919u + quint64(m_starts) * 104729u);
        // The start record does not advance m_seq, so the next action reuses that number. Replay
        // only counts start records and moves m_seq past them.
        m_journal.append({{QStringLiteral("t"), QStringLiteral("start")}, {QStringLiteral("seq"), m_seq}});
    }

    // Loops until m_bills new bills are acknowledged, counting those replayed from earlier runs,
    // then returns 0. It returns 5 once more than 200 failures have happened in this process,
    // since m_failures is not replayed.
    int run()
    {
        while (m_newBills < m_bills) {
            // Failing over and over is a finding, not a reason to spin.
            if (m_failures > 200) return 5;
            const QStringList live = liveBills();
            // With no live bills it must create one. Otherwise a coin decides between a new bill
            // and changing one drawn uniformly from the sorted live list.
            if (live.isEmpty() || m_rng.bounded(100) < 50) newBill();
            else changeBill(live.at(int(m_rng.bounded(quint32(live.size())))));
        }
        return 0;
    }

private:
    // Walks the records in file order, and every record pushes m_seq past its seq. An intent waits
    // in pending until a later record with the same seq clears it. Only acks change state: new
    // counts toward m_newBills, delete drops the id, and anything else stores the kind and shape.
    // Example: intent 7, ack 7, intent 8 and then end of file leaves the bill of intent 8 frozen.
    void replay(const QList<QJsonObject> &records)
    {
        QHash<qint64, QJsonObject> pending;
        for (const QJsonObject &r : records) {
            const QString t = r.value(QStringLiteral("t")).toString();
            const qint64 seq = r.value(QStringLiteral("seq")).toInteger();
            m_seq = std::max(m_seq, seq + 1);
            if (t == QLatin1String("start")) { ++m_starts; continue; }
            if (t == QLatin1String("intent")) { pending.insert(seq, r); continue; }
            pending.remove(seq);
            if (t != QLatin1String("ack")) continue;
            const QString id = r.value(QStringLiteral("id")).toString();
            const QString op = r.value(QStringLiteral("op")).toString();
            if (op == QLatin1String("new")) ++m_newBills;
            if (op == QLatin1String("delete")) m_own.remove(id);
            else m_own.insert(id, {kindNamed(r.value(QStringLiteral("kind")).toString()),
                                   BillShape::fromJson(r.value(QStringLiteral("shape")).toObject())});
        }
        // An action cut off by a kill may or may not have landed: that bill is left alone from now on.
        for (const QJsonObject &r : std::as_const(pending)) m_frozen.insert(r.value(QStringLiteral("id")).toString());
    }

    // Sorted so that the index drawn in run maps to the same bill whatever QHash's iteration
    // order. Frozen bills and bills whose kind could not be resolved are left out.
    QStringList liveBills() const
    {
        QStringList ids;
        for (auto it = m_own.begin(); it != m_own.end(); ++it)
            if (!m_frozen.contains(it.key()) && it->kind) ids << it.key();
        ids.sort();
        return ids;
    }

    // Every random draw goes through this one generator, so the draws follow from the seed.
    quint32 pick(quint32 n) { return m_rng.bounded(n); }

    // Quantities and prices with a digit in every place: 1.01 … 49.99, 1.0001 … 99.9999.
    Quantity randomQty()
    {
        // 101 … 4999 units. A multiple of ten is bumped by one so the last digit is never zero,
        // for example 4890 becomes 4891.
        qint64 u = 101 + pick(4899);
        if (u % 10 == 0) ++u;
        return Quantity::fromUnits(u);
    }
    Money randomPrice()
    {
        // 10001 … 999998 units before the bump; for example 10010 becomes 10011.
        qint64 u = 10001 + pick(989998);
        if (u % 10 == 0) ++u;
        return Money::fromUnits(u);
    }
    // pick(kProducts) is 0 … 7, giving P001 … P008 as create seeded them.
    QString product() { return QStringLiteral("P%1").arg(1 + pick(kProducts), 3, 10, QLatin1Char('0')); }
    QString warehouse() { return warehouseName(int(pick(kWarehouses))); }

    void fillLine(BillDocument &doc, const Kind &kind, int line)
    {
        const QString p = product();
        doc.setLineValue(line, QStringLiteral("ProdId"), p);
        doc.setLineValue(line, QStringLiteral("EditProdId"), p);
        const Quantity q = randomQty();
        // Stock checks are recognised by their master table. fillHeader must already have set
        // WareName, because the book quantity is read for that warehouse. Book 10.00 and q 2.00
        // with a minus sign put 10.00 in ComputerStore, 8.00 in NowStrore and -2.00 in Quantity.
        if (doc.descriptor().masterTable == QLatin1String("StoreCheckMaster")) {
            // Counted against the book: the difference is what moves stock.
            const Quantity book = WarehouseBills::bookQuantity(dm().Cnn(), p, doc.text(QStringLiteral("WareName")));
            const Quantity diff = pick(2) ? q : -q;
            doc.setLineValue(line, WarehouseBills::ComputerStore, book.toString());
            doc.setLineValue(line, WarehouseBills::NowStrore, (book + diff).toString());
            doc.setLineValue(line, kQuantity, diff.toString());
        } else {
            doc.setLineValue(line, kQuantity, q.toString());
        }
        if (!kind.priceColumn.isEmpty()) doc.setLineValue(line, kind.priceColumn, randomPrice().toString());
    }

    void fillHeader(BillDocument &doc)
    {
        const BillDescriptor &d = doc.descriptor();
        // The party is a customer for descriptors keyed by CustId and for settlements whose IOTag
        // flag is set; otherwise it is a supplier. The id uses the same padded format as create,
        // for example C003.
        const bool customer = d.partyColumn == QLatin1String("CustId")
                              || (d.partyColumn == PayBill::ReLaId && doc.flag(QStringLiteral("IOTag")));
        if (!d.partyColumn.isEmpty())
            doc.setValue(d.partyColumn, (customer ? QStringLiteral("C") : QStringLiteral("S"))
                                            + QStringLiteral("%1").arg(1 + pick(kParties), 3, 10, QLatin1Char('0')));
        // A warehouse is drawn whether or not the descriptor has a warehouse column, so every bill
        // makes this draw.
        const QString out = warehouse();
        if (!d.warehouseColumn.isEmpty()) doc.setValue(d.warehouseColumn, out);
        if (d.headerFields.contains(QStringLiteral("InWareName"))) {
            // The in-warehouse is redrawn until it differs from the out-warehouse. The loop needs
            // kWarehouses of at least two to end.
            QString in = warehouse();
            while (in == out) in = warehouse();
            doc.setValue(QStringLiteral("InWareName"), in);
        }
        if (d.headerFields.contains(WarehouseBills::KitColumn)) {
            doc.setValue(WarehouseBills::KitColumn, product());
            doc.setValue(WarehouseBills::KitQuantity, randomQty().toString());
        }
        if (d.headerFields.contains(QStringLiteral("Operater"))) doc.setValue(QStringLiteral("Operater"), QStringLiteral("soak"));
    }

    // A receipt or payment: half advances, half settling the party's open bills.
    void fillSettlement(BillDocument &doc)
    {
        // The cast throws std::bad_cast unless the rules are PayBill::Rules. newBill calls this
        // only for settlement kinds, whose maker builds those rules.
        auto &rules = dynamic_cast<PayBill::Rules &>(doc.rules());
        const QStringList types = PayBill::payTypes(rules.receipt());
        const bool advance = pick(2) == 0;
        // Index 1 of payTypes is used as the advance type and index 0 as the settling type.
        // lineCount is checked after loadParty. If no lines come back, the bill falls back to an
        // advance with a random amount.
        const QString type = types.at(advance ? 1 : 0);
        doc.setValue(PayBill::PayType, type);
        doc.setValue(PayBill::PayTag, PayBill::payTagFor(type, rules.receipt()));
        rules.loadParty(doc, doc.text(PayBill::ReLaId));
        if (advance || doc.lineCount() == 0) {
            doc.setValue(PayBill::PayType, types.at(1));
            doc.setValue(PayBill::PayTag, PayBill::payTagFor(types.at(1), rules.receipt()));
            rules.loadParty(doc, doc.text(PayBill::ReLaId));
            doc.setValue(PayBill::Amount, randomPrice().toString());
        } else {
            // A settling bill has one line chosen and allocated the smaller of a random amount and
            // that line's open balance. Open 50.00 with a draw of 80.00 allocates 50.00, and
            // Amount becomes the allocated total.
            const int line = int(pick(quint32(doc.lineCount())));
            const Money open = rules.open(doc, line);
            const Money want = randomPrice();
            rules.setAllocation(doc, line, want < open ? want : open);
            doc.setValue(PayBill::Amount, rules.allocated(doc).toString());
        }
        // Runs after Amount and the allocation are both set.
        rules.updateTotals(doc);
    }

    // Every record carries the current m_seq. Callers increment it after the closing record, so an
    // intent and its outcome share one number.
    QJsonObject record(const QString &t, const QString &op, const Kind &kind, const QString &id)
    {
        return {{QStringLiteral("t"), t}, {QStringLiteral("seq"), m_seq}, {QStringLiteral("op"), op},
                {QStringLiteral("kind"), kind.name}, {QStringLiteral("id"), id}};
    }

    // Writes a refused record, or a failed one when failed is set. Only failures count toward
    // run's limit and are echoed on stderr. Either way the sequence advances, which closes a
    // pending intent for replay.
    void refused(const QString &op, const Kind &kind, const QString &id, const QString &why, bool failed = false)
    {
        QJsonObject r = record(failed ? QStringLiteral("failed") : QStringLiteral("refused"), op, kind, id);
        r.insert(QStringLiteral("msg"), why);
        m_journal.append(r);
        if (failed) ++m_failures;
        if (failed) std::fprintf(stderr, "worker %d: %s %s failed: %s\n", m_index, qPrintable(op), qPrintable(kind.name),
                                 qPrintable(why));
        ++m_seq;
    }

    // Saves through the document as the editor's "保存" does; the journal learns of it only after the commit.
    bool save(BillDocument &doc, const QString &op, const Kind &kind, const QString &id, const QJsonObject &before,
              const QString &token = {})
    {
        // The intent, with the before shape and the expected after shape, reaches disk before
        // doc.save(). A kill during the save therefore leaves an intent with no outcome, and
        // replay freezes that bill.
        QJsonObject intent = record(QStringLiteral("intent"), op, kind, id);
        intent.insert(QStringLiteral("before"), before);
        intent.insert(QStringLiteral("after"), shapeOf(kind, doc).toJson());
        if (!token.isEmpty()) intent.insert(QStringLiteral("token"), token);
        m_journal.append(intent);
        // BillRefused and SaveRefused are journalled as refusals; any other exception is
        // journalled as a failure.
        try {
            doc.save();
        } catch (const BillRefused &e) {
            refused(op, kind, id, e.message());
            return false;
        } catch (const SaveRefused &e) {
            refused(op, kind, id, e.message());
            return false;
        } catch (const std::exception &e) {
            refused(op, kind, id, QString::fromUtf8(e.what()), true);
            return false;
        }
        // The shape is recomputed after the save. The ack is keyed by doc.billId(), which for a
        // new bill is known only now; its intent was written without an id.
        const BillShape shape = shapeOf(kind, doc);
        QJsonObject ack = record(QStringLiteral("ack"), op, kind, doc.billId());
        ack.insert(QStringLiteral("shape"), shape.toJson());
        if (!token.isEmpty()) ack.insert(QStringLiteral("token"), token);
        m_journal.append(ack);
        m_own.insert(doc.billId(), {&kind, shape});
        ++m_seq;
        // One + per acknowledged action, flushed at once so a reader of stdout sees each ack as it
        // happens.
        std::fputs("+\n", stdout);
        std::fflush(stdout);
        return true;
    }

    // The editor's checks before a save; "单号重复！" is answered as a clerk would, with a fresh number.
    QString checks(BillDocument &doc)
    {
        const BillDescriptor &d = doc.descriptor();
        BillDocument::Check c = doc.validate();
        // Up to 50 fresh numbers from NewBillId are tried while validate reports the number as
        // taken; each sets both the key and number columns. After that, validate's message is
        // returned if it still fails, otherwise checkLines' message.
        for (int tries = 0; c.message == BillDocument::NumberTaken && tries < 50; ++tries) {
            const QString id = NewBillId(d.masterTable, d.kind(doc.isReturnBill()));
            doc.setValue(d.keyColumn, id);
            doc.setValue(d.numberColumn, id);
            c = doc.validate();
        }
        if (!c.ok()) return c.message;
        return doc.checkLines().message;
    }

    void newBill()
    {
        // Drawn uniformly over every entry in kinds().
        const Kind &kind = kinds().at(int(pick(quint32(kinds().size()))));
        auto doc = kind.make();
        doc->newBill(Clock::now());
        // The token uses the seq the intent will carry, since nothing advances m_seq between here
        // and save on the success path.
        const QString token = tokenFor(m_index, m_seq);
        fillHeader(*doc);
        if (kind.ledger == Kind::Ledger::Settlement) {
            fillSettlement(*doc);
        } else {
            const int lines = 1 + int(pick(4));
            // 1 … 4 lines. Lines the new document already has are filled first, and further ones
            // are appended.
            for (int i = 0; i < lines; ++i) fillLine(*doc, kind, i < doc->lineCount() ? i : doc->appendLine());
        }
        doc->setValue(QStringLiteral("Remark"), token);
        QString why = checks(*doc);
        // Half of the bills that pass their checks are posted before the first save, so they are
        // saved already posted.
        if (why.isEmpty() && pick(2)) why = doc->post();
        if (!why.isEmpty()) {
            // A refusal before any intent still takes a seq number through refused.
            refused(QStringLiteral("new"), kind, {}, why);
            return;
        }
        if (save(*doc, QStringLiteral("new"), kind, {}, BillShape{}.toJson(), token)) ++m_newBills;
    }

    void changeBill(const QString &id)
    {
        // liveBills includes only bills with a kind, so own.kind is non-null here.
        const OwnBill own = m_own.value(id);
        const Kind &kind = *own.kind;
        const QJsonObject before = own.shape.toJson();
        auto doc = kind.make();
        // A journalled bill that cannot be loaded is a failure and leaves this worker's set.
        if (!doc->load(id)) {
            // An acknowledged bill is gone: the check reports it.
            refused(QStringLiteral("load"), kind, id, QStringLiteral("missing"), true);
            m_own.remove(id);
            return;
        }
        // One draw decides the action by state. Posted bills are always reversed, and voided ones
        // are reused or deleted evenly. Other bills are posted below 40 and voided from 40 to 54.
        // From 55 to 79 a line is edited if the bill has lines and is not a settlement; otherwise
        // the bill is deleted.
        const quint32 r = pick(100);
        QString op;
        QString why;
        switch (doc->state()) {
        case BillState::Posted:
            op = QStringLiteral("reverse");
            why = doc->reverse();
            break;
        case BillState::Voided:
            if (r < 50) {
                op = QStringLiteral("reuse");
                if (!doc->reuseBill()) why = QStringLiteral("reuse refused");
            } else {
                op = QStringLiteral("delete");
            }
            break;
        default:
            if (r < 40) {
                op = QStringLiteral("post");
                why = checks(*doc);
                if (why.isEmpty()) why = doc->post();
            } else if (r < 55) {
                op = QStringLiteral("void");
                if (!doc->voidBill()) why = doc->voidRefusal().isEmpty() ? QStringLiteral("void refused") : doc->voidRefusal();
            } else if (r < 80 && kind.ledger != Kind::Ledger::Settlement && doc->lineCount() > 0) {
                op = QStringLiteral("edit");
                fillLine(*doc, kind, int(pick(quint32(doc->lineCount()))));
                why = checks(*doc);
            } else {
                op = QStringLiteral("delete");
            }
        }
        if (!why.isEmpty()) {
            refused(op, kind, id, why);
            return;
        }
        // Every change other than delete goes through save, with the shape from the last ack as
        // before. save journals both outcomes, so its result is not needed here.
        if (op != QLatin1String("delete")) {
            save(*doc, op, kind, id, before);
            return;
        }
        // Deletes go through the list's deleteBill rather than the document, but are journalled
        // the same way: an intent first, with an empty shape as the expected after.
        QJsonObject intent = record(QStringLiteral("intent"), op, kind, id);
        intent.insert(QStringLiteral("before"), before);
        intent.insert(QStringLiteral("after"), BillShape{}.toJson());
        m_journal.append(intent);
        try {
            switch (BillLists::deleteBill(dm().Cnn(), kind.list(), id)) {
            // A posted bill that refuses deletion is a refusal. A missing bill is a failure and is
            // dropped from the owned set.
            case BillLists::DeleteResult::Posted:
                refused(op, kind, id, BillLists::PostedMessage);
                return;
            case BillLists::DeleteResult::Missing:
                refused(op, kind, id, QStringLiteral("missing"), true);
                m_own.remove(id);
                return;
            case BillLists::DeleteResult::Deleted:
                break;
            }
        } catch (const std::exception &e) {
            refused(op, kind, id, QString::fromUtf8(e.what()), true);
            return;
        }
        // The delete ack carries no shape; replay removes the id when it reads it.
        m_journal.append(record(QStringLiteral("ack"), op, kind, id));
        m_own.remove(id);
        ++m_seq;
        std::fputs("+\n", stdout);
        std::fflush(stdout);
    }

    int m_index;
    int m_bills;
    Journal m_journal;
    QRandomGenerator m_rng;
    // Next journal sequence number; replay moves it past every seq it has seen.
    qint64 m_seq = 1;
    // Start records found in the journal, mixed into the seed.
    int m_starts = 0;
    // Acknowledged new bills, replayed ones included; run stops when this reaches m_bills.
    int m_newBills = 0;
    // Failures in this process only; not restored from the journal.
    int m_failures = 0;
    // Bills acknowledged by this worker and not deleted, keyed by bill id.
    QHash<QString, OwnBill> m_own;
    // Bills left with an unfinished intent at restart; liveBills never offers them again.
    QSet<QString> m_frozen;
};

} // namespace

// Exits with 3 when the account set cannot be opened and 4 when the Worker throws, including
// journal errors; otherwise it returns run's 0 or 5. Absent flags read as empty, so a missing
// --bills becomes 0 and the worker returns at once.
int workerMain(const QStringList &args)
{
    const Target target = Target::fromArgs(args);
    const auto value = [&](const char *name) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        return i >= 0 ? args.value(i + 1) : QString();
    };
    QString error;
    if (!target.open(&error)) {
        std::fprintf(stderr, "worker: %s\n", qPrintable(error));
        return 3;
    }
    // Session fields are set before any bill is made or saved.
    session().MachineNo = value("--machine");
    session().UserName = QStringLiteral("管理员");
    try {
        Worker w(value("--index").toInt(), value("--bills").toInt(), value("--seed").toULongLong(), value("--journal"));
        return w.run();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "worker %s: %s\n", qPrintable(value("--index")), e.what());
        return 4;
    }
}

} // namespace Soak
