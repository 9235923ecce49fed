#pragma once
// The device status pages on the emulated register: the world reset with a chosen preset and
// a fixed clock, the Russian locale for dates and numbers, scripted dialogs, and helpers to
// read the memo, compare it with a golden text file and read the journal.
#include "ScriptedDialogs.h"
#include "driver/Driver.h"
#include "emulator/EmuTesting.h"
#include "pages/device/fmuDeviceStatus.h"
#include "pages/device/fmuFullStatus.h"
#include "shell/PageNotifier.h"
#include "shell/ReportMemo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <gtest/gtest.h>

class TStatusPagesTest : public ::testing::Test {
protected:
    TStatusPagesTest() : FLocale(QLocale()) { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    ~TStatusPagesTest() override
    {
        PageNotifier().setOnChange(nullptr);
        QLocale::setDefault(FLocale);
    }

    // Resets the world with one device of the preset, tuned, and shows both pages.
    void Start(TEmuPreset preset, const std::function<void(TEmuDeviceConfig&)>& tune = {})
    {
        ResetEmuWorld(preset, tune);
        dialogs = &InstallScriptedDialogs();
        FreeDriver();
        status.show();
        full.show();
        EmuWorld().journal().clear();
    }

    static TEmuDevice& device() { return EmuWorld().device(0); }
    static QStringList lines(QWidget& page) { return MemoLines(page.findChild<QPlainTextEdit*>("Memo")); }
    static QString calls() { return EmuWorld().journal().callsText(); }

    // Compares the lines with the golden file, line by line; on a difference the actual lines
    // are written beside the build for inspection.
    static void ExpectGolden(const QStringList& actual, const QString& name)
    {
        const QString path = QFileInfo(QString::fromUtf8(__FILE__)).dir().filePath(QStringLiteral("golden/") + name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
        QStringList expected = QString::fromUtf8(file.readAll()).split(u'\n');
        if (!expected.isEmpty() && expected.last().isEmpty())
            expected.removeLast(); // the file's final line break
        const qsizetype common = qMin(expected.size(), actual.size());
        qsizetype first = common;
        for (qsizetype i = 0; i < common && first == common; ++i)
            if (expected[i] != actual[i])
                first = i;
        if (first == common && expected.size() == actual.size())
            return;
        QFile out(QDir::current().filePath(name + QStringLiteral(".actual")));
        if (out.open(QIODevice::WriteOnly | QIODevice::Text))
            out.write((actual.join(u'\n') + u'\n').toUtf8());
        ADD_FAILURE() << name.toStdString() << ": line " << first + 1
                      << " differs\n expected: " << (first < expected.size() ? expected[first].toStdString() : "<end>")
                      << "\n actual:   " << (first < actual.size() ? actual[first].toStdString() : "<end>") << "\n("
                      << actual.size() << " lines, " << expected.size() << " expected)";
    }

    TScriptedDialogs* dialogs = nullptr;
    TfmDeviceStatus status;
    TfmFullStatus full;

private:
    QLocale FLocale;
};
