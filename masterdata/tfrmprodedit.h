#pragma once
// Product edit dialog: new mode (keeps appending products after each save) and modify mode
// (closes after a successful save). The rules are in products.h.
#include "products.h"
#include "tfrm.h"
#include "tfrmsp.h"
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFrmProdEdit : public TFrm {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("货品资料编辑");
    static inline const QString NumberHint = QStringLiteral(
        "编号自增1的规则：全数字或者第一个是字母的可以自增，如果有一个产品有字母但不在第一位那么它以后都不会自增.");
    static inline const QString OpenVideo = QStringLiteral("打开视频");
    static inline const QString CloseVideo = QStringLiteral("关闭视频");
    static inline const QString NoPictureFile = QStringLiteral("无法读取该图片文件.");

    enum class Mode { New, Modify };

    explicit TFrmProdEdit(QWidget *parent = nullptr);
    ~TFrmProdEdit() override;

    // New mode on a fresh row with the next product number; categoryId preselects the category.
    // False (error shown) when no number can be made.
    bool startNew(const QString &categoryId = QString());
    // Modify mode on an existing product; false when it is not found.
    bool openProduct(const QString &prodId);

    Mode mode() const { return m_mode; }
    QString originalId() const { return m_originalId; }
    // Whether the row holds changes not yet saved (edit state).
    bool isModified() const { return m_modified; }
    // The fields as a product row.
    ProductRules::Product current() const;

    // Puts JPEG bytes into the picture (the row enters edit state; stored with the next save).
    void setPicture(const QByteArray &jpeg);
    QByteArray picture() const { return m_picture; }

    // "保存(&S)": true when saved.
    bool save();
    // "打开视频" / "关闭视频".
    void toggleVideo();
    TFrmSP *captureWindow() const { return m_capture; }
    // Loads a picture file chosen through the prompter.
    void loadPictureFile();
    // Offers the barcode-number window; an accepted barcode fills the barcode field.
    void createBarcode();

    // The product dialog opened last that is still open (the capture window writes into it).
    static TFrmProdEdit *lastOpened();

signals:
    void productSaved(const QString &prodId);

private:
    void buildUi();
    void fill(const ProductRules::Product &p);
    void clearFields();
    void showPicture();
    void markModified();
    void refreshMemoCode();
    void fillLookups();

    Mode m_mode = Mode::New;
    QString m_originalId;
    QByteArray m_picture;
    bool m_modified = false;
    bool m_loading = false;
    QPointer<TFrmSP> m_capture;

    QLineEdit *m_number, *m_memo, *m_name, *m_barcode, *m_spec, *m_model, *m_features;
    QComboBox *m_unit, *m_category;
    QLineEdit *m_priceSale, *m_priceStock, *m_special, *m_promo, *m_upper, *m_lower;
    QCheckBox *m_inUse, *m_specialOn, *m_promoOn;
    QLineEdit *m_area, *m_remark, *m_bagBarcode, *m_bagQty, *m_bagUnit, *m_bagPrice;
    QLabel *m_pic;
    QPushButton *m_save, *m_cancel, *m_video, *m_random, *m_structured, *m_loadPic, *m_clearPic;
};
