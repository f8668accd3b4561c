#pragma once

#include "framework/ClassTable.h"
#include "framework/Exceptions.h"
#include "framework/Object.h"

#include <gtest/gtest.h>

#include <span>
#include <string_view>

// A fault put into a class's virtual table: while it lives, the operation of
// that name raises RuntimeException for every caller that goes through the
// table (as a class's own constructor calls its building steps), and then
// runs again as before.
class FailingOperation {
public:
    FailingOperation(const fw::ClassTable& table, std::string_view name)
        // The runtime builds every class table as a mutable record.
        : table_(const_cast<fw::ClassTable&>(table)), slot_(table.slotOf(name))
    {
        if (slot_ < 0) {
            ADD_FAILURE() << table.name << " has no operation " << name;
            return;
        }
        saved_ = table_.vtable[size_t(slot_)].invoke;
        table_.vtable[size_t(slot_)].invoke = &raise;
        raisedOn() = fw::WeakRef<fw::Object>();
    }
    ~FailingOperation()
    {
        if (slot_ >= 0)
            table_.vtable[size_t(slot_)].invoke = saved_;
    }
    FailingOperation(const FailingOperation&) = delete;
    FailingOperation& operator=(const FailingOperation&) = delete;

    // The object on which the operation last raised, held weakly so that the
    // fault keeps nothing alive.
    static fw::WeakRef<fw::Object>& raisedOn()
    {
        static fw::WeakRef<fw::Object> object;
        return object;
    }

private:
    static fw::Variant raise(fw::Object& self, std::span<const fw::Variant>)
    {
        raisedOn() = fw::WeakRef<fw::Object>(&self);
        throw fw::RuntimeException("RuntimeException: a fault put in by the test");
    }

    fw::ClassTable& table_;
    int slot_;
    fw::Invoker saved_ = nullptr;
};
