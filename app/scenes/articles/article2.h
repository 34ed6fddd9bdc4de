// `article2`: one blog post by its `id`, written into a page file with the
// reading style (font size, text colour) and shown in a transparent web view
// over its content background, with the title block and the reader panel.
// The reading style is made at the first post and kept for the run.
#pragma once
#include <engine/native.h>
#include <engine/scenes.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/readerPanel.h"
#include "shell/services.h"

// The page of a post: its HTML inside a body of the style's font size (in
// points) and text colour.
std::string postPage(const shell::ReadingStyle& style, const std::string& postContent);

class Article2Scene : public engine::Scene {
public:
    explicit Article2Scene(const shell::Services& services);
    ~Article2Scene() override;
    void onCreate(const engine::Params& params) override;
    void beforeShow(const engine::Params& params) override;
    void afterShow(const engine::Params& params) override;
    void beforeHide() override;
    void afterHide() override;

    void pressReaderButton(shell::ReaderButton button);

    const std::optional<shell::ReadingStyle>& readingStyle() const { return style_; }
    const std::string& pageFile() const { return pageFile_; }
    const std::shared_ptr<engine::WebView>& web() const { return web_; }
    const std::shared_ptr<engine::Rect>& contentBackground() const { return background_; }
    // The content background's colour (while there is one).
    const engine::Color& contentColour() const { return backgroundColour_; }
    shell::ReaderPanel& readerPanel() { return *panel_; }
    const std::shared_ptr<engine::Text>& title() const { return title_; }
    const std::shared_ptr<engine::Text>& type() const { return type_; }

private:
    void showPost(const nlohmann::json& result);
    void loadPage();
    // Writes the style's colour and sizes into the page file, from `before`.
    void rewrite(const shell::ReadingStyle& before, const shell::ReadingStyle& after);

    shell::Services svc_;
    std::unique_ptr<shell::ReaderPanel> panel_;
    std::shared_ptr<engine::Text> title_, type_;
    std::shared_ptr<engine::Rect> background_;
    engine::Color backgroundColour_{};
    std::shared_ptr<engine::WebView> web_;
    std::optional<shell::ReadingStyle> style_;  // for the rest of the run
    std::optional<std::string> postId_;         // while a post is shown
    std::string pageFile_;
    double contentTop_ = 0;
    long visit_ = 0;  // an answer for an earlier visit is dropped
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};
