// What the parts of a GIF document share: the colour form, progress and warning notices,
// the base of every item with an encoding, and the owning list of items.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gif/byte_sink.h"
#include "platform/picture.h"

namespace gif {

class TGIFImage;

// A colour as handed in and out of colour maps: 0x00BBGGRR, red in the low byte.
using TGIFColor = std::uint32_t;

// Packs and unpacks the 0x00BBGGRR form.
inline TGIFColor MakeGIFColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return TGIFColor{r} | (TGIFColor{g} << 8) | (TGIFColor{b} << 16);
}
inline platform::Rgb GIFColorToRgb(TGIFColor c) {
  return {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
          static_cast<std::uint8_t>((c >> 16) & 0xFF)};
}

// Bits per pixel of a table of `count` colours: 0 for none, else the smallest n >= 1 with
// 2^n >= count (2 -> 1, 3..4 -> 2, 5..8 -> 3, ..., 129..256 -> 8).
int BitsForColors(int count);

// Stages of a ProgressNotice.
enum class ProgressStage : std::uint8_t { Starting = 0, Running = 1, Ending = 2 };

// One progress report. `sender` identifies the object that reports (the document, or
// its frame list while saving); percent is 0..100. The ending notice comes also after a
// failure, then with percent 0.
struct ProgressNotice {
  const void* sender = nullptr;
  ProgressStage stage = ProgressStage::Starting;
  int percent = 0;
  std::string message;
};

using ProgressHandler = std::function<void(const ProgressNotice&)>;
// Receives a warning with the object that raised it.
using WarningHandler = std::function<void(const void* sender, const std::string& message)>;

// Base of everything with a GIF encoding. Knows its owning document.
class TGIFItem {
 public:
  explicit TGIFItem(TGIFImage* image) : image_(image) {}
  virtual ~TGIFItem() = default;
  TGIFItem(const TGIFItem&) = delete;
  TGIFItem& operator=(const TGIFItem&) = delete;

  TGIFImage* Image() const { return image_; }
  // The GIF version the item needs: 1 for "87a", 2 for "89a".
  virtual int RequiredVersion() const { return 1; }
  // Forwards a warning to the document's warning handler (dropped when none is set).
  virtual void Warning(const std::string& message) const;
  // Writes the item's encoding.
  virtual void SaveToStream(ByteSink& sink) const = 0;

 private:
  TGIFImage* image_;
};

// An owning, ordered list of items. Delete destroys, Remove only detaches. Destroying an
// item that sits in a list first removes it from the list (the item's destructor does
// this), so a raw `delete` of a listed item is safe.
template <class T>
class TGIFList {
 public:
  TGIFList() = default;
  ~TGIFList() { Clear(); }
  TGIFList(const TGIFList&) = delete;
  TGIFList& operator=(const TGIFList&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  T* operator[](int index) const { return items_.at(static_cast<std::size_t>(index)); }
  T* Items(int index) const { return (*this)[index]; }
  T* First() const { return items_.empty() ? nullptr : items_.front(); }
  T* Last() const { return items_.empty() ? nullptr : items_.back(); }
  // Position of item, or -1.
  int IndexOf(const T* item) const {
    const auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
  }
  // Takes ownership and appends; returns the item.
  template <class U>
  U* Add(std::unique_ptr<U> item) {
    U* raw = item.get();
    items_.push_back(raw);
    item.release();
    return raw;
  }
  // Takes ownership and inserts at index (0..Count()).
  template <class U>
  U* Insert(int index, std::unique_ptr<U> item) {
    U* raw = item.get();
    items_.insert(items_.begin() + index, raw);
    item.release();
    return raw;
  }
  // Destroys the item at index.
  void Delete(int index) {
    T* item = items_.at(static_cast<std::size_t>(index));
    items_.erase(items_.begin() + index);
    delete item;
  }
  // Destroys the item if it is in this list.
  void Delete(T* item) {
    const int index = IndexOf(item);
    if (index >= 0) Delete(index);
  }
  // Detaches the item at index without destroying it; the caller now owns it.
  std::unique_ptr<T> Remove(int index) {
    T* item = items_.at(static_cast<std::size_t>(index));
    items_.erase(items_.begin() + index);
    return std::unique_ptr<T>(item);
  }
  // Detaches item if present (used by item destructors); true when it was found.
  bool Detach(const T* item) {
    const auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
  }
  // Destroys every item, last first.
  void Clear() {
    while (!items_.empty()) Delete(Count() - 1);
  }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<T*> items_;
};

}  // namespace gif
