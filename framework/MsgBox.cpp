/*
 * Shows a modal message box with an OK button on the UI thread, or passes the text to a responder
 * while one is set.
 */
#include "MsgBox.h"

#include "QtBridge.h"

#include <QApplication>
#include <QMessageBox>

namespace fw {

namespace {

std::function<void(const String&)>& responder()
{
    static std::function<void(const String&)> r;
    return r;
}

} // namespace

void SetMsgBoxResponder(std::function<void(const String& text)> r)
{
    responder() = std::move(r);
}

void MsgBox(const String& text)
{
    CheckUIThread("MsgBox");
    // The responder replaces the box entirely, so no window appears.
    if (responder()) {
        responder()(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), ToQString(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

} // namespace fw
