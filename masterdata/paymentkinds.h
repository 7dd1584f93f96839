#pragma once
// Settlement methods kept by the user (PayMentZL rows with bs_xt = 1). Codes below 7 are built in.
#include <QList>
#include <QString>

namespace PaymentKinds {

inline constexpr qint64 FirstUserCode = 7;
inline const QString NameMissing = QStringLiteral("不能为空");
inline const QString DeleteQuestion = QStringLiteral("确定删除");
inline const QString DeleteCaption = QStringLiteral("删除");

struct Method {
    qint64 code = 0;   // bm
    QString name;      // mc
    QString remark;    // bz
};

inline bool isBuiltIn(qint64 code) { return code < FirstUserCode; }

// The rows this window manages, in code order.
QList<Method> list();
// Stores a new method (bs_xt = 1, n_last = 1) and returns its code. Throws DbError, also for a blank name.
qint64 add(const QString &name, const QString &remark);
void update(qint64 code, const QString &name, const QString &remark);
// Deletes a user-defined method; a built-in one is left alone and false returned.
bool remove(qint64 code);

}
