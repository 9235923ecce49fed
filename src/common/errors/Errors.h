#pragma once
// Exceptions of both programs and the guard through which every UI event handler runs.
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>

// Base of the program's own exceptions.
class EBaseError : public std::exception {
public:
    explicit EBaseError(QString message = {}) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) { }
    const QString& message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// The silent abort: ends a handler without any message (the user's cancel, a failed Check).
class EAbort : public EBaseError {
public:
    EAbort() : EBaseError(QStringLiteral("Operation aborted")) { }
    explicit EAbort(QString message) : EBaseError(std::move(message)) { }
};

// An error with a Russian message for the user.
class EError : public EBaseError {
public:
    using EBaseError::EBaseError;
};

[[noreturn]] void Abort();
[[noreturn]] void RaiseError(const QString& message);

// The application's default handler: EAbort is ignored, every other error is shown
// in a message box through the dialogs service.
void HandleException(std::exception_ptr error) noexcept;

// The text shown for an exception (empty for the silent abort).
QString ExceptionMessage(std::exception_ptr error);

// Runs fn and routes any exception to the default handler. Returns true when fn ended normally.
template <typename Fn> bool RunGuarded(Fn&& fn) noexcept
{
    try {
        std::forward<Fn>(fn)();
        return true;
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

namespace guarded_detail {
template <typename T> struct Signature : Signature<decltype(&T::operator())> { };
template <typename C, typename R, typename... A> struct Signature<R (C::*)(A...) const> {
    using Args = std::tuple<A...>;
};
template <typename C, typename R, typename... A> struct Signature<R (C::*)(A...)> {
    using Args = std::tuple<A...>;
};
template <typename R, typename... A> struct Signature<R (*)(A...)> {
    using Args = std::tuple<A...>;
};

template <typename Fn, typename... A> auto Wrap(Fn handler, std::tuple<A...>*)
{
    return
        [handler = std::move(handler)](A... args) mutable { RunGuarded([&] { handler(std::forward<A>(args)...); }); };
}
} // namespace guarded_detail

// Connects a signal to a handler that never lets an exception escape into Qt.
// The handler (a lambda or function) takes the signal's leading arguments it needs.
template <typename Sender, typename Signal, typename Fn>
QMetaObject::Connection Bind(Sender* sender, Signal signal, const QObject* context, Fn handler)
{
    using Args = typename guarded_detail::Signature<std::decay_t<Fn>>::Args;
    return QObject::connect(
        sender, signal, context, guarded_detail::Wrap(std::move(handler), static_cast<Args*>(nullptr)));
}
