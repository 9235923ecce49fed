/*
 * Parses int and qint64 decimal text strictly and raises the error the user sees, and filters
 * typed non-digit characters out of edit widgets; each filter object is parented to the widget it
 * watches, so it lives as long as that widget.
 */
#include "IntText.h"

#include "common/errors/Errors.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QSpinBox>
#include <QWidget>

#include <limits>

namespace {

[[noreturn]] void RaiseNotInteger(const QString& text)
{
    RaiseError(QStringLiteral("\"%1\" не является целым числом").arg(text));
}

// Decimal digits with an optional sign after leading blanks; nothing else.
qint64 ParseInteger(const QString& text, qint64 min, qint64 max)
{
    qsizetype i = 0;
    // Only leading spaces are skipped; a trailing blank, a tab or any other character makes the
    // text no integer.
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    if (i == text.size())
        RaiseNotInteger(text);
    // Accumulated as a negative number so that the minimum of qint64 fits.
    qint64 value = 0;
    // limit is the most negative value allowed: min for negative text, -max otherwise, so
    // "-2147483648" fits an int while "2147483648" does not.
    const qint64 limit = negative ? min : -max;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            RaiseNotInteger(text);
        const int digit = c.unicode() - '0';
        // Checked before the step: with limit -2147483648 and value -214748364, digit 8 passes
        // because (limit + 8) / 10 is -214748364, and digit 9 fails because -214748363 is reached.
        if (value < (limit + digit) / 10)
            RaiseNotInteger(text);
        value = value * 10 - digit;
    }
    return negative ? value : -value;
}

class TNumberKeyFilter final : public QObject {
public:
    TNumberKeyFilter(QObject* parent, bool allowPoint) : QObject(parent), FAllowPoint(allowPoint) { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Shortcuts (copy, paste, select all) are not typed characters.
            if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                return QObject::eventFilter(watched, event);
            const QString text = key->text();
            // A single printable non-digit is swallowed, except "." when points are allowed;
            // editing keys carry no printable text and pass.
            if (text.size() == 1 && text[0].isPrint() && !text[0].isDigit()
                && !(FAllowPoint && text[0] == QLatin1Char('.')))
                return true;
            // Digits of other scripts, which QChar::isDigit accepts, are swallowed too.
            if (text.size() == 1 && text[0].isDigit() && (text[0] < QLatin1Char('0') || text[0] > QLatin1Char('9')))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool FAllowPoint;
};

} // namespace

int StrToInt(const QString& text)
{
    return static_cast<int>(ParseInteger(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

qint64 StrToInt64(const QString& text)
{
    return ParseInteger(text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

void SetNumberKeyFilter(QWidget* edit) { edit->installEventFilter(new TNumberKeyFilter(edit, true)); }

void SetDigitKeyFilter(QWidget* edit) { edit->installEventFilter(new TNumberKeyFilter(edit, false)); }

int SpinValue(const QSpinBox* spin) { return StrToInt(spin->cleanText()); }
