#pragma once
// Promotion settings: the switch "促销是否开始?" and the period of CX_Set.
#include "promotion.h"
#include "tfrm.h"

class QCheckBox;
class QDateEdit;

class TFrmCx_Set : public TFrmb {
    Q_OBJECT
public:
    explicit TFrmCx_Set(QWidget *parent = nullptr);

    // Shows the stored row (switched off, today to today when there is none).
    void loadSettings();
    Promotion::Settings settings() const;
    void setSettings(const Promotion::Settings &s);

public slots:
    // "保存": checks the period, stores (creating the row when missing) and closes; false when refused.
    bool save();

private:
    QCheckBox *m_on;
    QDateEdit *m_begin;
    QDateEdit *m_end;
};
