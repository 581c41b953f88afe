// clsFrames: the ordered frames of one tag (private to the library).
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Frame.h"

namespace brantag::core {

class clsFrames {
 public:
  using Container = std::vector<std::unique_ptr<clsFrame>>;

  // Appends at the end; no frame raises error 103.
  void Add(std::unique_ptr<clsFrame> a_objFrame);
  // 1-based position; out of range raises error 9.
  clsFrame& Item(std::int32_t a_Index) const;
  std::int32_t Count() const { return static_cast<std::int32_t>(m_frames.size()); }
  void Remove(std::int32_t a_Index);
  void Clear();
  // Room for n frames in all, so that adding them does not move the others.
  void Reserve(std::size_t n) { m_frames.reserve(n); }
  // Hands every frame out and leaves the collection empty (for reordering).
  Container TakeAll() { return std::exchange(m_frames, {}); }

  // The walk of NewEnum: frames in order.
  Container::const_iterator begin() const { return m_frames.begin(); }
  Container::const_iterator end() const { return m_frames.end(); }

 private:
  Container m_frames;
};

}  // namespace brantag::core
