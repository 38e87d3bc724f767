// The window's status line in the bottom row.
#include "ui/status_line.h"

#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolTip>

#include "drawn_contrast.h"
#include "tests/support/network_isolation.h"
#include "ui/dark_palette.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

// Listing cameras acknowledges them: only inside a private network.
class StatusLineTest : public WindowTest {
  protected:
    void SetUp() override { VELMORA_SKIP_UNLESS_ISOLATED(); }

    StatusLine* Line() const { return Find<StatusLine>("statusLine"); }
    // The tooltip a pause of the mouse over the line's middle brings up.
    QString TooltipShown() {
        // A tooltip does not vanish at once when hidden. Without the wait, one left from an
        // earlier call could be taken for the answer to this one.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        const QPoint at = Line()->geometry().center();
        // childAt gives the innermost widget at the point. The line holds a label for its text, so
        // this also checks that the label does not catch the mouse in the line's place.
        QWidget* under = window->childAt(at);
        EXPECT_EQ(under, Line()) << "the line answers wherever the mouse rests on it";
        if (under == nullptr) {
            return {};
        }
        const QPoint local = under->mapFrom(window.get(), at);
        // The event carries the position both within the widget and on the screen. sendEvent
        // delivers it before it returns, so the tooltip can be read straight afterwards.
        QHelpEvent help(QEvent::ToolTip, local, under->mapToGlobal(local));
        QApplication::sendEvent(under, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    // The tooltip belongs to the whole application and would otherwise stay up into the next test.
    void TearDown() override { QToolTip::hideText(); }
    // Below any message's own details the tooltip names the cards searched.
    QString WithCards(const QString& tip) const {
        // With a tip of "a" the result is "a", a line break and the cards. An empty tip gives the
        // cards alone, with no blank line above them.
        const QString cards = Line()->standingDetails();
        return tip.isEmpty() ? cards : tip + QLatin1Char('\n') + cards;
    }
};

TEST_F(StatusLineTest, TheTooltipNamesTheCardsSearchedAndThoseLeftOut) {
    Open();
    StatusLine* line = Line();
    ASSERT_NE(line, nullptr);
    // The window searches from 127.0.0.1 alone here: every other card is left out.
    EXPECT_TRUE(line->standingDetails().startsWith(
        QStringLiteral("Cards searched: lo (127.0.0.1/8)\nLeft out: ")))
        << line->standingDetails().toStdString();
    EXPECT_EQ(TooltipShown(), line->standingDetails()) << "no message: the cards alone";
}

TEST_F(StatusLineTest, SitsInTheBottomRowBetweenTheFindCountAndTheVersionInTheModeLabelsLook) {
    Open();
    StatusLine* line = Line();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(window->controls().statusLine(), line);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->message(), QString());
    EXPECT_EQ(line->shownText(), QString());

    const QRect rect = line->geometry();
    EXPECT_GT(rect.width(), 200) << "room for a sentence";
    EXPECT_GT(rect.top(), Table()->geometry().bottom());
    EXPECT_LE(rect.bottom(), window->rect().bottom());
    EXPECT_LE(rect.right(), window->rect().right());
    // Equal tops put the widgets in one row. That they do not overlap says nothing about their
    // order, which the two checks after the loop settle.
    for (const char* neighbour : {"modeLabel", "findEdit", "findCountLabel", "versionLabel"}) {
        const QRect other = Find(neighbour)->geometry();
        EXPECT_FALSE(rect.intersects(other)) << neighbour;
        EXPECT_EQ(rect.top(), other.top()) << neighbour << ": one row";
    }
    EXPECT_GT(rect.left(), Find("findCountLabel")->geometry().right());
    EXPECT_LT(rect.right(), Find("versionLabel")->geometry().left());

    const QLabel* mode = Find<QLabel>("modeLabel");
    EXPECT_EQ(line->font(), mode->font());
    EXPECT_EQ(line->palette().color(QPalette::WindowText),
              mode->palette().color(QPalette::WindowText));
    // Until now only the line itself was compared. The text is drawn by a label inside it, which
    // could have a palette and font of its own, so that label is checked too once there is a
    // message.
    line->Show(QStringLiteral("3 cameras verified"));
    const auto* text = line->findChild<QLabel*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->palette().color(QPalette::WindowText),
              mode->palette().color(QPalette::WindowText))
        << "the drawn text takes the line's colour";
    EXPECT_EQ(text->font(), mode->font());
}

TEST_F(StatusLineTest, TheLatestMessageWinsWithItsOwnDetailsAsTheTooltip) {
    Open();
    StatusLine* line = Line();
    ASSERT_NE(line, nullptr);
    line->Show(QStringLiteral("The journal cannot be written"),
               QStringLiteral("/state/velmora/journal.jsonl: read-only file system"));
    EXPECT_EQ(line->shownText(), QStringLiteral("The journal cannot be written"));
    EXPECT_EQ(TooltipShown(),
              WithCards(QStringLiteral("/state/velmora/journal.jsonl: read-only file system")));

    // Shown without details on purpose: the message and its details are replaced together, so
    // nothing of the journal text may remain.
    line->Show(QStringLiteral("2 verified, 1 not back"));
    EXPECT_EQ(line->message(), QStringLiteral("2 verified, 1 not back"));
    EXPECT_EQ(line->details(), QString()) << "the earlier message's details went with it";
    EXPECT_EQ(line->shownText(), QStringLiteral("2 verified, 1 not back"));
    EXPECT_EQ(TooltipShown(), WithCards({}));

    // Details without a message are dropped. The tooltip falls back to the cards, just as when
    // nothing was ever shown.
    line->Show(QString(), QStringLiteral("details of nothing"));
    EXPECT_EQ(line->message(), QString());
    EXPECT_EQ(line->details(), QString());
    EXPECT_EQ(line->shownText(), QString());
    EXPECT_EQ(TooltipShown(), WithCards({}));
}

TEST_F(StatusLineTest, ATextTooLongIsCutAndShowsWholeInTheTooltip) {
    Open();
    StatusLine* line = Line();
    ASSERT_NE(line, nullptr);
    // 19 characters followed by eight copies of a 21-character piece, 187 in all.
    const QString longText =
        QStringLiteral("Searched 12 cards: ") + QStringLiteral("eth0 192.168.1.2/24, ").repeated(8);
    const QString details = QStringLiteral("3 cards had no IPv4 address");
    const QFontMetrics metrics(line->font());
    // Makes sure that the text really is too wide for the line at its present width. Otherwise the
    // cut cases below would test nothing.
    ASSERT_GT(metrics.horizontalAdvance(longText), line->width());

    // Crosses short and long messages with and without details. The message enters the tooltip
    // only when it is cut, and then stands above the details; details appear in either case.
    const struct {
        QString message;
        QString details;
        bool cut;
        QString tooltip;
    } cases[] = {
        {QStringLiteral("5 cameras searched"), QString(), false, QString()},
        {QStringLiteral("5 cameras searched"), details, false, details},
        {longText, QString(), true, longText},
        {longText, details, true, longText + QLatin1Char('\n') + details},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString() + " / " + c.details.toStdString());
        line->Show(c.message, c.details);
        EXPECT_EQ(line->message(), c.message) << "the whole message is kept";
        const QString shown = line->shownText();
        EXPECT_LE(metrics.horizontalAdvance(shown), line->width());
        if (c.cut) {
            // U+2026 is the ellipsis. What is left after taking it off must be the beginning of
            // the message, so the cut is at the end and not in the middle.
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(c.message.startsWith(shown.chopped(1)));
        } else {
            EXPECT_EQ(shown, c.message);
        }
        EXPECT_EQ(TooltipShown(), WithCards(c.tooltip));
    }
}

TEST_F(StatusLineTest, EachMessageIsDrawnInTheColourOfWhatItSaysAtAaContrast) {
    Open();
    StatusLine* line = Line();
    ASSERT_NE(line, nullptr);
    const QColor background = window->palette().color(QPalette::Window);
    // The contrast is measured against this colour, so a different window background would make
    // the results below meaningless.
    ASSERT_EQ(background, ToQColor(kDarkBackground));
    // The last entry repeats the first, to show that a warning or failure colour does not stick to
    // the messages after it.
    const struct {
        StatusSeverity severity;
        Rgb colour;
    } cases[] = {
        {StatusSeverity::kInformation, kInformationColour},
        {StatusSeverity::kWarning, kWarningColour},
        {StatusSeverity::kFailure, kFailureColour},
        {StatusSeverity::kInformation, kInformationColour},  // and back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.severity));
        line->Show(QStringLiteral("IP change: 3 of 4 verified"), {}, c.severity);
        EXPECT_EQ(line->severity(), c.severity);
        QApplication::processEvents();
        // The picture is taken from the window and not from the line alone, so it holds the text
        // together with the window background behind it.
        const QImage drawn = window->grab(line->geometry()).toImage();
        const QColor stroke = Inkiest(drawn, drawn.rect(), background);
        // Compared with a tolerance, because smoothed letter edges blend into the background and
        // even the strongest pixel may miss the exact colour.
        EXPECT_TRUE(Near(stroke, ToQColor(c.colour))) << stroke.name().toStdString();
        // 4.5 to 1 is the WCAG AA minimum for text of normal size. It is applied to the colour
        // found in the picture, so strokes that come out too faint fail even if the palette colour
        // itself would pass.
        EXPECT_GE(Contrast(stroke, background), 4.5) << "as drawn";
    }
}

}  // namespace
}  // namespace velmora::test
