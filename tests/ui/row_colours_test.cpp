// The table's tinted rows as the window draws them: every tint with the text
// drawn on it reaches a contrast of 4.5:1 (WCAG 2, level AA), on the style's
// light table and on a dark one a desktop theme may give, and still reads as
// its colour.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include <QImage>

#include "tests/support/network_isolation.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

// WCAG 2: a colour's relative luminance, and the ratio of two of them.
double Luminance(const QColor& colour) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) +
           0.0722 * linear(colour.blue());
}

double Contrast(const QColor& a, const QColor& b) {
    const double lighter = std::max(Luminance(a), Luminance(b));
    const double darker = std::min(Luminance(a), Luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

// The pixel of the area that stands out most from the background: the core
// of the text's strokes.
QColor Inkiest(const QImage& image, const QRect& area, const QColor& background) {
    QColor inkiest = background;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (Contrast(pixel, background) > Contrast(inkiest, background)) {
                inkiest = pixel;
            }
        }
    }
    return inkiest;
}

bool Near(const QColor& a, const QColor& b) {
    constexpr int kShade = 16;
    return std::abs(a.red() - b.red()) <= kShade && std::abs(a.green() - b.green()) <= kShade &&
           std::abs(a.blue() - b.blue()) <= kShade;
}

SearchPacket CameraAt(std::uint8_t id, Ipv4Address ip) {
    SearchPacket camera = Camera(id);
    camera.setAddress(Ipv4Field::kIpAddress, ip);
    return camera;
}

// Listing cameras acknowledges them: only inside a private network.
class RowColoursTest : public WindowTest {
  protected:
    void SetUp() override { VELMORA_SKIP_UNLESS_ISOLATED(); }

    // One row of each kind: two cameras sharing an address, one outside this
    // PC's subnet, one verified and one not after a command, and a plain one.
    void ListOneRowOfEachKind() {
        CameraTableModel& model = window->model();
        model.setLocalSubnets({{{192, 168, 0, 1}, {255, 255, 255, 0}}});
        model.OnPacketsReceived({CameraAt(1, {192, 168, 0, 20}), CameraAt(2, {192, 168, 0, 20}),
                                 CameraAt(3, {10, 0, 0, 3}), CameraAt(4, {192, 168, 0, 4}),
                                 CameraAt(5, {192, 168, 0, 5}), CameraAt(6, {192, 168, 0, 6})});
        model.setRowMarks({{MacKey(Camera(4).macAddress()), {true, "verified: as asked"}},
                           {MacKey(Camera(5).macAddress()), {false, "not verified: not back"}}});
        Table()->clearSelection();
    }

    QModelIndex IpCell(const QString& ip) const {
        const QAbstractItemModel* shown = Table()->model();
        for (int row = 0; row < shown->rowCount(); ++row) {
            const QModelIndex cell = shown->index(row, 3);
            if (cell.data().toString() == ip) {
                return cell;
            }
        }
        ADD_FAILURE() << ip.toStdString() << " is not listed";
        return {};
    }

    // The colours the view paints a cell with: the model's, where it gives
    // them, else the table's own.
    QColor Background(const QModelIndex& cell) const {
        const QVariant tint = cell.data(Qt::BackgroundRole);
        return tint.isValid() ? tint.value<QColor>() : Table()->palette().color(QPalette::Base);
    }
    QColor Text(const QModelIndex& cell) const {
        const QVariant text = cell.data(Qt::ForegroundRole);
        return text.isValid() ? text.value<QColor>() : Table()->palette().color(QPalette::Text);
    }
};

TEST_F(RowColoursTest, EveryTintAndItsTextReachAaContrastAsDrawnAndKeepTheirColour) {
    Open();
    ListOneRowOfEachKind();
    const auto red = [](const QColor& c) { return c.red() > 2 * c.green() && c.red() > c.blue(); };
    const auto amber = [](const QColor& c) {
        return c.red() > c.green() && c.green() > 2 * c.blue();
    };
    const auto green = [](const QColor& c) { return c.green() > c.red() && c.green() > c.blue(); };
    const auto pink = [](const QColor& c) { return c.red() > c.green() && c.red() > c.blue(); };
    const struct {
        const char* kind;
        QString ip;
        std::function<bool(const QColor&)> reads;  // null: no tint of its own
    } rows[] = {
        {"same IP", QStringLiteral("192.168.0.20"), red},
        {"other subnet", QStringLiteral("10.0.0.3"), amber},
        {"verified", QStringLiteral("192.168.0.4"), green},
        {"not verified", QStringLiteral("192.168.0.5"), pink},
        {"plain", QStringLiteral("192.168.0.6"), nullptr},
    };

    QPalette dark = Table()->palette();
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, Qt::white);
    const struct {
        const char* name;
        QPalette palette;
    } looks[] = {
        {"the style's table", Table()->palette()},
        {"a dark desktop theme", dark},
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.name);
        Table()->setPalette(look.palette);
        QApplication::processEvents();
        const QImage drawn = Table()->viewport()->grab().toImage();
        const qreal ratio = drawn.devicePixelRatio();
        for (const auto& row : rows) {
            SCOPED_TRACE(row.kind);
            const QModelIndex cell = IpCell(row.ip);
            ASSERT_TRUE(cell.isValid());
            EXPECT_EQ(cell.data(Qt::BackgroundRole).isValid(), row.reads != nullptr);
            const QColor background = Background(cell);
            const QColor text = Text(cell);
            EXPECT_GE(Contrast(text, background), 4.5)
                << text.name().toStdString() << " on " << background.name().toStdString();
            if (row.reads) {
                EXPECT_TRUE(row.reads(background)) << background.name().toStdString();
            }

            // A corner of the cell, clear of its centred text and the grid.
            const QRect place = Table()->visualRect(cell);
            const QPoint corner = place.topLeft() + QPoint(3, 3);
            EXPECT_EQ(drawn.pixelColor(corner * ratio).rgb(), background.rgb())
                << "the view draws the background";
            const QRect inside(place.topLeft() * ratio + QPoint(2, 2),
                               place.bottomRight() * ratio - QPoint(2, 2));
            // Smoothing leaves the strokes' cores a shade off the text colour.
            const QColor stroke = Inkiest(drawn, inside, background);
            EXPECT_TRUE(Near(stroke, text))
                << stroke.name().toStdString() << ": the view draws the text in "
                << text.name().toStdString();
            EXPECT_GE(Contrast(stroke, background), 4.5) << "as drawn";
        }
    }
}

}  // namespace
}  // namespace velmora::test
