#pragma once
// One text printing page on the emulated register: the graphics pages' fixture plus what the
// text pages need besides: memos, labels, buttons pressed while a loop runs, the paper's lines
// and the page's own clock.
#include "GraphicsPageFixture.h"
#include "common/platform/Now.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

template <typename TPageClass> class TPrintPageTest : public TGraphicsPageTest<TPageClass> {
protected:
    using Base = TGraphicsPageTest<TPageClass>;
    using Base::calls;
    using Base::choose;
    using Base::clearJournal;
    using Base::click;
    using Base::control;
    using Base::device;
    using Base::dialogs;
    using Base::journal;
    using Base::page;
    using Base::scripts;
    using Base::setText;
    using Base::setValue;
    using Base::tick;

    ~TPrintPageTest() override { SetNowSource({}); }

    // Clicks the button once the loop that the next click starts handles its pending messages.
    void clickDuringLoop(const char* button)
    {
        QTimer::singleShot(0, &page, [this, button] { click(button); });
    }
    bool enabled(const char* button) { return this->template control<QPushButton>(button)->isEnabled(); }
    void setMemo(const char* memo, const QString& text)
    {
        this->template control<QPlainTextEdit>(memo)->setPlainText(text);
    }
    QStringList memo(const char* name = "Memo")
    {
        const QString text = this->template control<QPlainTextEdit>(name)->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(u'\n');
    }
    QString label(const char* name) { return this->template control<QLabel>(name)->text(); }

    static QStringList paper(TEmuStation station = TEmuStation::Receipt) { return EmuPaper::Lines(device(), station); }
    static QList<TEmuPaperItem> items(TEmuStation station = TEmuStation::Receipt)
    {
        QList<TEmuPaperItem> result;
        for (const auto& item : EmuPaper::Items(device()))
            if (item.station == station)
                result.append(item);
        return result;
    }
};
