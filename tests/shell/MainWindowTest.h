#pragma once
// The frame of the main window's tests: a fresh emulated register, scripted dialogs, no driver
// object and no settings store before each test and none left after it.
#include "ScriptedDialogs.h"
#include "common/settings/ParamStore.h"
#include "driver/Driver.h"
#include "emulator/EmuTesting.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>
#include <optional>

class TMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeDriver();
        emu.emplace(ResetEmuWorld());
        dialogs = &InstallScriptedDialogs();
        QFile::remove(ParamsStoreLocation());
    }
    void TearDown() override
    {
        FreeDriver();
        QFile::remove(ParamsStoreLocation());
    }
    // The value stored under the name, invalid when there is none (or no store).
    static QVariant Stored(const QString& name)
    {
        auto store = OpenParamsForRead();
        return store ? store->value(name) : QVariant();
    }

    std::optional<TEmuTestSetup> emu;
    TScriptedDialogs* dialogs = nullptr;
};
