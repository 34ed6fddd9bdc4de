/*
 * Builds the site's HTML by joining strings from a Catalog, and writes the picture and PDF files
 * that belong to it. judgmentHtml returns a bare fragment, while the page functions hand a
 * finished body to pageShell, which escapes the title but takes the body as markup, so text from
 * the data has to be escaped before it gets there. A judgment's wording is not stored: it is drawn
 * again at each call from generators seeded by the data set's seed and the judgment's index.
 * reportFiles ties the reports page to writeDataFiles, which counts the figures once and writes
 * one PDF for each entry.
 */
#include "content.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "images.h"
#include "vocab.h"

namespace fs = std::filesystem;

namespace {

// The three styles must stay free of single quotes, because div puts them inside a single-quoted
// attribute.
const char* kTitleStyle =
    "TEXT-ALIGN: center; LINE-HEIGHT: 30pt; MARGIN: 0.5pt 0cm; FONT-FAMILY: 宋体; FONT-SIZE: 18pt;";
const char* kBodyStyle =
    "LINE-HEIGHT: 25pt; TEXT-INDENT: 30pt; MARGIN: 0.5pt 0cm; FONT-FAMILY: 宋体; FONT-SIZE: 15pt;";
const char* kRightStyle = "TEXT-ALIGN: right; LINE-HEIGHT: 25pt; MARGIN: 0.5pt 0cm; FONT-FAMILY: 宋体; FONT-SIZE: 15pt;";

// The inner text goes in as markup, since callers pass links in it; escape plain text before the
// call.
std::string div(const char* style, const std::string& inner) {
    return std::string("<div style='") + style + "'>" + inner + "</div>";
}

// The evidence a long judgment goes through, one paragraph each; its own
// random stream, so the rest of the text is the same with or without it.
std::string evidenceSection(uint64_t seed, uint32_t index, const std::string& a, const std::string& b) {
    static const char* kinds[] = {"借款合同原件", "银行转账凭证", "对账单", "催款通知书及邮寄凭证", "微信聊天记录截图",
                                  "证人证言", "收据", "会议纪要", "工程结算单", "鉴定意见书"};
    static const char* findings[] = {"对方当事人对其真实性无异议，本院予以采信",
                                     "对方当事人对其真实性有异议，但未提交相反证据，本院予以采信",
                                     "该证据系复印件，无原件核对，本院不予采信",
                                     "该证据与本案待证事实具有关联性，本院予以确认",
                                     "该证据形成时间晚于争议发生时间，证明力较弱"};
    // Seed and index restart the same stream at each call, so a judgment shows the same evidence
    // whenever it is opened.
    Rng rng(mix64(seed ^ 0x5e1de7ce00000000ull ^ index));
    const int count = rng.range(90, 160);
    std::string html = div(kBodyStyle, "为证明其主张，" + a + "向本院提交了以下证据：");
    for (int i = 1; i <= count; ++i) {
        const char* kind = kinds[rng.below(std::size(kinds))];
        // Amounts are whole hundreds: a draw of 37 reads as 3700 yuan.
        const int amount = rng.range(1, 500) * 100;
        html += div(kBodyStyle, "证据" + std::to_string(i) + "：" + kind + "一份，载明" + a + "于" +
                                    std::to_string(2000 + rng.range(5, 16)) + "年" + std::to_string(rng.range(1, 12)) +
                                    "月向" + b + "交付款项人民币" + std::to_string(amount) + "元，拟证明双方之间的往来关系及款项的交付情况。" +
                                    findings[rng.below(std::size(findings))] + "。");
    }
    return html;
}

// Takes 0 to 99, as the tens digit indexes a table of ten. 10 gives 十, 12 gives 十二, 20 gives 二十
// and 28 gives 二十八: a leading one is not spoken and a final zero is dropped.
std::string chineseNumber(int n) {
    static const char* d[] = {"〇", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    if (n < 10) return n == 0 ? "〇" : d[n];
    if (n < 20) return std::string("十") + (n % 10 ? d[n % 10] : "");
    return std::string(d[n / 10]) + "十" + (n % 10 ? d[n % 10] : "");
}

std::string link(const std::string& origin, const std::string& path, const std::vector<std::pair<std::string, std::string>>& query,
                 const std::string& text) {
    // Values are URL-encoded one by one before they are joined, so the separators stay outside
    // that encoding; the HTML escaping comes last and covers the whole address. Keys are taken as
    // they are.
    std::string href = origin + path + "?";
    for (size_t i = 0; i < query.size(); ++i) {
        if (i) href += "&";
        href += query[i].first + "=" + urlEncode(query[i].second);
    }
    return "<a href='" + htmlEscape(href) + "'>" + htmlEscape(text) + "</a>";
}

const char* sideLabel(int procedure, int side) {
    // Rows follow the procedure number, 1 to 4, with row 0 as a blank filler; columns are side 0,
    // the claiming party, and side 1, the opposing one.
    static const char* labels[5][2] = {{"", ""},
                                       {"原告", "被告"},
                                       {"上诉人（原审原告）", "被上诉人（原审被告）"},
                                       {"再审申请人", "被申请人"},
                                       {"申请执行人", "被执行人"}};
    return labels[procedure][side];
}

std::string pageShell(const std::string& title, const std::string& body, bool app) {
    std::string html = "<!DOCTYPE html><html><head><meta charset='UTF-8'>"
                       "<meta name='viewport' content='width=device-width,initial-scale=1.0'><title>" +
                       htmlEscape(title) +
                       "</title><style>body{font-family:'Noto Sans CJK SC',sans-serif;margin:0;padding:12px;color:#222;}"
                       "h1{font-size:20px}a{color:#0270d7}table{border-collapse:collapse}td{padding:4px 8px;"
                       "border-bottom:1px solid #eee}.site{background:#1d2b4f;color:#fff;padding:10px;margin:-12px -12px 12px}"
                       "</style></head><body>";
    // Pages shown inside the app go without the site banner.
    if (!app) html += "<div class='site'>法律信息服务 · 演示站点</div>";
    html += body + "</body></html>";
    return html;
}

}  // namespace

std::string chineseDate(int year, int month, int day) {
    std::string y;
    // The year is read digit by digit, month and day as numbers: 2015, 11, 28 becomes
    // 二〇一五年十一月二十八日.
    for (char c : std::to_string(year)) y += chineseNumber(c - '0');
    return y + "年" + chineseNumber(month) + "月" + chineseNumber(day) + "日";
}

// Needs an index below the number of judgments. The parties are written first because that loop
// also collects the names the later paragraphs use. Draws from rng come in a fixed order (amount,
// kind of procedure, outcome), so a new draw put between them changes the text of existing
// judgments.
std::string judgmentHtml(const Catalog& cat, uint32_t index, const std::string& origin) {
    const Dataset& ds = cat.data();
    const Judgment& g = ds.judgments[index];
    // The index is widened before the shift: 5000 shifted by 20 is already past 32 bits and would
    // otherwise lose its top bits.
    Rng rng(mix64(ds.seed ^ (static_cast<uint64_t>(index) << 20)));
    const Court& court = ds.courts[g.court];
    // Causes are stored without a blank first entry, so id 1 sits at position 0; courts, companies
    // and persons have the blank and are indexed by id directly.
    const std::string causeName = ds.causes[g.cause - 1].name;
    std::string html;
    html += div(kTitleStyle, htmlEscape(court.name));
    html += div(kTitleStyle, std::string(g.procedure == 4 ? "执行" : "民事") + docTypeNames()[g.docType]);
    html += div(kRightStyle, htmlEscape(cat.caseNumber(index)));

    // One joined list of names for each side, escaped here so that the paragraphs below can insert
    // it as it stands.
    std::string names[2];
    // The judgment owns a run of the shared party list, partyCount entries from partyBegin on.
    for (uint32_t p = g.partyBegin; p < g.partyBegin + g.partyCount; ++p) {
        const Party& pt = ds.parties[p];
        std::string line = std::string(sideLabel(g.procedure, pt.side)) + "：";
        if (pt.kind == 0) {
            const Company& co = ds.companies[pt.id];
            // link escapes its own arguments, so the raw name is passed here while names receives
            // an escaped copy.
            line += link(origin, "/corporate", {{"id", std::to_string(pt.id)}, {"name", co.name}}, co.name);
            line += "，住所地" + htmlEscape(co.address) + "。";
            line += "法定代表人：" + htmlEscape(co.representative) + "，该公司董事长。";
            if (!names[pt.side].empty()) names[pt.side] += "、";
            names[pt.side] += htmlEscape(co.name);
        } else {
            const std::string& name = ds.persons[pt.id].name;
            // Birth year, month and gender come from a hash of the person's id and not from rng,
            // so a person keeps them across judgments. The remainder 0 to 44 gives years 1950 to
            // 1994.
            const int born = 1950 + static_cast<int>(mix64(pt.id) % 45);
            // The home is taken from the court: its city, or its province where the city is 0, as
            // for the supreme and high courts.
            line += htmlEscape(name) + "，" + ((mix64(pt.id) >> 8) % 2 ? "女" : "男") + "，" + std::to_string(born) +
                    "年" + std::to_string(1 + (mix64(pt.id) >> 16) % 12) + "月出生，汉族，住" +
                    htmlEscape(ds.region(court.city ? court.city : court.province)->name) + "。";
            if (!names[pt.side].empty()) names[pt.side] += "、";
            names[pt.side] += htmlEscape(name);
        }
        html += div(kBodyStyle, line);
        // Counsel follow the last party of their side.
        const bool lastOfSide = p + 1 == g.partyBegin + g.partyCount || ds.parties[p + 1].side != pt.side;
        // Relies on the parties of a side standing next to each other, as addParties stores them.
        // With sides 0, 0, 1 the counsel follow the second and the third party; mixed sides would
        // list counsel twice.
        if (!lastOfSide) continue;
        for (uint32_t c = g.counselBegin; c < g.counselBegin + g.counselCount; ++c) {
            const Counsel& cs = ds.counsel[c];
            if (cs.side != pt.side) continue;
            const Lawyer& lw = ds.lawyers[cs.lawyer];
            const std::string& firm = ds.firms[cs.firm].name;
            html += div(kBodyStyle, "委托诉讼代理人：" +
                                        link(origin, "/lawyer",
                                             {{"id", std::to_string(cs.lawyer)}, {"name", lw.name}, {"lawfirm", firm}},
                                             lw.name) +
                                        "，" + link(origin, "/lawfirm", {{"name", firm}}, firm) + "律师。");
        }
    }

    const std::string filed = std::to_string(g.year) + "年" + std::to_string(g.month) + "月" + std::to_string(g.day) + "日";
    const std::string a = sideLabel(g.procedure, 0), b = sideLabel(g.procedure, 1);
    // One amount serves the claim, the order to pay, the settlement and the court fee, which keeps
    // the text consistent. It is a whole number of thousands, say 37000.
    const int amount = static_cast<int>(rng.range(2, 980)) * 1000;
    if (g.procedure == 4) {
        html += div(kBodyStyle, "申请执行人" + names[0] + "与被执行人" + names[1] + causeName +
                                    "一案，申请执行人于" + filed + "向本院申请强制执行，本院依法立案执行。");
        html += div(kBodyStyle, "执行过程中，本院依法向被执行人发出执行通知书，责令其履行生效法律文书确定的义务，"
                                "并对被执行人的财产状况进行了调查。");
    } else {
        html += div(kBodyStyle, names[0] + "与" + names[1] + causeName + "一案，本院于" + filed +
                                    "立案后，依法适用" + (rng.chance(0.5) ? "普通" : "简易") +
                                    "程序，公开开庭进行了审理。当事人及其委托诉讼代理人到庭参加诉讼。本案现已审理终结。");
        // Cuts six bytes, two Chinese characters in UTF-8, off the cause: 民间借贷纠纷 becomes 民间借贷.
        // This rests on cause names ending in 纠纷.
        html += div(kBodyStyle, a + names[0] + "诉称：双方之间存在" + causeName.substr(0, causeName.size() - 6) +
                                    "关系，" + b + "未按约定履行义务，请求判令" + b + "支付款项人民币" +
                                    std::to_string(amount) + "元及相应利息，并承担本案诉讼费用。");
        html += div(kBodyStyle, b + names[1] + "辩称：" + a + "的诉讼请求缺乏事实和法律依据，请求予以驳回。");
        // One judgment in six goes through its evidence item by item (some 30 to 60 KB of text).
        if (mix64(ds.seed ^ (static_cast<uint64_t>(index) << 8)) % 6 == 0)
            html += evidenceSection(ds.seed, index, a + names[0], b + names[1]);
        html += div(kBodyStyle, "本院经审理认定事实如下：双方当事人对上述基本事实均无异议，本院予以确认。"
                                "对于有争议的证据和事实，本院结合当事人的陈述及举证情况予以认定。");
        // This draw steers the court's reasoning, the order of a judgment and who pays the fee, so
        // the three agree.
        const bool upheld = rng.chance(0.6);
        html += div(kBodyStyle, std::string("本院认为，当事人应当按照约定全面履行自己的义务。") +
                                    (upheld ? "现有证据足以证明" + a + "的主张，本院予以支持。"
                                            : a + "提交的证据不足以证明其主张，应承担举证不能的不利后果。"));
        std::string result = "依照《中华人民共和国民事诉讼法》的有关规定，";
        // 1 is a judgment, 2 a ruling, 3 a mediated settlement; the rest is worded as a decision.
        switch (g.docType) {
            case 1: result += "判决如下：" + std::string(upheld ? b + "于本判决生效之日起十日内支付" + a + "人民币" +
                                                                       std::to_string(amount) + "元。"
                                                                 : "驳回" + a + "的诉讼请求。");
                break;
            case 2: result += "裁定如下：准许" + a + "撤回起诉。"; break;
            // Half the claim stays a whole number, as the amount is a multiple of 1000: 37000
            // gives 18500.
            case 3: result += "经本院主持调解，双方当事人自愿达成如下协议：" + b + "分期向" + a + "支付人民币" +
                              std::to_string(amount / 2) + "元。"; break;
            default: result += "决定如下：对" + b + "予以训诫。"; break;
        }
        html += div(kBodyStyle, result);
        // The fee is one percent plus 50, so 37000 costs 420; the losing side bears it.
        html += div(kBodyStyle, "案件受理费" + std::to_string(amount / 100 + 50) + "元，由" + (upheld ? b : a) + "负担。");
        // The notice on appeals belongs to first-instance judgments, which is procedure 1 with
        // document type 1.
        if (g.docType == 1 && g.procedure == 1)
            html += div(kBodyStyle, "如不服本判决，可以在判决书送达之日起十五日内，向本院递交上诉状，并按对方当事人的人数提出副本，上诉于上一级人民法院。");
    }
    const Judge& judge = ds.judges[g.judge];
    // The court's name travels under the key lawfirm, the one the lawyer link uses for the firm.
    html += div(kRightStyle, "审判员　" + link(origin, "/judge", {{"name", judge.name}, {"lawfirm", court.name}}, judge.name));
    // Twenty days after the filing date, held at 28 so that the month need not change and the date
    // exists in February too: day 5 gives 25, day 15 gives 28.
    const int day = std::min(28, g.day + 20);
    html += div(kRightStyle, chineseDate(g.year, g.month, day));
    // Skips the blank person at position 0 and wraps round: with three real persons, index 7 gives
    // 1 + 7 % 3 = 2. There must be at least one real person.
    html += div(kRightStyle, "书记员　" + htmlEscape(ds.persons[1 + index % (ds.persons.size() - 1)].name));
    return html;
}

std::string entityPage(const Catalog& cat, Kind kind, uint32_t id, const std::string& origin) {
    const json info = cat.info(kind, std::to_string(id));
    // Being a sorted map, this also sets the order of the rows: by key (address, code, court and
    // so on), not as written here.
    static const std::map<std::string, std::string> labels = {
        {"no", "执业证号"}, {"office", "执业机构"}, {"practiceYear", "执业年限"}, {"education", "最高学历"},
        {"gender", "性别"}, {"state", "状态"}, {"address", "地址"}, {"phone", "电话"}, {"fax", "传真"},
        {"website", "网站"}, {"lawyer", "律师人数"}, {"director", "负责人"}, {"level", "层级"}, {"province", "地区"},
        {"court", "所在法院"}, {"code", "股票代码"}, {"launched", "上市时间"}, {"representative", "法定代表人"},
        {"type", "行业"}, {"lawsuit", "诉讼"}};
    std::string body = "<h1>" + htmlEscape(info.value("name", "")) + "</h1><table>";
    for (const auto& [key, label] : labels) {
        // Kinds of entity carry different fields, and a constant JSON object must not be indexed
        // with a key it lacks.
        if (!info.contains(key)) continue;
        const json& v = info[key];
        // Strings are unwrapped because dump would print them with their quotes; other values,
        // such as numbers, go through dump.
        body += "<tr><td>" + label + "</td><td>" + htmlEscape(v.is_string() ? v.get<std::string>() : v.dump()) + "</td></tr>";
    }
    body += "</table><p>数据统计时间以应用内显示为准。</p><p><a href='" + htmlEscape(origin) + "/'>返回首页</a></p>";
    return pageShell(info.value("name", ""), body, false);
}

std::string notFoundPage(const std::string& message) { return pageShell("未找到", "<h1>" + htmlEscape(message) + "</h1>", false); }

std::string postPage(const Catalog& cat, const BlogPost& post, const std::string& origin, bool app) {
    std::string content = post.content;
    // 10 is the length of the placeholder. The search starts from the front after each
    // replacement, so origin must not contain the placeholder itself.
    for (size_t pos; (pos = content.find("{{origin}}")) != std::string::npos;) content.replace(pos, 10, origin);
    // Stays empty when no term has the post's category id.
    std::string category;
    for (const BlogTerm& t : cat.data().blogTerms)
        if (t.id == post.category) category = t.name;
    std::string body = "<h1>" + htmlEscape(post.title) + "</h1><p style='color:#888'>" + htmlEscape(category) + " · " +
                       htmlEscape(post.date) + "</p>" + content;
    return pageShell(post.title, body, app);
}

// The order matters: writeDataFiles pairs entry i with its own text block i, so a new report needs
// a block there as well.
const std::vector<ReportFile>& reportFiles() {
    static const std::vector<ReportFile> files = {
        {"annual-judgments.pdf", "年度裁判文书数据报告"},
        {"causes-overview.pdf", "民商事案由分布报告"},
        {"courts-overview.pdf", "各级法院审理情况报告"},
        {"counsel-overview.pdf", "律师代理情况报告"},
    };
    return files;
}

std::string reportsPage(const std::string& origin, bool app) {
    // In the app the page fills the screen from its top edge: the heading
    // starts below the phone's status bar.
    std::string body = std::string(app ? "<div style='height:24px'></div>" : "") +
                       "<h1>数据报告</h1><p>以下报告依据本站收录的裁判文书统计生成，点击即可阅读 PDF 全文。</p><ul>";
    for (const ReportFile& r : reportFiles())
        body += "<li style='margin:10px 0'><a href='" + htmlEscape(origin) + "/reports/files/" + r.file + "'>" +
                htmlEscape(r.title) + "</a></li>";
    body += "</ul>";
    return pageShell("数据报告", body, app);
}

std::string termsPage() {
    const std::string body =
        "<h1>律师会员声明及条款</h1>"
        "<p>欢迎注册成为本服务的会员。注册前请仔细阅读以下条款，注册即表示您已阅读并同意本条款。</p>"
        "<h2>一、帐号</h2><p>会员应使用本人的手机号或邮箱地址注册，并妥善保管密码。因会员保管不善造成的损失由会员自行承担。</p>"
        "<h2>二、数据使用</h2><p>本服务提供的裁判文书与统计数据仅供参考，不构成法律意见。会员不得以任何方式批量复制、转售本服务的数据。</p>"
        "<h2>三、付费报告</h2><p>付费报告的浏览权限以帐户信息页显示为准。</p>"
        "<h2>四、个人信息</h2><p>本服务仅为提供服务之必要收集会员的帐号信息，密码以不可逆方式加密保存。</p>"
        "<h2>五、条款修改</h2><p>本服务有权根据需要修改本条款，修改后的条款自公布之日起生效。</p>";
    return pageShell("律师会员声明及条款", body, true);
}

std::string siteIndexPage(const std::string& origin) {
    std::string body = "<h1>法律信息服务 · 演示站点</h1><ul>"
                       "<li><a href='" + htmlEscape(origin) + "/reports'>数据报告</a></li>"
                       "<li><a href='" + htmlEscape(origin) + "/member/mobile/terms/member'>会员条款</a></li></ul>";
    return pageShell("法律信息服务", body, false);
}

void writeDataFiles(const Catalog& cat, const std::string& dir) {
    const Dataset& ds = cat.data();
    for (const BlogPost& post : ds.posts) {
        // The image path has folders of its own, such as 2016/02, and may hold Chinese characters,
        // hence the UTF-8 conversion and the directories made before the file is opened.
        const fs::path file = fs::path(dir) / "uploads" / fs::u8path(post.image);
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << coverJpeg(post.id, 300);
    }
    fs::create_directories(fs::path(dir) / "reports");

    // Figures for the reports, counted from the judgments.
    std::map<int, int> perYear;
    // Cause ids, levels and procedures count from 1, so slot 0 stays unused and the ids index
    // directly.
    std::vector<int> perCause(ds.causes.size() + 1, 0), perLevel(5, 0), perProcedure(5, 0);
    size_t withCounsel = 0, bothCounsel = 0;
    for (const Judgment& g : ds.judgments) {
        ++perYear[g.year];
        ++perCause[g.cause];
        ++perLevel[ds.courts[g.court].level];
        ++perProcedure[g.procedure];
        bool sides[2] = {false, false};
        // Marks sides instead of counting counsel: two lawyers on side 0 and none on side 1 add
        // one to withCounsel and nothing to bothCounsel.
        for (uint32_t c = g.counselBegin; c < g.counselBegin + g.counselCount; ++c) sides[ds.counsel[c].side] = true;
        if (sides[0] || sides[1]) ++withCounsel;
        if (sides[0] && sides[1]) ++bothCounsel;
    }
    // At least 1, so an empty data set gives 0.0% instead of a division by zero. 100 of 400 prints
    // as 25.0%.
    const double total = std::max<double>(1.0, static_cast<double>(ds.judgments.size()));
    auto pct = [&](double n) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f%%", n * 100.0 / total);
        return std::string(buf);
    };
    // One block for each entry of reportFiles, in the same order: years, causes, courts, counsel.
    std::vector<std::vector<std::string>> lines(4);
    lines[0].push_back("收录裁判文书共 " + std::to_string(ds.judgments.size()) + " 份。");
    for (const auto& [year, n] : perYear) lines[0].push_back(std::to_string(year) + " 年：" + std::to_string(n) + " 份（" + pct(n) + "）");
    std::vector<std::pair<int, uint32_t>> causes;
    for (uint32_t c = 1; c < perCause.size(); ++c) causes.emplace_back(perCause[c], c);
    // Sorting through reverse iterators puts the largest count first; among equal counts the
    // higher cause id leads.
    std::sort(causes.rbegin(), causes.rend());
    lines[1].push_back("案件数量最多的十个案由：");
    for (size_t i = 0; i < causes.size() && i < 10; ++i)
        lines[1].push_back(std::to_string(i + 1) + ". " + ds.causes[causes[i].second - 1].name + "：" +
                           std::to_string(causes[i].first) + " 份（" + pct(causes[i].first) + "）");
    lines[2].push_back("各级法院审结文书：");
    for (int l = 1; l <= 4; ++l) lines[2].push_back(courtLevelNames()[static_cast<size_t>(l)] + "：" + std::to_string(perLevel[static_cast<size_t>(l)]) + " 份");
    lines[2].push_back("审理程序：");
    for (int p = 1; p <= 4; ++p) lines[2].push_back(procedureNames()[static_cast<size_t>(p)] + "：" + std::to_string(perProcedure[static_cast<size_t>(p)]) + " 份");
    lines[3].push_back("至少一方委托律师的案件：" + std::to_string(withCounsel) + " 份（" + pct(static_cast<double>(withCounsel)) + "）");
    lines[3].push_back("双方均委托律师的案件：" + std::to_string(bothCounsel) + " 份（" + pct(static_cast<double>(bothCounsel)) + "）");
    // Less one for the blank entry at position 0.
    lines[3].push_back("收录律师 " + std::to_string(ds.lawyers.size() - 1) + " 位，律师事务所 " + std::to_string(ds.firms.size() - 1) + " 家。");
    for (size_t i = 0; i < reportFiles().size(); ++i)
        std::ofstream(fs::path(dir) / "reports" / reportFiles()[i].file, std::ios::binary)
            << simplePdf(reportFiles()[i].title, lines[i]);
}
