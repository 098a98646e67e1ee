/*
 * Answers a drag over its window with success and the copy effect, but never reads the data
 * object, so a drop ends here without any action.
 */
#include "platform/win32/drop_target.h"

namespace vexa::win32 {
namespace {

class IgnoringDropTarget final : public Unknown<IDropTarget> {
 public:
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override { return accept(effect); }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override { return accept(effect); }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override { return accept(effect); }

 private:
  static HRESULT accept(DWORD* effect) {
    // Set on entering, moving and dropping alike, so the drag source sees the same answer
    // throughout.
    if (effect) *effect = DROPEFFECT_COPY;
    return S_OK;
  }
};

}  // namespace

ComPtr<IDropTarget> make_drop_target() {
  return make_object<IDropTarget, IgnoringDropTarget>();
}

}  // namespace vexa::win32
