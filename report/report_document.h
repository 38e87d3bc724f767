#pragma once

#include <string>
#include <vector>

namespace velmora {

struct Report;

// The report as blocks that both the PDF and the HTML are made from, every
// text as shown (not escaped): the words live here alone.
enum class BlockKind { kTitle, kHeading, kSubheading, kParagraph, kTable };

// How a table looks: the first page's facts without lines, a key/value list
// with lines, the signature block with tall empty cells, and the long lists
// (narrow face, full width, header row repeated on every page).
enum class TableLook { kFacts, kKeyValue, kSignatures, kList };

// One cell: a text, and under it a second one (the DNS pair, a command's
// settings); the second may be empty.
struct BlockCell {
    std::string first;
    std::string second;
};

struct BlockTable {
    TableLook look = TableLook::kList;
    std::vector<std::string> titles;  // the header row; empty for none
    std::vector<bool> whole;          // by column: never wrapped (addresses, times)
    bool keyColumn = false;           // the first cell of each row names the row
    std::vector<std::vector<BlockCell>> rows;
};

struct ReportBlock {
    BlockKind kind = BlockKind::kParagraph;
    std::string text;      // the heading's or paragraph's
    bool newPage = false;  // a heading that starts a page
    BlockTable table;
};

struct ReportDocument {
    std::string title;
    std::vector<ReportBlock> blocks;
};

// The title of the report, and of every page's header: "Handover report: SITE".
std::string ReportTitle(const Report& report);

ReportDocument BuildReportDocument(const Report& report);

}  // namespace velmora
