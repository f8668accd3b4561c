#pragma once

#include "Variant.h"
#include "ClassTable.h"

#include <QPointer>

#include <optional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace fw {

// One entry of a menu; an entry with children is a menu of its own. Usable
// right after allocation: no constructor of the class has to run first. Its
// operations belong to the UI thread: on any other thread they raise
// ThreadAccessingUIException and touch nothing.
class MenuItem : public Object {
public:
    static const ClassTable& ClassTable_();
    MenuItem();
    ~MenuItem() override;

    void Constructor() { CheckUIThread("MenuItem.Constructor"); }

    void setName(const String& name);
    const String& name() const { return OnUIThread("MenuItem.Name", name_); }
    void setText(const String& text);
    const String& text() const { return OnUIThread("MenuItem.Text", text_); }
    void setAutoEnable(bool on);
    bool autoEnable() const { return OnUIThread("MenuItem.AutoEnable", autoEnable_); }
    void setVisible(bool on);
    bool visible() const { return OnUIThread("MenuItem.Visible", visible_); }
    // The framework's notation, "Cmd+X": the command key (Ctrl here) and X.
    void setKeyboardShortcut(const String& shortcut);
    const std::optional<String>& keyboardShortcut() const
    {
        return OnUIThread("MenuItem.KeyboardShortcut", shortcut_);
    }
    bool enabled() const;

    void Append(const Ref<MenuItem>& item);
    // The direct child of that name, or nil.
    Ref<MenuItem> Child(const String& name) const;
    // The item of that name anywhere below this one, or nil.
    Ref<MenuItem> Lookup_(const String& name) const;
    int Count() const { return int(OnUIThread("MenuItem.Count", children_).size()); }
    Ref<MenuItem> Item(int index) const;

    bool isSeparator() const { return text_ == "-"; }

    // Qt side: the action that stands for this entry, and the menu that
    // holds its children.
    QAction* action();
    QMenu* menu();

    // Runs what choosing the item does.
    virtual void choose();

protected:
    void updateEnabledChildren();

private:
    Ref<MenuItem> findBelow(const String& name) const;

    String name_;
    String text_;
    std::optional<String> shortcut_;
    bool autoEnable_ = false;
    bool visible_ = true;
    std::vector<Ref<MenuItem>> children_;
    QPointer<QAction> action_;
    QPointer<QMenu> menu_;
};

// Quits the application when chosen.
class QuitMenuItem : public MenuItem {
public:
    static const ClassTable& ClassTable_();
    void choose() override;
};

// A bar of menus, shown by the application and by each window that installs it.
class MenuBar : public MenuItem {
public:
    static const ClassTable& ClassTable_();
    ~MenuBar() override;

    // A Qt menu bar that shows this bar's menus; it follows later appends.
    QMenuBar* createQMenuBar(QWidget* parent);

private:
    friend class MenuItem;
    void menuAppended(MenuItem& menu);
    std::vector<QPointer<QMenuBar>> shownIn_;
};

} // namespace fw
