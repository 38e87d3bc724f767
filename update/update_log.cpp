#include "update/update_log.h"

Q_LOGGING_CATEGORY(lcUpdate, "velmora.update", QtInfoMsg)
