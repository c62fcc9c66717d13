// Plays the user at the registration form: types into its fields, and waits for the form
// the exchange shows on this (the GUI) thread, then fills it in and continues, or closes it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QtTest/QTest>
#include <chrono>
#include <future>
#include <optional>

#include "qdependent/crypto_pro_form.h"

namespace Varnex::TestSupport {

// A key press per character, carrying the character as a keyboard layout gives it (so
// Cyrillic too, which QTest::keyClicks cannot type).
inline void Type(QLineEdit& field, const QString& text) {
    for (const QChar character : text) {
        QTest::sendKeyEvent(QTest::Click, &field, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
    }
}

// The way a tab or a line break reaches a line edit: the keyboard's Tab moves the focus.
inline void Paste(QLineEdit& field, const QString& text) {
    QApplication::clipboard()->setText(text);
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
}

// The registration form on screen, once it is there (nullptr after ten seconds).
inline QDependent::CryptoProForm* WaitForForm() {
    QDependent::CryptoProForm* form = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* candidate = qobject_cast<QDependent::CryptoProForm*>(window);
                if (candidate && candidate->isVisible()) form = candidate;
            }
            return form != nullptr;
        },
        10000);
    return shown ? form : nullptr;
}

// Types the record into the form as a user would, ticks the consent and continues.
inline void FillInAndContinue(QDependent::CryptoProForm* form,
                              const QDependent::CryptoProForm::User& user) {
    // Pasted whole, so that tabs and blanks arrive as they are.
    const auto type = [form](const char* field, const std::string& text) {
        Paste(*form->findChild<QLineEdit*>(field), QString::fromStdString(text));
    };
    type("fullNameLineEdit", user.fullName);
    type("emailLineEdit", user.email);
    type("companyLineEdit", user.company);
    form->findChild<QCheckBox*>("licenseCheckBox")->click();
    auto* button = form->findChild<QPushButton*>("continueButton");
    ASSERT_TRUE(button->isEnabled()) << "the form did not accept the record";
    button->click();
}

// Runs `work` off the GUI thread while this thread serves the form: with `user` the form
// is filled in and continued, without it closed. Returns what `work` returned.
template <class Work>
auto AnsweringTheForm(Work work, const std::optional<QDependent::CryptoProForm::User>& user) {
    auto running = std::async(std::launch::async, work);
    if (QDependent::CryptoProForm* form = WaitForForm()) {
        if (user) {
            FillInAndContinue(form, *user);
        } else {
            form->close();
        }
    } else {
        ADD_FAILURE() << "no registration form was shown";
    }
    while (running.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return running.get();
}

}  // namespace Varnex::TestSupport
