#pragma once
// One text printing page on the emulated register: the world reset with a test clock, the
// scripted dialogs, and helpers to work the controls and read the paper and the journal.
#include "common/Now.h"
#include "driver/Driver.h"
#include "emulator/EmuTesting.h"
#include "emulator/emuPaper.h"
#include "shell/PageNotifier.h"
#include "QtPrinters.h"
#include "ScriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

template <typename TPageClass>
class TPrintPageTest : public ::testing::Test {
protected:
    TPrintPageTest() : setup(ResetEmuWorld()), dialogs(&InstallScriptedDialogs())
    {
        page.show();
        EmuWorld().journal().clear();
    }
    ~TPrintPageTest() override
    {
        SetNowSource({});
        PageNotifier().setOnChange(nullptr);
    }

    template <typename W = QWidget>
    W* control(const char* name)
    {
        W* w = page.template findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* button) { control<QPushButton>(button)->click(); }
    // Clicks the button once the loop that the next click starts handles its pending messages.
    void clickDuringLoop(const char* button)
    {
        QTimer::singleShot(0, &page, [this, button] { click(button); });
    }
    bool enabled(const char* button) { return control<QPushButton>(button)->isEnabled(); }
    void setText(const char* edit, const QString& text) { control<QLineEdit>(edit)->setText(text); }
    void setMemo(const char* memo, const QString& text) { control<QPlainTextEdit>(memo)->setPlainText(text); }
    QStringList memo(const char* name = "Memo")
    {
        const QString text = control<QPlainTextEdit>(name)->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(u'\n');
    }
    QString label(const char* name) { return control<QLabel>(name)->text(); }
    void tick(const char* box, bool on = true) { control<QCheckBox>(box)->setChecked(on); }
    void spin(const char* name, int value) { control<QSpinBox>(name)->setValue(value); }
    void choose(const char* combo, int index) { control<QComboBox>(combo)->setCurrentIndex(index); }
    // The page's clock for measuring and waiting: the test clock, moving `stepMs` per reading.
    static void SteppedClock(TEmuTestClock& clock) { SetNowSource([&clock] { return clock.now(); }); }

    static TEmuDevice& device() { return EmuWorld().device(0); }
    static QStringList paper(TEmuStation station = TEmuStation::Receipt) { return EmuPaper::Lines(device(), station); }
    static QList<TEmuPaperItem> items(TEmuStation station = TEmuStation::Receipt)
    {
        QList<TEmuPaperItem> result;
        for (const auto& item : EmuPaper::Items(device()))
            if (item.station == station)
                result.append(item);
        return result;
    }
    static TEmuScripts& scripts() { return EmuWorld().scripts(); }
    static QString journal() { return EmuWorld().journal().text(); }
    static QString calls() { return EmuWorld().journal().callsText(); }
    static void clearJournal() { EmuWorld().journal().clear(); }

    TEmuTestSetup setup;
    TScriptedDialogs* dialogs;
    TPageClass page;
};
