// The bytes a frame was read from. A picture is most of a tag: rather than
// copied out of the buffer the tag was read into, it stays there, the frame
// holding the buffer alive. A few bytes of the frame's own may come first
// where reading changed the front of the body (a converted encoding byte).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace brantag::core {

// Bytes of a read tag, shared by the frames that point into them.
using SharedBytes = std::shared_ptr<const std::uint8_t[]>;

class SourceBytes {
 public:
  // A copy of the bytes.
  void Assign(std::span<const std::uint8_t> bytes) {
    m_head.assign(bytes.begin(), bytes.end());
    m_tail = {};
    m_owner.reset();
  }
  // A copy of head, then tail where it lies inside the bytes of owner.
  void Share(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail, SharedBytes owner) {
    m_head.assign(head.begin(), head.end());
    m_tail = tail;
    m_owner = std::move(owner);
  }
  void Clear() {
    m_head.clear();
    m_tail = {};
    m_owner.reset();
  }
  std::size_t size() const { return m_head.size() + m_tail.size(); }
  bool empty() const { return size() == 0; }
  std::uint8_t front() const { return m_head.empty() ? m_tail.front() : m_head.front(); }
  void AppendTo(std::vector<std::uint8_t>& out) const {
    out.reserve(out.size() + size());
    out.insert(out.end(), m_head.begin(), m_head.end());
    out.insert(out.end(), m_tail.begin(), m_tail.end());
  }

 private:
  std::vector<std::uint8_t> m_head;
  std::span<const std::uint8_t> m_tail;
  SharedBytes m_owner;
};

}  // namespace brantag::core
