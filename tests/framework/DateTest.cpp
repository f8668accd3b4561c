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

TEST_F(FwDate, TimeStampsOnEitherSideOfASecondTickDiffer)
{
    using namespace std::chrono;
    // The first stamp is taken well inside one wall-clock second, so that the
    // next boundary is exactly one second ahead of it.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const auto before = system_clock::now();
        fw::Ref<fw::Date> first = fw::New<fw::Date>();
        const auto after = system_clock::now();
        const auto second = floor<seconds>(before);
        if (floor<seconds>(after) != second || after - second > milliseconds(900)) {
            std::this_thread::sleep_until(second + seconds(1) + milliseconds(20));
            continue;
        }
        std::this_thread::sleep_until(second + seconds(1) + milliseconds(20));
        fw::Ref<fw::Date> next = fw::New<fw::Date>();
        EXPECT_EQ(next->Second(), (first->Second() + 1) % 60)
            << first->Hour() << ":" << first->Minute() << ":" << first->Second() << " then " << next->Hour()
            << ":" << next->Minute() << ":" << next->Second();
        return;
    }
    FAIL() << "no stamp could be taken inside one second";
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
