// Names screen readers give to controls whose text alone does not say what a
// tap does: a count is named by what it counts, a see-all link by its
// section, a chart segment by its label and share.
#pragma once
#include <string>
#include <vector>

namespace shell {

// A count of a ranked row or of a see-all row: a tap opens the case report
// list of that many judgments of the row's name, so the count is named by
// both ("13份裁判文书，苏州市开发区人民法院"). An empty count or name is left out.
std::string countLinkName(const std::string& count, const std::string& rowName);

// "查看全部" followed by its section's title ("查看全部案由").
std::string seeAllName(const std::string& sectionTitle);

// A pie slice's texts: its label and its share ("个人，37.50%").
std::string chartSegmentName(const std::string& label, const std::string& share);

// A list row as it is read: its parts in the order given, the empty ones
// left out ("吕伟，苏州英睿律师事务所，诉讼57，经验2，买卖合同纠纷").
std::string rowName(const std::vector<std::string>& parts);

// A choice that ticks on a tap (a filter option) says whether it is ticked:
// "判决书" or "判决书，已选".
std::string tickedName(const std::string& name, bool ticked);

// A category that folds its options away is named by what a tap does with
// it: "展开合同纠纷" while closed, "收起合同纠纷" while open.
std::string expanderName(const std::string& name, bool open);

// A code button counting down before it sends again: "59秒后可重新发送";
// at zero or below it sends, and is named by `idleName`.
std::string countdownName(int seconds, const std::string& idleName);

}  // namespace shell
