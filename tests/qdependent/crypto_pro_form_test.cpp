// The registration form driven as a user drives it: typed and pasted texts, the consent
// box and the button clicked, the window closed; and the form's texts, sizes, link and
// focus order.
#include "qdependent/crypto_pro_form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/settings.h"
#include "tests/qdependent/form_answer.h"
#include "tests/support/scoped_environment.h"

namespace Varnex::QDependent {

bool operator==(const CryptoProForm::User& left, const CryptoProForm::User& right) {
    return left.fullName == right.fullName && left.company == right.company &&
           left.email == right.email;
}

void PrintTo(const CryptoProForm::User& user, std::ostream* out) {
    *out << "{fullName \"" << user.fullName << "\", company \"" << user.company << "\", email \""
         << user.email << "\"}";
}

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using TestSupport::Paste;
using TestSupport::Type;
using User = CryptoProForm::User;

// A shown form whose deliveries are recorded through a direct connection, as the vendor
// exchange takes them.
class ShownForm {
public:
    ShownForm() {
        QObject::connect(
            &form, &CryptoProForm::UserEntered, &form,
            [this](const User& user) { delivered.push_back(user); }, Qt::DirectConnection);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) throw std::runtime_error("form not shown");
    }
    ShownForm(const ShownForm&) = delete;
    ShownForm& operator=(const ShownForm&) = delete;

    template <class Widget>
    Widget& Find(const char* name) {
        Widget* widget = form.findChild<Widget*>(name);
        if (!widget) throw std::runtime_error(std::string("no widget ") + name);
        return *widget;
    }
    QLineEdit& FullName() { return Find<QLineEdit>("fullNameLineEdit"); }
    QLineEdit& Email() { return Find<QLineEdit>("emailLineEdit"); }
    QLineEdit& Company() { return Find<QLineEdit>("companyLineEdit"); }
    QCheckBox& Consent() { return Find<QCheckBox>("licenseCheckBox"); }
    QPushButton& Continue() { return Find<QPushButton>("continueButton"); }

    CryptoProForm form;
    std::vector<User> delivered;
};

void Erase(QLineEdit& field) {
    QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&field, Qt::Key_Backspace);
}

void Click(QAbstractButton& button) { QTest::mouseClick(&button, Qt::LeftButton); }

void FillValid(ShownForm& subject, const User& user) {
    Type(subject.FullName(), QString::fromStdString(user.fullName));
    Type(subject.Email(), QString::fromStdString(user.email));
    Type(subject.Company(), QString::fromStdString(user.company));
    Click(subject.Consent());
}

std::vector<std::string> Paragraphs(const QString& html) {
    std::vector<std::string> paragraphs;
    const QStringList lines = QTextDocumentFragment::fromHtml(html).toPlainText().split('\n');
    for (const QString& line : lines) paragraphs.push_back(line.toStdString());
    return paragraphs;
}

struct Link {
    QString href;
    QString text;
    bool underlined = false;
    QColor colour;
};

std::vector<Link> Links(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    std::vector<Link> links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (!format.isAnchor()) continue;
            links.push_back({format.anchorHref(), fragment.fragment().text(),
                             format.fontUnderline(), format.foreground().color()});
        }
    }
    return links;
}

TEST(CryptoProFormInputTest, OnlyTheSixAsciiBlanksLeaveAFieldEmpty) {
    struct Case {
        const char* field;
        void (*enter)(QLineEdit&, const QString&);
        QString text;
        bool enabled;
    };
    const Case cases[] = {
        {"fullNameLineEdit", &Type, "   ", false},
        {"emailLineEdit", &Paste, "\t", false},
        {"companyLineEdit", &Paste, " \t\n\v\f\r", false},
        {"fullNameLineEdit", &Paste, QString(QChar(0x00A0)), true},
        {"emailLineEdit", &Type, " @ ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " \"" + c.text.toStdString() + "\"");
        ShownForm subject;
        FillValid(subject, {"Иванов", "ООО", "a@b"});
        QLineEdit& field = subject.Find<QLineEdit>(c.field);
        Erase(field);
        c.enter(field, c.text);
        ASSERT_EQ(field.text(), c.text);
        EXPECT_EQ(subject.Continue().isEnabled(), c.enabled);
    }
}

TEST(CryptoProFormInputTest, ConsentEnablesTheFilledFormWithoutMoreTyping) {
    ShownForm subject;
    Type(subject.FullName(), "Иванов Иван");
    Type(subject.Email(), "ivanov@bank.example");
    Type(subject.Company(), "ООО «Ромашка»");
    EXPECT_FALSE(subject.Continue().isEnabled());
    Click(subject.Continue());
    EXPECT_THAT(subject.delivered, IsEmpty());

    Click(subject.Consent());
    EXPECT_TRUE(subject.Continue().isEnabled());
    Click(subject.Consent());
    EXPECT_FALSE(subject.Continue().isEnabled());
}

TEST(CryptoProFormInputTest, ContinueDeliversEachFieldAsTypedOnce) {
    ShownForm subject;
    const User typed{"  Иванов Иван Иванович ", " ООО «Ромашка»  ", " ivanov@bank.example "};
    FillValid(subject, typed);
    ASSERT_TRUE(subject.Continue().isEnabled());
    Click(subject.Continue());
    EXPECT_THAT(subject.delivered, ElementsAre(typed));
}

TEST(CryptoProFormInputTest, FieldTurnedBlankDisablesButKeepsTheLastValidRecord) {
    ShownForm subject;
    const User valid{"Иванов", "ООО", "a@b"};
    FillValid(subject, valid);
    Erase(subject.Email());
    EXPECT_FALSE(subject.Continue().isEnabled());
    Type(subject.FullName(), " Петров");

    subject.form.OnContinueButtonClicked();
    EXPECT_THAT(subject.delivered, ElementsAre(valid));
}

TEST(CryptoProFormInputTest, ClosingDeliversAnEmptyRecordEvenWhenTheFormIsValid) {
    ShownForm subject;
    FillValid(subject, {"Иванов", "ООО", "a@b"});
    ASSERT_TRUE(subject.Continue().isEnabled());
    EXPECT_TRUE(subject.form.close());
    EXPECT_FALSE(subject.form.isVisible());
    EXPECT_THAT(subject.delivered, ElementsAre(User{}));
}

TEST(CryptoProFormInputTest, ProgrammaticTextsCountOnlyOnTheUsersNextEdit) {
    ShownForm subject;
    Click(subject.Consent());
    subject.FullName().setText("Иванов");
    subject.Email().setText("a@b");
    subject.Company().setText("ООО");
    EXPECT_FALSE(subject.Continue().isEnabled());
    Type(subject.FullName(), "а");
    EXPECT_TRUE(subject.Continue().isEnabled());
}

TEST(CryptoProFormLookTest, FixedSizeWindowOfItsOwn) {
    ShownForm subject;
    EXPECT_EQ(subject.form.objectName(), "CryptoProForm");
    EXPECT_TRUE(subject.form.isWindow());
    EXPECT_EQ(subject.form.windowModality(), Qt::NonModal);
    EXPECT_EQ(subject.form.windowTitle().toStdString(), "Загрузка КриптоПро CSP");
    EXPECT_EQ(subject.form.minimumSize(), QSize(674, 414));
    EXPECT_EQ(subject.form.maximumSize(), QSize(674, 414));
    EXPECT_EQ(subject.form.size(), QSize(674, 414));
}

TEST(CryptoProFormLookTest, WidgetsAndLayoutsByName) {
    struct Case {
        const char* name;
        const char* kind;
    };
    const Case cases[] = {
        {"verticalLayout", "QVBoxLayout"},
        {"cryptoProFormFrame", "QFrame"},
        {"verticalLayout_2", "QVBoxLayout"},
        {"descriptionLabel", "QLabel"},
        {"gridLayout", "QGridLayout"},
        {"fullNameLabel", "QLabel"},
        {"fullNameLineEdit", "QLineEdit"},
        {"emailLabel", "QLabel"},
        {"emailLineEdit", "QLineEdit"},
        {"companyLabel", "QLabel"},
        {"companyLineEdit", "QLineEdit"},
        {"licenseFrame", "QFrame"},
        {"horizontalLayout_4", "QHBoxLayout"},
        {"licenseCheckBox", "QCheckBox"},
        {"licenseLabel", "QLabel"},
        {"continueButton", "QPushButton"},
    };
    ShownForm subject;
    for (const Case& c : cases) {
        const QObject* child = subject.form.findChild<QObject*>(c.name);
        ASSERT_NE(child, nullptr) << c.name;
        EXPECT_TRUE(child->inherits(c.kind))
            << c.name << " is a " << child->metaObject()->className();
    }
}

TEST(CryptoProFormLookTest, FixedSizesOfTheButtonAndTheFields) {
    ShownForm subject;
    QPushButton& button = subject.Continue();
    EXPECT_EQ(button.minimumSize(), QSize(196, 40));
    EXPECT_EQ(button.maximumSize(), QSize(196, 40));
    EXPECT_EQ(button.size(), QSize(196, 40));
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(button.text().toStdString(), "Продолжить");
    for (QLineEdit* field : {&subject.FullName(), &subject.Email(), &subject.Company()}) {
        SCOPED_TRACE(field->objectName().toStdString());
        EXPECT_EQ(field->minimumHeight(), 24);
        EXPECT_EQ(field->maximumHeight(), 24);
        EXPECT_EQ(field->height(), 24);
    }
}

TEST(CryptoProFormLookTest, LabelsReadAsWritten) {
    struct Case {
        const char* label;
        std::vector<std::string> paragraphs;
    };
    const Case cases[] = {
        {"descriptionLabel",
         {"Введите данные о себе, чтобы программа могла загрузить криптопровайдер",
          "КриптопПро CSP с web-сайта ООО «КРИПТО-ПРО»"}},
        {"fullNameLabel", {"Фамилия Имя Отчество"}},
        {"emailLabel", {"Email"}},
        {"companyLabel", {"Организация"}},
        {"licenseLabel",
         {"Согласен на обработку персональных данных",
          "и лицензионным соглашением ООО «КРИПТО-ПРО»"}},
    };
    ShownForm subject;
    for (const Case& c : cases) {
        EXPECT_EQ(Paragraphs(subject.Find<QLabel>(c.label).text()), c.paragraphs) << c.label;
    }
    for (const char* label : {"descriptionLabel", "licenseLabel"}) {
        const QString raw = subject.Find<QLabel>(label).text();
        EXPECT_TRUE(raw.contains("&laquo;КРИПТО-ПРО&raquo;")) << label << ": " << raw.toStdString();
        EXPECT_FALSE(raw.contains(QChar(0x00AB))) << label << ": " << raw.toStdString();
    }
}

TEST(CryptoProFormLookTest, LicenceLinkLeadsToTheVendorsSiteSetting) {
    // A local site, and one with characters that HTML gives a meaning of its own.
    for (const char* site : {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/x?a=\"1\"&amp;b"}) {
        SCOPED_TRACE(site);
        TestSupport::ScopedVariable variable("VARNEX_VENDOR_SITE", site);
        ShownForm subject;
        const QLabel& label = subject.Find<QLabel>("licenseLabel");
        const std::vector<Link> links = Links(label.text());
        ASSERT_EQ(links.size(), 1u) << label.text().toStdString();
        EXPECT_EQ(links[0].href.toStdString(), Core::Settings::VendorLicenceUrl());
        EXPECT_EQ(links[0].text.toStdString(), "лицензионным соглашением");
        EXPECT_TRUE(links[0].underlined);
        EXPECT_EQ(links[0].colour, QColor("#094fd1")) << links[0].colour.name().toStdString();
        EXPECT_TRUE(label.openExternalLinks());
        EXPECT_TRUE(label.textInteractionFlags() & Qt::LinksAccessibleByMouse);
    }
}

TEST(CryptoProFormLookTest, TabGoesThroughTheFieldsThenConsentThenTheButton) {
    ShownForm subject;
    FillValid(subject, {"Иванов", "ООО", "a@b"});
    QApplication::setActiveWindow(&subject.form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&subject.form));
    subject.FullName().setFocus();
    std::vector<std::string> order{QApplication::focusWidget()->objectName().toStdString()};
    for (int step = 0; step < 5; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    EXPECT_THAT(order, ElementsAre("fullNameLineEdit", "emailLineEdit", "companyLineEdit",
                                   "licenseCheckBox", "continueButton", "fullNameLineEdit"));
}

// Each control is read by its name, as its label shows it, and marked while it has the
// focus; Enter presses the button.
TEST(CryptoProFormLookTest, ControlsAreNamedAndMarkedWithTheFocus) {
    ShownForm subject;
    FillValid(subject, {"Иванов", "ООО", "a@b"});
    QApplication::setActiveWindow(&subject.form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&subject.form));
    const struct {
        QWidget* control;
        const char* name;
    } cases[] = {
        {&subject.FullName(), "Фамилия Имя Отчество"},
        {&subject.Email(), "Email"},
        {&subject.Company(), "Организация"},
        {&subject.Consent(),
         "Согласен на обработку персональных данных и лицензионным соглашением ООО «КРИПТО-ПРО»"},
        {&subject.Continue(), "Продолжить"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            QAccessible::queryAccessibleInterface(c.control)->text(QAccessible::Name).toStdString(),
            c.name);
        c.control->setFocus(Qt::TabFocusReason);
        const QImage focused = c.control->grab().toImage();
        c.control->clearFocus();
        EXPECT_NE(focused, c.control->grab().toImage()) << "no mark of the focus";
    }
    subject.Continue().setFocus(Qt::TabFocusReason);
    QTest::keyClick(&subject.Continue(), Qt::Key_Return);
    EXPECT_THAT(subject.delivered, ElementsAre(User{"Иванов", "ООО", "a@b"}));
}

}  // namespace
}  // namespace Varnex::QDependent
