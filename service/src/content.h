// HTML and files of the web site: judgment texts, entity pages, article
// pages, the reports page with its PDF files and the member terms.
#pragma once

#include <string>
#include <vector>

#include "query.h"

// The judgment's text as an HTML fragment: title lines in 18pt, body in 15pt,
// party and counsel names linked to the web site's entity pages at `origin`.
std::string judgmentHtml(const Catalog& cat, uint32_t index, const std::string& origin);
std::string chineseDate(int year, int month, int day);

std::string entityPage(const Catalog& cat, Kind kind, uint32_t id, const std::string& origin);
std::string notFoundPage(const std::string& message);
std::string postPage(const Catalog& cat, const BlogPost& post, const std::string& origin, bool app);
std::string reportsPage(const std::string& origin, bool app);
std::string termsPage();
std::string siteIndexPage(const std::string& origin);

struct ReportFile {
    std::string file;   // under reports/
    std::string title;
};
const std::vector<ReportFile>& reportFiles();

// Writes the article pictures and PDF reports into the data folder.
void writeDataFiles(const Catalog& cat, const std::string& dir);
