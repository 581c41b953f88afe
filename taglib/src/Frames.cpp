/*
 * Keeps a tag's frames in order as their sole owner, and checks each 1-based position against the
 * count before turning it into a vector index.
 */
#include "Frames.h"

#include "ErrConsts.h"

namespace brantag::core {

void clsFrames::Add(std::unique_ptr<clsFrame> a_objFrame) {
  if (!a_objFrame) RaiseError(103, "cFrames::Add");
  m_frames.push_back(std::move(a_objFrame));
}

clsFrame& clsFrames::Item(std::int32_t a_Index) const {
  if (a_Index < 1 || a_Index > Count()) RaiseRuntime(kErrSubscript, "cFrames::Item");
  return *m_frames[static_cast<std::size_t>(a_Index - 1)];
}

void clsFrames::Remove(std::int32_t a_Index) {
  if (a_Index < 1 || a_Index > Count()) RaiseRuntime(kErrSubscript, "cFrames::Remove");
  // Later frames move down one position, so removing several by index works from the highest down.
  m_frames.erase(m_frames.begin() + (a_Index - 1));
}

void clsFrames::Clear() { m_frames.clear(); }

}  // namespace brantag::core
