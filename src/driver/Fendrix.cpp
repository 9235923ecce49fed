#include "Fendrix.h"

#include "common/Errors.h"

namespace {

// Any failure of the backend reaches the caller as EError with its message.
template <typename Fn>
auto Guarded(Fn&& fn)
{
    try {
        return fn();
    } catch (const EBaseError&) {
        throw;
    } catch (const std::exception& e) {
        throw EError(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

TFendrix::TFendrix() : FBackend(CreateFendrixBackend()) {}

TFendrix::TFendrix(std::unique_ptr<IFendrixBackend> backend) : FBackend(std::move(backend))
{
    if (!FBackend)
        throw EError(QStringLiteral("Объект драйвера не создан"));
}

TFendrix::~TFendrix() = default;

// Answers are converted to the member's type here, so no answer of any backend can make a
// typed read overflow or read a date the programs cannot handle.
QVariant TFendrix::get(TFendrixMember member) const
{
    return FendrixNormalize(FendrixMemberInfo(member).type, Guarded([&] { return FBackend->getProperty(member); }));
}

void TFendrix::set(TFendrixMember member, const QVariant& value)
{
    Guarded([&] { FBackend->setProperty(member, value); });
}

int TFendrix::call(TFendrixMember member)
{
    return Guarded([&] { return FBackend->invoke(member); });
}
