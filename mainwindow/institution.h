#pragma once

#include <QStringList>

/// The stored facility "province_district#subdistrict_site" as province, district and site.
/// Three or more "_"-parts come back as they are (callers use the first three); fewer give
/// "", "" and the whole text as the site. Widget-free; any thread.
QStringList splitInstitution(const QString& institution);
