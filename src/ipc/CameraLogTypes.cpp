/*
 * Maps the main-type and sub-type box indexes of the log page to the codes that queries use, and
 * decides from a camera's model whether its platform serves files. kMainTypes holds, for each
 * main-type index, the first sub-type code and how many codes follow it; index 0 is "all". The
 * model codes are read from the settings file and passed to supportsFiles.
 */
#include "CameraLogTypes.h"

#include "CameraLogQuery.h"
#include "base/AppPaths.h"
#include "base/IniFile.h"

namespace {

struct MainType
{
    int base;
    int count;
};

// Index 0 is "all" and has no sub types; index 2, for example, covers codes 100 to 117.
constexpr MainType kMainTypes[CameraLogTypes::kMainTypeCount] = {
    {kCameraLogAllSubTypes, 0}, {11, 8}, {100, 18}, {300, 7}, {200, 7}};

} // namespace

int CameraLogTypes::subTypeBase(int mainIndex)
{
    return mainIndex >= 0 && mainIndex < kMainTypeCount ? kMainTypes[mainIndex].base : kCameraLogAllSubTypes;
}

int CameraLogTypes::subTypeCount(int mainIndex)
{
    return mainIndex >= 0 && mainIndex < kMainTypeCount ? kMainTypes[mainIndex].count : 0;
}

int CameraLogTypes::subTypeFor(int mainIndex, int subIndex)
{
    if (subIndex <= 0 || subIndex > subTypeCount(mainIndex))
        return kCameraLogAllSubTypes;
    // Example: main index 1 and sub index 3 give 11 + 3 - 1 = 13. Sub index 0, or one past the
    // count, falls back to 10, the all-sub-types code.
    return subTypeBase(mainIndex) + subIndex - 1;
}

bool CameraPlatform::supportsFiles(const QString& model, const QStringList& modelCodes)
{
    // The length test keeps a model that is short, such as "A", from matching on its last letter
    // alone.
    if (model.size() >= 5) {
        static const QLatin1String kEndings[] = {
            QLatin1String("A"), QLatin1String("B"),   QLatin1String("C"),
            QLatin1String("D"), QLatin1String("E"),   QLatin1String("H"),
            QLatin1String("K"), QLatin1String("-SP"), QLatin1String("G1")};
        for (const QLatin1String& ending : kEndings) {
            if (model.endsWith(ending))
                return true;
        }
    }
    for (const QString& code : modelCodes) {
        // Empty codes are skipped because every model contains the empty string.
        if (!code.isEmpty() && model.contains(code))
            return true;
    }
    return false;
}

QStringList CameraPlatform::configuredModelCodes()
{
    const QString value =
        IniFile::readString(AppPaths::filePath(QStringLiteral("setting.cfg")), QStringLiteral("CameraLog"),
                            QStringLiteral("PlatformModelCodes"));
    // SkipEmptyParts drops the empty parts that doubled or trailing commas leave.
    return value.split(QLatin1Char(','), Qt::SkipEmptyParts);
}
