#pragma once
// Reading a printed PDF back as text through poppler's pdftotext.
#include <QProcess>
#include <QString>
#include <QStringList>

// Text of a PDF (one page when page > 0).
inline QString pdfText(const QString &pdf, int page = 0, const QStringList &extra = {})
{
    QStringList args = extra;
    if (page > 0) args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << pdf << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return QStringLiteral("<pdftotext failed>");
    // The font's Unicode map may name a CJK radical (⾏ U+2F8F) for its ideograph (行 U+884C): compare NFKC forms.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

inline bool shows(const QString &pdfText, const QString &needle)
{
    return pdfText.contains(needle.normalized(QString::NormalizationForm_KC));
}
