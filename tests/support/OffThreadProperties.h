#pragma once

// The thread rule walked over a class table: every property of a window or a
// control, its own or inherited, refuses any thread but the UI thread, and a
// refused setter leaves the object and every Qt object of its window as they
// were. Each class's tests call the walk on an object whose widget exists, so
// that a setter that touches its widget before it checks the thread shows.

#include "support/ControlTestSupport.h"

#include "framework/ClassTable.h"
#include "framework/Date.h"
#include "framework/PropertyList.h"
#include "framework/TextField.h"
#include "framework/Window.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QMainWindow>
#include <QMetaProperty>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace off_thread {

// The properties an object of the class has: its own, then those it inherits
// that no nearer class declares again.
inline std::vector<const fw::PropertyDecl*> AllProperties(const fw::ClassTable& table)
{
    std::vector<const fw::PropertyDecl*> all;
    for (const fw::ClassTable* t = &table; t; t = t->super) {
        for (const fw::PropertyDecl& p : t->properties) {
            if (table.findProperty(p.name) == &p)
                all.push_back(&p);
        }
    }
    return all;
}

inline std::string Describe(const fw::Variant& v)
{
    if (v.isNil())
        return "nil";
    if (v.isObject()) {
        std::ostringstream o;
        o << "object " << static_cast<const void*>(v.toObject().get());
        return o.str();
    }
    return v.toString();
}

// A valid value of the property's type that differs from `current`, so that
// setting it would show.
inline fw::Variant OtherValue(const fw::PropertyDecl& p, const fw::Variant& current)
{
    using T = fw::PropertyType;
    switch (p.type) {
    case T::Boolean:
        return fw::Variant(current.isNil() || !current.toBoolean());
    case T::Integer:
    case T::FontUnits:
    case T::ButtonFrameStyle: {
        const int32_t n = current.isNil() ? 0 : current.toInteger();
        return fw::Variant(int32_t(n == INT32_MAX ? n - 1 : n + 1));
    }
    case T::Single:
        return fw::Variant((current.isNil() ? 0.0 : current.toDouble()) + 1.0);
    case T::Color:
        return fw::Variant(int32_t(uint32_t(current.isNil() ? 0 : current.toInteger()) ^ 0x00FFFFFFu));
    case T::String:
        return fw::Variant((current.isNil() ? fw::String() : current.toString()) + "x");
    case T::Object:
        // Not a UI object: its references may be counted on any thread.
        return fw::Variant(fw::Ref<fw::Object>(fw::New<fw::Date>()));
    }
    return {};
}

// What the object and the Qt objects under `root` hold, read on the UI thread:
// every property of the object through its getter (and the value kept for it,
// for set-only ones), and every Q_PROPERTY of every QObject in the tree, with
// each widget's window flags, window state, geometry and place in the focus
// chain, each item view's headings and each combo box's items.
using State = std::map<std::string, std::string>;

inline std::string ShowQVariant(const QVariant& v)
{
    QString text;
    QDebug(&text).nospace() << v;
    return text.toStdString();
}

inline void AddQtObjects(const QObject& object, const std::string& path,
                         std::map<const QObject*, std::string>& paths)
{
    paths[&object] = path;
    int i = 0;
    for (const QObject* child : object.children())
        AddQtObjects(*child, path + "/" + std::to_string(i++) + ":" + child->metaObject()->className(),
                     paths);
}

inline State Snapshot(const fw::Object& object, const QObject& root)
{
    State s;
    for (const fw::PropertyDecl* p : AllProperties(object.classTable())) {
        const std::string key = "fw " + p->name;
        if (p->get) {
            try {
                s[key] = Describe(p->get(object, *p));
            } catch (const fw::RuntimeException& e) {
                s[key] = std::string("raised ") + e.className();
            }
        }
        s[key + " (kept)"] = Describe(object.storedProperty(p->name));
    }

    std::map<const QObject*, std::string> paths;
    AddQtObjects(root, root.metaObject()->className(), paths);
    for (const auto& [o, path] : paths) {
        const QMetaObject* meta = o->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty mp = meta->property(i);
            if (mp.isReadable())
                s[path + " ." + mp.name()] = ShowQVariant(mp.read(o));
        }
        if (const auto* w = qobject_cast<const QWidget*>(o)) {
            s[path + " windowFlags"] = std::to_string(w->windowFlags().toInt());
            s[path + " windowState"] = std::to_string(w->windowState().toInt());
            s[path + " frameGeometry"] = ShowQVariant(w->frameGeometry());
            const auto next = paths.find(w->nextInFocusChain());
            s[path + " nextInFocusChain"] = next == paths.end() ? "outside" : next->second;
        }
        if (const auto* view = qobject_cast<const QAbstractItemView*>(o); view && view->model()) {
            const QAbstractItemModel& m = *view->model();
            s[path + " rows"] = std::to_string(m.rowCount());
            for (int c = 0; c < m.columnCount(); ++c)
                s[path + " heading " + std::to_string(c)] = ShowQVariant(m.headerData(c, Qt::Horizontal));
        }
        if (const auto* combo = qobject_cast<const QComboBox*>(o)) {
            for (int i = 0; i < combo->count(); ++i)
                s[path + " item " + std::to_string(i)] = combo->itemText(i).toStdString();
        }
    }
    return s;
}

// The entries in which two states differ, for a failure message.
inline std::string Differences(const State& before, const State& after)
{
    std::string text;
    auto note = [&](const std::string& key, const std::string& was, const std::string& is) {
        text += "\n  " + key + ": " + was + " -> " + is;
    };
    for (const auto& [key, was] : before) {
        const auto it = after.find(key);
        if (it == after.end())
            note(key, was, "(gone)");
        else if (it->second != was)
            note(key, was, it->second);
    }
    for (const auto& [key, is] : after) {
        if (!before.count(key))
            note(key, "(none)", is);
    }
    return text;
}

// Lets Qt carry out what is pending, so that a snapshot sees the effects of
// what came before it (and not Qt's own helpers on their way out, such as a
// finished layout animation).
inline void Settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Walks every property of `object`'s class table. Each getter must raise
// ThreadAccessingUIException on another thread. Each setter must too, with a
// valid value other than the current one, and leave the object and the Qt
// objects under `root` as they were. The same value set on the UI thread must
// then show (else the check could not fail); the old value is put back before
// the next property. No property is exempt: what the rule lets any thread do
// (the socket, Date, Picture, finding a control by name) is no property of a
// window or a control.
inline void ExpectPropertiesRefusedOffThread(fw::Object& object, const QObject& root)
{
    Settle();
    // The snapshot must not see changes of Qt's own between two looks.
    const State first = Snapshot(object, root);
    const State second = Snapshot(object, root);
    ASSERT_TRUE(first == second) << "unsteady:" << Differences(first, second);

    const std::string className = object.classTable().name;
    for (const fw::PropertyDecl* p : AllProperties(object.classTable())) {
        SCOPED_TRACE(className + "." + p->name);

        if (p->get) {
            EXPECT_EQ(controls_test::RaisedOnAnotherThread([&] { p->get(object, *p); }),
                      "ThreadAccessingUIException")
                << "getter";
        }
        if (!p->set)
            continue;

        const fw::Variant old = p->get ? p->get(object, *p) : object.storedProperty(p->name);
        const fw::Variant value = OtherValue(*p, old);
        const State before = Snapshot(object, root);
        EXPECT_EQ(controls_test::RaisedOnAnotherThread([&] { p->set(object, *p, value); }),
                  "ThreadAccessingUIException")
            << "setter, to " << Describe(value);
        Settle();
        const State after = Snapshot(object, root);
        EXPECT_TRUE(after == before) << "the refused setter changed:" << Differences(before, after);

        p->set(object, *p, value);
        Settle();
        EXPECT_FALSE(Snapshot(object, root) == before) << "setting " << Describe(value) << " shows nothing";
        if (p->get) {
            p->set(object, *p, old);
            Settle();
        }
    }
}

// A window of 400 by 300, shown, with `control` under `name` between two text
// fields in the Tab order, so that its TabIndex and TabStop move it in the
// focus chain.
inline fw::Ref<fw::Window> ShownBetweenTwoFields(const char* name, const fw::Ref<fw::Object>& control)
{
    auto window = controls_test::NewWindow(400, 300);
    int32_t tabIndex = 0;
    auto field = [&](const char* fieldName) {
        auto f = controls_test::Constructed<fw::TextField>();
        window->AddControl_(fieldName, f);
        const int32_t top = 20 + 100 * tabIndex++;
        fw::SetProperties_(*f, fw::PropertyListWriter()
                                   .integer("Left", 20)
                                   .integer("Top", top)
                                   .integer("Width", 162)
                                   .integer("Height", 24)
                                   .integer("TabIndex", tabIndex)
                                   .bytes());
    };
    field("Before");
    window->AddControl_(name, control);
    ++tabIndex;
    fw::SetProperties_(*control, fw::PropertyListWriter()
                                     .integer("Left", 20)
                                     .integer("Top", 120)
                                     .integer("Width", 162)
                                     .integer("Height", 34)
                                     .integer("TabIndex", tabIndex)
                                     .bytes());
    field("After");
    window->updateTabOrder();
    window->Show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window->widget()));
    return window;
}

} // namespace off_thread
