/*
 * Declares the Qt Test object for the spreadsheet and JPEG codec tests; its slots are defined
 * across the two test sources. Each slot named x_data feeds rows to the slot x of the same name.
 * initTestCase runs first and fills m_fixtures. m_temp is one temporary directory shared by every
 * test and removed with the object.
 */
#pragma once

#include <QObject>
#include <QTemporaryDir>

class TestCodecs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    // Spreadsheets (tst_spreadsheet.cpp)
    void readsFixtures_data();
    void readsFixtures();
    void xlsxCellValues_data();
    void xlsxCellValues();
    void xlsxFindsFirstSheet_data();
    void xlsxFindsFirstSheet();
    void writeReadRoundTrip();
    void writeFailureKeepsExistingFile_data();
    void writeFailureKeepsExistingFile();
    void damagedFilesGiveErrors_data();
    void damagedFilesGiveErrors();
    void damagedBytesNeverCrash_data();
    void damagedBytesNeverCrash();
    void hostileSpreadsheetsRefused_data();
    void hostileSpreadsheetsRefused();
    void hostileLookingSpreadsheetsRead_data();
    void hostileLookingSpreadsheetsRead();
    void xlsHelperFailuresReported_data();
    void xlsHelperFailuresReported();

    // JPEG (tst_jpegcodec.cpp)
    void jpegRoundTrip_data();
    void jpegRoundTrip();
    void jpegQualityTradesSizeForFidelity();
    void jpegDecodesOtherWriters_data();
    void jpegDecodesOtherWriters();
    void jpegRejectsDamagedData_data();
    void jpegRejectsDamagedData();
    void jpegRejectsEveryTruncation();
    void jpegRejectsHostileFiles_data();
    void jpegRejectsHostileFiles();

private:
    QString fixture(const QString &name) const;
    static QString hostile(const QString &name);
    QString writeTemp(const QString &name, const QByteArray &bytes);

    // This is the fixtures folder chosen in initTestCase, and it is empty before that runs.
    QString m_fixtures;
    QTemporaryDir m_temp;
};
