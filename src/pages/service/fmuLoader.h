#pragma once
// The page "Загрузчик": the version of the register's boot loader.
#include "shell/Page.h"

class QLineEdit;

class TfmLoader : public TPage {
    Q_OBJECT
public:
    explicit TfmLoader(QWidget* parent = nullptr);

private:
    void btnReadLoaderVersionClick();

    QLineEdit* edtLoaderVersion;
};
