#pragma once
// Base of the tests that drive Morantis's real window: the window and the lookups of steps,
// controls and navigation buttons those tests share.
#include "wizard/fmuMain.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

class TWizardWindowTest : public ::testing::Test {
protected:
    void TearDown() override { window.reset(); }

    template <class T> T* Step() const { return static_cast<T*>(window->FindPageByClass(TPageClass::Of<T>())); }
    template <class W> W* Control(const QWidget* step, const char* name) const
    {
        W* control = step ? step->findChild<W*>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // "btnNext", "btnPrev", "btnHome" or "btnMenu".
    QAbstractButton* Nav(const char* name) const
    {
        return window->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }
    bool NextEnabled() const { return Nav("btnNext")->isEnabled(); }
    void ClickNext() const { QTest::mouseClick(Nav("btnNext"), Qt::LeftButton); }
    void ClickPrev() const { QTest::mouseClick(Nav("btnPrev"), Qt::LeftButton); }
    void ClickHome() const { QTest::mouseClick(Nav("btnHome"), Qt::LeftButton); }
    static void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    std::unique_ptr<wizard::TfmMain> window;
};
