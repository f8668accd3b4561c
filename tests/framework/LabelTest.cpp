// Label: its text and the effects of its design-time properties.

#include "support/ControlTestSupport.h"
#include "support/OffThreadProperties.h"

#include "framework/Label.h"
#include "framework/PropertyList.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace {

using FwTextControlsTest = controls_test::ControlTest;
using controls_test::Constructed;

} // namespace

TEST_F(FwTextControlsTest, LabelTextAndEffects)
{
    auto label = Constructed<fw::Label>();
    fw::PropertyListWriter list;
    list.string("Text", "Max log length (rows)")
        .integer("TextAlign", 2)
        .color("TextColor", 0x00FF0000)
        .boolean("Multiline", true)
        .boolean("Selectable", true)
        .boolean("Transparent", false)
        .string("TextFont", "System")
        .single("TextSize", 9)
        .boolean("Italic", true);
    fw::SetProperties_(*label, list.bytes());
    QLabel* q = label->label();
    EXPECT_EQ(q->text(), QStringLiteral("Max log length (rows)"));
    // Plain text only: markup in Text shows as written, which the end of this test checks with a
    // bold tag.
    EXPECT_EQ(q->textFormat(), Qt::PlainText);
    // TextAlign 2 gives centred text here; 3 and 0 below give right and left.
    EXPECT_TRUE(q->alignment() & Qt::AlignHCenter);
    // The color integer 0x00FF0000 comes out as red 255, green 0, blue 0.
    EXPECT_EQ(q->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(q->wordWrap());
    EXPECT_TRUE(q->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Transparent false turns background filling on.
    EXPECT_TRUE(q->autoFillBackground());
    EXPECT_TRUE(q->font().italic());
    // TextSize 9 is taken as a pixel size, not points.
    EXPECT_EQ(q->font().pixelSize(), 9);

    label->setTextAlign(3);
    EXPECT_TRUE(q->alignment() & Qt::AlignRight);
    label->setTextAlign(0);
    EXPECT_TRUE(q->alignment() & Qt::AlignLeft);
    // Text reads back unchanged, and the label shows the tag literally.
    label->setText("<b>not bold</b>");
    EXPECT_EQ(label->Text(), "<b>not bold</b>");
    EXPECT_EQ(q->text(), QStringLiteral("<b>not bold</b>"));
}

TEST_F(FwTextControlsTest, LabelPropertiesRaiseOffThreadAndTouchNothing)
{
    auto label = Constructed<fw::Label>();
    // The label is placed on a shown window between two other fields before its properties are
    // tried from another thread.
    auto window = off_thread::ShownBetweenTwoFields("Label1", label);
    fw::SetProperties_(*label, fw::PropertyListWriter().string("Text", "Message").bytes());
    off_thread::ExpectPropertiesRefusedOffThread(*label, *window->widget());
}
