#pragma once
// Process-wide values shared by every window, and the report hand-over values.
#include <QString>

struct Session {
    QString BoxCaption = QStringLiteral("Zorvan软件提示");
    QString UserName;        // login name after ConnectServer, the operator after sign-in
    QString ServerName;
    QString DbPassword;
    QString AccountCode;
    QString AccountName;
    QString MachineNo = QStringLiteral("00");
    bool LoginOk = false;
    bool IsReturnBill = false;
    bool IsCashSale = false;
    bool IsReceipt = false;

    // Report hand-over values: written just before a report window is created, copied by it.
    QString RepBeginDate;
    QString RepEndDate;
    QString RepRelaId = QStringLiteral("*ALL");
    QString RepItemKey;
    QString RepSaleName;
    QString RepWareName;
    QString RepFilter;

    void clearBillFlags() { IsReturnBill = IsCashSale = IsReceipt = false; }
};

Session &session();
// Back to the start-up values (tests).
void resetSession();
