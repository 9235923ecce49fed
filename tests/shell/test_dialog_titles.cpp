// The program's dialogs, shown at the size they open with, show their whole title.
#include "WholeTexts.h"
#include "common/widgets/BrowseComputer.h"
#include "emulator/EmuTesting.h"
#include "emulator/EmuWorld.h"
#include "emulator/dialogs/EmuPropertiesDialog.h"
#include "emulator/dialogs/EmuTablesDialog.h"
#include "pages/fiscal/fmuExpayments.h"
#include "pages/fiscal/fmuReasonCodes.h"
#include "pages/fiscal/fmuSelectFNDocumentRange.h"
#include "pages/receipts/fmuExpayments2.h"
#include "pages/service/fmuDump.h"
#include "shell/fmuAbout.h"

#include <QApplication>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

TEST(DialogTitles, EveryDialogShowsItsWholeTitle)
{
    // setup is kept for the whole test because the last two factories take its world's stored
    // settings by reference.
    auto setup = ResetEmuWorld();
    const std::function<std::unique_ptr<QWidget>()> dialogs[] = {
        [] { return std::make_unique<TfmAbout>(); },
        [] { return std::make_unique<TfmReasonCodes>(); },
        [] { return std::make_unique<TfmExPayments>(); },
        [] { return std::make_unique<TfmExPayments2>(); },
        [] { return std::make_unique<TfmSelectFNDocumentRange>(10); },
        [] { return std::make_unique<TfmDump>(); },
        [] {
            return std::make_unique<TBrowseFolderDlg>(
                nullptr, QStringLiteral("localhost"), QStringLiteral("Выбор папки"), 0);
        },
        [&] { return std::make_unique<TEmuPropertiesDialog>(setup.world.storedSettings()); },
        [&] { return std::make_unique<TEmuTablesDialog>(setup.world.storedSettings(), 30); },
    };
    // Each dialog is built fresh, shown and given one round of events so that its layout and width
    // settle before the title is measured. It is destroyed at the end of its turn.
    for (const auto& make : dialogs) {
        const std::unique_ptr<QWidget> dialog = make();
        dialog->show();
        QApplication::processEvents();
        // On failure, the message gives the class, the title and the width, so the dialog that
        // cuts its title can be found.
        EXPECT_TRUE(TitleShowsWhole(dialog.get())) << dialog->metaObject()->className() << " \""
                                                   << dialog->windowTitle().toStdString() << "\" " << dialog->width();
    }
}
