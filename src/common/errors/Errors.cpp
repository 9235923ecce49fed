/*
 * Throws the program's exception types and turns any caught exception into the text for the user,
 * which HandleException shows through the dialogs service unless it is empty, as it is for the
 * silent abort.
 */
#include "Errors.h"

#include "Dialogs.h"

void Abort() { throw EAbort(); }

void RaiseError(const QString& message) { throw EError(message); }

QString ExceptionMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        return {};
    } catch (const EBaseError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка");
    }
}

void HandleException(std::exception_ptr error) noexcept
{
    try {
        const QString text = ExceptionMessage(error);
        if (!text.isEmpty())
            ShowError(text);
    } catch (...) {
        // Showing the error failed too: nothing sensible is left to do.
    }
}
