#pragma once
// Stream 1 of a device at "/" with a single f32 column, as the core describes it.
#include "core/DeviceModel.h"

inline StreamInfo oneColumnStream(const QString& name, const QString& column,
                                  const QString& units = {}, const QString& description = {}) {
    StreamInfo stream;
    stream.streamId = 1;
    stream.name = name;
    stream.nColumns = 1;
    stream.columns.push_back(ColumnInfo{{QStringLiteral("/"), 1, 0},
                                        column,
                                        units,
                                        QStringLiteral("f32"),
                                        description,
                                        std::nullopt});
    return stream;
}
