#include "Date.h"

#include "ClassTable.h"

#include <QDateTime>

#include <mutex>

namespace fw {

namespace {

std::mutex clockMutex;

std::function<LocalTime()>& testClock()
{
    static std::function<LocalTime()> clock;
    return clock;
}

} // namespace

const ClassTable& Date::ClassTable_()
{
    static const ClassTable* table = [] {
        auto* t = RuntimeNewClass(Object::ClassTable_(), "Date", 0, 0, 0);
        t->instanceSize = sizeof(Date);
        t->allocate = []() -> Object* { return new Date; };
        return t;
    }();
    return *table;
}

Date::Date()
{
    std::function<LocalTime()> clock;
    {
        std::lock_guard lock(clockMutex);
        clock = testClock();
    }
    if (clock) {
        const LocalTime t = clock();
        year_ = t.year;
        month_ = t.month;
        day_ = t.day;
        hour_ = t.hour;
        minute_ = t.minute;
        second_ = t.second;
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    year_ = date.year();
    month_ = date.month();
    day_ = date.day();
    hour_ = time.hour();
    minute_ = time.minute();
    second_ = time.second();
}

void SetClockForTesting(std::function<LocalTime()> clock)
{
    std::lock_guard lock(clockMutex);
    testClock() = std::move(clock);
}

} // namespace fw
