/*
 * Fills a Dataset with generated courts, people, companies, judgments and blog posts that depend
 * on a seed and a scale name. generateDataset runs the steps in order of need, and JudgmentSources
 * carries the id lists and weighted pickers of the early steps to addJudgments. The steps share
 * one generator, so adding, removing or moving a draw changes the data drawn after it. Courts,
 * judges, firms, lawyers, companies and persons start with a blank entry, which makes an id equal
 * to its position and leaves 0 for none; regions, causes, blog terms and posts carry their ids
 * themselves.
 */
#include "generate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>
#include <unordered_set>

#include "util.h"
#include "vocab.h"

// An unknown name returns false and leaves out as it was.
bool scaleSizes(const std::string& name, ScaleSizes& out) {
    if (name == "small") {
        // The values are matched to the fields of ScaleSizes by position, so the three lists must
        // follow any change in that order.
        out = {6, 2, 2, 3, 16, 60, 50, 160, 400, 24};
    } else if (name == "default") {
        out = {31, 4, 3, 4, 500, 3000, 2500, 8000, 20000, 60};
    } else if (name == "large") {
        out = {31, 5, 6, 10, 8000, 50000, 60000, 300000, 1000000, 240};
    } else {
        return false;
    }
    return true;
}

namespace {

// Byte length of the first n UTF-8 characters of s.
std::string firstChars(const std::string& s, size_t n) {
    // The result is the leading text itself, at most n characters long; s has to be valid UTF-8.
    size_t i = 0, count = 0;
    while (i < s.size() && count < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The first byte of a character tells its length: below 0x80 one byte, then two, three or
        // four by its leading bits. A Chinese character takes three, so one character of 杭州市 is 3
        // bytes.
        i += c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        ++count;
    }
    return s.substr(0, i);
}

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "杭州市" -> "杭州", "延边朝鲜族自治州" -> "延边", "喀什地区" -> "喀什".
std::string cityShort(const std::string& city) {
    if (city.find("自治州") != std::string::npos) return firstChars(city, 2);
    // 地区 is tried before 区, so that 喀什地区 loses both characters. A suffix is cut only if more than
    // three bytes remain, which keeps a two-character name such as 沙市 whole.
    for (const char* suffix : {"市", "地区", "区"})
        if (endsWith(city, suffix) && city.size() > std::string(suffix).size() + 3)
            return city.substr(0, city.size() - std::string(suffix).size());
    return city;
}

std::string digits(Rng& rng, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng.below(10));
    return s;
}

// Names can repeat, so persons are told apart by id.
std::string personName(Rng& rng) {
    std::string name = vocab::surnames()[rng.below(vocab::surnames().size())];
    name += vocab::givenChars()[rng.below(vocab::givenChars().size())];
    if (rng.chance(0.7)) name += vocab::givenChars()[rng.below(vocab::givenChars().size())];
    return name;
}

const char* kChineseNumbers[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};

std::vector<double> zipfWeights(size_t n, double exponent, Rng& rng) {
    std::vector<double> w(n);
    // The weight falls with the rank, faster for a larger exponent: with 0.5 the fourth entry
    // weighs 1 / 2, with 1 it would weigh 1 / 4.
    for (size_t i = 0; i < n; ++i) w[i] = 1.0 / std::pow(static_cast<double>(i + 1), exponent);
    // Shuffle so that popularity does not follow the id order.
    for (size_t i = n; i > 1; --i) std::swap(w[i - 1], w[rng.below(i)]);
    return w;
}

// A picker over a subset of entities (those of one province) plus the global one.
struct LocalPicker {
    std::vector<std::vector<uint32_t>> members;  // per province: entity ids
    // Runs parallel to members: position k in a province's picker stands for members[province][k].
    std::vector<WeightedPicker> pickers;
    WeightedPicker global;

    // Both inputs are indexed by entity id with a filler at 0, and the province numbers must not
    // exceed provinces.
    void build(const std::vector<double>& weights, const std::vector<uint32_t>& provinceOf, size_t provinces) {
        members.assign(provinces + 1, {});
        std::vector<std::vector<double>> w(provinces + 1);
        for (size_t id = 1; id < weights.size(); ++id) {
            members[provinceOf[id]].push_back(static_cast<uint32_t>(id));
            w[provinceOf[id]].push_back(weights[id]);
        }
        pickers.clear();
        // A province without entities gets an empty picker too, so the positions stay equal to the
        // province ids; pick does not touch such a picker.
        for (auto& pw : w) pickers.emplace_back(pw.empty() ? std::vector<double>{} : pw);
        // Leaves out the filler, so the global picker counts from 0 and pick adds 1: weights {0,
        // 5, 3} become {5, 3}, and position 1 means id 2.
        std::vector<double> all(weights.begin() + 1, weights.end());
        global = WeightedPicker(all);
    }
    uint32_t pick(Rng& rng, uint32_t province, double localShare) const {
        // localShare is the chance of staying in the province; the remaining draws go over the
        // whole country and may still land there. A province with no members skips the chance draw
        // and goes straight to the global picker.
        if (province < members.size() && !members[province].empty() && rng.chance(localShare))
            return members[province][pickers[province].pick(rng)];
        return static_cast<uint32_t>(global.pick(rng) + 1);
    }
};


// Every random draw below is a statement of its own or an element of a braced
// list, never one of several function arguments or operands: the order of
// those is the compiler's choice, and the data must not depend on it.

int provinceCountOf(const ScaleSizes& sizes) {
    // The scale may ask for more provinces than the vocabulary has. The steps that number or walk
    // provinces go through this, so they agree on the count.
    return std::min<int>(sizes.provinces, static_cast<int>(vocab::provinces().size()));
}

// Provinces, then their first cities; returns the cities in id order.
std::vector<const Region*> addRegions(Dataset& ds, const ScaleSizes& sizes) {
    const auto& provs = vocab::provinces();
    const int provinceCount = provinceCountOf(sizes);
    for (int p = 0; p < provinceCount; ++p) {
        const auto& pv = provs[static_cast<size_t>(p)];
        // The province id is its position in the vocabulary plus 1, which inMunicipality relies on
        // to find its way back.
        ds.regions.push_back({static_cast<uint32_t>(p + 1), 0, pv.name, pv.shortName, pv.abbr});
    }
    for (int p = 0; p < provinceCount; ++p) {
        const auto& pv = provs[static_cast<size_t>(p)];
        for (int c = 0; c < sizes.citiesPerProvince && c < static_cast<int>(pv.cities.size()); ++c) {
            std::string city = pv.cities[static_cast<size_t>(c)];
            // A city id holds its province and its rank: the second city of province 3 is 302.
            // cityPickerFor and the firm licences take it apart again with % 100.
            ds.regions.push_back({static_cast<uint32_t>((p + 1) * 100 + c + 1), static_cast<uint32_t>(p + 1), city,
                                  cityShort(city), ""});
        }
    }
    std::sort(ds.regions.begin(), ds.regions.end(), [](const Region& a, const Region& b) { return a.id < b.id; });
    // These pointers lead into ds.regions, so they are taken after the sort, and nothing may be
    // added to that list while they are in use.
    std::vector<const Region*> cities;
    for (const Region& r : ds.regions)
        if (r.parent != 0) cities.push_back(&r);
    return cities;
}

// How often each cause comes up, and which kinds of party it has.
struct CauseMix {
    // Both lists follow ds.causes: position i belongs to cause id i + 1.
    std::vector<double> weights;
    std::vector<int> partyShapes;
};

CauseMix addCausesAndIndustries(Dataset& ds) {
    CauseMix mix;
    // Ids run on across the categories, so an id names a cause without its category. Within a
    // category of weight 10, the first cause weighs 10, the second about 7.4 and the third about
    // 5.9.
    uint32_t causeId = 1;
    for (size_t c = 0; c < vocab::causeCategories().size(); ++c) {
        const auto& cat = vocab::causeCategories()[c];
        ds.causeCategories.push_back({static_cast<uint32_t>(c + 1), cat.name});
        for (size_t k = 0; k < cat.causes.size(); ++k) {
            ds.causes.push_back({causeId++, static_cast<uint32_t>(c + 1), cat.causes[k]});
            // Earlier causes of a category are the commoner ones.
            mix.weights.push_back(cat.weight * (1.0 / (1.0 + 0.35 * static_cast<double>(k))));
            mix.partyShapes.push_back(cat.partyShape);
        }
    }
    for (const char* name : vocab::industries()) ds.industries.push_back(name);
    return mix;
}

using IdLists = std::vector<std::vector<uint32_t>>;

uint32_t addCourt(Dataset& ds, IdLists& courtsByLevel, Court court) {
    // Read before the move, after which court should no longer be used.
    const uint8_t level = court.level;
    ds.courts.push_back(std::move(court));
    const uint32_t id = static_cast<uint32_t>(ds.courts.size() - 1);
    courtsByLevel[level].push_back(id);
    return id;
}

// The courts of one city: in a municipality up to three intermediate courts
// for the first districts and one basic court each, elsewhere one
// intermediate court and basic courts in drawn districts.
void addCityCourts(Dataset& ds, IdLists& courtsByLevel, const vocab::Province& pv, uint32_t pid, const Region& city,
                   int cityIndex, const ScaleSizes& sizes, Rng& rng) {
    if (pv.municipality) {
        // cityIndex counts from 1 and doubles as the numeral in the court's name, so the second
        // district brings the 第二 intermediate court.
        if (cityIndex <= 3)
            addCourt(ds, courtsByLevel,
                     {std::string(pv.name) + "第" + kChineseNumbers[cityIndex] + "中级人民法院", 3, pid, city.id,
                      std::string(pv.abbr) + kChineseNumbers[cityIndex] + "中"});
        addCourt(ds, courtsByLevel,
                 {std::string(pv.name) + city.name + "人民法院", 4, pid, city.id, firstChars(city.name, 1)});
        return;
    }
    addCourt(ds, courtsByLevel, {city.name + "中级人民法院", 3, pid, city.id, firstChars(city.shortName, 1)});
    // A copy for this city: a drawn district is erased from it, so no two basic courts of the city
    // share a name, and the loop stops early when the words run out.
    std::vector<const char*> districts = vocab::districtWords();
    for (int b = 0; b < sizes.basicPerCity && !districts.empty(); ++b) {
        const size_t pick = rng.below(districts.size());
        const std::string district = districts[pick];
        districts.erase(districts.begin() + static_cast<long>(pick));
        addCourt(ds, courtsByLevel,
                 {city.name + district + "人民法院", 4, pid, city.id,
                  firstChars(city.shortName, 1) + firstChars(district, 1)});
    }
}

// Courts at four levels; returns the court ids by level (1 to 4).
IdLists addCourts(Dataset& ds, const ScaleSizes& sizes, const std::vector<const Region*>& cities, Rng& rng) {
    IdLists courtsByLevel(5);
    // The blank entry comes first, which gives the supreme court id 1.
    ds.courts.push_back({});
    // City 0 means the court belongs to no city. It does have a province, so the local share of
    // its parties and counsel comes from province 1.
    addCourt(ds, courtsByLevel, {"最高人民法院", 1, 1, 0, "最高法"});
    const auto& provs = vocab::provinces();
    for (int p = 0; p < provinceCountOf(sizes); ++p) {
        const auto& pv = provs[static_cast<size_t>(p)];
        const uint32_t pid = static_cast<uint32_t>(p + 1);
        addCourt(ds, courtsByLevel, {std::string(pv.name) + "高级人民法院", 2, pid, 0, pv.abbr});
        // Starts again for each province, as the numbering of intermediate courts is local to it.
        int cityIndex = 0;
        for (const Region* city : cities)
            if (city->parent == pid) addCityCourts(ds, courtsByLevel, pv, pid, *city, ++cityIndex, sizes, rng);
    }
    return courtsByLevel;
}

// Judges: more at the busy lower courts. Returns the judge ids by court.
IdLists addJudges(Dataset& ds, const ScaleSizes& sizes, Rng& rng) {
    ds.judges.push_back({});
    IdLists judgesByCourt(ds.courts.size());
    for (uint32_t c = 1; c < ds.courts.size(); ++c) {
        // The two upper levels get one judge fewer but at least two: 3 becomes 2, 10 becomes 9. No
        // court may end up without judges, because addJudgments draws from this list without a
        // check.
        const int count = ds.courts[c].level <= 2 ? std::max(2, sizes.judgesPerCourt - 1) : sizes.judgesPerCourt;
        for (int i = 0; i < count; ++i) {
            ds.judges.push_back({personName(rng), c, static_cast<uint8_t>(rng.chance(0.45) ? 1 : 0)});
            judgesByCourt[c].push_back(static_cast<uint32_t>(ds.judges.size() - 1));
        }
    }
    return judgesByCourt;
}

std::string streetAddress(const Dataset& ds, const Region& city, Rng& rng) {
    const Region* prov = ds.region(city.parent);
    std::string addr = prov->name;
    // Keeps the name from standing twice where province and city are called the same.
    if (prov->name != city.name) addr += city.name;
    addr += vocab::streetWords()[rng.below(vocab::streetWords().size())];
    addr += std::to_string(rng.range(1, 999)) + "号";
    if (rng.chance(0.6)) addr += std::to_string(rng.range(2, 38)) + "层";
    return addr;
}

std::string phoneNumber(uint32_t cityId, Rng& rng) {
    // The seven digits are drawn before the leading one though they are printed after it; swapping
    // the statements would change the data.
    const std::string line = digits(rng, 7);
    const int exchange = rng.range(2, 8);
    // The area code is computed from the city id, so the numbers of one city share it: 101 * 37 =
    // 3737, modulo 800 is 537, plus 100 gives 0637.
    return "0" + std::to_string(100 + (cityId * 37) % 800) + "-" + std::to_string(exchange) + line;
}

// The capital (first) city of a province weighs three times the others.
WeightedPicker cityPickerFor(const std::vector<const Region*>& cities) {
    std::vector<double> cityWeights;
    // The first city of a province has an id ending in 01: 301 weighs 3, 302 weighs 1.
    for (const Region* c : cities) cityWeights.push_back((c->id % 100) == 1 ? 3.0 : 1.0);
    return WeightedPicker(cityWeights);
}

bool inMunicipality(const Dataset& ds, const Region& city) {
    return vocab::provinces()[ds.region(city.parent)->id - 1].municipality;
}

// The prefix of a firm's or company's name: the city, or in a municipality
// the municipality.
const std::string& placeWord(const Dataset& ds, const Region& city) {
    return inMunicipality(ds, city) ? ds.region(city.parent)->shortName : city.shortName;
}

// Draws a city and a name no other firm has; sets `city` to the city drawn last.
std::string firmName(const Dataset& ds, const std::vector<const Region*>& cities, const WeightedPicker& cityPicker,
                     int index, std::set<std::string>& taken, const Region*& city, Rng& rng) {
    static const std::string kSuffix = "律师事务所";
    // From the 32nd try on, the city goes in brackets before the suffix, which opens up new names
    // once the plain ones are used up.
    for (int attempt = 0; attempt < 50; ++attempt) {
        city = cities[cityPicker.pick(rng)];
        std::string name = placeWord(ds, *city) + vocab::firmWords()[rng.below(vocab::firmWords().size())] + kSuffix;
        if (attempt > 30) name = name.substr(0, name.size() - kSuffix.size()) + "(" + city->shortName + ")" + kSuffix;
        if (taken.insert(name).second) return name;
    }
    // After 50 taken names the firm's own number tells it apart. city still holds the last draw,
    // so name and address agree.
    return city->shortName + "第" + std::to_string(index + 1) + kSuffix;
}

// Law firms, spread over the cities, more in the first (capital) city.
void addFirms(Dataset& ds, const ScaleSizes& sizes, const std::vector<const Region*>& cities,
              const WeightedPicker& cityPicker, Rng& rng) {
    ds.firms.push_back({});
    std::set<std::string> firmNames;
    for (int f = 0; f < sizes.firms; ++f) {
        const Region* city = nullptr;
        Firm firm;
        // Must come first: it sets city, which is null until then and is read by the lines below.
        firm.name = firmName(ds, cities, cityPicker, f, firmNames, city, rng);
        firm.province = city->parent;
        firm.city = city->id;
        firm.founded = static_cast<uint16_t>(rng.range(1993, 2014));
        char licence[32];
        // Sixteen characters: a 3, province, city rank, founding year and seven drawn digits.
        // Province 3, city 302 and year 2001 start it with 303022001.
        std::snprintf(licence, sizeof licence, "3%02u%02u%04u%s", city->parent, city->id % 100, firm.founded,
                      digits(rng, 7).c_str());
        firm.licence = licence;
        firm.address = streetAddress(ds, *city, rng);
        firm.phone = phoneNumber(city->id, rng);
        firm.fax = phoneNumber(city->id, rng);
        // The example domain is reserved, so the generated addresses cannot belong to a real site.
        firm.website = "http://www.firm" + std::to_string(f + 1) + ".example";
        firm.state = rng.chance(0.95) ? "正常" : "停业整顿";
        // Filled in by addLawyers, as no lawyer exists yet.
        firm.director = 0;
        ds.firms.push_back(std::move(firm));
    }
}

// Lawyers: every firm gets one, the rest go to firms by a skewed size; the
// head of each firm is its most senior lawyer. Returns the lawyer ids by firm.
IdLists addLawyers(Dataset& ds, const ScaleSizes& sizes, Rng& rng) {
    ds.lawyers.push_back({});
    // Position i is the weight of firm i + 1, hence the + 1 on the picked value below.
    std::vector<double> firmSize = zipfWeights(static_cast<size_t>(sizes.firms), 0.8, rng);
    WeightedPicker firmPicker(firmSize);
    IdLists lawyersByFirm(ds.firms.size());
    for (int l = 0; l < sizes.lawyers; ++l) {
        // The first lawyers go to firms 1, 2, 3 and so on, one each, so no firm stays empty as
        // long as there are at least as many lawyers as firms.
        const uint32_t firmId = l < sizes.firms ? static_cast<uint32_t>(l + 1)
                                               : static_cast<uint32_t>(firmPicker.pick(rng) + 1);
        const Firm& firm = ds.firms[firmId];
        Lawyer lw;
        lw.name = personName(rng);
        lw.firm = firmId;
        // Up to eight years before the firm was founded but not before 1988: a firm of 1993 starts
        // at 1988, one of 2010 at 2002.
        lw.licenceYear = static_cast<uint16_t>(rng.range(std::max<int>(1988, firm.founded - 8), 2015));
        char licence[32];
        std::snprintf(licence, sizeof licence, "1%02u1%04u1%s", firm.province, lw.licenceYear, digits(rng, 8).c_str());
        lw.licence = licence;
        const double e = rng.unit();
        // The limits are cumulative: 8% get 0, 55% get 1, 32% get 2 and 5% get 3. A draw of 0.7
        // gives 2.
        lw.education = static_cast<uint8_t>(e < 0.08 ? 0 : e < 0.63 ? 1 : e < 0.95 ? 2 : 3);
        lw.gender = static_cast<uint8_t>(rng.chance(0.36) ? 1 : 0);
        const double s = rng.unit();
        // 97% get state 0, 2% state 1 and 1% state 2, the one lawyerPopularity marks down.
        lw.state = static_cast<uint8_t>(s < 0.97 ? 0 : s < 0.99 ? 1 : 2);
        ds.lawyers.push_back(std::move(lw));
        lawyersByFirm[firmId].push_back(static_cast<uint32_t>(ds.lawyers.size() - 1));
    }
    for (uint32_t f = 1; f < ds.firms.size(); ++f) {
        // 0 stands for nobody yet. The comparison is strict, so of two lawyers licensed in the
        // same year the lower id heads the firm.
        uint32_t best = 0;
        for (uint32_t l : lawyersByFirm[f])
            if (best == 0 || ds.lawyers[l].licenceYear < ds.lawyers[best].licenceYear) best = l;
        ds.firms[f].director = best;
    }
    return lawyersByFirm;
}

// A brand of two different syllables, an industry word and the legal form;
// a name another company has is drawn again, then numbered.
std::string companyName(const Dataset& ds, const Region& city, uint8_t industry, bool joint,
                        std::set<std::string>& taken, Rng& rng) {
    static const std::string kLimited = "有限公司";
    const auto& syll = vocab::brandSyllables();
    std::string name;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string brand = syll[rng.below(syll.size())];
        std::string second;
        // Draws until the syllables differ, so the list needs at least two different ones.
        do {
            second = syll[rng.below(syll.size())];
        } while (second == brand);
        // Industries count from 1, the word lists from 0.
        const auto& words = vocab::companyWords(industry - 1);
        name = placeWord(ds, city) + brand + second + words[rng.below(words.size())] +
               (joint ? "股份" + kLimited : kLimited);
        // After some sixty taken names the number of the try goes in before the legal form, which
        // makes a further clash unlikely.
        if (attempt > 60) name = name.substr(0, name.size() - kLimited.size()) + std::to_string(attempt) + kLimited;
        if (taken.insert(name).second) break;
    }
    return name;
}

// A stock code no other company has and a listing date.
void listCompany(Company& co, std::unordered_set<std::string>& codes, Rng& rng) {
    static const char* prefixes[] = {"600", "601", "603", "000", "002", "300"};
    // Six prefixes with three digits make 6000 codes, and the loop needs a free one. About 9
    // companies in 100 are listed, so 60000 companies would use some 5400 of them.
    do {
        const std::string number = digits(rng, 3);
        co.code = std::string(prefixes[rng.below(6)]) + number;
    } while (!codes.insert(co.code).second);
    // Days stop at 28, so the date exists in any month.
    const int day = rng.range(1, 28);
    const int month = rng.range(1, 12);
    const int year = rng.range(1993, 2015);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
    co.launched = date;
}

void addCompanies(Dataset& ds, const ScaleSizes& sizes, const std::vector<const Region*>& cities,
                  const WeightedPicker& cityPicker, Rng& rng) {
    ds.companies.push_back({});
    std::set<std::string> companyNames;
    std::unordered_set<std::string> codes;
    // The weights add up to 100 and read as percentages: industry 1 gets 18, industry 2 gets 9.
    // The picker counts from 0, the industry from 1.
    const WeightedPicker industryPicker(std::vector<double>{18, 9, 10, 11, 14, 8, 7, 5, 9, 3, 3, 3});
    for (int c = 0; c < sizes.companies; ++c) {
        Company co;
        const Region* city = cities[cityPicker.pick(rng)];
        co.industry = static_cast<uint8_t>(industryPicker.pick(rng) + 1);
        const bool joint = rng.chance(0.3);
        co.name = companyName(ds, *city, co.industry, joint, companyNames, rng);
        co.province = city->parent;
        co.city = city->id;
        // Only a joint-stock company can be listed, 0.3 * 0.3 or 9% overall. Others skip the
        // second draw because of the short circuit.
        if (joint && rng.chance(0.3)) listCompany(co, codes, rng);
        co.representative = personName(rng);
        co.address = streetAddress(ds, *city, rng);
        co.phone = phoneNumber(city->id, rng);
        co.website = rng.chance(0.6) ? "http://www.corp" + std::to_string(c + 1) + ".example" : "";
        ds.companies.push_back(std::move(co));
    }
}

// Popularity: a few lawyers appear far more often, struck-off ones seldom.
LocalPicker lawyerPopularity(const Dataset& ds, const ScaleSizes& sizes, Rng& rng) {
    std::vector<double> weights = zipfWeights(static_cast<size_t>(sizes.lawyers), 0.5, rng);
    // Puts a filler at position 0, so that weights and provinces are both indexed by lawyer id.
    weights.insert(weights.begin(), 0.0);
    std::vector<uint32_t> province(ds.lawyers.size(), 0);
    for (size_t i = 1; i < ds.lawyers.size(); ++i) {
        // Lawyers have no province of their own; it is that of their firm.
        province[i] = ds.firms[ds.lawyers[i].firm].province;
        if (ds.lawyers[i].state == 2) weights[i] *= 0.2;
    }
    LocalPicker picker;
    picker.build(weights, province, static_cast<size_t>(provinceCountOf(sizes)));
    return picker;
}

// Popularity of companies as parties: listed companies and lenders sue often.
LocalPicker companyPopularity(const Dataset& ds, const ScaleSizes& sizes, Rng& rng) {
    std::vector<double> weights = zipfWeights(static_cast<size_t>(sizes.companies), 0.7, rng);
    weights.insert(weights.begin(), 0.0);
    std::vector<uint32_t> province(ds.companies.size(), 0);
    for (size_t i = 1; i < ds.companies.size(); ++i) {
        province[i] = ds.companies[i].province;
        // The factors multiply: a listed company of industry 2 weighs six times its base weight.
        if (!ds.companies[i].code.empty()) weights[i] *= 3.0;
        if (ds.companies[i].industry == 2) weights[i] *= 2.0;
    }
    LocalPicker picker;
    picker.build(weights, province, static_cast<size_t>(provinceCountOf(sizes)));
    return picker;
}

struct Date {
    uint16_t year;
    uint8_t month, day;
};

// The judgment dates, drawn first and sorted, so that the id follows the date.
std::vector<Date> judgmentDates(const ScaleSizes& sizes, Rng& rng) {
    std::vector<Date> dates(static_cast<size_t>(sizes.judgments));
    // Percentages for the years 2009 to 2015, rising to 29 for the last. addJudgments sizes its
    // counters to suit this span.
    const WeightedPicker yearPicker(std::vector<double>{5, 7, 9, 12, 16, 22, 29});
    for (auto& d : dates)
        d = {static_cast<uint16_t>(2009 + yearPicker.pick(rng)), static_cast<uint8_t>(rng.range(1, 12)),
             static_cast<uint8_t>(rng.range(1, 28))};
    std::sort(dates.begin(), dates.end(), [](const Date& a, const Date& b) {
        return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
    });
    return dates;
}

// What the judgments are drawn from.
struct JudgmentSources {
    // Looked up by court level, by court id and by firm id, in that order.
    IdLists courtsByLevel, judgesByCourt, lawyersByFirm;
    CauseMix causes;
    WeightedPicker causePicker, levelPicker;
    LocalPicker lawyerPicker, companyPicker;
};

// The procedure follows the court's level, the kind of document the procedure.
void drawProcedureAndDocType(Judgment& g, uint8_t courtLevel, Rng& rng) {
    // One draw is compared with cumulative limits. At level 3, 0.9 is past 0.3 and 0.88 but below
    // 0.93, so the procedure is 3. Basic courts, the default case, hear first instances or
    // enforcements but no appeals.
    const double r = rng.unit();
    switch (courtLevel) {
        case 1: g.procedure = r < 0.8 ? 3 : 2; break;
        case 2: g.procedure = r < 0.1 ? 1 : r < 0.7 ? 2 : 3; break;
        case 3: g.procedure = r < 0.3 ? 1 : r < 0.88 ? 2 : r < 0.93 ? 3 : 4; break;
        default: g.procedure = r < 0.85 ? 1 : 4; break;
    }
    const double t = rng.unit();
    // Enforcement brings rulings and decisions only, and a mediated settlement (3) comes up only
    // in first instance.
    if (g.procedure == 4) {
        g.docType = t < 0.9 ? 2 : 4;
    } else if (g.procedure == 1) {
        g.docType = t < 0.6 ? 1 : t < 0.82 ? 2 : t < 0.96 ? 3 : 4;
    } else {
        g.docType = t < 0.7 ? 1 : t < 0.97 ? 2 : 4;
    }
}

// Parties, shaped by the cause: people only, companies only, one of each side
// or mixed. No party appears twice in one judgment.
void addParties(Dataset& ds, Judgment& g, const Court& court, int shape, const LocalPicker& companyPicker, Rng& rng) {
    // A judgment refers to its parties by start and count, so they must be added in one run before
    // those of the next judgment.
    g.partyBegin = static_cast<uint32_t>(ds.parties.size());
    const int plaintiffs = rng.chance(0.85) ? 1 : 2;
    const double dr = rng.unit();
    const int defendants = dr < 0.7 ? 1 : dr < 0.92 ? 2 : 3;
    const bool personFirst = rng.chance(0.7);
    std::vector<std::pair<uint8_t, uint32_t>> used;
    auto addParty = [&](uint8_t side, bool company) {
        // After twenty repeats the party is left out, so a judgment may have fewer than drawn;
        // partyCount is therefore taken from the list afterwards.
        for (int attempt = 0; attempt < 20; ++attempt) {
            const uint8_t kind = company ? 0 : 1;
            const uint32_t id = company ? companyPicker.pick(rng, court.province, 0.7)
                                        : static_cast<uint32_t>(rng.below(ds.persons.size() - 1) + 1);
            // Kind and id are compared together, since a company and a person may have the same
            // number.
            if (std::find(used.begin(), used.end(), std::make_pair(kind, id)) != used.end()) continue;
            used.emplace_back(kind, id);
            ds.parties.push_back({side, kind, id});
            return;
        }
    };
    for (int side = 0; side < 2; ++side) {
        const int count = side == 0 ? plaintiffs : defendants;
        for (int i = 0; i < count; ++i) {
            bool company;
            switch (shape) {
                case 0: company = false; break;
                // One side is a person, the other a company. With personFirst, side 0 gives true
                // != true, a person, and side 1 gives false != true, a company.
                case 1: company = (side == 0) != personFirst; break;
                case 2: company = true; break;
                default: company = rng.chance(0.55); break;
            }
            addParty(static_cast<uint8_t>(side), company);
        }
    }
    g.partyCount = static_cast<uint8_t>(ds.parties.size() - g.partyBegin);
}

// Counsel: up to two a side, the second often a colleague of the first; a
// firm or a lawyer never appears on both sides.
void addCounsel(Dataset& ds, Judgment& g, const Court& court, const JudgmentSources& from, Rng& rng) {
    g.counselBegin = static_cast<uint32_t>(ds.counsel.size());
    for (int side = 0; side < 2; ++side) {
        const double cr = rng.unit();
        // 28% of the sides have no counsel, 52% have one and 20% have two.
        const int count = cr < 0.28 ? 0 : cr < 0.8 ? 1 : 2;
        for (int i = 0; i < count; ++i) {
            // When twelve tries in a row clash, the place stays empty.
            for (int attempt = 0; attempt < 12; ++attempt) {
                uint32_t lawyer;
                // The choice is drawn again at each try. In a firm of one the colleague is the
                // first lawyer again, which clashes, and a later try can then turn to the open
                // market.
                if (i == 1 && rng.chance(0.6)) {
                    const auto& colleagues = from.lawyersByFirm[ds.counsel.back().firm];
                    lawyer = colleagues[rng.below(colleagues.size())];
                } else {
                    lawyer = from.lawyerPicker.pick(rng, court.province, 0.75);
                }
                const uint32_t firm = ds.lawyers[lawyer].firm;
                bool clash = false;
                for (uint32_t c = g.counselBegin; c < ds.counsel.size(); ++c) {
                    const Counsel& other = ds.counsel[c];
                    // A shared firm is a clash across the sides but welcome within one; the same
                    // lawyer is a clash on either side.
                    if (other.lawyer == lawyer || (other.side != side && other.firm == firm)) clash = true;
                }
                if (clash) continue;
                ds.counsel.push_back({static_cast<uint8_t>(side), lawyer, firm});
                break;
            }
        }
    }
    g.counselCount = static_cast<uint8_t>(ds.counsel.size() - g.counselBegin);
}

void addJudgments(Dataset& ds, const std::vector<Date>& dates, const JudgmentSources& from, Rng& rng) {
    // Eight slots for each court, one a year from 2009: court 3 in 2011 counts in slot 3 * 8 + 2 =
    // 26. A year after 2016 would run into the next court's slots.
    std::vector<uint32_t> seqCounter(ds.courts.size() * 8, 0);
    ds.judgments.reserve(dates.size());
    // Room for the average, about 2.5 parties and just under two counsel for each judgment; the
    // lists may still grow past it.
    ds.parties.reserve(dates.size() * 5 / 2);
    ds.counsel.reserve(dates.size() * 2);
    for (const Date& d : dates) {
        Judgment g{};
        const uint8_t level = static_cast<uint8_t>(from.levelPicker.pick(rng));
        // A level without courts falls back to the basic courts.
        const auto& levelCourts = from.courtsByLevel[level].empty() ? from.courtsByLevel[4] : from.courtsByLevel[level];
        g.court = levelCourts[rng.below(levelCourts.size())];
        const Court& court = ds.courts[g.court];
        g.judge = from.judgesByCourt[g.court][rng.below(from.judgesByCourt[g.court].size())];
        g.year = d.year;
        g.month = d.month;
        g.day = d.day;
        const size_t causeIndex = from.causePicker.pick(rng);
        // The position is kept for partyShapes, while the id is one higher. The field is a single
        // byte, so there is room for 255 causes.
        g.cause = static_cast<uint8_t>(causeIndex + 1);
        drawProcedureAndDocType(g, court.level, rng);
        // Numbers start at 1 for each court and year, and as the dates arrive sorted, a later
        // judgment has a higher number.
        g.seq = ++seqCounter[g.court * 8 + (g.year - 2009)];
        addParties(ds, g, court, from.causes.partyShapes[causeIndex], from.companyPicker, rng);
        addCounsel(ds, g, court, from, rng);
        ds.judgments.push_back(g);
    }
}

// Categories and tags share one id space, as the client sends both under the
// same query key.
void addBlogTerms(Dataset& ds) {
    // Ids follow the order of insertion, so term t sits at position t - 1, which postHtml relies
    // on for tag names.
    uint32_t termId = 1;
    for (const auto& cat : vocab::blogCategories()) ds.blogTerms.push_back({termId++, false, cat.name});
    for (const char* tag : vocab::blogTags()) ds.blogTerms.push_back({termId++, true, tag});
}

std::string postTitle(Rng& rng) {
    const auto& causeCat = vocab::causeCategories()[rng.below(vocab::causeCategories().size())];
    const std::string tmpl = vocab::blogTitleTemplates()[rng.below(vocab::blogTitleTemplates().size())];
    // A template with 年 gets a year, others a larger count. The number is drawn even when the
    // template has no place for it.
    const int number = tmpl.find("年") != std::string::npos ? rng.range(2013, 2015) : rng.range(120, 9800);
    char title[256];
    // Templates act as printf formats: a name alone, or a number and then a name. A new template
    // must keep to one of the two, in that order.
    if (tmpl.find("%d") == std::string::npos) {
        std::snprintf(title, sizeof title, tmpl.c_str(), causeCat.name);
    } else {
        std::snprintf(title, sizeof title, tmpl.c_str(), number, causeCat.name);
    }
    return title;
}

// Dates run backwards from the newest post, three days and every ninth post a
// month apart, at nine in the morning.
std::tm postDay(int index) {
    std::tm tm{};
    tm.tm_year = 2016 - 1900;
    tm.tm_mon = 1;
    // Gives 28 down to 1, days that exist in any month.
    tm.tm_mday = 28 - (index * 3) % 28;
    tm.tm_hour = 9;
    tm.tm_mon -= index / 9;
    // Called for its side effect of bringing the fields into range, in UTC and thus free of the
    // machine's time zone. For index 20 the month is 1 - 2 = -1 and the day 24, which becomes 24
    // December 2015.
    timegm(&tm);
    return tm;
}

std::string twoDigits(int n) {
    // Keeps the last two digits: 7 gives 07.
    return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10);
}

std::string postPicture(const BlogPost& post, const std::tm& day, int index, Rng& rng) {
    static const char* pictureNames[] = {"庭审现场", "法槌", "卷宗", "法院大楼", "律师办公室", "数据图表"};
    static const char* folderNames[] = {"专题", "案例图片", "年度报告"};
    const std::string folder = std::to_string(day.tm_year + 1900) + "/" + twoDigits(day.tm_mon + 1) + "/";
    // Two posts in three get a plain ASCII name and take no draw. The others get a subfolder and a
    // name in Chinese, such as 2016/02/专题/法槌-102.jpg. The post id keeps the names apart.
    if (index % 3 != 1) return folder + "post-" + std::to_string(post.id) + "-cover.jpg";
    const char* picture = pictureNames[rng.below(6)];
    const char* sub = folderNames[rng.below(3)];
    return folder + sub + "/" + picture + "-" + std::to_string(post.id) + ".jpg";
}

// The body is HTML with inline sizes the reader can scale.
std::string postHtml(const Dataset& ds, const BlogPost& post, const char* categoryName, Rng& rng) {
    std::string html;
    html += "<h2 style='font-size: 18pt;'>" + htmlEscape(post.title) + "</h2>";
    html += "<p style='font-size: 15pt;color:gray;'>" + std::string(categoryName) + " · " + post.date.substr(0, 10) +
            "</p>";
    // The placeholder stays in the stored text, and postPage puts in the address when the page is
    // built.
    html += "<p><img src='{{origin}}/blog/wp-content/uploads/" + htmlEscape(post.image) +
            "' style='max-width:100%;'/></p>";
    const int paragraphs = rng.range(4, 8);
    for (int k = 0; k < paragraphs; ++k) {
        html += "<p style='font-size: 15pt;'>";
        const int sentences = rng.range(2, 4);
        for (int s = 0; s < sentences; ++s) html += vocab::blogSentences()[rng.below(vocab::blogSentences().size())];
        html += "</p>";
    }
    html += "<p style='font-size: 15pt;'>标签：";
    for (size_t t = 0; t < post.tags.size(); ++t) {
        if (t) html += "、";
        html += ds.blogTerms[post.tags[t] - 1].name;
    }
    html += "</p>";
    return html;
}

void addPosts(Dataset& ds, const ScaleSizes& sizes, Rng& rng) {
    const size_t categoryCount = vocab::blogCategories().size();
    const size_t tagCount = vocab::blogTags().size();
    for (int p = 0; p < sizes.posts; ++p) {
        BlogPost post;
        post.id = static_cast<uint32_t>(101 + p);
        const size_t cat = rng.below(categoryCount);
        post.category = static_cast<uint32_t>(cat + 1);
        post.type = vocab::blogCategories()[cat].type;
        post.title = postTitle(rng);
        const std::tm day = postDay(p);
        const int minute = static_cast<int>(rng.below(60));
        post.date = std::to_string(day.tm_year + 1900) + "-" + twoDigits(day.tm_mon + 1) + "-" +
                    twoDigits(day.tm_mday) + " " + twoDigits(day.tm_hour) + ":" + twoDigits(minute) + ":00";
        post.image = postPicture(post, day, p, rng);
        const int tags = rng.range(1, 3);
        for (int t = 0; t < tags; ++t) {
            // Tag ids come after those of the categories: with five categories the first tag is 6.
            // A tag drawn twice is kept once, so a post may have fewer tags than drawn.
            const uint32_t tag = static_cast<uint32_t>(categoryCount + 1 + rng.below(tagCount));
            if (std::find(post.tags.begin(), post.tags.end(), tag) == post.tags.end()) post.tags.push_back(tag);
        }
        // Has to come last, as it reads the title, date, image and tags set above.
        post.content = postHtml(ds, post, vocab::blogCategories()[cat].name, rng);
        ds.posts.push_back(std::move(post));
    }
}

}  // namespace

// Expects an empty ds, because the steps append and take positions as ids.
void generateDataset(Dataset& ds, uint64_t seed, const std::string& scale) {
    ScaleSizes sizes{};
    scaleSizes(scale, sizes);
    Rng rng(seed);
    ds.seed = seed;
    ds.scale = scale;
    // The statistics describe the data set as of 2016-03-01 08:00 (UTC+8).
    ds.statsTime = 1456790400000LL;

    const std::vector<const Region*> cities = addRegions(ds, sizes);
    JudgmentSources sources;
    sources.causes = addCausesAndIndustries(ds);
    sources.courtsByLevel = addCourts(ds, sizes, cities, rng);
    sources.judgesByCourt = addJudges(ds, sizes, rng);
    // Shared by firms and companies, so both crowd into the same cities.
    const WeightedPicker cityPicker = cityPickerFor(cities);
    addFirms(ds, sizes, cities, cityPicker, rng);
    sources.lawyersByFirm = addLawyers(ds, sizes, rng);
    addCompanies(ds, sizes, cities, cityPicker, rng);
    // The blank person at position 0, which the draws in addParties step over.
    ds.persons.push_back({});
    for (int p = 0; p < sizes.persons; ++p) ds.persons.push_back({personName(rng)});

    // Needs the finished firms and lawyers, as it reads the firm's province and the lawyer's
    // state.
    sources.lawyerPicker = lawyerPopularity(ds, sizes, rng);
    sources.companyPicker = companyPopularity(ds, sizes, rng);
    sources.causePicker = WeightedPicker(sources.causes.weights);
    // The 0 in front makes the picked position the level itself: 1% supreme, 7% high, 27%
    // intermediate and 65% basic courts.
    sources.levelPicker = WeightedPicker(std::vector<double>{0, 0.01, 0.07, 0.27, 0.65});
    // The dates are all drawn before addJudgments takes its first draw, although both use the same
    // generator.
    addJudgments(ds, judgmentDates(sizes, rng), sources, rng);

    // Terms come before posts, whose text looks up the tag names.
    addBlogTerms(ds);
    addPosts(ds, sizes, rng);
}
