#pragma once
// A wizard window driven from the start to the job choice over the TCP step, for the
// tests of the job steps.
#include "ScriptedDialogs.h"
#include "WizardWindowTest.h"
#include "driver/Fendrix.h"
#include "emulator/EmuTesting.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/fmuMain.h"
#include "wizard/framework/Controller.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

class JobSteps : public TWizardWindowTest {
protected:
    void SetUp() override { dialogs = &InstallScriptedDialogs(); }

    // Morantis's usual register: a fresh fiscal storage.
    static TEmuWorldConfig FreshWorld()
    {
        TEmuWorldConfig config;
        config.devices[0].fnPhase = TEmuFNPhase::Fresh;
        return config;
    }

    void Open(const TEmuWorldConfig& config, bool x5 = false)
    {
        ResetEmuWorld(config);
        if (x5) {
            QFile marker(QDir(folder.path()).filePath("X5.ini"));
            ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        }
        window = std::make_unique<wizard::TfmMain>(StepTable(), folder.path());
        window->show();
    }

    // From the connection step over the port type and the TCP step to the job choice.
    void ToJobChoice()
    {
        ClickNext();
        Control<QListWidget>(Controller().CurrentPage, "listBox")->setCurrentRow(1);
        ClickNext();
        ASSERT_TRUE(Controller().CurrentPage->inherits("TfmTCPParams"));
        Click(Control<QPushButton>(Controller().CurrentPage, "btnCheckConnection"));
        ClickNext();
        ASSERT_TRUE(Controller().CurrentPage->inherits("TfmSelectWorkType"));
    }
    void OpenAtJobChoice(const TEmuWorldConfig& config, bool x5 = false)
    {
        Open(config, x5);
        ToJobChoice();
    }
    // Chooses the job in the list and goes on.
    void ChooseJob(int row)
    {
        Control<QListWidget>(Controller().CurrentPage, "listBox")->setCurrentRow(row);
        ClickNext();
    }

    bool Shows(const char* stepClass) const
    {
        return Controller().CurrentPage && Controller().CurrentPage->inherits(stepClass)
            && window->Pages().GetItem(window->PageIndex()) == Controller().CurrentPage;
    }

    // The journal of the wizard's global driver object from a mark on.
    static QString JournalSince(quint64 mark)
    {
        TEmuJournalFilter filter;
        filter.since = mark;
        filter.object = EmuObjectId(wizard::Driver());
        return EmuWorld().journal().text(filter);
    }
    static QString CallsSince(quint64 mark)
    {
        TEmuJournalFilter filter;
        filter.since = mark;
        filter.object = EmuObjectId(wizard::Driver());
        return EmuWorld().journal().callsText(filter);
    }
    static quint64 Mark() { return EmuWorld().journal().mark(); }

    QTemporaryDir folder;
    TScriptedDialogs* dialogs = nullptr;
};
