#include "Object.h"

#include "ClassTable.h"
#include "Variant.h"

namespace fw {

Object::~Object()
{
    if (weak_) {
        weak_->target = nullptr;
        weak_->release();
    }
    delete stored_;
}

WeakBlock* Object::weakBlock() const
{
    if (!weak_) {
        weak_ = new WeakBlock;
        weak_->target = const_cast<Object*>(this);
    }
    return weak_;
}

bool Object::isA(const ClassTable& table) const
{
    return class_ && class_->derivesFrom(table);
}

void Object::storeProperty(const std::string& name, Variant value)
{
    if (!stored_)
        stored_ = new std::vector<std::pair<std::string, Variant>>;
    for (auto& [n, v] : *stored_) {
        if (n == name) {
            v = std::move(value);
            return;
        }
    }
    stored_->emplace_back(name, std::move(value));
}

Variant Object::storedProperty(const std::string& name) const
{
    if (stored_) {
        for (const auto& [n, v] : *stored_) {
            if (n == name)
                return v;
        }
    }
    return {};
}

const ClassTable& Object::ClassTable_()
{
    static const ClassTable* table = [] {
        auto* t = new ClassTable;
        t->name = "Object";
        t->instanceSize = sizeof(Object);
        return t;
    }();
    return *table;
}

Object* RuntimeNewObject(const ClassTable& table)
{
    if (!table.allocate)
        throw RuntimeException("RuntimeException: class '" + table.name + "' can't be instantiated");
    Object* object = table.allocate();
    object->class_ = &table;
    return object;
}

Object* RuntimeCheckCast(Object* object, const ClassTable& target)
{
    if (object && !object->isA(target)) {
        throw IllegalCastException("IllegalCastException: " + object->classTable().name +
                                   " is not a " + target.name);
    }
    return object;
}

} // namespace fw
