#pragma once
#include "PageControls.h"
// One service page on the emulated register: the world reset with a test clock, scripted
// dialogs, the process-wide driver object new, and helpers to find controls and read the
// journal.
#include "ScriptedDialogs.h"
#include "driver/Driver.h"
#include "emulator/EmuTesting.h"
#include "shell/PageNotifier.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class TServicePagesTest : public ::testing::Test, protected TPageControls {
protected:
    TServicePagesTest(const std::function<void(TEmuDeviceConfig&)>& tune = {})
        : FSetup(ResetEmuWorld(TEmuPreset::Base, tune))
    {
        dialogs = &InstallScriptedDialogs();
        FreeDriver();
        EmuWorld().journal().clear();
    }
    ~TServicePagesTest() override { PageNotifier().setOnChange(nullptr); }

    TEmuTestClock& clock() const { return FSetup.clock; }

    // The journal since the last clear, as "Name=value; Method→result".
    static QString journal() { return EmuWorld().journal().text(); }
    static QString calls() { return EmuWorld().journal().callsText(); }
    static void clearJournal() { EmuWorld().journal().clear(); }

    // A file of the bytes in the test's temporary folder.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TScriptedDialogs* dialogs = nullptr;
    QTemporaryDir dir;

private:
    TEmuTestSetup FSetup;
};
