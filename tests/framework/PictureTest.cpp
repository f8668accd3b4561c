// fw::Picture loaded from the test's Qt resources.

#include "framework/ClassTable.h"
#include "framework/Picture.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(FwPicture, OpensAPngByItsNameWithoutSuffix)
{
    // The test's resources hold sample_16x16 as a 16 by 16 PNG, found here without its suffix; a
    // reference count of 1 shows that p is the only holder once the call returns.
    fw::Ref<fw::Picture> p = fw::Picture::OpenFromApp_("sample_16x16");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Width(), 16);
    EXPECT_EQ(p->Height(), 16);
    EXPECT_FALSE(p->icon().isNull());
    EXPECT_FALSE(p->icon().pixmap(16, 16).isNull());
    EXPECT_EQ(&p->classTable(), &fw::Picture::ClassTable_());
    EXPECT_EQ(p->classTable().name, "Picture");
    EXPECT_EQ(p->referenceCount(), 1);
}

TEST(FwPicture, TakesTheNameWithPngSuffixFirst)
{
    // Both "both.png" (8 by 4) and "both" (5 by 7) exist.
    fw::Ref<fw::Picture> p = fw::Picture::OpenFromApp_("both");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Width(), 8);
    EXPECT_EQ(p->Height(), 4);
}

TEST(FwPicture, FallsBackToTheBareName)
{
    // Only the bare "noext" resource exists, so the ".png" attempt fails and the bare name is
    // taken.
    fw::Ref<fw::Picture> p = fw::Picture::OpenFromApp_("noext");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Width(), 3);
    EXPECT_EQ(p->Height(), 3);
    // The full name works too: ":/sample_16x16.png" is the bare name's match.
    EXPECT_TRUE(fw::Picture::OpenFromApp_("sample_16x16.png"));
}

TEST(FwPicture, MissingOrUnreadableGivesNil)
{
    EXPECT_FALSE(fw::Picture::OpenFromApp_("no_such_picture"));
    // An empty name and a 5000-character name give nil like any other missing resource, with no
    // exception.
    EXPECT_FALSE(fw::Picture::OpenFromApp_(""));
    EXPECT_FALSE(fw::Picture::OpenFromApp_("broken")); // not an image
    EXPECT_FALSE(fw::Picture::OpenFromApp_("forwd_16x16")); // the program's, not in this test
    EXPECT_FALSE(fw::Picture::OpenFromApp_(std::string(5000, 'x')));
}

TEST(FwPicture, LoadCountCountsEveryAttempt)
{
    // PictureLoadCount is shared by all tests, so only the difference is checked: a found, a
    // missing and an unreadable picture each add one.
    const int before = fw::PictureLoadCount();
    fw::Picture::OpenFromApp_("sample_16x16");
    fw::Picture::OpenFromApp_("no_such_picture");
    fw::Picture::OpenFromApp_("broken");
    EXPECT_EQ(fw::PictureLoadCount(), before + 3);
}

TEST(FwPicture, OpensOnAnyThreadAndIsDrawnOnTheUiThread)
{
    fw::Ref<fw::Picture> picture;
    fw::Ref<fw::Picture> missing;
    bool raised = false;
    // Starts true, so the check below fails unless the worker actually reached icon() and got a
    // null icon.
    bool iconOffTheUiThread = true;
    // Any RuntimeException is caught inside the worker and recorded, because an exception leaving
    // a std::thread ends the whole process.
    std::thread worker([&] {
        try {
            picture = fw::Picture::OpenFromApp_("sample_16x16");
            missing = fw::Picture::OpenFromApp_("no_such_picture");
            if (picture)
                iconOffTheUiThread = !picture->icon().isNull();
        } catch (const fw::RuntimeException&) {
            raised = true;
        }
    });
    worker.join();
    EXPECT_FALSE(raised);
    ASSERT_TRUE(picture);
    EXPECT_FALSE(missing);
    EXPECT_EQ(picture->Width(), 16);
    EXPECT_EQ(picture->Height(), 16);
    // No pixmap is made off the UI thread; on it, the picture draws.
    EXPECT_FALSE(iconOffTheUiThread);
    EXPECT_FALSE(picture->icon().isNull());
    EXPECT_EQ(picture->icon().pixmap(16, 16).size(), QSize(16, 16));
}

} // namespace
