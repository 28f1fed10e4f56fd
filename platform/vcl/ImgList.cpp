/*
 * Keeps a list of equally sized pictures, each with a flag per pixel that says whether it is
 * transparent. Add and AddMasked work out the flags for a whole strip, and AddStrip cuts strip and
 * flags into images; ResourceLoad goes through AddMasked. Indexes count from 0 in the order of
 * adding.
 */
#include "platform/vcl/ImgList.h"

void TCustomImageList::SetWidth(int32_t value) {
  if (value == FWidth)
    return;
  FWidth = value;
  // Stored images have the old size, and IsTransparent computes its offsets from the current one,
  // so they cannot stay.
  Clear();
}

void TCustomImageList::SetHeight(int32_t value) {
  if (value == FHeight)
    return;
  FHeight = value;
  Clear();
}

// Returns the index of the first image added, or -1 if not even one fits. The flags must match the
// strip pixel for pixel. With a width of 16, a strip 40 wide gives two images and its last 8
// columns are dropped.
int32_t TCustomImageList::AddStrip(const TBitmapData& strip, const std::vector<bool>& transparent) {
  if (FWidth <= 0 || FHeight <= 0 || strip.Width < FWidth)
    return -1;
  const int32_t first = Count();
  for (int32_t left = 0; left + FWidth <= strip.Width; left += FWidth) {
    TImage image;
    image.Picture.Width = FWidth;
    image.Picture.Height = FHeight;
    image.Picture.BitCount = 24;
    // Rows that a low strip does not reach stay white and transparent.
    image.Picture.Pixels.assign(static_cast<size_t>(FWidth) * FHeight, RGB(255, 255, 255));
    image.Transparent.assign(static_cast<size_t>(FWidth) * FHeight, true);
    for (int32_t y = 0; y < FHeight && y < strip.Height; ++y)
      for (int32_t x = 0; x < FWidth; ++x) {
        const size_t from = static_cast<size_t>(y) * strip.Width + left + x;
        const size_t to = static_cast<size_t>(y) * FWidth + x;
        image.Picture.Pixels[to] = strip.Pixels[from];
        image.Transparent[to] = transparent[from];
      }
    FImages.push_back(std::move(image));
  }
  return first;
}

int32_t TCustomImageList::Add(const TBitmap* image, const TBitmap* mask) {
  if (image == nullptr)
    return -1;
  const TBitmapData strip = image->Data();
  // Pixels are opaque unless a white mask pixel covers them, so a missing or smaller mask leaves
  // the rest opaque.
  std::vector<bool> transparent(strip.Pixels.size(), false);
  if (mask != nullptr) {
    const TBitmapData maskData = mask->Data();
    for (int32_t y = 0; y < strip.Height && y < maskData.Height; ++y)
      for (int32_t x = 0; x < strip.Width && x < maskData.Width; ++x)
        transparent[static_cast<size_t>(y) * strip.Width + x] =
            maskData.Pixels[static_cast<size_t>(y) * maskData.Width + x] == RGB(255, 255, 255);
  }
  return AddStrip(strip, transparent);
}

int32_t TCustomImageList::AddMasked(const TBitmap* image, TColor maskColor) {
  if (image == nullptr)
    return -1;
  const TBitmapData strip = image->Data();
  // Resolved first, so that a system colour can serve as the key; only exact matches become
  // transparent.
  const COLORREF key = ColorToRGB(maskColor);
  std::vector<bool> transparent(strip.Pixels.size());
  for (size_t i = 0; i < strip.Pixels.size(); ++i)
    transparent[i] = strip.Pixels[i] == key;
  return AddStrip(strip, transparent);
}

bool TCustomImageList::ResourceLoad(HMODULE instance, const AnsiString& name, TColor maskColor) {
  TBitmap bitmap;
  const HBITMAP handle = LoadBitmap(instance, name.c_str());
  if (handle == 0)
    return false;
  // The local bitmap now owns the handle and deletes it on return, after the pixels have been
  // copied.
  bitmap.SetHandle(handle);
  return AddMasked(&bitmap, maskColor) >= 0;
}

// Later images move down by one index; an index out of range is ignored.
void TCustomImageList::Delete(int32_t index) {
  if (index >= 0 && index < Count())
    FImages.erase(FImages.begin() + index);
}

void TCustomImageList::Clear() {
  FImages.clear();
}

void TCustomImageList::GetBitmap(int32_t index, TBitmap* image) const {
  if (image == nullptr)
    return;
  if (index < 0 || index >= Count()) {
    image->SetHandle(0);
    return;
  }
  TBitmapData data = FImages[index].Picture;
  // The result carries no flags, so transparent pixels are painted white in the copy.
  for (size_t i = 0; i < data.Pixels.size(); ++i)
    if (FImages[index].Transparent[i])
      data.Pixels[i] = RGB(255, 255, 255);
  image->SetData(data);
}

bool TCustomImageList::IsTransparent(int32_t index, int32_t x, int32_t y) const {
  if (index < 0 || index >= Count() || x < 0 || y < 0 || x >= FWidth || y >= FHeight)
    return false;
  return FImages[index].Transparent[static_cast<size_t>(y) * FWidth + x];
}
