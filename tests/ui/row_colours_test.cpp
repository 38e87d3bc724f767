// The table's tinted rows as the window draws them: every tint with the text
// drawn on it reaches a contrast of 4.5:1 (WCAG 2, level AA), on the style's
// light table and on a dark one a desktop theme may give, and still reads as
// its colour; the outcome tints and a plain row differ by 3:1.
#include <functional>

#include <QImage>

#include "drawn_contrast.h"
#include "tests/support/network_isolation.h"
#include "ui/dark_palette.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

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
        model.setRowMarks(
            {{MacKey(Camera(4).macAddress()), {true, "verified: as asked", "OK"}},
             {MacKey(Camera(5).macAddress()), {false, "not verified: not back", "not verified"}}});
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
    const auto magenta = [](const QColor& c) {
        return c.red() > c.green() && c.blue() > c.green();
    };
    const struct {
        const char* kind;
        QString ip;
        std::function<bool(const QColor&)> reads;  // null: no tint of its own
    } rows[] = {
        {"same IP", QStringLiteral("192.168.0.20"), red},
        {"other subnet", QStringLiteral("10.0.0.3"), amber},
        {"verified", QStringLiteral("192.168.0.4"), green},
        {"not verified", QStringLiteral("192.168.0.5"), magenta},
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

TEST_F(RowColoursTest, TheOutcomeTintsAndAPlainRowDifferByThreeToOneAsDrawn) {
    Open();
    ListOneRowOfEachKind();
    QApplication::processEvents();
    const QImage drawn = Table()->viewport()->grab().toImage();
    const qreal ratio = drawn.devicePixelRatio();
    const auto drawnBackground = [&](const QString& ip) {
        const QRect place = Table()->visualRect(IpCell(ip));
        return drawn.pixelColor((place.topLeft() + QPoint(3, 3)) * ratio);
    };
    const QColor verified = drawnBackground(QStringLiteral("192.168.0.4"));
    const QColor other = drawnBackground(QStringLiteral("192.168.0.5"));
    const QColor plain = drawnBackground(QStringLiteral("192.168.0.6"));
    EXPECT_EQ(plain, ToQColor(kPlainRow.background)) << "the plain row the colours are made for";
    const struct {
        const char* names;
        QColor a, b;
    } pairs[] = {
        {"verified / not verified", verified, other},
        {"verified / plain", verified, plain},
        {"not verified / plain", other, plain},
    };
    for (const auto& pair : pairs) {
        EXPECT_GE(Contrast(pair.a, pair.b), 3.0)
            << pair.names << ": " << pair.a.name().toStdString() << " and "
            << pair.b.name().toStdString();
    }
}

}  // namespace
}  // namespace velmora::test
