/*
 * Keeps every product in memory, keyed by code, and installs the instance in a file-level pointer
 * for as long as it lives. productsByCodes answers from the installed catalogue instead of
 * querying whenever the caller's connection name matches. Only one catalogue can be installed at a
 * time.
 */
#include "productcatalogue.h"
#include "db.h"
#include "ownedbooks.h"

namespace BillLines {

namespace {

const ProductCatalogue *g_installed = nullptr;

QString codeKey(const QString &code) { return OwnedBooks::textKey(code); }

} // namespace

ProductCatalogue::ProductCatalogue(QSqlDatabase db) : m_connection(db.connectionName())
{
    if (g_installed) throw DbError(QStringLiteral("ProductCatalogue: already installed"));
    // Products are read in code order, and only the first product of equal keys is kept, so a
    // duplicated code resolves to the earliest. The code is column 1 of productSelect's result.
    QSqlQuery q = runSql(db, productSelect() + QStringLiteral("1 = 1 ORDER BY EditProdId"));
    while (q.next()) {
        const ProductInfo p = productFromQuery(q);
        const QString key = codeKey(q.value(1).toString());
        if (!m_byCode.contains(key)) m_byCode.insert(key, p);
    }
    // The pointer is set only after the whole read has finished, so a failure while reading leaves
    // nothing installed.
    g_installed = this;
}

ProductCatalogue::~ProductCatalogue()
{
    // Only the installed instance clears the pointer.
    if (g_installed == this) g_installed = nullptr;
}

const ProductCatalogue *ProductCatalogue::on(const QSqlDatabase &db)
{
    // The match is by connection name, so another connection to the same database gets no
    // catalogue.
    return g_installed && g_installed->m_connection == db.connectionName() ? g_installed : nullptr;
}

std::optional<ProductInfo> ProductCatalogue::byCode(const QString &code) const
{
    const auto it = m_byCode.constFind(codeKey(code.trimmed()));
    if (it == m_byCode.constEnd()) return std::nullopt;
    return *it;
}

QHash<QString, ProductInfo> productsByCodes(const QSqlDatabase &db, const QStringList &codes)
{
    QHash<QString, ProductInfo> found;
    QStringList keys;
    for (const QString &c : codes) {
        // Codes are trimmed, lower-cased and de-duplicated, and empty ones are skipped. Codes with
        // no product are simply absent from the result.
        const QString k = c.trimmed().toLower();
        if (!k.isEmpty() && !keys.contains(k)) keys << k;
    }
    if (keys.isEmpty()) return found;
    if (const ProductCatalogue *catalogue = ProductCatalogue::on(db)) {
        for (const QString &k : std::as_const(keys))
            if (const auto p = catalogue->byCode(k)) found.insert(p->editProdId.trimmed().toLower(), *p);
        return found;
    }
    QStringList marks;
    QVariantList params;
    for (const QString &k : std::as_const(keys)) {
        marks << QStringLiteral("?");
        params << k;
    }
    // One bound parameter per code is compared against the lower-cased, right-trimmed EditProdId.
    QSqlQuery q = runSql(db, productSelect() + QStringLiteral("LOWER(RTRIM(EditProdId)) IN (%1)").arg(marks.join(u',')),
                         params);
    while (q.next()) {
        const ProductInfo p = productFromQuery(q);
        found.insert(p.editProdId.trimmed().toLower(), p);
    }
    return found;
}

}
