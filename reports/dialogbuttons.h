#pragma once
// The "确定(&Y)" / "取消(&C)" row that closes the report query dialogs.
class QDialog;
class QHBoxLayout;

// Right-aligned row: "确定(&Y)" (default button, accepts) and "取消(&C)" (rejects).
QHBoxLayout *okCancelRow(QDialog *dialog);
