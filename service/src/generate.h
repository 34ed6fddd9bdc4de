#pragma once

#include <cstdint>
#include <string>

#include "model.h"

struct ScaleSpec {
    int provinces, citiesPerProvince, basicPerCity, judgesPerCourt;
    int firms, lawyers, companies, persons, judgments, posts;
};

// "small", "default" or "large"; false for any other word.
bool scaleSpec(const std::string& name, ScaleSpec& out);

// Fills an empty data set from the seed. The same seed and scale always give
// the same data set, byte for byte.
void generateDataset(Dataset& ds, uint64_t seed, const std::string& scale);
