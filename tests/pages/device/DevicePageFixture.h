#pragma once
#include "PageControls.h"
// The device and service pages on the emulated register: the world reset with a preset and a
// fixed clock, the Russian locale, scripted dialogs, and helpers to click, fill fields and read
// the memo, the journal and the paper.
#include "ScriptedDialogs.h"
#include "driver/Driver.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuPaper.h"
#include "shell/PageNotifier.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

class TDevicePagesTest : public ::testing::Test, protected TPageControls {
protected:
    TDevicePagesTest() : FLocale(QLocale()) { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    ~TDevicePagesTest() override
    {
        PageNotifier().setOnChange(nullptr);
        QLocale::setDefault(FLocale);
    }

    // Resets the world with one device of the preset and shows the pages.
    void Start(TEmuPreset preset, std::initializer_list<QWidget*> pages,
        const std::function<void(TEmuDeviceConfig&)>& tune = {})
    {
        ResetEmuWorld(preset, tune);
        dialogs = &InstallScriptedDialogs();
        FreeDriver();
        for (QWidget* page : pages)
            page->show();
        EmuWorld().journal().clear();
    }

    static void setSpin(QWidget& page, const char* spin, int value) { control<QSpinBox>(page, spin)->setValue(value); }
    static QStringList memo(QWidget& page, const char* name = "Memo")
    {
        const QString text = control<QPlainTextEdit>(page, name)->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    // The journal since the last clear: writes and calls, or the calls only.
    static QString journal() { return EmuWorld().journal().text(); }
    static QString calls() { return EmuWorld().journal().callsText(); }
    static void clearJournal() { EmuWorld().journal().clear(); }
    static int callCount(const QString& method)
    {
        return int(calls().split(QStringLiteral("; ")).filter(method + QStringLiteral("→")).size());
    }
    // Presses the stop button of the page once the method has been called `count` times; the
    // page's loop lets window messages through between two calls.
    static void StopAfter(QWidget& page, const char* stopButton, const QString& method, int count)
    {
        auto* timer = new QTimer(&page);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [=, &page] {
            if (callCount(method) >= count) {
                control<QPushButton>(page, stopButton)->click();
                timer->deleteLater();
            }
        });
        timer->start();
    }

    // The answers of the next message boxes, in order.
    void answer(std::initializer_list<TMsgResult> answers)
    {
        dialogs->answers.clear();
        for (TMsgResult a : answers)
            dialogs->answers.enqueue(a);
    }

    TScriptedDialogs* dialogs = nullptr;

private:
    QLocale FLocale;
};
