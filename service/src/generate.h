#pragma once

#include <cstdint>
#include <string>

#include "model.h"

struct ScaleSizes {
    int provinces, citiesPerProvince, basicPerCity, judgesPerCourt;
    int firms, lawyers, companies, persons, judgments, posts;
};

// "small", "default" or "large"; false for any other word.
bool scaleSizes(const std::string& name, ScaleSizes& out);

// Fills an empty data set from the seed. The same seed and scale always give
// the same data set, byte for byte.
void generateDataset(Dataset& ds, uint64_t seed, const std::string& scale);
