#pragma once
#include "PageControls.h"
// Goods, drawer, presenter, IBM printer and payment pages on the emulated register: the world
// reset with a fixed clock, scripted dialogs, and helpers to click, fill fields, read memos
// and the journal.
#include "QtPrinters.h"
#include "ScriptedDialogs.h"
#include "driver/Driver.h"
#include "emulator/EmuTesting.h"
#include "shell/PageNotifier.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

class TPeripheralPagesTest : public ::testing::Test, protected TPageControls {
protected:
    TPeripheralPagesTest()
    {
        ResetEmuWorld();
        dialogs = &InstallScriptedDialogs();
        // A new driver object, as when the program starts: it has read no status, and shows
        // amounts as it learnt when it connected (two decimals here).
        FreeDriver();
        Driver()->setTimeout(1000);
        EmuWorld().journal().clear();
    }
    ~TPeripheralPagesTest() override { PageNotifier().setOnChange(nullptr); }

    static QStringList memo(QWidget& page, const char* name)
    {
        const QString text = control<QPlainTextEdit>(page, name)->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    // The calls since the last clear, as "Method→result" entries.
    static QString calls() { return EmuWorld().journal().callsText(); }
    static void clearJournal() { EmuWorld().journal().clear(); }

    TScriptedDialogs* dialogs = nullptr;
};
