// Message boxes show their whole title, however short their text.
#include "WholeTexts.h"
#include "common/errors/Dialogs.h"

#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

TEST(FitText, AMessageBoxShowsItsWholeTitle)
{
    TQtDialogs dialogs;
    for (const QString& text : {QStringLiteral("Да."), QStringLiteral("Прошивка совпадает с эталонной.")}) {
        bool whole = false;
        bool shown = false;
        // The zero timer fires inside the modal box's own event loop, so it can inspect the box.
        // Without done() the message call would never return.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = true;
            whole = TitleShowsWhole(box);
            box->done(QMessageBox::Ok);
        });
        dialogs.message(TMsgIcon::Information, QStringLiteral("Тест драйвера кассовой техники"), text, TMsgButtons::Ok,
            TMsgResult::Ok);
        // If no modal QMessageBox was active when the timer ran, shown stays false and the check
        // for that text fails.
        ASSERT_TRUE(shown) << text.toStdString();
        EXPECT_TRUE(whole) << text.toStdString();
    }
}
