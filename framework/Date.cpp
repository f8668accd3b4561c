#include "Date.h"

#include "ClassTable.h"

#include <QDateTime>

#include <atomic>
#include <limits>
#include <mutex>

namespace fw {

namespace {

std::mutex clockMutex;
std::atomic<bool> clockSet{false};

std::function<LocalTime()>& testClock()
{
    static std::function<LocalTime()> clock;
    return clock;
}

// The local time now. Qt's conversion reads the time zone afresh each time,
// a file system call; the fields can't change within a second, so a thread
// converts at most once a second (the log takes a Date per datagram).
LocalTime currentLocalTime()
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    thread_local qint64 convertedSecond = std::numeric_limits<qint64>::min();
    thread_local LocalTime converted{};
    if (second != convertedSecond) {
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(second * 1000);
        const QDate date = now.date();
        const QTime time = now.time();
        converted = {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
        convertedSecond = second;
    }
    return converted;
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
    if (clockSet.load(std::memory_order_acquire)) {
        std::lock_guard lock(clockMutex);
        clock = testClock();
    }
    const LocalTime t = clock ? clock() : currentLocalTime();
    year_ = t.year;
    month_ = t.month;
    day_ = t.day;
    hour_ = t.hour;
    minute_ = t.minute;
    second_ = t.second;
}

void SetClockForTesting(std::function<LocalTime()> clock)
{
    std::lock_guard lock(clockMutex);
    clockSet.store(bool(clock), std::memory_order_release);
    testClock() = std::move(clock);
}

} // namespace fw
