#include "report/report_fonts.h"

#include <QFontDatabase>
#include <QString>

namespace velmora {
namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kFontFiles[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf",
                                      "DejaVuSansCondensed.ttf", "DejaVuSansCondensed-Bold.ttf"};

std::optional<std::string> LoadOnce() {
    std::string missing;
    for (const char* name : kFontFiles) {
        const QString path = QString::fromLatin1(kFontFolder) + QString::fromLatin1(name);
        if (QFontDatabase::addApplicationFont(path) < 0) {
            missing += (missing.empty() ? "" : ", ") + path.toStdString();
        }
    }
    if (missing.empty()) {
        return std::nullopt;
    }
    return "the report's fonts are missing (" + missing +
           "; install fonts-dejavu-core and fonts-dejavu-extra); it is set in another face";
}

}  // namespace

std::optional<std::string> LoadReportFonts() {
    static const std::optional<std::string> warning = LoadOnce();
    return warning;
}

}  // namespace velmora
