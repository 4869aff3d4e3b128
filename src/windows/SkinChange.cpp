/*
 * Holds the process's skin-change observer, built on first use, and applies a skin change to the
 * "root" control: colour mode clears the image, and image mode zeroes the colour.
 */
#include "windows/SkinChange.h"

#include "ui/PaintManager.h"

namespace quorvex::windows {

SkinChangeObserver& GetSkinChangeObserver() {
  static SkinChangeObserver observer;
  return observer;
}

int ApplySkinChange(ui::CPaintManagerUI& manager, const SkinChangedParam& param) {
  ui::CControlUI* root = manager.FindControl("root");
  if (root == nullptr) {
    return 1;
  }
  if (param.bColor) {
    root->SetBkColor(param.bkcolor);
    root->SetBkImage({});
  } else {
    root->SetBkColor(0);
    root->SetBkImage(param.bgimage);
  }
  return 1;
}

} // namespace quorvex::windows
