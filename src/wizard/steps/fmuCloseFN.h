#pragma once
// "Закрытие архива ФН", second part: closes the fiscal mode of the fiscal storage as soon as
// the step is shown and shows the outcome; with the X5 profile the closing report can be
// saved as an X5 file.
#include "wizard/framework/ParamPage.h"
#include "wizard/registration/X5Files.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TfmCloseFN : public TParamPage {
    Q_OBJECT
public:
    explicit TfmCloseFN(QWidget* parent = nullptr);
    void FormShow() override;
    void Next() override;

private:
    void ReadX5Params();
    void btnSaveX5Click();
    void ShowX5Controls(bool visible);

    QLabel* lblStatus;
    QLabel* lblX5FactoryCode;
    QLineEdit* edtX5FactoryCode;
    QPushButton* btnSaveX5;
    TX5CloseFNRec FX5Params;
};
