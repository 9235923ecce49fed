#pragma once
// The wizard's window with a launcher step in front of the registration steps of the step
// table: "Далее >" on the launcher goes straight to the step under test.
#include "SampleRegParams.h"
#include "ScriptedDialogs.h"
#include "emulator/EmuTesting.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/fmuMain.h"
#include "wizard/framework/Controller.h"
#include "wizard/framework/StepTable.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

// The first step of the test window: its Next names the step under test.
class TStepLauncher : public TParamPage {
public:
    static QByteArray& Target()
    {
        static QByteArray target;
        return target;
    }
    void Next() override { Controller().NextPageClass = TPageClass(Target().constData()); }
};

class WizardStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogs = &InstallScriptedDialogs();
        ResetEmuWorld();
        TController& controller = Controller();
        controller.RegParams = SampleRegParams();
        controller.IsOFDSettingMode = false;
        controller.Yur = false;
    }
    void TearDown() override { window.reset(); }

    // The launcher and every registration step of the table (positions 5 to 10).
    static QList<TStepInfo> Steps()
    {
        QList<TStepInfo> steps = {{0, TPageClass("TParamPage"), QStringLiteral("Старт"), {},
            [] { return std::make_unique<TStepLauncher>(); }}};
        for (const TStepInfo& step : StepTable())
            if (step.Position >= 5 && step.Position <= 10)
                steps << step;
        return steps;
    }

    // Opens the window and goes on from the launcher to the step of class T.
    template <class T> T* Open()
    {
        TStepLauncher::Target() = T::staticMetaObject.className();
        window = std::make_unique<wizard::TfmMain>(Steps(), folder.path());
        window->show();
        ClickNext();
        return Current<T>();
    }
    template <class T> T* Current() const { return qobject_cast<T*>(Controller().CurrentPage); }

    template <class W = QLineEdit> W* Control(const char* name) const
    {
        W* control = Controller().CurrentPage->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QLineEdit* Edit(const char* name) const { return Control<QLineEdit>(name); }
    void SetText(const char* name, const QString& text) const { Edit(name)->setText(text); }
    void ClickNext() const { QTest::mouseClick(window->findChild<QPushButton*>("btnNext"), Qt::LeftButton); }
    void Click(const char* name) const { QTest::mouseClick(Control<QPushButton>(name), Qt::LeftButton); }
    // The messages shown since the last call, then forgotten.
    QStringList TakeMessages() const
    {
        const QStringList messages = dialogs->messages();
        dialogs->clear();
        return messages;
    }

    QTemporaryDir folder;
    std::unique_ptr<wizard::TfmMain> window;
    TScriptedDialogs* dialogs = nullptr;
};
