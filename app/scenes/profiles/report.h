// The case report view: one judgment, its title in a banner and its text in
// a web view from a page written into the temporary folder, with a reader
// panel for the text's size and colours; links in the text to the web site's
// pages of a lawyer, law firm, judge or company open that profile.
#pragma once
#include <engine/native.h>
#include <engine/scenes.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/readerPanel.h"
#include "shell/services.h"

namespace profiles {

// The page file of a judgment's text: the head (with a rule that makes the
// fragment's fixed line heights follow its font sizes), the body in the
// style's text colour, the fragment unchanged, with every "SIZE: 18pt" at the
// style's title size and every "SIZE: 15pt" at its content size.
std::string reportPage(const std::string& content, const shell::ReadingStyle& style);
// The page rewritten from one reading style to the next: colours by name
// when the colour changed, then the old title size, then the old content size.
std::string setPattern(const std::string& page, const shell::ReadingStyle& from, const shell::ReadingStyle& to);

// What a link inside a judgment opens: a profile screen with its parameters.
struct ReportLink {
    std::string kind;  // the entity kind: "lawyer", "lawfirm", "judge", "corporate"
    nlohmann::json params;
};
// The profile a link of the web site at `serverUrl` opens: its path names
// a lawyer, law firm, judge or company and it carries a query. Anything
// else (another site, another path, no query) opens none.
std::optional<ReportLink> reportLinkTarget(const std::string& url, const std::string& serverUrl);

class ReportScene : public engine::Scene {
public:
    explicit ReportScene(const shell::Services& services);
    void onCreate(const engine::Params& params) override;
    void beforeShow(const engine::Params& params) override;
    void afterShow(const engine::Params& params) override;
    void beforeHide() override;
    void afterHide() override;

    void pressReaderButton(shell::ReaderButton button);
    // Rewrites the page file `fileName` (temporary folder) to the style `to`
    // and loads it again; nothing when the file is missing.
    void setPattern(const std::string& fileName, const shell::ReadingStyle& to);

    const std::optional<shell::ReadingStyle>& readingStyle() const { return style_; }
    const std::optional<std::string>& identifier() const { return identifier_; }
    std::string pagePath() const;  // the page file of the judgment shown ("" when none)
    engine::Text& title() const { return *title_; }
    double bannerBottom() const { return bannerTop_ + bannerHeight_; }
    const std::shared_ptr<engine::WebView>& webView() const { return web_; }
    const std::shared_ptr<engine::Rect>& contentBackground() const { return contentBg_; }
    const engine::Color& background() const { return background_; }  // of the page on display
    shell::ReaderPanel& readerPanel() const { return *panel_; }

private:
    void requestReport(const engine::Params& params);
    // Shows the judgment's title; the page's text, when the answer has one.
    std::optional<std::string> showReport(const nlohmann::json& result);
    void showPage(const std::string& content);
    bool followRequest(const engine::WebRequestEvent& e);
    void dropPage();

    shell::Services svc_;
    std::shared_ptr<engine::Text> title_;
    std::unique_ptr<shell::ReaderPanel> panel_;
    double bannerTop_ = 0, bannerHeight_ = 0;
    std::optional<shell::ReadingStyle> style_;  // made with the first judgment shown, kept for the run
    std::optional<std::string> identifier_;
    std::string pageFile_;
    std::shared_ptr<engine::WebView> web_;
    std::shared_ptr<engine::Rect> contentBg_;
    engine::Color background_ = engine::Color::gray(1);
    // Answers for a showing that has ended are dropped.
    int showing_ = 0;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace profiles
