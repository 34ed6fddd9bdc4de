// Word lists the data generator draws from: places, names, causes of action,
// industries and article material. Everything here is invented sample
// material shaped like the real thing; no entry names a real company or person.
#pragma once

#include <string>
#include <vector>

namespace vocab {

struct Province {
    const char* name;       // full name, e.g. "浙江省"
    const char* shortName;  // name without the suffix, e.g. "浙江"
    const char* abbr;       // one-character abbreviation used in case numbers
    bool municipality;      // municipalities list districts instead of cities
    std::vector<const char*> cities;  // cities (or districts) with suffix
};

struct CauseCategory {
    const char* name;
    std::vector<const char*> causes;
    int weight;       // relative frequency of the category
    int partyShape;   // 0 persons only, 1 person vs company, 2 companies, 3 mixed
};

const std::vector<Province>& provinces();
const std::vector<CauseCategory>& causeCategories();
const std::vector<const char*>& industries();
const std::vector<const char*>& surnames();
const std::vector<const char*>& givenChars();
const std::vector<const char*>& firmWords();
const std::vector<const char*>& brandSyllables();
const std::vector<const char*>& districtWords();
const std::vector<const char*>& streetWords();
const std::vector<const char*>& companyWords(int industry);

struct BlogCategory {
    const char* name;
    const char* type;  // two-character post type shown in the article view
};
const std::vector<BlogCategory>& blogCategories();
const std::vector<const char*>& blogTags();
const std::vector<const char*>& blogTitleTemplates();
const std::vector<const char*>& blogSentences();

}  // namespace vocab
