/*
 * Holds the dialogs service in a function-local static that starts as TQtDialogs; Dialogs() hands
 * it out and SetDialogs exchanges it. The ToStandard overloads translate the program's button,
 * result and icon enums into QMessageBox's. Each Qt dialog is parented to the active window. The
 * free helpers route every message through Dialogs(), with AppTitle() as the caption, so an
 * installed test service receives them as well.
 */
#include "Dialogs.h"

#include "common/widgets/FitText.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

std::unique_ptr<IDialogs>& Current()
{
    // Created on first use. It is never null afterwards, because SetDialogs replaces a null
    // argument with a fresh TQtDialogs before swapping.
    static std::unique_ptr<IDialogs> current = std::make_unique<TQtDialogs>();
    return current;
}

QMessageBox::StandardButton ToStandard(TMsgResult r)
{
    switch (r) {
    case TMsgResult::Ok: return QMessageBox::Ok;
    case TMsgResult::Cancel: return QMessageBox::Cancel;
    case TMsgResult::Yes: return QMessageBox::Yes;
    case TMsgResult::No: return QMessageBox::No;
    }
    // Every enumerator is handled in the switch, so this return is reached only by a value outside
    // the enum.
    return QMessageBox::Ok;
}

QMessageBox::StandardButtons ToStandard(TMsgButtons b)
{
    switch (b) {
    case TMsgButtons::Ok: return QMessageBox::Ok;
    case TMsgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case TMsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case TMsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon ToStandard(TMsgIcon i)
{
    switch (i) {
    case TMsgIcon::Information: return QMessageBox::Information;
    case TMsgIcon::Warning: return QMessageBox::Warning;
    case TMsgIcon::Error: return QMessageBox::Critical;
    case TMsgIcon::Question: return QMessageBox::Question;
    }
    // Reached only by a value outside the enum; the box then shows no icon.
    return QMessageBox::NoIcon;
}

} // namespace

IDialogs& Dialogs() { return *Current(); }

std::unique_ptr<IDialogs> SetDialogs(std::unique_ptr<IDialogs> dialogs)
{
    if (!dialogs)
        dialogs = std::make_unique<TQtDialogs>();
    // After the swap the new service is current and the old one is in `dialogs`, returned to the
    // caller, who now owns it. Discarding the result destroys the old service, including any
    // reference to it taken from Dialogs() earlier.
    std::swap(Current(), dialogs);
    return dialogs;
}

TMsgResult TQtDialogs::message(
    TMsgIcon icon, const QString& title, const QString& text, TMsgButtons buttons, TMsgResult defaultButton)
{
    // activeWindow() is null when no window of the application is active; the box is then a
    // parentless top-level window.
    QMessageBox box(ToStandard(icon), title, text, ToStandard(buttons), QApplication::activeWindow());
    box.setDefaultButton(ToStandard(defaultButton));
    KeepTitleWhole(&box);
    switch (box.exec()) {
    case QMessageBox::Ok: return TMsgResult::Ok;
    case QMessageBox::Yes: return TMsgResult::Yes;
    case QMessageBox::No: return TMsgResult::No;
    // Any other outcome, such as Cancel or closing the box, maps to Ok when Ok was the only
    // button, and to Cancel otherwise. A YesNo box closed without an answer therefore gives
    // Cancel, and ConfirmYesNo reports false.
    default: return buttons == TMsgButtons::Ok ? TMsgResult::Ok : TMsgResult::Cancel;
    }
}

QString TQtDialogs::openFile(const QString& title, const QString& fileName, const QString& filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, fileName, filter);
}

QString TQtDialogs::saveFile(
    const QString& title, const QString& fileName, const QString& filter, const QString& defaultSuffix)
{
    QFileDialog dialog(QApplication::activeWindow(), title, fileName, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    // Empty on cancel, or when the dialog was accepted with no file selected.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString IDialogs::saveFileWithFilters(
    const QString& title, const QString& fileName, const QStringList& filters, int& filterIndex)
{
    // The base version offers the filters as a single string joined with ";;", Qt's filter
    // separator: {"Text (*.txt)", "CSV (*.csv)"} becomes "Text (*.txt);;CSV (*.csv)". It passes no
    // default suffix, and it always reports filter 1, whichever filter the user picked.
    filterIndex = 1;
    return saveFile(title, fileName, filters.join(QStringLiteral(";;")), {});
}

// The default leaves `font` untouched and reports a cancel.
bool IDialogs::chooseFont(const QString& /*title*/, QFont& /*font*/) { return false; }

bool TQtDialogs::chooseFont(const QString& title, QFont& font)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, QApplication::activeWindow(), title);
    // `font` is overwritten only when the user confirmed; on cancel it keeps the caller's value.
    if (ok)
        font = chosen;
    return ok;
}

QString TQtDialogs::saveFileWithFilters(
    const QString& title, const QString& fileName, const QStringList& filters, int& filterIndex)
{
    QFileDialog dialog(QApplication::activeWindow(), title, fileName);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    // Set before exec, so a cancelled dialog also leaves filterIndex at 1.
    filterIndex = 1;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // The list index plus one makes the value 1-based: choosing the second filter gives 2. When
    // the selected filter text is not found verbatim, indexOf gives -1, the sum is 0, and the
    // clamp below turns it into 1.
    filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (filterIndex < 1)
        filterIndex = 1;
    return dialog.selectedFiles().first();
}

QString TQtDialogs::chooseFolder(const QString& title, const QString& folder)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, folder);
}

namespace {
QString& AppTitleText()
{
    // Empty until SetAppTitle is called.
    static QString title;
    return title;
}
} // namespace

QString AppTitle()
{
    const QString& title = AppTitleText();
    // An empty title falls back to the application name, so SetAppTitle with an empty text
    // restores that fallback.
    return title.isEmpty() ? QApplication::applicationName() : title;
}

void SetAppTitle(const QString& title) { AppTitleText() = title; }

void ShowInfo(const QString& text)
{
    Dialogs().message(TMsgIcon::Information, AppTitle(), text, TMsgButtons::Ok, TMsgResult::Ok);
}

void ShowWarning(const QString& text)
{
    Dialogs().message(TMsgIcon::Warning, AppTitle(), text, TMsgButtons::Ok, TMsgResult::Ok);
}

void ShowError(const QString& text)
{
    Dialogs().message(TMsgIcon::Error, AppTitle(), text, TMsgButtons::Ok, TMsgResult::Ok);
}

bool ConfirmOkCancel(const QString& text, bool defaultCancel)
{
    // Cancel is focused unless defaultCancel is false. Any result other than Ok, closing the box
    // included, returns false.
    return Dialogs().message(TMsgIcon::Warning, AppTitle(), text, TMsgButtons::OkCancel,
               defaultCancel ? TMsgResult::Cancel : TMsgResult::Ok)
        == TMsgResult::Ok;
}

bool ConfirmYesNo(const QString& text, bool defaultNo, TMsgIcon icon)
{
    // No is focused by default. Only Yes returns true.
    return Dialogs().message(icon, AppTitle(), text, TMsgButtons::YesNo, defaultNo ? TMsgResult::No : TMsgResult::Yes)
        == TMsgResult::Yes;
}
