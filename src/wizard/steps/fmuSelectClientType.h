#pragma once
// "Выберите тип работы" of a registration: a legal entity or a sole trader.
#include "wizard/framework/ParamPage.h"

class QListWidget;

class TfmSelectClientType : public TParamPage {
    Q_OBJECT
public:
    explicit TfmSelectClientType(QWidget* parent = nullptr);
    void FormShow() override;
    void Next() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QListWidget* listBox;
};
