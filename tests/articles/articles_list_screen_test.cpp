// The article list screen on the headless runtime: its first requests,
// paging, the filters reaching the right endpoint, the search panel, the
// pictures and their stamps, and the return from an article.
#include <engine/native.h>

#include "../support/app_fixture.h"
#include "../support/malformed_success.h"
#include "scenes/articles/listRecommend.h"
#include "shell/answer.h"

namespace {

// The number is appended in decimal, so numbered("文章", 101) gives "文章101". Names built this way
// let a test tell from a label which entry it is looking at.
std::string numbered(const char* text, int i) {
    std::string s = text;
    return s += std::to_string(i);
}

// The ids run on from `first`, so posts(10) holds 101 to 110 and posts(9, 111) holds 111 to 119:
// two pages that share no post. Each picture path carries its id too, which lets a test count the
// requests for "p101.jpg" alone.
json posts(int n, int first = 101) {
    json list = json::array();
    for (int i = first; i < first + n; ++i)
        list.push_back({{"id", i}, {"postTitle", numbered("文章", i)}, {"abstractImage", numbered("2016/02/p", i) + ".jpg"}});
    return list;
}

// Tests tap these names and then look for the ids in the query. The tags have ids of their own, 11
// and 12, because tags and categories both travel as "categoryId": a 12 there can only come from a
// tag.
const json kCategories = json::array({{{"id", 1}, {"name", "法律评论"}}, {{"id", 2}, {"name", "行业动态"}}});
const json kTags = json::array({{{"id", 11}, {"name", "合同"}}, {{"id", 12}, {"name", "知识产权"}}});

class ArticleListTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        startHome();  // the tab bar is built
    }
    // Looked up afresh at each call. The result is dereferenced at once, so the scene has to exist
    // by then: open the tab first.
    ListRecommendScene& screen() { return *dynamic_cast<ListRecommendScene*>(engine::scenes().scene("listRecommend")); }

    // The second tab opened, its three requests answered with `first`.
    void openTab(const json& first = posts(10)) {
        open("listRecommend", json::object());
        answerPath("/blog/valid_categs", ok(kCategories));
        answerPath("/blog/posts", ok(first));
        answerPath("/blog/top_tags", ok(kTags));
        settle();
    }
    // The query of the latest request to `path`.
    json lastQuery(const std::string& path) const {
        // Searched from the back, so an earlier request to the same path does not count. If
        // nothing matches, the result is a null json, which equals no expected query.
        for (auto it = http->sent.rbegin(); it != http->sent.rend(); ++it)
            if (it->url.find(path) != std::string::npos) return shell::parseQueryString(it->url);
        return nullptr;
    }
    // Counts every request sent since the start, answered or not, so expected numbers add up over
    // a whole test. Each comparison adds 0 or 1.
    std::size_t sentTo(const std::string& path) const {
        std::size_t n = 0;
        for (const auto& r : http->sent) n += r.url.find(path) != std::string::npos;
        return n;
    }
    void dragToEnd() {
        auto table = screen().table();
        // Offsets grow more negative towards the end of the list, so minus the whole content
        // height asks for the far end or beyond it. The drag that follows is what the paging tests
        // rely on for the next request.
        table->scrollToY(-(table->contentHeight()));
        const auto b = table->contentBounds();
        // The finger starts 10 above the table's lower edge, or 70 above the bottom of the screen
        // if that is higher. With a table ending at 480 on a screen 500 high it starts at 430.
        dragUp(160, std::min(b.yMax, engine::device().contentHeight - 60) - 10);
    }
    // Answers every open picture download with `file`'s bytes and waits
    // until their decodes are handed over.
    int answerPictures(const std::string& file = engine::files::resourceDir() + "/assets/bg.png") {
        const auto bytes = engine::files::read(file);
        EXPECT_TRUE(bytes);
        int n = 0;
        // The iterator moves on by hand, since erasing an entry already yields the next one.
        // Requests other than pictures stay pending for answerPath.
        for (auto it = http->pending.begin(); it != http->pending.end();) {
            if (it->request.url.find("/uploads/") == std::string::npos) { ++it; continue; }
            // Moved out before the erase, because the request and its callback are still needed
            // after the entry is gone.
            auto p = std::move(*it);
            it = http->pending.erase(it);
            // The response carries only a file name, so the bytes have to be on disk before `done`
            // is called.
            engine::files::write(p.request.responseFile, *bytes);
            engine::HttpResponse r;
            r.status = 200;
            r.responseFile = p.request.responseFile;
            p.done(r);
            ++n;
        }
        // Decoding goes on after the callbacks return, so events are pumped until none is left.
        // The limit of 400 rounds lets a decode that never ends fail a later check instead of
        // hanging the run.
        for (int i = 0; i < 400 && engine::imagesDecoding() > 0; ++i) testRuntime().processEvents(5);
        step(50);
        // Counts the downloads answered, not the pictures shown. The two differ when a row is gone
        // before its picture comes.
        return n;
    }
    // Pictures shown now: images drawn from the temporary folder's "A" files.
    static int picturesShown() {
        int n = 0;
        // A std::function, because the lambda has to call itself by name. Arrays are walked item
        // by item, and only objects are read for keys, as value() throws on anything else.
        std::function<void(const json&)> walk = [&](const json& node) {
            if (node.is_array()) for (const auto& c : node) walk(c);
            if (!node.is_object()) return;
            const std::string image = node.value("image", "");
            // rfind with position 0 looks at the very start of the string only, so this is a test
            // for a path beginning with the temporary folder. Pictures from the app's own
            // resources are left out.
            if (image.rfind(engine::files::tempDir(), 0) == 0 && image.find("/A") != std::string::npos) ++n;
            if (node.contains("children")) walk(node["children"]);
        };
        walk(engine::dumpTree());
        return n;
    }
    void tapText(const std::string& text) {
        // All matches are gathered and the last one in tree order is tapped, as the same text can
        // occur more than once. A node without a "visible" key counts as visible, and children are
        // searched even below a hidden node.
        std::vector<json> hits;
        std::function<void(const json&)> walk = [&](const json& node) {
            if (node.is_array()) for (const auto& c : node) walk(c);
            if (!node.is_object()) return;
            if (node.value("visible", true) && (node.value("text", "") == text || node.value("label", "") == text))
                hits.push_back(node);
            if (node.contains("children")) walk(node["children"]);
        };
        walk(engine::dumpTree());
        // In a helper, an ASSERT ends only the helper. The test itself goes on after the failure,
        // so later failures may merely follow from this one.
        ASSERT_FALSE(hits.empty()) << text;
        const json& n = hits.back();
        // The tap goes to the middle of the node: x 100 and width 50 give 125. In the touch calls
        // 0 is finger down, 1 a move and 2 finger up.
        const double x = n["x"].get<double>() + n["width"].get<double>() / 2;
        const double y = n["y"].get<double>() + n["height"].get<double>() / 2;
        testRuntime().touch(0, x, y);
        testRuntime().touch(2, x, y);
        step(50);
    }
    void openPanel() {
        tapText("搜索文章");
        settle();
        // The panel is open when the screen's view is moved sideways, and closed when x is back at
        // 0. Other tests read its state in the same way.
        ASSERT_NE(screen().view().x(), 0);
    }
};

}  // namespace

TEST_F(ArticleListTest, TheFirstVisitAsksForCategoriesThePageAndTagsSideBySide) {
    // Not openTab, because the requests have to be looked at before anything is answered. All
    // three must already be out at this point, none waiting for another's answer.
    open("listRecommend", json::object());
    EXPECT_EQ(sentTo("/blog/valid_categs"), 1u);
    EXPECT_EQ(sentTo("/blog/top_tags"), 1u);
    // A first visit sends categoryId "0". Tapping "全部" later leaves the key out altogether, which
    // the filter test checks.
    EXPECT_EQ(lastQuery("/blog/posts"), (json{{"page", "1"}, {"count", "10"}, {"categoryId", "0"}}));
    EXPECT_EQ(app->tabBar().bar()->selected(), 1);
    answerPath("/blog/valid_categs", ok(kCategories));
    answerPath("/blog/posts", ok(posts(10)));
    answerPath("/blog/top_tags", ok(kTags));
    settle();
    // Two categories from the service plus "全部", which the screen puts in front itself. Index 0 of
    // the bar is therefore never a category of the service.
    ASSERT_EQ(screen().categoryBar().entries().size(), 3u);
    EXPECT_EQ(screen().categoryBar().entries()[0].name, "全部");
    EXPECT_EQ(screen().searchPanel().chips().size(), 2u);
    EXPECT_EQ(screen().rows().size(), 10);
}

TEST_F(ArticleListTest, PagingGoesOnAfterAFullPageStopsAfterAShortOneAndNeverAsksTwice) {
    openTab(posts(10));
    dragToEnd();
    ASSERT_EQ(sentTo("/blog/posts"), 2u);
    EXPECT_EQ(lastQuery("/blog/posts")["page"], "2");
    // A second drag while page 2 is on its way asks nothing.
    dragToEnd();
    EXPECT_EQ(sentTo("/blog/posts"), 2u);
    // Nine posts where ten were asked for make a short page. The list then holds 10 + 9 = 19 rows,
    // and the next drag must leave the request count at 2.
    answerPath("/blog/posts", ok(posts(9, 111)));
    settle();
    EXPECT_EQ(screen().rows().size(), 19);
    dragToEnd();
    EXPECT_EQ(sentTo("/blog/posts"), 2u) << "a short page ends the list";
}

TEST_F(ArticleListTest, AFailedPageShowsItsMessageAndTheSamePageIsAskedAgain) {
    openTab(posts(10));
    dragToEnd();
    answerPath("/blog/posts", failed());
    step(50);
    EXPECT_EQ(engine::currentAlert().title, "取得文章列表");
    EXPECT_EQ(engine::currentAlert().message, "取得文章列表失败");
    engine::pressAlertButton(0);
    settle();
    // The failure leaves the rows already loaded in place, and the page number does not move on:
    // the next request is for page 2, not 3.
    EXPECT_EQ(screen().rows().size(), 10);
    dragToEnd();
    EXPECT_EQ(lastQuery("/blog/posts")["page"], "2");
}

TEST_F(ArticleListTest, FailedCategoriesAndTagsSayWhatFailed) {
    struct Case {
        const char* path;
        json answer;
        const char* title;
        const char* message;
    };
    // failed() without a text brings up the screen's default message, while a text from the
    // service is shown as it came. The title names the list concerned in both cases.
    const Case cases[] = {
        {"/blog/valid_categs", failed(), "取得文章分类", "取得文章分类失败"},
        {"/blog/valid_categs", failed("分类暂停"), "取得文章分类", "分类暂停"},
        {"/blog/top_tags", failed(), "取得文章标签", "取得文章标签失败"},
    };
    for (const auto& c : cases) {
        // Set up and torn down by hand, so that each case opens the tab from the start. This comes
        // on top of the calls gtest makes around the test body.
        SetUp();
        open("listRecommend", json::object());
        answerPath(c.path, c.answer);
        step(50);
        EXPECT_EQ(engine::currentAlert().title, c.title) << c.path;
        EXPECT_EQ(engine::currentAlert().message, c.message) << c.path;
        engine::pressAlertButton(0);
        TearDown();
    }
}

// Lists far longer than any the service sends (100,000 entries, 5.9 MB
// for the categories): the bar and the tag area take their first entries,
// as many as a finger can still reach, and a name too long for a button is cut.
TEST_F(ArticleListTest, HugeCategoryAndTagListsShowTheirFirstEntries) {
    auto huge = [](const char* word) {
        json list = json::array();
        // Id and number in the name both equal the index, so the expectations below can be worked
        // out from the position alone.
        for (int i = 0; i < 100000; ++i) list.push_back({{"id", i}, {"name", numbered(word, i)}});
        return list;
    };
    json categories = huge("分类");
    categories[1]["name"] = std::string(300000, 'x');
    categories[2]["name"] = nullptr;  // no name: not an entry
    open("listRecommend", json::object());
    answerPath("/blog/valid_categs", ok(categories));
    answerPath("/blog/posts", ok(posts(3)));
    answerPath("/blog/top_tags", ok(huge("标签")));
    settle();
    const auto& entries = screen().categoryBar().entries();
    ASSERT_EQ(entries.size(), 1 + shell::kArticleCategories);
    EXPECT_EQ(entries[0].name, "全部");
    EXPECT_EQ(entries[1].name, "分类0");
    // The cut name has kArticleNameChars characters in all, the "…" being the last of them.
    EXPECT_EQ(entries[2].name, std::string(shell::kArticleNameChars - 1, 'x') + "…");
    // Index 2 has no name and is passed over, so the entry after the cut one is number 3.
    EXPECT_EQ(entries[3].name, "分类3");
    // One nameless entry was skipped, so the last one shown lies one further on. With a limit of
    // 50, the entries 0, 1 and 3 to 50 make up the fifty.
    EXPECT_EQ(entries.back().name, numbered("分类", static_cast<int>(shell::kArticleCategories)));
    const auto& chips = screen().searchPanel().chips();
    ASSERT_EQ(chips.size(), shell::kArticleTags);
    EXPECT_EQ(chips.front().text, "标签0");
    // No tag is skipped, so the last is the limit minus one: with a limit of 50, "标签49".
    EXPECT_EQ(chips.back().text, numbered("标签", static_cast<int>(shell::kArticleTags) - 1));
    EXPECT_EQ(screen().rows().size(), 3);
    // The bar still works: the last button slides to the middle and filters.
    screen().categoryBar().tap(entries.size() - 1);
    settle();
    EXPECT_EQ(lastQuery("/blog/posts")["categoryId"], std::to_string(shell::kArticleCategories));
}

// A "success" that holds no list is a failure of the article list, the
// categories and the tags alike, with their default messages.
TEST_F(ArticleListTest, AMalformedSuccessIsAFailureNotAnEmptyList) {
    openTab(posts(10));
    // Every body answers a request for page 2. As a failure keeps the page number and the rows,
    // each pass finds the same state as the one before.
    for (const json& body : malformedListSuccesses()) {
        SCOPED_TRACE(body.dump());
        dragToEnd();
        ASSERT_EQ(lastQuery("/blog/posts")["page"], "2");
        answerPath("/blog/posts", body);
        step(50);
        ASSERT_TRUE(engine::alertShowing());
        EXPECT_EQ(engine::currentAlert().message, "取得文章列表失败");
        engine::pressAlertButton(0);
        settle();
        EXPECT_EQ(screen().rows().size(), 10);
    }
    for (const json& body : malformedListSuccesses()) {
        SCOPED_TRACE(body.dump());
        // Going to the tab again starts a fresh visit, so categories and tags are asked for once
        // more in each pass.
        app->navigator().forwardTo("listRecommend");
        settle();
        answerPath("/blog/valid_categs", body);
        step(50);
        EXPECT_EQ(engine::currentAlert().message, "取得文章分类失败");
        // The first alert is dismissed before the tags are answered, so the next check reads the
        // tags' own alert.
        engine::pressAlertButton(0);
        answerPath("/blog/top_tags", body);
        step(50);
        EXPECT_EQ(engine::currentAlert().message, "取得文章标签失败");
        engine::pressAlertButton(0);
        // The visit's request for posts is never answered here, and it must not be left over for
        // the next pass.
        http->pending.clear();
        // After a failure the bar has no entries at all, not even "全部".
        EXPECT_TRUE(screen().categoryBar().entries().empty());
    }
}

TEST_F(ArticleListTest, ATitleOfThreeLinesGetsATallerRow) {
    json list = posts(2);
    // 32 characters, against the short "文章101" of row 0, which serves as the measure for a row of
    // ordinary height.
    list[1]["postTitle"] = "从一千二百份判决书看与公司有关的纠纷案件的裁判趋势与律师应对之道";
    openTab(list);
    auto table = screen().table();
    EXPECT_GT(table->rowHeight(1), table->rowHeight(0) + 40);
}

TEST_F(ArticleListTest, EveryFilterReachesItsEndpointAndRedrawsTheOthers) {
    openTab();
    auto& bar = screen().categoryBar();
    auto& panel = screen().searchPanel();

    tapText("行业动态");
    settle();
    // Position 2 in the bar, as "全部" holds position 0. A new filter also starts again at page 1.
    EXPECT_EQ(bar.selected(), 2u);
    EXPECT_EQ(lastQuery("/blog/posts"), (json{{"page", "1"}, {"count", "10"}, {"categoryId", "2"}}));
    answerPath("/blog/posts", ok(posts(3)));
    settle();

    // A keyword after the category: the search keeps the category, the bar shows "全部".
    openPanel();
    // The text is put straight into the field's input, without going through a keyboard.
    app->inputs().putText(*panel.field()->input, "合同");
    tapText("搜寻");
    settle();
    EXPECT_EQ(screen().view().x(), 0) << "the panel closes";
    // The bar and the query part ways here: the bar goes back to "全部" while categoryId 2 is still
    // sent. The selected button alone does not tell which filter is in force.
    EXPECT_EQ(bar.selected(), 0u);
    EXPECT_EQ(lastQuery("/blog/search"),
              (json{{"page", "1"}, {"count", "10"}, {"categoryId", "2"}, {"querySentence", "合同"}}));
    answerPath("/blog/search", ok(posts(2)));
    settle();

    // A category after the keyword: the posts again, the keyword still in the query.
    tapText("法律评论");
    settle();
    EXPECT_EQ(lastQuery("/blog/posts"),
              (json{{"page", "1"}, {"count", "10"}, {"categoryId", "1"}, {"querySentence", "合同"}}));
    // The panel's keyword is empty although the request just sent still carries "合同". The keyword
    // in the query is thus held apart from the one in the panel.
    EXPECT_EQ(panel.keyword(), "");
    answerPath("/blog/posts", ok(posts(2)));
    settle();

    // A tag: red, "全部" selected, the panel closed, the tag's id sent.
    openPanel();
    tapText("知识产权");
    settle();
    EXPECT_TRUE(panel.chips()[1].red);
    EXPECT_FALSE(panel.chips()[0].red);
    EXPECT_EQ(bar.selected(), 0u);
    EXPECT_EQ(screen().view().x(), 0);
    // A tag goes to the posts endpoint under the same key as a category, so choosing one replaces
    // the category's id.
    EXPECT_EQ(lastQuery("/blog/posts")["categoryId"], "12");
    answerPath("/blog/posts", ok(posts(2)));
    settle();

    // "全部": the key is gone and the chips are grey again.
    tapText("全部");
    settle();
    EXPECT_FALSE(lastQuery("/blog/posts").contains("categoryId"));
    EXPECT_FALSE(panel.chips()[1].red);
}

TEST_F(ArticleListTest, AnEmptyKeywordIsRefusedAndThePanelStaysOpen) {
    openTab();
    openPanel();
    // Taken after the panel is open, so that any request sent by the refused search would show up
    // as a difference.
    const std::size_t before = http->sent.size();
    tapText("搜寻");
    step(50);
    EXPECT_EQ(engine::currentAlert().title, "搜索文章");
    EXPECT_EQ(engine::currentAlert().message, "请输入任意关键词");
    engine::pressAlertButton(0);
    settle();
    EXPECT_EQ(http->sent.size(), before);
    EXPECT_NE(screen().view().x(), 0);
}

TEST_F(ArticleListTest, TappingACategorySlidesItToTheMiddle) {
    openTab();
    auto& bar = screen().categoryBar();
    tapText("全部");
    settle();
    const auto& all = bar.entries()[0];
    const auto b = all.button->contentBounds();
    // The middle of the button has to meet the middle of the screen, within half a unit for
    // rounding. On a screen 320 wide that is 160.
    EXPECT_NEAR((b.xMin + b.xMax) / 2, engine::device().contentWidth / 2, 0.5);
    EXPECT_GT(bar.offset(), 0) << "the strip's beige shows to the left of the bar";
}

TEST_F(ArticleListTest, DraggingTheBarStopsWhereItsEndReachesTheMiddle) {
    json many = json::array();
    for (int i = 1; i <= 8; ++i) many.push_back({{"id", i}, {"name", numbered("分类", i)}});
    open("listRecommend", json::object());
    answerPath("/blog/valid_categs", ok(many));
    answerPath("/blog/posts", ok(posts(2)));
    answerPath("/blog/top_tags", ok(kTags));
    settle();
    auto& bar = screen().categoryBar();
    // Only the button's height on the screen matters here: the finger has to move along the bar.
    const auto b = bar.entries()[3].button->contentBounds();
    const double y = (b.yMin + b.yMax) / 2;
    auto& rt = testRuntime();
    rt.touch(0, 300, y);
    // Thirty moves of 10 take the finger from 300 to 0, with time passing between them so that the
    // bar sees a drag and not a jump.
    for (int i = 1; i <= 30; ++i) {
        rt.touch(1, 300 - 10.0 * i, y);
        step(10);
    }
    rt.touch(2, 0, y);
    step(50);
    const double W = engine::device().contentWidth;
    // The strip's right end lies at offset + stripWidth, and this is the offset that puts it at W
    // / 2. With W 320 and a strip of 420 the limit is -260, so a drag of 300 stops 40 short.
    EXPECT_DOUBLE_EQ(bar.offset(), W / 2 - bar.stripWidth());
    EXPECT_EQ(sentTo("/blog/posts"), 1u) << "a drag is no tap";
}

TEST_F(ArticleListTest, PicturesLandInTheirRowsAndLateOnesAreDropped) {
    openTab(posts(3));
    EXPECT_EQ(answerPictures(), 3);
    EXPECT_EQ(picturesShown(), 3);

    // The rows are drawn anew (a new list): downloads held, then the screen is left.
    tapText("法律评论");
    settle();
    answerPath("/blog/posts", ok(posts(2, 201)));
    settle();
    // The new rows have asked for their pictures but got none, and the old rows took theirs along.
    ASSERT_EQ(picturesShown(), 0);
    app->navigator().hold("listRecommend");
    app->navigator().forwardTo("article", engine::Table::make({{"url", "about:blank"}}));
    settle();
    // The downloads are answered while the article is in front, so their pictures arrive at a list
    // that is not on show.
    answerPictures();
    app->navigator().backTo();
    settle();
    EXPECT_EQ(picturesShown(), 0) << "a picture that came while the screen was away is dropped";
}

TEST_F(ArticleListTest, APictureForARowThatWasReplacedIsDropped) {
    openTab(posts(2));
    // A new list replaces the rows before their pictures come.
    tapText("行业动态");
    settle();
    answerPath("/blog/posts", ok(posts(1, 301)));
    settle();
    // Two downloads of the replaced rows and one of the new row: replacing a row does not take
    // back its request. Only the last picture finds its row.
    EXPECT_EQ(answerPictures(), 3);
    EXPECT_EQ(picturesShown(), 1);
}

TEST_F(ArticleListTest, PostsWithoutAJpgAskForNoPicture) {
    json list = posts(3);
    list[0].erase("abstractImage");
    list[1]["abstractImage"] = "2016/02/cover.png";
    openTab(list);
    // The post without a picture and the one with a .png ask for nothing, which leaves p103.jpg.
    EXPECT_EQ(answerPictures(), 1);
}

TEST_F(ArticleListTest, ARowOpensItsArticleAndTheReturnKeepsTheList) {
    openTab(posts(10));
    dragToEnd();
    answerPath("/blog/posts", ok(posts(10, 111)));
    settle();
    auto table = screen().table();
    table->scrollToY(-300);
    step(50);
    // Read back from the table after the step, not assumed to be -300, so the comparison holds
    // wherever the table came to rest.
    const double offset = table->contentOffset();
    const std::size_t before = http->sent.size();
    const auto b = table->contentBounds();
    // The tap lands 40 below the table's top edge. The list is scrolled, so the row there is not
    // the first, and the address is checked only up to its id.
    testRuntime().touch(0, 200, b.yMin + 40);
    testRuntime().touch(2, 200, b.yMin + 40);
    settle();
    ASSERT_EQ(app->navigator().getCurrentSceneName(), "article");
    const std::string url = topParams()->text("url");
    EXPECT_EQ(url.rfind(app->env().serverUrl + "post?view=app&id=", 0), 0u) << url;
    app->navigator().backTo();
    settle();
    EXPECT_EQ(screen().rows().size(), 20);
    EXPECT_DOUBLE_EQ(table->contentOffset(), offset);
    // Requests to /rest/ are the ones ruled out here. Others, such as pictures, may still go out
    // on the return.
    for (std::size_t i = before; i < http->sent.size(); ++i)
        EXPECT_EQ(http->sent[i].url.find("/rest/"), std::string::npos) << http->sent[i].url;
}

TEST_F(ArticleListTest, TheTabStartsAFreshVisit) {
    openTab();
    tapText("行业动态");
    settle();
    answerPath("/blog/posts", ok(posts(2)));
    settle();
    app->navigator().forwardTo("home");
    settle();
    // Entered with forwardTo and not backTo, so nothing of the last visit remains: category 0
    // instead of 2, and no rows until the posts are answered.
    app->navigator().forwardTo("listRecommend");
    settle();
    EXPECT_EQ(sentTo("/blog/valid_categs"), 2u);
    EXPECT_EQ(sentTo("/blog/top_tags"), 2u);
    EXPECT_EQ(lastQuery("/blog/posts"), (json{{"page", "1"}, {"count", "10"}, {"categoryId", "0"}}));
    EXPECT_EQ(screen().rows().size(), 0);
}

TEST_F(ArticleListTest, APictureIsHeldOnlyWhileItsRowIsDrawnAndNoneOnceTheTabIsLeft) {
    openTab(posts(10));
    answerPictures();
    const int first = picturesShown();
    ASSERT_GT(first, 0);
    // Some rows must lie outside the view, or the scrolling below could not make any row give its
    // picture back.
    ASSERT_LT(first, 10) << "the list is longer than its view";
    EXPECT_EQ(engine::decodedPictures(), first) << "one decoded picture a drawn row, nothing kept beside it";

    auto table = screen().table();
    struct Step {
        const char* what;
        double offset;       // scrolled to
        std::size_t asked;   // downloads of the first row's picture so far
    };
    // The order matters: the first step takes the first row off the view, and only then can the
    // second make it ask again. The counts are totals, 1 from the opening and 2 after the return
    // to the top.
    const Step steps[] = {
        {"scrolled to the end: rows that left gave their pictures back", -table->contentHeight(), 1},
        {"back at the top: the first row asked for its picture anew", 0, 2},
    };
    for (const auto& s : steps) {
        table->scrollToY(s.offset);
        step(50);
        // Checked before the downloads are answered as well, so a picture kept for a row already
        // gone would show as a surplus.
        EXPECT_EQ(engine::decodedPictures(), picturesShown()) << s.what << ", before the new pictures came";
        answerPictures();
        EXPECT_EQ(engine::decodedPictures(), picturesShown()) << s.what;
        EXPECT_EQ(sentTo("p101.jpg"), s.asked) << s.what;
    }
    EXPECT_EQ(picturesShown(), first);

    // An article opened from the list: the list is kept as it was, pictures too.
    const auto b = table->contentBounds();
    testRuntime().touch(0, 200, b.yMin + 40);
    testRuntime().touch(2, 200, b.yMin + 40);
    settle();
    ASSERT_EQ(app->navigator().getCurrentSceneName(), "article");
    // Opening an article does not release the pictures, unlike going to another tab below.
    EXPECT_EQ(engine::decodedPictures(), first);
    app->navigator().backTo();
    settle();
    EXPECT_EQ(picturesShown(), first);
    EXPECT_EQ(sentTo("p101.jpg"), 2u) << "the return asks for nothing";

    // Another tab, with pictures still on their way: the list keeps none.
    table->scrollToY(-table->contentHeight());
    // Time for the rows at the end to be drawn and ask for their pictures, so that downloads are
    // open when the tab is left.
    step(50);
    app->navigator().forwardTo("home");
    settle();
    answerPictures();
    EXPECT_EQ(engine::decodedPictures(), 0);
}

namespace {

// On the Android profile a page screen shows the blocking activity
// indicator while its page loads; leaving the screen, however it is left,
// takes the indicator with the page.
class AndroidPageTest : public ArticleListTest {
protected:
    void SetUp() override {
        testRuntime().reset();
        // The device is chosen before the base SetUp starts the app, and the check on isAndroid
        // below confirms that the app took it up.
        ASSERT_TRUE(testRuntime().setDevice("android"));
        ArticleListTest::SetUp();
        ASSERT_TRUE(app->env().isAndroid);
    }
    void TearDown() override {
        ArticleListTest::TearDown();
        // Put back after the app is torn down, so that tests run later do not inherit the Android
        // profile.
        testRuntime().setDevice("iphone6");
    }
    // What a tap on tab `position` (1-based) does.
    void pressTab(std::size_t position) { app->tabBar().tabs()[position - 1].button.onPress(); }
    // The article of the list's first row opened (the slide just begun).
    void tapFirstRow() {
        const auto b = screen().table()->contentBounds();
        testRuntime().touch(0, 200, b.yMin + 40);
        testRuntime().touch(2, 200, b.yMin + 40);
        // A short step instead of settle(), which would let the slide finish. The time a case
        // waits comes on top of these 50 ms. The tap finds the first row only while the list is at
        // its top.
        step(50);
        ASSERT_EQ(app->navigator().getCurrentSceneName(), "article");
    }
};

}  // namespace

TEST_F(AndroidPageTest, LeavingAPageScreenWhileItLoadsTakesTheIndicatorAlong) {
    struct Case {
        const char* what;
        double before;  // ms on the page screen before it is left
        bool byTab;     // the reports tab left by the article tab, else an article left by back
    };
    const Case cases[] = {
        {"an article left in its slide", 150, false},
        {"an article left as its page loads", 400, false},
        {"the reports tab left in its fade", 100, true},
        {"the reports tab left as its page loads", 400, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openTab(posts(10));
        if (c.byTab) {
            pressTab(3);
        } else {
            tapFirstRow();
        }
        step(c.before);
        if (c.byTab) {
            // The article tab starts a fresh visit, so its three requests have to be answered
            // again. After the back key the list is still there and nothing is open but pictures.
            pressTab(2);
            step(400);
            answerPath("/blog/valid_categs", ok(kCategories));
            answerPath("/blog/posts", ok(posts(10)));
            answerPath("/blog/top_tags", ok(kTags));
        } else {
            app->navigator().handleBackKey();
        }
        settle();
        settle();
        EXPECT_EQ(app->navigator().getCurrentSceneName(), "listRecommend");
        for (const auto& p : http->pending)
            EXPECT_NE(p.request.url.find("/uploads/"), std::string::npos) << "no call but pictures: " << p.request.url;
        // The page has to be gone as well as its indicator, as a web view left behind would go on
        // loading unseen.
        EXPECT_TRUE(testRuntime().webViews().empty());
        EXPECT_FALSE(engine::activityIndicatorShown());
    }
}
