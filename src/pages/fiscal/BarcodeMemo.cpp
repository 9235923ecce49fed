/*
 * Converts between the group separator character and its six-character mark. Key presses and
 * pastes that carry 0x1D put the mark into the memo, and BarcodeText turns the mark back into the
 * character when the code is taken out.
 */
#include "BarcodeMemo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>

namespace {

const QChar GS(0x1D);

} // namespace

TBarcodeMemo::TBarcodeMemo(QWidget* parent) : QPlainTextEdit(parent) { }

void TBarcodeMemo::keyPressEvent(QKeyEvent* event)
{
    // In a read-only memo the key goes to the base handler unchanged.
    if (!isReadOnly() && event->text() == QString(GS)) {
        insertPlainText(QString::fromLatin1(GSMark));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TBarcodeMemo::insertFromMimeData(const QMimeData* source)
{
    // A null source, a source without text, or text without 0x1D is pasted by the default handler.
    if (!source || !source->hasText() || !source->text().contains(GS)) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QString text = source->text();
    text.replace(GS, QString::fromLatin1(GSMark));
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The mime data is compared with the clipboard's before the insert, to know whether this paste
    // came from the clipboard.
    const bool fromClipboard = source == clipboard->mimeData();
    insertPlainText(text);
    // The clipboard holds the shown form afterwards, as a later paste elsewhere expects.
    if (fromClipboard)
        clipboard->setText(text);
}

QString BarcodeText(const QString& memoText, bool gsToChar)
{
    QString text = memoText;
    // Both CR and LF are removed, so multi-line text joins into one code.
    text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    if (gsToChar)
        text.replace(QString::fromLatin1(GSMark), QString(GS), Qt::CaseInsensitive);
    return text;
}
