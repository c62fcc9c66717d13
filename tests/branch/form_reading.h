// A Designer form as a test reads it: widgets by object name, the objects a form must
// have with their classes, its frames' look, a class's own signals and slots, and a style
// sheet's declarations.
#pragma once

#include <gtest/gtest.h>

#include <QFrame>
#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QWidget>
#include <QtGlobal>
#include <stdexcept>
#include <string>
#include <vector>

namespace Varnex::BranchTests {

template <class Widget = QWidget>
Widget& Find(const QObject& parent, const char* name) {
    Widget* widget = parent.findChild<Widget*>(QString::fromLatin1(name));
    if (!widget) throw std::runtime_error(std::string("no ") + name);
    return *widget;
}

struct NamedObject {
    const char* name;
    const char* kind;  // the class as the meta-object names it
};

// Each object is there under its name and is of its class.
inline void ExpectObjects(const QObject& root, const std::vector<NamedObject>& objects) {
    for (const NamedObject& object : objects) {
        const QObject* child = root.findChild<QObject*>(QString::fromLatin1(object.name));
        if (!child) {
            ADD_FAILURE() << "no " << object.name;
            continue;
        }
        EXPECT_TRUE(child->inherits(object.kind))
            << object.name << " is a " << child->metaObject()->className();
    }
}

// The house rule of the forms: every plain frame is a raised styled panel.
inline void ExpectFramesRaised(const QWidget& form) {
    for (const QFrame* frame : form.findChildren<QFrame*>()) {
        if (qstrcmp(frame->metaObject()->className(), "QFrame") != 0) continue;
        EXPECT_EQ(frame->frameShape(), QFrame::StyledPanel) << frame->objectName().toStdString();
        EXPECT_EQ(frame->frameShadow(), QFrame::Raised) << frame->objectName().toStdString();
    }
}

// The class's own signals and slots, in the order of its meta-object.
inline std::vector<std::string> OwnMethods(const QMetaObject& meta) {
    std::vector<std::string> methods;
    for (int index = meta.methodOffset(); index < meta.methodCount(); ++index) {
        const QMetaMethod method = meta.method(index);
        const char* kind = method.methodType() == QMetaMethod::Signal ? "signal " : "slot ";
        methods.push_back(kind + method.methodSignature().toStdString());
    }
    return methods;
}

// A style sheet's declarations, so that its spelling across lines does not matter.
inline std::vector<std::string> Declarations(const QString& styleSheet) {
    std::vector<std::string> declarations;
    for (const QString& part : styleSheet.split(';', Qt::SkipEmptyParts)) {
        const QString declaration = part.simplified();
        if (!declaration.isEmpty()) declarations.push_back(declaration.toStdString());
    }
    return declarations;
}

}  // namespace Varnex::BranchTests
