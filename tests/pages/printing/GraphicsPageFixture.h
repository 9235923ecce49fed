#pragma once
// One graphics or barcode printing page on the emulated register: the world reset, scripted
// dialogs, the page shown, and helpers for its controls, the journal and the paper.
#include "PaperReader.h"
#include "QtPrinters.h"
#include "ScriptedDialogs.h"
#include "driver/Driver.h"
#include "emulator/EmuScripts.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuModelParams.h"
#include "emulator/families/emuPaper.h"
#include "shell/PageNotifier.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

template <typename TPageClass> class TGraphicsPageTest : public ::testing::Test {
protected:
    TGraphicsPageTest()
    {
        TEmuWorldConfig config;
        ResetEmuWorld(std::move(config));
        dialogs = &InstallScriptedDialogs();
        Driver()->setTimeout(1000);
        page.Initialize();
        page.show();
        EmuWorld().journal().clear();
    }
    ~TGraphicsPageTest() override { PageNotifier().setOnChange(nullptr); }

    static TEmuDevice& device() { return EmuWorld().device(0); }
    static TEmuScripts& scripts() { return EmuWorld().scripts(); }

    template <typename W = QWidget> W* control(const char* name)
    {
        W* w = page.template findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* button) { control<QPushButton>(button)->click(); }
    void setText(const char* edit, const QString& text) { control<QLineEdit>(edit)->setText(text); }
    void setValue(const char* spin, int value) { control<QSpinBox>(spin)->setValue(value); }
    void tick(const char* box, bool on = true) { control<QCheckBox>(box)->setChecked(on); }
    void choose(const char* combo, int index) { control<QComboBox>(combo)->setCurrentIndex(index); }

    // The calls since the last clear, as "Method→result; ...".
    static QString calls() { return EmuWorld().journal().callsText(); }
    static QString journal() { return EmuWorld().journal().text(); }
    static void clearJournal() { EmuWorld().journal().clear(); }
    // The number of calls of a method in the journal.
    static int callCount(TFendrixMember method)
    {
        int count = 0;
        for (const auto& entry : EmuWorld().journal().entries())
            if (entry.kind == TEmuJournalKind::Call && entry.member == method)
                ++count;
        return count;
    }
    // The texts decoded from the barcodes on the receipt paper, in order.
    static QStringList decodedBarcodes()
    {
        QStringList texts;
        for (const auto& item : BarcodeItems(device()))
            texts.append(DecodeBarcode(RenderItem(item)));
        return texts;
    }
    // A file in the test's own folder.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    QTemporaryDir folder;
    TScriptedDialogs* dialogs = nullptr;
    TPageClass page;
};
