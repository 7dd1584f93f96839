/*
 * Exchange bills over QualCh_M and QualCh_D reuse the sales bill's descriptor and rules, and each
 * line carries ChTag marking it as the In or Out side. Rules stamps each new line with
 * m_appendTag, which callers set to Out around an append and then reset to In. mirrorLine copies
 * an In line's product, quantity and price into an Out line. TaggedLineStore presents the lines of
 * one tag as its own numbered list by counting tagged lines.
 */
#include "qualchbill.h"

namespace QualChBill {

namespace {
bool isTag(const BillDocument &doc, int i, const QString &tag)
{
    return doc.lineValue(i, ChTag).toString().trimmed() == tag;
}
} // namespace

BillDescriptor descriptor()
{
    BillDescriptor d = SaleBill::descriptor();
    d.masterTable = QStringLiteral("QualCh_M");
    d.detailTable = QStringLiteral("QualCh_D");
    d.normalKind = d.returnKind = QStringLiteral("Q");
    d.functionId = QStringLiteral("0306");
    d.returnFunctionId.clear();
    // The sales order field is not among the exchange's header fields.
    d.headerFields.removeAll(QStringLiteral("SaleOrdeId"));
    // The descriptor carries the In-side columns; the Out-side captions come from columns(Out).
    d.lineColumns = columns(In);
    return d;
}

QList<BillLineColumn> columns(const QString &tag)
{
    // Any tag other than Out gets the In captions.
    const QString g = tag == Out ? QStringLiteral("换出|") : QStringLiteral("换入|");
    return {
        {.caption = g + QStringLiteral("货品编号"), .field = QStringLiteral("EditProdId")},
        {.caption = g + QStringLiteral("商品条码"), .field = SaleBill::ProdBarCode, .calculated = true},
        {.caption = g + QStringLiteral("商品名称"), .field = SaleBill::ProdName, .calculated = true},
        {.caption = g + QStringLiteral("数量"), .field = QStringLiteral("Quantity"), .footerSum = true},
        {.caption = g + QStringLiteral("单价"), .field = QStringLiteral("UnitPric"), .format = QStringLiteral("0.00")},
        {.caption = g + QStringLiteral("金额"), .field = SaleBill::Amt, .calculated = true, .footerSum = true,
         .format = QStringLiteral("0.00")},
        {.caption = g + QStringLiteral("折后金额"), .field = SaleBill::DiscAmt, .calculated = true, .footerSum = true,
         .format = QStringLiteral("0.00")},
    };
}

void Rules::initMaster(BillDocument &doc)
{
    SaleBill::Rules::initMaster(doc);
    doc.setValue(QStringLiteral("RetuTag"), false);
    doc.setValue(QStringLiteral("CashTag"), false);
}

void Rules::initLine(BillDocument &doc, QVariantMap &line)
{
    SaleBill::Rules::initLine(doc, line);
    line.insert(ChTag, m_appendTag);
}

QString Rules::checkLines(const BillDocument &doc, int *line)
{
    const QString refusal = SaleBill::Rules::checkLines(doc, line);
    if (!refusal.isEmpty()) return refusal;
    // After the sales line checks pass, the bill needs at least one In line. Otherwise it is
    // refused with line −1 and the descriptor's detail message.
    for (int i = 0; i < doc.lineCount(); ++i)
        if (isTag(doc, i, In)) return {};
    *line = -1;
    return descriptor().detailMessage;
}

int mirrorLine(BillDocument &doc, Rules &rules, int inLine)
{
    int out = -1;
    for (int i = doc.lineCount() - 1; i >= 0; --i) {
        if (!isTag(doc, i, Out)) continue;
        if (doc.lineValue(i, QStringLiteral("EditProdId")).toString().trimmed().isEmpty()) out = i;
        break;
    }
    // The tag is switched to Out only for this append, so initLine stamps the new line Out, and is
    // then switched back to In.
    const auto append = [&] {
        rules.setAppendTag(Out);
        const int i = doc.appendLine();
        rules.setAppendTag(In);
        return i;
    };
    if (out < 0) out = append();
    for (const char *f : {"ProdId", "EditProdId", "Quantity", "UnitPric"}) {
        const QString field = QString::fromLatin1(f);
        doc.setLineValue(out, field, doc.lineValue(inLine, field));
    }
    // A new In line is always appended after the copy, whether or not the Out line was reused.
    append();
    return out;
}

int TaggedLineStore::documentLine(int line) const
{
    int n = -1;
    for (int i = 0; i < m_doc.lineCount(); ++i)
        if (isTag(m_doc, i, m_tag) && ++n == line) return i;
    return -1;
}

int TaggedLineStore::lineOf(int documentLine) const
{
    if (documentLine < 0 || documentLine >= m_doc.lineCount() || !isTag(m_doc, documentLine, m_tag)) return -1;
    int n = 0;
    for (int i = 0; i < documentLine; ++i)
        if (isTag(m_doc, i, m_tag)) ++n;
    return n;
}

int TaggedLineStore::count() const
{
    int n = 0;
    for (int i = 0; i < m_doc.lineCount(); ++i)
        if (isTag(m_doc, i, m_tag)) ++n;
    return n;
}

QVariant TaggedLineStore::value(int line, const QString &field) const
{
    const int i = documentLine(line);
    // A store line with no document line reads as an invalid QVariant, and writing to one does
    // nothing.
    return i < 0 ? QVariant() : m_doc.lineValue(i, field);
}

void TaggedLineStore::setValue(int line, const QString &field, const QVariant &v)
{
    const int i = documentLine(line);
    if (i >= 0) m_doc.setLineValue(i, field, v);
}

int TaggedLineStore::append()
{
    m_rules.setAppendTag(m_tag);
    m_doc.appendLine();
    m_rules.setAppendTag(In);
    // The new line is appended at the end of the document, so it is the last line of this tag.
    return count() - 1;
}

void TaggedLineStore::remove(int line)
{
    m_doc.removeLine(documentLine(line));
}

} // namespace QualChBill
