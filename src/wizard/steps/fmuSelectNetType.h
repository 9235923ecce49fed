#pragma once
// "Выберите тип подключения к ОФД": how the register reaches the fiscal data operator —
// Ethernet, Wi-Fi or RNDIS.
#include "wizard/framework/ParamPage.h"

class QListWidget;

class TfmSelectNetType : public TParamPage {
    Q_OBJECT
public:
    explicit TfmSelectNetType(QWidget* parent = nullptr);

    void FormShow() override;
    void Next() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QListWidget* listBox;
};
