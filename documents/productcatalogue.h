#pragma once
// Every product of an account set held in memory while one writer owns the account set outright (demo books
// being made): while an instance lives it is installed on its connection and the look-ups by code of the
// bill lines answer from it instead of one query each. The products must not change meanwhile.
#include "linemodel.h"
#include <QHash>
#include <QSqlDatabase>
#include <QStringList>
#include <optional>

namespace BillLines {

class ProductCatalogue {
public:
    // Reads every product once. Throws DbError when the products cannot be read or another is installed.
    explicit ProductCatalogue(QSqlDatabase db);
    ~ProductCatalogue();
    ProductCatalogue(const ProductCatalogue &) = delete;
    ProductCatalogue &operator=(const ProductCatalogue &) = delete;

    // The instance installed on this connection, or nullptr.
    static const ProductCatalogue *on(const QSqlDatabase &db);

    // As productByCode: the first product in code order whose code equals `code` as the database compares text.
    std::optional<ProductInfo> byCode(const QString &code) const;

private:
    QString m_connection;
    QHash<QString, ProductInfo> m_byCode;
};

// Products of the given codes (trimmed, lower case) keyed by their code trimmed and lower case, in one query
// for the whole list, or from the installed catalogue.
QHash<QString, ProductInfo> productsByCodes(const QSqlDatabase &db, const QStringList &codes);

}
