// The app's look by name: colours, font sizes and the few dimensions that
// several screens share. Screens and shell services take their values from
// here; a value written twice is written here once.
#pragma once
#include <engine/display.h>

#include "config.h"

namespace style {

// ---- dimensions -----------------------------------------------------------
inline constexpr double kTabBarHeight = 38.4;
inline constexpr double kIconButton = 30;  // back, close and filter buttons are 30 x 30
// The artwork size every background and onboarding picture is drawn for:
// the nominal content area.
inline constexpr double kArtWidth = config::contentWidth;
inline constexpr double kArtHeight = config::contentHeight;

// ---- font sizes -----------------------------------------------------------
inline constexpr double kSmallText = 12;    // hints, units, sub-lines of rows
inline constexpr double kCaptionText = 14;  // header sub-lines, popup message
inline constexpr double kBodyText = 16;     // rows, titles of sections, buttons
inline constexpr double kTitleText = 18;    // screen titles, keyword lines
inline constexpr double kNameText = 20;     // the name line of a profile

// ---- colours: shared ------------------------------------------------------
inline const engine::Color kWhite = engine::Color::gray(1);
inline const engine::Color kBlack = engine::Color::gray(0);
inline const engine::Color kNavy = engine::Color::rgb(22, 38, 72);        // home's first bar, panel buttons
inline const engine::Color kRed = engine::Color::rgb(214, 48, 49);        // row labels, panel marks
inline const engine::Color kControlGrey = engine::Color::gray(0.45f);     // sort names, panel texts
inline const engine::Color kHairline = engine::Color::gray(0.85f);        // list top line, section separators

// ---- shell ----------------------------------------------------------------
inline const engine::Color kTabBorder = engine::Color::rgb(220, 220, 220);
inline const engine::Color kPopupSeparator = engine::Color::rgb(210, 210, 210);
inline const engine::Color kPopupButton = engine::Color::rgb(0, 122, 255);

// ---- home and search ------------------------------------------------------
// The five category bars: dark navy for the first bar down to a lighter navy.
inline const engine::Color kHomeShades[] = {kNavy, engine::Color::rgb(31, 52, 94), engine::Color::rgb(41, 66, 114),
                                            engine::Color::rgb(54, 82, 134), engine::Color::rgb(69, 99, 153)};
inline const engine::Color kHomeHint = engine::Color::rgb(196, 210, 232);
inline const engine::Color kFooterText = engine::Color::rgb(170, 182, 204);
inline const engine::Color kFooterBand = engine::Color::rgb(16, 27, 51);
inline const engine::Color kKeywordBlue = engine::Color::rgb(30, 100, 200);

// ---- entity lists ---------------------------------------------------------
inline const engine::Color kMenuStroke = engine::Color::gray(0.8f);
inline const engine::Color kMenuLine = engine::Color::gray(0.88f);
inline const engine::Color kRowGrey = engine::Color::gray(0.5f);
inline const engine::Color kTagText = engine::Color::gray(0.6f);
inline const engine::Color kTagBorder = engine::Color::gray(0.82f);
inline const engine::Color kPanelBeige = engine::Color::rgb(247, 242, 230);
inline const engine::Color kChipBorder = engine::Color::gray(0.7f);
inline const engine::Color kPanelAccent = engine::Color::rgb(240, 80, 40);
inline const engine::Color kPanelButtonOver = engine::Color::rgb(40, 62, 110);

// ---- profiles and charts --------------------------------------------------
inline const engine::Color kHeaderGrey = engine::Color::rgb(140, 140, 140);
inline const engine::Color kStripGrey = engine::Color::rgb(242, 244, 247);
inline const engine::Color kFigureGrey = engine::Color::rgb(90, 90, 90);
inline const engine::Color kReportSubGrey = engine::Color::rgb(136, 136, 136);
inline const engine::Color kCountBlue = engine::Color::rgb(2, 112, 215);
inline const engine::Color kMoreBlue = engine::Color::rgb(21, 126, 227);
inline const engine::Color kChartGrey = engine::Color::rgb(102, 102, 102);
inline const engine::Color kGridGrey = engine::Color::rgb(230, 230, 230);
inline const engine::Color kPiePalette[] = {engine::Color::rgb(0, 112, 218), engine::Color::rgb(86, 160, 231),
                                            engine::Color::rgb(101, 169, 232), engine::Color::rgb(153, 198, 240),
                                            engine::Color::rgb(148, 195, 239)};

// ---- reading screens (judgments, blog posts) ------------------------------
inline const engine::Color kReaderWhite = engine::Color::rgb(255, 255, 255);    // style 1's background
inline const engine::Color kReaderBeige = engine::Color::rgb(225, 219, 203);    // style 2's background
inline const engine::Color kReaderDarkGrey = engine::Color::rgb(51, 51, 51);    // style 3's background
inline const engine::Color kReportBanner = engine::Color::rgb(176, 141, 87);    // the judgment's tan title band
inline const engine::Color kReportPanel = engine::Color::rgb(245, 240, 228);    // its light reader band
inline constexpr double kReaderButton = 40;

// ---- member forms ---------------------------------------------------------
inline const engine::Color kMemberTint = engine::Color::rgb(22, 38, 72, 0.93f);  // over the background
inline const engine::Color kMemberPanel = engine::Color::gray(1, 0.14f);     // the translucent panel
inline const engine::Color kMemberButton = engine::Color::rgb(2, 112, 215);  // main action buttons
inline const engine::Color kMemberButtonOver = engine::Color::rgb(0, 88, 176);
inline const engine::Color kMemberPressed = engine::Color::gray(1, 0.2f);    // framed buttons, pressed

// ---- onboarding -----------------------------------------------------------
inline const engine::Color kGuideDot = engine::Color::rgb(22, 96, 104);
inline const engine::Color kGuideSkip = engine::Color::rgb(22, 96, 104, 0.55f);  // the skip button's pill

}  // namespace style
