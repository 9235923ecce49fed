#pragma once
// The connection, link-test, raw command and logical-device pages on the emulated register:
// the world reset with one device, scripted dialogs, a fresh process-wide driver object and
// the journal of calls of one driver object.
#include "ScriptedDialogs.h"
#include "driver/Driver.h"
#include "emulator/EmuTesting.h"

#include <QPushButton>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>

class TConnectionPagesTest : public ::testing::Test {
protected:
    explicit TConnectionPagesTest(const std::function<void(TEmuDeviceConfig&)>& tune = {}) { Start(tune); }
    ~TConnectionPagesTest() override { FreeDriver(); }

    void Start(const std::function<void(TEmuDeviceConfig&)>& tune = {})
    {
        FreeDriver();
        ResetEmuWorld(TEmuPreset::Base, tune);
        dialogs = &InstallScriptedDialogs();
    }

    static TEmuDevice& device() { return EmuWorld().device(0); }
    static TEmuScripts& scripts() { return EmuWorld().scripts(); }
    // The calls of one driver object, as "Name→result; ...".
    static QString callsOf(const TFendrix& driver) { return EmuWorld().journal().callsText({EmuObjectId(driver)}); }
    static QString callsOfDriver() { return callsOf(*Driver()); }
    // How many times the object (any object when null) called the method.
    static int countCalls(const TFendrix* driver, TFendrixMember method)
    {
        int count = 0;
        TEmuJournalFilter filter;
        filter.object = driver ? EmuObjectId(*driver) : -1;
        for (const TEmuJournalEntry& entry : EmuWorld().journal().entries(filter))
            count += entry.kind == TEmuJournalKind::Call && entry.member == method ? 1 : 0;
        return count;
    }
    static int countCalls(const TFendrix& driver, TFendrixMember method) { return countCalls(&driver, method); }

    static QPushButton* Button(QWidget& page, const char* name)
    {
        return page.findChild<QPushButton*>(QString::fromLatin1(name));
    }

    TScriptedDialogs* dialogs = nullptr;
};
