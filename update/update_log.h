#pragma once

#include <QLoggingCategory>

// The uploader's diagnostic lines; off unless QT_LOGGING_RULES turns on
// "velmora.update.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)
