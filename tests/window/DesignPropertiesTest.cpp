// The design-time property lists of the window and its controls.
#include "ControlShapes.h"

#include "window/DesignProperties.h"

#include "framework/PropertyList.h"
#include "framework/UDPSocket.h"
#include "framework/Window.h"

#include <gtest/gtest.h>

#include <QString>

TEST(DesignProperties, socketListIsTheThirtySixBytesOfTheDesign)
{
    const std::string expected = std::string("RouterHops ") + std::string("\x20\x00\x00\x00", 4) +
                                 "SendToSelf " + std::string("\x00", 1) + "Port " +
                                 std::string("\x00\x00\x00\x00", 4);
    EXPECT_EQ(orvandel::ControlDesignProperties("UDPSock1"), expected);
    EXPECT_EQ(orvandel::ControlDesignProperties("UDPSock1").size(), 36u);
}

TEST(DesignProperties, everyListIsReadToItsExactEnd)
{
    EXPECT_EQ(fw::ReadProperties(fw::Window::ClassTable_(), orvandel::WindowDesignProperties()).size(), 22u);
    EXPECT_EQ(fw::ReadProperties(fw::UDPSocket::ClassTable_(), orvandel::ControlDesignProperties("UDPSock1"))
                  .size(),
              3u);
    for (const ControlShape& c : kControls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fw::ReadProperties(c.cls(), orvandel::ControlDesignProperties(c.name)).size(), c.entries);
    }
}

TEST(DesignProperties, copyrightNoticeIsCountedInBytes)
{
    const std::string& list = orvandel::ControlDesignProperties("Label5");
    const std::string notice = orvandel::kCopyrightNotice;
    const std::string::size_type at = list.find(notice);
    ASSERT_NE(at, std::string::npos);
    const auto* count = reinterpret_cast<const unsigned char*>(list.data() + at - 4);
    EXPECT_EQ(size_t(count[0]), notice.size()); // © takes two bytes
    EXPECT_GT(notice.size(), QString::fromUtf8(notice.c_str()).size());
}
