#pragma once
// "Настройки ОФД": the fiscal data operator's parameters of a registration or of the OFD
// link job, shown from the registration parameters or the register's tables, filled from
// and saved as XML templates.
#include "wizard/framework/ParamPage.h"
#include "wizard/registration/RegParams.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfmOFDParams : public TParamPage {
    Q_OBJECT
public:
    explicit TfmOFDParams(QWidget* parent = nullptr);

    void FormShow() override;
    void Next() override;

    void ReadFromKKT();
    void SaveToKKT();
    void SaveDefParams();
    void RestoreDefParams();
    // False when the file holds no OFD parameters (the fields are left as they were).
    bool LoadTemplate(const QString& fileName);
    void SaveTemplate(const QString& fileName);

private:
    void FillTemplateList();
    void cbTemplateChange();
    void btnOpenFileClick();
    void btnSaveFileClick();
    void ShowSavedTemplate(const QString& path);
    // The box names the template whose values the fields now hold: its item when the list has
    // one, else its name alone, with no item chosen.
    void ShowTemplateName(const QString& path);
    // The nine fields, the ports as numbers.
    void StoreFields(TRegParams& target) const;
    int OFDPortValue() const;
    int PortKMValue() const;

    QLineEdit* edtOFDServer;
    QLineEdit* edtOFDPort;
    QLineEdit* edtOFDName;
    QLineEdit* edtOFDUrl;
    QLineEdit* edtINNOFD;
    QLineEdit* edtTaxOfficeURL;
    QLabel* lblServerKM;
    QLineEdit* edtServerKM;
    QLabel* lblPortKM;
    QLineEdit* edtPortKM;
    QLineEdit* edtSenderEmail;
    QComboBox* cbTemplate;
    QPushButton* btnOpenFile;
    QPushButton* btnSaveFile;

    TRegParams FDefRegParams; // the entry values of the latest show
    QStringList FFileList; // full paths of the listed templates, in list order
    bool FTemplateHandlerOn = false;
};

// The public web site of the tax service: the default of the tax authority's address.
extern const QString TaxServiceSite;
