#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "plan/plan_check.h"

namespace velmora {

// Keeps the first kMaxPlanIssues issues by line (in the order they came within
// a line) and counts the rest, whatever order the checks find them in.
class FirstIssues final {
  public:
    void Add(PlanIssue issue) {
        Entry entry{std::move(issue), m_next++};
        if (m_heap.size() < kMaxPlanIssues) {
            m_heap.push_back(std::move(entry));
            std::push_heap(m_heap.begin(), m_heap.end(), Before);
            return;
        }
        ++m_more;
        if (Before(entry, m_heap.front())) {
            std::pop_heap(m_heap.begin(), m_heap.end(), Before);
            m_heap.back() = std::move(entry);
            std::push_heap(m_heap.begin(), m_heap.end(), Before);
        }
    }

    std::size_t more() const { return m_more; }

    std::vector<PlanIssue> Take() {
        std::sort_heap(m_heap.begin(), m_heap.end(), Before);
        std::vector<PlanIssue> issues;
        issues.reserve(m_heap.size());
        for (Entry& entry : m_heap) {
            issues.push_back(std::move(entry.issue));
        }
        m_heap.clear();
        return issues;
    }

  private:
    struct Entry {
        PlanIssue issue;
        std::size_t order = 0;
    };
    static bool Before(const Entry& a, const Entry& b) {
        return a.issue.line != b.issue.line ? a.issue.line < b.issue.line : a.order < b.order;
    }

    std::vector<Entry> m_heap;  // a max-heap: the last kept issue on top
    std::size_t m_next = 0;
    std::size_t m_more = 0;
};

}  // namespace velmora
