#pragma once
#include "PageControls.h"
// The fiscal storage pages on the emulated register: the world reset with a chosen fiscal
// storage phase and a fixed clock, scripted dialogs, and helpers to click, fill fields, read
// the memos and the journal.
#include "QtPrinters.h"
#include "ScriptedDialogs.h"
#include "common/text/ReportLines.h"
#include "driver/Driver.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuReceipts.h"
#include "pages/fiscal/fmuFN.h"
#include "pages/fiscal/fmuFNFiscalization.h"
#include "shell/PageNotifier.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

class TFiscalPagesTest : public ::testing::Test, protected TPageControls {
protected:
    explicit TFiscalPagesTest(TEmuFNPhase phase = TEmuFNPhase::Fiscalised)
    {
        TEmuWorldConfig config;
        config.devices[0].fnPhase = phase;
        ResetEmuWorld(std::move(config));
        dialogs = &InstallScriptedDialogs();
        Driver()->setTimeout(1000);
        fn.show();
        fisc.show();
        clearJournal();
    }
    ~TFiscalPagesTest() override { PageNotifier().setOnChange(nullptr); }

    static void tick(QWidget& page, const char* box, bool on = true) { control<QCheckBox>(page, box)->setChecked(on); }
    static bool ticked(QWidget& page, const char* box) { return control<QCheckBox>(page, box)->isChecked(); }
    // Chooses an item as the user does (the combo's activation follows the change).
    static void choose(QWidget& page, const char* combo, int index)
    {
        QComboBox* box = control<QComboBox>(page, combo);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    static QStringList memo(QWidget& page)
    {
        const QString text = control<QPlainTextEdit>(page, "Memo")->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }

    // The journal since the last clear, as "Name=value; Method→result".
    static QString journal() { return EmuWorld().journal().text(); }
    static QString calls() { return EmuWorld().journal().callsText(); }
    static void clearJournal() { EmuWorld().journal().clear(); }
    // An income receipt open on the register with one item of 100, out of the journal.
    static void openReceiptWithItem()
    {
        const TDriverRef driver = Driver();
        driver->setCheckType(1);
        driver->setPrice(Currency::fromRaw(1000000));
        driver->setQuantity(1);
        driver->setTax1(1);
        driver->setPaymentTypeSign(4);
        driver->setPaymentItemSign(1);
        driver->setSumm1Enabled(false);
        driver->setDivisionalQuantity(false);
        driver->setStringForPrinting(QStringLiteral("Товар"));
        ASSERT_EQ(driver->FNOperation(), 0);
        clearJournal();
    }
    static void cancelReceipt()
    {
        Driver()->SysAdminCancelCheck();
        clearJournal();
    }

public:
    // A report line as the pages write it (one blank, the caption padded to the width).
    static QString Line(const QString& caption, const QString& value, int width = 24)
    {
        return QLatin1Char(' ') + ReportLine(caption, value, width);
    }
    static QString Flag(const QString& text, bool value) { return Line("  " + text, value ? "[да]" : "[нет]", 40); }
    static QString Separator() { return QLatin1Char(' ') + QString(40, QLatin1Char('-')); }

protected:
    TScriptedDialogs* dialogs = nullptr;
    TfmFN fn;
    TfmFNFiscalization fisc;
};

class TFreshFNTest : public TFiscalPagesTest {
protected:
    TFreshFNTest() : TFiscalPagesTest(TEmuFNPhase::Fresh) { }
};
