#pragma once
// "Проверка отправки данных в ОФД": how many documents still wait to be sent to the fiscal
// data operator.
#include "wizard/framework/ParamPage.h"

class QLabel;
class QPushButton;

class TfmOFDExchangeState : public TParamPage {
    Q_OBJECT
public:
    explicit TfmOFDExchangeState(QWidget* parent = nullptr);

    void FormShow() override;
    void Next() override;

private:
    void Refresh();

    QLabel* lblInfo;
    QPushButton* btnRefresh;
};
