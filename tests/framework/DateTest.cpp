// fw::Date, with and without the test clock.

#include "framework/ClassTable.h"
#include "framework/Date.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <chrono>
#include <thread>

namespace {

class FwDate : public ::testing::Test {
protected:
    void TearDown() override { fw::SetClockForTesting(nullptr); }
};

TEST_F(FwDate, ANewDateHoldsTheCurrentLocalTime)
{
    // Taken between two readings of the clock; retried should a second tick
    // over between them.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QDateTime before = QDateTime::currentDateTime();
        fw::Ref<fw::Date> d = fw::New<fw::Date>();
        const QDateTime after = QDateTime::currentDateTime();
        if (before.time().second() != after.time().second())
            continue;
        EXPECT_EQ(d->Year(), before.date().year());
        EXPECT_EQ(d->Month(), before.date().month());
        EXPECT_EQ(d->Day(), before.date().day());
        EXPECT_EQ(d->Hour(), before.time().hour());
        EXPECT_EQ(d->Minute(), before.time().minute());
        EXPECT_EQ(d->Second(), before.time().second());
        EXPECT_EQ(d->classTable().name, "Date");
        return;
    }
    FAIL() << "the clock kept ticking over a second";
}

// A new Date taken within one wall-clock second, and that second's count
// within its minute (local time is offset by whole minutes); nothing when a
// second ticked over while it was taken.
struct Stamp {
    fw::Ref<fw::Date> date;
    int wallSecond = -1;
};

Stamp stampWithinOneSecond()
{
    using namespace std::chrono;
    const auto before = system_clock::now();
    Stamp s{fw::New<fw::Date>()};
    const auto after = system_clock::now();
    const auto second = floor<seconds>(before);
    if (floor<seconds>(after) == second)
        s.wallSecond = int(second.time_since_epoch().count() % 60);
    return s;
}

TEST_F(FwDate, TimeStampsOnEitherSideOfASecondTickDiffer)
{
    using namespace std::chrono;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const Stamp first = stampWithinOneSecond();
        // Just past the next tick of the wall clock.
        std::this_thread::sleep_until(ceil<seconds>(system_clock::now()) + milliseconds(20));
        const Stamp next = stampWithinOneSecond();
        if (first.wallSecond < 0 || next.wallSecond < 0 || first.wallSecond == next.wallSecond)
            continue;
        EXPECT_EQ(first.date->Second(), first.wallSecond);
        EXPECT_EQ(next.date->Second(), next.wallSecond);
        EXPECT_NE(next.date->Second(), first.date->Second());
        return;
    }
    FAIL() << "no two stamps could be taken a second apart";
}

TEST_F(FwDate, TheTestClockSetsTheFieldsWhileSet)
{
    int calls = 0;
    fw::SetClockForTesting([&] {
        ++calls;
        return fw::LocalTime{2024, 2, 29, 9, 5, 7};
    });
    fw::Ref<fw::Date> d = fw::New<fw::Date>();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(d->Year(), 2024);
    EXPECT_EQ(d->Month(), 2);
    EXPECT_EQ(d->Day(), 29);
    EXPECT_EQ(d->Hour(), 9);
    EXPECT_EQ(d->Minute(), 5);
    EXPECT_EQ(d->Second(), 7);

    // Fields are taken once, when the Date is made.
    fw::SetClockForTesting([] { return fw::LocalTime{2000, 1, 1, 23, 59, 59}; });
    EXPECT_EQ(d->Hour(), 9);
    fw::Ref<fw::Date> e = fw::New<fw::Date>();
    EXPECT_EQ(e->Hour(), 23);
    EXPECT_EQ(e->Minute(), 59);
    EXPECT_EQ(e->Second(), 59);

    // Unset, the real clock is back.
    fw::SetClockForTesting(nullptr);
    fw::Ref<fw::Date> f = fw::New<fw::Date>();
    EXPECT_EQ(f->Year(), QDateTime::currentDateTime().date().year());
}

TEST_F(FwDate, CanBeMadeOnAnyThread)
{
    int hour = -1;
    std::thread worker([&] { hour = fw::New<fw::Date>()->Hour(); });
    worker.join();
    EXPECT_GE(hour, 0);
    EXPECT_LE(hour, 23);
}

} // namespace
