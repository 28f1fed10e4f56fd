// Image lists: pictures of one size, each with the mask of its transparent pixels.
#pragma once

#include "platform/vcl/Components.h"
#include "platform/vcl/Graphics.h"

#include <vector>

class TCustomImageList : public TComponent {
public:
  explicit TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  // Clears the list, as the platform's does.
  void SetWidth(int32_t value);
  void SetHeight(int32_t value);
  int32_t Count() const { return static_cast<int32_t>(FImages.size()); }

  // Cuts Image into pictures of the list's size from the left (a strip); Mask, when given, marks
  // transparent pixels with white. The result is the index of the first picture added, -1 when
  // none fits.
  int32_t Add(const TBitmap* image, const TBitmap* mask);
  // The same with every pixel of MaskColor transparent.
  int32_t AddMasked(const TBitmap* image, TColor maskColor);
  // The module's bitmap resource, added masked with MaskColor; False when the module lacks it.
  bool ResourceLoad(HMODULE instance, const AnsiString& name, TColor maskColor);
  void Delete(int32_t index);
  void Clear();

  // The picture at Index, its transparent pixels in the list's background (clWhite); an empty
  // bitmap for an index out of range.
  void GetBitmap(int32_t index, TBitmap* image) const;
  // Whether the pixel of that picture is transparent; False outside.
  bool IsTransparent(int32_t index, int32_t x, int32_t y) const;

private:
  struct TImage {
    TBitmapData Picture;
    std::vector<bool> Transparent;
  };

  int32_t AddStrip(const TBitmapData& strip, const std::vector<bool>& transparent);

  int32_t FWidth = 16;
  int32_t FHeight = 16;
  std::vector<TImage> FImages;
};

class TImageList : public TCustomImageList {
public:
  using TCustomImageList::TCustomImageList;
};
