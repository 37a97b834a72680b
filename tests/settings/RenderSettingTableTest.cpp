// The one table of render settings: it covers every field of RenderSettings, and every value it
// writes as text reads back the same, which the saved session and `filumen-render --set` rely on.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "render/RenderSettings.h"

namespace {

// Size in bytes of the field behind a row, which the gap check and the byte comparison below both
// rely on. Kinds without a case of their own are runs of floats, so a row with count 3 gives 12
// bytes. A new kind that is not made of floats needs its own case here.
size_t fieldBytes(const RenderSettingRow& row) {
    switch (row.kind) {
    case SettingKind::Switch:
        return sizeof(bool);
    case SettingKind::Integer:
    case SettingKind::Mode:
    case SettingKind::Map:
    case SettingKind::Plane:
        return 4;
    default:
        return sizeof(float) * size_t(row.count);
    }
}

size_t fieldAlignment(const RenderSettingRow& row) { return row.kind == SettingKind::Switch ? 1 : 4; }

// Settings in which every field differs from its initial value.
RenderSettings changedSettings() {
    RenderSettings settings;
    for (const RenderSettingRow& row : renderSettingTable) {
        void* field = settingField(settings, row);
        switch (row.kind) {
        case SettingKind::Switch:
            *static_cast<bool*>(field) = !*static_cast<bool*>(field);
            break;
        case SettingKind::Integer:
            *static_cast<int32_t*>(field) += 3;
            break;
        // One fixed mode serves every mode row, so it must differ from each initial mode and be a
        // mode each of these settings accepts, or reading its text back fails.
        case SettingKind::Mode:
            *static_cast<MappingMode*>(field) = MappingMode::PolylineMean;
            break;
        case SettingKind::Map:
            *static_cast<ColorMap*>(field) = ColorMap::Coolwarm;
            break;
        // The new axis depends on the current one, so the field changes whatever it started as:
        // Camera becomes Y, anything else becomes Camera.
        case SettingKind::Plane:
            *static_cast<ClipAxis*>(field) = *static_cast<ClipAxis*>(field) == ClipAxis::Camera ? ClipAxis::Y
                                                                                                 : ClipAxis::Camera;
            break;
        default:
            // Components get different values, about 0.4333, 0.5333 and 0.6333, so swapped ones
            // show. None is a short decimal, so text with too few digits would not read back the
            // same.
            for (int i = 0; i < row.count; ++i)
                static_cast<float*>(field)[i] = 0.1f * float(i + 1) + 1.0f / 3.0f;
        }
    }
    return settings;
}

}  // namespace

// A field added to RenderSettings without a row leaves a gap between the rows around it.
TEST(RenderSettingTable, CoversEveryFieldOnceInOrder) {
    std::set<std::string> names;
    size_t end = 0;
    for (const RenderSettingRow& row : renderSettingTable) {
        const size_t alignment = fieldAlignment(row);
        // The end of the previous field, rounded up to this field's alignment, is where the next
        // field must start. With end 5, a float gives (5 + 3) / 4 * 4 = 8, while a bool stays at
        // 5. Rows out of the struct's order fail here too.
        EXPECT_EQ(row.offset, (end + alignment - 1) / alignment * alignment) << row.name << " leaves a gap before it";
        end = row.offset + fieldBytes(row);
        EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
        // Compares addresses: the lookup must return the table's own row, not a copy or another
        // row.
        EXPECT_EQ(findRenderSetting(row.name), &row);
    }
    // The struct's size is a multiple of 4, so trailing bools are followed by padding: an end of
    // 101 has to match a size of 104.
    EXPECT_EQ((end + 3) / 4 * 4, sizeof(RenderSettings)) << "fields after the last row";
}

TEST(RenderSettingTable, EveryValueWrittenAsTextReadsBackTheSame) {
    const RenderSettings changed = changedSettings();
    // Starts from the initial values, which differ from the changed ones in every field, so a
    // setting that is accepted but not stored fails the comparison.
    RenderSettings read;
    for (const RenderSettingRow& row : renderSettingTable) {
        std::string error;
        ASSERT_TRUE(applySetting(read, row.name, settingText(changed, row), error)) << error;
        // Compares bits, with no tolerance for floats, and only the field's own bytes, so padding
        // between fields plays no part.
        EXPECT_EQ(std::memcmp(settingField(read, row), settingField(changed, row), fieldBytes(row)), 0) << row.name;
    }
}

TEST(RenderSettingTable, ModesAndMapsTakeNumbersAndNamesInAnyCase) {
    struct Case {
        const char* name;
        const char* value;
        MappingMode mode;
    };
    const Case modes[] = {
        {"colorMode", "Direction", MappingMode::Direction},     {"colorMode", "direction", MappingMode::Direction},
        {"colorMode", "4", MappingMode::Direction},             {"colorMode", "POLYLINE", MappingMode::PolylineIndex},
        {"colorMode", "polylinelength", MappingMode::PolylineLength},
        {"transparencyMode", "PolylineMean", MappingMode::PolylineMean},
        {"radiusMode", "data", MappingMode::DataDependent},     {"radiusMode", "CurvatureDependent", MappingMode::CurvatureDependent},
        {"radiusMode", "length", MappingMode::LengthDependent}, {"transparencyMode", "static", MappingMode::Static},
    };
    for (const Case& c : modes) {
        // Fresh settings for each case, so a value left by the case before cannot make this one
        // pass.
        RenderSettings settings;
        std::string error;
        ASSERT_TRUE(applySetting(settings, c.name, c.value, error)) << error;
        const MappingMode set = std::string(c.name) == "colorMode"          ? settings.colorMode
                                : std::string(c.name) == "radiusMode"       ? settings.radiusMode
                                                                            : settings.transparencyMode;
        EXPECT_EQ(set, c.mode) << c.name << "=" << c.value;
    }
    // These settings are shared by the checks below, so the number 8 has to replace the Viridis
    // set just before it.
    RenderSettings settings;
    std::string error;
    ASSERT_TRUE(applySetting(settings, "colorMap", "Viridis", error)) << error;
    EXPECT_EQ(settings.colorMap, ColorMap::Viridis);
    ASSERT_TRUE(applySetting(settings, "colorMap", "8", error)) << error;
    EXPECT_EQ(settings.colorMap, ColorMap::Gray);
    ASSERT_TRUE(applySetting(settings, "slabAxis", "Camera", error)) << error;
    EXPECT_EQ(settings.slabAxis, ClipAxis::Camera);
    ASSERT_TRUE(applySetting(settings, "clip2Axis", "1", error)) << error;
    EXPECT_EQ(settings.clip2Axis, ClipAxis::Y);
    // An unknown name and a number that stands for no axis must be refused, not mapped to some
    // nearby axis.
    EXPECT_FALSE(applySetting(settings, "clip0Axis", "w", error));
    EXPECT_FALSE(applySetting(settings, "clip0Axis", "4", error));
}
