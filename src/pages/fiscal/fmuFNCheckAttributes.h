#pragma once
// The page "Атрибуты чека": the customer's e-mail or phone, the sender's e-mail, the user's
// additional attribute, the correction data, and the composite tags for the customer, the
// operation requisite, the industry requisites of the receipt and of the item and the cashless
// payment information.
#include "shell/Page.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;

class TfmFNCheckAttributes : public TPage {
    Q_OBJECT
public:
    explicit TfmFNCheckAttributes(QWidget* parent = nullptr);

private:
    void UpdateDocNumber();
    // Calls send with the tag and text of every ticked industry requisite field, in tag order.
    void ForEachIndustryTag(const std::function<void(int, const QString&)>& send);
    void AddIndustryTags(TDriver& driver);

    void SendCustomerEmail();
    void SendSenderEmail();
    void SendUserAttribute();
    void SendCorrectionData();
    void SendCustomerInfo();
    void SendOperationRequisite();
    void SendCheckRequisite();
    void SendItemRequisite();
    void SendCashlessInfo();

    QLineEdit* edtCustomerEmail;
    QLineEdit* edtSenderEmail;
    QLineEdit* edtUserAttributeName;
    QLineEdit* edtUserAttributeValue;
    QComboBox* cbCorrectionType;
    QLineEdit* edtDocNumber;
    QDateEdit* dtpDate;
    QLineEdit* edtCustomer;
    QCheckBox* chkCustomer;
    QLineEdit* edtCustomerINN;
    QCheckBox* chkCustomerINN;
    QLineEdit* edtCustomerAddress;
    QCheckBox* chkCustomerAddress;
    QDateEdit* dtCustomerBirthday;
    QCheckBox* chkCustomerBirthday;
    QLineEdit* edtCustomerOrigin;
    QCheckBox* chkCustomerOrigin;
    QComboBox* cbCustomerDocumentType;
    QCheckBox* chkCustomerDocumentType;
    QLineEdit* edtCustomerDocumentData;
    QCheckBox* chkCustomerDocumentData;
    QLineEdit* edtOperationID;
    QCheckBox* chkOperationID;
    QLineEdit* edtOperationData;
    QCheckBox* chkOperationData;
    QDateEdit* dtOperationDate;
    QTimeEdit* dtOperationTime;
    QCheckBox* chkOperationDateTime;
    QLineEdit* edtFOIV;
    QCheckBox* chkFOIV;
    QDateEdit* dtIndustryDocDate;
    QCheckBox* chkIndustryDocDate;
    QLineEdit* edtIndustryDocNumber;
    QCheckBox* chkIndustryDocNumber;
    QLineEdit* edtIndustryReqValue;
    QCheckBox* chkIndustryReqValue;
    QLineEdit* edtCashlessSumm;
    QLineEdit* edtCashlessPaymentSign;
    QLineEdit* edtCashlessID;
    QLineEdit* edtCashlessDet;
    QCheckBox* chCashlessDet;
};
