#pragma once
// "Выберите тип работы": the job of this run (registration, re-registration, the settlement
// report, closing the fiscal storage archive or the OFD link setup).
#include "wizard/framework/ParamPage.h"

class QLabel;
class QListWidget;

class TfmSelectWorkType : public TParamPage {
    Q_OBJECT
public:
    explicit TfmSelectWorkType(QWidget* parent = nullptr);

    void FormShow() override;
    void Next() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* lblDevice;
    QListWidget* listBox;
};
