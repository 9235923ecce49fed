#pragma once
// Finding and driving a page's controls by their names, and the emulated register behind
// them: shared by the fixtures of the page tests.
#include "emulator/EmuWorld.h"

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

struct TPageControls {
    static TEmuDevice& device() { return EmuWorld().device(0); }

    template <typename W = QWidget> static W* control(QWidget& page, const char* name)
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
};
