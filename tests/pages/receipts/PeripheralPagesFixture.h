#pragma once
// Goods, drawer, presenter, IBM printer and payment pages on the emulated register: the world
// reset with a fixed clock, scripted dialogs, and helpers to click, fill fields, read memos
// and the journal.
#include "driver/Driver.h"
#include "emulator/EmuTesting.h"
#include "shell/PageNotifier.h"
#include "QtPrinters.h"
#include "ScriptedDialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

class TPeripheralPagesTest : public ::testing::Test {
protected:
    TPeripheralPagesTest()
    {
        ResetEmuWorld();
        dialogs = &InstallScriptedDialogs();
        Driver().setTimeout(1000);
        // Amounts are shown as the register's status says (two decimals here).
        EXPECT_EQ(Driver().GetECRStatus(), 0);
        EmuWorld().journal().clear();
    }
    ~TPeripheralPagesTest() override { PageNotifier().setOnChange(nullptr); }

    static TEmuDevice& device() { return EmuWorld().device(0); }

    template <typename W = QWidget>
    static W* control(QWidget& page, const char* name)
    {
        W* w = page.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void click(QWidget& page, const char* button) { control<QPushButton>(page, button)->click(); }
    static void setText(QWidget& page, const char* edit, const QString& text)
    {
        control<QLineEdit>(page, edit)->setText(text);
    }
    static QString text(QWidget& page, const char* edit) { return control<QLineEdit>(page, edit)->text(); }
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
