#include "report/report_pdf_paginate.h"

namespace velmora::pdf {
namespace {

bool IsHeading(const MeasuredBlock& block) {
    return block.kind == BlockKind::kHeading || block.kind == BlockKind::kSubheading;
}

// The height a block needs on the page it starts on: a table's header row
// and its first row; a heading's own and that of the start of what follows.
double StartHeight(const std::vector<MeasuredBlock>& blocks, std::size_t index) {
    const MeasuredBlock& block = blocks[index];
    if (block.kind == BlockKind::kTable) {
        const MeasuredTable& table = block.table;
        return (table.hasHeader ? table.header.height : 0) +
               (table.rows.empty() ? 0 : table.rows.front().height);
    }
    if (IsHeading(block) && index + 1 < blocks.size() && !blocks[index + 1].newPage) {
        return block.height + block.gapAfter + blocks[index + 1].gapBefore +
               StartHeight(blocks, index + 1);
    }
    return block.height;
}

class Pager final {
  public:
    explicit Pager(double bodyHeight) : m_height(bodyHeight) { m_pages.emplace_back(); }

    bool atTop() const { return m_pages.back().empty(); }
    bool fits(double height) const { return m_y + height <= m_height; }
    void NewPage() {
        if (!atTop()) {
            m_pages.emplace_back();
            m_y = 0;
        }
    }
    void Gap(double height) {
        if (!atTop()) {
            m_y += height;
        }
    }
    void Place(std::size_t block, int row, double height) {
        m_pages.back().push_back({block, row, m_y});
        m_y += height;
    }
    std::vector<PagePieces> Take() { return std::move(m_pages); }

  private:
    double m_height;
    double m_y = 0;
    std::vector<PagePieces> m_pages;
};

void PlaceTable(Pager& pager, const MeasuredBlock& block, std::size_t index) {
    const MeasuredTable& table = block.table;
    const auto header = [&] {
        if (table.hasHeader) {
            pager.Place(index, kHeaderRow, table.header.height);
        }
    };
    header();
    for (std::size_t row = 0; row < table.rows.size(); ++row) {
        const double height = table.rows[row].height;
        if (!pager.fits(height)) {
            pager.NewPage();
            header();
        }
        pager.Place(index, static_cast<int>(row), height);
    }
    pager.Gap(block.gapAfter);
}

}  // namespace

std::vector<PagePieces> Paginate(const std::vector<MeasuredBlock>& blocks, double bodyHeight) {
    Pager pager(bodyHeight);
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        const MeasuredBlock& block = blocks[index];
        if (block.newPage) {
            pager.NewPage();
        }
        pager.Gap(block.gapBefore);
        if (!pager.fits(StartHeight(blocks, index))) {
            pager.NewPage();
        }
        if (block.kind == BlockKind::kTable) {
            PlaceTable(pager, block, index);
            continue;
        }
        pager.Place(index, 0, block.height);
        pager.Gap(block.gapAfter);
    }
    return pager.Take();
}

}  // namespace velmora::pdf
